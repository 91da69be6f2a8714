// A small resident pack for the inventory tests and the fuzz target: empty
// text tables and an item section of base records 1..count, each a plain
// item (kind 15) unless listed.
#pragma once

#include "game/runtime/resident.h"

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

/// Loads the pack with `count` base records, seven stat-growth tables whose
/// first thresholds are 100..106, and level row 0 with maximum HP 150 and a
/// bag of 20: true when the pack was accepted.
inline bool LoadItems(const std::vector<Item> &items, int count = 235)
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
            // Four text tables of no entries after their directory.
            const size_t start = b.size();
            b.resize(start + 20 + 8, 0);
            for (int t = 1; t <= 4; ++t)
                put32(start + size_t(4 * t), uint32_t(20 + 2 * (t - 1)));
        }
        if (k == 4) {
            const size_t start = b.size();
            b.resize(start + 7 * 512, 0);
            for (int t = 0; t < 7; ++t)
                put32(start + 512 * size_t(t), uint32_t(100 + t));
        }
        if (k == 5) {
            const size_t start = b.size();
            b.resize(start + 24, 0);
            b[start] = 150;
            b[start + 7] = 20;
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

} // namespace invtest
