// The battle state machine: the battle start, one battle frame with its
// active-time step, and the entry points room effects use to hold and
// release the player.
#include "game/gameplay/battle/battle.h"

#include "game/gameplay/battle/battle_end.h"
#include "game/gameplay/battle/battle_enemy.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/inventory/item_list.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/render/dialogue.h"
#include "game/render/field_background.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/contact.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <initializer_list>

// Holds the shared battle state and advances a battle by one frame per call. Battle_StartEncounter
// resets that state, then Battle_Update refreshes the player's record, runs the menu frame and
// picks one step by g_BattleModeState. Active time has its own routine, which fills in scripts,
// enemies and player animation and can open the command menu; the other modes go through a table
// of steps, and the menu step hands back the next mode. The hold and release functions near the
// end work beside this loop, through the player's status bits, action and move lock.
int32_t g_BattleModeState;
CombatRecord *g_ActiveActor;
uint8_t g_BattleStepIndex;
uint8_t g_BattleSuspendedModeState;
uint8_t g_BattleTargetCount;
uint8_t g_BattleEnemyEscapeFlag;
uint8_t g_BattleEnemyHoldTimer;
uint8_t g_BattleEndTimer;
uint8_t g_BattleGaugeCapLatch;
int32_t g_BattleFrameCounter;
int32_t g_BattleAttackAnimFrame;
int32_t g_BattleExpReward;
uint16_t g_BattleVqBonusReward;
BattleRewardSlot g_BattleRewardSlots[BATTLE_REWARD_SLOTS];
FieldActor *g_BattleActionActors[BATTLE_STRUCK_ACTORS];
uint8_t g_BattleActionActorCount;
int32_t g_BattleImpactPmSlot = -1;
int32_t g_BattleAttackPmSlot = -1;
int32_t g_BattleEffectPmSlot = -1;
int32_t g_BattleAilmentPmSlot = -1;
uint16_t g_BattleHitActionPending;
uint8_t g_BattleHitActionMode;
uint8_t g_BattleHitActionSubmode;
int32_t g_BattleHitActionParam;
FieldActor *g_BattlePendingEnemySpawn;
uint8_t g_BattleSaveOverlayActive;
const uint8_t *g_CurItemEffectData;
int16_t g_BattlePlayerAimHeight;
uint8_t g_BattleHaltTimer;
uint8_t g_EzuStatusEffectTimer;

