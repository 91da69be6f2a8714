// Stock programs 94 to 100: the player's energy-power effects (arcing
// sparks, orbiting and helical sprites, spinning models, cosine and sine
// sweeps).
#include "game/effects/fx_model.h"
#include "game/effects/fx_pool.h"
#include "game/effects/stock_fx.h"
#include "game/effects/stock_fx_data.h"
#include "game/render/actor_shadow.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <initializer_list>

using namespace stockfx;

int FieldFx_ArcingSpark(int phase, void *state, void *shared);
int FieldFx_ArcingSparkEmitter(int phase, void *state, void *shared);
int FieldFx_OrbitTrailPoint(int phase, void *state, void *shared);
int FieldFx_OrbitingSprite(int phase, void *state, void *shared);
int FieldFx_OrbitingSpriteEmitter(int phase, void *state, void *shared);
int FieldFx_OrbitingSpriteBurst(int phase, void *state, void *shared);
int FieldFx_VerticalRingSprite(int phase, void *state, void *shared);
int FieldFx_VerticalEffectEmitter(int phase, void *state, void *shared);
int FieldFx_HelicalTrailPoint(int phase, void *state, void *shared);
int FieldFx_HelicalSprite(int phase, void *state, void *shared);
int FieldFx_HelicalSpriteEmitter(int phase, void *state, void *shared);
int FieldFx_DampedSpark(int phase, void *state, void *shared);
int FieldFx_DampedSparkEmitter(int phase, void *state, void *shared);
int FieldFx_SpinningModelFlareA(int phase, void *state, void *shared);
int FieldFx_SpinningModelFlareB(int phase, void *state, void *shared);
int FieldFx_PointEmitter(int phase, void *state, void *shared);
int FieldFx_SpinningModelEmitterB(int phase, void *state, void *shared);
int FieldFx_RisingSpinSprite(int phase, void *state, void *shared);
int FieldFx_RisingSpinEmitter(int phase, void *state, void *shared);
int FieldFx_DescendingSprite(int phase, void *state, void *shared);
int FieldFx_DescendingSpriteEmitter(int phase, void *state, void *shared);
int FieldFx_CosineEffect(int phase, void *state, void *shared);
int FieldFx_CosineEmitter(int phase, void *state, void *shared);
int FieldFx_SineSweepTriangle(int phase, void *state, void *shared);
int FieldFx_SineEmitter(int phase, void *state, void *shared);

