// The transformation attack: the player fades into the transformed model,
// warps in front of each queued target and strikes it, then warps back and
// turns into the normal player again. One step a frame.
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_action.h"
#include "game/gameplay/battle/battle_action_common.h"
#include "game/gameplay/battle/battle_react.h"
#include "game/runtime/actors/combat_records.h"
#include "game/render/entity_draw.h"
#include "game/render/render_object.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/player_model.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/libgte.h"

// Runs one attack as a table of step functions: each call of Battle_StepEzuAction rebuilds a small
// context from the player and the current queue entry, then calls the step that g_EzuActionStep
// selects. A step returns 0 while it waits, and moves the index on once its fade, pose, load or
// timer is done. What must last between calls lives in globals: the step, the timer, the strike
// count and the saved position and rotation. Strike and NextTarget jump back by literal index to
// reach further queue entries, and Finish alone returns 1.
const uint8_t g_EzuStrikeEffectIds[5] = {111, 110, 110, 113, 112};

// Shared by all the waiting steps, so a step has to load it before the step that counts it down
// runs.
int16_t g_EzuActionTimer;
// Strikes done so far in this attack, over all targets; it selects the poses and the effect of the
// next strike.
uint8_t g_EzuAttackStep;
int32_t g_EzuSavedPos[3];
int16_t g_EzuSavedRotation[3];
uint8_t g_BattleCrossFlashStop;

