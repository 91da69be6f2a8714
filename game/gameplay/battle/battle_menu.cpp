// The battle command menu: one command per turn slot, chosen on the target
// list (shots) or in the bag list (items, spells, equipment, escape), queued
// until the turn is complete, and taken back with cancel and back until then.
#include "game/gameplay/battle/battle_command.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_action.h"
#include "game/gameplay/battle/battle_banner.h"
#include "game/gameplay/battle/battle_enemy.h"
#include "game/gameplay/battle/battle_target.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/item_list.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/dialogue.h"
#include "game/render/field_background.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/runtime/loading/player_model.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Raw bytes holding the menu's weapon block and armour block at two offsets. The equip functions
// below copy blocks in and out with memcpy, so the buffer needs no particular alignment.
uint8_t g_BattleMenuActionRecord[BATTLE_MENU_RECORD_BYTES];
// Nonzero when the slot just passed with back had nothing queued for it. Cancel then returns that
// slot without removing entries, which would belong to an earlier slot.
uint8_t g_BattleSlotCancelPending;
// Carries the chosen spell's code from the list step to the target step, which queues it on
// confirm.
int16_t g_BattlePendingCommand;

namespace
{

constexpr uint32_t kPadList = 0x80, kPadConfirm = 0x200, kPadCancel = 0x400, kPadBack = 0x2000;
constexpr int kConfirmSound = 1100, kCancelSound = 1101, kErrorSound = 1103, kEquipSound = 1107;
// Returned by the list step to end the whole turn. It lies outside the sub-states 0 to 2, and the
// caller tests for it before storing the next state.
constexpr uint8_t kFinishTurn = 255;
constexpr int kWeaponMelee = 8;
constexpr int kRandomSpellShots = 7;
// Spell results (387 + spell number) with a target step, and their cursor
// modes 4 to 7; and the spell that fires at seven random targets.
constexpr int kTargetSpells[4] = {393, 394, 395, 397};
constexpr int kRandomSpell = 406;
// Weapon and armor words copied by an equipment change; the bits above stay.
constexpr uint32_t kWeaponRoundsBits = 0x3FFFFF, kEffectBits = 0x3FFFF;

CombatRecord *Player()
{
    return Battle_PlayerRecord();
}

WeaponCombatBlock *Weapon()
{
    return Battle_PlayerWeapon();
}

// The low byte packs three fields: rounds in bits 0 to 3, turn slots in bits 4 and 5, targeting in
// bits 6 and 7. For example, 0x75 gives 5 rounds, 3 slots and targeting 1. Without a weapon all
// three read as zero.
uint32_t WeaponEffects()
{
    const WeaponCombatBlock *w = Weapon();
    return w ? w->effects : 0;
}

uint8_t Rounds()
{
    return uint8_t(WeaponEffects() & 0xF);
}

int Targeting()
{
    return int((WeaponEffects() >> 6) & 3);
}

// Random fire takes half as many shots again as the weapon's rounds.
int RandomFireShots()
{
    // The half rounds down, so 3 rounds give 3 + 1 = 4 shots and 5 give 7. The floor of 1 lets a
    // weapon with zero rounds still fire.
    return std::max(Rounds() + Rounds() / 2, 1);
}

bool Pressed(uint32_t bit)
{
    return (g_FieldPadPressed & bit) != 0;
}

// Only lowers the count, stopping at zero; the entries themselves keep their data until they are
// overwritten or cleared.
void RemoveLast(int n)
{
    g_BattleActionQueueCount =
        uint8_t(g_BattleActionQueueCount - std::min<int>(n, g_BattleActionQueueCount));
}

// The trailing entries that share the last entry's turn slot.
int TrailingRun()
{
    const int count = g_BattleActionQueueCount;
    if (count == 0) return 0;
    const int16_t slot = g_BattleActionQueue[count - 1].turn_slot;
    int n = 0;
    // With turn slots 3, 3, 2, 2, 2 in the queue the result is 3, so everything queued in one slot
    // is withdrawn together.
    while (n < count && g_BattleActionQueue[count - 1 - n].turn_slot == slot)
        ++n;
    return n;
}

bool Between(int v, int low, int high)
{
    return v >= low && v <= high;
}

void ClearHighlight()
{
    Battle_MarkActiveEntities(g_BattleTargetList, g_BattleTargetIndex);
}

// The chosen commands become final: the gauge empties and the queue plays
// from the active-time frame on.
void FinishTurn(bool clear_highlight)
{
    const int count = g_BattleActionQueueCount;
    const int first = count ? g_BattleActionQueue[0].code : 0;
    const FieldActor *p = g_PlayerEntity;
    // The first entry alone decides this: an item or spell sets the flag if the player's action is
    // 4 or higher at this moment.
    if (Between(first, BATTLE_CODE_ITEM, BATTLE_CODE_SPELL + 19) && p && p->action >= 4)
        g_GameStateBlock |= BATTLE_PLAYER_SCRIPTS_ONLY;
    // A turn that opens with a code in this range skips the search for shots. An empty queue has
    // no shots to find, so it dispatches nothing either.
    if (!Between(first, BATTLE_CODE_SPELL, BATTLE_CODE_WEAPON)) {
        const bool shots = std::any_of(
            g_BattleActionQueue, g_BattleActionQueue + count, [](const BattleActionEntry &e) {
                return e.code == BATTLE_CODE_SHOT || e.code == BATTLE_CODE_VOLLEY;
            });
        if (shots) Battle_DispatchEntityEffect();
    }
    g_BattleGaugeCapLatch = 0;
    if (CombatRecord *r = Player()) {
        r->gauge = 0;
        r->status |= STATUS_COMMAND_GIVEN;
    }
    BattleCmd_ResetTableCursor();
    // False after an equipment change, because the highlight was cleared when the list opened and
    // the list step has already played the confirm sound.
    if (clear_highlight) {
        ClearHighlight();
        Battle_PlaySound(kConfirmSound);
    }
}

void ResetPulse()
{
    if (g_BattleTargetCount) Battle_InitFadeVars();
}

int CursorMode()
{
    const WeaponCombatBlock *w = Weapon();
    // The melee kind is tested first, so it overrides whatever the targeting bits say.
    if (w && w->kind == kWeaponMelee) return BATTLE_CURSOR_MELEE;
    switch (Targeting()) {
    case WEAPON_TARGET_ALL:
        return BATTLE_CURSOR_ALL;
    case WEAPON_TARGET_RANDOM:
        return BATTLE_CURSOR_RANDOM;
    default:
        return BATTLE_CURSOR_ONE;
    }
}

// The target count must not be zero, since it is the divisor here. Both callers check it before
// they draw a target.
FieldActor *RandomTarget()
{
    return g_BattleTargetList[Lumo_Rand() % g_BattleTargetCount].actor;
}

// The list step on the menu frame's result.
int StepList(void)
{
    const int r = g_MenuFrameCommand;
    // Cleared on every frame of the list, even before a choice is made.
    g_BattleSlotCancelPending = 0;
    if (r == 0) return 1;
    if (r == -1) return 0;
    if (r < 0) return 1;
    const int s = g_BattleActiveTurnSlot;
    FieldActor *player = g_PlayerEntity;
    int result = 0;
    const int *spell = std::find(std::begin(kTargetSpells), std::end(kTargetSpells), r);
    if (spell != std::end(kTargetSpells)) {
        ResetPulse();
        // The position in kTargetSpells picks the cursor: 395 is entry 2, giving
        // BATTLE_CURSOR_SPELL + 2. Nothing is queued yet, because the target is still unknown.
        g_BattleTargetCycleMode = uint8_t(BATTLE_CURSOR_SPELL + (spell - kTargetSpells));
        g_BattlePendingCommand = int16_t(r);
        return 2;
    }
    if (r == kRandomSpell) {
        ResetPulse();
        if (g_BattleTargetCount == 0) {
            // Nothing to fire at (a mod may allow the spell without targets):
            // the spell is withdrawn and its reserved energy returns.
            if (g_BattleCmdStackTop > g_BattleCmdStack &&
                g_BattleCmdStackTop[-1].kind == BATTLE_CMD_SPELL)
                BattleCmd_UndoPending();
            g_BattleTargetCycleMode = 0;
            Battle_PlaySound(kErrorSound);
            return 0;
        }
        g_EzuActionStep = 0;
        for (int i = 0; i < kRandomSpellShots; ++i)
            Battle_QueueCommand(RandomTarget(), r, s);
        // All seven shots carry the same turn slot, so the spell costs one slot and a single
        // cancel removes the whole run.
        g_BattleActiveTurnSlot = int8_t(s - 1);
    } else if (r >= BATTLE_CODE_WEAPON) {
        // An equipment change takes effect at once and uses up every remaining slot, whereas an
        // item or spell costs one.
        Battle_QueueCommand(player, r, s);
        if (r == BATTLE_CODE_WEAPON || r == BATTLE_CODE_ARMOR) Battle_DispatchSpecialAction(r);
        g_BattleActiveTurnSlot = 0;
        result = kFinishTurn;
    } else {
        // Items and the spells without a target step.
        Battle_QueueCommand(player, r, s);
        g_BattleActiveTurnSlot = int8_t(s - 1);
    }
    g_BattleTargetCycleMode = 0;
    Battle_PlaySound(kConfirmSound);
    g_BattlePendingCommand = int16_t(r);
    return result;
}

// The spell's target step.
int StepSpellTarget(void)
{
    Battle_CycleTarget(g_BattleTargetCycleMode);
    if (Pressed(kPadConfirm)) {
        const int s = g_BattleActiveTurnSlot;
        Battle_QueueCommand(g_BattleTargetList[g_BattleTargetIndex].actor, g_BattlePendingCommand,
                            s);
        g_BattleActiveTurnSlot = int8_t(s - 1);
        g_BattleTargetCycleMode = 0;
        Battle_PlaySound(kConfirmSound);
        return 0;
    }
    if (Pressed(kPadCancel)) {
        // The spell was never queued, so only its pending command is undone; the turn slot was not
        // spent and stays as it is.
        BattleCmd_UndoPending();
        g_BattleTargetIndex = 0;
        Battle_PlaySound(kCancelSound);
        return 0;
    }
    return 2;
}

uint8_t *MenuRecord(int offset)
{
    return g_BattleMenuActionRecord + offset;
}

// Outside battle the change applies to the player's record with its sound.
void PrepareOutsideBattle(void)
{
    // In battle neither the active actor nor the sound is touched here. Outside it, the position
    // is shifted down by 16 bits, so 0x50000 becomes 5.
    if (g_GameStateBlock & STATE_BATTLE) return;
    g_ActiveActor = Player();
    const FieldActor *p = g_PlayerEntity;
    if (p && g_GameState.common_sound_pack)
        Asset_Find08Alt(kEquipSound, 1, p->position.vx >> 16, p->position.vy >> 16,
                        p->position.vz >> 16);
}

} // namespace