namespace
{

constexpr int kGaugeFullSound = 1108;
constexpr int kEquipSound = 1107;
constexpr int kReviveItem = 18;
constexpr uint32_t kReloadBusy = 0x1;
constexpr uint32_t kPadTargets = 0x200;
constexpr uint32_t kPadItems = 0x80;

FieldActor *Player()
{
    return g_PlayerEntity;
}

bool OnLastFrame(const FieldActor *p)
{
    // The upper half of the 16.16 position is the whole frame, so 12.5 counts as 12; the test also
    // accepts a position that stepped past the end.
    return (p->frame >> 16) >= p->last_frame;
}

bool LiveEnemy()
{
    return g_BattleLiveEnemyCount != 0;
}

void SetIdle(FieldActor *p, const CombatRecord *r)
{
    Entity_SetActionMode(p, r->actions[0]);
}

// The command menu opens from a full gauge: on the target list or the bag.
void OpenCommandMenu(int on_items)
{
    g_BattleItemMenuState = uint8_t(on_items);
    if (on_items) {
        Inv_OpenEzuItemList(1);
        Render_BeginSceneLoad();
    }
    Orvo_Cmd_21(0, 255);
    g_BattleModeState = BATTLE_COMMAND;
    g_BattleAttackAnimFrame = 0;
    g_GameStateBlock |= BATTLE_MENU_OPEN;
    g_BattleTargetCount = uint8_t(Battle_BuildTargetList());
    Battle_Init();
    // The argument is 1 when the target list came back empty, so the list has to be built first.
    Menu_SetItemContext(g_BattleTargetCount == 0);
}

// Passes over the player and actors without a combat record. Active time and the player-down state
// both call it, so enemies keep being updated while the player is down.
void StepOtherCombatants(void)
{
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (a != Player() && a->combat_record) Battle_UpdateEnemy(a);
}

// The player's last animation frame: a pending hit action plays, else the
// player returns to idle and may counter the enemy that struck.
void FinishPlayerAnimation(FieldActor *p, CombatRecord *r)
{
    if (!OnLastFrame(p) || p->action > 3) return;
    // Resumes the interrupted action at its saved position. The position is written after the
    // action change so that it is the value that stands, and the previous frame is put one frame
    // behind it: resuming at 5.0 leaves 4.0 there.
    if (g_BattleHitActionPending) {
        if (g_BattleHitActionPending == 2) p->flags |= ACTOR_ANIM_FROZEN;
        Entity_SetActionMode(p, g_BattleHitActionMode);
        p->frame = g_BattleHitActionParam;
        p->previous_frame = g_BattleHitActionParam - BATTLE_FIXED_ONE;
        g_BattleHitActionPending = 0;
        return;
    }
    SetIdle(p, r);
    const auto *weapon = static_cast<const WeaponCombatBlock *>(r->weapon_block);
    // A counter needs active time, an empty action queue, no reload under way and a weapon with
    // the effect. The enemy is forgotten once answered, so one hit gives one counter; if a
    // condition fails it stays recorded for a later animation end.
    if (!(g_GameState.story_day_flags & kReloadBusy) && g_BattleActionQueueCount == 0 &&
        g_BattleModeState == BATTLE_ACTIVE_TIME && weapon &&
        (weapon->effects & WEAPON_COUNTERATTACK) && g_BattlePendingEnemySpawn) {
        Battle_RollEnemySpawn(g_BattlePendingEnemySpawn);
        g_BattlePendingEnemySpawn = nullptr;
    }
}

// The equipment pose after a weapon or armor change.
void StepEquipPose(FieldActor *p, CombatRecord *r)
{
    if (p->action != BATTLE_ACTION_EQUIP || (g_GameState.story_day_flags & kReloadBusy)) return;
    // SetIdle reads this entry, so the pose ends in action 4 rather than the former idle action.
    r->actions[0] = 4;
    // The frozen flag marks a pose that has not started; clearing it here makes the sound play
    // once.
    if (p->flags & ACTOR_ANIM_FROZEN) {
        Battle_PlaySoundAt(kEquipSound, p, false);
        p->flags &= ~uint32_t(ACTOR_ANIM_FROZEN);
    }
    if (OnLastFrame(p)) {
        SetIdle(p, r);
        g_FieldMoveLock &= ~BATTLE_MOVE_LOCK_HELD;
    }
}

void ActiveTimeFrame(FieldActor *p, CombatRecord *r)
{
    // Tells Menu_MainUpdate what this frame did: 1 by default, 0 when the command menu opened, 2
    // when a script entry was stepped. The 2 is written last and so wins.
    int mode = 1;
    if (r->gauge / 8 >= BATTLE_GAUGE_FULL / 8) {
        r->gauge = BATTLE_GAUGE_FULL;
        // The latch keeps the reseed and the sound to the first full frame; they can come again
        // only after it is cleared, as Battle_StartEncounter does.
        if (!g_BattleGaugeCapLatch) {
            Lumo_Srand(g_FrameRngCounter);
            Battle_PlaySound(kGaugeFullSound);
            g_BattleGaugeCapLatch = 1;
        }
        if (!(r->status & STATUS_HALT) && LiveEnemy() && Pad_GetMenuPressedBitOrDisabled() == 0) {
            if (g_FieldPadPressed & kPadTargets) {
                OpenCommandMenu(0);
                mode = 0;
            } else if (g_FieldPadPressed & kPadItems) {
                OpenCommandMenu(1);
                mode = 0;
            }
        }
    }
    if (Pad_GetMenuPressedBitOrDisabled() >= 1) {
        // A touched attack holds back the script entry unless only player scripts may run; a
        // pending hit is resolved in either case.
        if (!(r->status & STATUS_ATTACK_TOUCHED) ||
            (g_GameStateBlock & BATTLE_PLAYER_SCRIPTS_ONLY)) {
            Battle_StepScriptEntry();
            mode = 2;
        }
        if (g_BattleHitPending) Battle_ResolveHitOnTimer();
    }
    if (g_BattleScanPanelWord & BATTLE_SCAN_PHASE) Save_DrawSlotMetadata(0);
    Menu_MainUpdate(mode);
    StepOtherCombatants();
    if (g_BattleActionActorCount) {
        // The command carries the address of the shared array, not a copy. Zeroing the count
        // afterwards keeps the same actors from being sent again next frame.
        Pm_SendCmd(g_BattleImpactPmSlot, 0, 1, intptr_t(g_BattleActionActors), 0, 0);
        Pm_SendCmd(g_BattleImpactPmSlot, 0, 0, 1, 0, 0);
        g_BattleActionActorCount = 0;
    }
    if (g_BattleSpritePrimCountdown) Draw_QueuePrimitive();
    FinishPlayerAnimation(p, r);
    StepEquipPose(p, r);
    g_BattleFrameCounter++;
}

// State 3: the automatic revive, else a revive item, else game over.
void PlayerDownFrame(void)
{
    CombatRecord *r = g_ActiveActor;
    // The status bit is tested first, so a revive item is not looked at while it is set. The bit
    // is cleared only when Battle_StepVictory returns non-zero; until then the same branch runs
    // each frame.
    if (r->status & STATUS_AUTO_REVIVE) {
        if (Battle_StepVictory()) r->status &= ~uint32_t(STATUS_AUTO_REVIVE);
    } else if (Inv_CountByValue(kReviveItem)) {
        if (Battle_StepVictory()) Inv_FindItemById(kReviveItem);
    } else {
        Battle_StepPostBattle();
    }
    for (int n : {POPUP_DAMAGE, POPUP_THIRD}) {
        BattlePopup *pop = Battle_Popup(r, n);
        if (!pop->frames) continue;
        Battle_DrawStatusPanel(0, pop);
        pop->frames--;
    }
    StepOtherCombatants();
}

void CommandFrame(void)
{
    // The menu handler's result is the next mode. The menu-open flag set by OpenCommandMenu is
    // dropped here only on a return to active time, not when another mode follows.
    g_BattleModeState = Battle_HandleItemMenu();
    if (g_BattleModeState == BATTLE_ACTIVE_TIME) g_GameStateBlock &= ~uint32_t(BATTLE_MENU_OPEN);
}

void Idle(void) {}

// One frame of each state outside enabled active time; 9 to 12 do nothing.
using StateStep = void (*)(void);
// Battle_Update indexes this by mode number, so the order of entries matters. Mode 0 lands here
// only while g_BattleEnemyEscapeFlag is zero, which is why its entry idles.
constexpr StateStep kStateSteps[BATTLE_MODE_STATES] = {
    Idle,
    CommandFrame,
    Battle_StepLevelUp,
    PlayerDownFrame,
    Battle_StepEscapeOrDeath,
    Battle_StepEntityDeath,
    Battle_PhaseInitEnemyTurn,
    Battle_PhaseHitReaction,
    Battle_PhaseEndTurn,
    Idle,
    Idle,
    Idle,
    Idle,
};
static_assert(sizeof kStateSteps / sizeof kStateSteps[0] == BATTLE_MODE_STATES);

} // namespace

