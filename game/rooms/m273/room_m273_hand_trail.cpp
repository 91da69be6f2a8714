// Room 273's hand-trail program (type 184): during the throwing swing the
// monster throws two trails of glowing drops from its hands; they fall,
// flash where they land and hurt a player close by, while the monster
// turns, rises and settles.
#include "game/rooms/m273/room_m273_programs.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"

#include <algorithm>
#include <cstring>

using attackfx::Frame;
using m273fx::Cos;
using m273fx::Sin;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

// Runs the swing in which the monster throws pairs of drops from two hand joints while it turns
// and bobs. The controller stores both joint positions in one shared state on each update, moves
// the owner and finally sets a done flag that ends the emitters. The drop emitter launches from
// those positions; flying drops report landings and hits back into the state, where two other
// emitters pick them up and show them. Configuring picks the kind, which decides how the owner
// turns and how the drops fan out.
RoomM273HandTrailState g_RoomM273HandTrailState;
int16_t g_RoomM273HandTrailCooldown;
uint16_t g_RoomM273HandTrailPhase;
FieldFxCallbackList *g_RoomM273HandTrailLandingFanPool;
FieldFxCallbackList *g_RoomM273HandRingBandPool;
// The distance a drop moves per update, in its own rotated space. All drops share it, so a new vz
// also changes the speed of those already flying.
SVector g_RoomM273HandTrailDropOffset;

namespace
{

enum {
    kSwingMode = 11,
    kJointA = 13,
    kJointB = 18,
    kSoundJoint = 2,
    kThrowSound = 1488,
    kHitReach = 319,
    // Must be a power of two, because history indices wrap with kHistory - 1 as a mask.
    kHistory = 8,
};

// The two edge points of the ribbon behind a drop, 96 to either side and 128 back in the drop's
// own space.
const SVector kSampleOffsetA = {-96, 0, -128, 0};
const SVector kSampleOffsetB = {96, 0, -128, 0};
const uint8_t kTrailColor[3] = {128, 96, 96};
const uint8_t kHitColor[3] = {192, 192, 192};
const uint8_t kLandingPulseScale[4] = {22, 23, 38, 39};
const uint8_t kLandingFanColor[3] = {96, 32, 16};
// Two flat rotations 204 units apart, about 18 degrees, used on alternate frames to make the fan
// flicker.
const SVector kLandingFanRotations[2] = {{1024, 0, 0, 1}, {1024, 0, 204, 1}};
const uint8_t kRingBandColor[3] = {64, 16, 0};

RoomM273HandTrailState &State(void)
{
    return g_RoomM273HandTrailState;
}

struct Drop {
    int16_t x, y, z, pitch, yaw, turn, landed;
    // The first index is the history slot and the second the ribbon edge. One height per slot is
    // enough, since a drop has no roll and both edges lie at the same height.
    int16_t hx[kHistory][2], hz[kHistory][2], hy[kHistory];
    // head is the slot of the newest sample, and count is how many are valid. After landing, count
    // also serves as the remaining lifetime.
    int16_t head, count, pad;
};
static_assert(sizeof(Drop) == 100);

struct Pulse {
    int16_t x, y, z, lift, lift_speed, pad;
};
static_assert(sizeof(Pulse) == 12);

struct Rise {
    int16_t x, y, z, speed;
};

void Store(int16_t out[3], const SVector &v)
{
    out[0] = v.vx, out[1] = v.vy, out[2] = v.vz;
}

SVector At(const int16_t *p)
{
    return stockfx::At(p[0], p[1], p[2]);
}

// (rotation x v) >> 12 + translation.
void Place(const Matrix &m, const SVector &v, int16_t out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = int16_t(((m.m[i][0] * v.vx + m.m[i][1] * v.vy + m.m[i][2] * v.vz) >> 12) + m.t[i]);
}

void StartDrop(Drop *d, const int16_t at[3], int pitch, int yaw, int turn)
{
    // Clearing the whole record also resets landed, head and count, which a reused slot would
    // otherwise carry over.
    std::memset(d, 0, sizeof *d);
    d->x = at[0], d->y = at[1], d->z = at[2];
    d->pitch = int16_t(pitch), d->yaw = int16_t(yaw), d->turn = int16_t(turn);
}

// Turns the owner for this frame by the kind's rule.
void TurnOwner(FieldActor *o)
{
    RoomM273HandTrailState &s = State();
    // The turn rate creeps towards its target, with min and max stopping it from overshooting.
    // Kind 1 moves by 2 per update, so it reaches 42 after 21 updates; when the frame counter gets
    // to 97 the target becomes 0 and the rate runs down again.
    if (s.kind == 1 || s.kind == 2) {
        if (s.turn_rate < s.target_turn)
            s.turn_rate = int16_t(std::min(s.turn_rate + s.turn_step, int(s.target_turn)));
        else if (s.turn_rate > s.target_turn)
            s.turn_rate = int16_t(std::max(s.turn_rate - s.turn_step, int(s.target_turn)));
        o->rotation.vy = int16_t((o->rotation.vy + s.turn_rate) & 0xFFF);
        if (s.frame_counter >= s.turn_limit) s.target_turn = 0;
    } else if (s.kind == 0) {
        // Kind 0 does not use the turn rate: it steers by the bearing plus half a turn.
        attackfx::Turn(o, attackfx::Bearing(o) + 2048, 32);
    }
}

} // namespace