namespace
{

const uint8_t kOrbitHelicalTint[4] = {140, 140, 70, 0};
const uint8_t kDampedSparkTint[4] = {128, 110, 10, 0};
const uint8_t kSparkOuterTint[4] = {30, 200, 50, 0};
const uint8_t kSparkInnerTint[4] = {230, 250, 230, 0};

// As in the spark emitter of program 89, the draw phase writes radius and the update phase places
// new sparks by it.
struct RadiusEmitter {
    Emitter e;
    int32_t radius;
};

// State shared by the three emitters that go through TrailEmitterPhase: the angle for the next
// sprite and the second pool, which the emitter runs itself.
struct TrailEmitter {
    int32_t angle;
    FieldFxCallbackList *trail;
};
// Holds with 64-bit pointers: four bytes of angle, four of padding and eight of pointer. Programs
// 95, 96 and 97 list 16 bytes for it.
static_assert(sizeof(TrailEmitter) == 16);

// frames counts updates since the current mode began and goes back to 0 when OrbitDraw changes
// mode. The direction matters only to FieldFx_HelicalSprite.
struct ModeSprite {
    int16_t mode, angle, frames, x, y, z, radius, direction;
};
static_assert(sizeof(ModeSprite) == 16);

// Serves both as a live flare (trail 0) and as the fading copies it leaves behind (trail 1), so
// one callback can handle both kinds.
struct Flare {
    int16_t x, y, z, trail, brightness, spin, height, pad;
};
static_assert(sizeof(Flare) == 16);

// A trail point {x, y, z}: rises `rise` a frame, shrinks away over `life`
// frames, turning by `turn` a frame.
int TrailPoint(int phase, int16_t *p, int rise, int life, StockFxColorTrack &track, int turn)
{
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        p[1] = int16_t(p[1] - rise);
        return age > life - 1;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    Sample(track, age, c);
    const SVector spin = Screen(age * turn);
    // Shrinks in a straight line: with a life of 12, age 3 gives 3072. The point ends at age ==
    // life, just as the size would reach 0.
    const int s = 4096 - age * 4096 / life;
    Sprite(At(p[0], p[1], p[2]), turn ? &spin : nullptr, s, s, 138, Clut(112, 0), 1, 128, c);
    return 0;
}

// Lays the sprite pool and the trail pool after it.
int TwoPools(TrailEmitter *s, int sprites, int (*sprite)(int, void *, void *), int trails,
             int (*trail)(int, void *, void *))
{
    // Cleared before either pool is made, so if the first one fails the state holds null, which
    // the trail helpers test for, and not a stray pointer.
    s->trail = nullptr;
    const int a = Pool(sprites, 16, sprite);
    if (a < 0) return a;
    const int b = SecondPool(&s->trail, a, trails, 8, trail);
    // A negative result is passed on as it is; otherwise the caller gets the sum for both pools.
    return b < 0 ? b : a + b;
}

// Publishes the pool even when it is null, so that sprites never drop points into a pool left
// behind by another emitter. Two emitters share one global, so this has to happen on each update.
void StepTrail(FieldFxCallbackList *trail, FieldFxCallbackList **published)
{
    *published = trail;
    if (trail) FieldFx_UpdateCallbackList(trail);
}

// Draws the trail under its own settings, then switches to the ones meant for the sprites. It also
// refreshes the anchor the sprites circle, so their updates use the position from the latest draw.
void DrawTrailThenSprites(FieldFxCallbackList *trail, SVector *anchor)
{
    RestoreView();
    Setup(3);
    Shape(0, 8);
    if (trail) FieldFx_DrawCallbackList(trail);
    *anchor = PlayerPosition();
    Setup(1);
    Shape(0, 8);
}

// Leaves a point within -3 to 4 of the sprite on each axis. With no pool or no free slot it
// returns before drawing random numbers.
void DropTrailPoint(FieldFxCallbackList *pool, const ModeSprite *p)
{
    if (!pool) return;
    auto *t = static_cast<int16_t *>(Acquire(pool));
    if (!t) return;
    t[0] = int16_t(p->x + (Lumo_Rand() & 7) - 3);
    t[1] = int16_t(p->y + (Lumo_Rand() & 7) - 3);
    t[2] = int16_t(p->z + (Lumo_Rand() & 7) - 3);
}

// Places the sprite with the current radius and only then works out the next one, so the first
// position uses the radius given at spawn. The new radius follows a cosine from 700 toward 0, 494
// at age 18. As it is overwritten each time, what OrbitDraw adds affects only the next position.
// The height is left to the caller.
void Orbit(ModeSprite *p, const SVector &a, int age)
{
    p->x = int16_t(a.vx + p->radius * rcos(p->angle) / 4096);
    p->z = int16_t(a.vz + p->radius * rsin(p->angle) / 4096);
    p->angle = int16_t(p->angle + 96);
    p->radius = int16_t(rcos(age * 1024 / 36) * 700 / 4096);
}

// An orbiting sprite's frame: round `anchor`, dropping a trail point into
// `pool` when `drop`; done after 36 frames.
int OrbitUpdate(ModeSprite *p, const SVector &anchor, int age, bool drop, FieldFxCallbackList *pool)
{
    // The move has to come first so that the trail point is dropped at the new position.
    Orbit(p, anchor, age);
    if (drop) DropTrailPoint(pool, p);
    p->frames++;
    return age > 35;
}

// An orbiting sprite grows in for 12 frames (fading in when `fade_in`),
// holds for 12, then shrinks while its orbit widens.
void OrbitDraw(ModeSprite *p, int age, bool fade_in, int texture, int clut)
{
    int scale = 8192, intensity = 128;
    // The scale is already 8192 here, so this mode alters only the intensity, and only with
    // fade_in: it climbs from 0 to 128 at count 12. Without fade_in the sprite shows at full
    // strength at once.
    if (p->mode == 0) {
        if (fade_in) intensity = rsin(p->frames * 1024 / 12) / 32;
        if (p->frames > 11) p->mode = 1, p->frames = 0;
    } else if (p->mode == 1) {
        if (p->frames > 11) p->mode = 2, p->frames = 0;
    } else {
        // From 8192 down to 0 at count 12. Three modes of 12 counts fill the 36 frames that
        // OrbitUpdate allows, so the cosine isn't carried on into negative sizes.
        scale = 2 * rcos(p->frames * 1024 / 12);
        p->radius = int16_t(p->radius + p->frames * 4);
    }
    const SVector turn = Screen(age * 128);
    Sprite(At(p->x, p->y, p->z), &turn, scale, scale, texture, clut, 1, intensity,
           kOrbitHelicalTint);
}

// What sets one trail emitter apart: its pools, its last frame, and the
// trail pool and anchor it publishes for its sprites.
struct TrailEmitterKind {
    int sprites;
    int (*sprite)(int, void *, void *);
    int trails;
    int (*trail)(int, void *, void *);
    int last_age;
    FieldFxCallbackList **pool;
    SVector *anchor;
};

// A trail emitter's phase; `spawn(age)` places its new sprites each update.
template <typename Spawn>
int TrailEmitterPhase(int phase, TrailEmitter *s, const TrailEmitterKind &k, Spawn spawn)
{
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        s->angle = Lumo_Rand();
        return TwoPools(s, k.sprites, k.sprite, k.trails, k.trail);
    }
    if (phase == FIELDFX_UPDATE) {
        // Spawning comes before the age test, so each spawn function has to limit its own ages.
        spawn(age);
        if (age > k.last_age) return 1;
        // On the final update the function has already returned, so the trail is neither published
        // nor stepped again.
        StepTrail(s->trail, k.pool);
        return 0;
    }
    DrawTrailThenSprites(s->trail, k.anchor);
    return 0;
}

