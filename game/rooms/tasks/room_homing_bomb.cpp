// The homing bomb: held in the owner's hand until the throw releases it,
// then rolling and bouncing across the floor towards the player, off the
// floor polygon's edges, until it goes off as a ground eruption. A second
// task drives the owner's throwing animation and releases its trigger.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_record.h"
#include "game/gameplay/battle/combat_fields.h"
#include "game/runtime/actors/combat_records.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_controller.h"
#include "game/rooms/lib/room_floor_walker.h"
#include "game/rooms/tasks/room_programs.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "lumo/libgpu.h"

#include <cstring>

using namespace stockfx;
using roomtask::Cell;
using roomtask::Page;

// Runs a thrown bomb as two tasks over one Bomb record. Configure calls fill the launch words
// first; ThrowTask then copies them into its own state and publishes that state as the shared
// context, so it has to initialise before BombTask, which gives up without it. BombTask carries,
// moves and draws the bomb, while ThrowTask watches the owner and swings its animation until the
// detonation count runs out. Since the record lives in ThrowTask's state, that task stays while an
// ownerless bomb is still flying.
int32_t g_RoomHomingLaunch[9];
// Indices of 32-bit words in Bomb: x, y, z, radius and interval. Reordering or resizing the
// leading fields of Bomb changes what GoOff sends.
const int16_t g_RoomHomingReportFields[5] = {0, 1, 2, 5, 6};

void *RoomEffect_HomingProjectileConfigure(intptr_t a, intptr_t b, intptr_t c, intptr_t d)
{
    // Row a takes three words, so a = 1 fills words 3 to 5, which ThrowTask reads as vertical
    // speed, gravity and rebound. A row outside 0 to 2 would write past the nine words.
    if (a >= 0 && a <= 2) {
        g_RoomHomingLaunch[3 * a] = int32_t(b);
        g_RoomHomingLaunch[3 * a + 1] = int32_t(c);
        g_RoomHomingLaunch[3 * a + 2] = int32_t(d);
    }
    return nullptr;
}

void RoomEffect_HomingReset(void)
{
    std::memset(g_RoomHomingLaunch, 0, sizeof g_RoomHomingLaunch);
}

