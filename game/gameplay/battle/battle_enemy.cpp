// The enemies' battle frame: gauges, stun, stagger and poison, the hit
// highlight and reaction, damage numbers and the death that fits each kind of
// enemy; the added effects of enemy attacks on the player; and the player's
// weapon-dependent battle values.
#include "game/gameplay/battle/battle_enemy.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_effects.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/runtime/actors/combat_records.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/gameplay/inventory/random_items.h"
#include "game/render/render_object.h"
#include "game/render/entity_draw.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/player_model.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"

#include <cstdint>

// Advances one enemy by a frame in a fixed order: gauge and poison, hit state, damage number from
// the HP difference, and death last. A hit is carried in the record's flag bits, first pending,
// when its damage is applied, then reacting, when a plain enemy is knocked back and other kinds
// fade a highlight. That highlight has one level, g_BattleFadeLevel, shared by all struck enemies.
// Enemy attacks are turned into player ailments, HP loss or theft separately, and the weapon sets
// the player's gauge speed and action table.
int32_t g_BattleFadeLevel;

namespace
{

constexpr uint32_t kSlowed = 0x1;
// Stun is a three-bit counter from bit 1 and stagger a two-bit counter from bit 11, so they hold
// at most 7 and 3. Taking off kStunOne counts one down: flags 0x6 (3 left) become 0x4 (2 left).
constexpr uint32_t kStunMask = 0xE;
constexpr uint32_t kStunOne = 0x2;
constexpr uint32_t kPoisonTickShift = 5;
constexpr uint32_t kPoisonTickMask = 0x1Fu << kPoisonTickShift;
// The poison tick sits in bits 5 to 9 and runs from 0 to 30, which fits the five bits.
constexpr uint32_t kPoisonTickLast = 30;
constexpr uint32_t kInstantKill = 0x400;
constexpr uint32_t kStaggerMask = 0x1800;
constexpr uint32_t kStaggerOne = 0x800;
constexpr uint32_t kHitPending = 0x2000;
constexpr uint32_t kHitReacting = 0x4000;
constexpr uint32_t kHitClassMask = 0x38000;
constexpr uint32_t kHitClassStyle2 = 0x18000;

// The kind decides where hits and death show: a part uses its parent, a group member lights up the
// whole group, and a body stays until the parts holding it are gone. Kinds of 5 and above also
// hold a body together.
enum : uint8_t { kKindPlain = 0, kKindPart = 1, kKindBody = 3, kKindGroup = 4, kKindOther = 5 };

constexpr int kFadeStep = 8;
constexpr int kFadeEnd = 128;
constexpr int kFadeStart = 255;
constexpr int kTurnPerFrame = 128;
constexpr int kTurnMask = 0xFFF;
constexpr int kPopupRise = 20;
constexpr int kAilmentFrames = 9000;
constexpr int kFilterEnemyEffect = 4;
constexpr uint32_t kMoveLockStiff = 0x10;
constexpr uint32_t kStatusRandomShift = 17;
constexpr uint16_t kCodeNoStrike1 = 393;
constexpr uint16_t kCodeNoStrike2 = 406;
constexpr int kWeaponKindScatter = 6;
constexpr int kScatterHitModule = 91;
constexpr int kWeaponKinds = 9;

int WeaponKind(void)
{
    const CombatRecord *p = Battle_PlayerRecord();
    const auto *w = p ? static_cast<const WeaponCombatBlock *>(p->weapon_block) : nullptr;
    // Only the low byte is the kind, so 0x0106 reads as 6. Without a record or weapon the kind is
    // 0.
    return w ? (w->kind & 0xFF) : 0;
}

uint32_t HitState(const EnemyCombatRecord *r)
{
    return r->flags & ENEMY_HIT_STATE;
}

bool OnLastFrame(const FieldActor *a)
{
    return (a->frame >> 16) >= a->last_frame;
}

// The enemy's hold ends: its scripts run again and an attack it was playing
// is finished.
void EndHold(FieldActor *actor, EnemyCombatRecord *r)
{
    actor->flags &= ~uint32_t(ACTOR_SCRIPTS_PAUSED);
    Entity_TickAnimSequences(actor);
    // The attack entry is closed and the hold bits cleared only if an attack was in progress;
    // otherwise those bits stay as they are.
    if (r->current) {
        r->current->state = 4;
        r->flags &= ~ENEMY_HOLD_MASK;
    }
}

void StepGauge(FieldActor *actor, EnemyCombatRecord *r)
{
    // One unit of stun and one of stagger go on each call that finds the gauge empty. A paused
    // enemy is kept at zero below, so it loses one per call. The hold ends only when no
    // ENEMY_REACTION_TIMERS bit is left.
    if (r->gauge == 0) {
        if (r->flags & kStunMask) {
            r->flags -= kStunOne;
            if (!(r->flags & ENEMY_REACTION_TIMERS)) EndHold(actor, r);
        }
        if (r->flags & kStaggerMask) {
            r->flags -= kStaggerOne;
            if (!(r->flags & ENEMY_REACTION_TIMERS)) EndHold(actor, r);
        }
    }
    // Tested before the pause, so a full gauge stays full even while the enemy's scripts are
    // paused; one that is still filling drops to zero.
    if (r->gauge / 8 > (BATTLE_GAUGE_FULL / 8 - 1)) {
        r->gauge = BATTLE_GAUGE_FULL;
    } else if (actor->flags & ACTOR_SCRIPTS_PAUSED) {
        r->gauge = 0;
    } else {
        int32_t g = int32_t(r->gauge) + r->gauge_speed;
        // Slowness takes off two fifths of the speed: at speed 100 the gauge gains 100 - 40 = 60.
        if (r->flags & kSlowed) g -= 2 * int32_t(r->gauge_speed) / 5;
        // A script-set speed past the gauge's range must not wrap it to empty.
        r->gauge = uint16_t(g > 0xFFFF ? 0xFFFF : g);
    }
}

void StepPoison(EnemyCombatRecord *r)
{
    if (!(r->flags & ENEMY_POISONED)) return;
    uint32_t tick = (r->flags & kPoisonTickMask) >> kPoisonTickShift;
    // Thirty calls raise the tick from 0 to 30 and the next one takes the damage, so poison
    // strikes every 31 calls. HP may fall below zero here; Battle_UpdateEnemy handles the death
    // later in the same frame.
    if (tick >= kPoisonTickLast) {
        r->hp -= r->poison_damage;
        tick = 0;
    } else {
        ++tick;
    }
    r->flags = (r->flags & ~kPoisonTickMask) | (tick << kPoisonTickShift);
}

template <typename Fn> void ForEachGroupMember(Fn fn)
{
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        const EnemyCombatRecord *r = Battle_EnemyRecord(a);
        if (a != g_PlayerEntity && r && r->kind == kKindGroup) fn(a);
    }
}

