// The player's turn flow in active time: the gauge step of every frame
// (active-time gauge, energy, halt, landed attacks and touches, knock-back,
// pop-ups, going down), the execution of queued commands and the poison tick.
#include "game/gameplay/battle/battle.h"

#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/dialogue.h"
#include "game/render/field_background.h"
#include "game/render/view_state.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/libgte.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <initializer_list>

namespace
{

// Drives the player's side of a battle from one combat record and the action queue.
// Menu_MainUpdate steps the gauges and enemy contacts, compares hp with shown_hp to decide which
// pop-ups to start, and ends by checking for empty energy or HP. Battle_StepScriptEntry plays the
// queue entry at the current index, and Battle_SubActionStep applies poison to both HP values at
// once. Touch and poison losses pass through Vq_FilterCombatHpLoss before they are subtracted.
constexpr int kEnergyFullSound = 1109;
constexpr int kDownSound = 1131;
constexpr int kWalkAction = 5;
constexpr int32_t kRegenFloor = 6553; // 0.1 in 16.16
constexpr uint8_t kHitTimer = 90;
constexpr uint8_t kTouchKnockbackFrames = 6;
constexpr uint32_t kNoRegeneration = 0x2600; // barrier, regeneration, halt
constexpr uint32_t kActorTouchHurts = 0x2000000;
constexpr uint32_t kActorPushed = 0xC0000;
constexpr uint32_t kViewMenuOpen = 0x2000;
constexpr uint32_t kAilmentSlow = 0x80, kAilmentSlow2 = 0x40;

enum { kFilterTouch = 2, kFilterPoison = 3 };
enum { kPopupDamageStyle = 0, kPopupHealStyle = 1, kPopupCriticalStyle = 2, kPopupPoisonStyle = 3 };

void StartPopup(BattlePopup *pop, const FieldActor *p, int32_t value, int dy, uint8_t style)
{
    pop->value = int16_t(value);
    // base_screen packs x in the low half and y in the high half; the int16_t casts restore the
    // sign for positions left of or above the screen.
    pop->x = int16_t(p->render.base_screen & 0xFFFF);
    pop->y = int16_t(int16_t(p->render.base_screen >> 16) + dy);
    pop->frames = BATTLE_POPUP_FRAMES;
    pop->style = style;
}

void StartDamagePopup(CombatRecord *r, const FieldActor *p)
{
    // The critical style needs an HP difference as well as the status bit; the bit is cleared
    // either way.
    const bool critical = r->shown_hp != r->hp && (r->status & STATUS_CRITICAL);
    StartPopup(Battle_Popup(r, POPUP_DAMAGE), p, r->shown_hp - r->hp, 0,
               critical ? kPopupCriticalStyle : kPopupDamageStyle);
    r->status &= ~uint32_t(STATUS_CRITICAL);
}

void DrawPopup(CombatRecord *r, int n)
{
    BattlePopup *pop = Battle_Popup(r, n);
    if (!pop->frames) return;
    Battle_DrawStatusPanel(0, pop);
    pop->frames--;
}

// The attack and impact modules stop when queued entries are left undone.
void StopAttackEffects(void)
{
    if (g_BattleActionIndex >= g_BattleActionQueueCount) return;
    for (int32_t *slot : {&g_BattleAttackPmSlot, &g_BattleImpactPmSlot}) {
        // A negative slot holds no module, and the -1 written afterwards keeps a later call from
        // stopping it twice.
        if (*slot >= 0) Pm_SendCmd(*slot, 0, 0, 2, 0, 0);
        *slot = -1;
    }
}

void FillGauges(CombatRecord *r)
{
    const uint16_t speed = r->gauge_speed;
    r->gauge = uint16_t(r->gauge + speed);
    const uint32_t ailment = r->status & STATUS_AILMENT_SLOW;
    // A slow match costs two fifths: speed 100 adds 100 - 40 = 60. It is tested first, so haste
    // (100 + 50) is then ignored.
    if (ailment == kAilmentSlow || ailment == kAilmentSlow2)
        r->gauge = uint16_t(r->gauge - 2 * speed / 5);
    else if (r->status & STATUS_HASTE)
        r->gauge = uint16_t(r->gauge + speed / 2);

    if ((r->status & kNoRegeneration) || r->energy >= r->energy_max) return;
    // The counter stays at 1 or more, which keeps the divisor below from being zero. As it falls,
    // the cut grows: with energy_max 6553600, counter 10 becomes 7 and takes 6553600 / 700 = 9362
    // off the stored rate, while counter 1 takes 65536.
    r->regen_counter = r->regen_counter <= 4 ? 1 : r->regen_counter - 3;
    int32_t regen = r->energy_regen - r->energy_max / (r->regen_counter * 100);
    if (regen < kRegenFloor) regen = kRegenFloor;
    r->energy_regen = regen;
    r->energy += regen;
    if (r->energy >= r->energy_max) {
        r->energy_full_count = BATTLE_ENERGY_FULL_FRAMES;
        Battle_PlaySound(kEnergyFullSound);
    }
}

// Mode 2 keeps the lock as it stands and mode 0 sets it. Otherwise an action other than walking or
// r->actions[0] holds movement if it is below 14: 8 holds, 15 releases. Walking and r->actions[0]
// hold it only in the auto-medicine case.
void UpdateMoveLock(int mode, const FieldActor *p, const CombatRecord *r)
{
    if (mode == 2) return;
    if (mode == 0) {
        g_FieldMoveLock |= BATTLE_MOVE_LOCK_HELD;
        return;
    }
    const int a = p->action;
    const auto *armor = static_cast<const ArmorCombatBlock *>(r->armour_block);
    bool held = false;
    if (a != kWalkAction && a != r->actions[0])
        held = a < 14;
    else if (armor && (armor->effects & ARMOR_AUTO_MEDICINE) &&
             (r->status & STATUS_ATTACK_TOUCHED) && Pad_GetMenuPressedBitOrDisabled() >= 1)
        held = a < 14;
    if (held)
        g_FieldMoveLock |= BATTLE_MOVE_LOCK_HELD;
    else
        g_FieldMoveLock &= ~BATTLE_MOVE_LOCK_HELD;
}

void StepHalt(FieldActor *p, CombatRecord *r)
{
    if (!(r->status & STATUS_HALT)) return;
    if (p->action != BATTLE_ACTION_HALT) Entity_SetActionMode(p, BATTLE_ACTION_HALT);
    Battle_StopPlayer(p);
    if (++g_BattleHaltTimer < BATTLE_HALT_FRAMES) return;
    Entity_SetActionMode(p, r->actions[0]);
    g_BattleHaltTimer = 0;
    r->status &= ~uint32_t(STATUS_HALT);
    // Energy has to leave zero here: a halt blocks regeneration, and Menu_MainUpdate sets
    // STATUS_HALT again in the same call when energy is below 1.
    r->energy = BATTLE_FIXED_ONE;
}

void StepEnergyFullBlink(CombatRecord *r)
{
    if (r->energy_full_count <= 0) return;
    r->energy_full_count--;
    if (r->energy_full_count != 0 && r->energy < r->energy_max) r->energy_full_count = 0;
}

void LandAttack(FieldActor *p, CombatRecord *r, FieldActor *a, EnemyCombatRecord *e)
{
    // States 1 and 2 are kWoundUp and kEffectRunning in combat_attacks.cpp. Clearing
    // ENEMY_TOUCHED_PLAYER below makes one touch count once.
    if (!(e->flags & ENEMY_TOUCHED_PLAYER) || (e->current->state != 1 && e->current->state != 2))
        return;
    const uint32_t attack = (e->flags >> ENEMY_ATTACK_SHIFT) & 7;
    if (attack <= 2) Battle_PlaySoundAt(e->attack_sounds[attack], a, true);
    r->status |= STATUS_ATTACK_LANDED;
    Entity_ResolveDropTable(a);
    Battle_StopPlayer(p);
    e->flags &= ~ENEMY_TOUCHED_PLAYER;
    e->hits_landed++;
    g_EzuStatusEffectTimer = kHitTimer;
    r->status |= STATUS_HIT_THIS_STEP;
    if (r->max_hp >= r->hp) StartDamagePopup(r, p);
}

// A barrier skips only the HP loss; the hit timer and knock-back still follow.
// STATUS_HIT_THIS_STEP sits on the player's record, so a hit by one enemy also shuts out touches
// from enemies later in the list.
void Touch(FieldActor *p, CombatRecord *r, FieldActor *a, const EnemyCombatRecord *e)
{
    if (!(a->flags & kActorTouchHurts) || (r->status & STATUS_HIT_THIS_STEP) || e->hp <= 0) return;
    if (!(r->status & STATUS_BARRIER)) {
        int32_t m = e->touch_damage;
        if (r->hp > 0 && m > 0) m = Vq_FilterCombatHpLoss(r, r->hp, m, kFilterTouch);
        r->hp = int16_t(r->hp - m);
    }
    g_EzuStatusEffectTimer = kHitTimer;
    r->status |= STATUS_HIT_THIS_STEP;
    if (r->max_hp >= r->hp) StartDamagePopup(r, p);
    Battle_StopPlayer(p);
    // StepKnockback runs later in the same frame and cancels the push if these bits are set, so
    // they must be cleared first.
    p->flags &= ~kActorPushed;
    r->knockback_angle = int16_t(Entity_ApplyHitAndSetAnim(a));
    r->knockback_speed = e->player_knockback;
    r->knockback_frames = kTouchKnockbackFrames;
}

void StepEnemyContacts(FieldActor *p, CombatRecord *r)
{
    if (r->status & STATUS_GRACE) {
        const uint8_t was = g_BattleEnemyHoldTimer;
        if (was) g_BattleEnemyHoldTimer = uint8_t(was - 1);
        // A timer of 2 gives two calls without contacts: 2 becomes 1, then 1 becomes 0 and the
        // grace ends. Zero is not decremented, since it would wrap to 255, and values above 128
        // count as run out.
        if (was <= 1 || was > 128) r->status &= ~uint32_t(STATUS_GRACE);
        return;
    }
    if (r->status & (STATUS_TRANSFORMING | STATUS_ENERGY_SHOT)) return;
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        if (a == p || !a->combat_record || (a->flags & ACTOR_DEAD)) continue;
        auto *e = static_cast<EnemyCombatRecord *>(a->combat_record);
        if (e->current && (r->status & STATUS_ATTACK_TOUCHED)) LandAttack(p, r, a, e);
        Touch(p, r, a, e);
    }
}

