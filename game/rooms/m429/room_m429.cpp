// Scene room 429's grab class, module statics, reset and configure hooks.
#include "game/rooms/m429/room_m429.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_record.h"
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/render/geom_calls.h"
#include "game/render/view_state.h"
#include "game/rooms/lib/room_controller.h"
#include "game/rooms/lib/room_lib.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/collision.h"

// Lets the owning actor seize the player, hold them against its hand and let go, and keeps the
// values that the room's effects share. The class's update slot runs the instance's current step,
// and a step hands over by replacing that pointer: wait for action 16, test the hand's reach, then
// either hold the player through the owner's actions or wait out a miss. Progress goes out through
// a script word. The routes out meet in End, which requests the stop and frees a player who is
// still held.
int32_t g_SceneE19BlastGlow;
int16_t g_SceneE19HomingBurstParams[2];
int16_t g_SceneE19SpinRayOrigin[3];
int16_t g_SceneE19OrbitTrailCenter[3];
FieldFxModel *g_SceneE19BlastModel0, *g_SceneE19BlastModel1, *g_SceneE19BlastModel2,
    *g_SceneE19BlastModel3, *g_SceneE19BlastModel4;

namespace
{

const Matrix g_SceneE19GrabIdentityMatrix = {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, {0, 0, 0}};
const SVector g_SceneE19GrabAngles = {3840, 3072, 0, 0};
const int32_t g_SceneE19GrabPlayerTranslation[3] = {176, 320, -48};

// pinned is set exactly while the player hangs from the hand, and End relies on it to know whether
// there is anyone to let go.
struct SceneE19Grab {
    PmInstance header;  // 0
    RoomStep step;      // 16 first: RoomLib_UpdateCallback calls it
    RoomScriptWord out; // 24
    Matrix grab;        // the player's matrix relative to the hand while held
    int32_t grab_x;
    int32_t grab_z;
    uint8_t pinned;
};
static_assert(sizeof(SceneE19Grab) <= PM_SMALL_SLOT_BYTES, "the grab fits a small slot");

enum {
    kWindUp = 12,
    kSqueeze = 13,
    kSeize = 16,
    kPlayerBusy = 17, // player modes above this cannot be seized
    kLastMissFrame = 11,
    kFirstGrabFrame = 4,
    kReach = 319,
    kHand = 11,
    kAttachRelative = 4,
    kMissEndFrame = 38,
    kLifeEnds = 1000000,
};

// Values of the script word: 1 from configuring, 2 once the seize has played out, 3 on a miss, 4
// when the owner's hp is at or below kLifeEnds, 0 when over. A miss shows 3 first and 0 later.
enum : int32_t {
    kOut = 1,
    kOutHeld = 2,
    kOutMissed = 3,
    kOutWeakened = 4,
    kOutOver = 0,
};

SceneE19Grab *Grab(PmInstance *instance)
{
    return reinterpret_cast<SceneE19Grab *>(instance);
}

int PlayerHp(void)
{
    const FieldActor *p = g_PlayerEntity;
    return p && p->combat_record ? static_cast<const CombatRecord *>(p->combat_record)->hp : 0;
}

bool HasPlayerRecord(void)
{
    return g_PlayerEntity && g_PlayerEntity->combat_record;
}

// Clears pinned before the null check, so the hold counts as over even if the player is gone.
void PutDown(SceneE19Grab *g)
{
    g->pinned = 0;
    FieldActor *p = g_PlayerEntity;
    if (!p) return;
    p->render.parent = nullptr;
    p->render.transform_mode = 0;
    RoomLib_Unhold(p);
    Entity_FindFloor(p);
    p->velocity = p->acceleration = Vector{};
    // Matching the previous position to the current one leaves no leftover movement from the hold,
    // just as the line above leaves no speed.
    p->previous_position = p->position;
    g_GeomScroll.flags |= 0x80;
}

// Ends the instance with `out`; a pinned player is let go (back to idle
// first while it lives).
void End(SceneE19Grab *g, int32_t out)
{
    RoomLib_WriteWord(&g->out, out);
    g->header.state = PM_STOP_REQUESTED;
    if (g->pinned) {
        if (PlayerHp() >= 1) Battle_ReturnToIdle();
        PutDown(g);
    }
}

// Rewrites the player's matrix and x and z on every update, so nothing else can drift them from
// the catch spot. The owner's action then picks the stage; an action outside the three known ones
// breaks the hold.
void Sequence(PmInstance *instance)
{
    SceneE19Grab *g = Grab(instance);
    FieldActor *boss = instance->owner, *p = g_PlayerEntity;
    if (!p) {
        End(g, kOutOver);
        return;
    }
    p->render.matrix = g->grab;
    p->position.vx = g->grab_x;
    p->position.vz = g->grab_z;
    if (!HasPlayerRecord() || PlayerHp() <= 0) {
        // Putting the player down first clears pinned, so End doesn't do it a second time.
        PutDown(g);
        End(g, kOutOver);
        return;
    }
    // Comparing the previous frame with the current one catches the update that crosses a frame,
    // so an event fires once even if the animation steps over the exact number.
    const int f = boss->frame >> 16, prev = boss->previous_frame >> 16;
    switch (boss->action) {
    case kWindUp:
        return;
    case kSqueeze: {
        uint8_t *trigger = RoomLib_Trigger(boss);
        if (trigger && *trigger == 1) *trigger = 2;
        if (prev <= 17 && f >= 18) {
            // Let go; the player is still kept at the grab spot until the
            // squeeze ends.
            Battle_ReturnToIdle();
            PutDown(g);
        } else if (prev <= 2 && f >= 3) {
            if (PlayerHp() >= 1) RoomLib_HitPlayer();
            RoomLib_MarkRecord(boss, ENEMY_TOUCHED_PLAYER);
        } else if (f >= boss->last_frame - 1) {
            if (trigger) *trigger = 4;
            SceneE19_GrabRelease(instance);
        }
        return;
    }
    case kSeize:
        // 0xB0000 is frame 11 and 0x280000 frame 40: the update that crosses 11 jumps to 40, and
        // the held word is written once the closing frames are reached.
        if (f >= 11 && boss->previous_frame < 0xB0000)
            boss->frame = 0x280000; // skip the rest of the seize
        else if (f >= boss->last_frame - 1)
            RoomLib_WriteWord(&g->out, kOutHeld);
        return;
    default:
        Battle_ReturnToIdle();
        PutDown(g);
        End(g, kOutOver);
        return;
    }
}

void RunAfterFrame37(PmInstance *instance)
{
    if ((instance->owner->frame >> 16) >= kMissEndFrame) End(Grab(instance), kOutOver);
}

// Checks in order: the owner's hp, then a miss, then the reach. A catch is therefore possible only
// on frames 4 to 11, and only while the player's action is 17 or lower.
void OnApproach(PmInstance *instance)
{
    SceneE19Grab *g = Grab(instance);
    FieldActor *boss = instance->owner, *p = g_PlayerEntity;
    FieldFxRecord r;
    if (FieldFx_ReadRecord(boss, &r) && r.hp <= kLifeEnds) {
        End(g, kOutWeakened);
        return;
    }
    const int f = boss->frame >> 16;
    if (!p || p->action > kPlayerBusy || f > kLastMissFrame) {
        RoomLib_WriteWord(&g->out, kOutMissed);
        g->step = RunAfterFrame37;
        return;
    }
    if (f < kFirstGrabFrame) return;
    int32_t hand[3];
    RoomLib_JointPoint(boss, kHand, hand);
    // Shifted to the 16 fraction bits of the player's position. Height stays 0 because only x and
    // z are compared.
    const Vector at = {RoomLib_Shl(hand[0], 16), 0, RoomLib_Shl(hand[2], 16), 0};
    if (FieldFx_GetDistanceXZ(&p->position, &at) > kReach) return;
    g->step = Sequence;
    Battle_BeginPlayerAction();
    p->render.parent = &boss->render;
    p->render.transform_mode = kAttachRelative;
    p->render.parent_bone = kHand;
    RoomLib_Hold(p);
    // With the hand as parent this matrix is relative to it, so the player moves with the bone.
    p->render.matrix = g->grab;
    g->pinned = 1;
    // Keeps the player's own position at the catch, not the hand's; Sequence writes it back on
    // each update.
    g->grab_x = p->position.vx;
    g->grab_z = p->position.vz;
}

void AwaitStance(PmInstance *instance)
{
    if (instance->owner && instance->owner->action == kSeize) Grab(instance)->step = OnApproach;
}

// Six configure hooks return this one address, so a write through any of them changes the level
// for all.
void *GlowLevel(void)
{
    return &g_SceneE19BlastGlow;
}

} // namespace