// Resets the menu for a new turn: scripts are stopped and their slots set to -1, the queue is
// emptied, and the slot and round counters are loaded from the weapon. Without a weapon the slot
// count is zero, so Battle_HandleItemMenu finishes the turn on its first call.
void Battle_Init(void)
{
    Pm_StopAll();
    g_BattleAttackPmSlot = g_BattleImpactPmSlot = g_BattleEffectPmSlot = g_BattleAilmentPmSlot = -1;
    std::memset(g_BattleActionQueue, 0, sizeof g_BattleActionQueue);
    g_BattleActionQueueCount = 0;
    g_BattleActionIndex = 0;
    g_BattleTargetIndex = 0;
    g_BattleTargetCycleMode = 0;
    g_BattleHitPending = 0;
    const uint32_t effects = WeaponEffects();
    g_BattleActiveTurnSlot = int8_t((effects >> 4) & 3);
    g_BattleRemainingActions = Rounds();
    if (const WeaponCombatBlock *w = Weapon())
        std::copy(std::begin(w->anim_values), std::end(w->anim_values), g_BattleActionAnimModes);
    Draw_ResetTextboxes();
    g_BattleSaveOverlayActive = 0;
    g_BattleScanPanelWord &= ~uint32_t(BATTLE_SCAN_PHASE);
    Battle_InitFadeVars();
    g_BattleSlotCancelPending = 0;
}

