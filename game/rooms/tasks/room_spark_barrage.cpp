// The spark barrages of rooms 188 and 390: rising sparks that come down on
// the player with a bouncing spray (124), a charge wave and six lightning
// strikes ahead of the owner (125), and sparks lifted from the body (127).
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_prim.h"
#include "game/render/actor_shadow.h"
#include "game/render/geom_calls.h"
#include "game/rooms/tasks/room_programs.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <initializer_list>

#include <algorithm>
#include <cstring>

using namespace stockfx;
using roomtask::Cell;
using roomtask::Page;

// Spawns and runs the sparks of two effect programs. Each controller sets up a particle pool at
// FIELDFX_INIT, releases sparks from an owner joint during updates, and sets the shared draw state
// in the remaining phase. A particle function then ages, moves and draws one Spark record
// according to its kind, and a nonzero update result ends that spark. In program 124 a rising
// spark changes kind in place when it lands, and both stages shed smaller sparks from the same
// pool. The colour tracks are shared globals, so RoomEffect_SparkBarrageReset rewinds them
// together with the script arguments.
int32_t g_RoomScriptArgA, g_RoomScriptArgB;
SVector g_RoomCometSparkTrail[4];
// The fourth numbers, 16 and 8, add up to the 24 updates that a kind 0 spray spark lives; keep the
// two in step.
StockFxColorTrack g_RoomBouncingSparkColors = {
    {0, 0}, {{190, 0, 190, 16, 0, 0}, {0, 0, 190, 8, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_RoomWaveSparkColors = {
    {0, 0}, {{0, 0, 100, 4, 0, 0}, {0, 128, 255, 4, 0, 0}, {255, 255, 255, 0, 0, 0}}};
StockFxColorTrack g_RoomCometSparkColors = {
    {0, 0},
    {{128, 128, 128, 2, 0, 0}, {200, 200, 200, 7, 0, 0}, {0, 0, 255, 7, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_RoomLiftedSparkColors = {
    {0, 0}, {{190, 0, 190, 16, 0, 0}, {190, 0, 0, 8, 0, 0}, {0, 0, 0, 0, 0, 0}}};

// Stores b cut to 32 bits and returns the address of the global, not a copy, so a later call
// changes what an earlier pointer reads.
void *RoomLib_SetArgA(intptr_t, intptr_t b, intptr_t, intptr_t)
{
    g_RoomScriptArgA = int32_t(b);
    return &g_RoomScriptArgA;
}

void *RoomLib_SetArgB(intptr_t, intptr_t b, intptr_t, intptr_t)
{
    g_RoomScriptArgB = int32_t(b);
    return &g_RoomScriptArgB;
}

void RoomEffect_SparkBarrageReset(void)
{
    g_RoomScriptArgA = g_RoomScriptArgB = 0;
    std::memset(g_RoomCometSparkTrail, 0, sizeof g_RoomCometSparkTrail);
    // The tracks are writable because their head is state of its own; it is rewound here while the
    // colour entries stay as they are.
    for (StockFxColorTrack *t : {&g_RoomBouncingSparkColors, &g_RoomWaveSparkColors,
                                 &g_RoomCometSparkColors, &g_RoomLiftedSparkColors})
        FieldFx_RewindColorTrack(&t->head);
}

namespace
{

const uint8_t kBouncerColour[3] = {200, 0, 200};

void CommonSetup(void)
{
    Page(3, 0, 1);
    Shape(0, 8);
}

// Pool record for all three particle functions, so its 18 bytes must fit the 20 or 24 byte records
// their controllers ask for. What kind means depends on the particle function. In the phased
// sparks, sub is the rise or descent flag for kind 0 and the fall speed for kind 2.
struct Spark {
    int16_t x, y, z, vx, vy, vz, kind, timer, sub;
    SVector at() const { return At(x, y, z); }
};
static_assert(sizeof(Spark) == 18);

// Gives null when no record is free; callers ignore the result, so that spark is simply dropped.
// Timer and sub start at 0, which the first stage of each kind relies on.
Spark *SpawnSpark(const SVector &at, int vx, int vy, int vz, int kind)
{
    auto *p = static_cast<Spark *>(Acquire());
    if (p) *p = {at.vx, at.vy, at.vz, int16_t(vx), int16_t(vy), int16_t(vz), int16_t(kind), 0, 0};
    return p;
}

void Move(Spark *p)
{
    p->x = int16_t(p->x + p->vx);
    p->y = int16_t(p->y + p->vy);
    p->z = int16_t(p->z + p->vz);
}

// Leaves vy alone because gravity is applied apart. Integer division truncates toward zero, so
// small speeds die out completely: 1 * 31 / 32 is 0.
void Damp(Spark *p, int num, int den)
{
    p->vx = int16_t(p->vx * num / den);
    p->vz = int16_t(p->vz * num / den);
}

// A drifting spark (velocity x, z, y taken in that order).
void SpawnDrift(const SVector &at)
{
    // The masks give -16 to 15 for vx and vz, and -2 to 1 for vy. Kind 3 moves undamped for 16
    // updates, so it drifts at most 256 units along x or z.
    const int vx = (Lumo_Rand() & 31) - 16, vz = (Lumo_Rand() & 31) - 16;
    const int vy = (Lumo_Rand() & 3) - 2;
    SpawnSpark(at, vx, vy, vz, 3);
}

// --- program 124, task 0: rising sparks ---

void UpdateRising(Spark *p)
{
    const int age = Age();
    ++p->timer;
    if (p->sub == 0) {
        // Smaller y is higher. Sixteen updates lift the spark 1760 units before it is moved
        // sideways.
        p->y = int16_t(p->y - 110);
        if (p->timer == 16) {
            p->timer = 0, p->sub = 1;
            // The zeros stand in when there is no player, so the spark then comes down around the
            // origin. Only x and z change, within 600 units of the player's position at this
            // moment; it is not tracked afterwards.
            int16_t pl[3] = {};
            if (g_PlayerEntity) FieldFx_GetActorPosition(g_PlayerEntity, 0, pl);
            p->x = int16_t(pl[0] + Lumo_Rand() % 1200 - 600);
            p->z = int16_t(pl[2] + Lumo_Rand() % 1200 - 600);
        }
    } else {
        p->y = int16_t(p->y + 110);
        // Clamping to the floor gives the impact an exact height, and timer must restart because
        // kind 1 counts its own 16 updates from it.
        if (p->y >= g_RoomFloorY) p->y = int16_t(g_RoomFloorY), p->kind = 1, p->timer = 0;
    }
    if (age % 2) {
        if (Lumo_Rand() & 1)
            SpawnSpark(p->at(), 0, 0, 0, 2);
        else
            SpawnDrift(p->at());
    }
    // The height test limits hits to the lowest 514 units above the floor, whatever the distance
    // check says.
    if (roomtask::PlayerWithin(p->at(), 110) && p->y >= g_RoomFloorY - 514) roomtask::Hit(25);
}

int UpdatePhased(Spark *p)
{
    switch (p->kind) {
    case 0:
        UpdateRising(p);
        return 0;
    case 1:
        ++p->timer;
        if (Age() % 2) {
            SVector at = p->at();
            at.vx = int16_t(at.vx + (Lumo_Rand() & 255) - 128);
            at.vz = int16_t(at.vz + (Lumo_Rand() & 255) - 128);
            SpawnDrift(at);
        }
        // The impact reaches further than the falling spark, 200 against 110, but hurts only in
        // the first 8 of its 16 updates.
        if (roomtask::PlayerWithin(p->at(), 200) && p->timer <= 8) roomtask::Hit(25);
        return p->timer > 15;
    case 2:
        ++p->timer;
        // The speed is applied before it grows, so the steps are 0, 2, 4 up to 14, a drop of 56
        // units in the 8 updates.
        p->y = int16_t(p->y + p->sub);
        p->sub = int16_t(p->sub + 2);
        return p->timer >= 8;
    default:
        ++p->timer;
        Move(p);
        return p->timer > 15;
    }
}

void DrawPhased(const Spark *p)
{
    const int age = Age(), t = p->timer;
    const SVector flat = World(1024, 0, 0);
    switch (p->kind) {
    case 0: {
        Cell(32);
        // Quarter turn steps make rcos run 4096, 0, -4096, 0, so the size pulses through 3456,
        // 3072, 2688 and 3072.
        const int a = rcos(age * 1024), s = (3 * (a / 8) + 12288) / 4;
        const SVector turn = Screen(age * 256);
        Sprite(p->at(), &turn, s, s, 160, Clut(32, 0), 0, 190, nullptr);
        Cell(16);
        Sprite(At(p->x, g_RoomFloorY, p->z), &flat, 2 * s, 2 * s, 3 * Step() + 167, Clut(16, 0), 2,
               100, nullptr);
        break;
    }
    case 1: {
        Cell(32);
        // Shrinks from 12288 at t = 0 to 6144 at t = 16, while the animation holds its seventh
        // cell from t = 12 on.
        const int c = (3 * rcos(t * 64) + 12288) / 2;
        Sprite(p->at(), &flat, c, c, Step() * std::min(t / 2, 6), Clut(0, 0), 0, 190, nullptr);
        break;
    }
    case 2: {
        Cell(16);
        // One cosine drives size and brightness: 4096 and 128 at the start, 2048 and 0 at t = 8,
        // when the spark ends.
        const int a = rcos(t * 128);
        Sprite(p->at(), nullptr, a / 2 + 2048, a / 2 + 2048, 162, Clut(48, 0), 1, a / 32, nullptr);
        break;
    }
    default:
        Cell(32);
        Sprite(p->at(), nullptr, 4096, 2 * rsin(t * 4096 / 96) + 4096, Step() * (t / 2) + 32,
               Clut(16, 0), 1, rcos(t * 1204 / 24) / 32, nullptr);
    }
}

int PhasedSparkParticle(int phase, void *data, void *)
{
    auto *p = static_cast<Spark *>(data);
    if (phase == FIELDFX_UPDATE) return UpdatePhased(p);
    if (phase == FIELDFX_DRAW) DrawPhased(p);
    return 0;
}

int PhasedSparkController(int phase, void *state, void *)
{
    auto *left = static_cast<int16_t *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        *left = 6;
        roomtask::Acknowledge();
        return Pool(32, 24, PhasedSparkParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        const SVector p = roomtask::JointPoint(6, 0, 0, -24);
        // One rising spark on every sixth update, six in all. The count drops even if the pool had
        // no room, so a lost spark is not made up for.
        if (age % 6 == 0 && *left > 0) {
            SpawnSpark(p, 0, 0, 0, 0);
            --*left;
        }
        // The 2 is returned long before the last spark is released, so the spawning above depends
        // on updates still arriving afterwards.
        return age >= 2 ? 2 : 0;
    }
    CommonSetup();
    return 0;
}

// --- program 124, task 1: bouncing spray ---

int BouncingSparkParticle(int phase, void *data, void *)
{
    auto *p = static_cast<Spark *>(data);
    const int age = Age(), t = p->timer;
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        Move(p);
        Damp(p, 31, 32);
        if (p->kind == 0) {
            p->vy = int16_t(p->vy + 2);
            return p->timer >= 24;
        }
        if (p->kind == 1) {
            p->vy = int16_t(p->vy + 3);
            // The timer is not reset on landing, so falling and the slow rise of kind 2 share one
            // life of 16 updates.
            if (p->y >= g_RoomFloorY) p->kind = 2;
            return p->timer >= 16;
        }
        p->vy = int16_t(p->vy - 1);
        return p->timer > 15;
    }
    if (phase != FIELDFX_DRAW) return 0;
    if (p->kind == 0) {
        // Size follows Age(), not the spark's timer: 8192 at 0, 4096 at 24 and 0 at 48, then
        // growing again.
        const int b = rcos(age * 1024 / 24);
        uint8_t c[3];
        Sample(g_RoomBouncingSparkColors, t, c);
        const SVector turn = Screen(age * 50);
        Sprite(p->at(), &turn, b + 4096, b + 4096, Step() * (t / 3) + 32, Clut(16, 0), 1, 128, c);
    } else if (p->kind == 1) {
        RestoreView();
        const SVector at = p->at();
        FieldFx_DrawPointTile(&at, kBouncerColour, 128, FIELDFX_OPAQUE);
    } else {
        Sprite(p->at(), nullptr, 4096, rsin(t * 4096 / 96) + 4096, Step() * (t / 2) + 32,
               Clut(16, 0), 1, rcos(t * 1204 / 24) / 32, nullptr);
    }
    return 0;
}

int BouncingSparkController(int phase, void *, void *)
{
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        roomtask::Acknowledge();
        return Pool(32, 20, BouncingSparkParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        const SVector p = roomtask::JointPoint(7, 0, 0, -24);
        if (age == 8) roomtask::Sound(1427);
        if (age < 74) {
            // Speeds are in the joint's own space: -16 to 15 sideways and -63 to -32 along z, so
            // the spray leaves along the joint's negative z axis. Kind 1 is half as fast again,
            // for example -63 becomes -94.
            int vx = (Lumo_Rand() & 31) - 16, vy = (Lumo_Rand() & 31) - 16;
            int vz = -(Lumo_Rand() & 31) - 32;
            const int k = Lumo_Rand() % 3;
            if (k == 1) vx = vx * 3 / 2, vy = vy * 3 / 2, vz = vz * 3 / 2;
            const Matrix m = g_FieldFxOwner && g_FieldFxOwner->owner
                                 ? FieldFx_JointMatrix(g_FieldFxOwner->owner, 7)
                                 : Matrix{};
            const SVector v = {int16_t(vx), int16_t(vy), int16_t(vz), 0};
            int16_t r[3];
            FieldFx_RotateVector(&m, &v, r);
            SpawnSpark(p, r[0], r[1], r[2], k);
        }
        return age >= 2 ? 2 : 0;
    }
    // The spray particles set no cell size of their own, so they depend on this one.
    Cell(32);
    CommonSetup();
    return 0;
}

// --- program 127: lifted sparks ---

int LiftedSparkParticle(int phase, void *data, void *)
{
    auto *p = static_cast<Spark *>(data);
    const int age = Age(), t = p->timer;
    if (phase == FIELDFX_UPDATE) {
        const bool lifted = p->kind == 1;
        ++p->timer;
        const int vy = p->vy;
        Move(p);
        Damp(p, lifted ? 255 : 127, lifted ? 256 : 128);
        const int gravity = lifted ? 2 : 5;
        p->vy = int16_t(p->vy + gravity);
        // The rebound adds gravity to the reversed speed: falling at 20 with gravity 5 gives -25.
        // As y is not clamped, the larger step is what brings the spark back above the floor.
        if (p->y >= g_RoomFloorY) p->vy = int16_t(-vy - gravity);
        return p->timer > (lifted ? 23 : 15);
    }
    if (phase != FIELDFX_DRAW) return 0;
    Cell(32);
    if (p->kind == 1) {
        const int c = 2 * rsin(t * 4096 / 96) + 8192;
        uint8_t k[3];
        Sample(g_RoomLiftedSparkColors, t, k);
        const SVector turn = Screen(age * 32);
        Sprite(p->at(), &turn, c, c, Step() * (t / 4) + 32, Clut(16, 0), 1, 160, k);
    } else {
        const int c = rcos(t * 64);
        Sprite(p->at(), nullptr, c / 2, c / 2, 160, Clut(32, 0), 1, c / 32, nullptr);
    }
    return 0;
}

int LiftedSparkController(int phase, void *, void *)
{
    const int age = Age();
    if (phase == FIELDFX_INIT) return Pool(32, 20, LiftedSparkParticle);
    if (phase == FIELDFX_UPDATE) {
        const SVector p = roomtask::JointPoint(0, 0, 0, 0);
        if (age % 2 && age < 60) {
            // Separate statements fix the order of the random draws, since the evaluation order of
            // call arguments is unspecified; just one draw may stay inside the call.
            const int vx = Lumo_Rand() % 80 - 40, vy = -(Lumo_Rand() % 60);
            SpawnSpark(p, vx, vy, Lumo_Rand() % 80 - 40, 1);
        }
        // About 12 lifted sparks are alive by now, one every second update for 24 updates each, so
        // these 16 still fit the pool of 32.
        if (age == 48)
            for (int i = 0; i < 16; ++i) {
                const int vx = Lumo_Rand() % 192 - 96, vy = -(Lumo_Rand() % 170);
                SpawnSpark(p, vx, vy, Lumo_Rand() % 192 - 96, 0);
            }
        if (age == 2) roomtask::Sound(1460);
        return age >= 2 ? 2 : 0;
    }
    CommonSetup();
    return 0;
}

constexpr FieldFxTaskCommand kScript124[] = {{5, 0, 0},  {1, 6, 39}, {2, 1, 0},
                                             {4, 29, 0}, {2, 0, 0},  {0, 0, 0}};
constexpr FieldFxTaskCommand kScript127[] = {{1, 6, 42}, {4, 20, 0}, {2, 0, 0}, {0, 0, 0}};

} // namespace

const FieldFxTaskProgram g_RoomSparkBarrageProgram124 = {
    {PhasedSparkController, BouncingSparkController}, {4, 4}, RoomLib_SetArgA, kScript124};
const FieldFxTaskProgram g_RoomSparkBarrageProgram127 = {
    {LiftedSparkController}, {4}, nullptr, kScript127};
