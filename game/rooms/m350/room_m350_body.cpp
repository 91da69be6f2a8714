// Room 350's body program (type 161): while the owner is held, sparks and
// expanding rings break out at random joints of its body.
#include "game/rooms/m350/room_m350.h"

#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/render_object.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"
#include "lumo/kernel.h"

using namespace attackfx;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

namespace
{

// Second of the two colours given to the ring's star fan on the ground; the first is black.
const uint8_t kRingColor1[3] = {128, 64, 64};

// Rings are numbered from 0, so a last ring of 23 means 24 rings in one run.
enum { kBreakSound = 1353, kDebrisSound = 1534, kLastRing = 23 };

// Start state of both emitters, zeroed by each in its init phase. The debris emitter uses the
// timer the other way round and counts it up.
struct Counts {
    int16_t count, timer; // the ring emitter's timer counts down
};
struct Debris {
    int16_t x, y, z, intensity, size, cell, counter;
};
// x, y and z stay where the ring was born. size is worked out anew on each update from full, which
// needs the unsigned type because 49152 does not fit an int16_t.
struct Ring {
    int16_t x, y, z;
    SVector angles;
    int16_t intensity, size;
    uint16_t full; // up to 49152 for the last ring
};

// A random joint of the owner's body, 1 .. joint count - 1, from r.
SVector BodyJoint(int r)
{
    // Joint 0 is left out. With 20 joints, r = 0 gives joint 1 and r = 255 gives 255 * 19 / 256 +
    // 1 = 19, the last one, so r has to stay within 0 .. 255.
    const FieldActor *o = Owner();
    const uint8_t *model = o ? o->render.model : nullptr;
    const int n = model ? model[MODEL_GROUP_COUNT] : 1;
    return Joint(o, r * (n - 1) / 256 + 1);
}

int DebrisCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Debris *>(data);
    if (phase == FIELDFX_UPDATE) {
        // The cell changes every second update and runs 0 .. 7 while the spark lasts. Intensity
        // starts at 64 and loses 8 on each of the counts 8 .. 15, so it is exactly 0 when count 16
        // ends the spark.
        p->cell = int16_t(p->counter >> 1);
        if (p->counter > 15) return 1;
        if (p->counter >= 8) p->intensity = int16_t(p->intensity - 8);
        ++p->counter;
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), nullptr, p->size, p->size, Step() * p->cell,
                    Clut(0, 2), 1, p->intensity, nullptr);
    return 0;
}

} // namespace

int RoomM350_BodyRingCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Ring *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        // Grows along a sine towards full. At age 22 the factor is about 2105 / 4096, so the
        // largest ring, 49152, comes to about 25260 and still fits the int16_t size.
        p->size = int16_t(p->full * rsin(age << 4) >> 12);
        if (age > 7) {
            // From 128 down by 8 an update once the age is past 7: the fifteenth step gives 8,
            // which is below 16 and ends the ring.
            p->intensity = int16_t(p->intensity - 8);
            if (p->intensity < 16) return 1;
        }
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = stockfx::At(p->x, p->y, p->z);
    stockfx::Sprite(at, &p->angles, p->size, p->size, 128, Clut(0, 3), 1, p->intensity, nullptr);
    // The fan lies under the ring at the owner's own height. It shares the ring's size and
    // intensity, so the two grow and fade together.
    const SVector ground = stockfx::At(p->x, WorldPosition(Owner()).vy, p->z);
    const SVector turn = stockfx::World(1024, age * 192, 0);
    FieldFx_DrawStarFan(&ground, 384, 384, 10, &turn, p->size, p->size, g_RoomM350BlackColor,
                        kRingColor1, p->intensity, 1);
    return 0;
}