void RestoreColour(FieldActor *actor)
{
    // Null is accepted because a part's parent may be missing.
    if (actor) actor->render.flags |= RENDER_FLAG_RESTORE_BLEND;
}

// The enemy whose colours a hit on this one shows on: a part's parent, else
// itself (a group member shows on the whole group).
FieldActor *HighlightOwner(FieldActor *actor, const EnemyCombatRecord *r)
{
    return r->kind == kKindPart ? actor->parent : actor;
}

void RestoreHighlight(FieldActor *actor, const EnemyCombatRecord *r)
{
    if (r->kind == kKindGroup)
        ForEachGroupMember(RestoreColour);
    else
        RestoreColour(HighlightOwner(actor, r));
}

// The reaction of a plain enemy: knock-back until the hit animation ends,
// then the interrupted animation or the idle one.
void StepReaction(FieldActor *actor, EnemyCombatRecord *r)
{
    if (!OnLastFrame(actor)) {
        // Only knock-back kinds of 2 and above move the enemy, and only while knockback_frames
        // lasts.
        if (r->knockback_kind >= 2 && r->knockback_frames) {
            Battle_MoveByKnockback(actor, r);
            r->knockback_frames--;
        }
        return;
    }
    const bool staggered = (r->flags & kStaggerMask) != 0;
    // State 2 marks an interrupted animation; it is set to 1 so that the animation is resumed only
    // once. The saved frame values are written after the action is set so that they have the last
    // word.
    if (r->saved_anim_state == 2 && !staggered) {
        r->saved_anim_state = 1;
        Entity_SetActionMode(actor, r->saved_action);
        if (r->saved_reverse) actor->flags |= ACTOR_STOP_AT_FRAME;
        actor->frame = int32_t(r->saved_frame);
        actor->previous_frame = int32_t(r->saved_prev_frame);
        actor->frame_step = int32_t(r->saved_rate);
    } else {
        Entity_SetActionMode(actor, uint16_t(uint8_t(r->idle_action)));
    }
    r->flags &= ~ENEMY_HIT_STATE;
    const CombatRecord *p = Battle_PlayerRecord();
    // A staggered enemy stays paused until StepGauge has counted its stagger down, and nobody's
    // scripts are released while the player is transforming.
    if (!staggered && !(p && (p->status & STATUS_TRANSFORMING))) {
        actor->flags &= ~uint32_t(ACTOR_SCRIPTS_PAUSED);
        Entity_TickAnimSequences(actor);
    }
}