// Runs one frame of the menu and returns 1 while it stays open. It returns 0 both when the turn
// was finished and when cancel is pressed with an empty queue; the latter leaves the gauge
// untouched. Turn slots count down, and zero means the turn is complete.
int Battle_HandleItemMenu(void)
{
    if (g_BattleActiveTurnSlot == 0) {
        g_BattleRemainingActions = 0;
        FinishTurn(true);
        return 0;
    }
    const uint8_t rounds = Rounds();
    bool back = false;
    if (Pressed(kPadBack) && !MenuWidget_HasActiveNodes() && g_BattleItemMenuState != 2) {
        // Remembered for the rest of the frame so that confirm, list and cancel pressed together
        // with back do not also act on the slot just entered.
        back = true;
        // With 3 rounds, back after one shot finds 2 left, so the flag stays 0 and cancel removes
        // that shot. Back with all 3 left sets the flag.
        g_BattleSlotCancelPending = g_BattleRemainingActions == rounds;
        g_BattleActiveTurnSlot--;
        if (g_BattleActiveTurnSlot == 0) {
            FinishTurn(true);
            return 0;
        }
        g_BattleRemainingActions = rounds;
        Battle_PlaySound(kConfirmSound);
    }
    if (g_BattleItemMenuState == 1 || g_BattleItemMenuState == 2) {
        const int next = Battle_StepEnemyTurn(g_BattleItemMenuState);
        if (next == kFinishTurn) {
            g_BattleItemMenuState = 0;
            FinishTurn(false);
            return 0;
        }
        g_BattleItemMenuState = uint8_t(next);
        // Back on the weapon's target list, whose cursor pulse starts afresh.
        if (next == 0) ResetPulse();
        return 1;
    }
    if (g_BattleActiveTurnSlot != 0) {
        Battle_CycleTarget(CursorMode());
        if (Pressed(kPadConfirm) && !back) {
            // New entries are about to be queued. A flag left set would make the next cancel
            // return the slot without lowering the queue count.
            g_BattleSlotCancelPending = 0;
            if (g_BattleTargetCount) {
                Battle_FillActionQueue(&g_BattleTargetList[g_BattleTargetIndex]);
                // The slot is used up and the next one starts with full rounds. If this was the
                // last slot, the check at the top finishes the turn on the next call.
                if (g_BattleRemainingActions == 0) {
                    g_BattleActiveTurnSlot--;
                    g_BattleRemainingActions = rounds;
                }
            }
            Battle_PlaySound(kConfirmSound);
        }
    }
    // The list opens only while the current slot has no shots, because an item or spell takes a
    // whole slot and cannot share it with them.
    if (g_BattleRemainingActions == rounds && g_BattleActiveTurnSlot != 0 && Pressed(kPadList) &&
        !back) {
        g_BattleItemMenuState = 1;
        ClearHighlight();
        Battle_PlaySound(kConfirmSound);
        Inv_OpenEzuItemList(1);
        Render_BeginSceneLoad();
        return 1;
    }
    if (Pressed(kPadCancel) && !back) {
        ClearHighlight();
        if (g_BattleActionQueueCount == 0) {
            Battle_PlaySound(kCancelSound);
            return 0;
        }
        Battle_AdvanceTurnSlot();
        ResetPulse();
        Battle_PlaySound(kCancelSound);
    }
    return 1;
}

