// Room 273's grab and oscillation classes and the module reset.
#include "game/rooms/m273/room_m273.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_record.h"
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/rng.h"
#include "game/render/actor_shadow.h"
#include "game/render/geom_calls.h"
#include "game/render/view_state.h"
#include "game/rooms/lib/room_lib.h"
#include "game/rooms/m273/room_m273_programs.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/collision.h"

// Runs a monster's grab of the player and, as a second class, a monster's bobbing height with a
// weighted choice of its next action. The grab is a chain of step functions: it waits for the
// reach action, tests the hand against the player, pins the player to the hand joint and then
// follows the monster's actions until the release. The oscillation class writes bearing and
// distance into script words, and its command 3 reads them back to pick a result from the weight
// table. Both classes report to the room script through words that a command must bind first.
int16_t g_RoomM273Trig[ROOMM273_TRIG_ENTRIES][2];
const uint8_t g_RoomM273GrabSelectionByIndex[4] = {9, 7, 3, 0};

// Row 0 holds no weights; each cell is seven percentages for the results 0..6,
// one line per distance band (under 640, under 1536, farther), a cell per
// bearing quarter.
// clang-format off
const uint8_t g_RoomM273ActionWeights[ROOMM273_WEIGHT_ROWS][ROOMM273_BANDS][ROOMM273_QUARTERS]
                                     [ROOMM273_RESULTS] = {
    {},
    {{{0, 0, 0, 0, 0, 10, 90}, {0, 0, 0, 0, 0, 10, 90}, {0, 0, 0, 0, 0, 10, 90}, {0, 0, 0, 0, 0, 10, 90}},
     {{0, 0, 0, 0, 0, 50, 50}, {0, 0, 0, 0, 0, 30, 70}, {0, 0, 0, 0, 0, 30, 70}, {0, 0, 0, 0, 0, 50, 50}},
     {{0, 0, 0, 0, 0, 80, 20}, {0, 0, 0, 0, 0, 80, 20}, {0, 0, 0, 0, 0, 80, 20}, {0, 0, 0, 0, 0, 80, 20}}},
    {{{0, 0, 0, 0, 50, 0, 50}, {0, 0, 0, 0, 50, 0, 50}, {0, 0, 0, 0, 50, 0, 50}, {0, 0, 0, 0, 50, 0, 50}},
     {{0, 0, 50, 0, 30, 0, 20}, {0, 0, 30, 0, 50, 0, 20}, {0, 0, 0, 30, 50, 0, 20}, {0, 0, 0, 50, 30, 0, 20}},
     {{0, 0, 70, 0, 20, 0, 10}, {0, 0, 60, 0, 20, 0, 20}, {0, 0, 0, 60, 20, 0, 20}, {0, 0, 0, 70, 20, 0, 10}}},
    {{{0, 0, 0, 0, 50, 0, 50}, {0, 0, 0, 0, 40, 0, 60}, {0, 0, 0, 0, 40, 0, 60}, {0, 0, 0, 0, 50, 0, 50}},
     {{0, 0, 30, 0, 20, 20, 30}, {0, 0, 30, 0, 30, 0, 40}, {0, 0, 0, 30, 30, 0, 40}, {0, 0, 0, 30, 20, 20, 30}},
     {{0, 0, 30, 0, 20, 40, 10}, {0, 0, 20, 0, 30, 0, 50}, {0, 0, 0, 20, 30, 0, 50}, {0, 0, 0, 30, 20, 40, 10}}},
    {{{0, 50, 0, 0, 0, 0, 50}, {50, 20, 0, 0, 0, 0, 30}, {50, 20, 0, 0, 0, 0, 30}, {0, 50, 0, 0, 0, 0, 50}},
     {{0, 50, 0, 0, 0, 0, 50}, {30, 40, 0, 0, 0, 0, 30}, {30, 40, 0, 0, 0, 0, 30}, {0, 50, 0, 0, 0, 0, 50}},
     {{0, 70, 0, 0, 0, 0, 30}, {30, 50, 0, 0, 0, 0, 20}, {30, 50, 0, 0, 0, 0, 20}, {0, 70, 0, 0, 0, 0, 30}}},
    {{{0, 40, 0, 0, 0, 0, 60}, {30, 20, 0, 0, 0, 0, 50}, {30, 20, 0, 0, 0, 0, 50}, {0, 40, 0, 0, 0, 0, 60}},
     {{0, 30, 0, 0, 0, 40, 30}, {50, 20, 0, 0, 0, 0, 30}, {50, 20, 0, 0, 0, 0, 30}, {0, 30, 0, 0, 0, 40, 30}},
     {{0, 30, 0, 0, 0, 50, 20}, {60, 30, 0, 0, 0, 0, 10}, {60, 30, 0, 0, 0, 0, 10}, {0, 30, 0, 0, 0, 50, 20}}},
    {{{0, 30, 0, 0, 40, 0, 30}, {50, 20, 0, 0, 20, 0, 10}, {50, 20, 0, 0, 20, 0, 10}, {0, 30, 0, 0, 40, 0, 30}},
     {{0, 20, 30, 0, 30, 0, 20}, {50, 20, 0, 0, 20, 0, 10}, {50, 20, 0, 0, 20, 0, 10}, {0, 20, 0, 30, 30, 0, 20}},
     {{0, 20, 60, 0, 10, 0, 10}, {40, 40, 0, 0, 10, 0, 10}, {40, 40, 0, 0, 10, 0, 10}, {0, 20, 0, 60, 10, 0, 10}}},
    {{{0, 0, 0, 0, 50, 0, 50}, {50, 0, 0, 0, 20, 0, 30}, {50, 0, 0, 0, 20, 0, 30}, {0, 0, 0, 0, 50, 0, 50}},
     {{0, 0, 25, 0, 25, 25, 25}, {70, 0, 0, 0, 15, 0, 15}, {70, 0, 0, 0, 15, 0, 15}, {0, 0, 0, 25, 25, 25, 25}},
     {{0, 0, 50, 0, 0, 50, 0}, {70, 0, 0, 0, 15, 0, 15}, {70, 0, 0, 0, 15, 0, 15}, {0, 0, 0, 50, 0, 50, 0}}},
};
// clang-format on

