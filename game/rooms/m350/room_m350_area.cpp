// Room 350's area program (type 158): a sparkling charge at the owner, then
// a wedge-shaped zone on the floor that sweeps around from the owner and
// hits the player who walks into it, with rising droplets and a pulse on
// the player.
#include "game/rooms/m350/room_m350.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_model.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/rooms/lib/room_fx.h"
#include "game/runtime/actors/actors.h"

#include <algorithm>

using namespace attackfx;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

namespace
{

// The zone's outline before turning, listed around its edge: 256 wide at the owner, 320 wide at
// the far end, and 4096 long towards negative z.
const SVector kCorners[4] = {
    {-128, 0, 0, 0}, {128, 0, 0, 0}, {160, 0, -4096, 0}, {-160, 0, -4096, 0}};
const uint8_t kSparkColor[3] = {240, 160, 255};
const uint8_t kSparkEmitterColor[3] = {192, 128, 192};
const uint8_t kZoneTriangleColor[3] = {32, 16, 32};
const uint8_t kDropletColor[3] = {128, 64, 128};
const uint8_t kPlayerPulseColor[3] = {128, 192, 192};

enum : uint32_t { kZoneModelKey = 0xC54E0704 };
enum { kAreaMode = 9, kChargeJoint = 33, kChargeSound = 1481 };

RoomM350AreaData &Data(void)
{
    return g_RoomM350AreaData;
}

struct SparkState {
    SVector turn; // z angle only
    int16_t spawned, intensity, fade, size;
};
// The asserted sizes, 16 here and 24 for ZoneState, repeat the state sizes listed in
// g_RoomM350AreaEffects. Change both together.
static_assert(sizeof(SparkState) == 16);
struct Offset {
    int16_t x, y, z, size;
};
// The yaw carries 8 fractional bits so that a slow sweep can add less than one angle unit per
// update without losing it.
struct ZoneState {
    FieldFxModel *model;
    int32_t yaw; // 1/256 units
    int16_t scale, intensity, step;
    uint8_t chosen;
};
static_assert(sizeof(ZoneState) == 24);
struct Droplet {
    int16_t x, y, z, speed, gravity;
};
struct Point {
    int16_t x, y, z;
};

SVector ChargeJoint(void)
{
    return Joint(Owner(), kChargeJoint);
}

int SparkCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Offset *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 7;
    if (phase != FIELDFX_DRAW) return 0;
    const SVector j = ChargeJoint();
    // The cosine shrinks the offset to 0 as age nears 8, so sparks fall into the joint, which is
    // read again each frame to follow the owner. At age 4 a spark is at about 71% of its offset
    // with intensity 90.
    const int c = rcos((age & 31) << 7);
    const SVector at =
        stockfx::At(j.vx + p->x * c / 4096, j.vy + p->y * c / 4096, j.vz + p->z * c / 4096);
    stockfx::Sprite(at, nullptr, p->size, p->size, Step() + 216, Clut(32, 0), 1,
                    rsin((age & 31) << 7) >> 5, kSparkColor);
    return 0;
}

int DropletCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Droplet *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) {
        if (age > 15) return 1;
        // The speed starts at 0 and gravity is subtracted, so droplets accelerate upwards. With
        // gravity 2, the first four updates move y by 0, -2, -4 and -6.
        p->y = int16_t(p->y + p->speed);
        p->speed = int16_t(p->speed - p->gravity);
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), nullptr, 12288, 12288,
                    Step() * (((age - 1) >> 1) & 7) + 200, Clut(16, 0), 1, P128(age),
                    kDropletColor);
    return 0;
}

int PlayerPulseCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Point *>(data);
    const int age = stockfx::Age();
    if (phase == FIELDFX_UPDATE) return age > 7;
    if (phase != FIELDFX_DRAW) return 0;
    Shapes(32, 2, 2, 0, 2, 32);
    // The pulse grows while it fades: size 4096 and intensity 128 at age 1, size 9888 and
    // intensity 90 at age 5.
    const int s = 2 * rsin(((age - 1) * 128) & 0xFFF) + 4096;
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), nullptr, s, s,
                    Step() * (((age - 1) >> 2) & 3) + 192, GetClut(0, g_FieldFxPaletteTable[2]), 1,
                    rcos(((age - 1) & 31) << 7) >> 5, kPlayerPulseColor);
    return 0;
}

