// Targets, evasion and escape: the list of enemies the command menu offers,
// nearest first, the cursor over it with the highlight pulse of the covered
// enemies, the weapon's effect modules, the counterattack, the hit decision
// by range and the escape roll.
#include "game/gameplay/battle/battle_target.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_action.h"
#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/battle_enemy.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/render/entity_draw.h"
#include "game/render/render_object.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/runtime/loading/resident.h"
#include "lumo/kernel.h"
#include "lumo/libgte.h"

#include <utility>

// Decides whom the player can aim at, whether a shot hits and whether an escape succeeds.
// Battle_BuildTargetList fills g_BattleTargetList from the field actors, sorted by distance and
// closed by an empty entry. Battle_CycleTarget moves g_BattleTargetIndex through that list, and
// Battle_StepPlayerTurn pulses the enemies ForEachCovered selects for the weapon or cursor mode.
// Battle_SetupEntityTarget skips the menu: it queues a counterattack directly and loads the
// weapon's effect modules.
BattleTarget g_BattleTargetList[BATTLE_TARGETS + 1];
int8_t g_BattleTargetIndex;
uint8_t g_BattleTargetCycleMode;
int8_t g_BattleFadeStep;

namespace
{

constexpr uint32_t kPadNext = 0x10, kPadPrevious = 0x40;
constexpr int kCursorSound = 1102;
constexpr int kFadeStart = 128, kFadeLow = 64, kFadeHigh = 192, kFadeStep = 8;
constexpr int kConeHalfWidth = 512;

// Actor flags that keep an enemy off the list: hidden (0x40) unless drawn
// from its render object (0x2000), and untargetable (0x4000).
constexpr uint32_t kActorHidden = ACTOR_NOT_DRAWN;
constexpr uint32_t kActorShownHidden = ACTOR_POSITION_FROM_RENDER;
constexpr uint32_t kActorUntargetable = 0x4000;

enum : uint8_t { kKindPart = 1, kKindBody = 3, kKindGroup = 4 };

constexpr int kWeaponMelee = 8, kWeaponScatter = 6, kWeaponHeavy = 5, kWeaponRifle = 2;
constexpr uint32_t kWeaponElements = 0x1F00, kWeaponCriticalUp = 0x20000;
// Effect modules of the weapons (attack and impact).
enum {
    kModuleElementAttack = 0,
    kModuleSprayAttack = 1,
    kModuleShotAttack = 2,
    kModuleScatterAttack = 3,
    kModuleShotImpact = 4,
    kModuleElementImpact = 5,
    kModuleMeleeImpact = 6,
};

// The escape attempts already made: status bits 25-27.
constexpr int kAttemptShift = 25;
constexpr uint32_t kAttemptMask = 0x7u << kAttemptShift;
constexpr int kAttemptsCertain = 5, kAttemptsMax = 7;
enum { kMessageEscapeFailed = 9, kMessageEscapeBlocked = 10 };

// The game's letter codes: digits 0-9, capitals from 16, small letters from
// 48, then the punctuation the messages need.
constexpr uint8_t Letter(char c)
{
    if (c >= 'A' && c <= 'Z') return uint8_t(16 + (c - 'A'));
    if (c >= 'a' && c <= 'z') return uint8_t(48 + (c - 'a'));
    if (c >= '0' && c <= '9') return uint8_t(c - '0');
    switch (c) {
    case '!':
        return 43;
    case '\'':
        return 46;
    case '.':
        return 47;
    default:
        return 15; // space
    }
}

// Two language variants of one message, each `N` bytes, 0xFF-ended and
// padded with the end byte.
template <int N> struct BattleMessage {
    uint8_t bytes[2 * N];
    // The second text starts at byte N. Copying stops after N - 1 letters so that at least one
    // 0xFF remains: "Can't escape!" has 13 letters and fills 14 bytes with its end byte. A longer
    // text is cut.
    constexpr BattleMessage(const char *first, const char *second) : bytes()
    {
        const char *texts[2] = {first, second};
        for (int v = 0; v < 2; ++v) {
            int i = 0;
            for (; texts[v][i] != '\0' && i < N - 1; ++i)
                bytes[v * N + i] = Letter(texts[v][i]);
            for (; i < N; ++i)
                bytes[v * N + i] = 0xFF;
        }
    }
};

constexpr BattleMessage<17> kEscapeFailedTexts("Couldn't escape!", "ESCAPE FAILED!");
constexpr BattleMessage<14> kEscapeBlockedTexts("Can't escape!", "NO ESCAPE!");

CombatRecord *PlayerRecord()
{
    return Battle_PlayerRecord();
}

int Targeting(const WeaponCombatBlock *w)
{
    return w ? int((w->effects >> 6) & 3) : WEAPON_TARGET_ONE;
}

int Rounds(const WeaponCombatBlock *w)
{
    return w ? int(w->effects & 0xF) : 0;
}

bool Dark(const CombatRecord *r)
{
    return (r->status & STATUS_DARK_FIELD) == 0x10;
}

EnemyCombatRecord *Record(const FieldActor *a)
{
    return a ? static_cast<EnemyCombatRecord *>(a->combat_record) : nullptr;
}

bool Listable(const FieldActor *a)
{
    if (a == g_PlayerEntity || !a->combat_record) return false;
    if ((a->flags & kActorHidden) && !(a->flags & kActorShownHidden)) return false;
    if (a->flags & kActorUntargetable) return false;
    return Record(a)->hp >= 1;
}

int16_t Bearing(const FieldActor *enemy, const FieldActor *player)
{
    const int32_t dx = int32_t(enemy->render.top_point[0]) - (player->position.vx >> 16);
    const int32_t dz = int32_t(enemy->render.top_point[2]) - (player->position.vz >> 16);
    return int16_t(ratan2(dx, dz));
}

// The difference of two angles folded into -2048..2047.
int AngleDelta(int a, int b)
{
    // Adding half a turn before the mask and taking it off after gives the short way round: 100
    // against 4000 gives 196, not -3900.
    return ((a - b + 2048) & 4095) - 2048;
}

int ListedCount(const BattleTarget *list)
{
    int n = 0;
    while (n < BATTLE_TARGETS && list[n].actor)
        ++n;
    return n;
}

// One covered enemy, as the highlight sees it: a part stands for its parent,
// a group member for the whole group.
template <typename Fn> void Cover(FieldActor *actor, Fn &&fn)
{
    // Several listed targets can share a parent or a group, so ForEachCovered may hand fn the same
    // actor more than once; fn must give the same result when repeated, as setting a flag or a
    // fixed color does.
    const EnemyCombatRecord *r = Record(actor);
    if (r && r->kind == kKindPart) {
        if (actor->parent) fn(actor->parent);
    } else if (r && r->kind == kKindGroup) {
        for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
            const EnemyCombatRecord *m = Record(a);
            if (a != g_PlayerEntity && m && m->kind == kKindGroup) fn(a);
        }
    } else {
        fn(actor);
    }
}

