// A test-side model-block writer: groups with their spheres, vertices and a
// hierarchy program, no primitives. Independent of the renderer's readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vqtest
{

// BuildModel() splits these fields over two records: range, kind and length go into the 12-byte
// group record, while centre, radius and link go into the 16-byte sphere record.
struct FixtureGroup {
    uint16_t first = 0, count = 0;
    uint8_t kind = 1;
    int32_t length = 0;
    int16_t centre[3] = {0, 0, 0};
    int16_t radius = 0;
    int16_t link = -1;
};

struct FixtureVertex {
    int16_t x, y, z, normal;
};

/// One primitive: kind 0 textured quad, 1 textured triangle, 2 Gouraud quad,
/// 3 Gouraud triangle (given in that order); UV bytes for textured kinds.
struct FixturePrim {
    int kind;
    uint8_t type;
    // Four indices are written for triangles too, so the last one still reaches the descriptor.
    uint16_t index[4];
    std::vector<uint8_t> uv;
};

inline void Put16(std::vector<uint8_t> &b, size_t at, int v)
{
    b[at] = uint8_t(v);
    // The unsigned shift keeps the bits of a negative value: -2 is stored as FE FF.
    b[at + 1] = uint8_t(unsigned(v) >> 8);
}

inline void Put32(std::vector<uint8_t> &b, size_t at, int32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, int(uint32_t(v) >> 16));
}

/// The model block of `groups`, `vertices` and `program` (attachment count =
/// the groups with a link; shadow point and top point given).
inline std::vector<uint8_t> BuildModel(const std::vector<FixtureGroup> &groups,
                                       const std::vector<FixtureVertex> &vertices,
                                       const std::vector<int8_t> &program,
                                       const int16_t shadow[4] = nullptr,
                                       const std::vector<FixturePrim> &prims = {})
{
    // Each section starts where the previous one ends. One group and three vertices without
    // primitives put the vertices at 40, colours at 64, descriptors and bounds at 76, the sphere
    // at 92, the shadow point at 108 and the program at 116.
    const size_t g = groups.size(), v = vertices.size();
    const size_t groups_at = 28, vertices_at = groups_at + 12 * g, colours_at = vertices_at + 8 * v;
    const size_t descriptors_at = colours_at + 4 * v;
    const size_t bounds_at = descriptors_at + 12 * prims.size(), spheres_at = bounds_at + 16;
    const size_t shadow_at = spheres_at + 16 * g, program_at = shadow_at + 8;
    // The program is padded to a multiple of four, so 5 bytes take 8, while the header keeps the
    // true length of 5.
    const size_t uv_at = program_at + ((program.size() + 3) & ~size_t(3));
    size_t uv_bytes = 0;
    // The space depends on the kind alone: 16 bytes for a textured quad, 12 for a textured
    // triangle, none for Gouraud. A primitive's `uv` must not be longer than that.
    for (const FixturePrim &p : prims)
        uv_bytes += p.kind == 0 ? 16 : p.kind == 1 ? 12 : 0;
    // Zero-filled, and the colours and bounds are left that way.
    std::vector<uint8_t> m(uv_at + uv_bytes);
    size_t uv = uv_at;
    for (size_t i = 0; i < prims.size(); ++i) {
        const FixturePrim &p = prims[i];
        // The four counts are 16-bit fields from byte 8, but only the low byte is raised, so a
        // kind can have at most 255 primitives. Descriptors don't store their kind, which is why
        // the primitives must come in kind order.
        m[8 + 2 * size_t(p.kind)]++;
        m[descriptors_at + 12 * i + 3] = p.type;
        for (int k = 0; k < 4; ++k)
            Put16(m, descriptors_at + 12 * i + 4 + 2 * size_t(k), p.index[k]);
        for (size_t b = 0; b < p.uv.size(); ++b)
            m[uv + b] = p.uv[b];
        // Advances by the full slot even when fewer bytes were given; the remainder stays zero.
        uv += p.kind == 0 ? 16 : p.kind == 1 ? 12 : 0;
    }
    m[2] = uint8_t(g);
    int links = 0;
    for (const FixtureGroup &group : groups)
        links += group.kind == 1 && group.link >= 0;
    m[3] = uint8_t(links);
    Put16(m, 6, int(v));
    Put16(m, 24, int(program.size()));
    for (size_t i = 0; i < g; ++i) {
        const FixtureGroup &group = groups[i];
        Put16(m, groups_at + 12 * i, group.first);
        Put16(m, groups_at + 12 * i + 2, group.count);
        m[groups_at + 12 * i + 4] = group.kind;
        Put32(m, groups_at + 12 * i + 8, group.length);
        for (int k = 0; k < 3; ++k)
            Put16(m, spheres_at + 16 * i + 2 * k, group.centre[k]);
        Put16(m, spheres_at + 16 * i + 6, group.radius);
        Put16(m, spheres_at + 16 * i + 14, group.link);
    }
    for (size_t i = 0; i < v; ++i) {
        const FixtureVertex &p = vertices[i];
        Put16(m, vertices_at + 8 * i, p.x);
        Put16(m, vertices_at + 8 * i + 2, p.y);
        Put16(m, vertices_at + 8 * i + 4, p.z);
        Put16(m, vertices_at + 8 * i + 6, p.normal);
    }
    // A null shadow leaves the eight bytes zero; otherwise four values are read.
    if (shadow)
        for (int k = 0; k < 4; ++k)
            Put16(m, shadow_at + 2 * k, shadow[k]);
    for (size_t i = 0; i < program.size(); ++i)
        m[program_at + i] = uint8_t(program[i]);
    return m;
}

} // namespace vqtest