namespace
{

// The attach matrix's source: rotation, scale and translation.
const SVector kGrabInitAngles = {3072, 512, 576, 0};
// With 4096 as one, 3150 shrinks the held player to about 0.77 of full size.
const Matrix kGrabInitMatrix = {{{3150, 0, 0}, {0, 3150, 0}, {0, 0, 3150}}, {0, 0, 0}};
const int32_t kGrabInitTranslation[3] = {-256, 32, -64};

// The reach, hold and squeeze values are compared with the monster's action, kPlayerBusy with the
// player's.
enum {
    kHandJoint = 44,
    kReachMode = 16,
    kHoldMode = 8,
    kSqueezeMode = 9,
    kPlayerBusy = 17,
    kAttachMode = 4,
    kHeldFlag = 0x10000,
    kHeldRenderFlag = 0x400,
    kViewDirty = 0x80,
    kReach = 383,
};

// The state is laid over the instance itself, so fields such as owner and arg_b share its memory
// and the layouts have to agree.
RoomM273GrabState *Grab(PmInstance *instance)
{
    return reinterpret_cast<RoomM273GrabState *>(instance);
}

RoomM273OscillationState *Oscillation(PmInstance *instance)
{
    return reinterpret_cast<RoomM273OscillationState *>(instance);
}

// A player without a readable record counts as having 0 hit points, so a test for at least 1
// covers both cases.
int32_t PlayerHp(void)
{
    FieldFxRecord r;
    return FieldFx_ReadRecord(g_PlayerEntity, &r) ? r.hp : 0;
}

bool PlayerHasRecord(void)
{
    FieldFxRecord r;
    return FieldFx_ReadRecord(g_PlayerEntity, &r) != 0;
}

void SetTrigger(FieldActor *monster, uint8_t state)
{
    if (uint8_t *t = RoomLib_Trigger(monster)) *t = state;
}

// f and p are 16.16 frames: the step went from below n to n or past it.
bool Crosses(int32_t p, int32_t f, int n)
{
    // Going from 23.5 to 24.25 crosses 24, but going on from 24.25 does not, so an event fires
    // once per pass. A step that jumps several frames still counts.
    return (p >> 16) <= n - 1 && (f >> 16) >= n;
}

// Taken from the render matrix in whole units like the joint points, whereas position is 16.16.
Vector WorldPosition(const FieldActor *a)
{
    return Vector{a->render.matrix.t[0], a->render.matrix.t[1], a->render.matrix.t[2], 0};
}

// The end of every grab: the release puts a pinned player back.
void Finish(PmInstance *instance)
{
    RoomM273_GrabRelease(instance);
}

} // namespace