// Every enemy the selection at `index` covers in cursor `mode`.
template <typename Fn> void ForEachCovered(BattleTarget *list, int index, int mode, Fn &&fn)
{
    if (index < 0 || index >= BATTLE_TARGETS || !list[index].actor) return;
    // Cursor modes are ordered: from BATTLE_CURSOR_SPELL on, only the chosen target is covered,
    // and from BATTLE_CURSOR_NONE on, none is. Lower modes follow the weapon.
    if (mode >= BATTLE_CURSOR_SPELL) {
        if (mode < BATTLE_CURSOR_NONE) Cover(list[index].actor, fn);
        return;
    }
    const int targeting = Targeting(Battle_PlayerWeapon());
    if (targeting == WEAPON_TARGET_ONE) {
        Cover(list[index].actor, fn);
        return;
    }
    for (int i = 0; i < BATTLE_TARGETS && list[i].actor; ++i) {
        // A burst weapon takes the listed enemies within 512 of the chosen one's bearing, an
        // eighth of a turn to either side; the remaining targeting kinds take the whole list.
        const int d = AngleDelta(list[i].bearing, list[index].bearing);
        if (targeting != WEAPON_TARGET_BURST || (d >= -kConeHalfWidth && d <= kConeHalfWidth))
            Cover(list[i].actor, fn);
    }
}

int CheckedSlot(int slot)
{
    return slot < 0 ? -1 : slot;
}

