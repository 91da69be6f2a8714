// What a landed command does: the damage of the player's shots with the
// weapon's added effects, their visuals, and the items and spells used on
// the player.
#include "game/gameplay/battle/battle_effects.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_action.h"
#include "game/gameplay/battle/battle_banner.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <cstdint>

/// Damage percentage of one round by the weapon's rounds per command.
const uint8_t g_ShotDamageScale[16] = {0, 100, 60, 41, 0, 25, 0, 18, 0, 0, 13, 27, 30, 18, 24, 12};

namespace
{

// Bit of g_FieldMoveLock that CureField releases together with the status field at shift 2.
constexpr uint32_t kMoveLockStiff = 0x10;

// Susceptibility fields of an enemy's resistances word.
enum : int {
    // Each value is the bit position of a two-bit field, ready to pass to Field as its shift.
    kFieldInstantKill = 0,
    kFieldPoison = 2,
    kFieldKnockDown = 4,
    kFieldHpDisplay = 6,
    kFieldSlow = 8,
    kFieldConfusion = 10,
    kFieldSteal = 12,
    kFieldHeat = 14,
    kFieldFrost = 16,
};

int Field(const EnemyCombatRecord *r, int shift)
{
    // A missing record reads as 0, the ordinary value, so Scan can pass null.
    return r ? int((r->resistances >> shift) & 3) : 0;
}

// 2 (weak) always, 0 (ordinary) on an even roll, 1 and 3 never.
bool Susceptible(const EnemyCombatRecord *r, int shift)
{
    const int f = Field(r, shift);
    return f == 2 || (f == 0 && Lumo_Rand() % 2 == 0);
}

// The enemy record of a target; the player's record never reads as one.
EnemyCombatRecord *EnemyOf(const FieldActor *actor)
{
    // The record is compared as well as the actor, because reading the player's record through the
    // enemy layout would give wrong fields.
    if (!actor || actor == g_PlayerEntity || actor->combat_record == &g_EzuBattleState)
        return nullptr;
    return static_cast<EnemyCombatRecord *>(actor->combat_record);
}

const WeaponCombatBlock &Weapon(void)
{
    // The zeroed block lets callers read the weapon without a null test: it has no effects, and
    // its round count of 0 selects a damage scale of 0.
    static const WeaponCombatBlock none{};
    const void *w = g_EzuBattleState.weapon_block;
    return w ? *static_cast<const WeaponCombatBlock *>(w) : none;
}

uint32_t ArmorEffects(void)
{
    const void *a = g_EzuBattleState.armour_block;
    return a ? static_cast<const ArmorCombatBlock *>(a)->effects : 0;
}

bool InBattle(void)
{
    return (g_GameStateBlock & STATE_BATTLE) != 0;
}

void PlayAt(int sound, int flags, const FieldActor *actor)
{
    if (!actor) return;
    Asset_Find08Alt(sound, flags, actor->position.vx >> 16, actor->position.vy >> 16,
                    actor->position.vz >> 16);
}

// An item or spell used from the menu acts on the player's record as the
// active one.
void TakeActiveOutsideBattle(int sound)
{
    // In battle this does nothing, not even the sound, so Battle_ApplyDamage plays its own there.
    if (InBattle()) return;
    PlayAt(sound, 1, g_PlayerEntity);
    g_ActiveActor = &g_EzuBattleState;
}

// Clears a 2-bit ailment field unless it holds 3 (a one-time protection).
void CureField(CombatRecord *p, int shift)
{
    const uint32_t mask = 3u << shift;
    if ((p->status & mask) == mask) return;
    p->status &= ~mask;
    // The movement lock goes with this field even if the field was already 0; a protected field
    // returns earlier and leaves the lock alone.
    if (shift == 2) g_FieldMoveLock &= ~kMoveLockStiff;
}

void CureAll(CombatRecord *p)
{
    CureField(p, 0);
    CureField(p, 2);
    CureField(p, 4);
    // Slow follows the same rule as CureField: with all its bits set it is a protection and stays.
    // The lowered defense has no such state and is cleared outright.
    if ((p->status & STATUS_AILMENT_SLOW) != STATUS_AILMENT_SLOW) p->status &= ~STATUS_AILMENT_SLOW;
    p->status &= ~STATUS_DEFENSE_DOWN;
}

// The cure items: a protected field stays, an ailment is cleared, a healthy
// field becomes protected.
void ProtectOrCure(CombatRecord *p, int shift)
{
    // For shift 4, a field of 0 becomes 0x30, 0x10 becomes 0, and 0x30 stays as it is.
    const uint32_t mask = 3u << shift;
    if ((p->status & mask) == 0)
        p->status |= mask;
    else
        CureField(p, shift);
}

void Heal(CombatRecord *p, int32_t amount)
{
    // The sum may pass the maximum here; both callers run CutHp after their switch.
    p->hp = int16_t(p->hp + amount);
}

void CutHp(CombatRecord *p)
{
    if (p->hp > p->max_hp) p->hp = p->max_hp;
}

// Picks one of three formulas, the transformation first, then the energy shot, then the plain
// shot. Only the last sets `plain`, which makes the caller share out the defense and apply the hit
// kind and added effects.
int32_t BaseDamage(const WeaponCombatBlock &w, const CombatRecord &p, int rounds, bool &plain)
{
    plain = false;
    if (p.status & STATUS_TRANSFORMING) {
        // Each target beyond the first adds 10 percent. Offense 50 and level 10 give 210 / 7 = 30
        // for one target and 45 for six. A sum of offense and level below 25 turns negative, and
        // the caller then raises it to the minimum damage.
        const double spread = 1.0 + 0.1 * (int(g_BattleTargetCount) - 1);
        return int32_t(spread * ((int32_t(p.offense) + p.level) * 6 - 150) / 7);
    }
    const int32_t base = w.attack + p.offense / 5;
    if (p.status & STATUS_ENERGY_SHOT) {
        // Whole-number division makes this a step: 0 up to level 5, 1 from level 6, 2 at level 30.
        // The bonus grows with the energy left: base 40 at level 30 with 100 of 200 energy gives
        // 40 + 40 = 80. An energy maximum of 0 must leave before the division.
        const int64_t level_factor = (int64_t(p.level) * 7 + 120) / 160;
        const int32_t max = p.energy_max >> 16;
        if (max == 0) return base;
        return base + int32_t(int64_t(p.energy >> 16) * base * level_factor / max);
    }
    plain = true;
    // `rounds` comes from four bits, so it stays inside the 16 entries. Base 40 with 3 rounds
    // gives 40 * 41 / 100 = 16.
    return base * g_ShotDamageScale[rounds] / 100;
}

// The weapon's added effects on a plain shot; returns the damage they leave.
int32_t AddedEffects(FieldActor *enemy, EnemyCombatRecord *r, const WeaponCombatBlock &w, int32_t d)
{
    // Classes 2 and 3 skip the added effects altogether; class 3 also marks the enemy with
    // RESIST_FINISHED.
    const uint32_t kind_class = (w.rounds >> 20) & 3;
    if (kind_class == 2) return d;
    if (kind_class == 3) {
        r->resistances |= RESIST_FINISHED;
        return d;
    }
    constexpr uint32_t kInstantKill = 0x400;
    // The bit stays in the flags, so once it is set later rounds also stop here, with their damage
    // unchanged and no further roll.
    if ((w.effects & WEAPON_CYANIDE) && Susceptible(r, kFieldInstantKill)) r->flags |= kInstantKill;
    if (r->flags & kInstantKill) return d;

    // Weakness to either element wins over resistance to the other, so 2 is tested before 1.
    int m = 0;
    const bool heat = w.effects & WEAPON_HEAT, frost = w.effects & WEAPON_FROST;
    if ((heat && Field(r, kFieldHeat) == 2) || (frost && Field(r, kFieldFrost) == 2))
        m = 2;
    else if ((heat && Field(r, kFieldHeat) == 1) || (frost && Field(r, kFieldFrost) == 1))
        m = 1;
    // Bits 4 to 9 are emptied before the poison flag is set, so earlier contents do not mix with
    // the new state.
    if ((w.effects & WEAPON_ACID) && Susceptible(r, kFieldPoison))
        r->flags = (r->flags & ~0x3F0u) | ENEMY_POISONED;
    if ((w.effects & WEAPON_TRANQUILIZER) && Susceptible(r, kFieldKnockDown)) {
        r->flags |= 0x1800;
        enemy->flags |= ACTOR_SCRIPTS_PAUSED;
        if (r->kind != 0) Entity_SetActionMode(enemy, uint16_t(r->idle_action));
    }
    // Damage 40 becomes 60 against a weakness and 8 against a resistance. Below 5 the resisted
    // damage is 0, which the caller raises to its minimum.
    if (m == 2) return d + d / 2;
    if (m == 1) return d / 5;
    return d;
}

// Prepares the banner word that StepScan plays. Lines pending from an earlier scan are replaced,
// since each bit is set or cleared anew; without an enemy record all of them are cleared.
void Scan(FieldActor *target)
{
    const EnemyCombatRecord *r = EnemyOf(target);
    g_BattleScanPanel = target;
    struct Line {
        uint32_t bit;
        int shift;
    };
    // Bits 12 to 18 queue the weakness lines, which the banner shows from the lowest bit up
    // whatever the row order here. Bit 0x400 chooses the HP line with numbers.
    static const Line kLines[] = {
        {0x1000, kFieldInstantKill}, {0x2000, kFieldPoison},   {0x4000, kFieldKnockDown},
        {0x8000, kFieldHeat},        {0x10000, kFieldFrost},   {0x20000, kFieldSteal},
        {0x40000, kFieldConfusion},  {0x400, kFieldHpDisplay},
    };
    uint32_t word = g_BattleScanPanelWord;
    for (const Line &l : kLines)
        word = Field(r, l.shift) == 2 ? word | l.bit : word & ~l.bit;
    constexpr uint32_t kOpening = 0x14B; // countdown 75, phase 1
    // The mask empties the countdown, the phase and bit 11 but keeps bit 10, just set by the loop.
    // With bit 11 clear the HP line is 0 or 1, the two values for which StepScan has a text.
    word = (word & ~0xBFFu) | kOpening;
    g_BattleScanPanelWord = word;
}

struct Spell {
    int16_t heal;  // HP added
    uint16_t cost; // energy, whole units
};
// Indexed by spell type. Type 5 costs 0 here because its case takes a third of the energy maximum
// itself.
const Spell kSpells[BATTLE_SPELLS] = {
    {30, 60}, {60, 120}, {280, 500}, {0, 100}, {0, 600},  {0, 0},    {0, 0},
    {0, 50},  {0, 90},   {0, 200},   {0, 150}, {0, 400},  {0, 1000}, {0, 0},
    {0, 0},   {0, 0},    {0, 0},     {0, 0},   {0, 1300}, {0, 0},
};

} // namespace