// Scale and intensity of the zone at `age`.
void Envelope(int age, ZoneState *z)
{
    int b;
    if (age <= 15) {
        // Opening: b falls from 4096 at age 0 to 2058 at age 15. That narrows the scale from 1365
        // to 686 and lifts the intensity from 0 to 127, meeting the held values below without a
        // visible jump.
        b = (4096 - rsin((age & 63) << 6)) / 2 + 2048;
    } else if (age <= 90) {
        z->scale = 682;
        z->intensity = 128;
        return;
    } else {
        // Closing: the offset makes the angle 64 at age 91 and 1024 at age 106, where the cosine,
        // and with it the scale, reaches 0.
        b = rcos((age * 64 + 2432) & 0xFC0) / 2;
    }
    z->scale = int16_t(b / 3);
    // The intensity peaks at 128 when b is 2048 and drops to 0 at both b = 0 and b = 4096.
    z->intensity = int16_t((b <= 2048 ? b : 4096 - b) >> 4);
}

// The turn step: 0 without tracking; with it, the zone first jumps 512
// away when it starts too close to the player's bearing, then sweeps
// through it.
void ChooseStep(ZoneState *z)
{
    // Set before the early return, so the choice is made once even when there is nothing to track.
    z->chosen = 1;
    z->step = 0;
    const FieldActor *o = Owner();
    if (!Data().tracking || !o || !g_PlayerEntity) return;
    const int dist = FieldFx_GetDistanceXZ(&g_PlayerEntity->position, &o->position);
    const int brg = FieldFx_VecToAngle(&g_PlayerEntity->position, &o->position);
    int diff = (brg - z->yaw / 256) & 0xFFF;
    // The player is less than 512 ahead. Turning the zone back by 512 widens the gap by as much,
    // and below 512 the OR equals that addition: 100 becomes 612.
    if (diff < 512) {
        z->yaw -= 512 * 256;
        diff |= 512;
    } else if (diff > 3584) {
        // The same on the other side, where large values are negative gaps: 4000 (-96) becomes
        // 3488 (-608).
        z->yaw += 512 * 256;
        diff -= 512;
    }
    const int abs = std::min(diff, 4096 - diff);
    // Extra sweep beyond the player's bearing, larger when the player is near: 1536 at distance
    // 512 or less, about 724 at 2560 and 0 at 4608. Negative cosines are cut to 0 below.
    int g =
        rcos(((std::max(dist, 512) + 0x3E00) >> 2) & 0xFFF) * (dist <= 1536 ? 1536 : 1024) / 4096;
    if (g < 0) g = 0;
    const int total = abs + g;
    // Bit 0x800 means the shorter way is the negative one. A gap of 608 with 1536 extra gives 2144
    // and a step of 4288, which is 16.75 angle units per update, so the player's bearing is
    // reached after about 37 updates.
    z->step = int16_t(2 * (((brg - z->yaw / 256) & 0x800) ? -total : total));
}

// Rebuilds the shared matrix from the current yaw and owner position. The hit test and the drawing
// both read it, so it must run after the yaw has moved and before PlayerInZone.
void BuildZone(const ZoneState *z)
{
    Matrix &m = Data().zone;
    const int yaw = z->yaw / 256, c = rcos(yaw), s = rsin(yaw);
    m = Matrix{};
    m.m[0][0] = int16_t(c), m.m[0][2] = int16_t(s);
    m.m[1][1] = 4096;
    m.m[2][0] = int16_t(-s), m.m[2][2] = int16_t(c);
    const SVector o = WorldPosition(Owner());
    m.t[0] = o.vx, m.t[1] = 0, m.t[2] = o.vz;
}

bool PlayerInZone(void)
{
    const Matrix &m = Data().zone;
    SVector quad[4];
    // The shift removes the 4096 scale of the matrix. With yaw 0 and the owner at x 1000, z 5000,
    // the corners are (872, 5000), (1128, 5000), (1160, 904) and (840, 904).
    for (int i = 0; i < 4; ++i) {
        const SVector &c = kCorners[i];
        quad[i].vx = int16_t(((m.m[0][0] * c.vx + m.m[0][2] * c.vz) >> 12) + m.t[0]);
        quad[i].vz = int16_t(((m.m[2][0] * c.vx + m.m[2][2] * c.vz) >> 12) + m.t[2]);
    }
    const SVector p = WorldPosition(g_PlayerEntity);
    return g_PlayerEntity && InsideQuad(p.vx, p.vz, quad);
}