// A gun without a loaded round reloads before the attack.
void ReloadWhenEmpty(WeaponCombatBlock *w)
{
    if ((w->rounds & 0x3FF) == 0) BattleCmd_CommitAmmoAndUpdate(w);
}

// The part a body with hidden or untargetable flags is hit through.
FieldActor *PartOf(const FieldActor *body)
{
    // Picks the first living part in list order; a null result makes Battle_SetupEntityTarget give
    // up the attack.
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        const EnemyCombatRecord *r = Record(a);
        if (a != body && a != g_PlayerEntity && r && r->hp > 0 && a->parent == body &&
            r->kind == kKindPart)
            return a;
    }
    return nullptr;
}

int CriticalChance(int32_t q, const WeaponCombatBlock *w)
{
    // q is the distance in thousandths of the weapon's range: 700 gives 20 percent, or 40 with the
    // critical bonus.
    int chance = q <= 500 ? 50 : q <= 800 ? 20 : 5;
    if (w->effects & kWeaponCriticalUp) chance += 20;
    return chance;
}

void ShowEscapeMessage(int number, const uint8_t *table, int length)
{
    g_CurItemEffectData = Text_LookupBattleMessage(number, table, length);
    g_BattleSaveOverlayActive = 1;
}

void CountAttempt(CombatRecord *r, int limit)
{
    const int attempts = int((r->status & kAttemptMask) >> kAttemptShift);
    // Stopping at the limit keeps the sum inside the three-bit field; one more than 7 would carry
    // into the status bit above.
    if (attempts < limit)
        r->status = (r->status & ~kAttemptMask) | uint32_t(attempts + 1) << kAttemptShift;
}

bool InLiveList(const FieldActor *actor)
{
    // Compares addresses only and reads nothing through actor, so it can be asked about an actor
    // that has left the list.
    for (const FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (a == actor) return true;
    return false;
}

} // namespace

int Battle_BuildTargetList(void)
{
    g_BattleTargetIndex = 0;
    const FieldActor *player = g_PlayerEntity;
    if (!player) {
        g_BattleTargetList[0] = {};
        return 0;
    }
    int n = 0;
    for (FieldActor *a = g_FieldActorListHead; a && n < BATTLE_TARGETS; a = a->next) {
        if (!Listable(a)) continue;
        g_BattleTargetList[n++] = {a, Battle_CalcDistToPlayer(a, player), Bearing(a, player), 0};
    }
    if (n >= 2) Battle_SortTargets(g_BattleTargetList, 0, n - 1);
    // The array has one element more than BATTLE_TARGETS, so a full list still gets its empty end
    // entry. The count is only returned here; Battle_CycleTarget reads g_BattleTargetCount, which
    // must agree with the list.
    g_BattleTargetList[n] = {};
    if (n == BATTLE_TARGETS) g_EzuSavedPos[0] = 0;
    return n;
}

// Quicksort over the closed range first..last. The middle entry moves to the front as pivot,
// nearer ones gather behind it, and the pivot is swapped to its final place at small. The left
// part recurses while the loop goes on with the right. Distances 30, 10, 20 take 10 as pivot, then
// 20 goes before 30. Equal distances may change places.
void Battle_SortTargets(BattleTarget *list, int first, int last)
{
    while (first < last) {
        std::swap(list[first], list[(first + last) / 2]);
        int small = first;
        for (int i = first + 1; i <= last; ++i)
            if (list[i].distance < list[first].distance) std::swap(list[++small], list[i]);
        std::swap(list[first], list[small]);
        Battle_SortTargets(list, first, small - 1);
        first = small + 1;
    }
}

void Battle_InitFadeVars(void)
{
    if (g_BattleTargetCount == 0) return;
    g_BattleFadeLevel = kFadeStart;
    g_BattleFadeStep = -kFadeStep;
}

// Must run before the cursor moves, since it finds the highlighted enemies from index. It also
// stops the pulse, which Battle_InitFadeVars starts again.
void Battle_MarkActiveEntities(BattleTarget *list, int index)
{
    ForEachCovered(list, index, BATTLE_CURSOR_ONE,
                   [](FieldActor *a) { a->render.flags |= RENDER_FLAG_RESTORE_BLEND; });
    g_BattleFadeStep = 0;
}

