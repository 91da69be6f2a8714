// The battle state machine and the player's turn flow: one battle frame while
// a battle runs, the battle start, the mode state scripts steer, the
// active-time gauges and the queue of commands the player gave.
#pragma once

#include "game/gameplay/battle/combat_slots.h"
#include "game/runtime/battle_numbers.h"

#include <cstdint>

struct CombatRecord;
struct FieldActor;

/// CombatRecord status bits the battle frame reads and writes.
enum : uint32_t {
    STATUS_POISON_FIELD = 0x3,
    STATUS_STIFF_FIELD = 0xC,
    STATUS_DARK_FIELD = 0x30,
    STATUS_AILMENT_SLOW = 0xC0, // bits 6-7: 0x80 or 0x40 slow the gauge
    STATUS_HASTE = 0x100,
    STATUS_BARRIER = 0x200,
    STATUS_REGENERATION = 0x400,
    STATUS_AUTO_REVIVE = 0x800,
    STATUS_DEFENSE_DOWN = 0x1000,
    STATUS_HALT = 0x2000,
    STATUS_ATTACK_TOUCHED = 0x4000,
    STATUS_CRITICAL = 0x8000,
    STATUS_ACTING = 0x10000,
    STATUS_TRANSFORMING = 0x80000,
    STATUS_ENERGY_SHOT = 0x100000,
    STATUS_COMMAND_GIVEN = 0x200000,
    STATUS_GRACE = 0x800000,
    STATUS_HIT_THIS_STEP = 0x1000000,
    STATUS_ATTACK_LANDED = 0x10000000,
};

/// StateBlockFlags bits of the battle (besides STATE_BATTLE).
enum : uint32_t {
    BATTLE_MENU_OPEN = 0x4,
    BATTLE_PLAYER_SCRIPTS_ONLY = 0x100,
};

enum {
    BATTLE_GAUGE_FULL = 9000,
    BATTLE_ACTION_QUEUE = 45,
    BATTLE_STRUCK_ACTORS = 7,
    BATTLE_HALT_FRAMES = 90,
    BATTLE_POPUP_FRAMES = 30,
    BATTLE_ENERGY_FULL_FRAMES = 240,
};

/// Player actions the battle sets, and the values both battle files share.
enum {
    BATTLE_ACTION_EQUIP = 13,
    BATTLE_ACTION_HALT = 18,
    BATTLE_ACTION_DOWN = 19,
    BATTLE_FIXED_ONE = 0x10000,  // 1.0 in 16.16
    BATTLE_MOVE_LOCK_HELD = 0x1, // g_FieldMoveLock: the player may not walk
    BATTLE_SCAN_PHASE = 0x300,   // scan panel word bits 8-9
};

/// Battle command codes of a queue entry.
enum : uint16_t {
    BATTLE_CODE_SHOT = 1,
    BATTLE_CODE_VOLLEY = 2,
    BATTLE_CODE_ITEM = 3,    // 3-386: item code - 3
    BATTLE_CODE_SPELL = 387, // 387-406: spell code - 387
    BATTLE_CODE_WEAPON = 407,
    BATTLE_CODE_ARMOR = 408,
    BATTLE_CODE_ESCAPE = 409, // and above
};

/// One queued command (16 bytes).
struct BattleActionEntry {
    FieldActor *target; // 0
    uint16_t code;      // 8
    int16_t turn_slot;  // 10
    uint8_t zero[4];    // 12
};
static_assert(sizeof(BattleActionEntry) == 16);

/// A rolled reward: item 0 and extra -1 when empty.
struct BattleRewardSlot {
    uint16_t item;
    int16_t extra;
};

/// The damage, healing and third pop-ups of the player's record.
struct BattlePopup {
    int16_t value;
    int16_t x;
    int16_t y;
    uint8_t frames;
    uint8_t style;
};
static_assert(sizeof(BattlePopup) == 8);
enum { POPUP_DAMAGE = 0, POPUP_HEALING = 1, POPUP_THIRD = 2 };

