// Action resolution: the queued shots are aimed and fired on the player's
// animation and their hits resolved at the weapon's hit frame; queued items
// and spells play their poses, effect programs and sounds.
#include "game/gameplay/battle/battle_action.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_action_common.h"
#include "game/gameplay/battle/battle_effects.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/gameplay/battle/battle_target.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"
#include "lumo/libgte.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <cstdio>

// Carries out the player's queue entry by entry, one small step per call. Battle_UpdatePlayerTurn
// handles shots, Battle_ApplyPlayerHit items and Battle_AdvancePhase spells, and all three work on
// the entry at g_BattleActionIndex. STATUS_COMMAND_GIVEN tells them that an entry still has to
// start: starting clears it, finishing sets it again. A shot goes from the aim pose to the fire
// pose, where Battle_FinalizeAttackResult takes a round and raises g_BattleHitPending;
// Battle_ResolveHitOnTimer later counts up to the weapon's hit frame and tests the targets. Each
// test leaves its result in g_EvasionOutcome, which must be used before the next test overwrites
// it.
const uint16_t g_BattleActionSoundIds[BATTLE_SPELLS] = {
    1170, 1172, 1174, 1176, 1178, 1180, 1182, 1184, 1186, 1188,
    1190, 1192, 1194, 1170, 1170, 1170, 1170, 1170, 1196, 1201,
};
// Indexed like the sound table by spell code minus 387: code 393 gives index 6, so program 106 and
// sound 1182. StartSpell does not load the last entry, because the transformation skips the
// program.
const uint8_t g_BattleActionEffectIds[BATTLE_SPELLS] = {
    92, 93, 94, 100, 104, 103, 106, 101, 99, 98, 102, 96, 97, 92, 92, 92, 92, 92, 95, 99,
};

// Raised by a melee swing or a shot that had a round, cleared by an empty click or once the hit is
// resolved. StepEnergyShot also waits on it when the spell has no visual.
uint8_t g_BattleHitPending;
uint8_t g_BattleHitTimer;
// [0] is the result, 0 for a miss and 1 for a hit; [1] is the hit type, whose low three bits
// BattleAction_Mark stores in the enemy's flags.
uint8_t g_EvasionOutcome[2];
// Waits in calls. [0] and [1] are counted down on the last aim frame before firing; [2] is added
// to [1] when another shot follows, [3] when the target changes or has died.
uint8_t g_BattleActionAnimModes[4];

