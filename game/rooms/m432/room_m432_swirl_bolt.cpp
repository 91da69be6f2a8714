// Room 432's swirl-bolt program: a swirling ring at the monster's body, a
// twisting bolt from its hand, a bolt sweeping down on the spot the player
// stood on when the attack was configured, and a quake blast there.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_model.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/stock_fx.h"
#include "game/gameplay/battle/battle.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/m432/room_m432.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"
#include "lumo/kernel.h"

#include <initializer_list>
#include "lumo/libgpu.h"

using namespace stockfx;

namespace
{

const uint8_t kSwirlRingColor[3] = {190, 110, 200};
const uint8_t kBoltColor[3] = {140, 50, 200};
const uint8_t kTwistBeamColorA[3] = {240, 180, 240};
const uint8_t kTwistBeamColorB[3] = {100, 0, 200};
const uint8_t kSweepBoltHaloColor[3] = {140, 140, 200};
const uint8_t kQuakeFlashColor[3] = {240, 200, 220};
const uint8_t kWhite[3] = {255, 255, 255};
const uint8_t kGrey[3] = {128, 128, 128};
const uint8_t kBlack[3] = {0, 0, 0};
// OwnerAnchor carries this point through joint 0's transform, so the effect starts 140 units along
// the joint's own negative z axis instead of at its pivot.
const SVector kJointAnchor = {0, 0, -140, 0};

// The colour tracks are not const because each carries a head that outlives a single run. A track
// added here must also join the list in SceneE22_RewindTracks.
StockFxColorTrack g_SceneE22SwirlRingParticleColorTrack = {
    {0, 0}, {{240, 200, 240, 6, 0, 0}, {200, 50, 170, 0, 0, 0}}};
StockFxColorTrack g_SceneE22TwistBeamColorTrack = {
    {0, 0}, {{160, 50, 200, 12, 0, 0}, {80, 0, 200, 12, 0, 0}, {}}};
StockFxColorTrack g_SceneE22TwistTrailColorTrack = {
    {0, 0}, {{160, 50, 200, 12, 0, 0}, {80, 0, 200, 12, 0, 0}, {}}};
StockFxColorTrack g_SceneE22QuakeColorTrack = {
    {0, 0}, {{220, 200, 240, 12, 0, 0}, {190, 100, 200, 16, 0, 0}, {100, 0, 200, 12, 0, 0}, {}}};

// kTrail, kPillar and kShard are particle kinds for the bolt pools. The swirl ring's pool uses its
// own numbering, where 1 is a sprite drawn inwards and 0 is a triangle of the closing burst.
enum {
    kSwirlSound = 1494,
    kSwirlSound2 = 1495,
    kSweepSound = 1496,
    kSweepSound2 = 1497,
    kQuakeSound = 1498,
    kQuakeHold = 33,
    kTrail = 0,
    kPillar = 1,
    kShard = 2,
};

FieldActor *Owner()
{
    return g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
}

SVector OwnerAnchor()
{
    int16_t out[3];
    FieldFx_TransformMatrixPoint(Owner(), 0, &kJointAnchor, out);
    return At(out[0], out[1], out[2]);
}

FieldFxModel *Model(uint32_t key)
{
    FieldFxModel *m = RoomFx_FindModel(key);
    if (m) FieldFx_ModelScrollUv(m, 0, 0);
    return m;
}

// A model turned (Y, X, Z order), scaled per axis and placed at `at`.
void DrawModel(FieldFxModel *model, int ax, int ay, int az, int sx, int sy, int sz,
               const SVector &at, uint16_t tpage, int clut, int n)
{
    // The translation goes in after the scaling, so the scale cannot shift the model away from
    // `at`. Scales are fixed point with 4096 as full size; the 682 that DrawBolt passes is about
    // one sixth.
    const SVector angles = {int16_t(ax), int16_t(ay), int16_t(az), 0};
    Matrix m{};
    RotMatrixYXZ(&angles, &m);
    m = RoomFx_Scaled(m, sx, sy, sz);
    m.t[0] = at.vx, m.t[1] = at.vy, m.t[2] = at.vz;
    RoomFx_DrawModel(model, m, 0, tpage, uint16_t(clut), 1, n);
}

// --- swirl ring (task 0) ---

struct SwirlRing {
    // The position is captured once at init, so the ring stays put if the owner moves on. Phase 0
    // gathers for 30 updates and phase 1 bursts for 20, with the counter restarting in between.
    int16_t x, y, z, pad, phase, counter, intensity, scale;
};
static_assert(sizeof(SwirlRing) == 16);

int SwirlRingParticle(int phase, void *data, void *)
{
    auto *p = static_cast<roomtask::Particle *>(data);
    const int n = p->timer;
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        if (p->kind == 1) {
            p->vx = int16_t(p->vx + 29), p->vy = int16_t(p->vy + 11);
            return p->timer >= 24;
        }
        p->vx = int16_t(p->vx + 8), p->vy = int16_t(p->vy + 12);
        return p->timer >= 12;
    }
    if (phase != FIELDFX_DRAW) return 0;
    SVector angles = {p->vx, p->vy, p->vz, 0};
    if (p->kind == 1) {
        // The 24 updates cover a quarter turn (1024 of 4096), so the cosine pulls the sprite in
        // towards its spawn point while the sine brightens it. With word 1400 and n 12, c is 512,
        // rcos gives 2896 and the distance is 989. The changing vx and vy bend the path into a
        // curl.
        const int c = n * 1024 / 24;
        const int16_t abc[3] = {p->vx, p->vy, p->vz};
        const SVector at = roomtask::Along(p->at(), abc, p->word * rcos(c) / 4096);
        const SVector turn = Screen(n * 32);
        Sprite(at, &turn, 2 * rcos(c), 2 * rcos(c), 102, Clut(0, 4), 1, rsin(c) / 32, nullptr);
    } else {
        uint8_t tip[3];
        Sample(g_SceneE22SwirlRingParticleColorTrack, n, tip);
        const SVector at = p->at();
        // The width shrinks from 512 to 0 over the 12 updates a burst triangle lives, so it has
        // closed up by the time the update ends it.
        FieldFx_DrawRotatedTriangle(&at, &angles, 2000, rcos(n * 1024 / 12) / 8, tip, kBlack,
                                    kBlack, 128, 1);
    }
    return 0;
}