// Entries are positional: create, command, update and release are the second, third, fifth and
// sixth.
const PmClass g_RoomM273GrabClass = {
    RoomM273_GrabNop0,      RoomM273_GrabInit,    RoomM273_GrabConfigure, RoomM273_GrabNop3,
    RoomLib_UpdateCallback, RoomM273_GrabRelease, RoomM273_GrabNop6,
};

const PmClass g_RoomM273OscillationClass = {
    RoomM273_OscillationNop0, RoomM273_OscillationInit,   RoomM273_OscillationConfigure,
    RoomM273_OscillationNop3, RoomM273_OscillationUpdate, RoomM273_OscillationRelease,
    RoomM273_OscillationNop6,
};

int RoomM273_GrabNop0(void)
{
    return 0;
}

int RoomM273_GrabInit(PmInstance *instance)
{
    RoomM273GrabState *g = Grab(instance);
    g->step = RoomLib_GrabAwaitStance;
    // A slot keeps the words of its last instance: an out flag this one
    // never bound must not be written.
    g->out = RoomScriptWord{};
    g->descent_frames = 0;
    g->player_down = 0;
    // Until a grab pins the player, a release leaves the player alone.
    g->pinned = 0;
    instance->arg_b = 255;
    Matrix rotation{};
    RotMatrixYXZ(&kGrabInitAngles, &rotation);
    // The scale is the same on all three axes, so the order of the two factors makes no difference
    // to the result.
    MulMatrix0(&kGrabInitMatrix, &rotation, &g->attach);
    for (int i = 0; i < 3; ++i)
        g->attach.t[i] = kGrabInitTranslation[i];
    return 0;
}

int RoomM273_GrabConfigure(PmInstance *instance, int mode, int command, intptr_t x, intptr_t y,
                           intptr_t)
{
    RoomM273GrabState *g = Grab(instance);
    // y picks the selection from the table, so 1 gives 7. GrabHoldStep hands it to the monster's
    // trigger at frame 1 of the squeeze.
    if (command == 29) {
        g->hold_repeats = int16_t(x);
        // The index comes from a room script: one outside the table keeps the
        // selection rather than reading past it.
        if (y >= 0 && y < 4) g->selection = g_RoomM273GrabSelectionByIndex[y];
    } else if (command == 25 && mode == 1) {
        // x is a script word's address, hence the mode test. The grab later writes 3 there for a
        // miss, 2 when the reach animation ends with the player caught, and 0 on release.
        RoomLib_KeepWord(&g->out, x, 1);
    }
    return 0;
}

int RoomM273_GrabNop3(PmInstance *)
{
    return 0;
}