CombatRecord *Battle_PlayerRecord(void)
{
    const FieldActor *p = Player();
    return p ? static_cast<CombatRecord *>(p->combat_record) : nullptr;
}

void Battle_PlaySound(int id)
{
    if (g_GameState.common_sound_pack)
        Orvo_SendTableCommand(g_GameState.common_sound_pack, id, 0, 128, 127);
}

void Battle_PlaySoundAt(int id, const FieldActor *actor, bool room_pack)
{
    // Positions are 16.16, and the sound calls get whole units: 2.5 becomes 2.
    const int32_t x = actor->position.vx >> 16, y = actor->position.vy >> 16;
    const int32_t z = actor->position.vz >> 16;
    if (room_pack)
        Asset_Find08w(id, 0, x, y, z);
    else if (g_GameState.common_sound_pack)
        Asset_Find08Alt(id, 0, x, y, z);
}

// The caller's array needs room for 25 values: five scalars, then an item and extra pair per
// reward slot, so slot 3 lands in out[11] and out[12].
int Battle_DescribeState(int32_t *out)
{
    out[0] = g_BattleModeState;
    out[1] = g_BattleLiveEnemyCount;
    out[2] = g_BattleFrameCounter;
    out[3] = g_BattleExpReward;
    out[4] = g_BattleVqBonusReward;
    for (int i = 0; i < BATTLE_REWARD_SLOTS; ++i) {
        out[5 + 2 * i] = g_BattleRewardSlots[i].item;
        out[6 + 2 * i] = g_BattleRewardSlots[i].extra;
    }
    return BATTLE_DESCRIBE_VALUES;
}