void FlareUpdate(Flare *p, const SVector &anchor)
{
    const int age = Age();
    // A copy stays where it was dropped, turns slowly and loses a quarter of its brightness per
    // update: 128, 96, 72, 54. Returning here also keeps copies from leaving copies of their own.
    if (p->trail) {
        p->spin = int16_t(p->spin + 3);
        p->brightness = int16_t(p->brightness * 3 / 4);
        return;
    }
    p->x = anchor.vx, p->y = anchor.vy, p->z = anchor.vz;
    // The step grows with age, from 32 at age 0 to 124 at age 23, so the flare spins up as it
    // stretches.
    p->spin = int16_t(p->spin + age * 4 + 32);
    // Half a sine over 24 frames, peaking at 128 at age 12. The flare's draw colours are all
    // derived from this value.
    p->brightness = int16_t(rsin(age * 2048 / 24) / 32);
    p->height = int16_t(age * 4096 / 24);
    if (age & 1)
        if (auto *t = static_cast<Flare *>(Acquire()))
            // The copy takes its head's spin, so a trail never depends on
            // what an earlier record left in the slot.
            *t = {p->x, p->y, p->z, 1, p->brightness, p->spin, p->height, 0};
}

// Draws the shared spin model stretched in y only: height / 4 goes from 0 toward the fixed 1024
// used for x and z. The model is recoloured in place, so its colours are saved before and restored
// after, or the tint would stay in the model for the next user.
void FlareDraw(const Flare *p, int clut_row, int r, int g, int b)
{
    const Matrix m = ModelMatrix(0, p->spin, 0, 1024, p->height / 4, 1024, At(p->x, p->y, p->z));
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.tpage = g_FieldFxTpageTable[2];
    sp.palette = 1;
    sp.half_cell = 1;
    FieldFx_EnsureEffectTexturePage(1);
    RestoreView();
    FieldFx_ModelSetTexture(GetTPage(1, 1, 896, 256), Clut(0, clut_row));
    FieldFx_ModelSetSemiTrans(1);
    FieldFxModel *model = g_FieldFxSpinModel;
    FieldFx_ModelSaveColors(model, g_FieldModelColorBackup);
    FieldFx_ModelSetColors(model, r, g, b);
    FieldFx_ModelDraw(model, &m);
    FieldFx_ModelRestoreColors(model, g_FieldModelColorBackup);
}

// Handles INIT and treats any other phase as an update, so callers must deal with the draw phase
// themselves; passing it in would spawn flares from a draw.
int FlareEmitter(int phase, int32_t *spin, int (*flare)(int, void *, void *))
{
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        *spin = Lumo_Rand();
        FieldFx_ModelScrollUv(g_FieldFxSpinModel, 0, 0);
        return Pool(24, 16, flare);
    }
    // Starts a flare at ages 0, 6 and so on to 36, seven at most. The last one is done by age 60,
    // ahead of the emitter's end. Position and brightness are left at 0 because FlareUpdate sets
    // them on the first update.
    if (age < 40 && age % 6 == 0)
        if (auto *p = static_cast<Flare *>(Acquire())) {
            *p = {0, 0, 0, 0, 0, int16_t(*spin), 0, 0};
            *spin -= (Lumo_Rand() & 255) + 1365;
        }
    return age > 69;
}

} // namespace

// --- program 94 ---

int FieldFx_ArcingSpark(int phase, void *data, void *)
{
    // The lift loses 1 per update, so the path is an arc: a lift of 3 raises the spark by 3, 2 and
    // 1, six in all, before it starts to fall.
    auto *p = static_cast<int16_t *>(data); // x, y, z, lift
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        p[1] = int16_t(p[1] - p[3]);
        p[3] = int16_t(p[3] - 1);
        return age > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    Sample(g_ArcingEffectColorTrack, age, c);
    Sprite(At(p[0], p[1], p[2]), nullptr, 4096, 4096, 139, Clut(32, 0), 1, 128, c);
    return 0;
}

// Sows one spark per update on the rim of a widening ring. The draw phase sizes the ring and
// stores the rim's radius, and the update phase uses it for the spawn position. Sparks live 24
// frames, so the 24 slots cover a steady stream of one per frame.
int FieldFx_ArcingSparkEmitter(int phase, void *state, void *)
{
    auto *s = static_cast<RadiusEmitter *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        s->e.heading = Lumo_Rand();
        s->radius = 0;
        s->e.set(PlayerRoot());
        return Pool(24, 8, FieldFx_ArcingSpark);
    }
    if (phase == FIELDFX_UPDATE) {
        if (age <= 50)
            if (auto *p = static_cast<int16_t *>(Acquire())) {
                p[0] = int16_t(s->e.x + s->radius * rcos(s->e.heading) / 4096);
                p[2] = int16_t(s->e.z + s->radius * rsin(s->e.heading) / 4096);
                p[1] = s->e.y;
                p[3] = int16_t(Lumo_Rand() & 3);
                // A little over half a turn with some jitter, so successive sparks land on roughly
                // opposite sides of the ring.
                s->e.heading += (Lumo_Rand() & 31) + 2218;
            }
        // The last spark starts at age 50 and lasts 24 frames, which ends just as the emitter does
        // at 74.
        return age > 73;
    }
    Depth(8);
    if (age <= 50) {
        const int a = rsin(age * 1024 / 50);
        // Reaches 4096 at age 50, which makes the spawn radius 512, just outside the ring's outer
        // edge of 500.
        s->radius = a / 8;
        uint8_t c[3];
        Sample(g_ArcingSparkColorTrack, age, c);
        const SVector at = s->e.at(), turn = World(1024, 0, age * 32);
        FieldFx_DrawRingBand(&at, 350, 500, 20, &turn, a, a, nullptr, c, 128, 1);
    }
    Setup(3);
    Shape(0, 4);
    return 0;
}

