// Room 404's sinking drop and debris burst.
#include "game/rooms/m404/room_m404.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/runtime/actors/actors.h"
#include "lumo/kernel.h"

using namespace attackfx;
using roomtask::JointPoint;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

namespace
{

// Runs two room effects, each a task function that sets up a particle pool plus a callback that
// moves and draws the particles. The sinking drop's task spawns one falling particle and the
// callback does the rest: it lands and slides, sheds droplets that turn into puddles, and the
// puddles throw sparks. The debris task instead adds its particles in rounds of eight. Y grows
// downward, and a nonzero return from a callback's update marks that particle as finished.
const uint8_t kDropGlowColor[3] = {0, 128, 200};
const uint8_t kDropFanColor[3] = {96, 8, 70};
const uint8_t kBlack[3] = {0, 0, 0};
const SVector kDropFanTilt = {1024, 0, 0, 1};
const uint8_t kPointColor[3] = {110, 60, 60};
// Keys (r, g, b, frames); the end key's colour is the last.
StockFxColorTrack s_DropColorTrack = {
    {0, 0}, {{80, 20, 190, 8, 0, 0}, {0, 0, 128, 8, 0, 0}, {50, 0, 80, 0, 0, 0}}};
StockFxColorTrack s_DebrisColorTrack = {
    {0, 0}, {{110, 20, 20, 16, 0, 0}, {20, 60, 60, 16, 0, 0}, {0, 0, 0, 0, 0, 0}}};

// A falling drop becomes a sliding one, and a droplet becomes a puddle, by changing kind in place,
// so each keeps its pool slot. kPuddle is handled by the default branches of the two switches.
enum { kFalling = 0, kSliding = 1, kDroplet = 2, kSpark = 3, kPuddle = 4 };
enum : uint32_t {
    kHoldBits = 0x3E000000, // bits 25-29
    kFallingHit = 0xBD000000,
    kSlidingHit = 0x99000000,
};

// Lives in a slot from stockfx::Acquire, so the size given to stockfx::Pool must stay
// sizeof(Particle). counter counts updates since the particle took its present kind.
struct Particle {
    int16_t x, y, z, vx, vy, vz;
    uint16_t kind;
    int16_t counter;
};

int R(void)
{
    return Lumo_Rand();
}

void Become(Particle *p, int kind)
{
    p->kind = uint16_t(kind);
    p->counter = 0;
}

// With no free slot the particle is silently dropped, so a full pool thins the splash and nothing
// else fails.
void Spawn(int kind, int x, int y, int z, int vx, int vy, int vz)
{
    if (auto *p = static_cast<Particle *>(stockfx::Acquire()))
        *p = {int16_t(x),  int16_t(y),  int16_t(z),     int16_t(vx),
              int16_t(vy), int16_t(vz), uint16_t(kind), 0};
}

void Droplet(const Particle *p)
{
    // The two draws are separate statements so that their order is fixed; as call arguments C++
    // would leave it open. Each gives -16 to 15.
    const int vx = (R() & 31) - 16;
    const int vz = (R() & 31) - 16;
    Spawn(kDroplet, p->x, p->y, p->z, vx, 0, vz);
}

void DropHit(const Particle *p, uint32_t code)
{
    const int16_t at[3] = {p->x, p->y, p->z};
    if (FieldFx_IsPlayerWithinRadius(at, 110)) roomtask::Hit(kHoldBits, code);
}

void Move(Particle *p)
{
    p->x = int16_t(p->x + p->vx), p->y = int16_t(p->y + p->vy), p->z = int16_t(p->z + p->vz);
}

// Droplets and sparks: slowed by num/den, falling by g, bouncing at the
// floor.
void Bounce(Particle *p, int num, int den, int g)
{
    Move(p);
    // Integer division truncates toward zero, so at these small speeds the ratio costs one unit
    // per update: 16 * 127 / 128 is 15, then 14, and so on to zero. 511 / 512 does the same.
    p->vx = int16_t(p->vx * num / den);
    p->vz = int16_t(p->vz * num / den);
    p->vy = int16_t(p->y >= g_RoomFloorY ? g - p->vy : p->vy - g);
}

int UpdateParticle(Particle *p)
{
    ++p->counter;
    switch (p->kind) {
    case kFalling:
        Move(p);
        p->x = int16_t(p->x + (R() & 15) - 8);
        p->z = int16_t(p->z + (R() & 15) - 8);
        p->y = int16_t(p->y + 64);
        // The drop comes to rest 16 units above the floor; setting y there removes any overshoot
        // from the last step. Become also zeroes counter, so the odd-count test below releases no
        // droplet on the landing update.
        if (p->y >= g_RoomFloorY - 16) {
            Become(p, kSliding);
            p->y = int16_t(g_RoomFloorY - 16);
            p->vy = 0;
            p->vx = int16_t(p->vx * 2), p->vz = int16_t(p->vz * 2);
        }
        if (p->counter & 1) Droplet(p);
        // The landing update still uses kFallingHit, because kSliding is first handled on the next
        // update.
        if (p->y >= g_RoomFloorY - 514) DropHit(p, kFallingHit);
        return !RoomFx_OnFloor(p->x, p->z);
    case kSliding:
        Move(p);
        p->x = int16_t(p->x + (R() & 31) - 16);
        p->z = int16_t(p->z + (R() & 31) - 16);
        if (p->counter & 1) Droplet(p);
        DropHit(p, kSlidingHit);
        // Sliding lasts at most 32 updates, which sheds up to 16 droplets on the odd counts.
        return !RoomFx_OnFloor(p->x, p->z) || p->counter >= 32;
    case kDroplet:
        Bounce(p, 127, 128, 1);
        if (p->counter == 16) {
            Become(p, kPuddle);
            // Puts the puddle at floor level whatever height the droplet had reached.
            p->y = int16_t(g_RoomFloorY);
        }
        return 0;
    case kSpark:
        Bounce(p, 511, 512, 3);
        return p->counter >= 12;
    default:
        DropHit(p, kSlidingHit);
        // The order of the tests matters: R() is not drawn on even counts, so swapping them would
        // change the random sequence.
        if ((p->counter & 1) && (R() & 15) == 0) {
            const int x = p->x + (R() & 127) - 64;
            const int y = p->y - (R() & 63);
            const int z = p->z + (R() & 127) - 64;
            const int vx = (R() & 31) - 16;
            const int vy = -(R() & 7);
            const int vz = (R() & 31) - 16;
            Spawn(kSpark, x, y, z, vx, vy, vz);
        }
        return p->counter >= 46;
    }
}

void DrawParticle(const Particle *p)
{
    stockfx::RestoreView();
    const int age = stockfx::Age(), n = p->counter;
    const SVector at = stockfx::At(p->x, p->y, p->z);
    switch (p->kind) {
    case kFalling:
    case kSliding: {
        // age << 9 is an eighth of a 4096-unit turn, so the size pulses every eight frames between
        // 3072 and 5120.
        const int b = rsin(age << 9) / 4 + 4096;
        const int e = (age & 1) ? 176 : 128;
        stockfx::Sprite(at, nullptr, b, b, 32, Clut(16, 0), 1, e, kDropGlowColor);
        if ((R() & 3) == 0)
            FieldFx_DrawStarFan(&at, 200, 200, 5, nullptr, b, b, kDropGlowColor, kBlack, e, 1);
        break;
    }
    case kDroplet: {
        uint8_t c[3];
        // Stretches the counter so that the track's 8 + 8 frames are used up at n = 12, before the
        // change to a puddle at 16.
        stockfx::Sample(s_DropColorTrack, n * 16 / 12, c);
        stockfx::Sprite(at, nullptr, 4096, 4096, Step() * (n / 2) + 32, Clut(16, 0), 1, 128, c);
        break;
    }
    case kSpark: {
        const int s = 4 * rsin(n << 6) / 9 + 4096;
        stockfx::Sprite(at, nullptr, s, s, Step() * (n / 2), Clut(0, 0), 2, 32, nullptr);
        break;
    }
    default: {
        // Half a sine wave over the puddle's 46 updates: 0 at the start and 4096 at n = 23, where
        // 23 * 2048 / 46 is a quarter turn. The divisions below turn that peak into 128 and 64.
        // The 46 must match the limit in UpdateParticle.
        const int i = rsin(n * 2048 / 46);
        FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
        // The parameter block is shared, so the doubled height is put back straight after this
        // sprite; otherwise later sprites would inherit it.
        sp.cell_height = uint16_t(2 * sp.cell_size);
        stockfx::Sprite(at, nullptr, 6144, 4096, Step() * ((n & 15) + (n & 8 ? 24 : 0)) + 64,
                        Clut(32, 0), 1, i / 32, nullptr);
        sp.cell_height = sp.cell_size;
        if ((R() & 3) == 0)
            FieldFx_DrawStarFan(&at, 320, 320, 6, &kDropFanTilt, 4096, 4096, kDropFanColor, kBlack,
                                i / 64, 1);
        break;
    }
    }
}

// kind 1 is a tumbling sprite that lasts 32 updates, kind 0 a pair of point tiles that lasts 64.
struct Debris {
    int16_t x, y, z, vx, vy, vz, kind, counter;
};

} // namespace

