// Room 123's joint program, pulse ring and wave burst.
#include "game/rooms/m123/room_m123.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_prim.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/tasks/room_attack_fx.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/tasks/room_joint_beacon.h"
#include "game/rooms/tasks/room_task.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <initializer_list>

using namespace attackfx;
using jointbeacon::Colours;
using roomtask::JointPoint;
using roomtask::Owner;
using stockfx::Clut;
using stockfx::Step;

// Draws three effects tied to an actor's joints or position: a program of four joint tasks, a set
// of floor rings and a stream of rising puffs. Tasks that spawn set up a pool at init and add
// records on update; the record callback then ages and draws them. The glow burst and the swirl
// hand centre, angles and brightness to their sparks through globals written while drawing, and
// the swirl's speed through one written on update. The setter picks the rings' colour track. Harm
// comes from the beacon, until it lands a strike, and from the ring task at age 32.
FieldFxModel *g_RoomM123BeaconModel0, *g_RoomM123BeaconModel1;
SVector g_RoomM123GlowBurstCenter;
SVector g_RoomM123GlowBurstAngles;
SVector g_RoomM123SwirlOrigin;
SVector g_RoomM123SwirlAngles;
int16_t g_RoomM123SwirlBrightness;
int16_t g_RoomM123SwirlSpeed;
FieldFxColorTrack *g_RoomM123SelectedColorTrack;

StockFxColorTrack g_RoomM123GlowColorTrack = {{0, 0},
                                              {{128, 0, 0, 16, 0, 0},
                                               {200, 128, 0, 16, 0, 0},
                                               {240, 240, 0, 16, 0, 0},
                                               {240, 240, 128, 0, 0, 0}}};
StockFxColorTrack g_RoomM123GlowBurstColorTrack = {{0, 0},
                                                   {{0, 0, 0, 16, 0, 0},
                                                    {200, 128, 0, 16, 0, 0},
                                                    {240, 240, 0, 16, 0, 0},
                                                    {240, 240, 128, 0, 0, 0}}};
