/*
 * Binds the service table to the platform renderer's functions by position, so the initialiser
 * order must match the struct's fields.
 */
#include "game/render/gpu_hd_services.h"

#include "platform/lumo_frame_interp.h"
#include "platform/lumo_sprite_atlas.h"

GpuHdServices g_GpuHdServices = {
    Lumo_GpuLoadSpriteAtlas,
    Lumo_GpuSelectSpriteAtlas,
    Lumo_GpuResetSpriteAtlases,
    Lumo_GpuGetSpriteAtlasesEnabled,
    Lumo_GpuRegisterInterpolationBackgroundPair,
    Lumo_GpuEnsureInterpolationBackgroundPair,
    Lumo_GpuResetInterpolation,
};