// A full queue drops the command silently. The turn slot is stored with each entry so that cancel
// can tell which entries belong together.
void Battle_QueueCommand(FieldActor *target, int code, int turn_slot)
{
    if (g_BattleActionQueueCount >= BATTLE_ACTION_QUEUE) return;
    g_BattleActionQueue[g_BattleActionQueueCount++] = {
        target, uint16_t(code), int16_t(turn_slot), {}};
}

// Runs the step for sub-state 1 or 2 and returns the sub-state to use next; other values come back
// unchanged.
int Battle_StepEnemyTurn(int sub_state)
{
    if (sub_state == 1) return StepList();
    if (sub_state == 2) return StepSpellTarget();
    return sub_state;
}

// Queues what one confirm press fires. The given target matters only for single fire; the other
// modes pick from the target list and spend the slot in one press.
void Battle_FillActionQueue(const BattleTarget *target)
{
    const int s = g_BattleActiveTurnSlot;
    switch (Targeting()) {
    case WEAPON_TARGET_ALL:
        for (int i = 0; i < BATTLE_TARGETS && g_BattleTargetList[i].actor; ++i)
            Battle_QueueCommand(g_BattleTargetList[i].actor, BATTLE_CODE_VOLLEY, s);
        g_BattleRemainingActions = 0;
        break;
    case WEAPON_TARGET_RANDOM:
        if (g_BattleTargetCount)
            for (int i = 0; i < RandomFireShots(); ++i)
                Battle_QueueCommand(RandomTarget(), BATTLE_CODE_VOLLEY, s);
        g_BattleRemainingActions = 0;
        break;
    default:
        // One press is one shot, so a weapon with 3 rounds takes three presses, and each may
        // choose a different target.
        Battle_QueueCommand(target->actor, BATTLE_CODE_SHOT, s);
        // A weapon without rounds still moves on to the next slot.
        if (g_BattleRemainingActions) g_BattleRemainingActions--;
        break;
    }
}