void StepHitState(FieldActor *actor, EnemyCombatRecord *r)
{
    // Read before Battle_ProcessActionSlot, which may clear the bits when a fade ends. The
    // branches below then still act on the state the frame began with.
    const uint32_t state = HitState(r);
    Battle_ProcessActionSlot(actor);
    if (state == kHitReacting) {
        if (!(r->flags & kStunMask)) {
            if (r->kind == kKindPlain) StepReaction(actor, r);
        } else {
            // A stunned enemy drops the reaction at once, without knock-back. Because that also
            // cuts its highlight short, living enemies of the other kinds get their colours back
            // here.
            r->flags &= ~ENEMY_HIT_STATE;
            if (r->kind != kKindPlain && r->hp >= 1) RestoreHighlight(actor, r);
        }
    } else if (state == kHitPending) {
        Battle_StepEnemyMovement(actor);
        const int16_t *aim = actor->render.top_point;
        Asset_Find08w(r->hit_sound, 0, aim[0], aim[1], aim[2]);
    }
    if (r->kind != kKindPart) Battle_StopMotion(actor);
}

void StepPopup(FieldActor *actor, EnemyCombatRecord *r)
{
    // shown_hp is the HP at the end of the last frame, so changes within a frame merge into one
    // number: a hit of 30 and poison of 5 show as 35. A new change replaces a number still on
    // screen and restarts its timer.
    if (r->hp != r->shown_hp) {
        if (r->hp > r->shown_hp) {
            r->number_value = int16_t(r->hp - r->shown_hp);
            r->number_style = 1;
        } else {
            r->number_value = int16_t(r->shown_hp - r->hp);
            r->number_style = (r->flags & kHitClassMask) == kHitClassStyle2 ? 2 : 0;
        }
        r->number_x = int16_t(actor->render.base_screen & 0xFFFF);
        // The number starts 20 above the actor's screen position: y 80 becomes 60.
        r->number_y = int16_t(int16_t(actor->render.base_screen >> 16) - kPopupRise);
        r->number_timer = BATTLE_POPUP_FRAMES;
    }
    if (r->number_timer) {
        // The number fields are laid out as the player's pop-up record.
        Battle_DrawStatusPanel(1, &r->number_value);
        r->number_timer--;
    }
}

// Another enemy that still holds a body together: a part, a body, or a
// kind of 5 and above, with HP left.
bool BodyPartLives(const FieldActor *self)
{
    // Plain enemies and group members do not count, so they cannot delay a body's death.
    for (const FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        const EnemyCombatRecord *r = Battle_EnemyRecord(a);
        if (a == self || a == g_PlayerEntity || !r) continue;
        const bool holds = r->kind == kKindPart || r->kind == kKindBody || r->kind >= kKindOther;
        if (holds && r->hp > 0) return true;
    }
    return false;
}

void HidePart(FieldActor *actor)
{
    actor->flags |= ACTOR_DEAD;
    Battle_SlotFree(actor);
}

void StepDeath(FieldActor *actor, EnemyCombatRecord *r)
{
    const uint8_t kind = r->kind;
    if (kind == kKindPart || kind == kKindBody) {
        // A defeated part goes at once, even while others still live, unless its hit is still
        // being shown.
        if (kind == kKindPart && !HitState(r)) HidePart(actor);
        // A body at zero HP waits here, frame after frame, until no other holding enemy has HP
        // left.
        if (BodyPartLives(actor)) return;
        if (kind == kKindBody) {
            Battle_StepEntityAnimState(actor);
        } else if (!HitState(r)) {
            // A part being hit keeps its record until its hit has been shown.
            HidePart(actor);
            // When the last part falls it is the parent that plays the death.
            if (FieldActor *parent = actor->parent) {
                Battle_StopMotion(parent);
                Battle_StepEntityAnimState(parent);
            }
        }
        return;
    }
    // A group member finishes its hit first, because its highlight covers the whole group.
    if (kind == kKindGroup && HitState(r)) return;
    Battle_StopMotion(actor);
    Battle_StepEntityAnimState(actor);
}

