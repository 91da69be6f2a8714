// The renderer backends, each in a folder of its own that exports one entry.
// The platform picks one entry by name when it starts and then reaches the
// backend only through it: drawing through its operations table, presenting
// and reading VRAM back through the entry's other slots.
#pragma once

#include "lumo/lumo_platform_ops.h"

struct RendererBackend {
    /// "software" (LUMO_HEADLESS=1) or "gpu" (every other run).
    const char *name;
    /// Starts the backend at platform start: 1 when it runs, 0 when it cannot.
    int (*Start)(void);
    /// Runs at each present, before the picture is copied to the window:
    /// brings the backend's VRAM targets up to date (the software backend
    /// has none).
    void (*Present)(void);
    /// The sixteen drawing operations the GPU packet queue calls.
    const RendererOps *ops;
    /// 1 when there is a VRAM image to read back (the GPU backend needs its
    /// device and native VRAM texture), else 0.
    int (*HasVram)(void);
    /// Reads a rectangle that lies inside VRAM as RGBA8888 bytes (red, green,
    /// blue, alpha 255 for a set mask bit, else 0): 1, or 0 on failure.
    int (*DownloadRgba)(int x, int y, int w, int h, unsigned char *out);
};

/// The entry named `name`, or null. Game thread.
const RendererBackend *Renderer_Find(const char *name);