int RoomM273_GrabRelease(PmInstance *instance)
{
    RoomM273GrabState *g = Grab(instance);
    SetTrigger(instance->owner, 4);
    RoomLib_WriteWord(&g->out, 0);
    instance->state = PM_STOP_REQUESTED;
    // ReturnPlayerToPlacement clears pinned, so a second release does not move the player again.
    // Only a player with hit points left goes back to idle.
    if (g->pinned) {
        if (PlayerHp() >= 1) Battle_ReturnToIdle();
        RoomM273_ReturnPlayerToPlacement(instance->owner, g);
    }
    return 0;
}

int RoomM273_GrabNop6(void)
{
    return 0;
}

void RoomLib_GrabAwaitStance(PmInstance *instance)
{
    if (instance->owner && instance->owner->action == kReachMode)
        Grab(instance)->step = RoomLib_GrabOnApproach;
}

void RoomLib_GrabOnApproach(PmInstance *instance)
{
    RoomM273GrabState *g = Grab(instance);
    FieldActor *monster = instance->owner, *p = g_PlayerEntity;
    if (!monster || !p) return;
    const int frame = monster->frame >> 16;
    // Frames are 16.16. The hand can catch only in frames 14 to 29; later frames, or a player
    // action above 17, count as a miss.
    if (p->action > kPlayerBusy || frame > 29) {
        RoomLib_WriteWord(&g->out, 3);
        g->step = RoomM273_GrabWaitRelease;
        return;
    }
    if (frame < 14) return;
    int32_t hand[3];
    RoomLib_JointPoint(monster, kHandJoint, hand);
    const Vector at = WorldPosition(monster);
    const Vector hand_point = {hand[0], hand[1], hand[2], 0};
    const Vector player_point = WorldPosition(p);
    const int a = FieldFx_VecToAngle(&at, &hand_point);
    const int b = FieldFx_VecToAngle(&at, &player_point);
    // Passes when b - a lies in -64..191, modulo 4096. A difference of 191 gives 255, which has no
    // bits in 0xF00, while 192 gives 256 and fails, as does -65. Masking also handles angles that
    // wrap past a full turn.
    if (((b - a + 64) & 0xF00) != 0) return;
    // The hand point is in whole units, so it is shifted to 16.16 to match the player's position.
    // Height is left at 0 because only the XZ distance counts.
    const Vector hand_fixed = {RoomLib_Shl(hand[0], 16), 0, RoomLib_Shl(hand[2], 16), 0};
    if (FieldFx_GetDistanceXZ(&p->position, &hand_fixed) > kReach) return;
    g->step = RoomM273_GrabHoldStep;
    Battle_BeginPlayerAction();
    p->render.parent = &monster->render;
    p->render.transform_mode = kAttachMode;
    p->render.parent_bone = kHandJoint;
    p->flags |= kHeldFlag;
    p->render.flags |= kHeldRenderFlag;
    // With the hand joint as parent, the player's matrix becomes an offset from that joint instead
    // of a place in the world.
    p->render.matrix = g->attach;
    g->pinned = 1;
    // Remembered as the fallback place for a release with the hand outside the floor polygon.
    g->grab_x = p->position.vx;
    g->grab_z = p->position.vz;
}