// Slots go by position. The update slot is the library's, which calls the record's step, so
// behaviour changes by swapping step rather than this table.
const PmClass g_SceneE19GrabClass = {
    SceneE19_GrabNop0,      SceneE19_GrabInit,    SceneE19_GrabConfigure, SceneE19_GrabNop3,
    RoomLib_UpdateCallback, SceneE19_GrabRelease, SceneE19_GrabNop6,
};

void SceneE19_ResetModule(void)
{
    g_SceneE19BlastGlow = 0;
    g_SceneE19HomingBurstParams[0] = g_SceneE19HomingBurstParams[1] = 0;
    for (int i = 0; i < 3; ++i)
        g_SceneE19SpinRayOrigin[i] = g_SceneE19OrbitTrailCenter[i] = 0;
    g_SceneE19BlastModel0 = g_SceneE19BlastModel1 = g_SceneE19BlastModel2 = nullptr;
    g_SceneE19BlastModel3 = g_SceneE19BlastModel4 = nullptr;
}

int SceneE19_GrabNop0(void)
{
    return 0;
}

int SceneE19_GrabInit(PmInstance *instance)
{
    SceneE19Grab *g = RoomLib_ClearRecord<SceneE19Grab>(instance);
    g->step = AwaitStance;
    instance->arg_b = 255;
    Matrix turn;
    RotMatrixYXZ(&g_SceneE19GrabAngles, &turn);
    // Only the rotation comes from the product, so the offset from the hand is filled in
    // separately below.
    MulMatrix0(&g_SceneE19GrabIdentityMatrix, &turn, &g->grab);
    for (int i = 0; i < 3; ++i)
        g->grab.t[i] = g_SceneE19GrabPlayerTranslation[i];
    return 0;
}