namespace
{

enum { kThrowMode = 9, kCarryMode = 8, kEruptionType = 37 };
enum { kInHand = 0, kFlying = 1, kAborted = -1 };

const uint8_t kRingInner[3] = {32, 16, 8};
const uint8_t kRingOuter[3] = {0, 0, 0};
const uint8_t kSparkColour[3] = {80, 32, 0};

// x, y and z are 16.16 fixed point until GoOff turns them into whole units; y grows downwards.
// speed and vertical are 16.16 units per update, with vertical positive going up. factor and
// rebound are sixteenths. detonation is 0 until the bomb goes off, then counts updates.
struct Bomb {
    int32_t x, y, z, floor, speed, radius, interval, decel, vertical, gravity, sound;
    uint16_t heading;
    int16_t phase;
    uint16_t detonation;
    int16_t joint;
    uint16_t armed;
    int16_t rebound, factor;
    uint8_t owner_lost, trigger_taken;
};
static_assert(sizeof(Bomb) <= 60);

FieldActor *Owner(void)
{
    return g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
}

int ThrowTask(int phase, void *state, void *)
{
    auto *b = static_cast<Bomb *>(state);
    FieldActor *owner = Owner();
    FieldFxRecord r;
    if (phase == FIELDFX_INIT) {
        // Without a battle record the bomb never flies.
        if (!FieldFx_ReadRecord(owner, &r)) return -1;
        g_FieldFxTaskContext->shared = b;
        *r.flags |= ENEMY_HOLD;
        const int32_t *l = g_RoomHomingLaunch;
        std::memset(b, 0, sizeof *b);
        b->floor = g_RoomFloorY;
        b->joint = 26;
        b->speed = l[0];
        b->decel = l[1];
        b->factor = int16_t(l[2] ? l[2] : 8);
        b->vertical = l[3];
        b->gravity = l[4];
        b->rebound = int16_t(l[5] ? l[5] : 10);
        b->radius = l[6];
        b->interval = l[7];
        b->sound = -1;
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    const bool record = FieldFx_ReadRecord(owner, &r);
    if (!b->owner_lost && (!record || Battle_GetEnemyContextField(owner, 44) < 1 ||
                           (*r.flags & ENEMY_REACTION_TIMERS)))
        b->owner_lost = 1;
    if (b->phase == kInHand) {
        const bool trigger_gone = !record || !r.trigger || *r.trigger == 0;
        // A trigger back at 0 aborts the throw once this task has taken it; before that, a 0
        // leaves the bomb in the hand.
        if ((b->trigger_taken && trigger_gone) || b->owner_lost) {
            b->phase = kAborted;
            return 1;
        }
    } else if (b->owner_lost) {
        // A released bomb outlives its owner: this task holds the record until detonation is set,
        // then ends without waiting for the count.
        return b->detonation != 0 ? 1 : 0;
    }
    if (record && r.trigger && *r.trigger == 1) *r.trigger = 2, b->trigger_taken = 1;
    if (b->detonation) ++b->detonation;
    const bool done = b->detonation > 23;
    if (owner && owner->action == kThrowMode) {
        const int frame = owner->frame >> 16;
        // While the bomb is out, the throw animation swings back and forth: at frame 28 the step
        // turns negative, below 23 it turns positive again. Once detonation passes 23 the turn at
        // 28 stops and the animation runs to its end.
        if (owner->frame_step < 0) {
            if (frame < 23) owner->frame_step = -owner->frame_step;
        } else if (!done && frame >= 28) {
            owner->frame_step = -owner->frame_step;
        }
        if ((done || frame < 28) && frame >= owner->last_frame - 1) {
            if (record && r.trigger && *r.trigger == 2) *r.trigger = 4;
            return 1;
        }
    }
    return 0;
}

void HandPosition(Bomb *b, FieldActor *owner)
{
    const bool nine = b->joint == 9;
    const SVector off = {int16_t(nine ? -16 : 0), 0, int16_t(nine ? -64 : 0), 0};
    int16_t p[3];
    FieldFx_TransformMatrixPoint(owner, b->joint, &off, p);
    b->x = RoomLib_Shl(p[0], 16), b->y = RoomLib_Shl(p[1], 16), b->z = RoomLib_Shl(p[2], 16);
}

void Candidate(const Bomb *b, int32_t *x, int32_t *z)
{
    int32_t rx, rz;
    // The speed drops from 16 to 4 fraction bits to fit the 16-bit argument, and the shift by 12
    // below restores it: 0x200000, or 32 units, passes as 512.
    RoomLib_RotateYaw(b->heading, 0, int16_t(-(b->speed >> 12)), &rx, &rz);
    *x = WrapAdd(b->x, RoomLib_Shl(rx, 12));
    *z = WrapAdd(b->z, RoomLib_Shl(rz, 12));
}

int32_t Slowed(int32_t speed, int factor)
{
    return int32_t(int64_t(speed) * factor / 16);
}

void Roll(Bomb *b)
{
    int32_t x, z;
    int p, i;
    Candidate(b, &x, &z);
    if (!RoomLib_FloorEdgeBlocked(x >> 16, z >> 16, &p, &i)) {
        // Edges reflect once a step has landed on the floor. Until then a blocked step turns the
        // bomb to the player and still moves it, so one released beyond an edge can get in.
        b->armed = 1;
    } else if (!b->armed) {
        if (g_PlayerEntity) {
            const Vector at = {b->x, b->y, b->z, 0};
            // 0x800 is half a turn of 4096. Candidate steps along negative z, so the angle to the
            // player has to be turned round; the new heading counts from the next update.
            b->heading =
                uint16_t((FieldFx_VecToAngle(&at, &g_PlayerEntity->position) & 0xFFF) ^ 0x800);
        }
    } else {
        // Off the edge as off a mirror, a second edge mirrors again; the
        // move loses speed by the speed factor.
        b->heading = RoomLib_ReflectOffEdge(b->heading, p, i);
        Candidate(b, &x, &z);
        if (RoomLib_FloorEdgeBlocked(x >> 16, z >> 16, &p, &i))
            b->heading = RoomLib_ReflectOffEdge(b->heading, p, i);
        b->speed = Slowed(b->speed, b->factor);
    }
    b->x = x, b->z = z;
}

void SpawnSpark(int x, int y, int z)
{
    if (auto *s = static_cast<int16_t *>(Acquire()))
        s[0] = int16_t(x), s[1] = int16_t(y), s[2] = int16_t(z);
}

// The bomb goes off: its sound stops and the eruption is created with the
// bomb's owner and told where, how wide and how often to strike.
void GoOff(Bomb *b)
{
    b->detonation = 1;
    if (b->sound != -1) Orvo_Cmd_21(uint32_t(b->sound), 0);
    // Whole units replace the fixed-point values in place, and 32 undoes the height of the bomb's
    // centre above the floor. Fly must not run on the record after that.
    b->x >>= 16, b->y = (b->y >> 16) + 32, b->z >>= 16;
    const int slot = Scene_LoadRoomAssets(kEruptionType, Owner());
    // A failed create (no free slot, class not installed) is no slot.
    if (slot < 0) return;
    const int32_t *words = reinterpret_cast<const int32_t *>(b);
    for (int n = 0; n < 5; ++n)
        Pm_SendCmd(slot, 0, n + 1, words[g_RoomHomingReportFields[n]], 0, 0);
}

int Fly(Bomb *b)
{
    Roll(b);
    const int floor = b->floor - 32;
    if (b->gravity != 0) {
        b->y = WrapSub(b->y, b->vertical);
        if ((b->y >> 16) < floor) {
            b->vertical -= b->gravity;
        } else {
            b->y = RoomLib_Shl(floor, 16);
            const int32_t t = WrapMul(b->vertical, b->rebound);
            b->vertical = -t / 16;
            b->speed = Slowed(b->speed, b->factor);
            // The test comes before the division by 16, so 0x3000000 stands for a rise of 48 units
            // per update. With rebound 10, a fall of 80 gives 0x3200000 and a rise of 50; a fall
            // of 70 gives 0x2BC0000, and clearing gravity starts the rolling part.
            if (-t >= 0x3000000)
                SpawnSpark(b->x >> 16, b->floor, b->z >> 16);
            else
                b->gravity = 0;
        }
    }
    bool off = false;
    if (b->gravity == 0) {
        // The steady loss applies on the ground; in the air, speed drops at bounces and edges
        // instead. A bomb that has rolled to a stop goes off.
        b->speed -= b->decel;
        off = b->speed < 1;
    }
    // Coming within 128 units of the player on the ground plane sets the bomb off, unless it is
    // 512 or more above the floor.
    if (!off && g_PlayerEntity && (b->y >> 16) > b->floor - 512) {
        const Vector at = {b->x, b->y, b->z, 0};
        off = FieldFx_GetDistanceXZ(&at, &g_PlayerEntity->position) < 128;
    }
    if (!off) return 0;
    GoOff(b);
    return 1;
}

int HomingSpark(int phase, void *data, void *)
{
    const int age = Age();
    if (phase == FIELDFX_UPDATE) return age > 8;
    if (phase != FIELDFX_DRAW) return 0;
    const auto *s = static_cast<const int16_t *>(data);
    // The angle grows by 128 per update from age 1, so size climbs from 512 while intensity falls
    // from 128. At age 5 the angle is 512, the size 3408 and the intensity 90.
    const int a = (age * 128 - 128) & 0xFFF;
    const SVector flat = World(1024, 0, 0);
    const int sc = rsin(a) + 512;
    Sprite(At(s[0], s[1], s[2]), &flat, sc, sc, Step() * 2 + 253, Clut(128, 0), 1, rcos(a) >> 5,
           kSparkColour);
    return 0;
}

int BombTask(int phase, void *, void *shared)
{
    auto *b = static_cast<Bomb *>(shared);
    FieldActor *owner = Owner();
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        if (!b) return -1;
        b->phase = kInHand;
        b->heading = uint16_t(owner ? owner->rotation.vy : 0);
        return Pool(4, 8, HomingSpark);
    }
    if (!b) return 1;
    if (phase == FIELDFX_UPDATE) {
        if (b->phase == kAborted) return 1;
        if (b->phase == kInHand) {
            if (!owner) return 0;
            if (owner->action == kThrowMode) {
                b->joint = 9;
                // HandPosition still places the bomb in the update that releases it, so the flight
                // starts from the hand in the next one.
                if ((owner->frame >> 16) > 1) {
                    b->phase = kFlying;
                    const SVector at = roomtask::JointPoint(9, 0, 0, 0);
                    b->sound = Asset_Find08w(1413, FieldFx_GetOwnerProgress(), at.vx, at.vy, at.vz);
                }
            } else if (owner->action == kCarryMode) {
                b->joint = int16_t((owner->frame >> 16) < 8 ? 26 : 9);
            }
            HandPosition(b, owner);
            // Without gravity nothing brings it down: it leaves the hand
            // already rolling on the floor.
            if (b->phase == kFlying && b->gravity == 0) b->y = RoomLib_Shl(b->floor - 32, 16);
            return 0;
        }
        return Fly(b);
    }
    const bool flicker = age >= 8;
    // For the first 8 updates the sprite swells once, to twice its size at age 4; afterwards the
    // size is fixed and the intensity cycles through 160, 96, 32, 96.
    const int sc = flicker ? 4096 : rsin((age & 15) << 8) + 4096;
    const int i = flicker ? rcos((age & 3) << 10) / 64 + 96 : 128;
    Cell(32);
    Page(4, 0, 1);
    Shape(0, 0);
    const SVector at = At(b->x >> 16, b->y >> 16, b->z >> 16);
    Sprite(at, nullptr, sc, sc, 66, Clut(48, 0), 1, i, nullptr);
    if (b->phase == kFlying) {
        const SVector floor = At(at.vx, b->floor, at.vz), flat = World(1024, 0, 0);
        FieldFx_DrawStarFan(&floor, 80, 80, 8, &flat, 4096, 4096, kRingInner, kRingOuter, i, 1);
    }
    Cell(16);
    Page(2, 0, 2);
    return 0;
}

constexpr FieldFxTaskCommand kHomingScript[] = {{5, 0, 0}, {2, 7, 0}, {2, 0, 0}, {0, 0, 0}};

} // namespace

// Sizes match tasks by position: BombTask has no state of its own, and ThrowTask gets 60 bytes,
// which Bomb fills completely.
const FieldFxTaskProgram g_RoomHomingProgram = {
    {BombTask, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ThrowTask},
    {0, 0, 0, 0, 0, 0, 0, 60},
    RoomEffect_HomingProjectileConfigure,
    kHomingScript};
