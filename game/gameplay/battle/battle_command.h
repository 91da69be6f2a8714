// The battle command menu (battle_menu.cpp): the command-selection steps, the
// queue editing and the equipment changes it applies; its undo stack (the
// battle command stack) and the weapon modifiers the armor gives.
#pragma once

#include <cstdint>

struct BattleTarget;
struct FieldActor;

enum { BATTLE_CMD_STACK_ENTRIES = 4 };

/// What a stack entry undoes.
enum BattleCmdKind : int32_t {
    BATTLE_CMD_ITEM = 0,   // an item taken from a bag slot
    BATTLE_CMD_SPELL = 1,  // a spell's reserved energy
    BATTLE_CMD_WEAPON = 2, // the previous weapon
    BATTLE_CMD_ARMOR = 3,  // the previous armor (null for none)
    BATTLE_CMD_AMMO = 4,   // rounds moved between two or three records
};

/// One undo record (56 bytes).
struct BattleCmdEntry {
    int32_t kind;          // 0  BattleCmdKind
    int32_t pad4;          // 4
    union {                // 8
        int32_t values[2]; // item/spell, then bag slot/cost
        void *records[3];  // weapon, armor, or the ammunition records
    };
    int32_t pad32; // 32
    int32_t ammo0; // 36 the records' previous ammo
    int32_t pad40; // 40
    int32_t ammo1; // 44
    int32_t ammo2; // 48
    int32_t pad52; // 52
};
static_assert(sizeof(BattleCmdEntry) == 56);

/// The stack, oldest entry first. Game thread.
extern BattleCmdEntry g_BattleCmdStack[BATTLE_CMD_STACK_ENTRIES];
/// Past the newest used entry. Game thread.
extern BattleCmdEntry *g_BattleCmdStackTop;

/// Empties the battle command stack (menu start-up).
void BattleCmd_InitTableCursor(void);
/// Empties the battle command stack (a finished turn, the main menu).
void BattleCmd_ResetTableCursor(void);
/// The entry to fill; with all four in use the oldest is dropped (the others
/// move down) and the last one is returned. Game thread.
BattleCmdEntry *BattleCmd_AllocSlot(void);
/// Pops the newest entry and undoes its change; nothing when empty.
void BattleCmd_UndoPending(void);
/// The integer energy less the costs of the spells on the stack; `max`
/// (may be null) gets the integer energy maximum. 0 (and no write) without
/// a player combat record. Game thread.
int32_t BattleCmd_GetRemainingAmmo(int32_t *max);
/// Recomputes the bonus bag slots and stat scales from the equipped armor.
void BattleCmd_LoadWeaponModifiers(void);

// --- The command menu (battle_menu.cpp) ---

/// Bytes of g_BattleMenuActionRecord: the weapon block at 0, the armor block
/// at 24 (WeaponCombatBlock, ArmorCombatBlock) that an equipment change
/// applies.
enum {
    BATTLE_MENU_RECORD_WEAPON = 0,
    BATTLE_MENU_RECORD_ARMOR = 24,
    BATTLE_MENU_RECORD_BYTES = 64,
};

// Command menu state. Game thread.
/// Set when the player stepped past a turn slot without a queued shot.
extern uint8_t g_BattleSlotCancelPending;
/// The command waiting for its target in a spell's target step.
extern int16_t g_BattlePendingCommand;

/// Appends {target, code, turn slot} to the action queue; nothing when it
/// is full.
void Battle_QueueCommand(FieldActor *target, int code, int turn_slot);
/// The list (1) and spell-target (2) sub-states: the next sub-state, or 255
/// when the command ends the turn at once. Other sub-states come back as
/// they are.
int Battle_StepEnemyTurn(int sub_state);
/// Queues the shots of one confirmed target.
void Battle_FillActionQueue(const BattleTarget *target);
/// Cancels the last command.
void Battle_AdvanceTurnSlot(void);
/// Applies a weapon (407) or armor (408) change when a menu closes with that
/// result, also outside battle; other results do nothing.
void Battle_DispatchSpecialAction(int result);
/// The weapon change: the player's weapon block takes the new weapon's
/// values, the equipment pose follows.
void Battle_CopyPadStateToRecord(void);
/// The armor change: the player's armor block takes the new armor's values.
void Battle_SyncEnemyAttributes(void);