namespace
{

constexpr int kActionReload = 12;
constexpr int kActionItemPose = 14;
constexpr int kActionCastPose = 15;
constexpr int kSoundMeleeSwing = 1132;
constexpr int kSoundMeleeHit = 1133;
constexpr int kSoundEmptyClick = 1134;
constexpr int kSoundItemPose = 1203;
constexpr int kRegisteredShot = 0;
constexpr int kRegisteredReload = 1;
constexpr int kItemEffectProgram = 85;
constexpr uint16_t kCodeEnergyShot = 393;
constexpr uint16_t kCodeAllSpell = 406;
constexpr int kSpellEnergyShot = 6;
constexpr int kSpellTransformation = 19;
constexpr int kSpellAtTargetType = 10;
constexpr int kMissNumberFrames = 30;
constexpr int kMissNumberRise = 20;
constexpr uint32_t kHitKindShift = 15;
constexpr uint32_t kHitKindMask = 0x38000;
constexpr uint32_t kKindClassShift = 18;
constexpr int kConeHalfWidth = 512;
constexpr uint32_t kHitStatePending = 0x2000;

enum { kTargetingBurst = 2, kTargetingAll = 3 };
enum { kHitMiss = 0, kHitLanded = 1 };

// Null once the index reaches the count. The index may run past the count, so entries must be
// fetched through this check.
BattleActionEntry *Current(void)
{
    return g_BattleActionIndex < g_BattleActionQueueCount
               ? &g_BattleActionQueue[g_BattleActionIndex]
               : nullptr;
}

BattleActionEntry *Next(void)
{
    const int n = g_BattleActionIndex + 1;
    return n < g_BattleActionQueueCount ? &g_BattleActionQueue[n] : nullptr;
}

bool IsShot(const BattleActionEntry *e)
{
    return e->code == BATTLE_CODE_SHOT || e->code == BATTLE_CODE_VOLLEY;
}

// SetAim takes its pose from the record's action table. An aim entry there other than 6, 8 or 10
// would look like an interruption to Battle_StepCharacterAction, and the shot would be dropped.
bool InAim(const FieldActor *p)
{
    return p->action == 6 || p->action == 8 || p->action == 10;
}

bool InFire(const FieldActor *p)
{
    return p->action == 7 || p->action == 9 || p->action == 11;
}

// Bits 0-3 hold the shots of one command and bits 6-7 the targeting: effects 0xC3 means three
// shots with targeting 3, attack all.
uint32_t PerCommand(const WeaponCombatBlock &w)
{
    return w.effects & 0xF;
}

uint32_t Targeting(const WeaponCombatBlock &w)
{
    return (w.effects >> 6) & 3;
}

// The aim row of a target by its elevation from the player.
int AimRow(const FieldActor *target)
{
    // Without a target the middle row is used.
    if (!target) return 1;
    const int32_t e = ratan2(target->render.top_point[1] - g_BattlePlayerAimHeight,
                             Battle_CalcDistToPlayer(target, g_PlayerEntity));
    // ratan2 counts 4096 to a full turn, so the limits are about 15 degrees on the negative side
    // and 20 on the positive. An angle of -171 still gives row 1, while 228 already gives row 2.
    if (e < -171) return 0;
    return e >= 228 ? 2 : 1;
}

// The action table holds the three aim poses at 2-4 and the matching fire poses at 5-7, so row 2
// aims with entry 4 and fires with entry 7.
void SetAim(FieldActor *p, const CombatRecord *r, const FieldActor *target)
{
    Entity_SetActionMode(p, r->actions[2 + AimRow(target)]);
}

void SetFire(FieldActor *p, const CombatRecord *r, const FieldActor *target)
{
    Entity_SetActionMode(p, r->actions[5 + AimRow(target)]);
}

// With no target the player keeps the present facing.
void TurnTo(FieldActor *p, const FieldActor *target)
{
    if (target) p->rotation.vy = Battle_CalcAngleToTarget(&target->render, &p->position.vx);
}

void PlayAtPoint(int id, const int16_t point[3])
{
    if (g_GameState.common_sound_pack) Asset_Find08Alt(id, 0, point[0], point[1], point[2]);
}

void PlayRegistered(int n, const FieldActor *p)
{
    Orvo_SetPos3D(n, 0, p->position.vx >> 16, p->position.vy >> 16, p->position.vz >> 16);
}

// Sends a command word to the attack (muzzle) or impact module.
void SendModule(int32_t slot, int command)
{
    Pm_SendCmd(slot, 0, 0, command, 0, 0);
}

// The queue has played out: the muzzle (a melee weapon has none) and the
// impact module stop.
void StopShotModules(const WeaponCombatBlock &w)
{
    if (w.kind != BATTLE_WEAPON_MELEE) SendModule(g_BattleAttackPmSlot, 2);
    if (g_BattleImpactPmSlot != -1) SendModule(g_BattleImpactPmSlot, 2);
}

// Reloads from the pool: true when rounds were taken (the reload pose and
// its sound start).
bool Reload(FieldActor *p, WeaponCombatBlock &w)
{
    // The rounds are counted after the refill, since the pool may have had nothing to give; in
    // that case no pose starts and the caller decides what follows.
    BattleCmd_CommitAmmoAndUpdate(&w);
    if (!BattleWeapon_Rounds(w)) return false;
    Entity_SetActionMode(p, kActionReload);
    PlayRegistered(kRegisteredReload, p);
    return true;
}

// Going idle and raising the flag together make the next entry start afresh, with its own aim or
// cast pose.
void FinishCommand(FieldActor *p, CombatRecord *r)
{
    BattleAction_SetIdle(p, r);
    r->status |= STATUS_COMMAND_GIVEN;
}

// The last round of an attack-all command hits every target in turn.
int StepAttackAll(FieldActor *p, CombatRecord *r, WeaponCombatBlock &w, const FieldActor *target)
{
    // Returning 0 keeps the entry current and 1 lets the caller move on. With five shots per
    // command the count starts at 5 and the first round is already fired; four more calls fire and
    // bring it to 1, where StepFired ends the command.
    if (BattleWeapon_Rounds(w)) {
        if (BattleAction_Alive(target)) {
            g_BattleRemainingActions--;
            Battle_FinalizeAttackResult();
            return 0;
        }
        // The target died with rounds left: the rest of the command is given up and the count
        // refilled.
        FinishCommand(p, r);
        g_BattleRemainingActions = uint8_t(PerCommand(w));
        return 1;
    }
    // After a successful reload the same entry goes on, through a new aim pose. With nothing to
    // reload the player goes idle and the entry ends.
    if (Reload(p, w)) return 0;
    BattleAction_SetIdle(p, r);
    return 1;
}

int StepFired(FieldActor *p, CombatRecord *r, WeaponCombatBlock &w, BattleActionEntry *entry)
{
    // The energy shot fires once. StepEnergyShot ignores this result and ends the spell itself, so
    // no shot bookkeeping is done here.
    if (entry->code == kCodeEnergyShot) {
        BattleAction_SetIdle(p, r);
        return 1;
    }
    if (Targeting(w) == kTargetingAll && g_BattleRemainingActions != 1)
        return StepAttackAll(p, r, w, entry->target);
    g_BattleRemainingActions = 0;
    const BattleActionEntry *next = Next();
    // The run of shots ends at the last entry or before an item or spell. The first wait is
    // refilled from the weapon for the next run.
    if (!next || !IsShot(next)) {
        FinishCommand(p, r);
        g_BattleActionAnimModes[0] = w.anim_values[0];
        return 1;
    }
    if (!BattleAction_Alive(next->target)) {
        BattleAction_SetIdle(p, r);
        // Skips the dead target's entry, and the caller's own increment then passes the one after:
        // from index 4 this goes to 5 and Battle_UpdatePlayerTurn to 6.
        g_BattleActionIndex++;
        r->status |= STATUS_COMMAND_GIVEN;
        return 1;
    }
    if (BattleWeapon_Rounds(w)) {
        SetAim(p, r, entry->target);
        // The aim pose is set straight to its last frame (16.16) and frozen, so between two shots
        // of a run the player does not raise the weapon again; the waits alone space the shots.
        p->frame = int32_t(uint32_t(p->last_frame) << 16);
        p->flags |= ACTOR_ANIM_FROZEN;
        g_BattleActionAnimModes[1] =
            uint8_t(g_BattleActionAnimModes[1] + g_BattleActionAnimModes[2]);
        g_BattleRemainingActions = uint8_t(PerCommand(w));
        return 1;
    }
    // Returning 1 moves to the next entry while the reload pose plays; Battle_UpdatePlayerTurn
    // waits for that pose and then aims at the new target.
    Reload(p, w);
    return 1;
}

void TestAndMark(FieldActor *target, int type)
{
    // The test must come first, because BattleAction_Mark reads the outcome it writes.
    Battle_CheckEvasion(target, g_EvasionOutcome, type);
    BattleAction_Mark(target);
}

// A live actor with a record that a spread or a burst may reach besides the
// entry's target.
bool Reachable(const FieldActor *a)
{
    if (a == g_PlayerEntity || !BattleAction_Alive(a) || (a->flags & 0x4000)) return false;
    // An actor that is not drawn still counts if its position comes from its render data.
    return !((a->flags & ACTOR_NOT_DRAWN) && !(a->flags & ACTOR_POSITION_FROM_RENDER));
}

// Within 512 of the player's facing on either side, edges included; a
// direction a of ratan2 is the facing a + 2048.
bool InCone(const FieldActor *p, const FieldActor *a)
{
    const int32_t dx = a->render.top_point[0] - (p->position.vx >> 16);
    const int32_t dz = a->render.top_point[2] - (p->position.vz >> 16);
    // The mask and the step below wrap the difference into -2048 to 2047. With a target direction
    // of 100 and a facing of 3900, the masked value is 296, so the actor is inside the cone
    // although the plain difference is -3800.
    int32_t d = (ratan2(dx, dz) + 2048 - p->rotation.vy) & 4095;
    if (d >= 2048) d -= 4096;
    return d >= -kConeHalfWidth && d <= kConeHalfWidth;
}

void Steal(EnemyCombatRecord *e)
{
    // Bits 12-13 decide the theft: 2 succeeds, 0 succeeds on an even random number, 1 and 3 fail.
    const int field = int((e->resistances >> 12) & 3);
    if (field != 2 && !(field == 0 && Lumo_Rand() % 2 == 0)) return;
    vq_hook_dispatch(VQ_HOOK_STEAL, nullptr);
    const int item = e->steal_item;
    // Zero means the bag took the item. It is then removed from the enemy; otherwise the enemy
    // keeps it and the panel shows the other text.
    if (Inv_AddItem(item) == 0) {
        g_CurItemEffectData = Inv_GetItemEffectData(item, 1);
        e->steal_item = 0;
    } else {
        g_CurItemEffectData = Inv_GetItemEffectData(item, 2);
    }
    g_BattleSaveOverlayActive = 1;
}

void ResolveSpread(FieldActor *target)
{
    TestAndMark(target, 0);
    // The others are tested only if the entry's own target was hit.
    if (g_EvasionOutcome[0] != kHitLanded) return;
    // Copied before the loop, since every further test overwrites g_EvasionOutcome.
    const int type = g_EvasionOutcome[1];
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (a != target && Reachable(a)) TestAndMark(a, type);
}

void ResolveMelee(FieldActor *target, const WeaponCombatBlock &w)
{
    // Test and mark are separate here so that the hit sound and the theft come between them. The
    // steal bits are 13-14 of the weapon's effects.
    Battle_CheckEvasion(target, g_EvasionOutcome, 0);
    if (g_EvasionOutcome[0] == kHitLanded) {
        PlayAtPoint(kSoundMeleeHit, target->render.top_point);
        EnemyCombatRecord *e = BattleAction_EnemyOf(target);
        if (((w.effects >> 13) & 3) && e) Steal(e);
    }
    BattleAction_Mark(target);
}

void ResolveBurst(void)
{
    // The entry's target gets no special treatment: it is hit only if it stands in the cone like
    // the others.
    const FieldActor *p = g_PlayerEntity;
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (Reachable(a) && InCone(p, a)) TestAndMark(a, 0);
}

// The next entry may be an item or spell while the player stands in a pose:
// the field scripts stay paused for it.
void KeepScriptsPausedForNext(const FieldActor *p)
{
    // Call this after the index has moved on, so that the current entry is already the next one.
    const BattleActionEntry *e = Current();
    const bool keep =
        e && e->code >= BATTLE_CODE_ITEM && e->code < BATTLE_CODE_WEAPON && p->action > 3;
    if (!keep) g_GameStateBlock &= ~uint32_t(BATTLE_PLAYER_SCRIPTS_ONLY);
}

// A spell entry whose target is gone is skipped.
void SkipSpell(FieldActor *p, CombatRecord *r, int entries)
{
    g_BattleActionIndex = uint8_t(g_BattleActionIndex + entries);
    KeepScriptsPausedForNext(p);
    FinishCommand(p, r);
}

bool Targetable(const FieldActor *a)
{
    return BattleAction_Alive(a) && !(a->flags & 0x4000);
}

// The all-targets spell gives the dead targets among its seven entries the
// first live one's: false when none lives.
bool RetargetAllSpell(void)
{
    // The range is cut at the queue's end so that no stale entries are read or changed.
    const int end = g_BattleActionIndex + BATTLE_EZU_STRIKES < g_BattleActionQueueCount
                        ? g_BattleActionIndex + BATTLE_EZU_STRIKES
                        : g_BattleActionQueueCount;
    FieldActor *live = nullptr;
    for (int i = g_BattleActionIndex; i < end && !live; ++i)
        if (Targetable(g_BattleActionQueue[i].target)) live = g_BattleActionQueue[i].target;
    if (!live) return false;
    // Several entries can share one target after this, which is why EndTransformation filters out
    // repeats.
    for (int i = g_BattleActionIndex; i < end; ++i)
        if (!BattleAction_Alive(g_BattleActionQueue[i].target))
            g_BattleActionQueue[i].target = live;
    return true;
}

void StartSpell(FieldActor *p, CombatRecord *r, BattleActionEntry *e)
{
    const int t = e->code - BATTLE_CODE_SPELL;
    FieldActor *target = e->target;
    // A spell on the player skips both the turn and the check for a living target.
    if (target != p) {
        TurnTo(p, target);
        if (e->code == kCodeAllSpell) {
            if (!RetargetAllSpell()) return SkipSpell(p, r, BATTLE_EZU_STRIKES);
            // Read again, because the entry may just have been given another target.
            target = e->target;
        } else if (!Targetable(target)) {
            return SkipSpell(p, r, 1);
        }
    }
    Pm_StopAll();
    if (t == kSpellEnergyShot) {
        WeaponCombatBlock &w = BattleWeapon_Of(r);
        // Without a loaded round the shot would end in an empty click and raise no pending hit, so
        // the weapon is refilled first.
        if (!BattleWeapon_Rounds(w)) BattleCmd_CommitAmmoAndUpdate(&w);
        r->status |= STATUS_ENERGY_SHOT;
        SetAim(p, r, target);
        // The second wait of 88 holds the aim on its last frame for 88 calls; the next call fires.
        const uint8_t modes[4] = {0, 88, 24, 0};
        for (int i = 0; i < 4; ++i)
            g_BattleActionAnimModes[i] = modes[i];
    } else {
        Entity_SetActionMode(p, kActionCastPose);
    }
    if (t != kSpellTransformation) {
        const int program = g_BattleActionEffectIds[t];
        g_BattleEffectPmSlot = Scene_LoadRoomAssets(program, target);
        // A slot outside the large range is turned into -1, the value StepEnergyShot recognises as
        // having no visual.
        if (g_BattleEffectPmSlot < 0 || g_BattleEffectPmSlot >= PM_LARGE_SLOTS) {
            // The spell goes on without its visual.
            std::fprintf(stderr, "Cannot start original VQ effect %u (command=%u, status=%d)\n",
                         unsigned(program), unsigned(e->code), int(g_BattleEffectPmSlot));
            g_BattleEffectPmSlot = -1;
        }
    }
    // Codes 394, 395 and 397 (index 10) sound at the target; the rest sound at the player, as do
    // these when there is no target.
    const bool at_target = e->code == 394 || e->code == 395 || t == kSpellAtTargetType;
    const FieldActor *where = at_target && target ? target : p;
    const int32_t x = at_target && target ? where->render.top_point[0] : where->position.vx >> 16;
    const int32_t y = at_target && target ? where->render.top_point[1] : where->position.vy >> 16;
    const int32_t z = at_target && target ? where->render.top_point[2] : where->position.vz >> 16;
    Orvo_SendPositionalCmdStereo(g_BattleActionSoundIds[t], 0, x, y, z);
    g_GameStateBlock |= BATTLE_PLAYER_SCRIPTS_ONLY;
    r->status &= ~STATUS_COMMAND_GIVEN;
}

bool EffectBusy(void)
{
    int32_t state = 0;
    // A failed query counts as finished, so a spell whose program is gone does not wait for it.
    if (Pm_SetGetState(g_BattleEffectPmSlot, 1, intptr_t(&state)) < 0) return false;
    return state == PM_CREATED || state == PM_RUNNING;
}

// The transformation attack ended: its targets recoil once each and every
// enemy attack in progress is finished.
void EndTransformation(FieldActor *p, CombatRecord *r)
{
    r->energy = 0;
    p->flags &= ~ACTOR_ANIM_FROZEN;
    // The strikes' entries lie just behind the index. With seven strikes and index 9 they are
    // entries 2 to 8; a smaller index is held at 0.
    const int first =
        g_BattleActionIndex > BATTLE_EZU_STRIKES ? g_BattleActionIndex - BATTLE_EZU_STRIKES : 0;
    for (int i = first; i < g_BattleActionIndex; ++i) {
        FieldActor *a = g_BattleActionQueue[i].target;
        bool seen = false;
        for (int j = first; j < i; ++j)
            seen = seen || g_BattleActionQueue[j].target == a;
        if (a && a != p && a->combat_record && !seen) Battle_UpdateEntityFacing(a);
    }
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        EnemyCombatRecord *e = BattleAction_EnemyOf(a);
        if (!e || !e->current) continue;
        e->current->state = 4;
        e->flags &= ~ENEMY_HOLD_MASK;
    }
    r->status &= ~STATUS_TRANSFORMING;
    Battle_HaltOnPositiveX();
}