void RoomM273_GrabHoldStep(PmInstance *instance)
{
    RoomM273GrabState *g = Grab(instance);
    FieldActor *monster = instance->owner, *p = g_PlayerEntity;
    if (!monster || !p) return;
    p->render.matrix = g->attach;
    p->position.vx = g->grab_x;
    p->position.vz = g->grab_z;
    bool alive = false;
    if (!g->player_down) {
        // When the player dies or loses the record, the player is let go at once and the remaining
        // repeats are dropped, so the squeeze runs on to its end. player_down keeps this from
        // happening twice.
        if (!PlayerHasRecord() || PlayerHp() <= 0) {
            RoomM273_ReturnPlayerToPlacement(monster, g);
            g->hold_repeats = 0;
            g->player_down = 1;
        } else {
            alive = true;
        }
    }
    const int32_t f = monster->frame, prev = monster->previous_frame;
    switch (monster->action) {
    case kHoldMode:
        // Below 0x10000 the animation is still in its frame 0.
        if (f < 0x10000 && monster->combat_record) SetTrigger(monster, 2);
        break;
    case kSqueezeMode:
        //! The tests run in this order and the first match wins: a step that
        //! crosses both 24 and 34 loops the squeeze and starts no descent.
        if (Crosses(prev, f, 24)) {
            // Each remaining repeat rewinds the squeeze. With hold_repeats at 2, frame 24 is
            // reached three times and only the third pass goes on to the descent.
            if (g->hold_repeats >= 1) {
                monster->frame = 0;
                g->hold_repeats = int16_t(g->hold_repeats - 1);
            }
        } else if (Crosses(prev, f, 1)) {
            if (uint8_t *t = RoomLib_Trigger(monster)) t[1] = g->selection;
        } else if (Crosses(prev, f, 34)) {
            // Spreads the drop to the floor over 16 steps: 160 units of height give 10 units a
            // step. The first is applied below in this same step.
            g->descent_step =
                div0(WrapSub(RoomLib_Shl(g_RoomFloorY, 16), monster->position.vy), 16);
            g->descent_frames = 16;
        } else if (Crosses(prev, f, 50)) {
            // A living player is freed here, before the animation ends; pinned is then clear, so
            // the final release skips the player.
            if (alive) {
                Battle_ReturnToIdle();
                RoomM273_ReturnPlayerToPlacement(monster, g);
            }
        } else if (Crosses(prev, f, 3)) {
            if (PlayerHasRecord() && PlayerHp() >= 1) {
                RoomLib_HitPlayer();
                RoomLib_MarkRecord(monster, 0x80000000u);
            }
        } else if ((f >> 16) >= monster->last_frame - 1) {
            SetTrigger(monster, 4);
            RoomM273_GrabRelease(instance);
        }
        // The descent advances only while the monster stays in the squeeze action.
        if (g->descent_frames) {
            monster->position.vy = WrapAdd(monster->position.vy, g->descent_step);
            --g->descent_frames;
        }
        break;
    case kReachMode:
        // 0x210000 is frame 33, so the jump to frame 61 happens once, as the animation passes 33
        // with the player held.
        if ((f >> 16) >= 33 && prev < 0x210000)
            monster->frame = 0x3D0000; // skips the miss part of the seize animation
        else if ((f >> 16) >= monster->last_frame - 1)
            RoomLib_WriteWord(&g->out, 2);
        break;
    default:
        // Any other action means the grab was broken off, and finishing here keeps the player from
        // staying attached to the hand.
        Finish(instance);
        break;
    }
}

void RoomM273_GrabWaitRelease(PmInstance *instance)
{
    // Reached only after a miss, with nobody pinned: it lets the reach play through frame 58, then
    // stops the instance.
    if (instance->owner && (instance->owner->frame >> 16) > 58) Finish(instance);
}

void RoomM273_ReturnPlayerToPlacement(FieldActor *monster, RoomM273GrabState *grab)
{
    FieldActor *p = g_PlayerEntity;
    // Cleared before the player test, so the grab counts as over even when there is no player to
    // put back.
    grab->pinned = 0;
    if (!p) return;
    // Undoes the parent, joint and flags that GrabOnApproach set; otherwise the player would still
    // be drawn from the hand.
    p->render.parent = nullptr;
    p->render.transform_mode = 0;
    p->render.parent_bone = 0;
    p->flags &= ~uint32_t(kHeldFlag);
    p->render.flags = uint16_t(p->render.flags & ~kHeldRenderFlag);
    int32_t hand[3] = {};
    if (monster) RoomLib_JointPoint(monster, kHandJoint, hand);
    const int32_t hx = RoomLib_Shl(hand[0], 16), hz = RoomLib_Shl(hand[2], 16);
    // The spot under the hand is used only if it lies inside the floor polygon, so the player is
    // not dropped outside the room.
    if (monster && Geo_PointInPoly(hx, hz, g_FloorPolygonVertices, g_FloorPolygonVertexCount)) {
        p->position.vx = hx;
        p->position.vz = hz;
    } else {
        p->position.vx = grab->grab_x;
        p->position.vz = grab->grab_z;
    }
    Entity_FindFloor(p);
    // Copied after the floor search so that both positions agree and the jump from the old place
    // does not look like movement.
    p->previous_position = p->position;
    p->velocity = p->acceleration = Vector{};
    g_GeomScroll.flags |= kViewDirty;
}

