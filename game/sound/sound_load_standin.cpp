// STAND-IN for the sound data loader: nothing is read or uploaded yet, so
// every load reports failure and the caller takes its failure path; the
// battle sound load answers what the tests chose (done at once by default).
#include "game/sound/sound_load.h"

#include "game/sound/sound_load_standin.h"

int CdRom_ReadAssetSectors(int, int, int, void *, int, int)
{
    return -1;
}

int g_BattleSoundStandinBusyCalls = 0;
int g_BattleSoundStandinResult = 0;

int CdRom_StepReadState(int)
{
    if (g_BattleSoundStandinBusyCalls > 0) {
        --g_BattleSoundStandinBusyCalls;
        return 1;
    }
    return g_BattleSoundStandinResult;
}