void StepEnergyShot(FieldActor *p, CombatRecord *r, BattleActionEntry *e)
{
    TurnTo(p, e->target);
    // Runs the ordinary aim and fire steps. STATUS_ENERGY_SHOT keeps the muzzle module and shot
    // sound silent and stops a burst weapon from spreading the hit.
    Battle_StepCharacterAction(e);
    if (EffectBusy()) return;
    // Without its visual the shot still plays out before the spell ends.
    if (g_BattleEffectPmSlot < 0 && (InAim(p) || InFire(p) || g_BattleHitPending)) return;
    r->energy = 0;
    p->flags &= ~ACTOR_ANIM_FROZEN;
    g_GameStateBlock &= ~uint32_t(BATTLE_PLAYER_SCRIPTS_ONLY);
    r->status &= ~STATUS_ENERGY_SHOT;
    r->status |= STATUS_COMMAND_GIVEN;
    Battle_HaltOnPositiveX();
}

void FinishSpell(FieldActor *p, CombatRecord *r, BattleActionEntry *e)
{
    // Once the pose has ended the player goes idle, so later calls pass this block and wait only
    // for the effect program.
    if (p->action == kActionCastPose) {
        if (!BattleAction_PoseEnded(p)) return;
        BattleAction_SetIdle(p, r);
    }
    if (e->code != kCodeAllSpell && EffectBusy()) return;
    r->status |= STATUS_COMMAND_GIVEN;
    Battle_ApplySpellEffect(e->code - BATTLE_CODE_SPELL, e->target);
    // The index stays put for the all-targets spell; its strikes are stepped by
    // Battle_StepEzuAction while STATUS_TRANSFORMING is set.
    if (e->code == kCodeAllSpell) return;
    g_BattleActionIndex++;
    KeepScriptsPausedForNext(p);
    // One call covers however many shots are still queued, so the search stops at the first.
    for (int i = g_BattleActionIndex; i < g_BattleActionQueueCount; ++i)
        if (IsShot(&g_BattleActionQueue[i])) {
            Battle_DispatchEntityEffect();
            break;
        }
}

} // namespace