// One frame of the hit highlight fade on `target`: true while it still runs.
bool FadeStep(FieldActor *target)
{
    // Only draws the current level; FadeReaction lowers it. A missing target still reports true,
    // so the fade lasts equally long.
    if (g_BattleFadeLevel > kFadeEnd) {
        if (target) {
            const int c = g_BattleFadeLevel;
            Render_FadeEntityColor(&target->render, c, c, c);
        }
        return true;
    }
    return false;
}

// The struck enemy joins the list the impact module is sent; a scatter shot
// marks only its own target.
void NoteStrike(FieldActor *actor)
{
    const BattleActionEntry &e = g_BattleActionQueue[g_BattleActionIndex % BATTLE_ACTION_QUEUE];
    if (e.code == kCodeNoStrike1 || e.code == kCodeNoStrike2) return;
    if (WeaponKind() != kWeaponKindScatter) {
        // A count of zero with an old first entry means a new list is starting, so the stale
        // pointers are cleared. Once BATTLE_STRUCK_ACTORS have been noted, further strikes are
        // dropped.
        if (g_BattleActionActorCount == 0 && g_BattleActionActors[0])
            for (FieldActor *&a : g_BattleActionActors)
                a = nullptr;
        if (g_BattleActionActorCount < BATTLE_STRUCK_ACTORS)
            g_BattleActionActors[g_BattleActionActorCount++] = actor;
    } else if (e.target == actor) {
        g_BattleAilmentPmSlot = Scene_LoadRoomAssets(kScatterHitModule, actor);
        g_BattleActionActorCount = 0;
    }
}

int FadeReaction(FieldActor *actor, EnemyCombatRecord *r)
{
    if (r->kind == kKindPlain) return 1;
    // From 255 the level passes 247 and so on down to 135, and the 16th call reaches 127 and ends
    // the fade. Each struck enemy of a highlighted kind lowers this shared level, so two at once
    // fade twice as fast.
    g_BattleFadeLevel = g_BattleFadeLevel > kFadeStep ? g_BattleFadeLevel - kFadeStep : 0;
    if (r->kind == kKindGroup) {
        bool fading = false;
        // FadeStep must stand before the || so that every member is coloured; the other way round,
        // the first fading member would stop the rest from being drawn.
        ForEachGroupMember([&fading](FieldActor *a) { fading = FadeStep(a) || fading; });
        if (fading) return 0;
    } else if (r->kind == kKindPart || r->hp > 0) {
        if (FadeStep(HighlightOwner(actor, r))) return 0;
    } else {
        // An enemy that is neither a part nor in a group shows no highlight once its HP is gone,
        // and its hit state is left set.
        return 1;
    }
    RestoreHighlight(actor, r);
    r->flags &= ~ENEMY_HIT_STATE;
    return 1;
}

// Ailments that share one status field: what sets it, the armor bit that
// may resist it and the chance, and the field value that is cleared instead.
struct Ailment {
    // The entries in Battle_ApplyEnemyAttack are filled by position, so changing the order of
    // these fields would silently change every ailment.
    uint32_t mask, value, blocked_too, armor_bit;
    int resist;
    int timer;
};

// True when the ailment was set (false: already there, resisted, or a
// blocking field cleared instead).
bool Inflict(CombatRecord *p, uint32_t armor, const Ailment &a)
{
    const uint32_t field = p->status & a.mask;
    // An ailment already present is refused without restarting its timer. A blocked_too of 0 means
    // that nothing else blocks it.
    if (field == a.value || (a.blocked_too && field == a.blocked_too)) return false;
    // Without the armor bit no random number is drawn. With it, a resist of 70 refuses the ailment
    // on rolls 0 to 69.
    if ((armor & a.armor_bit) && Lumo_Rand() % 100 < a.resist) return false;
    // A field with all its bits set is emptied instead of taking the new value, so that attack
    // only uses up what was there.
    if (field == a.mask) {
        p->status &= ~a.mask;
        return false;
    }
    p->status = (p->status & ~a.mask) | a.value;
    p->ailment_timers[a.timer] = kAilmentFrames;
    return true;
}