namespace
{

constexpr int kWarpSound = 1206;
constexpr int kStrikeEffect = 110;
constexpr int kEnterProgram = 107;
constexpr int kTransformProgram = 108;
constexpr int kGatherProgram = 109;
constexpr int kLeaveProgram = 114;
constexpr uint32_t kMoveLockBattleWalk = 0x4;
constexpr uint32_t kHitKindStrike = 2;

enum { kLoadTransformed = 1, kLoadNormal = 0 };

// Everything one step works on.
struct EzuContext {
    FieldActor *player;
    CombatRecord *record;
    FieldActor *target; // the entry's target, or null
};

using EzuStep = int (*)(EzuContext &c);

RenderObject *Overlay(void)
{
    return &g_GameState.player_overlay;
}

// A render object is busy while its fade-out or fade-in runs. An overlay
// without a model is never drawn, so its fade never ends: it is not waited for.
bool FadeBusy(const RenderObject *ro)
{
    if (ro == Overlay() && !ro->model) return false;
    return (ro->flags & (RENDER_FLAG_FADE_OUT | RENDER_FLAG_FADE_IN)) != 0;
}

void Fade(RenderObject *ro, uint16_t flag, int rate)
{
    // Only starts the fade. The flag stays set while the fade runs, and FadeBusy reads it in later
    // steps.
    Anim_SetInterpRate(ro, rate);
    ro->flags |= flag;
}

// Counts the timer down: true once it has run out.
bool TimerDone(void)
{
    // Counts before it tests, so a timer of 30 is done on the 30th call. It stops at 0, and later
    // calls go on returning true.
    if (g_EzuActionTimer > 0) --g_EzuActionTimer;
    return g_EzuActionTimer <= 0;
}

int Next(int ret = 0)
{
    // The new step runs at the next call, not in this one; HoldTransformed is the exception and
    // calls its successor itself.
    g_EzuActionStep++;
    return ret;
}

void PlayWarp(const FieldActor *p)
{
    Battle_PlaySoundAt(kWarpSound, p, false);
}

int Begin(EzuContext &c)
{
    FieldActor *p = c.player;
    Scene_InitEntityPlayer(kLoadTransformed);
    // Saved before the first warp overwrites them: Warp measures its angles from this position,
    // and WarpBack returns the player to it. The indexing relies on the three coordinates lying
    // next to each other.
    for (int i = 0; i < 3; ++i)
        g_EzuSavedPos[i] = (&p->position.vx)[i];
    g_EzuSavedRotation[0] = p->rotation.vx;
    g_EzuSavedRotation[1] = p->rotation.vy;
    g_EzuSavedRotation[2] = p->rotation.vz;
    g_EzuAttackStep = 0;
    g_FieldMoveLock &= ~kMoveLockBattleWalk;
    p->flags |= ACTOR_NO_FLOOR;
    Fade(&p->render, RENDER_FLAG_FADE_OUT, 30);
    Fade(Overlay(), RENDER_FLAG_FADE_OUT, 30);
    Pm_StopLowerHalf();
    g_BattleEffectPmSlot = Scene_LoadRoomAssets(kEnterProgram, p);
    return Next();
}

int WaitFadedOut(EzuContext &c)
{
    // The load is asked for on each call while the fade runs, so it can progress meanwhile. Its
    // result counts only in the next step, which waits for 0.
    Scene_InitEntityPlayer(kLoadTransformed);
    if (FadeBusy(&c.player->render) || FadeBusy(Overlay())) return 0;
    return Next();
}

int AppearTransformed(EzuContext &c)
{
    if (Scene_InitEntityPlayer(kLoadTransformed) != 0) return 0;
    FieldActor *p = c.player;
    Entity_SetActionMode(p, 5);
    p->flags |= ACTOR_ANIM_FROZEN;
    Fade(&p->render, RENDER_FLAG_FADE_IN, 30);
    Scene_LoadRoomAssets(kTransformProgram, p);
    g_EzuActionTimer = 30;
    return Next();
}

int Gather(EzuContext &c)
{
    if (!BattleAction_AtLastFrame(c.player)) return 0;
    // Stops every other actor that has a combat record, so the rest of the fight stands still
    // during the strikes.
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (a != c.player && a->combat_record) Battle_StopMotion(a);
    Pm_Stop(g_BattleEffectPmSlot, c.player, 0);
    Scene_LoadRoomAssets(kGatherProgram, c.player);
    return Next();
}

int HoldTransformed(EzuContext &c)
{
    if (--g_EzuActionTimer > 0) return 0;
    c.player->flags &= ~ACTOR_ANIM_FROZEN;
    // Moves on by hand and runs Gather in the same call. If the pose is not at its last frame yet,
    // Gather returns 0 and is tried again as its own step.
    g_EzuActionStep++;
    return Gather(c);
}

int VanishToWarp(EzuContext &c)
{
    Entity_SetActionMode(c.player, 6);
    Fade(&c.player->render, RENDER_FLAG_FADE_OUT, 15);
    return Next();
}

// Lands the player in front of the target, on the side it came from,
// facing it.
int Warp(EzuContext &c)
{
    FieldActor *p = c.player;
    if (FadeBusy(&p->render)) return 0;
    const FieldActor *t = c.target;
    const EnemyCombatRecord *e = BattleAction_EnemyOf(t);
    int32_t reach = p->render.radius;
    int16_t facing = 0;
    if (e) {
        // The enemy's reach field counts tenths of its radius: with a field of 15 and a radius of
        // 100, 150 is added to the player's own radius.
        reach += int32_t((e->resistances & RESIST_REACH_MASK) >> RESIST_REACH_SHIFT) *
                 t->render.radius / 10;
        // Taken from the saved position, not the current one, because after the first target the
        // player stands wherever the last warp put it.
        facing = Battle_CalcAngleToTarget(&t->render, g_EzuSavedPos);
    }
    p->rotation.vy = facing;
    if (t) {
        // The sine and cosine have 4096 as 1.0, hence the shift by 12; the factor 65536 turns
        // whole units into 16.16 fixed point. Height is left as it was. Without a target the
        // player stays in place.
        p->position.vx = (t->render.top_point[0] + (reach * rsin(facing) >> 12)) * 65536;
        p->position.vz = (t->render.top_point[2] + (reach * rcos(facing) >> 12)) * 65536;
    }
    // Makes both positions equal, so the jump does not count as a distance travelled in one frame.
    p->previous_position = p->position;
    PlayWarp(p);
    g_EzuActionTimer = 30;
    return Next();
}

int AppearAtTarget(EzuContext &c)
{
    FieldActor *p = c.player;
    if (BattleAction_PoseEnded(p)) {
        Entity_SetActionMode(p, 7);
        // Starts the pose halfway: a last frame of 20 gives 10.0 in 16.16 fixed point. If the pose
        // ends before the timer does, it starts from the middle again.
        p->frame = int32_t(uint32_t(p->last_frame) << 16) / 2;
    }
    if (!TimerDone()) return 0;
    Fade(&p->render, RENDER_FLAG_FADE_IN, 15);
    return Next();
}

int WindUp(EzuContext &c)
{
    if (!BattleAction_PoseEnded(c.player)) return 0;
    c.player->render.flags |= RENDER_FLAG_REBUILD_THIS;
    // Each strike has two poses, wind-up and blow: the first uses modes 8 and 9, the seventh 20
    // and 21.
    Entity_SetActionMode(c.player, uint16_t(8 + 2 * g_EzuAttackStep));
    return Next();
}

int Strike(EzuContext &c)
{
    if (!BattleAction_PoseEnded(c.player)) return 0;
    Entity_SetActionMode(c.player, uint16_t(9 + 2 * g_EzuAttackStep));
    g_EvasionOutcome[0] = 1;
    g_EvasionOutcome[1] = kHitKindStrike;
    BattleAction_Mark(c.target);
    const int s = g_EzuAttackStep;
    // The table covers the third to seventh strikes, so the count of earlier strikes, 2 to 6, maps
    // to entries 0 to 4. The first two use the default effect.
    Scene_LoadRoomAssets(s >= 2 && s <= 6 ? g_EzuStrikeEffectIds[s - 2] : kStrikeEffect, c.target);
    g_EzuAttackStep++;
    const int next = g_BattleActionIndex + 1;
    if (g_EzuAttackStep < BATTLE_EZU_STRIKES && next < g_BattleActionQueueCount &&
        g_BattleActionQueue[next].target == c.target) {
        g_BattleActionIndex++;
        // Back to WindUp: the next entry has the same target, so the player strikes again without
        // a warp.
        g_EzuActionStep = 8;
        return 0;
    }
    return Next();
}

int NextTarget(EzuContext &c)
{
    FieldActor *p = c.player;
    if (!BattleAction_PoseEnded(p)) return 0;
    Entity_SetActionMode(p, 7);
    //! A queue shorter than the seven strikes ends the attack at its last entry.
    if (g_EzuAttackStep < BATTLE_EZU_STRIKES &&
        g_BattleActionIndex + 1 < g_BattleActionQueueCount) {
        g_BattleActionIndex++;
        // Back to VanishToWarp, with the index already on the entry whose target Warp will read.
        g_EzuActionStep = 5;
        return 0;
    }
    Fade(&p->render, RENDER_FLAG_FADE_OUT, 15);
    return Next();
}

int WarpBack(EzuContext &c)
{
    FieldActor *p = c.player;
    if (FadeBusy(&p->render)) return 0;
    for (int i = 0; i < 3; ++i)
        (&p->position.vx)[i] = g_EzuSavedPos[i];
    p->previous_position = p->position;
    p->rotation.vx = g_EzuSavedRotation[0];
    p->rotation.vy = g_EzuSavedRotation[1];
    p->rotation.vz = g_EzuSavedRotation[2];
    PlayWarp(p);
    g_EzuActionTimer = 30;
    return Next();
}

int AppearBack(EzuContext &c)
{
    if (!TimerDone()) return 0;
    Entity_SetActionMode(c.player, 7);
    Fade(&c.player->render, RENDER_FLAG_FADE_IN, 30);
    g_BattleCrossFlashStop = 1;
    g_EzuActionTimer = 15;
    return Next();
}

int Land(EzuContext &c)
{
    // The timer is tested first so that it counts on every call, also while the pose still plays.
    if (!TimerDone() || !BattleAction_PoseEnded(c.player)) return 0;
    Entity_SetActionMode(c.player, 4);
    return Next();
}

int Release(EzuContext &c)
{
    FieldActor *p = c.player;
    if (!BattleAction_AtLastFrame(p)) return 0;
    p->flags |= ACTOR_ANIM_FROZEN;
    Fade(&p->render, RENDER_FLAG_FADE_OUT, 15);
    Scene_LoadRoomAssets(kLeaveProgram, p);
    return Next();
}

int RestorePlayer(EzuContext &c)
{
    FieldActor *p = c.player;
    // The order matters: the normal model is not asked for until the fade-out has ended, so the
    // swap does not start while the transformed figure is still visible.
    if (FadeBusy(&p->render) || Scene_InitEntityPlayer(kLoadNormal) != 0) return 0;
    BattleAction_SetIdle(p, c.record);
    g_FieldMoveLock |= kMoveLockBattleWalk;
    // Undoes what Begin and Release set; the walk lock that Begin cleared is set again just above.
    p->flags &= ~(ACTOR_ANIM_FROZEN | ACTOR_NO_FLOOR);
    Fade(&p->render, RENDER_FLAG_FADE_IN, 30);
    Fade(Overlay(), RENDER_FLAG_FADE_IN, 30);
    g_EzuActionTimer = 15;
    return Next();
}

int Finish(EzuContext &)
{
    if (--g_EzuActionTimer > 0) return 0;
    g_GameStateBlock &= ~uint32_t(BATTLE_PLAYER_SCRIPTS_ONLY);
    // Steps past the last entry struck; the strikes before it moved the index themselves.
    g_BattleActionIndex++;
    return 1;
}

// The order is the sequence of the attack. Strike and NextTarget jump to entries 8 and 5 by
// number, so adding or moving a step means changing those numbers too.
constexpr EzuStep kSteps[] = {
    Begin,
    WaitFadedOut,
    AppearTransformed,
    HoldTransformed,
    Gather,
    VanishToWarp,
    Warp,
    AppearAtTarget,
    WindUp,
    Strike,
    NextTarget,
    WarpBack,
    AppearBack,
    Land,
    Release,
    RestorePlayer,
    Finish,
};
static_assert(sizeof kSteps / sizeof kSteps[0] == 17);

} // namespace

int Battle_StepEzuAction(void)
{
    FieldActor *p = g_PlayerEntity;
    CombatRecord *r = Battle_PlayerRecord();
    if (!p || !r || g_EzuActionStep < 0 ||
        g_EzuActionStep >= int32_t(sizeof kSteps / sizeof kSteps[0]))
        return 0;
    EzuContext c = {p, r, nullptr};
    // Past the end of the queue the target stays null, and the steps still run.
    if (g_BattleActionIndex < g_BattleActionQueueCount)
        c.target = g_BattleActionQueue[g_BattleActionIndex].target;
    return kSteps[g_EzuActionStep](c);
}