// --- twist model and sweep bolt (tasks 1 and 2) ---

struct Bolt {
    // Both bolt tasks use this state, but differently. The twist task moves the origin itself and
    // draws there; the sweep task keeps the origin on the target and moves only the position. The
    // angles a, b and c give the direction that along() follows.
    int16_t a, b, c, pad0;
    int16_t ox, oy, oz, pad1;
    int16_t px, py, pz, pad2;
    int16_t phase, counter, spare, step;
    SVector origin() const { return At(ox, oy, oz); }
    SVector position() const { return At(px, py, pz); }
    SVector along(const SVector &from, int length) const
    {
        const int16_t abc[3] = {a, b, c};
        return roomtask::Along(from, abc, length);
    }
};
static_assert(sizeof(Bolt) == 32);

void DrawBolt(const Bolt *s, const SVector &at, int n)
{
    // The extra 2048 is half a turn, which sets the model's heading opposite to the direction
    // along() uses for the same angles.
    DrawModel(g_SceneE22BoltModel, s->a + 2048, s->b, s->c, 682, 682, 682, at,
              GetTPage(1, 1, 832, 256), Clut(0, 3), n);
}

// The glow at the bolt's tip: a spinning quad and a star fan.
void DrawTip(const SVector &tip, int counter, int n)
{
    roomtask::Params(64, 4, 3, 1, 3);
    stockfx::Shape(0, 40);
    const SVector turn = Screen(counter * 32);
    Sprite(tip, &turn, 4096, 4096, 4, Clut(0, 3), 1, n / 2, nullptr);
    // The callers show the tip for counters 0 to 15, so the star fan starts at full size (4096)
    // and swells towards double.
    const int s = rsin(counter * 64) + 4096;
    FieldFx_DrawStarFan(&tip, 1100, 1500, 32, nullptr, s, s, kBoltColor, nullptr, n, 1);
}

