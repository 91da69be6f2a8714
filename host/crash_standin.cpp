// STAND-IN for the crash reporter: the describe callbacks are kept but no
// signal handler is installed, so no report is ever written.
#include "host/crash.h"

namespace
{
CrashDescribeFn s_game, s_save;
CrashModsDescribeFn s_mods;
} // namespace

void CrashReport_Install(int, CrashDescribeFn describe)
{
    s_game = describe;
}
void CrashReport_SetSaveData(CrashDescribeFn describe)
{
    s_save = describe;
}
void CrashReport_SetMods(CrashModsDescribeFn describe)
{
    s_mods = describe;
}