// The fourth values add up to 48, the value the beacon's time reaches in its last update, so
// changing a beacon phase's length shifts its colours too.
StockFxColorTrack g_RoomM123BeaconColorTrack = {{0, 0},
                                                {{255, 250, 200, 8, 0, 0},
                                                 {240, 240, 0, 8, 0, 0},
                                                 {0, 200, 250, 16, 0, 0},
                                                 {0, 128, 200, 16, 0, 0},
                                                 {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_RoomM123PulseColorTrack0 = {
    {0, 0}, {{190, 110, 30, 12, 0, 0}, {70, 0, 128, 12, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_RoomM123PulseColorTrack1 = {
    {0, 0}, {{70, 120, 140, 12, 0, 0}, {20, 0, 110, 12, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_RoomM123WaveColorTrack = {
    {0, 0},
    {{0, 0, 128, 4, 0, 0}, {0, 80, 190, 8, 0, 0}, {128, 80, 0, 12, 0, 0}, {0, 0, 0, 0, 0, 0}}};

namespace
{

const uint8_t kTriangleColor[3] = {160, 70, 0};
const uint8_t kBlack[3] = {0, 0, 0};
const SVector kPulseRingTilt = {1024, 0, 0, 1};
enum : uint32_t { kHoldBits = 0x3E000000, kBeaconHit = 0x91000000, kPulseHit = 0xA1000000 };
enum { kBeaconKey = 0xC5483704, kFlashKey = 0xC5883704 };

int R(void)
{
    return Lumo_Rand();
}

// The weights are in 4096ths and should add up to 4096, or the point is scaled about the world
// origin. One may be negative and the other above 4096, which puts the result beyond b; the
// triangle uses this.
SVector Mix(const SVector &a, const SVector &b, int wa, int wb)
{
    return stockfx::At((a.vx * wa + b.vx * wb) / 4096, (a.vy * wa + b.vy * wb) / 4096,
                       (a.vz * wa + b.vz * wb) / 4096);
}

// Returns rgb so that a sample can stand inside a draw call's arguments. The next call overwrites
// the buffer, so one draw call can use a single sample from it.
uint8_t *Sample(StockFxColorTrack &t, int time, uint8_t rgb[3])
{
    stockfx::Sample(t, time, rgb);
    return rgb;
}

// The glow burst's three pulled sprites with 32-, 16- and 64-texel cells
// (its first, 64-texel one is drawn by the burst alone).
void PulledTrio(const SVector &at, int intensity)
{
    Shapes(32, 2, 3, 0, 3, 50);
    FieldFx_DrawPulledSprite(&at, 4096, 4096, 77, roomtask::ClutRow(80, 3), 1, intensity, nullptr,
                             2560);
    Shapes(16, 1, 3, 0, 3, 50);
    FieldFx_DrawPulledSprite(&at, 4096, 4096, 72, Clut(48, 0), 1, intensity, nullptr, 3072);
    Shapes(64, 4, 3, 0, 3, 50);
    FieldFx_DrawPulledSprite(&at, 4096, 4096, 73, Clut(64, 0), 1, intensity, nullptr, 3584);
}

// ---- joint triangle -------------------------------------------------------

enum { kTriangle = 0, kRunner = 1 };
struct TriangleRecord {
    int16_t kind, counter, phase;
};

void SpawnTriangle(int kind, int phase)
{
    if (auto *p = static_cast<TriangleRecord *>(stockfx::Acquire()))
        *p = {int16_t(kind), 0, int16_t(phase)};
}

// ---- glow burst and swirl sparks ------------------------------------------

struct Spark {
    int16_t counter, angle, radius;
};

struct Beacon {
    // The first triple is the beam's origin and the second the end that Strike reports. counter
    // restarts with each phase, while time runs on across them and indexes the colour track.
    int16_t ox, oy, oz, ex, ey, ez;
    SVector look;
    int32_t width, inner, outer;
    int16_t flare, armed, phase, counter, size, time;
    SVector origin() const { return stockfx::At(ox, oy, oz); }
};

struct Position {
    int16_t spare[3];
    int16_t x, y, z;
    SVector at() const { return stockfx::At(x, y, z); }
};

struct Ring {
    int16_t x, y, z, hidden, counter;
};

} // namespace

void *RoomM123_SelectSlotPointer(intptr_t, intptr_t b, intptr_t, intptr_t)
{
    // The selector is ignored, so any call selects a track: 1 picks the second and other values
    // the first. What is returned is the address of the pointer, not the track, so a holder of it
    // sees later selections.
    g_RoomM123SelectedColorTrack =
        b == 1 ? &g_RoomM123PulseColorTrack1.head : &g_RoomM123PulseColorTrack0.head;
    return &g_RoomM123SelectedColorTrack;
}

void RoomM123_ResetModule(void)
{
    g_RoomScriptRecordWords[0] = 0;
    g_RoomScriptArg = 0;
    g_RoomM123SelectedColorTrack = nullptr;
    g_RoomM123BeaconModel0 = g_RoomM123BeaconModel1 = nullptr;
    g_RoomM123GlowBurstAngles = g_RoomM123GlowBurstCenter = SVector{};
    g_RoomM123SwirlSpeed = g_RoomM123SwirlBrightness = 0;
    g_RoomM123SwirlAngles = g_RoomM123SwirlOrigin = SVector{};
    // A colour track added to this file has to join this list, or a reset leaves it where the last
    // sampling stopped.
    for (StockFxColorTrack *t :
         {&g_RoomM123GlowColorTrack, &g_RoomM123GlowBurstColorTrack, &g_RoomM123BeaconColorTrack,
          &g_RoomM123PulseColorTrack0, &g_RoomM123PulseColorTrack1, &g_RoomM123WaveColorTrack})
        FieldFx_RewindColorTrack(&t->head);
}

int RoomM123_JointTriangleCallback(int phase, void *data, void *)
{
    auto *p = static_cast<TriangleRecord *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++p->counter;
        // The path is three sides of 4096 each, so 512 per update covers a side in 8 updates, and
        // the 24 updates of a runner's life bring it exactly once round to its start.
        if (p->kind == kRunner) p->phase = int16_t((p->phase + 512) % 12288);
        return p->counter > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    stockfx::RestoreView();
    SVector k[3] = {roomtask::JointPoint(40, 0, 0, -110), roomtask::JointPoint(34, 0, 0, -110),
                    roomtask::JointPoint(29, 0, 0, 0)};
    const int n = p->counter;
    if (p->kind == kRunner) {
        // A phase of 5120 gives side 1 and f = 1024: a quarter of the way from corner 1 to corner
        // 2. The modulo leads side 2 back to corner 0.
        const int side = p->phase / 4096, f = p->phase % 4096;
        const SVector at = Mix(k[side], k[(side + 1) % 3], 4096 - f, f);
        FieldFx_DrawHaloedPoint(&at, kTriangleColor, rsin(n << 8) / 32, 1);
        return 0;
    }
    const SVector k0 = roomtask::JointPoint(23, 0, 0, 0);
    // The two weights add up to 4096 for any s. At n = 0 they are -16384 and 20480, which puts the
    // corners five times as far from joint 23 as their joints; at n = 24 they are 0 and 4096, so
    // the triangle has closed in onto the joints. Meanwhile the line width grows from 0 to 128.
    const int s = rsin(128 * n / 3);
    for (SVector &c : k)
        c = Mix(k0, c, 4 * s - 16384, 20480 - 4 * s);
    const int w = 16 * n / 3;
    for (int i = 0; i < 3; ++i)
        FieldFx_DrawGlowLine(&k[i], &k[(i + 1) % 3], kTriangleColor, kTriangleColor, w, w, 1);
    return 0;
}

int RoomM123_JointTriangleEmitter(int phase, void *, void *)
{
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT)
        return stockfx::Pool(16, sizeof(TriangleRecord), RoomM123_JointTriangleCallback);
    if (phase == FIELDFX_DRAW) {
        Shapes(16, 1, 3, 0, 3, 12);
        return 0;
    }
    if (age > 39) return 2;
    // Three runners start at different corners, up to age 24 together with a triangle. A record
    // lives 24 updates, so four batches of four can be alive at once, which is just what the 16
    // slots hold.
    if (age % 6 == 0) {
        for (int p : {0, 4096, 8192})
            SpawnTriangle(kRunner, p);
        if (age <= 24) SpawnTriangle(kTriangle, 0);
    }
    return 0;
}

int RoomM123_GlowBurstParticleCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Spark *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++p->counter;
        p->angle = int16_t(p->angle + 16);
        return p->counter > 47;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int n = p->counter;
    // l is the current radius times 4096: a spark of radius 800 starts at 800 and comes down to 0
    // at n = 48. Half the radius goes in as the other distance, so both shrink together and the
    // spark closes in on the centre.
    const int l = p->radius * rcos(64 * n / 3);
    const SVector &c = g_RoomM123GlowBurstCenter;
    const int16_t centre[3] = {c.vx, c.vy, c.vz};
    int16_t out[3];
    FieldFx_OffsetPointByAngles(centre, out, l / 8192, &g_RoomM123GlowBurstAngles, l / 4096,
                                p->angle);
    const SVector at = stockfx::At(out[0], out[1], out[2]);
    uint8_t rgb[3];
    // The colour depends on the radius, not on time: 1023 samples the track at 1, and 0 samples it
    // at 48, its end.
    Sample(g_RoomM123GlowColorTrack, 48 - (l / 4096) * 48 / 1024, rgb);
    const int b = g_RoomScriptRecordWords[0];
    if (n <= 15) {
        stockfx::Sprite(at, nullptr, 4096, 4096, 2 * Step() + 216, Clut(32, 0), 3, b, rgb);
        FieldFx_DrawHaloedPoint(&at, rgb, b, 1);
        return 0;
    }
    // At n = 16 the cosine is 4096 and the tail sits on the spark; at n = 48 it is 0 and the tail
    // is at the centre. The line therefore grows inwards from the spark.
    const int d = rcos(32 * n - 512);
    const SVector tail = Mix(at, c, d, 4096 - d);
    FieldFx_DrawGlowLine(&tail, &at, rgb, kBlack, b, 0, 1);
    return 0;
}

int RoomM123_GlowBurst(int phase, void *state, void *)
{
    auto *brightness = static_cast<int16_t *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        *brightness = 0;
        return stockfx::Pool(16, sizeof(Spark), RoomM123_GlowBurstParticleCallback);
    }
    if (phase == FIELDFX_UPDATE) {
        if (*brightness < 128) *brightness = int16_t(*brightness + 4);
        if (age == 1) {
            for (int i = 0; i < 4; ++i) {
                auto *s = static_cast<Spark *>(stockfx::Acquire());
                if (!s) break;
                s->radius = int16_t((R() & 511) | 512);
                s->angle = int16_t(R());
                s->counter = 0;
            }
            roomtask::Sound(1408);
            FieldFx_PlaySoundAtOwner(1469, 128);
        }
        return age > 32;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = roomtask::JointPoint(23, 0, 0, -60);
    const int a = age == 0 ? *brightness : *brightness * 2 / 3;
    Shapes(64, 4, 3, 1, 11, 50);
    FieldFx_DrawPulledSprite(&at, 4096, 4096, 80, Clut(0, 2), 1, a, nullptr, 0);
    PulledTrio(at, a);
    uint8_t rgb[3];
    FieldFx_DrawStarFan(&at, 700, 700, 16, nullptr, 4096, 4096,
                        Sample(g_RoomM123GlowColorTrack, age / 2, rgb), kBlack, 64, 1);
    FieldFx_DrawStarFan(&at, 160, 160, 8, nullptr, 4096, 4096,
                        Sample(g_RoomM123GlowBurstColorTrack, age * 48 / 40, rgb), kBlack, 128, 1);
    // The sparks read these three values when they are drawn, so they follow the joint and share
    // the burst's brightness. The word belongs to the shared script words, so other code that
    // writes it would change the sparks' brightness.
    g_RoomScriptRecordWords[0] = *brightness;
    g_RoomM123GlowBurstCenter = at;
    g_RoomM123GlowBurstAngles = roomtask::LookAngles();
    if (age >= 16 && age <= 32) {
        // A copy is changed so that the published angles keep their own pad. The 1 matches
        // kPulseRingTilt, the other vector given to FieldFx_DrawRingBand.
        SVector turn = g_RoomM123GlowBurstAngles;
        turn.pad = 1;
        // The ring shrinks from full size at age 16 to nothing at 32, while 3 * age - 48 runs
        // through the track from 0 to 48.
        const int s = rcos((age - 16) << 6);
        FieldFx_DrawRingBand(&at, 700, 1000, 24, &turn, s, s, kBlack,
                             Sample(g_RoomM123GlowBurstColorTrack, 3 * age - 48, rgb), 128, 1);
    }
    // Set after the burst's own drawing, because the spark callback sets no shape and takes what
    // is left standing.
    Shapes(16, 1, 2, 0, 2, 12);
    return 0;
}

int RoomM123_JointBeacon(int phase, void *state, void *)
{
    auto *b = static_cast<Beacon *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        *b = Beacon{};
        b->flare = 200;
        b->outer = 4096;
        b->armed = 1;
        roomtask::Acknowledge();
        g_RoomM123BeaconModel0 = jointbeacon::Load(kBeaconKey);
        g_RoomM123BeaconModel1 = jointbeacon::Load(kFlashKey, 0, 240);
        return 0;
    }
    if (phase == FIELDFX_UPDATE) {
        const SVector o = roomtask::JointPoint(23, 0, 0, -70);
        b->ox = o.vx, b->oy = o.vy, b->oz = o.vz;
        b->look = roomtask::LookAngles();
        int result = 0;
        ++b->counter;
        // The phases last 8, 32 and 16 updates. time reaches 8 in the first, climbs to 32 in the
        // second and waits there, then runs to 48 in the last. In the first phase the width falls
        // from near 6144 to 4096, inner climbs to 2048 in eight steps of 256, and outer drops from
        // 4096 to 3072, where it stays.
        switch (b->phase) {
        case 0:
            b->width = rcos(b->counter << 7) / 2 + 4096;
            if (b->inner <= 2047) b->inner += 256;
            b->outer -= 128;
            b->size = int16_t(rcos(b->counter << 7) + 4096);
            b->time = b->counter;
            if (b->counter > 7) b->phase = 1, b->counter = 0;
            break;
        case 1:
            b->width = 4096;
            b->size = age & 1 ? 4608 : 4096;
            if (b->time <= 31) ++b->time;
            if (b->counter > 31) b->phase = 2, b->counter = 0;
            break;
        default:
            b->width = 4096;
            b->inner = 2048;
            b->size = 4096;
            ++b->time;
            result = b->counter > 15;
            break;
        }
        // Called on every update, armed or not, because nothing else sets end. A strike clears
        // armed, so the beam hurts once at most. The result is returned after this, so the final
        // update can still strike.
        SVector end;
        if (jointbeacon::Strike(o, &end, b->look, 2000, 320, b->armed, kHoldBits, kBeaconHit))
            b->armed = 0;
        b->ex = end.vx, b->ey = end.vy, b->ez = end.vz;
        return result;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector o = b->origin();
    uint8_t rgb[3];
    Sample(g_RoomM123BeaconColorTrack, b->time, rgb);
    Shapes(64, 4, 3, 1, 11, 50);
    if (const int a = b->size) {
        const SVector turn = stockfx::Screen(64 * age);
        stockfx::Sprite(o, &turn, 3 * a / 2, 3 * a / 2, 80, Clut(0, 2), 1, 160, rgb);
        FieldFx_DrawStarFan(&o, 700, 700, 12, nullptr, a, a, rgb, kBlack, 80, 1);
        FieldFx_DrawStarFan(&o, 240, 240, 8, nullptr, a, a, rgb, kBlack, 128, 1);
    }
    // The flare steps down in the draw branch, so it counts draws, not updates. The trio is drawn
    // with 192, 184 and so on down to 8, 24 times in all; the step to 0 draws nothing.
    if (b->flare > 0) {
        const int old = b->flare;
        b->flare = int16_t(old - 8);
        if (old > 8) PulledTrio(o, b->flare);
    }
    const int clut = jointbeacon::ModelClut(96, 0);
    if (age <= 16) {
        const SVector turn = stockfx::At(2048, 0, 16 * age);
        // The flash model widens from 1024 to 2048 by age 16 while its brightness falls from 64 to
        // 0.
        const int s = rsin(age << 6) / 4 + 1024;
        const Matrix m = jointbeacon::Scaled(jointbeacon::Frame(o, &turn, true), s, s, 4096);
        jointbeacon::Pass(g_RoomM123BeaconModel1, m, jointbeacon::ModelPage(3, 1), clut, 1,
                          {Colours::Set, rgb[0], rgb[1], rgb[2], (rcos(age << 6) / 64)});
    }
    const SVector turn = stockfx::At(2048, 0, 128 * age);
    const int w = 2 * b->width / 5;
    Matrix m = jointbeacon::Scaled(jointbeacon::Frame(o, &turn, true), w, w, 6144);
    const Colours set = {Colours::Set, rgb[0], rgb[1], rgb[2], 128};
    jointbeacon::Pass(g_RoomM123BeaconModel0, m, jointbeacon::ModelPage(3, 3), clut, 1, set);
    // Each pass scales the matrix of the pass before, so their order matters. Once outer is 3072
    // and inner 2048, the three shells are 1, 3/4 and 3/8 of w wide.
    m = jointbeacon::Scaled(m, b->outer, b->outer, 4096);
    jointbeacon::Pass(g_RoomM123BeaconModel0, m, jointbeacon::ModelPage(3, 3), clut, 1, set);
    m = jointbeacon::Scaled(m, b->inner, b->inner, 4096);
    jointbeacon::Pass(g_RoomM123BeaconModel0, m, jointbeacon::ModelPage(3, 1), clut, 1, set);
    return 0;
}

int RoomM123_JointSwirlParticleCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Spark *>(data);
    const int speed = g_RoomM123SwirlSpeed;
    if (phase == FIELDFX_UPDATE) {
        ++p->counter;
        // At the full speed of 4096 the angle gains 24 per update; at 2048 it gains 12. The same
        // speed also scales the radius when drawing, so a slowing swirl tightens towards its axis.
        p->angle = int16_t(p->angle + speed * 24 / 4096);
        return p->counter > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector &c = g_RoomM123SwirlOrigin;
    const int16_t origin[3] = {c.vx, c.vy, c.vz};
    int16_t out[3];
    FieldFx_OffsetPointByAngles(origin, out, 64 * p->counter, &g_RoomM123SwirlAngles,
                                speed * p->radius / 4096, p->angle);
    stockfx::Sprite(stockfx::At(out[0], out[1], out[2]), nullptr, 1365, 1365,
                    Step() * (p->counter & 7) + 64, Clut(32, 0), 1, g_RoomM123SwirlBrightness,
                    nullptr);
    return 0;
}

int RoomM123_JointSwirl(int phase, void *, void *)
{
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT)
        return stockfx::Pool(24, sizeof(Spark), RoomM123_JointSwirlParticleCallback);
    if (phase == FIELDFX_DRAW) {
        g_RoomM123SwirlOrigin = roomtask::JointPoint(23, 0, 0, -60);
        // The brightness follows half a sine wave: 0 at age 0, 128 at age 40 and 0 again at 80,
        // when the task ends.
        g_RoomM123SwirlBrightness = int16_t(rsin(2048 * age / 80) / 32);
        g_RoomM123SwirlAngles = roomtask::LookAngles();
        Shapes(16, 1, 3, 0, 3, 12);
        return 0;
    }
    auto spawn = [](int counter) {
        auto *s = static_cast<Spark *>(stockfx::Acquire());
        if (!s) return;
        s->radius = int16_t((R() & 63) | 64);
        s->angle = int16_t(R());
        s->counter = int16_t(counter);
    };
    // The first batch starts with staggered counters, so it is spread along the path at once: i =
    // 3 starts at 8, which is 512 out from the joint. After that, even ages add one spark at the
    // joint.
    if (age == 1)
        for (int i = 0; i < 24; ++i)
            spawn(8 * i / 3);
    else if (!(age & 1))
        spawn(0);
    // 204800 is 4096 * 50, so the slowdown joins without a jump: 4096 at age 50, 2048 at 65 and 0
    // at 80.
    g_RoomM123SwirlSpeed = int16_t(age < 50 ? 4096 : 4096 - (4096 * age - 204800) / 30);
    return age > 79;
}

int RoomM123_PulseRingCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Ring *>(data);
    if (phase == FIELDFX_UPDATE) return ++p->counter > 23;
    if (phase != FIELDFX_DRAW) return 0;
    stockfx::RestoreView();
    // Without a configure command no track was selected: track 0, as every
    // value other than 1 selects.
    FieldFxColorTrack *track = g_RoomM123SelectedColorTrack ? g_RoomM123SelectedColorTrack
                                                            : &g_RoomM123PulseColorTrack0.head;
    uint8_t rgb[3];
    FieldFx_SampleColorTrack(track, rgb, p->counter);
    const SVector at = stockfx::At(p->x, p->y, p->z);
    // The ring opens from 0 and is at full size when the age reaches 24.
    const int s = rsin(1024 * stockfx::Age() / 24);
    FieldFx_DrawRingBand(&at, 1000, 1500, 24, &kPulseRingTilt, s, s, kBlack, rgb, 128, 1);
    return 0;
}

int RoomM123_PulseRing(int phase, void *state, void *)
{
    auto *s = static_cast<Position *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        int16_t at[3] = {};
        // Without an owner the position stays (0, 0, 0) and the rings appear there at floor
        // height.
        if (Owner()) FieldFx_GetActorPosition(Owner(), 1, at);
        *s = Position{{0, 0, 0}, at[0], at[1], at[2]};
        roomtask::Acknowledge();
        roomtask::TableSound(1410, FieldFx_GetOwnerProgress());
        roomtask::TableSound(1457, 128);
        return stockfx::Pool(8, sizeof(Ring), RoomM123_PulseRingCallback);
    }
    if (phase == FIELDFX_DRAW) {
        SetUp(S32);
        return 0;
    }
    if (age < 32 && age % 6 == 0)
        if (auto *r = static_cast<Ring *>(stockfx::Acquire()))
            *r = {s->x, int16_t(g_RoomFloorY), s->z, 0, 0};
    // No distance: the whole room is struck when the owner allows it.
    if (age == 32) roomtask::Hit(kHoldBits, kPulseHit);
    // This returns 2 from age 8 on, yet rings are due up to age 30 and the hit at 32. Both depend
    // on updates going on after a 2 has been returned.
    return age >= 8 ? 2 : 0;
}

int RoomM123_WaveCallback(int phase, void *data, void *)
{
    auto *p = static_cast<Ring *>(data);
    if (phase == FIELDFX_UPDATE) {
        p->y = int16_t(p->y - 3);
        return ++p->counter > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int age = stockfx::Age();
    uint8_t rgb[3];
    Sample(g_RoomM123WaveColorTrack, p->counter, rgb);
    const SVector turn = stockfx::Screen(32 * age);
    // The puff shrinks from 4096 to 2048 by age 24, while it rises 3 units per update.
    const int a = rcos(1024 * age / 24) / 2 + 2048;
    stockfx::Sprite(stockfx::At(p->x, p->y, p->z), &turn, a, a, Step() + 220, Clut(48, 0), 1, 128,
                    rgb);
    return 0;
}

int RoomM123_WaveBurst(int phase, void *state, void *shared)
{
    auto *s = static_cast<Position *>(state);
    const int age = stockfx::Age();
    if (phase == FIELDFX_INIT) {
        // A null shared pointer counts as zero and selects joint 40; a nonzero word selects joint
        // 34. The offset of -110 is the one the triangle's corners use on the same joints.
        const bool second = shared && *static_cast<const int32_t *>(shared) != 0;
        const SVector at = roomtask::JointPoint(second ? 34 : 40, 0, 0, -110);
        *s = Position{{0, 0, 0}, at.vx, at.vy, at.vz};
        roomtask::Sound(1409);
        return stockfx::Pool(24, sizeof(Ring), RoomM123_WaveCallback);
    }
    if (phase == FIELDFX_DRAW) {
        SetUp(S16);
        return 0;
    }
    if (age > 31) return 2;
    // One puff is added per update and lives 24 updates, so a steady stream just fills the 24
    // slots. Should none be free, that update adds nothing and draws no random numbers.
    if (auto *r = static_cast<Ring *>(stockfx::Acquire())) {
        const int x = s->x + (R() & 255) - 128;
        const int y = s->y + (R() & 255) - 128;
        const int z = s->z + (R() & 255) - 128;
        *r = {int16_t(x), int16_t(y), int16_t(z), 0, 0};
    }
    return age >= 8 ? 2 : 0;
}

namespace
{
using C = FieldFxTaskCommand;
const C kJointScript[] = {{5, 0, 0},  {1, 6, 43}, {2, 0, 0}, {2, 1, 0},
                          {4, 34, 0}, {2, 2, 0},  {2, 3, 0}, {0, 0, 0}};
const C kPulseRingScript[] = {{5, 0, 0}, {1, 6, 58}, {4, 16, 0}, {2, 0, 0}, {0, 0, 0}};
const C kWaveScript[] = {{1, 6, 59}, {4, 16, 0}, {2, 0, 0}, {0, 0, 0}};
} // namespace

const FieldFxTaskProgram g_RoomM123JointEffects = {
    {RoomM123_JointTriangleEmitter, RoomM123_GlowBurst, RoomM123_JointBeacon, RoomM123_JointSwirl},
    {4, 4, 52, 4},
    RoomLib_SetTaskVar0,
    kJointScript};
const FieldFxTaskProgram g_RoomM123PulseRingEffects = {
    {RoomM123_PulseRing}, {12}, RoomM123_SelectSlotPointer, kPulseRingScript};
const FieldFxTaskProgram g_RoomM123WaveBurstEffects = {
    {RoomM123_WaveBurst}, {12}, RoomLib_SetArg1, kWaveScript};