int UpdateTrail(roomtask::Particle *p)
{
    ++p->timer;
    // For trails, accel is an angle: it starts random and advances 32 per update. Wrapping in 16
    // bits is harmless because 65536 is a whole number of 4096-unit turns.
    p->accel = int16_t(p->accel + 32);
    return p->timer >= 32;
}

void DrawTrail(const roomtask::Particle *p, StockFxColorTrack &track)
{
    const int n = p->timer;
    const int16_t from[3] = {p->x, p->y, p->z};
    const SVector angles = {p->vx, p->vy, 0, 0};
    int16_t out[3];
    // The distance follows a sine over the trail's 32 updates, fast at first and then settling at
    // word. With word 384 and n 16, rsin(512) is 2896 and the distance is 271.
    FieldFx_OffsetPointByAngles(from, out, 200, &angles, p->word * rsin(n * 32) / 4096, p->accel);
    roomtask::Params(32, 2, 3, 1);
    uint8_t c[3];
    Sample(track, n, c);
    // accel has grown by 32 per update, so subtracting n * 30 leaves a slow spin of 2 units per
    // update on top of the random starting angle.
    const SVector turn = Screen(p->accel - n * 30);
    const int s = rcos(n * 32) * 3 / 2;
    Sprite(At(out[0], out[1], out[2]), &turn, s, s, Step() + 100, Clut(0, 6), 1, 128, c);
}

void StartTrail(const Bolt *s, const SVector &tip)
{
    // Each trail gets a reach of 384 to 639 in word. The starting angle is set afterwards, and
    // only if a particle was actually obtained.
    if (auto *p = roomtask::SpawnParticle(tip, s->a, s->b, 0, kTrail, (Lumo_Rand() & 255) + 384))
        p->accel = int16_t(Lumo_Rand());
}

int TwistTrailCallback(int phase, void *data, void *)
{
    auto *p = static_cast<roomtask::Particle *>(data);
    if (phase == FIELDFX_UPDATE) return UpdateTrail(p);
    if (phase == FIELDFX_DRAW) DrawTrail(p, g_SceneE22TwistTrailColorTrack);
    return 0;
}