void RoomM404_ResetModule(void)
{
    g_RoomScriptArg = 0;
}

int RoomM404_SinkingDropCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Particle *>(data);
    if (phase == FIELDFX_UPDATE) return UpdateParticle(p);
    if (phase == FIELDFX_DRAW) DrawParticle(p);
    return 0;
}

int RoomM404_SinkingDrop(int phase, void *, void *shared)
{
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        FieldFx_PlaySoundAtOwner(1465, FieldFx_GetOwnerProgress());
        roomtask::Acknowledge();
        return stockfx::Pool(55, sizeof(Particle), RoomM404_SinkingDropCallback);
    }
    if (phase == FIELDFX_DRAW) {
        Shapes(32, 2, 3, 0, 3, 8);
        return 0;
    }
    // Together with the age == 1 test this limits the task to a single drop. With no owner at age
    // 1, none is spawned.
    if (age >= 2) return 2;
    const FieldActor *o = Owner();
    if (age == 1 && o) {
        const SVector at = JointPoint(o, 3, 0, 0, -30);
        int16_t look[3];
        FieldFx_GetTransformLookAngles(o, 0, look);
        SVector direction = {look[0], look[1], look[2], 0};
        const int speed = shared ? *static_cast<const int16_t *>(shared) : 0;
        int16_t v[3];
        FieldFx_AnglesToVector(&direction, speed, v);
        Spawn(kFalling, at.vx, at.vy, at.vz, v[0], v[1], v[2]);
    }
    return 0;
}

