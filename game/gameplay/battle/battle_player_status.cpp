// The player's side of enemy hits: landed attack damage, the recoil, and the
// per-frame ailment and buff timers with the armor's automatic items.
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_effects.h"
#include "game/gameplay/battle/battle_enemy.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"

#include <cstdint>

namespace
{

// Resolves an enemy attack that lands on the player and runs the player's status effects frame by
// frame. Entity_ResolveDropTable turns the enemy's current attack into a loss of hp, or of energy
// behind a barrier, and starts the recoil through Entity_ApplyHitAndSetAnim, which notes the
// interrupted action in the g_BattleHitAction globals. Entity_UpdateTimers separately counts the
// effects down and lets the armor use items. Both work on the player's CombatRecord, above all on
// its status bits.
constexpr int32_t kEnergy1 = 0x10000;
constexpr uint32_t kMoveLockStiff = 0x10;

const ArmorCombatBlock &Armor(const CombatRecord *p)
{
    // The zeroed block stands in when no armor is worn, so stats and effect bits read 0. It is
    // static because the function returns a reference to it.
    static const ArmorCombatBlock none{};
    return p->armour_block ? *static_cast<const ArmorCombatBlock *>(p->armour_block) : none;
}

void PlayAtPlayer(int sound)
{
    const FieldActor *pl = g_PlayerEntity;
    Asset_Find08Alt(sound, 0, pl->position.vx >> 16, pl->position.vy >> 16, pl->position.vz >> 16);
}

// Uses one of `item` on the player: its effect, one fewer in the bag, the
// armor's effect program and sound. False when the bag holds none.
bool UseArmorItem(int item, int program, int sound)
{
    if (Inv_CountByValue(item) <= 0) return false;
    Battle_ApplyDamage(item);
    Inv_FindItemById(item);
    Scene_LoadRoomAssets(program, g_PlayerEntity);
    PlayAtPlayer(sound);
    return true;
}

// Counts an ailment timer down; true once it has run out.
bool TimerRunsOut(int16_t &timer, int32_t step)
{
    timer = int16_t(timer - step);
    return timer <= 0;
}

void AutoMedicine(CombatRecord *p)
{
    static const int kMedicines[] = {10, 9, 8, 7, 6};
    // Integer fifth of the maximum: with max_hp 99 the limit is 19, so 18 hp triggers and 19 does
    // not. An hp below 1 is left alone, so a dead player uses up no medicine.
    const int32_t low = p->max_hp / 5;
    if (p->hp < 1 || p->hp >= low) return;
    int used = 0;
    while (p->hp < low) {
        int item = 0;
        for (int m : kMedicines)
            if (Inv_CountByValue(m) > 0) {
                item = m;
                break;
            }
        if (item == 0) break;
        Battle_ApplyDamage(item);
        ++used;
        // A bag that would not give the item up would never run dry.
        if (Inv_FindItemById(item) != 0) break;
    }
    if (used == 0) return;
    Scene_LoadRoomAssets(86, g_PlayerEntity);
    PlayAtPlayer(1204);
}

void AutoCure(CombatRecord *p)
{
    constexpr int kProgram = 87, kSound = 1205, kCureAll = 17;
    // A row applies when status & mask equals value exactly. The slow field has two curable
    // values, hence two rows with item 16. Status is read again for each row, and item 17 is the
    // fallback when the row's own item is missing.
    struct Cure {
        uint32_t mask, value;
        int item;
    };
    static const Cure kCures[] = {
        {STATUS_POISON_FIELD, 0x1, 13},  {STATUS_STIFF_FIELD, 0x4, 15},
        {STATUS_DARK_FIELD, 0x10, 14},   {STATUS_AILMENT_SLOW, 0x80, 16},
        {STATUS_AILMENT_SLOW, 0x40, 16},
    };
    for (const Cure &c : kCures)
        if ((p->status & c.mask) == c.value && !UseArmorItem(c.item, kProgram, kSound))
            UseArmorItem(kCureAll, kProgram, kSound);
    if (p->status & STATUS_DEFENSE_DOWN) UseArmorItem(kCureAll, kProgram, kSound);
}

} // namespace

