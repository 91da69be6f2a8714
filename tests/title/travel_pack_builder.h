// Small travel-map packs for tests: an offset table followed by its entries,
// and path tables of a few points, written byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace travel_test
{

struct Point {
    int16_t x, y, z;
};

inline void Put16(std::vector<uint8_t> &out, int v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(uint8_t(v >> (8 * k)));
}

/// Offset table of `entries.size()` u32 slots, then each entry in turn.
inline std::vector<uint8_t> Table(const std::vector<std::vector<uint8_t>> &entries)
{
    std::vector<uint8_t> out;
    uint32_t offset = uint32_t(entries.size() * 4);
    for (const auto &e : entries) {
        Put32(out, offset);
        offset += uint32_t(e.size());
    }
    for (const auto &e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

inline std::vector<uint8_t> Path(const std::vector<Point> &points)
{
    std::vector<uint8_t> out(6, 0);
    Put16(out, int(points.size()));
    for (const Point &p : points) {
        Put16(out, p.x);
        Put16(out, p.y);
        Put16(out, p.z);
        Put16(out, 0);
    }
    return out;
}

/// A path table of 80 paths: `set` gives some of them, the others hold 3
/// points at the origin.
inline std::vector<uint8_t> PathTable(const std::vector<std::pair<int, std::vector<Point>>> &set)
{
    std::vector<std::vector<uint8_t>> paths(80, Path({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    for (const auto &[n, points] : set)
        paths[size_t(n)] = Path(points);
    return Table(paths);
}

/// A model with `counts[g]` records of group g, record bytes zero.
inline std::vector<uint8_t> Model(const int (&counts)[8], const uint8_t *sizes, uint32_t radius)
{
    std::vector<uint8_t> out;
    for (int c : counts)
        Put16(out, c);
    uint32_t offset = 52;
    for (int g = 0; g < 8; ++g) {
        Put32(out, offset);
        offset += uint32_t(counts[g]) * sizes[g];
    }
    Put32(out, radius);
    out.resize(offset, 0);
    return out;
}

} // namespace travel_test

namespace travel_test
{

/// A Gouraud triangle record (group 2) of half side `side` in the x-y plane,
/// facing the camera, or facing away with `back`.
inline std::vector<uint8_t> GouraudTriangle(int side, bool back)
{
    std::vector<uint8_t> out;
    for (int c = 0; c < 3; ++c)
        Put32(out, 0x30404040u);
    const int pts[3][2] = {{-side, -side}, {side, -side}, {-side, side}};
    const int order[3] = {0, back ? 2 : 1, back ? 1 : 2};
    for (int v : order) {
        Put16(out, pts[v][0]);
        Put16(out, pts[v][1]);
        Put16(out, 0);
        Put16(out, 0);
    }
    return out;
}

/// A model of `triangles` Gouraud triangle records (group 2) and cull radius 50.
inline std::vector<uint8_t> TriangleModel(const std::vector<std::vector<uint8_t>> &triangles)
{
    std::vector<uint8_t> out;
    for (int g = 0; g < 8; ++g)
        Put16(out, g == 2 ? int(triangles.size()) : 0);
    for (int g = 0; g < 8; ++g)
        Put32(out, 52);
    Put32(out, 50);
    for (const auto &t : triangles)
        out.insert(out.end(), t.begin(), t.end());
    return out;
}

} // namespace travel_test