// Takes back the latest choice and moves the slot counter up again. The last entry's code tells
// how it was queued and so how much to remove.
void Battle_AdvanceTurnSlot(void)
{
    g_BattleTargetIndex = 0;
    const uint8_t rounds = Rounds();
    const int count = g_BattleActionQueueCount;
    const int c = count ? g_BattleActionQueue[count - 1].code : 0;
    if (c == BATTLE_CODE_VOLLEY) {
        if (Targeting() == WEAPON_TARGET_RANDOM) {
            g_BattleActiveTurnSlot++;
            // The same helper sized the volley when it was queued, so a weapon with 5 rounds
            // withdraws 7 shots.
            RemoveLast(RandomFireShots());
        } else if (Targeting() == WEAPON_TARGET_ALL) {
            g_BattleActiveTurnSlot++;
            RemoveLast(g_BattleTargetCount);
        }
        g_BattleRemainingActions = rounds;
    } else if (c == BATTLE_CODE_SHOT) {
        // Full rounds mean the current slot is untouched, so the previous slot is reopened. With 3
        // rounds and slot 1 untouched, the counter returns to 2 and that slot's three shots go.
        // Otherwise only the current slot's shots are removed and the counter stays.
        if (g_BattleRemainingActions == rounds) {
            g_BattleActiveTurnSlot++;
            if (g_BattleSlotCancelPending)
                g_BattleSlotCancelPending = 0;
            else
                RemoveLast(TrailingRun());
        } else {
            RemoveLast(TrailingRun());
        }
        g_BattleRemainingActions = rounds;
    } else if (Between(c, BATTLE_CODE_ITEM, BATTLE_CODE_SPELL + 19)) {
        g_BattleActiveTurnSlot++;
        if (g_BattleSlotCancelPending) {
            g_BattleSlotCancelPending = 0;
        } else {
            // Besides leaving the queue, an item or spell must have its pending command undone.
            BattleCmd_UndoPending();
            RemoveLast(TrailingRun());
        }
        g_BattleRemainingActions = rounds;
    }
    // Covers the whole array, not just the counted part, so withdrawn entries of the reopened slot
    // do not keep old targets or codes.
    for (BattleActionEntry &e : g_BattleActionQueue)
        if (e.turn_slot == g_BattleActiveTurnSlot) e = {};
}

void Battle_DispatchSpecialAction(int result)
{
    if (result == BATTLE_CODE_WEAPON)
        Battle_CopyPadStateToRecord();
    else if (result == BATTLE_CODE_ARMOR)
        Battle_SyncEnemyAttributes();
}

// Applies the menu's weapon to the player's weapon block, field by field. The block is built in a
// local copy and written back, so the menu record matches what was applied.
void Battle_CopyPadStateToRecord(void)
{
    PrepareOutsideBattle();
    CombatRecord *r = Player();
    WeaponCombatBlock *w = Weapon();
    if (!r || !w) return;
    // The menu's record holds the newly equipped weapon's values.
    WeaponCombatBlock next;
    std::memcpy(&next, MenuRecord(BATTLE_MENU_RECORD_WEAPON), sizeof next);
    Inv_BuildWeaponList(nullptr, &next);
    std::memcpy(MenuRecord(BATTLE_MENU_RECORD_WEAPON), &next, sizeof next);
    w->attack = next.attack;
    w->range = next.range;
    w->field_4 = next.field_4;
    w->kind = next.kind;
    w->anim_value4 = next.anim_value4;
    // Only the low 22 bits come from the new weapon. In the effects word the low 18 bits do, which
    // include rounds, turn slots and targeting.
    w->rounds = (w->rounds & ~kWeaponRoundsBits) | (next.rounds & kWeaponRoundsBits);
    w->effects = (w->effects & ~kEffectBits) | (next.effects & kEffectBits);
    Battle_SetupEnemyAnims();
    r->actions[0] = BATTLE_ACTION_EQUIP;
}

// Works on the player's own armour block and does nothing further without one. The new armour
// replaces the stats and the low 18 effect bits, leaving the higher bits as they were.
void Battle_SyncEnemyAttributes(void)
{
    PrepareOutsideBattle();
    CombatRecord *r = Player();
    auto *a = r ? static_cast<ArmorCombatBlock *>(r->armour_block) : nullptr;
    if (!a) return;
    ArmorCombatBlock next;
    std::memcpy(&next, MenuRecord(BATTLE_MENU_RECORD_ARMOR), sizeof next);
    Inv_BuildArmorList(&next);
    std::memcpy(MenuRecord(BATTLE_MENU_RECORD_ARMOR), &next, sizeof next);
    a->stats = next.stats;
    a->effects = (a->effects & ~kEffectBits) | (next.effects & kEffectBits);
}
