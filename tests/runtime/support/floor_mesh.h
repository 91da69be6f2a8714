// Builds collision blocks for the floor tests from vertices and triangles:
// edge ids, edge records and neighbours are derived from shared vertex pairs,
// independently of the floor code that reads them.
#pragma once

#include <cstdint>
#include <vector>

namespace rt
{

struct MeshTriangle {
    uint16_t v[3];
    uint8_t region;
    uint8_t flags;
    // Sloped floors: the plane index and offset d (16.16).
    uint16_t plane;
    int32_t d;
};

struct MeshPlane {
    int32_t a, b, c; // 16.16
};

struct Mesh {
    std::vector<int16_t> x, y, z; // y only for sloped floors
    std::vector<MeshTriangle> triangles;
    std::vector<int16_t> region_heights;
    std::vector<MeshPlane> planes; // empty: a flat floor
};

/// The collision block of `mesh` (little-endian, offsets from its start).
std::vector<uint8_t> BuildCollisionBlock(const Mesh &mesh);

/// A grid of cells x cells squares of `size` units from (x0, z0), each split
/// in two triangles, all in region 0 at height `height`.
Mesh GridMesh(int cells, int size, int x0, int z0, int16_t height);

} // namespace rt