// --- programs 95 and 96 ---

int FieldFx_OrbitTrailPoint(int phase, void *data, void *)
{
    // Rises 1 per update, is gone after 6 frames and passes a turn of 0, so it is drawn without a
    // rotation.
    return TrailPoint(phase, static_cast<int16_t *>(data), 1, 6, g_OrbitTrailColorTrack, 0);
}

int FieldFx_OrbitingSprite(int phase, void *data, void *)
{
    auto *p = static_cast<ModeSprite *>(data);
    const int age = Age();
    // Variant 11 leaves a point on each update for a dense trail; otherwise it is every third one.
    // The sprite's y is set at spawn and never changed here, so it circles at one height.
    if (phase == FIELDFX_UPDATE)
        return OrbitUpdate(p, g_OrbitingEffectAnchor, age, Variant() == 11 || age % 3 == 0,
                           g_OrbitingEffectParticlePool);
    if (phase == FIELDFX_DRAW) OrbitDraw(p, age, true, 36, Clut(0, 3));
    return 0;
}

// Starts a sprite every third update up to age 42. Each lives 36 frames, so 36 / 3 = 12 are alive
// at once, which is the pool's size.
int FieldFx_OrbitingSpriteEmitter(int phase, void *state, void *)
{
    auto *s = static_cast<TrailEmitter *>(state);
    static const TrailEmitterKind kKind = {12,
                                           FieldFx_OrbitingSprite,
                                           32,
                                           FieldFx_OrbitTrailPoint,
                                           69,
                                           &g_OrbitingEffectParticlePool,
                                           &g_OrbitingEffectAnchor};
    return TrailEmitterPhase(phase, s, kKind, [s](int age) {
        if (age <= 43 && age % 3 == 0)
            if (auto *p = static_cast<ModeSprite *>(Acquire())) {
                // Picks a height from 655 to 144 above the player, as smaller y is higher.
                const int y = PlayerPosition().vy + (Lumo_Rand() & 511) - 655;
                *p = {0, int16_t(s->angle), 0, 0, int16_t(y), 0, 700, 0};
                // A third of a turn back, so the sprites fall into three interleaved arms.
                s->angle -= 1365;
            }
    });
}

// Releases three sprites at once, a third of a turn apart and all 400 above the player. It
// publishes through the same pool and anchor globals as FieldFx_OrbitingSpriteEmitter.
int FieldFx_OrbitingSpriteBurst(int phase, void *state, void *)
{
    auto *s = static_cast<TrailEmitter *>(state);
    static const TrailEmitterKind kKind = {3,
                                           FieldFx_OrbitingSprite,
                                           18,
                                           FieldFx_OrbitTrailPoint,
                                           42,
                                           &g_OrbitingEffectParticlePool,
                                           &g_OrbitingEffectAnchor};
    return TrailEmitterPhase(phase, s, kKind, [s](int age) {
        // The age test sits in the loop condition, so the spawn happens in the update at age 1 and
        // at no other. Those sprites are done by age 37, before the last age of 42.
        for (int i = 0; i < 3 && age == 1; ++i)
            if (auto *p = static_cast<ModeSprite *>(Acquire())) {
                const int y = PlayerPosition().vy - 400;
                *p = {0, int16_t(s->angle), 0, 0, int16_t(y), 0, 700, 0};
                s->angle -= 1365;
            }
    });
}