void DrawZone(ZoneState *z)
{
    const int tpage = GetTPage(0, 1, 0, 0) | g_FieldFxTpageTable[g_FieldFxTpageSlots[11] & 3];
    const int scale = z->scale;
    // Without a model only the triangles below are drawn.
    if (FieldFxModel *model = z->model) {
        FieldFx_ModelSetTexture(tpage, Clut(0, 3));
        FieldFx_ModelSetSemiTrans(1);
        // The scaling changes the model's own colours, so they are put back after drawing;
        // otherwise the next frame would scale colours that were already scaled.
        const bool saved = FieldFx_ModelSaveColors(model, g_FieldModelColorBackup) == 0;
        FieldFx_ModelScaleColors(model, z->intensity);
        for (int k = 1; k <= 3; ++k) {
            // Works on a copy, because scaling the shared matrix would distort the hit test. The
            // three layers have 1/3, 2/3 and all of the width and height, 227, 454 and 682 at full
            // scale, with the same length.
            Matrix m = Data().zone;
            const Vector v = {scale * k / 3, scale * k / 3, 2048, 0};
            ScaleMatrix(&m, &v);
            FieldFx_ModelDraw(model, &m);
        }
        if (saved) FieldFx_ModelRestoreColors(model, g_FieldModelColorBackup);
    }
    const SVector at = WorldPosition(Owner());
    for (int turn : {2024, 2048, 2072}) {
        const SVector angles = stockfx::World(0, z->yaw / 256 + turn, 0);
        FieldFx_DrawRotatedTriangle(&at, &angles, 6 * scale, 512, kZoneTriangleColor,
                                    g_RoomM350BlackColor, g_RoomM350BlackColor, z->intensity, 1);
    }
}

} // namespace

int RoomM350_AreaController(int phase, void *, void *)
{
    FieldActor *o = Owner();
    RoomM350AreaData &d = Data();
    if (phase == FIELDFX_INIT) {
        // The context is static and outlives a run, so the count and flags of the last one must be
        // reset here.
        d.repeats = 4;
        d.done = d.inside = d.pulse = 0;
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    roomtask::Acknowledge(o);
    if (!o || o->action != kAreaMode) return 0;
    const int f = Frame(o);
    // Reached only when the repeats are used up. Setting done makes the spark emitter fade out and
    // the player pulse emitter end.
    if (d.repeats < 1 && f >= o->last_frame - 1) {
        FinishStatus(o);
        d.done = 1;
        return 1;
    }
    // Sends the animation back to frame 3 each time it passes frame 21, four times in all, before
    // it may play to its end.
    if (d.repeats >= 1 && f > 21) {
        RepeatFrom(o, 3);
        --d.repeats;
    }
    return 0;
}

int RoomM350_AreaSparkEmitter(int phase, void *state, void *)
{
    auto *s = static_cast<SparkState *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        *s = SparkState{};
        Sound(kChargeSound, ChargeJoint());
        // Room for nine pairs: two sparks are added per update, and a spark goes once its age
        // passes 7.
        return stockfx::Pool(18, sizeof(Offset), SparkCallback);
    }
    if (phase == FIELDFX_DRAW) {
        SetUp(S16);
        const SVector j = ChargeJoint();
        for (int sign : {1, -1}) {
            const SVector turn = stockfx::Screen(sign * age * 256);
            stockfx::Sprite(j, &turn, s->size, s->size, Step() + 216, Clut(32, 0), 1, s->intensity,
                            kSparkEmitterColor);
        }
        return 0;
    }
    int a;
    if (Data().done) {
        // After done the angle runs on from 1024 to 1984 over 16 updates, so the glow shrinks and
        // dims along the falling half of the sine.
        const int old = s->fade++;
        if (old > 15) return 2;
        a = old * 64 + 1024;
    } else {
        // Grows for 32 ages up to intensity 128 and size 16384, then holds until done.
        a = std::min(age, 32) * 32;
    }
    const int sn = rsin(a & 0xFFF);
    s->intensity = int16_t(sn >> 5);
    s->size = int16_t(sn * 4);
    if (s->spawned < 16) {
        for (int i = 0; i < 2; ++i) {
            auto *p = static_cast<Offset *>(stockfx::Acquire());
            if (!p) break;
            const SVector off = RandomOffset(R16() % 44 + 320);
            *p = {off.vx, off.vy, off.vz, int16_t(s->spawned * 128 + 2048)};
        }
        // Counts updates, not sparks, so a full pool shortens the burst instead of delaying it.
        ++s->spawned;
    }
    return 0;
}