int32_t Entity_ApplyHitAndSetAnim(FieldActor *enemy)
{
    FieldActor *pl = g_PlayerEntity;
    CombatRecord *p = Battle_PlayerRecord();
    if (!pl || !p) return 0;
    const int action = pl->action;
    const bool resumable =
        action == 6 || action == 8 || (action >= 10 && action <= 15 && action != 11);
    if (resumable || action == 7 || action == 9 || action == 11) {
        g_BattleHitActionMode = uint8_t(action);
        g_BattleHitActionSubmode = pl->last_frame;
        // Actions 7, 9 and 11 store their last frame instead of the current one; the shift gives
        // it the 16.16 form of frame, so 20 becomes 0x140000.
        g_BattleHitActionParam = resumable ? pl->frame : int32_t(uint32_t(pl->last_frame) << 16);
        g_BattleHitActionPending = 1;
    }
    // Tested after the action is stored, so a halted or acting player plays no recoil although the
    // pending mark may already be set.
    if (p->status & (STATUS_HALT | STATUS_ACTING)) return 0;
    const int32_t a = Battle_CalcRelativeAngle(enemy, pl);
    int reaction = 0;
    if (a < 512)
        reaction = 0;
    else if (a < 1536)
        reaction = 2;
    else if (a < 2560)
        reaction = 1;
    else if (a < 3584)
        reaction = 3;
    Entity_SetActionMode(pl, uint16_t(reaction));
    PlayAtPlayer(1130);
    if (pl->flags & ACTOR_ANIM_FROZEN) {
        pl->flags &= ~uint32_t(ACTOR_ANIM_FROZEN);
        g_BattleHitActionPending = 2;
    }
    return a;
}

void Entity_ResolveDropTable(FieldActor *enemy)
{
    EnemyCombatRecord *r = enemy ? static_cast<EnemyCombatRecord *>(enemy->combat_record) : nullptr;
    CombatRecord *p = Battle_PlayerRecord();
    if (!r || !r->current || !p) return;
    EnemyAttackEntry *attack = r->current;
    const ArmorCombatBlock &armor = Armor(p);

    int32_t defense = p->defense / 5;
    // 157287 / 2^19 is about 0.3, and both cuts stack: a defense of 500 gives 100, then 30, then
    // 9.
    if (p->status & STATUS_DEFENSE_DOWN) defense = defense * 157287 >> 19;
    if (p->status & STATUS_HASTE) defense = defense * 157287 >> 19;

    int32_t armor_part;
    if (((r->flags >> ENEMY_ATTACK_SHIFT) & 7) <= 2) {
        armor_part = int32_t(armor.stats & 0x3FF);
        if (attack->hit_mode == 0)
            attack->state = 4;
        else if (attack->hit_mode != 1)
            attack->state = 3;
    } else {
        armor_part = int32_t((armor.stats >> 10) & 0x3FF);
    }
    int32_t d = int32_t(attack->power) - defense - armor_part;

    const int32_t roll = Lumo_Rand() % 100;
    // Bits 20-27 of the armor stats cut the enemy's critical chance by a percentage: a chance of
    // 30 against 50 leaves 15, so rolls 0-14 are critical.
    if (roll < (100 - int32_t((armor.stats >> 20) & 0xFF)) * r->crit_chance / 100) {
        d = d * 3 / 2;
        p->status |= STATUS_CRITICAL;
    }

    if (p->status & STATUS_BARRIER) {
        if (d >= 1) {
            const int64_t amount = attack->effect == 10 ? d / 2 : d;
            // Energy lost per point of damage, four times the matching share of the maximum: with
            // max_hp 100 and energy_max 100 << 16, 10 damage costs 40 << 16. Hp stays untouched
            // and no recoil plays.
            const int64_t per_hp = p->max_hp ? int64_t(p->energy_max) * 4 / p->max_hp : 0;
            p->energy = int32_t(uint32_t(p->energy) - uint32_t(amount * per_hp));
        }
    } else {
        if (p->energy_full_count > 0) d /= 2;
        if (d >= 1 && attack->effect == 10) d /= 2;
        // An attack weaker than the defense takes nothing; it never heals.
        if (d < 0) d = 0;
        d = Vq_FilterCombatHpLoss(p, p->hp, d, 1);
        p->hp = int16_t(p->hp - d);
        if (p->hp != 0) {
            Entity_ApplyHitAndSetAnim(enemy);
            // A recoil that plays clears the frozen flag, so the flag is still set here only when
            // a halted or acting player refused it.
            if (!(g_PlayerEntity->flags & ACTOR_ANIM_FROZEN)) g_BattlePendingEnemySpawn = enemy;
        }
    }
    if (attack->effect != 0) Battle_ApplyEnemyAttack(r);
}

