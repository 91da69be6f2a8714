// The mod host bound to the game as the program binds it, with the test
// items loaded, for fuzz targets that read saves the way the game loads them.
#pragma once

#include "fuzz_host.h"
#include "game/gameplay/mod_state.h"
#include "game/gameplay/saves/save.h"
#include "host/game_areas.h"
#include "mods/host/gameapi/vq_native.h"
#include "tests/gameplay/support/item_pack.h"

/// Binds the game and starts the host once with mods (as FuzzStartHost);
/// false when the game cannot be bound.
inline bool FuzzStartBoundHost(const char *tag, const VqModDescriptor *const *mods)
{
    if (Host_BindGameAreas() != 0 || !invtest::LoadItems(invtest::DefaultItems())) return false;
    ModState_BindModHost();
    Save_BindModHost();
    vq_mod_bind_native();
    FuzzStartHost(tag, mods);
    return true;
}