WeaponCombatBlock &BattleWeapon_Of(CombatRecord *r)
{
    static WeaponCombatBlock none;
    if (r && r->weapon_block) return *static_cast<WeaponCombatBlock *>(r->weapon_block);
    // Cleared on every such call, so anything a caller wrote into the shared empty block is gone
    // for the next one. Do not keep this reference as if it belonged to one record.
    none = {};
    return none;
}

const WeaponCombatBlock &BattleWeapon_Of(const CombatRecord *r)
{
    return BattleWeapon_Of(const_cast<CombatRecord *>(r));
}

void BattleAction_SetIdle(FieldActor *p, const CombatRecord *r)
{
    Entity_SetActionMode(p, r->actions[0]);
}

// Null for the player and for any actor using g_EzuBattleState: their records are CombatRecords,
// and the cast below would misread them.
EnemyCombatRecord *BattleAction_EnemyOf(const FieldActor *a)
{
    if (!a || a == g_PlayerEntity || a->combat_record == &g_EzuBattleState) return nullptr;
    return static_cast<EnemyCombatRecord *>(a->combat_record);
}

// Works for both record types. An actor without a record counts as dead.
bool BattleAction_Alive(const FieldActor *a)
{
    if (!a || !a->combat_record) return false;
    if (const EnemyCombatRecord *e = BattleAction_EnemyOf(a)) return e->hp >= 1;
    return static_cast<const CombatRecord *>(a->combat_record)->hp >= 1;
}

