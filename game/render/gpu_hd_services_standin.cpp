// STAND-IN for the platform's HD sprite atlases and interpolation pairs until
// they land: it answers as the software renderer does (no atlas ever loads,
// atlases are off) and records the last call for tests.
#include "game/render/gpu_hd_services.h"

GpuHdStandinLog g_GpuHdStandinLog;

int Lumo_GpuLoadSpriteAtlas(uint64_t, const char *)
{
    ++g_GpuHdStandinLog.loads;
    return g_GpuHdStandinLog.load_answer;
}
void Lumo_GpuSelectSpriteAtlas(uint64_t key, uint32_t cell)
{
    g_GpuHdStandinLog.selected_key = key;
    g_GpuHdStandinLog.selected_cell = cell;
}
void Lumo_GpuResetSpriteAtlases(void)
{
    ++g_GpuHdStandinLog.resets;
}
int Lumo_GpuGetSpriteAtlasesEnabled(void)
{
    return g_GpuHdStandinLog.enabled_answer;
}
void Lumo_GpuRegisterInterpolationBackgroundPair(const void *, const void *)
{
    ++g_GpuHdStandinLog.pairs;
}
void Lumo_GpuEnsureInterpolationBackgroundPair(const void *, const void *) {}
void Lumo_GpuResetInterpolation(void) {}
