// The map names of the randomised map order: where each floor's rooms lead.
// Every entry names "m0295i" until the real tables are supplied.
#pragma once

#include <array>
#include <cstdint>

enum {
    MAP_FILENAMES = 66,
    MAP_SELECT_GROUPS = 7,
    MAP_SELECT_ROOM_KINDS = 24,
    MAP_SELECT_ENTRIES = MAP_SELECT_GROUPS * MAP_SELECT_ROOM_KINDS,
    MAP_IDS = 4,
};

/// Map names (six characters) by name index. Game thread.
extern std::array<const char *, MAP_FILENAMES> g_MapFilenameTable;
/// Name index by floor group (ten floors each) x 24 + room kind. Game thread.
extern std::array<uint8_t, MAP_SELECT_ENTRIES> g_MapSelectIndexTable;
/// Where a finished run leads: from the first floors (A) or later ones (B).
extern const char *g_MapNameOverrideA;
extern const char *g_MapNameOverrideB;
/// The maps of room kinds 6 to 8, drawn at random. Game thread.
extern std::array<const char *, MAP_IDS> g_MapIdTable;
