// STAND-IN until the game's sound data loader lands: nothing is read, so the
// caller takes its failure path.
#include "game/sound/sound_load_standin.h"

int CdRom_ReadAssetSectors(int, int, int, void *, int, int)
{
    return -1;
}