void BattleAction_Mark(FieldActor *target)
{
    EnemyCombatRecord *e = BattleAction_EnemyOf(target);
    if (!e) return;
    if (g_EvasionOutcome[0] == kHitLanded) {
        const WeaponCombatBlock &w = BattleWeapon_Of(Battle_PlayerRecord());
        // The old hit bits are cleared first, or they would mix with the new ones. Type 5 becomes
        // 0x28000 in bits 15-17, and the weapon's kind class goes in from bit 18.
        e->flags &= ~(ENEMY_HIT_STATE | ENEMY_KIND_CLASS | kHitKindMask);
        e->flags |= kHitStatePending | BattleWeapon_KindClass(w) << kKindClassShift |
                    uint32_t(g_EvasionOutcome[1] & 7) << kHitKindShift;
    } else if (g_EvasionOutcome[0] == kHitMiss) {
        // The miss number rises from above the enemy.
        e->number_value = -1;
        e->number_timer = kMissNumberFrames;
        // base_screen packs x in the low half and y in the high half: 0x00780050 gives x 80 and y
        // 120, and the number starts at y 100.
        e->number_x = int16_t(target->render.base_screen & 0xFFFF);
        e->number_y = int16_t(int16_t(target->render.base_screen >> 16) - kMissNumberRise);
    }
}