int Battle_StepPlayerTurn(BattleTarget *list, int index, int mode)
{
    if (g_BattleTargetCount == 0) return 0;
    // The level swings between 64 and 192 in steps of 8: from 128 it falls to 64, turns, climbs to
    // 192 and falls again, 32 calls a cycle. The direction lives in g_BattleFadeStep and is set
    // anew at the limits, so a step of 0 holds the level between them.
    if (g_BattleFadeLevel <= kFadeLow) {
        g_BattleFadeStep = kFadeStep;
        g_BattleFadeLevel += kFadeStep;
    } else if (g_BattleFadeLevel < kFadeHigh) {
        g_BattleFadeLevel += g_BattleFadeStep;
    } else {
        g_BattleFadeStep = -kFadeStep;
        g_BattleFadeLevel -= kFadeStep;
    }
    const int level = g_BattleFadeLevel;
    ForEachCovered(list, index, mode, [level](FieldActor *a) {
        Render_FadeEntityColor(&a->render, level, level, level);
    });
    return level;
}

WeaponCombatBlock *Battle_PlayerWeapon(void)
{
    const CombatRecord *r = PlayerRecord();
    return r ? static_cast<WeaponCombatBlock *>(r->weapon_block) : nullptr;
}

int32_t Battle_GetWeaponRange(void)
{
    const CombatRecord *r = PlayerRecord();
    const WeaponCombatBlock *w = Battle_PlayerWeapon();
    // A null weapon also covers a missing player record, so r is valid in the Dark test below.
    if (!w) return 0;
    return Dark(r) ? BATTLE_DARK_RANGE : int32_t(w->range);
}

int Battle_CycleTarget(int mode)
{
    const int n = g_BattleTargetCount;
    if (n == 0 || mode == BATTLE_CURSOR_NONE) {
        Battle_DrawStatusOverlay(nullptr, BATTLE_CURSOR_NONE, 0, 0);
        return Battle_StepPlayerTurn(g_BattleTargetList, g_BattleTargetIndex, BATTLE_CURSOR_NONE);
    }
    if (n >= 2 && (mode == BATTLE_CURSOR_ONE || mode >= BATTLE_CURSOR_MELEE)) {
        int step = 0;
        if (g_FieldPadPressed & kPadNext)
            step = 1;
        else if (g_FieldPadPressed & kPadPrevious)
            step = n - 1;
        if (step) {
            Battle_MarkActiveEntities(g_BattleTargetList, g_BattleTargetIndex);
            // Stepping back means adding n - 1, which keeps the remainder from going negative:
            // with four targets, index 0 goes to 3.
            g_BattleTargetIndex = int8_t((g_BattleTargetIndex + step) % n);
            Battle_InitFadeVars();
            Battle_PlaySound(kCursorSound);
        }
    }
    const BattleTarget &t = g_BattleTargetList[g_BattleTargetIndex];
    const EnemyCombatRecord *r = Record(t.actor);
    const int instance = r ? r->instance : 0;
    RenderObject *ro = t.actor ? &t.actor->render : nullptr;
    if (mode < BATTLE_CURSOR_SPELL) {
        Render_AnimationFrame();
        Battle_DrawStatusOverlay(ro, mode, Battle_GetWeaponRange() < t.distance, instance);
    } else {
        Battle_DrawStatusOverlay(ro, mode, 0, instance);
    }
    return Battle_StepPlayerTurn(g_BattleTargetList, g_BattleTargetIndex, mode);
}