// Applies one round to an enemy: base damage less defense, then hit kind, added effects and the
// minimum, all before HP is reduced. The player and actors without a record are ignored, and no
// hook runs for them.
void Battle_StepEnemyMovement(FieldActor *enemy)
{
    EnemyCombatRecord *r = EnemyOf(enemy);
    if (!r) return;
    vq_hook_dispatch(VQ_HOOK_ENEMY_HIT, enemy);
    const CombatRecord &p = g_EzuBattleState;
    const WeaponCombatBlock &w = Weapon();
    const int rounds = int(w.effects & 0xF);
    bool plain = false;
    const int32_t a = BaseDamage(w, p, rounds, plain);
    // A plain shot carries one round's part of the damage, so it meets one round's part of the
    // defense. With 3 rounds, base 40 and defense 30 it does 16 - 10 = 6. Kind 8 and the other
    // formulas face the full defense, and 0 rounds must not divide.
    const int32_t divisor = (!plain || w.kind == 8 || rounds == 0) ? 1 : rounds;
    int32_t d = a - r->defense / divisor;
    const uint32_t hit_kind = (r->flags >> 15) & 7;
    // Damage 40 becomes 12 for hit kind 1, 60 for kind 3 and 4 for kind 4. Added effects need
    // damage above 0 at this point, so a shot stopped by defense causes none.
    if (d > 0 && plain) {
        if (hit_kind == 1)
            d = d * 3 / 10;
        else if (hit_kind == 3)
            d += d / 2;
        else if (hit_kind == 4)
            d /= 10;
        d = AddedEffects(enemy, r, w, d);
    }
    if (d <= 0) {
        // A landed hit takes at least 1 HP, or 2 for hit kind 3, even when defense exceeds the
        // damage.
        d = hit_kind == 3 ? 2 : 1;
        if ((r->flags & ENEMY_KIND_CLASS) == ENEMY_KIND_CLASS) r->resistances |= RESIST_FINISHED;
    }
    r->hp -= d;
    if (!(p.status & STATUS_TRANSFORMING)) Battle_UpdateEntityFacing(enemy);
    r->flags = (r->flags & ~ENEMY_HIT_STATE) | 0x4000;
    vq_hook_dispatch(VQ_HOOK_ENEMY_HIT_END, enemy);
}