void Battle_UpdatePlayerTurn(void)
{
    FieldActor *p = g_PlayerEntity;
    CombatRecord *r = Battle_PlayerRecord();
    BattleActionEntry *e = Current();
    if (!p || !r || !e) return;
    FieldActor *target = e->target;
    if (p->action == kActionReload) {
        if (BattleAction_PoseEnded(p)) SetAim(p, r, target);
        return;
    }
    // With a dead target no aim starts, so an idle player falls through to the step below, which
    // drops the entry.
    if ((r->status & STATUS_COMMAND_GIVEN) && BattleAction_Alive(target)) {
        SetAim(p, r, target);
        r->status &= ~STATUS_COMMAND_GIVEN;
    }
    TurnTo(p, target);
    if (Battle_StepCharacterAction(e) != 1) return;
    const WeaponCombatBlock &w = BattleWeapon_Of(r);
    const BattleActionEntry *next = Next();
    // Changing targets costs the extra wait [3]. This reads the index before it advances, though
    // StepFired may already have moved it past a dead target.
    if ((next && next->target != target) || !BattleAction_Alive(target)) {
        g_BattleActionAnimModes[1] =
            uint8_t(g_BattleActionAnimModes[1] + g_BattleActionAnimModes[3]);
        if (BattleWeapon_Rounds(w) && target) Battle_StartEnemyAttackEffect(target);
    }
    if (++g_BattleActionIndex >= g_BattleActionQueueCount) StopShotModules(w);
}