int RoomM404_DebrisSparkCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Debris *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        ++p->counter;
        p->x = int16_t(p->x + p->vx), p->y = int16_t(p->y + p->vy), p->z = int16_t(p->z + p->vz);
        const bool floor = p->y >= g_RoomFloorY;
        if (p->kind == 1) {
            p->vx = int16_t(p->vx * 127 / 128), p->vz = int16_t(p->vz * 127 / 128);
            p->vy = int16_t(floor ? -p->vy - 2 : p->vy + 2);
            return p->counter > 31;
        }
        p->vx = int16_t(p->vx * 255 / 256), p->vz = int16_t(p->vz * 255 / 256);
        // The rebound keeps about a quarter of the speed: vy = 20 at the floor becomes -21 / 4 =
        // -5.
        p->vy = int16_t(floor ? (-p->vy - 1) / 4 : p->vy + 1);
        // Adds a circular wobble of up to 8 units per axis that repeats every eight updates.
        p->z = int16_t(p->z + rsin(p->counter << 9) / 512);
        p->x = int16_t(p->x + rcos(p->counter << 9) / 512);
        return p->counter > 63;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = stockfx::At(p->x, p->y, p->z);
    if (p->kind == 1) {
        FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
        sp.cell_size = 32, sp.cell_step = 2, sp.cell_width = sp.cell_height = 32;
        uint8_t c[3];
        stockfx::Sample(s_DebrisColorTrack, p->counter, c);
        const SVector turn = stockfx::Screen(age * 32);
        // Shrinks from 4096 at counter 0 towards 2048 at 32, the end of the sprite's life and of
        // the 16 + 16 frame colour track.
        const int s = (rcos(p->counter << 5) + 4096) / 2;
        stockfx::Sprite(at, &turn, s, s, Step() * (p->counter / 4), Clut(0, 0), 1, 96, c);
        return 0;
    }
    stockfx::RestoreView();
    const SVector lower = stockfx::At(p->x, p->y + 8, p->z);
    FieldFx_DrawPointTile(&at, kPointColor, 40, FIELDFX_OPAQUE);
    FieldFx_DrawPointTile(&lower, kPointColor, 40, FIELDFX_OPAQUE);
    return 0;
}