// Only the horizontal axes stop; vertical velocity is left as it was.
void Battle_StopPlayer(FieldActor *player)
{
    player->velocity.vx = 0;
    player->velocity.vz = 0;
}

BattlePopup *Battle_Popup(CombatRecord *record, int n)
{
    return reinterpret_cast<BattlePopup *>(record->popups) + n;
}

void Battle_StartEncounter(int corner)
{
    // The record may be null. The resets below run regardless, and only the player's own setup at
    // the end is skipped.
    g_ActiveActor = Battle_PlayerRecord();
    g_BattleFrameCounter = 0;
    g_BattleAttackAnimFrame = 0;
    g_BattleModeState = BATTLE_ACTIVE_TIME;
    g_BattleSuspendedModeState = 0;
    g_BattleStepIndex = 0;
    g_BattleGaugeCapLatch = 0;
    Save_ResetGlobalFlags();

    g_BattleScanPanelWord &= ~BATTLE_SCAN_PHASE;
    g_BattleSaveOverlayActive = 0;
    g_BattleSpritePrimCountdown = 0;
    g_BattleScanPanel = nullptr;
    g_BattleExpReward = 0;
    g_BattleVqBonusReward = 0;
    for (BattleRewardSlot &s : g_BattleRewardSlots)
        s = {0, -1};
    for (FieldActor *&a : g_BattleActionActors)
        a = nullptr;
    g_BattleActionActorCount = 0;
    g_BattlePendingEnemySpawn = nullptr;
    g_BattleImpactPmSlot = g_BattleAttackPmSlot = g_BattleEffectPmSlot = g_BattleAilmentPmSlot = -1;

    Lumo_Srand(g_FrameRngCounter);
    Battle_FlushScriptSounds();
    Draw_ResetTextboxes();
    g_BattleHitActionPending = 0;
    g_BattleHitActionMode = g_BattleHitActionSubmode = 0;
    g_BattleHitActionParam = 0;

    Battle_SetupEnemyAnims();
    Battle_SetWindowBoundsByMode(corner);
    FieldActor *p = Player();
    CombatRecord *r = g_ActiveActor;
    if (!p || !r) return;
    // A drained player starts with one whole unit of energy. A full one is clamped to the maximum
    // and gets its full-energy frame count, while values between stay unchanged.
    if (r->energy < 1) {
        r->energy = BATTLE_FIXED_ONE;
    } else if (r->energy >= r->energy_max) {
        r->energy = r->energy_max;
        r->energy_full_count = BATTLE_ENERGY_FULL_FRAMES;
    }
    Battle_CheckDropChance();
    p->contact_callback = Entity_CheckActionIdMatch;
    g_BattlePlayerAimHeight = int16_t(p->render.top_point[1] - 100);
    SetIdle(p, r);
}