void StepKnockback(FieldActor *p, CombatRecord *r)
{
    if (!r->knockback_frames) return;
    if ((p->flags & kActorPushed) || r->knockback_speed == 0) {
        r->knockback_frames = 0;
        r->knockback_speed = 0;
        return;
    }
    const int32_t speed = r->knockback_speed;
    // Positions are 16.16 and rsin and rcos give 4096 for 1.0, so the factor 16 turns speed into
    // whole units per frame.
    p->position.vx += speed * rsin(r->knockback_angle) * 16;
    p->position.vz += speed * rcos(r->knockback_angle) * 16;
    // The speed falls to 0 with the last frame: 60 over 6 frames moves 60, 50, 40, 30, 20, then
    // 10.
    r->knockback_speed = uint8_t(speed - speed / r->knockback_frames);
    r->knockback_frames--;
}

void GoDown(FieldActor *p, CombatRecord *r)
{
    if (r->status & STATUS_ACTING) Battle_ReturnToIdle();
    Draw_ResetTextboxes();
    StopAttackEffects();
    Battle_FlushScriptSounds();
    g_BattleScanPanelWord &= ~BATTLE_SCAN_PHASE;
    g_BattleModeState = BATTLE_PLAYER_DOWN;
    g_BattleSaveOverlayActive = 0;
    Battle_PlaySoundAt(kDownSound, p, false);
    g_BattleEnemyEscapeFlag = 0;
    MenuWidget_InitPool();
    if (g_GeomScroll.flags & kViewMenuOpen) Render_BeginSceneLoad();
    g_GameStateBlock &= ~uint32_t(BATTLE_MENU_OPEN);
    g_FieldMoveLock |= BATTLE_MOVE_LOCK_HELD;
    Entity_SetActionMode(p, BATTLE_ACTION_DOWN);
    r->hp = 0;
}

} // namespace