void RoomM273_ResetHandTrail(void)
{
    g_RoomM273HandTrailState = RoomM273HandTrailState{};
    g_RoomM273HandTrailCooldown = 0;
    g_RoomM273HandTrailPhase = 0;
    g_RoomM273HandTrailLandingFanPool = nullptr;
    g_RoomM273HandRingBandPool = nullptr;
    g_RoomM273HandTrailDropOffset = SVector{};
}

void *RoomM273_HandTrailConfigure(intptr_t, intptr_t b, intptr_t, intptr_t)
{
    RoomM273HandTrailState &s = State();
    s.kind = uint8_t(b);
    // A random bit chooses the turning direction. Kind 2 reaches its rate of 128 in 32 steps of 4
    // and repeats the swing more often than kind 1. A kind other than 0, 1 or 2 leaves the
    // previous turn settings in place.
    if (s.kind == 2 || s.kind == 1) {
        const int rate = s.kind == 2 ? 128 : 42;
        s.turn_step = int16_t(s.kind == 2 ? 4 : 2);
        s.spin_repeats = int16_t(s.kind == 2 ? 5 : 2);
        s.target_turn = int16_t(attackfx::R8() & 1 ? -rate : rate);
        s.turn_limit = int16_t(s.kind == 2 ? 176 : 97);
    } else if (s.kind == 0) {
        s.target_turn = 0;
        s.spin_repeats = 2;
    }
    return &s;
}

int RoomM273_HandTrailController(int phase, void *, void *)
{
    RoomM273HandTrailState &s = State();
    FieldActor *o = Owner();
    if (phase == FIELDFX_INIT) {
        // Only the run-time fields are reset. The kind, turn target, step, limit and repeats
        // belong to the configure call and must survive this.
        s.done = 0;
        s.landing_count = s.hit_pending = s.turn_rate = s.frame_counter = 0;
        // Drops can hit the player only from 512 units above the floor downwards.
        s.hit_height = int16_t(g_RoomFloorY - 512);
        s.base = o ? o->position.vy : 0;
        return 0;
    }
    if (phase != FIELDFX_UPDATE || !o) return 0;
    // The joints are sampled before the action test, so the stored hand positions stay current
    // even when the owner is not swinging.
    Store(s.a, attackfx::Joint(o, kJointA));
    Store(s.b, attackfx::Joint(o, kJointB));
    roomtask::Acknowledge(o);
    if (o->action != kSwingMode) return 0;
    // Ends the program just before the animation's last frame; from here on the emitters see the
    // done flag.
    if (Frame(o) >= o->last_frame - 1) {
        s.done = 1;
        attackfx::FinishStatus(o);
        return 1;
    }
    // The repeat counter is touched only past frame 33, because the frame test comes first. While
    // repeats remain the swing goes back to frame 4.
    if (Frame(o) > 33 && s.spin_repeats-- > 0) attackfx::RepeatFrom(o, 4);
    TurnOwner(o);
    if (s.frame_counter <= 118) {
        // Flipping bit 0x800 shifts the angle by half a turn, so the cosine starts at -4096 and
        // the offset at 0. Since 384 * 4096 is 1572864, the rise runs from 0 to 384 units; at
        // counter 29 it is 383. One bob takes 59 updates, so counter 118 completes two and leaves
        // the owner back at its base height, in 16.16.
        const int e = Cos((s.frame_counter * 4096 / 59) ^ 0x800);
        o->position.vy = s.base - int32_t(uint32_t((384 * e + 1572864) / 8192) << 16);
        ++s.frame_counter;
    }
    return 0;
}

