// The room grab class.
#include "game/rooms/lib/room_grab.h"

#include "game/effects/fx_geometry.h"
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/combat_fields.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/render/render_object.h"
#include "game/render/view_state.h"
#include "game/rooms/lib/room_controller.h"
#include "game/rooms/lib/room_lib.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/collision.h"

namespace
{

// Laid over the instance's own slot, so `header` must stay first for the cast in Grab, and `step`
// must follow it directly because RoomLib_UpdateCallback reads the handler at `instance + 1`.
struct RoomGrab {
    PmInstance header;  // 0
    RoomStep step;      // 16 first: RoomLib_UpdateCallback calls it
    RoomScriptWord out; // 24
    RoomActorRef hand;  // 48
    // The player's x and z in 16.16 at the moment of the catch; Hold writes them back every frame.
    int32_t grab_x;
    int32_t grab_z;
    // 1 from the catch until PutDown; tells RoomEffect_GrabRelease whether there is a player to
    // free.
    uint8_t pinned;
};
static_assert(sizeof(RoomGrab) <= PM_SMALL_SLOT_BYTES, "the grab fits a small slot");

// Mixed kinds: the first three are compared with the monster's action, kPlayerBusy with the
// player's. The catch window is frames 8 to 14 inclusive. kHandEntry serves as animation entry and
// parent bone, while kAttachJoint is stored as the transform mode.
enum {
    kSeize = 16,
    kSqueeze = 7,
    kHoldMode = 6,
    kPlayerBusy = 18,
    kFirstFrame = 8,
    kLastFrame = 14,
    kHandEntry = 6,
    kReach = 255,
    kAttachJoint = 4,
};

RoomGrab *Grab(PmInstance *instance)
{
    return reinterpret_cast<RoomGrab *>(instance);
}

int Frame(const FieldActor *a)
{
    return a->frame >> 16;
}

int Previous(const FieldActor *a)
{
    return a->previous_frame >> 16;
}

// A missing player or record counts as 0, which the callers treat as dead.
int PlayerHp(void)
{
    return g_PlayerEntity && g_PlayerEntity->combat_record
               ? static_cast<CombatRecord *>(g_PlayerEntity->combat_record)->hp
               : 0;
}

// The hold matrix: a rotation by 3072 about z.
Matrix HoldMatrix(int32_t tx, int32_t ty, int32_t tz)
{
    // 3072 of 4096 is three quarters of a turn, so c is 0 and s is -4096.
    const int16_t c = int16_t(rcos(3072)), s = int16_t(rsin(3072));
    return Matrix{{{c, int16_t(-s), 0}, {s, c, 0}, {0, 0, 4096}}, {tx, ty, tz}};
}

// The hand point in whole units: 1, or 0 when no hand (or hand point) is there.
int HandPoint(RoomGrab *g, int32_t out[3])
{
    FieldActor *hand = RoomLib_BoundActor(&g->hand);
    return hand && Render_FindAnimEntry(&hand->render, kHandEntry, out);
}

// Undoes what StartOnProximity set up. `pinned` is cleared even without a player, so a
// RoomEffect_GrabRelease that follows does not repeat the put-down.
void PutDown(RoomGrab *g)
{
    FieldActor *p = g_PlayerEntity;
    g->pinned = 0;
    if (!p) return;
    p->render.parent = nullptr;
    p->render.transform_mode = 0;
    RoomLib_Unhold(p);
    int32_t at[3];
    // With no hand point the player stays where Hold kept them.
    if (HandPoint(g, at)) {
        p->position.vx = RoomLib_Shl(at[0], 16);
        p->position.vy = at[1];
        p->position.vz = RoomLib_Shl(at[2], 16);
        Entity_FindFloor(p);
    }
    p->velocity = p->acceleration = Vector{};
    // Makes the jump to the hand leave no difference between the previous and current position.
    p->previous_position = p->position;
    g_GeomScroll.flags |= 0x80;
}

// Runs once per frame after the catch. Inside the switch a `return` keeps the hold going; a
// `break` falls to the shared ending at the bottom.
void Hold(PmInstance *instance)
{
    RoomGrab *g = Grab(instance);
    FieldActor *monster = instance->owner, *p = g_PlayerEntity;
    if (!p) {
        RoomEffect_GrabRelease(instance);
        return;
    }
    // Rebuilt from scratch each frame, so the 5120 / 4096 = 1.25 scale does not build up.
    Matrix m = HoldMatrix(256, -32, -192);
    const Vector scale = {5120, 5120, 5120, 0};
    ScaleMatrix(&m, &scale);
    p->render.matrix = m;
    p->position.vx = g->grab_x;
    p->position.vz = g->grab_z;
    const int f = Frame(monster), prev = Previous(monster);
    if (monster->combat_record && Battle_GetEnemyContextField(monster, 44) > 0) {
        if (PlayerHp() <= 0) {
            PutDown(g);
            RoomEffect_GrabRelease(instance);
            return;
        }
        switch (monster->action) {
        case kSqueeze:
            // Tests a crossing, not an exact frame, so a step from 12 to 15 still ends the hold.
            // It comes before the hit test: a jump from 2 straight past 13 ends without a hit.
            if (prev <= 13 && f > 13) break; // the squeeze is over
            // True for one update as the animation passes frame 3: 2 to 3 hits, 3 to 4 does not.
            if (prev <= 2 && f >= 3) {
                RoomLib_HitPlayer();
                RoomLib_MarkRecord(monster, ENEMY_TOUCHED_PLAYER);
            }
            return;
        case kHoldMode:
            return;
        case kSeize:
            if (f >= 18) RoomLib_WriteWord(&g->out, 2);
            return;
        default:
            break;
        }
    } else if (PlayerHp() < 1) {
        // A dead player is put down without Battle_ReturnToIdle, as in the branch above.
        PutDown(g);
        RoomEffect_GrabRelease(instance);
        return;
    }
    // Reached with a living player when the squeeze is over, the monster takes up another action,
    // or its record is gone or its field 44 is not above 0.
    Battle_ReturnToIdle();
    PutDown(g);
    RoomEffect_GrabRelease(instance);
}

void StartOnProximity(PmInstance *instance)
{
    RoomGrab *g = Grab(instance);
    FieldActor *p = g_PlayerEntity;
    const int f = Frame(instance->owner);
    // Past frame 14 the attempt has missed and the instance stops; before frame 8 the step just
    // waits.
    if (!p || p->action >= kPlayerBusy || f > kLastFrame) {
        RoomEffect_GrabRelease(instance);
        return;
    }
    int32_t at[3];
    if (f < kFirstFrame || !HandPoint(g, at)) return;
    // The hand point is in whole units and is raised to the 16.16 of the player's position; y is
    // left 0 because only the XZ distance counts.
    const Vector hand = {RoomLib_Shl(at[0], 16), 0, RoomLib_Shl(at[2], 16), 0};
    if (FieldFx_GetDistanceXZ(&p->position, &hand) > kReach) return;
    // Hold first runs at the next update, so the attachment and matrix for this frame are set
    // here.
    g->step = Hold;
    Battle_BeginPlayerAction();
    // HandPoint has just succeeded, so a hand actor is bound.
    p->render.parent = &RoomLib_BoundActor(&g->hand)->render;
    p->render.transform_mode = kAttachJoint;
    p->render.parent_bone = kHandEntry;
    RoomLib_Hold(p);
    p->render.matrix = HoldMatrix(256, 0, -192);
    g->pinned = 1;
    g->grab_x = p->position.vx;
    g->grab_z = p->position.vz;
}

void AwaitTarget(PmInstance *instance)
{
    if (instance->owner && instance->owner->action == kSeize)
        Grab(instance)->step = StartOnProximity;
}

} // namespace

