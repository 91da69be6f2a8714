// Room 350's module state, its colours shared by several programs, the
// configure hooks and the module reset.
#include "game/rooms/m350/room_m350.h"

#include "game/effects/field_fx.h"
#include "game/effects/stock_fx.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/runtime/actors/actors.h"

#include <cstring>

// Holds the data that the room's programs share and the hooks that prepare it. A configure hook
// stores its arguments in a program's global and returns that global's address; the orb and rush
// controllers then set their remaining working fields in their own init phase. The module reset
// puts everything back to its starting values, including the one table that isn't zero.
FieldActor *g_RoomM350HandActor;
SVector g_RoomM350HandPoints[2];
uint8_t g_RoomM350HandSweepDone;
uint8_t g_RoomM350HandSweepHit;
int16_t g_RoomM350HandSweepRepeats;
SVector g_RoomM350HandSweepTrapCorners[4] = {
    {-128, 0, 0, 0}, {128, 0, 0, 0}, {128, 0, -4096, 0}, {-128, 0, -4096, 0}};
RoomM350OrbData g_RoomM350OrbData;
RoomM350AreaData g_RoomM350AreaData;
RoomM350DropData g_RoomEffectTrailPositions;
RoomM350RushData g_RoomM350RushData;
uint8_t g_RoomM350BodyRingDone;

const uint8_t g_RoomM350BlackColor[4] = {0, 0, 0, 0};
const uint8_t g_RoomM350GlowSpriteColor[3] = {128, 128, 192};
// 1024 is a quarter turn about x, which lays a star fan flat on the floor.
const SVector g_RoomM350StarFanTilt = {1024, 0, 0, 1};

namespace
{

// A constant copy of the writable corners above, kept so that the reset can restore them. The two
// tables must hold the same values.
constexpr SVector kTrapCorners[4] = {
    {-128, 0, 0, 0}, {128, 0, 0, 0}, {128, 0, -4096, 0}, {-128, 0, -4096, 0}};

// The first live actor of the list (in list order) of that type and sub.
FieldActor *FindHandActor(intptr_t type, intptr_t sub)
{
    // The casts keep only the low byte of each argument, so 0x101 would match type 1. Dead actors
    // are passed over even when they match.
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (a->type == uint8_t(type) && a->sub == uint8_t(sub) && !(a->flags & ACTOR_DEAD))
            return a;
    return nullptr;
}

} // namespace

void RoomM350_ResetModule(void)
{
    g_RoomM350HandActor = nullptr;
    std::memset(g_RoomM350HandPoints, 0, sizeof g_RoomM350HandPoints);
    g_RoomM350HandSweepRepeats = 0;
    g_RoomM350HandSweepHit = 0;
    g_RoomM350HandSweepDone = 0;
    g_RoomM350OrbData = RoomM350OrbData{};
    g_RoomM350AreaData = RoomM350AreaData{};
    g_RoomEffectTrailPositions = RoomM350DropData{};
    g_RoomM350RushData = RoomM350RushData{};
    g_RoomM350BodyRingDone = 0;
    std::memcpy(g_RoomM350HandSweepTrapCorners, kTrapCorners, sizeof kTrapCorners);
}

void *RoomM350_HandConfigure(intptr_t, intptr_t b, intptr_t c, intptr_t)
{
    // Null when no actor matches. The hook returns the address of the pointer itself, not the
    // actor.
    g_RoomM350HandActor = FindHandActor(b, c);
    return &g_RoomM350HandActor;
}

void *RoomM350_OrbConfigure(intptr_t, intptr_t b, intptr_t c, intptr_t)
{
    g_RoomM350OrbData.hand_actor = FindHandActor(b, c);
    return &g_RoomM350OrbData;
}

void *RoomM350_AreaConfigure(intptr_t, intptr_t b, intptr_t c, intptr_t)
{
    g_RoomM350AreaData.tracking = uint8_t(b);
    g_RoomM350AreaData.start_yaw = int16_t(c);
    return &g_RoomM350AreaData;
}

void *RoomM350_DropConfigure(intptr_t, intptr_t b, intptr_t, intptr_t)
{
    g_RoomEffectTrailPositions.repeats = int16_t(b);
    return &g_RoomEffectTrailPositions;
}

void *RoomM350_RushConfigure(intptr_t, intptr_t b, intptr_t, intptr_t)
{
    // The controller lowers this count with each rewind, so it must be set again before another
    // run.
    g_RoomM350RushData.repeats = int16_t(b);
    return &g_RoomM350RushData;
}

// The caller's record must begin with four int16_t values: x, y, z and rise. The flash speeds up
// as it climbs, because y moves by the current rise before rise grows: from 0 with a step of 4, it
// moves 0, 4, then 8.
int RoomM350_RiseFlash(int phase, void *data, int size, int rise_step, const uint8_t *colour)
{
    struct Rise {
        int16_t x, y, z, rise;
    };
    auto *p = static_cast<Rise *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        if (age > 15) return 1;
        p->y = int16_t(p->y - p->rise);
        p->rise = int16_t(p->rise + rise_step);
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), nullptr, size, size,
                    stockfx::Step() * (((age - 1) >> 1) & 7), stockfx::Clut(0, 2), 1,
                    attackfx::C64(age), colour);
    return 0;
}