int RoomM273_HandTrailCallback(int phase, void *data, void *)
{
    auto *d = static_cast<Drop *>(data);
    RoomM273HandTrailState &s = State();
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        // A landed drop stays put and loses one history sample per update, so its ribbon shrinks
        // over up to eight updates before the record ends.
        if (d->landed) return --d->count <= 0;
        // The turn gains 2 in its own direction on each update, so a curve tightens as the drop
        // flies. A drop thrown with turn 0 flies straight.
        if (d->turn) {
            d->yaw = int16_t(d->yaw + d->turn);
            d->turn = int16_t(d->turn + (d->turn > 0 ? 2 : -2));
        }
        const SVector angles = {d->pitch, d->yaw, 0, 0};
        Matrix m;
        RotMatrixYXZ(&angles, &m);
        // The matrix takes the position before the move. The move and the ribbon samples below
        // both use it, so the samples trail behind the new position.
        m.t[0] = d->x, m.t[1] = d->y, m.t[2] = d->z;
        int16_t moved[3];
        Place(m, g_RoomM273HandTrailDropOffset, moved);
        d->x = moved[0], d->y = moved[1], d->z = moved[2];
        // Landing triggers 128 units above the floor, and the drop is then snapped down onto it.
        if (d->y >= g_RoomFloorY - 128) {
            d->y = int16_t(g_RoomFloorY);
            d->landed = 1;
        }
        // A hit needs a drop low enough, a player whose action is above 3 and a flat distance
        // within reach. It also counts as a landing, so a drop strikes once at most.
        if (d->y >= s.hit_height && g_PlayerEntity && g_PlayerEntity->action > 3 &&
            m273fx::PlayerWithinXZ(d->x, d->z, kHitReach)) {
            d->landed = 1;
            const SVector p = stockfx::PlayerRoot();
            // The flash goes midway between drop and player. There is room for one hit only, so a
            // later hit before the emitter runs overwrites this one.
            s.hit[0] = int16_t((d->x + p.vx) / 2), s.hit[1] = int16_t((d->y + p.vy) / 2);
            s.hit[2] = int16_t((d->z + p.vz) / 2);
            s.hit_pending = 1;
            m273fx::Strike();
        }
        // Up to ROOMM273_LANDING_LIST landings a frame are kept; more
        // would run past the list, so they land without a flash.
        if (d->landed && s.landing_count < ROOMM273_LANDING_LIST) {
            s.landing_x[s.landing_count] = d->x;
            s.landing_y[s.landing_count] = d->y;
            s.landing_z[s.landing_count] = d->z;
            ++s.landing_count;
        }
        // The ring buffer fills backwards: from 0 the head goes to 7, then 6. Adding i to the head
        // therefore gives the sample i updates older.
        d->head = int16_t((d->head - 1) & (kHistory - 1));
        int16_t a[3], b[3];
        Place(m, kSampleOffsetA, a);
        Place(m, kSampleOffsetB, b);
        d->hx[d->head][0] = a[0], d->hx[d->head][1] = b[0];
        d->hz[d->head][0] = a[2], d->hz[d->head][1] = b[2];
        d->hy[d->head] = a[1];
        if (d->count < kHistory) ++d->count;
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    // The leading sprite is drawn only in flight. Its stretch joins the constant smoothly: age 8
    // gives 6392 and age 16 exactly 8192.
    if (!d->landed) {
        attackfx::Shapes(32, 2, 3, 0, 3, g_FieldFxSpriteParams.depth_offset);
        const SVector turn = {int16_t(d->pitch + 1024), d->yaw, -1024, 1};
        const int sx = age > 16 ? 8192 : Sin((age & 63) * 64) * 6144 / 4096 + 2048;
        stockfx::Sprite(stockfx::At(d->x, d->y, d->z), &turn, sx, 4096, 12,
                        GetClut(48, g_FieldFxPaletteTable[3]), 1, 128, nullptr);
    }
    // The ribbon needs other sprite settings than the leading sprite. Both are shared globals, so
    // they are set again for each drop.
    attackfx::Shapes(16, 1, 2, g_FieldFxSpriteParams.half_cell, 2,
                     g_FieldFxSpriteParams.depth_offset);
    // In flight b is 128; after landing it is 16 per remaining sample, so it starts at the same
    // 128 and fades. Smaller b also means larger sprites: the newest sample goes from 4096 at b =
    // 128 to 11264 at b = 16. The brightness b - 16 * i stays at 16 or more for each valid sample.
    const int b = d->landed ? 16 * d->count : 128;
    SVector turn = {0, 0, int16_t(age * 256), 0};
    for (int i = 0; i < d->count; ++i) {
        const int k = (d->head + i) & (kHistory - 1);
        const int scale = 0x3000 - 64 * b + 1024 * i;
        for (int end = 0; end < 2; ++end) {
            const SVector at = stockfx::At(d->hx[k][end], d->hy[k], d->hz[k][end]);
            stockfx::Sprite(at, &turn, scale, scale, 220, Clut(48, 0), 1, b - 16 * i, kTrailColor);
            turn.vy = int16_t(turn.vy + 2048);
        }
        turn.vz = int16_t(turn.vz + 256);
    }
    return 0;
}