int RoomM273_OscillationNop0(void)
{
    return 0;
}

int RoomM273_OscillationInit(PmInstance *instance)
{
    RoomM273OscillationState *o = Oscillation(instance);
    // Amplitude, period, base and frame are not set here, so command 1 has to come before command
    // 0 enables the motion, with y nonzero to start the count at 0.
    o->enabled = 0;
    o->bearing = o->distance = o->flag = RoomScriptWord{};
    return 0;
}

int RoomM273_ChooseAction(int row, int32_t distance, int32_t bearing, int r)
{
    // Rows outside 1..7 come from a room script and hold no weights.
    if (row < 1 || row >= ROOMM273_WEIGHT_ROWS) return 6;
    const int band = distance < 640 ? 0 : distance < 1536 ? 1 : 2;
    // Bearings run 0..4095, 1024 to a quarter, so 3000 falls in quarter 2.
    const int quarter = (bearing >> 10) & 3;
    const uint8_t *w = g_RoomM273ActionWeights[row][band][quarter];
    // Scales an r of 0..255 to 0..99. In row 2, at distance 1000 and bearing 0, r = 127 gives 49,
    // below the 50 of result 2; r = 128 gives 50 and falls to result 4, where the sum reaches 80.
    const int g = (r * 100) >> 8;
    int sum = 0;
    for (int i = 0; i < 6; ++i) {
        sum += w[i];
        if (g < sum) return i;
    }
    // Result 6 takes whatever the first six leave, so its own weight is not read.
    return 6;
}

int RoomM273_OscillationConfigure(PmInstance *instance, int mode, int command, intptr_t x,
                                  intptr_t y, intptr_t z)
{
    RoomM273OscillationState *o = Oscillation(instance);
    FieldActor *owner = instance->owner;
    switch (command) {
    case 0:
        o->enabled = int16_t(x);
        // With y at 0 the count goes on, so the motion resumes where it stopped.
        if (y != 0) o->frame = 0;
        return 0;
    case 1:
        o->amplitude = int16_t(x);
        o->period = int16_t(y);
        o->base = int32_t(z);
        return 0;
    default:
        break;
    }
    // The other commands carry script-word addresses: sent with plain values
    // they would be written through as pointers.
    if (mode != 1) return 0;
    switch (command) {
    case 2:
        // x and y point to 16.16 coordinates, and z receives the distance in whole units: offsets
        // of 300 and 400 give 500.
        if (owner && x && y && z) {
            const int32_t dx = WrapSub(*reinterpret_cast<int32_t *>(x), owner->position.vx) >> 16;
            const int32_t dz = WrapSub(*reinterpret_cast<int32_t *>(y), owner->position.vz) >> 16;
            *reinterpret_cast<int32_t *>(z) =
                Math_IntSqrt(WrapAdd(WrapMul(dx, dx), WrapMul(dz, dz)));
        }
        break;
    case 3: {
        // These are the words OscillationUpdate fills, so the choice uses what it last wrote
        // there. x points to the weight row and y to the word for the result.
        int32_t *bearing = RoomLib_WordPointer(&o->bearing);
        int32_t *distance = RoomLib_WordPointer(&o->distance);
        if (!bearing || !distance || !x || !y) break; // command 4 has not bound both yet
        *reinterpret_cast<int32_t *>(y) = RoomM273_ChooseAction(
            *reinterpret_cast<int32_t *>(x), *distance, *bearing, Inv_ScrambleGrid());
        break;
    }
    case 4:
        // Cleared first, so an address of 0 unbinds that word.
        o->bearing = o->distance = RoomScriptWord{};
        if (x) RoomLib_BindWord(&o->bearing, x);
        if (y) RoomLib_BindWord(&o->distance, y);
        break;
    case 5:
        if (x) RoomLib_KeepWord(&o->flag, x, 1);
        break;
    default:
        break;
    }
    return 0;
}