int Battle_StepCharacterAction(BattleActionEntry *entry)
{
    FieldActor *p = g_PlayerEntity;
    CombatRecord *r = Battle_PlayerRecord();
    if (!p || !r || !entry) return 0;
    WeaponCombatBlock &w = BattleWeapon_Of(r);
    if (InAim(p)) {
        if (!BattleAction_AtLastFrame(p)) return 0;
        // The waits run one after the other, one count per call: with 2 and 3 the pose holds for
        // five calls and the sixth fires.
        for (uint8_t *wait : {&g_BattleActionAnimModes[0], &g_BattleActionAnimModes[1]}) {
            if (!*wait) continue;
            --*wait;
            p->flags |= ACTOR_ANIM_FROZEN;
            return 0;
        }
        g_BattleHitTimer = 0;
        // Refilled at the moment of firing, so it spaces the next shot of the run.
        g_BattleActionAnimModes[1] = w.anim_values[1];
        SetFire(p, r, entry->target);
        p->flags &= ~ACTOR_ANIM_FROZEN;
        g_BattleRemainingActions = uint8_t(PerCommand(w));
        Battle_FinalizeAttackResult();
        return 0;
    }
    if (InFire(p)) {
        if (!BattleAction_PoseEnded(p)) return 0;
        return StepFired(p, r, w, entry);
    }
    // The player was interrupted: the entry is dropped.
    if (entry->code != kCodeEnergyShot) {
        // The index moves here and 0 is returned, so the caller does not advance a second time. An
        // energy shot keeps its entry.
        g_BattleActionIndex++;
        if (g_BattleActionIndex >= g_BattleActionQueueCount && g_BattleAttackPmSlot >= 0)
            StopShotModules(w);
    }
    return 0;
}