int RoomM273_HandTrailEmitter(int phase, void *, void *)
{
    RoomM273HandTrailState &s = State();
    if (phase == FIELDFX_INIT) {
        g_RoomM273HandTrailPhase = 0;
        g_RoomM273HandTrailCooldown = 0;
        return stockfx::Pool(10, sizeof(Drop), RoomM273_HandTrailCallback);
    }
    if (phase == FIELDFX_DRAW) {
        // Puts the shared cell size and shape back to a square default in the draw phase.
        g_FieldFxSpriteParams.cell_width = g_FieldFxSpriteParams.cell_size;
        g_FieldFxSpriteParams.cell_height = g_FieldFxSpriteParams.cell_size;
        stockfx::Shape(0, 0);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    if (s.done) return 2;
    FieldActor *o = Owner();
    // Throws only from swing frame 6 until the previous frame, held in 16.16, reaches 35.
    if (!o || o->action != kSwingMode || Frame(o) < 6 || o->previous_frame >= 35 * 65536) return 0;
    // A cooldown of 6 skips six updates, so a pair leaves on every seventh.
    if (g_RoomM273HandTrailCooldown-- > 0) return 0;
    const int n = g_RoomM273HandTrailPhase;
    int pitch_a, pitch_b, f;
    if (s.kind == 1) {
        g_RoomM273HandTrailDropOffset.vz = 128;
        const int r = attackfx::R8();
        // One random value shifts both pitches, so the two hands keep a difference of 160.
        pitch_a = -(r & 63) - 800, pitch_b = -(r & 63) - 640, f = 16;
    } else if (s.kind == 2) {
        g_RoomM273HandTrailDropOffset.vz = 128;
        const int g = (n & 3) * 24;
        pitch_a = g - 960, pitch_b = g - 672, f = 32;
    } else {
        // Throw number n raises the speed and, after each four throws, the pitch by 32, while the
        // spread cycles through 0, 64, 128 and 192. For n = 5 that gives a speed of 138, a pitch
        // of -736 and a spread of 64.
        g_RoomM273HandTrailDropOffset.vz = int16_t(n * 2 + 128);
        pitch_a = pitch_b = (n / 4) * 32 - 768;
        f = (n & 3) * 64;
    }
    // The two drops mirror each other: yaw offsets of plus and minus 4f and opposite turns. If no
    // record is free, the cooldown, phase and sound still go ahead, so the rhythm holds.
    if (auto *a = static_cast<Drop *>(stockfx::Acquire())) {
        StartDrop(a, s.a, pitch_a, o->rotation.vy + 4 * f, f);
        if (auto *b = static_cast<Drop *>(stockfx::Acquire()))
            StartDrop(b, s.b, pitch_b, o->rotation.vy - 4 * f, -f);
    }
    g_RoomM273HandTrailCooldown = 6;
    g_RoomM273HandTrailPhase = uint16_t(n + 1);
    attackfx::Sound(kThrowSound, attackfx::Joint(o, kSoundJoint));
    return 0;
}

int RoomM273_HandTrailLandingPulseCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Pulse *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        if (age > 15) return 1;
        // The second sprite rises ever faster above the first: from a lift of 128 and speed 0,
        // five updates add 0+2+4+6+8 and reach 148.
        p->lift = int16_t(p->lift + p->lift_speed);
        p->lift_speed = int16_t(p->lift_speed + 2);
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int a = age - 1;
    const int s = 2 * Sin(a * 64) + 2048;
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), nullptr, s, s, Step() * (a / 2) + 128,
                    Clut(16, 0), 1, Cos(a * 64) >> 5, nullptr);
    stockfx::Sprite(stockfx::At(p->x, p->y - p->lift, p->z), nullptr, 8192, 8192,
                    Step() * kLandingPulseScale[(a / 4) & 3], Clut(64, 0), 1,
                    Sin((a & 31) * 128) >> 5, nullptr);
    return 0;
}

