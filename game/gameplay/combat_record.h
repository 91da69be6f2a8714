// The player's combat record and its equipment blocks.
#pragma once

#include <cstdint>

struct FieldActor;

/// The player's combat record (240 bytes; the first 108 are stored in the
/// card save). Only the fields other modules read are named yet; the rest
/// is laid out by the battle code.
struct EzuBattleState {
    uint32_t record_word; // 0
    int16_t level;        // 4
    uint16_t field_2;     // 6
    int32_t energy;       // 8    16.16
    int16_t hp;           // 12
    int16_t shown_hp;     // 14
    uint16_t gauge;       // 16
    uint8_t actions[8];   // 18
    uint8_t reserved[6];  // 26
    int16_t max_hp;       // 32
    uint8_t stats[46];    // 34
    uint32_t status;      // 80   CombatStatusFlags
    uint8_t popups[140];  // 84
    void *weapon_block;   // 224  normally g_SavedBattleStateTail
    void *armour_block;   // 232  normally g_BattleEquipStateBlock
};
static_assert(sizeof(EzuBattleState) == 240);

/// The player's combat record. Game thread.
extern EzuBattleState g_EzuBattleState;
/// The weapon combat block the record refers to. Game thread.
extern uint8_t g_SavedBattleStateTail[64];
/// The armour combat block the record refers to. Game thread.
extern uint8_t g_BattleEquipStateBlock[64];

/// Start-up of the combat record and its blocks.
void Save_InitSystem(void);
/// Gives the player actor its combat record (and the record its two blocks).
void Battle_InitEquipLists(FieldActor *actor);
/// HP := hp in the record and the saved HP.
void BattleCmd_SetCurrentHP(int hp);
/// Energy := n (whole units).
void BattleCmd_SetCurrentMP(int n);
/// The energy left after the queued spells; the energy maximum through max
/// when given; 0 without a player record.
int BattleCmd_GetRemainingAmmo(int *max);
/// Square root of v rounded down, for v from 0 to 2^31 - 1 (v is read as
/// unsigned), without floating point.
int32_t Math_IntSqrt(int32_t v);
