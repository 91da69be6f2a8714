// The Junk wallet and its routing as the program starts: balance 0,
// "Normal", the economy on, nothing pending.
#pragma once

#include "mods/builtin/economy/economy_loot.h"
#include "mods/builtin/economy/economy_routing.h"

inline void ResetWallet()
{
    *vq_loot_record() = VqLootRecord{};
    vq_loot_record()->preset = 1;
    g_vq_wallet = VqWalletState{};
    g_vq_loot_enabled = 1;
    g_vq_routing = VqRouting{};
    g_vq_routing.last_toggle = 1;
}
