// A small resident pack for the inventory tests and the fuzz target: empty
// text tables and an item section of base records 1..count, each a plain
// item (kind 15) unless listed.
#pragma once

#include "game/runtime/loading/resident.h"
#include "tests/common/resident_pack_bytes.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace invtest
{

struct Item {
    int id;
    uint8_t kind;
    uint8_t flags = 0;
    uint8_t magazine = 0; // base stat 2
    uint16_t ammo = 0;
    std::vector<uint8_t> mods = {};
};

/// The item records the tests use: 19-21 the pools, 16 ammunition for pool
/// 0 (600 rounds), 63 a kind-12 tool, 64 a kind-13 tool, 68 a weapon, 70 a
/// kind-6 weapon, 71 a kind-8 fallback weapon, 150 an armor, 151 an armor with
/// two bonus slots (mod code 9), 1 a usable item.
inline std::vector<Item> DefaultItems()
{
    return {{1, 10},
            {16, 16, 0, 0, 600},
            {19, 19},
            {20, 20},
            {21, 21},
            {63, 12},
            {64, 13},
            {68, 1, 0, 12, 12, {0x00, 0x00}},
            {70, 6, 0, 6, 6},
            {71, 8},
            {150, 9, 0, 0, 0, {0x00}},
            {151, 9, 0, 0, 0, {0x09, 0x00}}};
}

/// What a pack may hold besides the items: menu texts (text table 4) and
/// item names (text table 8), given without their end byte, and all 99 level
/// rows (row r: maximum HP 150 + 10 r) with an experience table (entry i:
/// 1000 i) instead of row 0 alone; for the drawing tests, glyph descriptors
/// 0..159 and the menu font's metrics (resident_pack_bytes.h).
struct PackExtras {
    std::vector<std::vector<uint8_t>> menu_texts = {};
    std::vector<std::vector<uint8_t>> item_names = {};
    std::vector<std::vector<uint8_t>> descriptions = {}; // text table 3
    std::vector<std::vector<uint8_t>> help_texts = {};   // text table 4
    bool all_levels = false;
    bool glyphs = false;
};

/// Loads the pack with `count` base records, seven stat-growth tables whose
/// first thresholds are 100..106, and level row 0 with maximum HP 150 and a
/// bag of 20: true when the pack was accepted.
inline bool LoadItems(const std::vector<Item> &items, int count = 235,
                      const PackExtras &extras = {})
{
    std::vector<uint8_t> b(48, 0);
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    for (int k = 1; k <= RESIDENT_SECTIONS; ++k) {
        b.resize((b.size() + 3) & ~size_t(3));
        put32(size_t(4 * k), uint32_t(b.size()));
        if (k == 1) {
            // A directory of four text tables, each a u16 count and u16
            // offsets from the table's start, then its texts.
            const size_t start = b.size();
            b.resize(start + 20, 0);
            for (int t = 1; t <= 4; ++t) {
                const auto *texts = t == 1   ? &extras.menu_texts
                                    : t == 2 ? &extras.item_names
                                    : t == 3 ? &extras.descriptions
                                             : &extras.help_texts;
                const size_t n = texts ? texts->size() : 0;
                const size_t table = b.size();
                put32(start + size_t(4 * t), uint32_t(table - start));
                b.resize(table + 2 + 2 * n, 0);
                b[table] = uint8_t(n);
                b[table + 1] = uint8_t(n >> 8);
                for (size_t i = 0; i < n; ++i) {
                    const size_t at = b.size() - table;
                    b[table + 2 + 2 * i] = uint8_t(at);
                    b[table + 3 + 2 * i] = uint8_t(at >> 8);
                    b.insert(b.end(), (*texts)[i].begin(), (*texts)[i].end());
                    b.push_back(0xFF);
                }
            }
        }
        if (extras.glyphs && (k == 2 || k == 10)) {
            const std::vector<uint8_t> bytes =
                k == 2 ? vqtest::ResidentGlyphSection(160) : vqtest::ResidentMetricsSection();
            b.insert(b.end(), bytes.begin(), bytes.end());
        }
        if (k == 4) {
            const size_t start = b.size();
            b.resize(start + 7 * 512, 0);
            for (int t = 0; t < 7; ++t)
                put32(start + 512 * size_t(t), uint32_t(100 + t));
        }
        if (k == 5) {
            const size_t start = b.size();
            const int rows = extras.all_levels ? 99 : 1;
            b.resize(start + 24 * size_t(rows), 0);
            for (int r = 0; r < rows; ++r) {
                b[start + 24 * size_t(r)] = uint8_t(150 + 10 * r);
                b[start + 24 * size_t(r) + 1] = uint8_t((150 + 10 * r) >> 8);
            }
            b[start + 7] = 20;
        }
        if (k == 6 && extras.all_levels) {
            const size_t start = b.size();
            b.resize(start + 4 * 128, 0);
            for (int i = 0; i < 128; ++i)
                put32(start + 4 * size_t(i), uint32_t(1000 * i));
        }
        if (k == 3) {
            const size_t start = b.size();
            b.resize(start + 32 * size_t(count), 0);
            for (int id = 1; id <= count; ++id) {
                uint8_t *r = b.data() + start + 32 * size_t(id - 1);
                r[0] = 1;
                r[4] = uint8_t(id);
                r[6] = 15;
            }
            for (const Item &item : items) {
                if (item.id < 1 || item.id > count) continue;
                uint8_t *r = b.data() + start + 32 * size_t(item.id - 1);
                r[1] = uint8_t(item.mods.size());
                r[5] = item.flags;
                r[6] = item.kind;
                r[9] = item.magazine;
                r[10] = uint8_t(item.ammo);
                r[11] = uint8_t(item.ammo >> 8);
                r[20] = uint8_t(item.mods.size());
                for (size_t i = 0; i < item.mods.size() && i < 11; ++i)
                    r[21 + i] = item.mods[i];
            }
        }
    }
    if (b.size() > RESIDENT_PACK_BYTES) return false;
    std::memcpy(g_ResidentDataPack, b.data(), b.size());
    return Resident_Validate(b.size()) == 0;
}

/// The default items with 120 one-letter menu texts and the glyphs, for the
/// menu screens that draw.
inline bool LoadMenuItems()
{
    PackExtras extras;
    extras.menu_texts.assign(120, {0x21});
    extras.glyphs = true;
    return LoadItems(DefaultItems(), 235, extras);
}

} // namespace invtest