// Shows one visual for the weapon's effects, the first row that applies. It makes no roll and
// tests just for resistance, so a visual can appear although the effect's own roll in AddedEffects
// failed.
void Battle_StartEnemyAttackEffect(FieldActor *target)
{
    const EnemyCombatRecord *r = EnemyOf(target);
    if (!r) return;
    const uint32_t e = Weapon().effects;
    struct Visual {
        bool applies;
        int program, command, sound;
    };
    const bool heat = e & WEAPON_HEAT, frost = e & WEAPON_FROST;
    const Visual kVisuals[] = {
        {(e & WEAPON_CYANIDE) && Field(r, kFieldInstantKill) != 1, 7, 2, 1156},
        {heat && frost && !(Field(r, kFieldHeat) == 1 && Field(r, kFieldFrost) == 1), 90, -1, 1160},
        {heat && Field(r, kFieldHeat) != 1, 88, -1, 1160},
        {frost && Field(r, kFieldFrost) != 1, 89, -1, 1158},
        {(e & WEAPON_ACID) && Field(r, kFieldPoison) != 1, 7, 1, 1154},
        {(e & WEAPON_TRANQUILIZER) && Field(r, kFieldKnockDown) != 1, 7, 0, 1152},
    };
    for (const Visual &v : kVisuals) {
        if (!v.applies) continue;
        const int slot = Scene_LoadRoomAssets(v.program, target);
        g_BattleAilmentPmSlot = slot;
        // A negative slot means there is no program to send to, and -1 marks rows that need no
        // command; the sound plays in either case.
        if (slot >= 0 && v.command >= 0) Pm_SendCmd(slot, 0, 0, v.command, 0, 0);
        const int16_t *aim = target->render.top_point;
        Asset_Find08Alt(v.sound, 0, aim[0], aim[1], aim[2]);
        return;
    }
}