int RoomM273_HandTrailLandingFanCallback(int phase, void *data, void *)
{
    // Reads its position from the pulse spawned with it; both end after age 15, so keep those
    // limits the same.
    const auto *p = *static_cast<Pulse **>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW || !p) return 0;
    const SVector at = stockfx::At(p->x, g_RoomFloorY, p->z);
    const int s = 2 * Sin((age - 1) * 64) + 2048;
    FieldFx_DrawStarFan(&at, 192, 192, 10, &kLandingFanRotations[(age - 1) & 1], s, s,
                        g_RoomM273BlackColor, kLandingFanColor, Cos((age - 1) * 64) >> 5, 1);
    return 0;
}

int RoomM273_HandTrailLandingEmitter(int phase, void *, void *)
{
    RoomM273HandTrailState &s = State();
    if (phase == FIELDFX_INIT) {
        return m273fx::TwoPools(10, sizeof(Pulse), RoomM273_HandTrailLandingPulseCallback,
                                &g_RoomM273HandTrailLandingFanPool, 10, 8,
                                RoomM273_HandTrailLandingFanCallback);
    }
    if (phase == FIELDFX_DRAW) {
        if (g_RoomM273HandTrailLandingFanPool)
            FieldFx_DrawCallbackList(g_RoomM273HandTrailLandingFanPool);
        m273fx::Settings(m273fx::kLook32);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    if (!s.done) {
        for (int i = 0; i < s.landing_count; ++i) {
            auto *p = static_cast<Pulse *>(stockfx::Acquire());
            // When the pulse pool is full, the remaining landings get no flash, because the list
            // is cleared below anyway.
            if (!p) break;
            *p = {s.landing_x[i], int16_t(s.landing_y[i] - 128), s.landing_z[i], 128, 0, 0};
            if (g_RoomM273HandTrailLandingFanPool)
                if (auto *fan =
                        static_cast<Pulse **>(stockfx::Acquire(g_RoomM273HandTrailLandingFanPool)))
                    *fan = p;
        }
        // Without this the same landings would flash again on each update and the list would fill
        // up for new ones.
        s.landing_count = 0;
    }
    // The fans are updated even after the done flag is set, so those already showing can finish.
    if (g_RoomM273HandTrailLandingFanPool)
        FieldFx_UpdateCallbackList(g_RoomM273HandTrailLandingFanPool);
    return s.done ? 2 : 0;
}

int RoomM273_HandTrailHitCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Rise *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return m273fx::Rise(p->y, p->speed, 15);
    if (phase != FIELDFX_DRAW) return 0;
    const int s = 2 * Sin((age - 1) * 64);
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), nullptr, s, s, 102, Clut(0, 5), 1,
                    Sin(((age - 1) & 31) * 128) >> 6, kHitColor);
    return 0;
}