void Menu_MainUpdate(int mode)
{
    FieldActor *p = g_PlayerEntity;
    CombatRecord *r = Battle_PlayerRecord();
    if (!p || !r) return;
    const bool scripts_only = (g_GameStateBlock & BATTLE_PLAYER_SCRIPTS_ONLY) != 0;
    if (mode != 0 && !scripts_only) FillGauges(r);
    // Has to come before STATUS_ATTACK_TOUCHED is cleared below, because the auto-medicine test
    // reads that bit.
    UpdateMoveLock(mode, p, r);
    if (r->energy < 0) r->energy = 0;
    StepHalt(p, r);
    if (scripts_only) {
        DrawPopup(r, POPUP_DAMAGE);
    } else {
        StepEnergyFullBlink(r);
        StepEnemyContacts(p, r);
        if (r->hp < r->shown_hp && r->max_hp >= r->hp) StartDamagePopup(r, p);
        // With shown_hp caught up here, the healing test below sees only HP gained in the
        // remaining steps of this branch. The scripts-only branch leaves the earlier difference
        // for it.
        r->shown_hp = r->hp;
        r->status &= ~uint32_t(STATUS_ATTACK_TOUCHED);
        StepKnockback(p, r);
        Entity_UpdateTimers();
        DrawPopup(r, POPUP_DAMAGE);
    }
    if (r->shown_hp < r->hp)
        StartPopup(Battle_Popup(r, POPUP_HEALING), p, r->hp - r->shown_hp, -8, kPopupHealStyle);
    DrawPopup(r, POPUP_HEALING);
    DrawPopup(r, POPUP_THIRD);
    r->shown_hp = r->hp;
    // StepHalt has already run, so the halt action starts on the next call.
    if (r->energy < 1) {
        r->status |= STATUS_HALT;
        StopAttackEffects();
        Battle_FlushScriptSounds();
    }
    if (r->hp <= 0) GoDown(p, r);
}