void Battle_FinalizeAttackResult(void)
{
    FieldActor *p = g_PlayerEntity;
    CombatRecord *r = Battle_PlayerRecord();
    if (!p || !r) return;
    WeaponCombatBlock &w = BattleWeapon_Of(r);
    // A melee swing uses no rounds and cannot come up empty.
    if (w.kind == BATTLE_WEAPON_MELEE) {
        g_BattleHitPending = 1;
        Battle_PlaySoundAt(kSoundMeleeSwing, p, false);
        return;
    }
    const uint32_t rounds = BattleWeapon_Rounds(w);
    if (!rounds) {
        g_BattleHitPending = 0;
        Battle_PlaySoundAt(kSoundEmptyClick, p, false);
        return;
    }
    g_BattleHitPending = 1;
    if (!(r->status & STATUS_ENERGY_SHOT)) {
        SendModule(g_BattleAttackPmSlot, 1);
        PlayRegistered(kRegisteredShot, p);
    }
    // Replaces just the loaded count and keeps the other bits of the word. The count is at least 1
    // here, so it cannot wrap.
    w.rounds = (w.rounds & ~BATTLE_ROUNDS_LOADED) | (rounds - 1);
}

void Battle_ResolveHitOnTimer(void)
{
    const CombatRecord *r = Battle_PlayerRecord();
    if (!r) return;
    const WeaponCombatBlock &w = BattleWeapon_Of(r);
    g_BattleHitTimer++;
    // The timer restarts when the fire pose begins, so a weapon value of 5 resolves the hit on the
    // fifth call.
    if (g_BattleHitTimer != w.anim_value4) return;
    // The target is looked up when the hit lands, so the index must still point at the entry that
    // fired.
    const BattleActionEntry *e = Current();
    FieldActor *target = e ? e->target : nullptr;
    if (w.kind == BATTLE_WEAPON_SPREAD) {
        if (target) ResolveSpread(target);
    } else if (w.kind == BATTLE_WEAPON_MELEE) {
        if (target) ResolveMelee(target, w);
    } else if (Targeting(w) == kTargetingBurst && !(r->status & STATUS_ENERGY_SHOT)) {
        ResolveBurst();
    } else if (target) {
        TestAndMark(target, 0);
    }
    // Cleared even when there was no target to test.
    g_BattleHitPending = 0;
    g_BattleHitTimer = 0;
}

void Battle_ApplyPlayerHit(void)
{
    FieldActor *p = g_PlayerEntity;
    CombatRecord *r = Battle_PlayerRecord();
    const BattleActionEntry *e = Current();
    if (!p || !r || !e) return;
    // The first call starts the pose and pauses the field scripts; later calls wait for the pose
    // to end, and only then is the item used.
    if (r->status & STATUS_COMMAND_GIVEN) {
        Entity_SetActionMode(p, kActionItemPose);
        Battle_PlaySoundAt(kSoundItemPose, p, false);
        g_GameStateBlock |= BATTLE_PLAYER_SCRIPTS_ONLY;
        r->status &= ~STATUS_COMMAND_GIVEN;
        return;
    }
    if (!BattleAction_PoseEnded(p)) return;
    FinishCommand(p, r);
    // Codes 3 to 386 become item numbers 0 to 383.
    Battle_ApplyDamage(e->code - BATTLE_CODE_ITEM);
    Scene_LoadRoomAssets(kItemEffectProgram, p);
    g_BattleActionIndex++;
    KeepScriptsPausedForNext(p);
}

void Battle_AdvancePhase(void)
{
    FieldActor *p = g_PlayerEntity;
    CombatRecord *r = Battle_PlayerRecord();
    BattleActionEntry *e = Current();
    if (!p || !r || !e) return;
    if (g_BattleLiveEnemyCount == 0) {
        // Nothing is left to cast on: the items still queued go back.
        Battle_FlushScriptSounds();
        return;
    }
    // Tested before the two running states, because a raised flag means the current entry has yet
    // to start.
    if (r->status & STATUS_COMMAND_GIVEN) return StartSpell(p, r, e);
    if (r->status & STATUS_TRANSFORMING) {
        // A result of 1 ends the strikes; until then the spell stays in this state.
        if (Battle_StepEzuAction() == 1) EndTransformation(p, r);
        return;
    }
    if (r->status & STATUS_ENERGY_SHOT) return StepEnergyShot(p, r, e);
    FinishSpell(p, r, e);
}