void Dispel(CombatRecord *p)
{
    g_ActorEffectFlag100Timer = 0;
    p->status &=
        ~uint32_t(STATUS_HASTE | STATUS_BARRIER | STATUS_REGENERATION | STATUS_AUTO_REVIVE);
}

void CutHp(CombatRecord *p, int32_t keep)
{
    // `keep` is the HP to be left before filtering: 100 HP with keep 50 asks for a loss of 50, and
    // the filter's result is what is taken off.
    const int32_t loss = Vq_FilterCombatHpLoss(p, p->hp, p->hp - keep, kFilterEnemyEffect);
    p->hp = int16_t(p->hp - loss);
}

void ShowTheft(int item)
{
    g_CurItemEffectData = Inv_GetItemEffectData(item, 0);
    g_BattleSaveOverlayActive = 1;
}

bool TheftSucceeds(uint32_t armor)
{
    return (armor & 0x10) && Lumo_Rand() % 100 >= 60;
}

} // namespace

void Battle_UpdateEnemy(FieldActor *actor)
{
    EnemyCombatRecord *r = Battle_EnemyRecord(actor);
    if (!r) return;
    // Clamped before the number is made, so healing 30 at 190 of 200 shows 10.
    if (r->hp > r->max_hp) r->hp = r->max_hp;
    // While only the player's scripts run, gauges, poison, hits and deaths wait, but damage
    // numbers keep going.
    const bool frozen = (g_GameStateBlock & BATTLE_PLAYER_SCRIPTS_ONLY) != 0;
    if (!frozen) {
        StepGauge(actor, r);
        StepPoison(r);
        if (HitState(r)) StepHitState(actor, r);
    }
    if ((r->flags & kStunMask) && r->hp >= 1) {
        Battle_StopMotion(actor);
        // A stunned enemy spins by 128 of 4096 units a frame, one full turn in 32 frames. The mask
        // keeps the angle in range.
        if (!frozen) actor->rotation.vy = int16_t((actor->rotation.vy + kTurnPerFrame) & kTurnMask);
    }
    if (r->flags & kStaggerMask) Battle_StopMotion(actor);
    // Set before StepPopup, so the kill shows as a number: from 200 shown HP to -1 it reads 201.
    if (r->flags & kInstantKill) r->hp = -1;
    StepPopup(actor, r);
    if (r->hp <= 0 && !frozen) StepDeath(actor, r);
    // A freed record is no longer the actor's: a later enemy may be given it.
    if (actor->combat_record == r) r->shown_hp = r->hp;
}

// Returns 0 while a hit is pending or its highlight still fades and 1 when there is nothing to
// wait for, including an actor without a record. Battle_PhaseEndTurn relies on that to know when
// it may go on.
int Battle_ProcessActionSlot(FieldActor *actor)
{
    EnemyCombatRecord *r = Battle_EnemyRecord(actor);
    if (!r) return 1;
    switch (HitState(r)) {
    case kHitReacting:
        return FadeReaction(actor, r);
    case kHitPending:
        NoteStrike(actor);
        if (r->kind != kKindPlain && r->hp >= 1) g_BattleFadeLevel = kFadeStart;
        return 0;
    default:
        return 1;
    }
}

