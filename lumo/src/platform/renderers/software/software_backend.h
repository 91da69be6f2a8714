// The software rasteriser as a renderer backend: the CPU reference renderer
// drawing into a plain 1024x512 VRAM, without a window. Game thread only.
#pragma once

#include "platform/renderers/renderers.h"

/// The software backend's entry, named "software".
extern const RendererBackend software_backend;
/// Its sixteen operations.
extern const RendererOps software_rasterizer;
