// The player's lit mesh written out for inspection: vertices with normals,
// faces with texture coordinates and colours, and the VRAM beside it.
#pragma once

#include "lumo/libgte.h"

struct RenderObject;

/// Entries of the render normal table a vertex's normal index may name.
enum : uint32_t { LIGHTING_NORMAL_COUNT = 240 };

/// Writes the mesh of `ro` (origin: `origin`, 16.16) as JSON to `path` and
/// the whole native VRAM copy to path + ".vram", each through a temporary
/// file renamed into place. `normals` is the render normal table. 0, or -1
/// (no file changed) when the object is incomplete, has no joint or more
/// than 8192 vertices, the VRAM copy is off, the path is too long, or a
/// write fails. Game thread.
int Boot_ExportLitMesh(const RenderObject *ro, const Vector &origin, const SVector *normals,
                       const char *path);