int FieldFx_VerticalRingSprite(int phase, void *data, void *)
{
    auto *p = static_cast<int16_t *>(data); // mode, angle, frames, x, y, z
    const int age = Age();
    const SVector &a = g_VerticalEffectAnchor;
    if (phase == FIELDFX_UPDATE) {
        p[3] = a.vx;
        p[5] = a.vz;
        // Climbs 900 over 24 frames, for example 450 above the anchor at age 12. x and z are
        // copied from the anchor each time, so the ring stays with the player.
        p[4] = int16_t(a.vy - age * 900 / 24);
        p[1] = int16_t(p[1] + 128);
        p[2]++;
        return age > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    int s = 4096;
    if (p[0] == 0) {
        // Shrinks from 8192 to 4096 over 8 counts. At count 8 the sine is 4096, so the size
        // already matches that of the next mode and the change doesn't show.
        s = 8192 - rsin(p[2] * 128);
        if (p[2] > 7) p[0] = 1, p[2] = 0;
    }
    uint8_t c[3];
    Sample(g_VerticalEffectColorTrack, age, c);
    const SVector turn = World(1024, 0, age * 128);
    Sprite(At(p[3], p[4], p[5]), &turn, 2 * s, 2 * s, 68, Clut(0, 3), 1, 128, c);
    return 0;
}

// Needs no state of its own. The update phase doesn't return early while the effect runs but goes
// on into the code below, so the anchor and draw settings are refreshed in both phases. Rings
// start on odd ages below 32; at 24 frames each that is about 12 alive, within the 14 slots.
int FieldFx_VerticalEffectEmitter(int phase, void *, void *)
{
    const int age = Age();
    if (phase == FIELDFX_INIT) return Pool(14, 12, FieldFx_VerticalRingSprite);
    if (phase == FIELDFX_UPDATE) {
        if (age < 32 && (age & 1))
            if (auto *p = static_cast<int16_t *>(Acquire())) {
                p[0] = 0;
                p[1] = int16_t(Lumo_Rand());
                p[2] = 0;
            }
        if (age > 49) return 1;
    }
    g_VerticalEffectAnchor = PlayerPosition();
    Setup(1);
    Shape(0, 8);
    return 0;
}

// --- program 97 ---

int FieldFx_HelicalTrailPoint(int phase, void *data, void *)
{
    // Climbs three times as fast as the orbit trail, lasts twice as long and turns by 64 per
    // frame.
    return TrailPoint(phase, static_cast<int16_t *>(data), 3, 12, g_HelicalTrailColorTrack, 64);
}

int FieldFx_HelicalSprite(int phase, void *data, void *)
{
    auto *p = static_cast<ModeSprite *>(data);
    const int age = Age();
    const SVector &a = g_HelicalEffectAnchor;
    if (phase == FIELDFX_UPDATE) {
        // One direction climbs from the anchor and the other sinks from 1000 above it; both head
        // for 500 above. At age 18 they are at 250 and 750. This must come before OrbitUpdate,
        // which drops trail points at the current height.
        p->y = int16_t(p->direction ? a.vy - age * 500 / 36 : a.vy - 1000 + age * 500 / 36);
        return OrbitUpdate(p, a, age, (age & 1) == 0, g_HelicalEffectParticlePool);
    }
    // With no fade-in the sprite appears at full strength and size from its first draw.
    if (phase == FIELDFX_DRAW) OrbitDraw(p, age, false, 228, Clut(0, 2));
    return 0;
}

int FieldFx_HelicalSpriteEmitter(int phase, void *state, void *)
{
    auto *s = static_cast<TrailEmitter *>(state);
    static const TrailEmitterKind kKind = {4,
                                           FieldFx_HelicalSprite,
                                           32,
                                           FieldFx_HelicalTrailPoint,
                                           69,
                                           &g_HelicalEffectParticlePool,
                                           &g_HelicalEffectAnchor};
    return TrailEmitterPhase(phase, s, kKind, [s](int age) {
        // Two opposite sprites at age 0 and two more at age 1, a quarter turn on, which uses up
        // the four slots. The age doubles as the direction flag, so the first pair sinks and the
        // second climbs.
        if (age <= 1) {
            for (int turn : {0, 2048})
                if (auto *p = static_cast<ModeSprite *>(Acquire()))
                    *p = {0, int16_t(s->angle + turn), 0, 0, 0, 0, 700, int16_t(age)};
            s->angle += 1024;
        }
    });
}

int FieldFx_DampedSpark(int phase, void *data, void *)
{
    auto *p = static_cast<int16_t *>(data); // x, y, z, vx, vy, vz
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        // Jitter of -1 to 2 on x and y only. Position is updated before speed, so the launch speed
        // is used in full once.
        p[0] = int16_t(p[0] + p[3] + (Lumo_Rand() & 3) - 1);
        p[1] = int16_t(p[1] + p[4] + (Lumo_Rand() & 3) - 1);
        p[2] = int16_t(p[2] + p[5]);
        p[3] = int16_t(p[3] * 31 / 32);
        p[5] = int16_t(p[5] * 31 / 32);
        // Pulled upward through age 18 and downward after that, which bends the path back.
        p[4] = int16_t(p[4] + (age <= 18 ? -1 : 1));
        return age > 39;
    }
    if (phase != FIELDFX_DRAW) return 0;
    // Black unless set below. After age 18 about one draw in four shows 200, 200, 0 and the rest
    // stay black, so the spark twinkles as it dies.
    uint8_t c[3] = {0, 0, 0};
    if (age <= 18)
        Sample(g_DampedSparkColorTrack, age, c);
    else if ((Lumo_Rand() & 3) == 0)
        c[0] = c[1] = 200;
    const SVector at = At(p[0], p[1], p[2]);
    FieldFx_DrawHaloedPoint(&at, c, 128, 1);
    return 0;
}