const PmClass g_RoomGrabHandlers = {
    RoomEffect_GrabNop0,   RoomEffect_GrabInit,    RoomEffect_GrabConfigure, RoomEffect_GrabNop3,
    RoomEffect_GrabUpdate, RoomEffect_GrabRelease, RoomEffect_GrabNop6,
};

int RoomEffect_GrabNop0(void)
{
    return 0;
}

int RoomEffect_GrabInit(PmInstance *instance)
{
    RoomGrab *g = RoomLib_ClearRecord<RoomGrab>(instance);
    // The steps run in one direction: AwaitTarget, StartOnProximity, Hold, then release.
    g->step = AwaitTarget;
    instance->arg_b = 255;
    return 0;
}

int RoomEffect_GrabConfigure(PmInstance *instance, int mode, int command, intptr_t x, intptr_t y,
                             intptr_t)
{
    RoomGrab *g = Grab(instance);
    // The 1 written here is the first of three values: Hold writes 2 late in the seize animation
    // and the release writes 0.
    if (command == 25 && mode == 1)
        RoomLib_KeepWord(&g->out, x, 1);
    else if (command == 512 && RoomLib_Values(mode))
        RoomLib_BindActor(&g->hand, x, y);
    return 0;
}

int RoomEffect_GrabNop3(PmInstance *)
{
    return 0;
}

int RoomEffect_GrabUpdate(PmInstance *instance)
{
    // The steps read the owner's frame and action without a null test of their own in
    // StartOnProximity and Hold.
    if (!instance->owner) return 0;
    return RoomLib_UpdateCallback(instance);
}

int RoomEffect_GrabRelease(PmInstance *instance)
{
    RoomGrab *g = Grab(instance);
    RoomLib_WriteWord(&g->out, 0);
    instance->state = PM_STOP_REQUESTED;
    // Covers a stop from outside during a hold. Steps that already called PutDown arrive with
    // `pinned` 0, so the player is not sent to idle twice.
    if (g->pinned) {
        if (PlayerHp() >= 1) Battle_ReturnToIdle();
        PutDown(g);
    }
    return 0;
}

int RoomEffect_GrabNop6(void)
{
    return 0;
}