void Entity_UpdateTimers(void)
{
    CombatRecord *p = Battle_PlayerRecord();
    if (!p) return;
    FieldActor *pl = g_PlayerEntity;

    if ((p->status & STATUS_POISON_FIELD) == 0x1) {
        Battle_SubActionStep();
        if (TimerRunsOut(p->ailment_timers[0], p->poison_recovery))
            p->status &= ~STATUS_POISON_FIELD;
    }
    if ((p->status & STATUS_STIFF_FIELD) == 0x4 &&
        TimerRunsOut(p->ailment_timers[1], p->status_recovery)) {
        p->status &= ~STATUS_STIFF_FIELD;
        g_FieldMoveLock &= ~kMoveLockStiff;
    }
    if ((p->status & STATUS_DARK_FIELD) == 0x10 &&
        TimerRunsOut(p->ailment_timers[2], p->status_recovery))
        p->status &= ~STATUS_DARK_FIELD;
    const uint32_t slow = p->status & STATUS_AILMENT_SLOW;
    // Value 0x80 also pins the player, so speed is zeroed again each frame until the timer ends;
    // 0x40 only counts down.
    if (slow == 0x80 || slow == 0x40) {
        if (TimerRunsOut(p->ailment_timers[3], p->status_recovery)) {
            if (slow == 0x80 && pl->action == 17) Entity_SetActionMode(pl, p->actions[0]);
            p->status &= ~STATUS_AILMENT_SLOW;
        } else if (slow == 0x80) {
            pl->speed = 0;
            pl->velocity.vx = pl->velocity.vz = 0;
        }
    }
    if (p->status & STATUS_HASTE) {
        g_ActorEffectFlag100Timer = int16_t(g_ActorEffectFlag100Timer - 1);
        if (g_ActorEffectFlag100Timer <= 0) p->status &= ~STATUS_HASTE;
    }
    // A hit on the barrier can push energy below this floor; the barrier then ends here and energy
    // is raised back to the floor.
    if ((p->status & STATUS_BARRIER) && p->energy <= kEnergy1) {
        p->energy = kEnergy1;
        p->status &= ~STATUS_BARRIER;
    }
    if (p->status & STATUS_REGENERATION) {
        if (g_ActiveDrawSlot == 1 && p->hp < p->max_hp) {
            ++p->hp;
            ++p->shown_hp;
        }
        // A level of 0 would divide by zero: no drain then.
        const int32_t divisor = int32_t(p->level) * 30;
        // Spends the whole maximum in level * 30 frames: at level 10, energy_max / 300 each frame.
        // The drain goes on at full hp, when the healing above stops.
        if (divisor != 0) p->energy -= p->energy_max / divisor;
        if (p->energy <= kEnergy1) {
            p->energy = kEnergy1;
            p->status &= ~STATUS_REGENERATION;
        }
    }
    if (p->status & STATUS_HIT_THIS_STEP) {
        const int left = int(g_EzuStatusEffectTimer) - 1;
        g_EzuStatusEffectTimer = uint8_t(left > 0 ? left : 0);
        if (left <= 0) p->status &= ~STATUS_HIT_THIS_STEP;
    }
    // Armor items come last, so they act on the hp and ailments that this frame's timers leave
    // behind.
    const uint32_t armor = Armor(p).effects;
    if (armor & ARMOR_AUTO_MEDICINE) AutoMedicine(p);
    if (armor & ARMOR_AUTO_CURE) AutoCure(p);
}