int FieldFx_DampedSparkEmitter(int phase, void *state, void *)
{
    auto *e = static_cast<Emitter *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        e->heading = Lumo_Rand();
        e->set(PlayerRoot());
        return Pool(24, 12, FieldFx_DampedSpark);
    }
    if (phase == FIELDFX_UPDATE) {
        // Two sparks per update at ages 0 to 11 fill the 24 slots exactly. With the heading step
        // of 2389, close to 7/12 of a turn, they go round twelve directions twice.
        for (int i = 0; i < 2 && age <= 11; ++i) {
            auto *p = static_cast<int16_t *>(Acquire());
            if (!p) continue;
            const int s = (Lumo_Rand() & 7) + 43;
            const int vy = (Lumo_Rand() & 31) - 10;
            p[0] = e->x, p[1] = e->y, p[2] = e->z;
            p[3] = int16_t(AlongX(s, e->heading));
            p[4] = int16_t(vy);
            p[5] = int16_t(AlongZ(s, e->heading));
            e->heading += 2389;
        }
        return age > 69;
    }
    Setup(1);
    Shape(0, 100);
    // The flash doubles in size and fades to 0 by age 32. Past that the cosine is negative, so the
    // test also guards the intensity.
    if (age <= 32) {
        const SVector turn = Screen(age * 16);
        const int s = 4096 + rsin(age * 32);
        Sprite(e->at(), &turn, s, s, 66, Clut(0, 3), 1, rcos(age * 32) / 32, kDampedSparkTint);
    }
    RestoreView();
    Depth(8);
    return 0;
}

// --- programs 98 and 99 ---

int FieldFx_SpinningModelFlareA(int phase, void *data, void *)
{
    auto *p = static_cast<Flare *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        FlareUpdate(p, g_SpinningModelAnchorA);
        // A live flare gets 24 frames and a trail copy only 4, matching its quick fade in
        // FlareUpdate.
        return p->trail ? age >= 4 : age >= 24;
    }
    // Mostly green with a little blue: brightness 128 gives 0, 64, 16.
    if (phase == FIELDFX_DRAW) FlareDraw(p, 4, 0, p->brightness / 2, p->brightness / 8);
    return 0;
}

// Same motion as the A flare but with its own anchor, palette row and colours. Both emitters can
// run without disturbing each other's position.
int FieldFx_SpinningModelFlareB(int phase, void *data, void *)
{
    auto *p = static_cast<Flare *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        FlareUpdate(p, g_SpinningModelAnchorB);
        return p->trail ? age >= 4 : age >= 24;
    }
    // Brightness stays within 0 to 128, so the red part is at most 42 and the mask leaves it
    // unchanged.
    if (phase == FIELDFX_DRAW) FlareDraw(p, 3, (p->brightness / 3) & 255, 0, p->brightness / 2);
    return 0;
}

// Draw is handled here, since FlareEmitter would take it for an update. The anchor is read again
// on each draw, so live flares follow the player while their trail copies stay behind.
int FieldFx_PointEmitter(int phase, void *state, void *)
{
    if (phase == FIELDFX_DRAW) {
        g_SpinningModelAnchorA = PlayerPosition();
        return 0;
    }
    return FlareEmitter(phase, static_cast<int32_t *>(state), FieldFx_SpinningModelFlareA);
}

int FieldFx_SpinningModelEmitterB(int phase, void *state, void *)
{
    if (phase == FIELDFX_DRAW) {
        const SVector a = OwnerAim();
        // Takes x and z from the owner's aim but puts the flares on the room floor.
        g_SpinningModelAnchorB = At(a.vx, g_RoomFloorY, a.vz);
        return 0;
    }
    return FlareEmitter(phase, static_cast<int32_t *>(state), FieldFx_SpinningModelFlareB);
}

int FieldFx_RisingSpinSprite(int phase, void *data, void *)
{
    auto *p = static_cast<int16_t *>(data); // x, y, z, vy
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        p[1] = int16_t(p[1] + p[3]);
        // Starts at -16 to -23 and gains 2 more upward speed per update through age 18, so the
        // sprite accelerates as it rises.
        if (age <= 18) p[3] = int16_t(p[3] - 2);
        return age > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector turn = World(0, age * 128, 0);
    // Fades in and out on half a sine: 0 at birth, 128 at age 12 and back toward 0 at 24.
    Sprite(At(p[0], p[1], p[2]), &turn, 4096, 4096, 136, Clut(96, 0), 1, rsin(age * 2048 / 24) / 32,
           nullptr);
    return 0;
}

// Remembers where the player was at the start, so the column stays put. One sprite every second
// update with a life of 24 frames means about 12 alive at once, the size of the pool.
int FieldFx_RisingSpinEmitter(int phase, void *state, void *)
{
    auto *e = static_cast<Point3 *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        const SVector a = PlayerPosition();
        e->x = a.vx, e->y = a.vy, e->z = a.vz;
        return Pool(12, 8, FieldFx_RisingSpinSprite);
    }
    if (phase == FIELDFX_UPDATE) {
        if (age < 32 && (age & 1))
            if (auto *p = static_cast<int16_t *>(Acquire())) {
                // The remainder minus 200 spreads the sprites over -200 to 199 around the centre.
                p[0] = int16_t(e->x + Lumo_Rand() % 400 - 200);
                p[1] = e->y;
                p[2] = int16_t(e->z + Lumo_Rand() % 400 - 200);
                p[3] = int16_t(-(Lumo_Rand() & 7) - 16);
            }
        return age > 69;
    }
    Setup(2);
    Shape(0, 8);
    return 0;
}