int TwistBeamCallback(int phase, void *data, void *)
{
    auto *p = static_cast<roomtask::Particle *>(data);
    // The pool mixes three lifetimes: trails last 32 updates, shards 16, and pillars stay until
    // the task goes. A pillar's timer still advances because its low bit drives the flicker in the
    // draw.
    const int n = p->timer;
    if (phase == FIELDFX_UPDATE) {
        if (p->kind == kTrail) return UpdateTrail(p);
        ++p->timer;
        if (p->kind == kPillar) return 0; // lasts until its task ends
        p->vx = int16_t(p->vx + 8), p->vy = int16_t(p->vy + 12);
        return p->timer >= 16;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = p->at();
    const SVector angles = {p->vx, p->vy, p->vz, 0};
    if (p->kind == kTrail) {
        DrawTrail(p, g_SceneE22TwistBeamColorTrack);
    } else if (p->kind == kPillar) {
        roomtask::Params(g_FieldFxSpriteParams.cell_size, g_FieldFxSpriteParams.cell_step, 3, 0, 1);
        // A pillar's vy is its random turn and is not changed by the update, so its low bit picks
        // one of two texture columns for the pillar's whole life.
        FieldFx_DrawRotatedQuad(&at, &angles, p->word, 190, p->vy & 1 ? 192 : 128, 160, 64, 32,
                                Clut(32, 0), kGrey, kBlack, n & 1 ? 128 : 150, 1);
    } else {
        FieldFx_DrawRotatedTriangle(&at, &angles, 4100, rcos(n * 64) / 8, kTwistBeamColorA,
                                    kTwistBeamColorB, kTwistBeamColorB, 128, 1);
    }
    return 0;
}

// --- quake blast (task 3) ---

using QuakeBlast = SceneE22QuakeBlastState;

struct QuakeSpark {
    int16_t x, y, z, length, kind, counter;
};
static_assert(sizeof(QuakeSpark) == 12);

int QuakeSparkCallback(int phase, void *data, void *)
{
    auto *p = static_cast<QuakeSpark *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++p->counter;
        // length serves as both rise speed and size. Values from 2048 to 6143 move y by 12 to 35
        // per update, so the larger sparks climb faster while the cosine in the draw shrinks them
        // to nothing by update 32.
        p->y = int16_t(p->y - p->length * 24 / 4096);
        return p->counter >= 32;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector turn = Screen(Age() * 32);
    const int s = p->length * rcos(p->counter * 32) / 4096;
    Sprite(At(p->x, p->y, p->z), &turn, s, s, 34, Clut(112, 0), FIELDFX_OPAQUE, 128, nullptr);
    return 0;
}

} // namespace

int SceneE22_SwirlRing(int phase, void *state, void *)
{
    auto *s = static_cast<SwirlRing *>(state);
    if (phase == FIELDFX_INIT) {
        roomtask::TableSound(kSwirlSound, FieldFx_GetOwnerProgress());
        roomtask::TableSound(kSwirlSound2, 128);
        const SVector at = OwnerAnchor();
        *s = {at.vx, at.vy, at.vz, 0, 0, 0, 0, 0};
        return Pool(40, sizeof(roomtask::Particle), SwirlRingParticle);
    }
    const SVector at = At(s->x, s->y, s->z);
    if (phase == FIELDFX_UPDATE) {
        const int n = ++s->counter;
        if (s->phase == 0) {
            // Thirty updates map onto a quarter turn, so intensity climbs along a sine from near 0
            // to 128 at n 30.
            const int t = n * 1024 / 30;
            s->intensity = int16_t(rsin(t) / 32);
            s->scale = int16_t(rcos(t) + 1024);
            // Four particles on each of the first 8 updates make 32. With the 8 burst triangles
            // that equals the pool's 40 slots, so raising either count means raising the pool size
            // as well.
            for (int i = 0; i < 4 && n <= 8; ++i) {
                const int dx = (Lumo_Rand() & 255) - 128, dy = (Lumo_Rand() & 255) - 128,
                          dz = (Lumo_Rand() & 255) - 128;
                const int length = (Lumo_Rand() & 1023) + 1400;
                // A braced list is evaluated left to right, which fixes the order of the random
                // draws. Passing the calls directly as function arguments would leave that order
                // to the compiler.
                const int a[3] = {Lumo_Rand(), Lumo_Rand(), Lumo_Rand()};
                roomtask::SpawnParticle(At(at.vx + dx, at.vy + dy, at.vz + dz), a[0], a[1], a[2], 1,
                                        length);
            }
            if (n > 29) {
                // Intensity and scale keep the values just computed for phase 0 (128 and 1024)
                // until the next update, so a draw before then shows the ring with those.
                s->phase = 1, s->counter = 0;
                for (int i = 0; i < 8; ++i) {
                    const int a[3] = {Lumo_Rand(), Lumo_Rand(), Lumo_Rand()};
                    roomtask::SpawnParticle(at, a[0], a[1], a[2], 0, 0);
                }
            }
            return 0;
        }
        const int t = n * 1024 / 20;
        s->intensity = int16_t(rcos(t) / 32);
        s->scale = int16_t(rsin(t));
        return n >= 20;
    }
    if (phase != FIELDFX_DRAW) return 0;
    roomtask::Params(32, 2, 3, 1, 3);
    stockfx::Shape(0, g_FieldFxSpriteParams.depth_offset);
    const int n = s->counter;
    if (s->phase == 0) {
        const int i = roomtask::OddDim(s->intensity, 3, 4);
        Depth(32);
        FieldFx_DrawStarFan(&at, 800, 700, 16, nullptr, 4096, 4096, kSwirlRingColor, nullptr, i, 1);
        const SVector turn = Screen(n * 16);
        Sprite(at, &turn, 4096, 4096, n & 1 ? 102 : 100, Clut(0, 4), 1, i, nullptr);
    } else {
        if (n == 1) FieldFx_DrawScreenTint(kSwirlRingColor, 128, 2, 8);
        // The second tint fades up from the zero point at n 2: n 3 gives an angle of 341 and a
        // strength of about 64, and n 5 reaches 1024 and 128.
        if (n >= 2 && n <= 5)
            FieldFx_DrawScreenTint(kSwirlRingColor, rsin((n * 1024 - 2048) / 3) / 32, 1, 8);
        Depth(32);
        FieldFx_DrawRingBand(&at, 1100, 1500, 24, nullptr, s->scale, s->scale, nullptr,
                             kSwirlRingColor, s->intensity / 2, 1);
        Sprite(at, nullptr, s->scale + 4096, s->scale + 4096, 68, Clut(0, 6), 1, 128, nullptr);
    }
    stockfx::Shape(0, 4);
    return 0;
}