void Battle_ApplyEnemyAttack(EnemyCombatRecord *record)
{
    CombatRecord *p = Battle_PlayerRecord();
    if (!record || !record->current || !p) return;
    EnemyAttackEntry *attack = record->current;
    const auto *armor_block = static_cast<const ArmorCombatBlock *>(p->armour_block);
    // Without armor no bit is set, so no ailment is resisted.
    const uint32_t armor = armor_block ? armor_block->effects : 0;
    switch (attack->effect) {
    case 1:
        if (Inflict(p, armor, {STATUS_POISON_FIELD, 0x1, 0, 0x1, 70, 0})) {
            p->poison_tick = 0;
            p->poison_damage = record->status_power[0];
            p->poison_interval = record->status_power[1];
        }
        return;
    case 2:
        Dispel(p);
        return;
    case 3:
        if (Inflict(p, armor, {STATUS_STIFF_FIELD, 0x4, 0, 0x2, 60, 1})) {
            // The lock goes with the stiffness and is taken off again by the ends of the battle
            // and the revive. The two random bits are stored at bits 17 and 18.
            g_FieldMoveLock |= kMoveLockStiff;
            p->status = (p->status & ~(3u << kStatusRandomShift)) |
                        (uint32_t(Lumo_Rand() & 3) << kStatusRandomShift);
        }
        return;
    case 4:
        Inflict(p, armor, {STATUS_DARK_FIELD, 0x10, 0, 0x4, 60, 2});
        return;
    case 5:
        if (Inflict(p, armor, {STATUS_AILMENT_SLOW, 0x80, 0, 0x8, 50, 3}))
            p->status &= ~uint32_t(STATUS_HASTE);
        return;
    case 6:
        // Refused while 0x80 is already set, whereas case 5 may replace 0x40 with 0x80. Either one
        // removes haste when it takes hold.
        if (Inflict(p, armor, {STATUS_AILMENT_SLOW, 0x40, 0x80, 0x8, 70, 3}))
            p->status &= ~uint32_t(STATUS_HASTE);
        return;
    case 7:
        p->status |= STATUS_DEFENSE_DOWN;
        return;
    case 8:
    case 16:
        // Effect 8 leaves half the HP and 16 three quarters, rounded down: 101 becomes 50 or 75
        // before filtering. A barrier stops both, and at 1 HP nothing happens.
        if (!(p->status & STATUS_BARRIER) && p->hp >= 2)
            CutHp(p, attack->effect == 8 ? p->hp / 2 : 3 * p->hp / 4);
        return;
    case 9:
        // Dispelling comes first, so a barrier gives no protection here. The cut aims at 1 HP, and
        // a player already at 1 is taken to -1.
        Dispel(p);
        if (p->hp >= 2)
            CutHp(p, 1);
        else if (p->hp == 1)
            CutHp(p, -1);
        return;
    case 10:
    case 11: {
        if (!TheftSucceeds(armor)) return;
        const int item = Inv_PickRandomItem();
        record->bonus_item = int16_t(item);
        // Clearing the effect limits this attack entry to one theft; a failed try returns earlier
        // and leaves it set.
        attack->effect = 0;
        // With nothing to steal no bag slot may be taken for "item 0".
        if (item != 0) Inv_FindItemById(item);
        ShowTheft(item);
        return;
    }
    case 12:
    case 13: {
        if (!TheftSucceeds(armor)) return;
        uint16_t type = 0;
        int16_t amount = 0;
        Inv_RollRandomItemType(&type, &amount);
        record->bonus_item = int16_t(type);
        record->bonus_item_extra = amount;
        attack->effect = 0;
        ShowTheft(type);
        return;
    }
    default:
        return;
    }
}

void Battle_SetupEnemyAnims(void)
{
    static const uint8_t kSpeedFactor[kWeaponKinds] = {0, 10, 8, 10, 8, 8, 4, 10, 20};
    static const uint8_t kActions[8] = {4, 5, 6, 8, 10, 7, 9, 11};
    static const uint8_t kAnimRows[kWeaponKinds][5] = {
        {0, 0, 0, 0, 0},  {0, 0, 5, 10, 2},  {5, 0, 0, 10, 4}, {0, 0, 0, 10, 2}, {10, 7, 0, 10, 4},
        {0, 0, 5, 15, 3}, {0, 0, 20, 30, 3}, {0, 0, 5, 10, 2}, {0, 0, 0, 0, 5},
    };
    CombatRecord *p = Battle_PlayerRecord();
    if (!p) return;
    auto *weapon = static_cast<WeaponCombatBlock *>(p->weapon_block);
    const int kind = weapon ? (weapon->kind & 0xFF) : 0;
    // Weapons use kinds 0 to 8; any other reads as kind 0 rather than past the tables.
    const int row = kind < kWeaponKinds ? kind : 0;
    // The factor is in tenths: a base speed of 50 becomes 40 with kind 2, 20 with kind 6 and 100
    // with kind 8. Kind 0 gives a speed of 0.
    p->gauge_speed = uint16_t(kSpeedFactor[row] * p->gauge_base_speed / 10);
    for (int i = 0; i < 8; ++i)
        p->actions[i] = kActions[i];
    if (weapon) {
        for (int i = 0; i < 4; ++i)
            weapon->anim_values[i] = kAnimRows[row][i];
        weapon->anim_value4 = kAnimRows[row][4];
    }
    // Gets the kind as read from the weapon, not the row limited for the tables.
    Scene_SetStoryDay(kind);
}
