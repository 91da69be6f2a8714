// The player's combat record and its equipment blocks.
#pragma once

#include <cstdint>

/// The player's combat record; only its two block references are laid out yet.
struct EzuBattleState {
    void *weapon_block; // normally g_SavedBattleStateTail
    void *armour_block; // normally g_BattleEquipStateBlock
};
/// The player's combat record. Game thread.
extern EzuBattleState g_EzuBattleState;
/// The weapon combat block the record refers to. Game thread.
extern uint8_t g_SavedBattleStateTail[64];
/// The armour combat block the record refers to. Game thread.
extern uint8_t g_BattleEquipStateBlock[64];

/// Start-up of the combat record and its blocks.
void Save_InitSystem(void);