int RoomM350_BodyDebrisEmitter(int phase, void *state, void *)
{
    auto *s = static_cast<Counts *>(state);
    if (phase == FIELDFX_INIT) {
        Sound(kBreakSound, Joint(Owner(), 0));
        *s = {0, 0};
        // Has to be cleared before the ring emitter can raise it, since this flag is what ends the
        // debris.
        g_RoomM350BodyRingDone = 0;
        return stockfx::Pool(10, sizeof(Debris), DebrisCallback);
    }
    if (phase == FIELDFX_DRAW) {
        SetUp(S32B, 32);
        return 0;
    }
    if (g_RoomM350BodyRingDone) return 2;
    // A spark comes on every fourth update. The timer goes back to 0 only after a spark was
    // placed.
    ++s->timer;
    if (s->timer <= 3) return 0;
    auto *p = static_cast<Debris *>(stockfx::Acquire());
    if (!p) return 0; // tried again next frame
    // Each spark is 128 larger than the one before, and the scatter below grows with it.
    const int size = s->count * 128 + 4096;
    const int r = R8();
    SVector at = BodyJoint(r);
    // Smaller y is higher, so this lifts the spark: by up to 127 * 4096 >> 13 = 63 units at the
    // first size.
    at.vy = int16_t(at.vy - (((r & 127) * size) >> 13));
    const int g = Lumo_Rand();
    // Ground distance from the joint, for the first size (64 .. 159) * 2048 >> 12 = 32 .. 79
    // units, laid out in the random direction a.
    const int length = ((g % 96) + 64) * (size >> 1) >> 12;
    const int a = Lumo_Rand();
    at.vx = int16_t(at.vx + rsin(a) * length / 4096);
    at.vz = int16_t(at.vz + rcos(a) * length / 4096);
    *p = {at.vx, at.vy, at.vz, 64, int16_t(size), 0, 0};
    s->timer = 0;
    ++s->count;
    Sound(kDebrisSound, at);
    return 0;
}

int RoomM350_BodyRingEmitter(int phase, void *state, void *)
{
    auto *s = static_cast<Counts *>(state);
    if (phase == FIELDFX_INIT) {
        *s = {0, 0};
        return stockfx::Pool(8, sizeof(Ring), RoomM350_BodyRingCallback);
    }
    if (phase == FIELDFX_DRAW) {
        Shapes(64, 4, 3, 1, 11, 0);
        g_FieldFxSpriteParams.shape = 5;
        return 0;
    }
    // Tested ahead of the timer, so the flag goes up on the update right after the last ring and
    // the debris emitter stops with it.
    if (s->count > kLastRing) {
        g_RoomM350BodyRingDone = 1;
        return 2;
    }
    if (s->timer-- != 0) return 0;
    auto *p = static_cast<Ring *>(stockfx::Acquire());
    if (!p) return 0;
    const int r = R8();
    const SVector at = BodyJoint(r);
    // One random number sets both angles: the first lies in 512 .. 767, and bit 1 picks the side
    // of the second, 768 .. 1023 or -1024 .. -769.
    const int g = Lumo_Rand();
    // The ring turns with the view, as its star fan does.
    const SVector angles = {int16_t((g & 255) | 512),
                            int16_t(((g >> 8) & 255) | ((g & 2) ? 768 : 0xFC00)), 0, 1};
    *p = {at.vx, at.vy, at.vz, angles, 128, 0, uint16_t(s->count * 2048 + 2048)};
    // 12 .. 19 on the timer puts 13 .. 20 updates between rings, as the update that finds 0 is the
    // one that fires.
    s->timer = int16_t((r & 7) + 12);
    ++s->count;
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
const C kBodyScript[] = {{5, 0, 0}, {4, 8, 0}, {2, 0, 0}, {4, 60, 0}, {2, 1, 0}, {0, 0, 0}};
} // namespace

const FieldFxTaskProgram g_RoomM350BodyEffects = {
    {RoomM350_BodyDebrisEmitter, RoomM350_BodyRingEmitter}, {4, 4}, nullptr, kBodyScript};