// Chooses up to two effect modules by weapon and stores their slots, -1 meaning none. Melee has
// only an impact, scatter only an attack. For the others, an element or the heavy kind wins over
// the spray of a rifle or burst. Empty guns reload first.
void Battle_DispatchEntityEffect(void)
{
    FieldActor *player = g_PlayerEntity;
    WeaponCombatBlock *w = Battle_PlayerWeapon();
    if (!player || !w) return;
    int attack = -1, impact = -1;
    const int kind = w->kind;
    if (kind == kWeaponMelee) {
        impact = kModuleMeleeImpact;
    } else if (kind == kWeaponScatter) {
        ReloadWhenEmpty(w);
        attack = kModuleScatterAttack;
    } else {
        ReloadWhenEmpty(w);
        if (kind == kWeaponHeavy || (w->effects & kWeaponElements)) {
            attack = kModuleElementAttack;
            impact = kModuleElementImpact;
        } else {
            const bool spray = kind == kWeaponRifle || Targeting(w) == WEAPON_TARGET_BURST;
            attack = spray ? kModuleSprayAttack : kModuleShotAttack;
            impact = kModuleShotImpact;
        }
    }
    g_BattleAttackPmSlot = attack < 0 ? -1 : CheckedSlot(Scene_LoadRoomAssets(attack, player));
    g_BattleImpactPmSlot = impact < 0 ? -1 : CheckedSlot(Scene_LoadRoomAssets(impact, player));
}

void Battle_SetupEntityTarget(FieldActor *enemy)
{
    CombatRecord *p = PlayerRecord();
    const WeaponCombatBlock *w = Battle_PlayerWeapon();
    g_BattleHitPending = 0;
    g_BattleRemainingActions = uint8_t(Rounds(w));
    if (w)
        for (int i = 0; i < 4; ++i)
            g_BattleActionAnimModes[i] = w->anim_values[i];
    const EnemyCombatRecord *r = Record(enemy);
    if (!p || !r) return;
    if ((r->flags & ENEMY_HOLD) && !r->death_fade_on) return;
    FieldActor *target = enemy;
    // A body that is drawn from its render object or untargetable is hit through one of its living
    // parts; any other untargetable enemy is refused.
    if ((enemy->flags & (kActorShownHidden | kActorUntargetable)) && r->kind == kKindBody) {
        target = PartOf(enemy);
        if (!target) return;
    } else if (enemy->flags & kActorUntargetable) {
        return;
    }
    // An odd targeting value queues one volley for the whole attack, an even one a shot per round:
    // three rounds queue three commands.
    if (Targeting(w) & 1) {
        Battle_QueueCommand(target, BATTLE_CODE_VOLLEY, g_BattleActiveTurnSlot);
    } else {
        for (int i = 0; i < Rounds(w); ++i)
            Battle_QueueCommand(target, BATTLE_CODE_SHOT, g_BattleActiveTurnSlot);
    }
    g_BattleRemainingActions = 0;
    Battle_DispatchEntityEffect();
    p->status |= STATUS_COMMAND_GIVEN;
}

// Writes the outcome to result: [0] is 255 for an untargetable enemy, 1 for a hit and 0 for a
// miss; [1] grades the hit, with 3 for a critical. An energy shot hits without a look at range or
// weapon.
void Battle_CheckEvasion(FieldActor *enemy, uint8_t *result, int type)
{
    result[1] = 0;
    if (enemy && (enemy->flags & kActorUntargetable)) {
        result[0] = 255;
        return;
    }
    const CombatRecord *p = PlayerRecord();
    if (p && (p->status & STATUS_ENERGY_SHOT)) {
        result[0] = 1;
        result[1] = 2;
        return;
    }
    result[0] = 0;
    const WeaponCombatBlock *w = Battle_PlayerWeapon();
    const int32_t r = Battle_GetWeaponRange();
    const int32_t distance = Battle_CalcDistToPlayer(enemy, g_PlayerEntity);
    // Distances stay below 46341, so the product fits in 32 bits.
    const int32_t q = r == 0 ? 0 : distance * 1000 / r;
    const int roll = Lumo_Rand() % 100;
    if (!w) return;
    const int critical = CriticalChance(q, w);
    if (w->kind == kWeaponMelee) {
        if (q > 1000) return;
        result[0] = 1;
        result[1] = roll < critical ? 3 : 0;
        return;
    }
    // A scatter weapon called with a type hits at whatever distance: type 3 gives grade 2, type 2
    // gives 1 and the others 4.
    if (w->kind == kWeaponScatter && type != 0) {
        result[0] = 1;
        result[1] = type == 3 ? 2 : type == 2 ? 1 : 4;
        return;
    }
    if (q > 1800) return;
    if (q > 1000) {
        // Past its range a gun hits by chance, with grade 1 and no critical. At range 1000 a
        // distance of 1500 gives q = 1500 and limit 49, so rolls 0-49 hit, which is half; up to
        // 1200 it is 80 percent, above 1500 only 25.
        const int limit = q > 1500 ? 24 : q > 1200 ? 49 : 79;
        if (roll <= limit) {
            result[0] = 1;
            result[1] = 1;
        }
        return;
    }
    result[0] = 1;
    result[1] = roll < critical ? 3 : 2;
}

