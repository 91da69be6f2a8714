// STAND-IN for the sound data loader: nothing is read or uploaded yet, so
// every load reports failure and the caller takes its failure path.
#include "game/sound/sound_load.h"

int CdRom_ReadAssetSectors(int, int, int, void *, int, int)
{
    return -1;
}