int RoomM404_DebrisBurst(int phase, void *state, void *)
{
    auto *burst = static_cast<int16_t *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        // The burst point is stored once, so later rounds start from it even if the owner has
        // moved.
        const SVector at = JointPoint(Owner(), 0, 0, 0, 700);
        burst[0] = at.vx, burst[1] = at.vy, burst[2] = at.vz;
        FieldFx_PlaySoundAtOwner(1472, FieldFx_GetOwnerProgress());
        FieldFx_PlaySoundAtOwner(1473, 128);
        return stockfx::Pool(32, sizeof(Debris), RoomM404_DebrisSparkCallback);
    }
    if (phase == FIELDFX_DRAW) {
        FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
        sp.palette = 3, sp.half_cell = 0, sp.shape = 0, sp.depth_offset = 8;
        sp.tpage = g_FieldFxTpageTable[g_FieldFxTpageSlots[3] & 3];
        return 0;
    }
    for (int i = 0; i < 8 && age <= 4; ++i) {
        auto *p = static_cast<Debris *>(stockfx::Acquire());
        if (!p) continue;
        // The first six of a round are kind 1; the last two are kind 0 and get a wider spread and
        // a higher launch. Four full rounds fill the 32-slot pool, and a piece that finds no slot
        // is skipped.
        const bool chunk = i < 6;
        const int spread = chunk ? 50 : 80, rise = chunk ? 39 : 80;
        const int vx = R() % spread - spread / 2;
        const int vy = -(R() % rise);
        const int vz = R() % spread - spread / 2;
        *p = {burst[0],    burst[1],    burst[2],       int16_t(vx),
              int16_t(vy), int16_t(vz), int16_t(chunk), 0};
    }
    return age >= 2 ? 2 : 0;
}

namespace
{
using C = FieldFxTaskCommand;
const C kDropScript[] = {{5, 0, 0}, {1, 6, 48}, {4, 24, 0}, {2, 0, 0}, {0, 0, 0}};
const C kDebrisScript[] = {{1, 6, 49}, {2, 0, 0}, {0, 0, 0}};
} // namespace

const FieldFxTaskProgram g_RoomM404SinkingDropEffects = {
    {RoomM404_SinkingDrop}, {4}, RoomLib_SetArg1, kDropScript};
const FieldFxTaskProgram g_RoomM404DebrisBurstEffects = {
    {RoomM404_DebrisBurst}, {8}, nullptr, kDebrisScript};