int RoomM273_OscillationNop3(PmInstance *)
{
    return 0;
}

int RoomM273_OscillationUpdate(PmInstance *instance)
{
    RoomM273OscillationState *o = Oscillation(instance);
    FieldActor *owner = instance->owner, *p = g_PlayerEntity;
    if (!owner) return 0;
    if (o->enabled) {
        // A period of 0 gives phase 0x800: the owner stays at its lowest.
        const int phase = (div0(RoomLib_Shl(o->frame, 12), o->period) & 0xFFF) ^ 0x800;
        o->frame = WrapAdd(o->frame, 1);
        const int32_t c = RoomM273_Cos(phase);
        // Maps the cosine from -4096..4096 to 0..4096 and scales the amplitude by it. Amplitude
        // counts sixteenths of a unit: 16 gives 65536 at the top, one unit in 16.16, and 32768
        // halfway. Dividing before multiplying keeps the height in whole sixteenths.
        const int32_t h = (((c + 4096) / 2) * o->amplitude) / 4096 * 4096;
        owner->position.vy = WrapSub(WrapSub(o->base, h), 0x8000);
    }
    // Without a player the bound words keep their last values.
    if (!p) return 0;
    // The angle runs from the player to the owner, less the owner's yaw. The mask brings negative
    // results into range: 100 - 300 becomes 3896, which ChooseAction reads as quarter 3.
    if (int32_t *bearing = RoomLib_WordPointer(&o->bearing))
        *bearing = (ratan2(WrapSub(owner->position.vx, p->position.vx),
                           WrapSub(owner->position.vz, p->position.vz)) -
                    owner->rotation.vy) &
                   0xFFF;
    if (int32_t *distance = RoomLib_WordPointer(&o->distance)) {
        // Shifted down to whole units, the scale in which ChooseAction's limits of 640 and 1536
        // are given.
        const int32_t dx = WrapSub(p->position.vx, owner->position.vx) >> 16;
        const int32_t dz = WrapSub(p->position.vz, owner->position.vz) >> 16;
        *distance = Math_IntSqrt(WrapAdd(WrapMul(dx, dx), WrapMul(dz, dz)));
    }
    return 0;
}

int RoomM273_OscillationRelease(PmInstance *instance)
{
    // Tells the script that the motion has ended; the owner stays at its current height.
    RoomLib_WriteWord(&Oscillation(instance)->flag, 0);
    instance->state = PM_STOP_REQUESTED;
    return 0;
}

int RoomM273_OscillationNop6(void)
{
    return 0;
}

void RoomM273_ResetModule(void)
{
    RoomM273_ResetGrabPrograms();
    RoomM273_ResetHandTrail();
    RoomM273_ResetSweepSway();
    // Entry i holds the sine and cosine of angle i, with 4096 steps to a turn. The table is all
    // zeros until this has run, so the reset must come before anything reads it.
    for (int i = 0; i < ROOMM273_TRIG_ENTRIES; ++i) {
        g_RoomM273Trig[i][0] = int16_t(rsin(i));
        g_RoomM273Trig[i][1] = int16_t(rcos(i));
    }
}
