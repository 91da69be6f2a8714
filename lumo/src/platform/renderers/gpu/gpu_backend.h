// The GPU renderer backend: the console's VRAM as a GPU render target, drawn
// through the SDL GPU API and presented in the game window (hidden and never
// presented with LUMO_HEADLESS=gpu). Game thread only.
#pragma once

#include "platform/renderers/renderers.h"

/// The GPU backend's entry, named "gpu".
extern const RendererBackend gpu_backend;
