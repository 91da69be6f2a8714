// A recording stand-in for the platform's HD atlas and interpolation calls:
// tests choose its answers (0 by default, as the software renderer answers)
// and read the last selection. Installed when the test program starts.
#pragma once

#include "game/render/gpu_hd_services.h"

#include <cstdint>

struct GpuHdFakeLog {
    uint64_t selected_key;
    uint32_t selected_cell;
    int loads, resets, pairs;
    int load_answer, enabled_answer;
};

inline GpuHdFakeLog g_GpuHdFake;

inline void InstallGpuHdFake()
{
    g_GpuHdServices.load_atlas = [](uint64_t, const char *) {
        ++g_GpuHdFake.loads;
        return g_GpuHdFake.load_answer;
    };
    g_GpuHdServices.select_atlas = [](uint64_t key, uint32_t cell) {
        g_GpuHdFake.selected_key = key;
        g_GpuHdFake.selected_cell = cell;
    };
    g_GpuHdServices.reset_atlases = [] { ++g_GpuHdFake.resets; };
    g_GpuHdServices.atlases_enabled = [] { return g_GpuHdFake.enabled_answer; };
    g_GpuHdServices.register_pair = [](const void *, const void *) { ++g_GpuHdFake.pairs; };
    g_GpuHdServices.ensure_pair = [](const void *, const void *) {};
    g_GpuHdServices.reset_interpolation = [] {};
}

inline const bool g_GpuHdFakeInstalled = (InstallGpuHdFake(), true);