void Battle_StepScriptEntry(void)
{
    if (g_BattleActionIndex >= g_BattleActionQueueCount) {
        g_BattleActionQueueCount = 0;
        g_BattleActionIndex = 0;
        return;
    }
    FieldActor *p = g_PlayerEntity;
    CombatRecord *r = Battle_PlayerRecord();
    if (!p || !r) return;
    Battle_StopPlayer(p);
    // The index is untouched, so the entry waits and is tried again on the next call.
    if (p->action < 4) return;
    const int code = g_BattleActionQueue[g_BattleActionIndex].code;
    // The tests rely on the codes rising from shot to item, spell, equipment and escape. The last
    // two branches advance the index here, and a failed escape uses up its entry too.
    if (code < BATTLE_CODE_ITEM) {
        Battle_UpdatePlayerTurn();
    } else if (code < BATTLE_CODE_SPELL) {
        Battle_ApplyPlayerHit();
    } else if (code < BATTLE_CODE_WEAPON) {
        Battle_AdvancePhase();
    } else if (code >= BATTLE_CODE_ESCAPE) {
        if (Battle_RollEscapeChance() == 1) {
            Entity_SetActionMode(p, r->actions[0]);
            g_BattleModeState = BATTLE_ESCAPE;
        }
        g_BattleActionIndex++;
    } else {
        Entity_SetActionMode(p, BATTLE_ACTION_EQUIP);
        g_FieldMoveLock |= BATTLE_MOVE_LOCK_HELD;
        g_BattleActionIndex++;
        p->flags |= ACTOR_ANIM_FROZEN;
    }
}

void Battle_SubActionStep(void)
{
    CombatRecord *r = Battle_PlayerRecord();
    if (!r) return;
    // The tick is reset and then raised to 1 in the same call, so an interval of 30 hurts on every
    // 30th call.
    if (r->poison_tick >= r->poison_interval) {
        int32_t amount = r->poison_damage;
        if (r->hp > 0 && amount) amount = Vq_FilterCombatHpLoss(r, r->hp, amount, kFilterPoison);
        r->hp = int16_t(r->hp - amount);
        // Lowering shown_hp by the same amount keeps Menu_MainUpdate from showing this loss again
        // as ordinary damage.
        r->shown_hp = int16_t(r->shown_hp - amount);
        r->poison_tick = 0;
        StartPopup(Battle_Popup(r, POPUP_THIRD), g_PlayerEntity, r->poison_damage, 0,
                   kPopupPoisonStyle);
    }
    r->poison_tick++;
}

int32_t Vq_FilterCombatHpLoss(CombatRecord *record, int32_t hp, int32_t amount, int32_t kind)
{
    if (hp < 1 || amount < 1) return amount;
    // The payload carries the address of the local amount, so a handler that writes through it
    // changes the returned loss.
    CombatFilterPayload payload = {record, hp, 0, &amount, kind, 0};
    vq_hook_dispatch(VQ_HOOK_COMBAT_FILTER, &payload);
    return amount;
}
