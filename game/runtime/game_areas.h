// The game areas above the runtime (renderer, gameplay, title and movies,
// effects, rooms) link the runtime for the game state; the runtime reaches them
// through this one table, which the program binds once at start. Calls into
// the runtime's own modules and into the sound driver stay direct.
#pragma once

#include "lumo/libgte.h"

#include <cstdint>

struct FieldActor;
struct GameTimers;
struct GeomScrollState;
struct PmInstance;
struct PmClass;
struct RenderLightingBlock;
struct RenderObject;
/// The runtime state record (the save file's bytes 0x0100..0x13E3).
using SaveRuntimeStateImage = uint8_t[4836];
/// The item workspace: packed and transfer lists, then the nine category
/// item records (bytes 200..487).
using InventoryWorkspaceImage = uint8_t[488];
/// The render normal table (4096 = 1.0) that model vertices name by index.
using RenderNormalTable = SVector[240];

/// One field per entry point or global of game_areas.def, named after it.
struct GameAreas {
#define GAME_AREA_CALL(result, name, parameters) result(*name) parameters;
#define GAME_AREA_DATA(type, name) type *name;
#include "game/runtime/game_areas.def"
#undef GAME_AREA_CALL
#undef GAME_AREA_DATA
};

/// The bound table. Game thread; bound before Boot_InitSystem and never
/// changed after, so callers never test an entry.
extern GameAreas g_GameAreas;

/// Binds the table: 0, or -1 (the table is left as it was) when `areas` is
/// null or one of its entries is. Game thread, before the runtime starts.
int GameAreas_Bind(const GameAreas *areas);