// All battle globals: game thread.
/// The battle mode state; scripts read it and set 0, 5, 6 and 8.
extern int32_t g_BattleModeState;
/// The player's record, refreshed every battle frame.
extern CombatRecord *g_ActiveActor;
/// Step of the running end sequence.
extern uint8_t g_BattleStepIndex;
/// 6 while a scripted enemy phase waits for the transformation attack.
extern uint8_t g_BattleSuspendedModeState;
/// Targets found when the command menu opened.
extern uint8_t g_BattleTargetCount;
/// Active time runs only while this is non-zero.
extern uint8_t g_BattleEnemyEscapeFlag;
/// Grace frames after a revive.
extern uint8_t g_BattleEnemyHoldTimer;
/// Frame counter of the end sequences.
extern uint8_t g_BattleEndTimer;
/// 1 once the full-gauge sound has played.
extern uint8_t g_BattleGaugeCapLatch;
/// Frames of active time since the battle began.
extern int32_t g_BattleFrameCounter;
extern int32_t g_BattleAttackAnimFrame;
/// Experience and energy bonus earned.
extern int32_t g_BattleExpReward;
extern uint16_t g_BattleVqBonusReward;
extern BattleRewardSlot g_BattleRewardSlots[BATTLE_REWARD_SLOTS];
/// Actors struck by the current attack and how many.
extern FieldActor *g_BattleActionActors[BATTLE_STRUCK_ACTORS];
extern uint8_t g_BattleActionActorCount;
/// Effect-module slots of the attack, -1 for none.
extern int32_t g_BattleImpactPmSlot;
extern int32_t g_BattleAttackPmSlot;
extern int32_t g_BattleEffectPmSlot;
extern int32_t g_BattleAilmentPmSlot;
/// 0 none, 1 play the hit action, 2 play it with the player's flag 0x100.
extern uint16_t g_BattleHitActionPending;
extern uint8_t g_BattleHitActionMode;
extern uint8_t g_BattleHitActionSubmode;
/// Start frame of the hit action (16.16).
extern int32_t g_BattleHitActionParam;
/// The enemy that may be countered.
extern FieldActor *g_BattlePendingEnemySpawn;
/// The message panel: 1 open, 2 showing; and its text.
extern uint8_t g_BattleSaveOverlayActive;
extern const uint8_t *g_CurItemEffectData;
/// Aim height of the player.
extern int16_t g_BattlePlayerAimHeight;
/// Frames the player has been halted.
extern uint8_t g_BattleHaltTimer;
/// Set to 90 on every landed attack or touch.
extern uint8_t g_EzuStatusEffectTimer;
/// The action queue, its count, the next entry, the shots left of the turn
/// slot, the turn slot and the command menu's sub-state.
extern BattleActionEntry g_BattleActionQueue[BATTLE_ACTION_QUEUE];
extern uint8_t g_BattleActionQueueCount;
extern uint8_t g_BattleActionIndex;
extern uint8_t g_BattleRemainingActions;
extern int8_t g_BattleActiveTurnSlot;
extern uint8_t g_BattleItemMenuState;

// battle.cpp: the state machine and its entry points.
/// One battle frame; the actor frame calls it instead of the menu frame
/// while StateBlockFlags 0x2 is set.
void Battle_Update(void);
/// Non-zero while a battle runs.
int Battle_GetStateFlag1(void);
/// Starts a battle; `corner` selects the HUD corner.
void Battle_StartEncounter(int corner);
/// Lets the battle's active-time step run.
void Script_SignalExit(void);
/// Room effects that grab the player put it in a held pose.
void Battle_BeginPlayerAction(void);
/// The grab effects release the player.
void Battle_ReturnToIdle(void);
/// Freezes the player while HP is above 0.
void Battle_HaltOnPositiveX(void);
/// Releases a frozen player.
void Battle_InitEntityColors(void);
/// Bit 0x200 of the player's status as 0 or 1; 0 without a player record.
int Battle_GetEnemyEscapeFlag(void);
/// The player's record, or null.
CombatRecord *Battle_PlayerRecord(void);

// battle_queue.cpp: the action queue.
/// Clears the action queue's count and index, the remaining shots, the turn
/// slot and the command menu state.
void Save_ResetGlobalFlags(void);
/// Empties the queue; items not yet used go back to the bag.
void Battle_FlushScriptSounds(void);
/// -1 while the player acts, else the number of queued actions.
int Pad_GetMenuPressedBitOrDisabled(void);
/// 0 while actions are queued; in battle 1 unless the player acts; 1 outside.
int Battle_IsActive(void);
int Pad_IsMenuConfirmAvailable(void);
uint8_t Battle_IsActiveWrapped(void);
uint8_t Battle_IsInputAllowedWrapped(void);

// battle_turn.cpp: the player's gauges and the queued commands.
/// The player's gauge step: mode 0 the menu opened this frame, 2 a queued
/// entry ran this frame, 1 otherwise.
void Menu_MainUpdate(int mode);
/// Executes the queue entry at the index.
void Battle_StepScriptEntry(void);
/// The poison tick, once a frame while the player is poisoned.
void Battle_SubActionStep(void);
/// Passes an HP loss through the combat filter hook; the possibly changed
/// amount.
int32_t Vq_FilterCombatHpLoss(CombatRecord *record, int32_t hp, int32_t amount, int32_t kind);
/// Plays common-pack sound `id` unpositioned, or at the actor's position
/// (from the room pack with `room_pack` set); nothing while no pack is loaded.
void Battle_PlaySound(int id);
void Battle_PlaySoundAt(int id, const FieldActor *actor, bool room_pack);
/// The battle's state for the diagnostics: [0] mode state, [1] live enemies,
/// [2] frame counter, [3] experience, [4] energy bonus, then per reward slot
/// its item and extra (BATTLE_DESCRIBE_VALUES entries). Returns the number of
/// values written.
int Battle_DescribeState(int32_t *out);
/// Stops the player's motion.
void Battle_StopPlayer(FieldActor *player);
/// Pop-up `n` of the player's record.
BattlePopup *Battle_Popup(CombatRecord *record, int n);

/// The combat filter hook's payload: a handler may change *amount.
struct CombatFilterPayload {
    void *record;    // 0
    int32_t hp;      // 8
    int32_t zero0;   // 12
    int32_t *amount; // 16
    int32_t kind;    // 24  2 touch, 3 poison tick, 4 enemy attack effect, 1 landed attack
    int32_t zero1;   // 28
};
static_assert(sizeof(CombatFilterPayload) == 32);