void Battle_ApplyDamage(int item)
{
    // The hook gets the address of `item` before its first use, so a value written through it
    // would decide both the sound and the case.
    vq_hook_dispatch(VQ_HOOK_BATTLE_ITEM_USE, &item);
    CombatRecord *p = &g_EzuBattleState;
    const int sound = item >= 13 ? 1205 : 1204;
    if (InBattle())
        PlayAt(sound, 0, g_PlayerEntity);
    else
        TakeActiveOutsideBattle(sound);
    // Cure items 13-16 and the status sparkle each shows.
    static const struct {
        // Indexed by item - 13; the shifts are out of order, so item 14 treats the field at 4 and
        // item 15 the one at 2.
        int shift, sparkle;
    } kCures[4] = {{0, 7}, {4, 5}, {2, 4}, {6, 6}};
    switch (item) {
    case 6:
        Heal(p, 45);
        break;
    case 7:
        Heal(p, 90);
        break;
    case 8:
        Heal(p, 180);
        break;
    case 9:
        Heal(p, 400);
        break;
    case 10:
        p->hp = p->max_hp;
        break;
    case 11:
        // Energy and its maximum share the same 16 fraction bits, so a quarter is added without
        // shifting.
        p->energy += p->energy_max / 4;
        break;
    case 12:
        p->energy += p->energy_max / 2;
        break;
    case 13:
    case 14:
    case 15:
    case 16:
        ProtectOrCure(p, kCures[item - 13].shift);
        break;
    case 17:
        Ezu_DeriveStats(&p->energy_regen, &p->regen_counter);
        CureAll(p);
        break;
    default:
        break;
    }
    // Runs after every item: HP 80 of 100 with item 7 reaches 170 and is cut to 100.
    CutHp(p);
    if (item >= 13 && item <= 16 && InBattle())
        Draw_SetupSprites(g_PlayerEntity, 0, kCures[item - 13].sparkle);
}

