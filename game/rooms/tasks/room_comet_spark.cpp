// Spark barrage 125: a charge wave along the owner's limbs that gathers
// between its joints 11 and 15, then six lightning strikes ahead of it,
// each an arc to the floor with a ground flash and bouncing debris.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_prim.h"
#include "game/render/actor_shadow.h"
#include "game/render/geom_calls.h"
#include "game/rooms/tasks/room_programs.h"
#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

using namespace stockfx;
using roomtask::Cell;
using roomtask::Page;

namespace
{

// --- the wave ---

struct Wave {
    // Kind 0 glows at two limb points for 24 updates, and kind 1 is the closing gather of 8. The
    // limb is the spawn count, 0 to 10, from which the joints are worked out. No position is
    // stored, so the glow follows the moving joints.
    int16_t kind, timer, limb;
};

void DrawLimbGlow(const SVector &at, int t)
{
    if (t < 4) {
        Cell(16);
        Sprite(at, nullptr, 8192, 8192, Step() * (t & 3) + 163, Clut(64, 0), 1, 128, nullptr);
    }
    Cell(32);
    // Over the 24 ticks the angle covers a quarter turn, so the glow swells while it fades: size
    // 2048 and intensity 128 at t = 0, then 4944 and 90 at t = 12.
    const int s = rsin(t * 4096 / 96) + 2048;
    Sprite(at, nullptr, s, s, 14, Clut(96, 0), 1, rcos(t * 4096 / 96) / 32, nullptr);
}

// The midpoint is computed from the current pose on each call. The closing wave and the start of
// each arc both hang on it, with different offsets.
SVector Gather(int offset)
{
    const SVector a = roomtask::JointPoint(11, 0, 0, offset);
    const SVector b = roomtask::JointPoint(15, 0, 0, offset);
    return At((a.vx + b.vx) / 2, (a.vy + b.vy) / 2, (a.vz + b.vz) / 2);
}

int WaveSparkParticle(int phase, void *data, void *)
{
    auto *p = static_cast<Wave *>(data);
    if (phase == FIELDFX_UPDATE) return ++p->timer >= (p->kind == 0 ? 24 : 8);
    if (phase != FIELDFX_DRAW) return 0;
    const int n = p->limb, t = p->timer;
    if (p->kind == 0) {
        // Limbs 0 to 6 use both sides of one joint, 1 to 7. Limbs 7 to 9 use a pair of joints: 7
        // gives 16 and 20, 9 gives 18 and 22.
        const bool arm = n <= 6;
        DrawLimbGlow(arm ? roomtask::JointPoint(n + 1, 110, 0, 0)
                         : roomtask::JointPoint(n + 9, 0, 0, -40),
                     t);
        DrawLimbGlow(arm ? roomtask::JointPoint(n + 1, -110, 0, 0)
                         : roomtask::JointPoint(n + 13, 0, 0, -40),
                     t);
        return 0;
    }
    const SVector at = Gather(-40);
    Cell(16);
    Sprite(at, nullptr, 8192, 8192, Step() * t + 167, Clut(80, 0), 1, 128, nullptr);
    const SVector flat = World(1024, 0, 0);
    Sprite(At(at.vx, g_RoomFloorY, at.vz), &flat, 4096, 4096, Step() * t + 167, Clut(80, 0), 3, 128,
           nullptr);
    RestoreView();
    uint8_t c[3];
    Sample(g_RoomWaveSparkColors, t, c);
    // The ring's scale falls from 4096 at t = 0 through 2896 at t = 4 to 0 at t = 8, when this
    // kind ends, so the ring closes in on the gather point.
    const int l = rcos(t * 128);
    FieldFx_DrawRingBand(&at, 350, 700, 24, nullptr, l, l, nullptr, c, 128, 1);
    return 0;
}

int WaveSparkController(int phase, void *state, void *)
{
    auto *count = static_cast<int16_t *>(state);
    if (phase == FIELDFX_INIT) {
        *count = 0;
        roomtask::Sound(1428);
        roomtask::Acknowledge();
        return Pool(14, 24, WaveSparkParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        if (*count <= 10) {
            // The count advances even when no record is free. That limb then stays dark and the
            // wave keeps its pace.
            if (auto *w = static_cast<Wave *>(Acquire()))
                *w = {int16_t(*count > 9 ? 1 : 0), 0, *count};
            ++*count;
        }
        return Age() >= 10 ? 2 : 0;
    }
    Page(3, 0, 1);
    Shape(0, 8);
    return 0;
}

// --- the comets ---

enum { kArc, kGroundFlash, kDebris };

struct CometRecord {
    // The meaning of tx, ty and tz depends on the kind: the strike point for an arc, the velocity
    // for debris, and 0 for a ground flash. The c1 and c2 fields are the arc's two inner points.
    int16_t x, y, z, tx, ty, tz, c1x, c1y, c1z, c2x, c2y, c2z, kind, timer;
    SVector at() const { return At(x, y, z); }
    SVector target() const { return At(tx, ty, tz); }
};
static_assert(sizeof(CometRecord) == 28);

void ArcSetup(void)
{
    Cell(32);
    Page(3, 1, 3);
    Shape(5, g_FieldFxSpriteParams.depth_offset);
}

int UpdateComet(CometRecord *p)
{
    ++p->timer;
    if (p->kind == kArc) {
        // The start is taken from the owner's pose on each update, so the arc stays attached while
        // the owner moves. This replaces the strike point that the controller passes in as a first
        // position.
        const SVector pos = Gather(-24);
        p->x = pos.vx, p->y = pos.vy, p->z = pos.vz;
        const SVector t = p->target();
        SVector c1, c2;
        // The weights add up to 4096 and place c1 and c2 at one third and two thirds of the way.
        // From x = 0 to x = 3000 they give about 1000 and 2000.
        LoadAverageShort12(&pos, &t, 2731, 1365, &c1);
        LoadAverageShort12(&pos, &t, 1366, 2730, &c2);
        // The offsets are added to fresh thirds each time, so the arc flickers about its line and
        // does not drift. The point nearer the floor swings twice as far.
        p->c2x = int16_t(c2.vx + (Lumo_Rand() & 511) - 256);
        p->c2y = int16_t(c2.vy + (Lumo_Rand() & 511) - 256);
        p->c2z = int16_t(c2.vz + (Lumo_Rand() & 511) - 256);
        p->c1x = int16_t(c1.vx + (Lumo_Rand() & 255) - 128);
        p->c1y = int16_t(c1.vy + (Lumo_Rand() & 255) - 128);
        p->c1z = int16_t(c1.vz + (Lumo_Rand() & 255) - 128);
        return p->timer >= 8;
    }
    if (p->kind == kGroundFlash) {
        if (roomtask::PlayerWithin(p->at(), 400)) roomtask::Hit(33);
        return p->timer > 15;
    }
    const int vy = p->ty;
    p->x = int16_t(p->x + p->tx);
    p->y = int16_t(p->y + p->ty);
    p->z = int16_t(p->z + p->tz);
    p->tx = int16_t(p->tx * 31 / 32);
    p->tz = int16_t(p->tz * 31 / 32);
    p->ty = int16_t(p->ty + 2);
    // The rebound uses the speed from before gravity plus 2, so landing at 20 leaves at -22. The
    // next step thus rises further than the last one sank, and the piece cannot stay stuck in the
    // floor.
    if (p->y >= g_RoomFloorY) p->ty = int16_t(-vy - 2);
    return p->timer > 15;
}

void DrawComet(const CometRecord *p)
{
    const int t = p->timer;
    const int clut = GetClut(0, g_FieldFxPaletteTable[3] + 2);
    const SVector flat = World(1024, 0, 0);
    if (p->kind == kArc) {
        ArcSetup();
        Sprite(p->at(), nullptr, 2048, 2048, t * Step() + 64, clut, 1, 128, nullptr);
        Sprite(At(p->x, g_RoomFloorY, p->z), &flat, 2048, 2048, t * Step() + 64, clut, 3, 128,
               nullptr);
        // These four points, from the strike point back to the owner, make the ribbon's 3
        // segments. The global is filled and drawn within one call, so several arcs can use it in
        // turn.
        g_RoomCometSparkTrail[0] = p->target();
        g_RoomCometSparkTrail[1] = At(p->c2x, p->c2y, p->c2z);
        g_RoomCometSparkTrail[2] = At(p->c1x, p->c1y, p->c1z);
        g_RoomCometSparkTrail[3] = p->at();
        RestoreView();
        uint8_t c[3];
        // The arc lives 8 ticks and the ground flash 16. Reading at 2 * t takes the arc through
        // the same stretch of colours in half the time.
        Sample(g_RoomCometSparkColors, 2 * t, c);
        FieldFx_DrawTexturedRibbon(g_RoomCometSparkTrail, 3, 300, 0, 129, 127, 30,
                                   g_FieldFxTpageTable[3], clut, 128, c, c, 1);
    } else if (p->kind == kGroundFlash) {
        ArcSetup();
        const int b = rsin(t * 64);
        RestoreView();
        uint8_t c[3];
        Sample(g_RoomCometSparkColors, t, c);
        const SVector at = p->at();
        FieldFx_DrawRingBand(&at, 500, 800, 24, &flat, b, b, nullptr, c, 128, 1);
        if (t <= 7) Sprite(at, &flat, 8192, 8192, t * Step() + 64, clut, 1, 128, nullptr);
    } else {
        Cell(16);
        Page(3, 0, 1);
        Shape(0, g_FieldFxSpriteParams.depth_offset);
        Sprite(p->at(), nullptr, 2048, 2048, Step() * (t / 2) + 167, GetClut(80, 471), 1, 128,
               nullptr);
    }
}

int CometSparkParticle(int phase, void *data, void *)
{
    auto *p = static_cast<CometRecord *>(data);
    if (phase == FIELDFX_UPDATE) return UpdateComet(p);
    if (phase == FIELDFX_DRAW) DrawComet(p);
    return 0;
}

struct CometState {
    int16_t anchor[3], left;
};

// Clears the record before filling it, so a reused one brings no old timer or arc points along.
// Returns null when no record is free.
CometRecord *SpawnComet(const SVector &at, int a, int b, int c, int kind)
{
    auto *p = static_cast<CometRecord *>(Acquire());
    if (p) {
        *p = {};
        p->x = at.vx, p->y = at.vy, p->z = at.vz;
        p->tx = int16_t(a), p->ty = int16_t(b), p->tz = int16_t(c);
        p->kind = int16_t(kind);
    }
    return p;
}

// Drops a strike on every fourth tick until six are done. The anchor is taken at init, so the
// strikes fall around where the owner stood then, while their direction follows the current look
// yaw.
int CometSparkController(int phase, void *state, void *)
{
    auto *s = static_cast<CometState *>(state);
    if (phase == FIELDFX_INIT) {
        s->left = 6;
        const SVector a = roomtask::JointPoint(0, 0, 0, 0);
        s->anchor[0] = a.vx, s->anchor[1] = a.vy, s->anchor[2] = a.vz;
        roomtask::Acknowledge();
        return Pool(22, 36, CometSparkParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        if (s->left <= 0) return 2;
        if (Age() % 4 == 0) {
            SVector angles = roomtask::LookAngles();
            angles.vx = 0, angles.vz = 0;
            angles.vy = int16_t(angles.vy + (Lumo_Rand() & 511) - 256);
            int16_t d[3];
            // Strikes land 1500 to 2899 from the anchor. The vertical part of d is ignored,
            // because the target is set on the floor.
            FieldFx_AnglesToVector(&angles, Lumo_Rand() % 1400 + 1500, d);
            const SVector t = At(s->anchor[0] + d[0], g_RoomFloorY, s->anchor[2] + d[2]);
            // The arc and the flash take their records before the debris, so if the pool runs out
            // during a strike, it is debris that goes missing.
            SpawnComet(t, t.vx, t.vy, t.vz, kArc);
            SpawnComet(t, 0, 0, 0, kGroundFlash);
            for (int i = 0; i < 8; ++i) {
                const int vx = (Lumo_Rand() & 127) - 64, vy = -(Lumo_Rand() & 127);
                SpawnComet(t, vx, vy, (Lumo_Rand() & 127) - 64, kDebris);
            }
            if (--s->left <= 0) return 2;
        }
        return 0;
    }
    // Keeps the current shape and sets the depth offset to 8, which ArcSetup and the debris then
    // pass on unchanged.
    Shape(g_FieldFxSpriteParams.shape, 8);
    return 0;
}

constexpr FieldFxTaskCommand kScript125[] = {{5, 0, 0},  {1, 6, 40}, {2, 0, 0},
                                             {4, 25, 0}, {2, 1, 0},  {0, 0, 0}};

} // namespace

const FieldFxTaskProgram g_RoomSparkBarrageProgram125 = {
    {WaveSparkController, CometSparkController}, {4, 12}, RoomLib_SetArgB, kScript125};