int SceneE22_TwistModel(int phase, void *state, void *)
{
    auto *s = static_cast<Bolt *>(state);
    if (phase == FIELDFX_INIT) {
        *s = Bolt{};
        g_SceneE22BoltModel = Model(SCENE_E22_BOLT_MODEL_KEY);
        const SVector o = OwnerAnchor();
        s->ox = s->px = o.vx, s->oy = s->py = o.vy, s->oz = s->pz = o.vz;
        int16_t look[3];
        // The bolt's heading is read from the joint once, at init, with fixed offsets of 544 and
        // 128 units. Later movement of the hand does not steer it.
        FieldFx_GetTransformLookAngles(Owner(), 0, look);
        s->a = int16_t(look[0] - 544), s->b = int16_t(look[1] - 128), s->c = look[2];
        return Pool(24, sizeof(roomtask::Particle), TwistTrailCallback);
    }
    // The tip is taken before the update moves the origin. In phase 1 the origin then advances
    // 160, so the new trail starts halfway along the bolt's new 320-unit reach rather than at its
    // front.
    const SVector tip = s->along(s->origin(), 320);
    if (phase == FIELDFX_UPDATE) {
        // Each phase lasts 16 updates. Phase 2 draws no bolt, and the next update ends the task
        // with 2, where the other tasks end with 1.
        if (s->phase == 2) return 2;
        ++s->counter;
        if (s->phase == 1) {
            const SVector o = s->along(s->origin(), 160);
            s->ox = o.vx, s->oy = o.vy, s->oz = o.vz;
            StartTrail(s, tip);
        }
        if (s->counter >= 16) s->phase = int16_t(s->phase + 1), s->counter = 0;
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int c = s->counter;
    if (s->phase == 0) {
        DrawBolt(s, s->origin(), roomtask::OddDim(rsin(c * 64) / 32, 3, 4));
    } else if (s->phase == 1) {
        // Halving the cosine and adding 2048 keeps the brightness between 128 and 64 before
        // OddDim, so the bolt dims in flight but does not fade out.
        const int n = roomtask::OddDim((rcos(c * 64) / 2 + 2048) / 32, 3, 4);
        DrawBolt(s, s->origin(), n);
        DrawTip(tip, c, n);
        // This first sprite draws with the settings DrawTip left behind, while the next two each
        // follow their own Params call. Keep the calls in this order.
        FieldFx_DrawPulledSprite(&tip, 4096, 4096, 102, Clut(0, 4), 1, n, nullptr, 1536);
        roomtask::Params(32, 2, 3, 0, 1);
        FieldFx_DrawPulledSprite(&tip, 6144, 6144, 2, Clut(64, 0), 1, n, nullptr, 2560);
        roomtask::Params(64, 4, 3, 0, 1);
        FieldFx_DrawPulledSprite(&tip, 6144, 6144, 4, Clut(80, 0), 1, n, nullptr, 3584);
    }
    stockfx::Shape(0, 4);
    return 0;
}

int SceneE22_SweepBolt(int phase, void *state, void *)
{
    auto *s = static_cast<Bolt *>(state);
    if (phase == FIELDFX_INIT) {
        *s = Bolt{};
        g_SceneE22BoltModel = Model(SCENE_E22_BOLT_MODEL_KEY);
        roomtask::Acknowledge();
        // The target is copied, so configuring a new one while the bolt is falling does not divert
        // it. SceneE22_ConfigureBlastTarget must have stored a position before this runs.
        s->ox = s->px = g_SceneE22BlastTarget.x;
        s->oy = s->py = g_SceneE22BlastTarget.y;
        s->oz = s->pz = g_SceneE22BlastTarget.z;
        s->a = -800, s->b = -512;
        return Pool(32, sizeof(roomtask::Particle), TwistBeamCallback);
    }
    const SVector origin = s->origin();
    if (phase == FIELDFX_UPDATE) {
        // The bolt approaches along its own heading: step 0 puts it 5120 units behind the target
        // and step 15 puts it 320 behind, where its tip touches the target. Phase 1 leaves step at
        // 16, so the distance is then zero.
        const SVector p = s->along(origin, (s->step - 16) * 320);
        s->px = p.vx, s->py = p.vy, s->pz = p.vz;
        const SVector tip = s->along(p, 320);
        const int n = ++s->counter;
        if (s->phase == 0) {
            ++s->step;
            StartTrail(s, tip);
            if (n > 15) {
                s->phase = 1, s->counter = 0;
                roomtask::TableSound(kSweepSound, FieldFx_GetOwnerProgress());
                roomtask::TableSound(kSweepSound2, 128);
            }
            return 0;
        }
        Battle_HaltOnPositiveX();
        if (n <= 8) Geo_ClipAlternatingArcPoint(2, 8, n);
        const int shudder = rcos(n * 1024 / 24) / 512;
        // The shudder is added to the fixed origin height, not to the last position, so it cannot
        // accumulate. It shrinks from 7 units at n 1 to 0 at n 24 and flips sign with the parity
        // of Age().
        s->py = int16_t(s->oy + (Age() & 1 ? shudder : -shudder));
        if (n <= 12) {
            const int length = (Lumo_Rand() & 1023) + 2000, turn = Lumo_Rand();
            roomtask::SpawnParticle(origin, 0, turn, 0, kPillar, length);
        }
        for (int i = 0; i < 2 && n >= 4 && n <= 8; ++i) {
            const int a[3] = {Lumo_Rand() % 768 + 256, Lumo_Rand(), Lumo_Rand()};
            roomtask::SpawnParticle(origin, a[0], a[1], a[2], kShard, 0);
        }
        if (n > 23) {
            Battle_InitEntityColors();
            return 1;
        }
        return 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int c = s->counter;
    const SVector at = s->position();
    if (s->phase == 0) {
        const int n = roomtask::OddDim((rcos(c * 64) / 2 + 2048) / 32, 3, 4);
        DrawBolt(s, at, n);
        DrawTip(s->along(at, 320), c, n);
    } else {
        const int t = c * 1024 / 24;
        const int n = roomtask::OddDim(rcos(t) / 32, 3, 4);
        DrawBolt(s, at, n);
        const SVector spin = Screen(c * 32);
        // The halo and the ring are centred on the origin instead of the position, so they hold
        // still while the bolt shudders.
        FieldFx_DrawStarFan(&origin, 1000, 50, 8, &spin, rcos(t) + 4096, rcos(t) + 4096,
                            kSweepBoltHaloColor, nullptr, n, 1);
        const SVector flat = World(1024, 0, -32 * c);
        FieldFx_DrawRingBand(&origin, 2000, 4000, 16, &flat, rsin(t), rsin(t), nullptr, kBoltColor,
                             n, 1);
    }
    stockfx::Shape(0, 4);
    return 0;
}

int SceneE22_QuakeBlast(int phase, void *state, void *)
{
    auto *s = static_cast<QuakeBlast *>(state);
    if (phase == FIELDFX_INIT) {
        *s = QuakeBlast{};
        roomtask::TableSound(kQuakeSound, FieldFx_GetOwnerProgress());
        g_SceneE22QuakeModel0 = Model(SCENE_E22_QUAKE_MODEL0_KEY);
        g_SceneE22QuakeModel1 = Model(SCENE_E22_QUAKE_MODEL1_KEY);
        s->x = g_SceneE22BlastTarget.x, s->y = g_SceneE22BlastTarget.y;
        s->z = g_SceneE22BlastTarget.z;
        return Pool(32, sizeof(QuakeSpark), QuakeSparkCallback);
    }
    const SVector at = At(s->x, s->y, s->z);
    if (phase == FIELDFX_UPDATE) {
        const int n = ++s->counter;
        const int16_t centre[3] = {s->x, s->y, s->z};
        // The hit is tested on a single update, against where the player is now. A player who has
        // left the radius around the stored spot by then is not hit.
        if (n == 6 && RoomFx_PlayerWithin(centre, g_SceneE22BlastTarget.radius))
            roomtask::Hit(kQuakeHold);
        for (int i = 0; i < 4 && n < 7; ++i) {
            auto *p = static_cast<QuakeSpark *>(Acquire());
            // An exhausted pool ends this update's spawning before the result is written through.
            // At full rate, 4 sparks over 6 updates need 24 of the 32 slots.
            if (!p) break;
            const int dx = (Lumo_Rand() & 4095) - 2048, dz = (Lumo_Rand() & 4095) - 2048;
            const int up = Lumo_Rand() & 127;
            *p = {int16_t(s->x + dx),
                  int16_t(s->y - up),
                  int16_t(s->z + dz),
                  int16_t((Lumo_Rand() & 4095) + 2048),
                  0,
                  0};
        }
        return n >= 40;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const int c = s->counter;
    Depth(41);
    // The tints run in three steps: white through count 3, the flash colour at 128 through count
    // 5, then a cosine fade. The fade starts at 64 on count 6 and reaches 0 on count 12.
    if (c <= 3)
        FieldFx_DrawScreenTint(kWhite, 110, 2, 8);
    else if (c <= 5)
        FieldFx_DrawScreenTint(kQuakeFlashColor, 128, 1, 8);
    else if (c <= 12)
        FieldFx_DrawScreenTint(kQuakeFlashColor, rcos((c * 1024 - 6144) / 6) / 64, 1, 8);
    const int t = c * 1024 / 40;
    const int n = roomtask::OddDim(rcos(t) / 32, 3, 4);
    roomtask::Params(32, 2, 3, 1);
    const SVector flat = World(1024, 0, 0);
    // The mark uses the room's floor height, not the target's, so it lies on the ground even if
    // the stored position was above it.
    Sprite(At(s->x, g_RoomFloorY, s->z), &flat, 8192, 8192, 100, Clut(0, 4), 1, n, nullptr);
    uint8_t track[3];
    Sample(g_SceneE22QuakeColorTrack, c, track);
    FieldFx_DrawStarFan(&at, 1200, 1500, 16, nullptr, 4096, 4096, track, nullptr, n, 1);
    FieldFx_DrawRingBand(&at, 3000, 6000, 18, &flat, rsin(t), rsin(t), nullptr, track, n, 1);
    Depth(4);
    const int sc = rsin(t) + 2048;
    const uint16_t page = GetTPage(0, 1, 832, 256);
    DrawModel(g_SceneE22QuakeModel0, 0, rsin(t), 0, sc, 2 * sc, sc, at, page, Clut(16, 0),
              rcos(t) / 32 * 3 / 2);
    // This second copy is half as wide and twice as tall as the first, and turns twice as far:
    // 8192 units, or two full turns, by the end.
    DrawModel(g_SceneE22QuakeModel0, 0, 2 * rsin(t), 0, sc / 2, 8 * (sc / 2), sc / 2, at, page,
              Clut(16, 0), rcos(t) / 32);
    // The cosine reaches 0 at count 24. Beyond that it would turn negative and mirror the model,
    // so drawing has to stop here.
    if (c <= 24) {
        const int t2 = c * 1024 / 24;
        DrawModel(g_SceneE22QuakeModel1, 0, c * 40, 0, rcos(t2), 4096, rcos(t2), at, page,
                  Clut(48, 0), rcos(t2) / 32);
    }
    roomtask::Params(16, 1, 3, 0);
    stockfx::Shape(0, g_FieldFxSpriteParams.depth_offset);
    return 0;
}

void *SceneE22_ConfigureBlastTarget(intptr_t a, intptr_t b, intptr_t, intptr_t)
{
    if (a == 1) {
        const SVector p = PlayerPosition();
        g_SceneE22BlastTarget.x = p.vx, g_SceneE22BlastTarget.y = p.vy;
        g_SceneE22BlastTarget.z = p.vz;
    } else {
        // Any first argument other than 1 sets the radius, with 1 as the smallest value. Position
        // and radius thus come from separate calls, and each call leaves the other's value alone.
        g_SceneE22BlastTarget.radius = b < 2 ? 1 : int32_t(b);
    }
    return &g_SceneE22BlastTarget;
}

void SceneE22_RewindTracks(void)
{
    for (StockFxColorTrack *t :
         {&g_SceneE22SwirlRingParticleColorTrack, &g_SceneE22TwistBeamColorTrack,
          &g_SceneE22TwistTrailColorTrack, &g_SceneE22QuakeColorTrack})
        FieldFx_RewindColorTrack(&t->head);
}

namespace
{
// The waits fit the task lengths. The twist model starts 14 into the ring's 50 updates and is
// finished after 33, before the sweep at 50. The sweep takes 16 + 24 = 40 updates, the same as the
// wait before the quake, so the blast follows as the bolt ends.
const FieldFxTaskCommand kSwirlBolt[] = {
    {FXOP_HOLD_OWNER, 0, 0}, {FXOP_SET_COUNTER, 6, 77}, {FXOP_WAIT, 32, 0}, {FXOP_SPAWN, 0, 0},
    {FXOP_WAIT, 14, 0},      {FXOP_SPAWN, 1, 0},        {FXOP_WAIT, 50, 0}, {FXOP_SPAWN, 2, 0},
    {FXOP_WAIT, 40, 0},      {FXOP_SPAWN, 3, 0},        {FXOP_END, 0, 0},
};
} // namespace

// FXOP_SPAWN's first operand indexes the callback list, and the second list gives the state size
// in bytes for the same index. Changing a state struct means changing its size here too.
const FieldFxTaskProgram g_SceneE22SwirlBoltProgram = {
    {SceneE22_SwirlRing, SceneE22_TwistModel, SceneE22_SweepBolt, SceneE22_QuakeBlast},
    {16, 32, 32, 20},
    SceneE22_ConfigureBlastTarget,
    kSwirlBolt};