int FieldFx_DescendingSprite(int phase, void *data, void *)
{
    auto *p = static_cast<int16_t *>(data); // x, y, z, vy
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        p[1] = int16_t(p[1] + p[3]);
        // Slows the fall but never reverses it: the speed starts at 42 to 49 and is cut at most 19
        // times, which leaves it at 23 or more.
        if (age <= 18) p[3] = int16_t(p[3] - 1);
        return age > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    // Adding the position gives each sprite a different starting angle without storing one, and
    // the falling y adds to the spin.
    const SVector turn = Screen(p[0] + p[1] + age * 32);
    // Steps through four cells, six frames each. The divisor of 128 keeps the peak intensity at
    // 32, far fainter than the rising sprites.
    Sprite(At(p[0], p[1], p[2]), &turn, 4096, 4096, Step() * (age / 6) + 96, Clut(96, 0), 1,
           rsin(age * 2048 / 24) / 128, nullptr);
    return 0;
}

int FieldFx_DescendingSpriteEmitter(int phase, void *state, void *)
{
    auto *e = static_cast<Point3 *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        const SVector a = OwnerAim();
        // The height is the room floor, not the aim point, so the 800 subtracted at spawn is
        // measured from the floor.
        e->x = a.vx, e->y = int16_t(g_RoomFloorY), e->z = a.vz;
        return Pool(12, 8, FieldFx_DescendingSprite);
    }
    if (phase == FIELDFX_UPDATE) {
        if (age < 40 && (age & 1))
            if (auto *p = static_cast<int16_t *>(Acquire())) {
                p[0] = int16_t(e->x + Lumo_Rand() % 400 - 200);
                p[1] = int16_t(e->y - 800);
                p[2] = int16_t(e->z + Lumo_Rand() % 400 - 200);
                p[3] = int16_t((Lumo_Rand() & 7) + 42);
            }
        return age > 69;
    }
    Setup(2);
    Shape(0, 32);
    return 0;
}

// --- program 100 ---

int FieldFx_CosineEffect(int phase, void *data, void *)
{
    // Unlike FieldFx_CosineEffectB in program 89, the point also turns by 16 per update, so it
    // spirals in toward the centre rather than sliding straight.
    auto *p = static_cast<int16_t *>(data); // offset, amplitude, angle, life
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        // A zero life divides by 1 and then ends at once through the test below. Amplitude 600 at
        // age 11 of 22 gives 424.
        p[0] = int16_t(p[1] * rcos(age * 1024 / (p[3] ? p[3] : 1)) / 4096);
        p[2] = int16_t(p[2] + 16);
        return age >= p[3];
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    Sample(g_CosineEffectColorTrack, age, c);
    FieldFx_DrawOrbitPoint(p[0], p[2], c, 128);
    return 0;
}

// Feeds in one point per update up to age 50, starting 500 to 755 out, while the draw phase builds
// a glowing core at the centre they move toward. The last point is done by age 75, before the
// emitter ends.
int FieldFx_CosineEmitter(int phase, void *state, void *)
{
    auto *e = static_cast<Emitter *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        e->heading = Lumo_Rand();
        e->set(PlayerRoot());
        return Pool(24, 8, FieldFx_CosineEffect);
    }
    if (phase == FIELDFX_UPDATE) {
        if (age <= 50)
            if (auto *p = static_cast<int16_t *>(Acquire())) {
                p[0] = 0;
                p[1] = int16_t((Lumo_Rand() & 255) + 500);
                p[2] = int16_t(e->heading);
                p[3] = int16_t((Lumo_Rand() & 3) + 22);
                e->heading += (Lumo_Rand() & 31) + 2218;
            }
        return age > 79;
    }
    const SVector at = e->at();
    if (age <= 80) {
        Depth(60);
        // The size grows steadily to the end while the intensity rises to 128 at age 40 and falls
        // back, so the core is largest when it has nearly vanished.
        const int s = age * 4096 / 80, i = rsin(age * 2048 / 80) / 32;
        FieldFx_DrawStarFan(&at, 800, 800, 16, nullptr, s, s, kSparkOuterTint, nullptr, i, 1);
        FieldFx_DrawStarFan(&at, 250, 250, 8, nullptr, s, s, kSparkInnerTint, nullptr, i, 1);
        FieldFx_DrawRingBand(&at, 590, 670, 16, nullptr, s, s, nullptr, kSparkOuterTint, i, 3);
    }
    Depth(64);
    // The points carry only an offset and an angle, so their centre has to be set through the
    // transform. This is done last, after the fans and ring that take their position directly.
    FieldFx_TransformTranslation(&at, nullptr);
    return 0;
}