// Returns 1 for an escape, -1 when a living enemy blocks it and 0 otherwise. The chance comes from
// the level gap to the strongest living enemy, then low hp and earlier attempts can raise it; a
// failed roll is counted in the status bits for the next try.
int Battle_RollEscapeChance(void)
{
    CombatRecord *p = PlayerRecord();
    if (!p) return 0;
    int highest = 0;
    for (const FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        const EnemyCombatRecord *r = Record(a);
        if (a == g_PlayerEntity || !r || r->hp < 1) continue;
        if (r->level > highest) highest = r->level;
        if (r->resistances & RESIST_SCRIPT_BIT) {
            ShowEscapeMessage(kMessageEscapeBlocked, kEscapeBlockedTexts.bytes,
                              sizeof kEscapeBlockedTexts.bytes / 2);
            //! Blocked attempts keep counting past five, up to the field's
            //! largest value, without spilling into the next status bit.
            CountAttempt(p, kAttemptsMax);
            return -1;
        }
    }
    const int d = int8_t(uint8_t(p->level) - uint8_t(highest));
    int chance = d >= 2 ? 80 : d >= 0 ? 40 : d == -1 ? 25 : 15;
    // Equal levels give 40, hp under a tenth makes it 60, one earlier attempt 90 and two 120,
    // which no roll of 0-99 can miss.
    if (p->hp * 10 < p->max_hp) chance += chance / 2;
    switch ((p->status & kAttemptMask) >> kAttemptShift) {
    case 1:
        chance += chance / 2;
        break;
    case 2:
    case 3:
    case 4:
        chance *= int((p->status & kAttemptMask) >> kAttemptShift);
        break;
    case 5:
        chance = 100;
        break;
    default:
        break;
    }
    if (Lumo_Rand() % 100 < chance) return 1;
    ShowEscapeMessage(kMessageEscapeFailed, kEscapeFailedTexts.bytes,
                      sizeof kEscapeFailedTexts.bytes / 2);
    CountAttempt(p, kAttemptsCertain);
    return 0;
}

// Writes the menu state as a flat row of integers and returns how many: the head, then one entry
// for each listed target. out must have room for BATTLE_CONTROL_HEAD plus BATTLE_TARGETS *
// BATTLE_CONTROL_TARGET values. Outside battle the list counts as empty.
int Battle_DescribeControl(int32_t *out)
{
    const WeaponCombatBlock *w = Battle_PlayerWeapon();
    const bool in_battle = (g_GameStateBlock & STATE_BATTLE) != 0;
    const int n = in_battle ? ListedCount(g_BattleTargetList) : 0;
    const int32_t head[BATTLE_CONTROL_HEAD] = {
        g_BattleItemMenuState,  g_BattleTargetCycleMode,   g_BattleTargetIndex,
        g_BattleActiveTurnSlot, g_BattleRemainingActions,  g_BattleActionQueueCount,
        w != nullptr,           w ? int32_t(w->range) : 0, n};
    int k = 0;
    for (int32_t v : head)
        out[k++] = v;
    for (int i = 0; i < n; ++i) {
        const BattleTarget &t = g_BattleTargetList[i];
        // The list can outlive its actors. One that is gone gives an entry of zeros instead of
        // being dropped, so the cursor index in the head still matches the entries.
        const FieldActor *a = InLiveList(t.actor) ? t.actor : nullptr;
        const int32_t entry[BATTLE_CONTROL_TARGET] = {a != nullptr,
                                                      a ? a->type : 0,
                                                      a ? a->sub : 0,
                                                      a ? t.distance : 0,
                                                      a ? t.bearing : 0,
                                                      a ? a->render.top_point[0] : 0,
                                                      a ? a->render.top_point[1] : 0,
                                                      a ? a->render.top_point[2] : 0};
        for (int32_t v : entry)
            out[k++] = v;
    }
    return k;
}