int SceneE19_GrabConfigure(PmInstance *instance, int mode, int command, intptr_t x, intptr_t,
                           intptr_t)
{
    // Only command 25 in mode 1 is acted on: it registers x as the word later reports go to,
    // starting at 1.
    if (command == 25 && mode == 1) RoomLib_KeepWord(&Grab(instance)->out, x, kOut);
    return 0;
}

int SceneE19_GrabNop3(PmInstance *)
{
    return 0;
}

int SceneE19_GrabRelease(PmInstance *instance)
{
    End(Grab(instance), kOutOver);
    return 0;
}

int SceneE19_GrabNop6(void)
{
    return 0;
}

void *SceneE19_BlastConfigure(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return GlowLevel();
}
void *SceneE19_EmberFlareConfigure(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return GlowLevel();
}
void *SceneE19_OrbitTrailConfigure(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return GlowLevel();
}
void *SceneE19_GlintRibbonConfigure(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return GlowLevel();
}
void *SceneE19_TwinGlowConfigure(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return GlowLevel();
}
void *SceneE19_JitterSparkConfigure(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return GlowLevel();
}

// Keeps the second and third arguments, cut to 16 bits, and returns the stored pair; the next call
// overwrites it.
void *SceneE19_SetHomingBurstParams(intptr_t, intptr_t b, intptr_t c, intptr_t)
{
    g_SceneE19HomingBurstParams[0] = int16_t(b);
    g_SceneE19HomingBurstParams[1] = int16_t(c);
    return g_SceneE19HomingBurstParams;
}