int RoomM350_AreaZoneEmitter(int phase, void *state, void *)
{
    auto *z = static_cast<ZoneState *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        *z = ZoneState{};
        z->model = RoomFx_FindModel(kZoneModelKey);
        if (z->model) FieldFx_ModelScrollUv(z->model, 0, 0);
        z->yaw = Data().start_yaw * 256;
        return 0;
    }
    if (phase == FIELDFX_DRAW) {
        DrawZone(z);
        return 0;
    }
    Envelope(age, z);
    // The closing envelope reaches 0 at age 106, which ends the zone.
    if (z->scale < 1) return 1;
    // Must follow INIT, which sets the start yaw, and precede the first turn, since it may shift
    // that yaw by 512 units.
    if (!z->chosen) ChooseStep(z);
    z->yaw += z->step;
    BuildZone(z);
    // The zone can hit only at half intensity or more, which is ages 6 to 100.
    if (z->intensity > 63) {
        RoomM350AreaData &d = Data();
        if (PlayerInZone()) {
            // The flag limits the strike to one per entry. Stepping out clears it, so walking back
            // in strikes again.
            if (!d.inside) {
                RoomFx_StrikePlayer(Owner());
                d.inside = 1;
                d.pulse = 1;
            }
        } else {
            d.inside = 0;
        }
    }
    return 0;
}

int RoomM350_AreaDropletEmitter(int phase, void *, void *)
{
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) return stockfx::Pool(16, sizeof(Droplet), DropletCallback);
    if (phase == FIELDFX_DRAW) {
        SetUp(S16);
        return 0;
    }
    // Stops spawning once the zone's own life of 106 ages is over.
    if (age > 106) return 2;
    if (!(age & 1)) return 0;
    // Alternates between 2 and 3 on successive odd ages (1 gives 2, 3 gives 3), so neighbouring
    // droplets rise at different rates.
    const int16_t gravity = int16_t(((age >> 1) & 1) | 2);
    const auto drop = [gravity](const SVector &at) {
        auto *p = static_cast<Droplet *>(stockfx::Acquire());
        if (!p) return;
        const int dx = 256 - 2 * R8();
        const int dz = 256 - 2 * R8();
        *p = {int16_t(at.vx + dx), at.vy, int16_t(at.vz + dz), 0, gravity};
    };
    drop(ChargeJoint());
    // The inside flag comes from the zone emitter, so the player sheds droplets only while caught
    // in the zone.
    if (Data().inside) drop(stockfx::PlayerRoot());
    return 0;
}

int RoomM350_AreaPlayerPulseEmitter(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) return stockfx::Pool(2, sizeof(Point), PlayerPulseCallback);
    if (phase != FIELDFX_UPDATE) return 0;
    RoomM350AreaData &d = Data();
    if (d.done) return 2;
    // A full pool keeps the request for a later frame.
    if (d.pulse) {
        if (auto *p = static_cast<Point *>(stockfx::Acquire())) {
            const SVector at = WorldPosition(g_PlayerEntity);
            *p = {at.vx, int16_t(at.vy - 320), at.vz};
            d.pulse = 0;
        }
    }
    return 0;
}

namespace
{
using C = FieldFxTaskCommand;
// The entries starting with 2 carry 7, 0, 1, 2 and 3, the very slots filled in the record below,
// with the controller first. Moving an emitter to another slot means changing its number here.
const C kAreaScript[] = {{2, 7, 0}, {2, 0, 0}, {4, 30, 0}, {2, 1, 0},
                         {2, 2, 0}, {2, 3, 0}, {0, 0, 0}};
} // namespace

const FieldFxTaskProgram g_RoomM350AreaEffects = {
    {RoomM350_AreaSparkEmitter, RoomM350_AreaZoneEmitter, RoomM350_AreaDropletEmitter,
     RoomM350_AreaPlayerPulseEmitter, nullptr, nullptr, nullptr, RoomM350_AreaController},
    {16, 24, 0, 0, 0, 0, 0, 0},
    RoomM350_AreaConfigure,
    kAreaScript};