void Battle_ApplySpellEffect(int type, FieldActor *target)
{
    // This range check guards the reads of g_BattleActionSoundIds and kSpells below.
    if (type < 0 || type >= BATTLE_SPELLS) return;
    struct {
        uint32_t type, zero;
        FieldActor *target;
    } payload{uint32_t(type), 0, target};
    // The hook sees a copy, so writing to the payload changes neither `type` nor `target` here.
    vq_hook_dispatch(VQ_HOOK_SPELL_EFFECT, &payload);
    TakeActiveOutsideBattle(g_BattleActionSoundIds[type]);
    CombatRecord *p = &g_EzuBattleState;
    EnemyCombatRecord *r = EnemyOf(target);
    Heal(p, kSpells[type].heal);
    switch (type) {
    case 3:
        CureField(p, 0);
        break;
    case 4:
        CureAll(p);
        break;
    case 5:
        p->status |= STATUS_BARRIER;
        // This share is fixed: the ARMOR_BURDEN_DOWN reduction below works on the table cost,
        // which is 0 for this type.
        p->energy -= p->energy_max / 3;
        break;
    case 7:
        Scan(target);
        break;
    case 8:
        if (r && Susceptible(r, kFieldSlow)) r->flags |= 1;
        break;
    case 9: {
        p->status |= STATUS_HASTE;
        g_ActorEffectFlag100Timer = 450;
        const uint32_t slow = p->status & STATUS_AILMENT_SLOW;
        // Haste lifts an active slow, 0x40 or 0x80, but leaves 0xC0, the protection, in place.
        if (slow == 0x40 || slow == 0x80) p->status &= ~STATUS_AILMENT_SLOW;
        break;
    }
    case 10:
        if (r && Susceptible(r, kFieldConfusion)) {
            const uint32_t stun = uint32_t(3 + Lumo_Rand() % 3);
            // The count goes into bits 1 to 3, cleared first so that a repeated spell replaces the
            // old count; 5 is stored as 0xA.
            r->flags = (r->flags & ~0xEu) | stun << 1;
            Entity_SetActionMode(target, 4);
            target->flags |= ACTOR_SCRIPTS_PAUSED;
        }
        break;
    case 11:
        p->status |= STATUS_REGENERATION;
        break;
    case 12:
        p->status |= STATUS_AUTO_REVIVE;
        break;
    case 18:
        p->hp = p->max_hp;
        CureAll(p);
        break;
    case 19:
        // From here on BaseDamage uses the transformation formula, and hits no longer call
        // Battle_UpdateEntityFacing.
        p->status = (p->status | STATUS_TRANSFORMING) & ~STATUS_COMMAND_GIVEN;
        break;
    default:
        break;
    }
    CutHp(p);
    // The table holds whole units, so the cost is shifted to match the energy word. The armor
    // effect takes a third off: 60 becomes 40.
    int32_t cost = int32_t(kSpells[type].cost) << 16;
    if (ArmorEffects() & ARMOR_BURDEN_DOWN) cost = cost * 2 / 3;
    p->energy -= cost;
}