void Battle_Update(void)
{
    vq_hook_dispatch(VQ_HOOK_BATTLE_UPDATE, nullptr);
    CombatRecord *r = Battle_PlayerRecord();
    FieldActor *p = Player();
    const bool transforming = r && (r->status & STATUS_TRANSFORMING);
    // A transformation parks the enemy phase: the mode is remembered and active time runs instead.
    // Once the status bit clears, the phase is put back before the dispatch below, so it resumes
    // in that same frame.
    if (transforming && g_BattleModeState == BATTLE_ENEMY_PHASE) {
        g_BattleSuspendedModeState = BATTLE_ENEMY_PHASE;
        g_BattleModeState = BATTLE_ACTIVE_TIME;
    } else if (!transforming && g_BattleSuspendedModeState == BATTLE_ENEMY_PHASE) {
        g_BattleSuspendedModeState = 0;
        g_BattleModeState = BATTLE_ENEMY_PHASE;
    }
    g_BattleStatusPanelSlot = 0;
    g_ActiveActor = r;
    g_MenuFrameCommand = int16_t(Menu_RunFrameWithArg(g_BattleMenuActionRecord));
    // Without the player's record there is nobody to fight for.
    if (!r) return;

    // Mode 0 without the flag falls through to its idle table entry, and a mode outside the table
    // steps nothing.
    if (g_BattleModeState == BATTLE_ACTIVE_TIME && g_BattleEnemyEscapeFlag)
        ActiveTimeFrame(p, r);
    else if (g_BattleModeState >= 0 && g_BattleModeState < BATTLE_MODE_STATES)
        kStateSteps[g_BattleModeState]();

    // The mode is read again after the step, so the overlay is not drawn on the frame that opens
    // the command menu.
    if (g_BattleSaveOverlayActive && g_BattleModeState == BATTLE_ACTIVE_TIME)
        Menu_SaveOverlayDraw(0);
    if (g_BattleEnemyEscapeFlag) Battle_DrawActiveStatus();
    if (g_MenuFrameCommand) Render_BeginSceneLoad();
}

int Battle_GetStateFlag1(void)
{
    return (g_GameStateBlock & STATE_BATTLE) != 0;
}

// Does not end anything: the next Battle_Update in mode 0 runs active time instead of idling, and
// the active status is drawn from then on.
void Script_SignalExit(void)
{
    g_BattleEnemyEscapeFlag = 1;
}

// Reads bit 9 of the player's status, not g_BattleEnemyEscapeFlag, and gives 0 without a record.
int Battle_GetEnemyEscapeFlag(void)
{
    const CombatRecord *r = Battle_PlayerRecord();
    return r ? int((r->status >> 9) & 1) : 0;
}

// Holds the player until Battle_ReturnToIdle. The pending hit action is dropped so that
// FinishPlayerAnimation cannot later replace what the caller plays.
void Battle_BeginPlayerAction(void)
{
    FieldActor *p = Player();
    CombatRecord *r = Battle_PlayerRecord();
    if (!p || !r) return;
    g_FieldMoveLock |= BATTLE_MOVE_LOCK_HELD;
    p->flags &= ~uint32_t(ACTOR_ANIM_FROZEN);
    r->status |= STATUS_ACTING;
    g_BattleHitActionPending = 0;
    Entity_SetActionMode(p, BATTLE_ACTION_HALT);
    Battle_FlushScriptSounds();
}

void Battle_ReturnToIdle(void)
{
    FieldActor *p = Player();
    CombatRecord *r = Battle_PlayerRecord();
    if (!p || !r) return;
    // The lock is a single bit, not a count, so one release frees the player however many holds
    // were taken; StepEquipPose clears the same bit.
    g_FieldMoveLock &= ~BATTLE_MOVE_LOCK_HELD;
    r->status &= ~uint32_t(STATUS_ACTING);
    Battle_StopPlayer(p);
    SetIdle(p, r);
}

// Halts a living player; the tests are for the actor, its record and hp above zero. STATUS_HALT
// also keeps ActiveTimeFrame from opening the command menu until Battle_InitEntityColors clears
// it.
void Battle_HaltOnPositiveX(void)
{
    FieldActor *p = Player();
    CombatRecord *r = Battle_PlayerRecord();
    if (!p || !r || r->hp <= 0) return;
    Battle_StopPlayer(p);
    Entity_SetActionMode(p, BATTLE_ACTION_HALT);
    g_BattleHaltTimer = 0;
    r->status |= STATUS_HALT;
    p->flags &= ~uint32_t(ACTOR_ANIM_FROZEN);
    Battle_FlushScriptSounds();
}

// Ends the halt and returns the player to idle. Clearing the pending hit action keeps an action
// interrupted earlier from resuming afterwards.
void Battle_InitEntityColors(void)
{
    FieldActor *p = Player();
    CombatRecord *r = Battle_PlayerRecord();
    if (!p || !r) return;
    SetIdle(p, r);
    g_BattleHaltTimer = 0;
    r->status &= ~uint32_t(STATUS_HALT);
    g_BattleHitActionPending = 0;
}