int RoomM273_HandTrailHitEmitter(int phase, void *, void *)
{
    RoomM273HandTrailState &s = State();
    if (phase != FIELDFX_UPDATE)
        return m273fx::EmitterPhase(phase, 4, sizeof(Rise), RoomM273_HandTrailHitCallback,
                                    &m273fx::kLook32B);
    if (s.done) return 2;
    // The pending mark is cleared only when a record was free, so a hit that finds the pool full
    // is shown later. The flash starts with a rising speed of 1.
    if (s.hit_pending)
        if (auto *p = static_cast<Rise *>(stockfx::Acquire())) {
            *p = {s.hit[0], s.hit[1], s.hit[2], 1};
            s.hit_pending = 0;
        }
    return 0;
}

int RoomM273_PulseSpriteCallback(int phase, void *data, void *)
{
    // Points at the joint position in the shared state, not at a copy, so the glow follows the
    // hand as the controller refreshes it.
    const auto *point = *static_cast<int16_t **>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW || !point) return 0;
    const int s = 2 * Sin((age - 1) * 64) + 4096;
    stockfx::Sprite(At(point), nullptr, s, s, 100, Clut(0, 4), 1, Sin(((age - 1) & 31) * 128) >> 5,
                    nullptr);
    return 0;
}

int RoomM273_HandRingBandCallback(int phase, void *data, void *)
{
    const auto *point = *static_cast<int16_t **>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 15;
    if (phase != FIELDFX_DRAW || !point) return 0;
    const FieldActor *o = Owner();
    const SVector at = At(point);
    // The ring takes the owner's heading and spins 22.5 degrees per frame about its own axis.
    const SVector turn = {0, int16_t(o ? o->rotation.vy : 0), int16_t((age - 1) * 256), 1};
    const int s = 2 * Sin((age - 1) * 64) + 4096;
    FieldFx_DrawRingBand(&at, 32, 96, 8, &turn, s, s, g_RoomM273BlackColor, kRingBandColor,
                         Sin(((age - 1) & 31) * 128) >> 5, 1);
    return 0;
}

int RoomM273_HandGlowEmitter(int phase, void *, void *)
{
    RoomM273HandTrailState &s = State();
    if (phase == FIELDFX_INIT) {
        return m273fx::TwoPools(6, 8, RoomM273_PulseSpriteCallback, &g_RoomM273HandRingBandPool, 6,
                                8, RoomM273_HandRingBandCallback);
    }
    if (phase == FIELDFX_DRAW) {
        if (g_RoomM273HandRingBandPool) FieldFx_DrawCallbackList(g_RoomM273HandRingBandPool);
        m273fx::Settings(m273fx::kLook32B);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    if (s.done) return 2;
    const FieldActor *o = Owner();
    if (o && o->action == kSwingMode) {
        const int f = Frame(o);
        // Glows start on frames 0, 8, 16, 24 and 32 of the swing, one sprite and one ring for each
        // hand.
        if (f < 35 && f % 8 == 0)
            for (int16_t *point : {s.a, s.b}) {
                auto *pulse = static_cast<int16_t **>(stockfx::Acquire());
                if (!pulse) break;
                *pulse = point;
                if (g_RoomM273HandRingBandPool)
                    if (auto *ring =
                            static_cast<int16_t **>(stockfx::Acquire(g_RoomM273HandRingBandPool)))
                        *ring = point;
            }
    }
    if (g_RoomM273HandRingBandPool) FieldFx_UpdateCallbackList(g_RoomM273HandRingBandPool);
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
// The controller in slot 7 starts first, and the wait of 1 gives it time to store the joint
// positions before the drop emitter throws from them.
const C kHandTrailScript[] = {{FXOP_SPAWN, 7, 0}, {FXOP_WAIT, 1, 0},  {FXOP_SPAWN, 0, 0},
                              {FXOP_SPAWN, 1, 0}, {FXOP_SPAWN, 2, 0}, {FXOP_SPAWN, 3, 0},
                              {FXOP_END, 0, 0}};
} // namespace

const FieldFxTaskProgram g_RoomM273HandTrailEffects = {
    {RoomM273_HandTrailEmitter, RoomM273_HandTrailLandingEmitter, RoomM273_HandTrailHitEmitter,
     RoomM273_HandGlowEmitter, nullptr, nullptr, nullptr, RoomM273_HandTrailController},
    {0, 0, 0, 0, 0, 0, 0, 0},
    RoomM273_HandTrailConfigure,
    kHandTrailScript};
