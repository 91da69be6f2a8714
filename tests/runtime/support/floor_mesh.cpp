/*
 * Turns a mesh into a little-endian collision block, and makes flat grid meshes to feed it. The
 * block grows front to back: a zeroed header ending in one offset slot per region, then vertices,
 * triangles, planes if the floor is sloped, edges and region lists. Each section's start is
 * patched into the header just before the section is appended. Edges are numbered in a first pass
 * over the triangles, so triangle records and edge records agree on the ids.
 */
#include "floor_mesh.h"

#include <cmath>
#include <map>
#include <utility>

namespace rt
{
namespace
{

void Put16(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t> &b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites bytes that already exist and never grows the buffer, so at + 3 must lie inside it.
void Set32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

} // namespace

std::vector<uint8_t> BuildCollisionBlock(const Mesh &mesh)
{
    const bool sloped = !mesh.planes.empty();
    // Edge k of a triangle runs from the previous vertex to vertex k.
    std::map<std::pair<int, int>, int> ids;
    std::map<std::pair<int, int>, std::vector<int>> users;
    std::vector<std::pair<int, int>> edges;
    for (size_t t = 0; t < mesh.triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            // The previous vertex wraps round: edge 0 joins v[2] and v[0].
            int a = mesh.triangles[t].v[(k + 2) % 3], b = mesh.triangles[t].v[k];
            // Two triangles walk a shared edge in opposite directions, so the pair is sorted to
            // give both the same key: 4 to 0 and 0 to 4 both become {0, 4}.
            if (a > b) std::swap(a, b);
            if (!ids.count({a, b})) {
                ids[{a, b}] = int(edges.size());
                edges.push_back({a, b});
            }
            users[{a, b}].push_back(int(t));
        }
    const size_t regions = mesh.region_heights.size();
    // Region slots start at byte 40, so with one region the vertices begin at 44.
    std::vector<uint8_t> b(40 + 4 * regions, 0);
    b[2] = uint8_t(regions);
    b[3] = uint8_t(regions >> 8);
    b[8] = uint8_t(edges.size());
    b[9] = uint8_t(edges.size() >> 8);
    Set32(b, 24, uint32_t(b.size()));
    for (size_t i = 0; i < mesh.x.size(); ++i) {
        Put16(b, uint16_t(mesh.x[i]));
        if (sloped) Put16(b, uint16_t(mesh.y[i]));
        Put16(b, uint16_t(mesh.z[i]));
    }
    Set32(b, 28, uint32_t(b.size()));
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const MeshTriangle &tri = mesh.triangles[t];
        b.push_back(tri.flags);
        b.push_back(tri.region);
        // The plane fields make a triangle record 28 bytes long instead of 22.
        if (sloped) {
            Put16(b, tri.plane);
            Put32(b, uint32_t(tri.d));
        }
        for (int k = 0; k < 3; ++k)
            Put16(b, tri.v[k]);
        uint16_t nb[3];
        for (int k = 0; k < 3; ++k) {
            int a = tri.v[(k + 2) % 3], c = tri.v[k];
            if (a > c) std::swap(a, c);
            Put16(b, uint16_t(ids[{a, c}]));
            // 0xFFFF stays when no other triangle uses the edge, as on the mesh border.
            nb[k] = 0xFFFF;
            for (int u : users[{a, c}])
                if (u != int(t)) nb[k] = uint16_t(u);
        }
        for (uint16_t n : nb)
            Put16(b, n);
        Put16(b, 0);
    }
    if (sloped) {
        Set32(b, 32, uint32_t(b.size()));
        for (const MeshPlane &p : mesh.planes) {
            Put32(b, uint32_t(p.a));
            Put32(b, uint32_t(p.b));
            Put32(b, uint32_t(p.c));
        }
    }
    // Edge records: 16.16 length and unit direction from the lower-numbered
    // vertex to the higher.
    Set32(b, 36, uint32_t(b.size()));
    for (const auto &[a, c] : edges) {
        const double dx = mesh.x[c] - mesh.x[a], dz = mesh.z[c] - mesh.z[a];
        const double len = std::sqrt(dx * dx + dz * dz);
        // Length is measured in x and z only, even on sloped floors. For dx 300 and dz 400 it is
        // 500, stored as 32768000, with direction 39322 and 52429. A zero length gets a zero
        // direction, which avoids a division by zero.
        Put32(b, uint32_t(int32_t(std::lround(len * 65536))));
        Put32(b, uint32_t(int32_t(len ? std::lround(dx / len * 65536) : 0)));
        Put32(b, uint32_t(int32_t(len ? std::lround(dz / len * 65536) : 0)));
    }
    for (size_t r = 0; r < regions; ++r) {
        Set32(b, 40 + 4 * r, uint32_t(b.size()));
        std::vector<uint16_t> list;
        for (size_t t = 0; t < mesh.triangles.size(); ++t)
            if (mesh.triangles[t].region == r) list.push_back(uint16_t(t));
        Put16(b, uint16_t(mesh.region_heights[r]));
        if (sloped) Put16(b, 0);
        Put16(b, uint16_t(list.size()));
        for (uint16_t t : list)
            Put16(b, t);
    }
    return b;
}

Mesh GridMesh(int cells, int size, int x0, int z0, int16_t height)
{
    Mesh m;
    const int side = cells + 1;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            m.x.push_back(int16_t(x0 + i * size));
            m.z.push_back(int16_t(z0 + j * size));
        }
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // With cells = 2 the first square has a = 0, b = 1, c = 4, d = 3, giving triangles
            // 0-1-4 and 0-4-3 that share the diagonal 0-4.
            const uint16_t a = uint16_t(j * side + i), b = uint16_t(a + 1),
                           c = uint16_t(a + side + 1), d = uint16_t(a + side);
            m.triangles.push_back({{a, b, c}, 0, 0, 0, 0});
            m.triangles.push_back({{a, c, d}, 0, 0, 0, 0});
        }
    m.region_heights = {height};
    return m;
}

} // namespace rt