int FieldFx_SineSweepTriangle(int phase, void *data, void *)
{
    // pitch, yaw, roll, width, length, start pitch, yaw step
    auto *p = static_cast<int16_t *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        p[1] = int16_t(p[1] + p[6]);
        p[2] = int16_t(p[2] + 8);
        // Worked out from the stored start pitch, not from the current one, so p[5] must stay
        // untouched. A start of 512 is 256 at age 32 and nears 0 at the end.
        p[0] = int16_t(p[5] - p[5] * age / 64);
        // The width swells from 0 to 64 at age 32 and closes again by 64, while the length shrinks
        // from 1600 through 1100 at age 32. The triangle thus opens and closes without a jump.
        p[3] = int16_t(rsin(age * 32) / 64);
        p[4] = int16_t(1600 - age * 1000 / 64);
        return age > 63;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    Sample(g_SineSweepColorTrack, age, c);
    const SVector angles = {p[0], p[1], p[2], 1};
    FieldFx_DrawRotatedTriangle(&g_SineEffectAnchor, &angles, p[4], p[3], c, c, c, 128, 1);
    return 0;
}

int FieldFx_SineEmitter(int phase, void *state, void *)
{
    auto *e = static_cast<Emitter *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        e->heading = Lumo_Rand();
        e->set(PlayerRoot());
        return Pool(16, 16, FieldFx_SineSweepTriangle);
    }
    if (phase == FIELDFX_UPDATE) {
        // Seventeen updates try for a slot, but the pool has 16 and each triangle lives 64 frames,
        // so the last try can come back null and is simply skipped.
        if (age <= 16)
            if (auto *p = static_cast<int16_t *>(Acquire())) {
                // Separate statements fix the order of the random numbers. The pitch is -512 to
                // 511, an eighth of a turn either way, and the yaw step is -64 to 63, so triangles
                // sweep in both directions.
                const int pitch = (Lumo_Rand() & 1023) - 512;
                const int roll = Lumo_Rand();
                const int step = (Lumo_Rand() & 127) - 64;
                p[0] = int16_t(pitch), p[1] = int16_t(e->heading), p[2] = int16_t(roll);
                p[3] = 0, p[4] = 1600, p[5] = int16_t(pitch), p[6] = int16_t(step);
                e->heading += (Lumo_Rand() & 31) + 2218;
            }
        return age > 72;
    }
    // Published for the triangles' draws. The emitter's position is set once at INIT, so the rays
    // keep one centre even if the player moves.
    g_SineEffectAnchor = e->at();
    Depth(8);
    return 0;
}

namespace
{

using C = FieldFxTaskCommand;
const C kScript94[] = {{1, 6, 9}, {2, 0, 0}, {4, 3, 0}, {2, 2, 0}, {4, 2, 0}, {0, 0, 0}};
const C kScript95[] = {{1, 6, 10}, {2, 2, 0}, {4, 10, 0}, {2, 0, 0},
                       {4, 5, 0},  {2, 1, 0}, {4, 2, 0},  {0, 0, 0}};
const C kScript96[] = {{1, 6, 11}, {2, 1, 0}, {4, 4, 0}, {2, 2, 0},
                       {2, 0, 0},  {4, 5, 0}, {0, 0, 0}};
const C kScript97[] = {{1, 6, 12}, {2, 0, 0}, {4, 26, 0}, {2, 1, 0}, {4, 5, 0}, {0, 0, 0}};
// Used by program 99 as well as 98, so an edit here changes the timing of both.
const C kScript98[] = {{1, 6, 13}, {2, 0, 0}, {4, 4, 0}, {2, 1, 0}, {4, 5, 0}, {0, 0, 0}};
const C kScript100[] = {{1, 6, 15}, {2, 0, 0}, {4, 8, 0}, {2, 1, 0}, {4, 5, 0}, {0, 0, 0}};

} // namespace

// Reuses the fan sweep and glow callbacks of programs 92 and 93. Their state sizes, 16 and 12,
// must be the same here as in those records.
const FieldFxTaskProgram g_FieldFxTaskProgramCmd94 = {
    {FieldFx_FanSweep, FieldFx_FanSweepGlow, FieldFx_ArcingSparkEmitter},
    {16, 12, 16},
    nullptr,
    kScript94};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd95 = {
    {FieldFx_OrbitingSpriteEmitter, FieldFx_FanSweepGlow, FieldFx_FanSweep},
    {16, 12, 16},
    nullptr,
    kScript95};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd96 = {
    {FieldFx_OrbitingSpriteBurst, FieldFx_VerticalEffectEmitter, FieldFx_FanSweepGlow},
    {16, 4, 12},
    nullptr,
    kScript96};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd97 = {
    {FieldFx_HelicalSpriteEmitter, FieldFx_DampedSparkEmitter}, {16, 12}, nullptr, kScript97};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd98 = {
    {FieldFx_PointEmitter, FieldFx_RisingSpinEmitter}, {8, 8}, nullptr, kScript98};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd99 = {
    {FieldFx_SpinningModelEmitterB, FieldFx_DescendingSpriteEmitter}, {8, 8}, nullptr, kScript98};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd100 = {
    {FieldFx_CosineEmitter, FieldFx_SineEmitter}, {12, 12}, nullptr, kScript100};
