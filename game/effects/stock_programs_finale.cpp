// Stock programs 101 to 107: the last energy-power effects, the victory
// glow, the special-action glow, and the diamond outline only they draw.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_model.h"
#include "game/effects/fx_pool.h"
#include "game/effects/stock_fx.h"
#include "game/effects/stock_fx_data.h"
#include "game/runtime/actors/actors.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"
#include "lumo/libgte.h"

#include <algorithm>

using namespace stockfx;

// Runs the handlers of programs 101 to 107 through three phases: the first fills the state and
// returns its pool's result or 0, update moves things and returns non-zero when finished, and the
// rest draws. Emitters acquire records in update, and their draw sets the sprite state and
// publishes the anchor that the particles' draws depend on. Several handlers also advance their
// state while drawing, so their timing follows draws as well as updates. Angles use 4096 for a
// full turn and scales use 4096 for one. The tables at the end join handlers, state sizes and
// scripts.
int FieldFx_DiamondParticle(int phase, void *state, void *shared);
int FieldFx_DiamondEmitter(int phase, void *state, void *shared);
int FieldFx_RingFlash(int phase, void *state, void *shared);
int FieldFx_JitterSprite(int phase, void *state, void *shared);
int FieldFx_JitterSpriteEmitter(int phase, void *state, void *shared);
int FieldFx_TwinModelEffect(int phase, void *state, void *shared);
int FieldFx_RisingJitterSprite(int phase, void *state, void *shared);
int FieldFx_RisingJitterEmitter(int phase, void *state, void *shared);
int FieldFx_TiltingSprite(int phase, void *state, void *shared);
int FieldFx_TiltingSpriteEmitter(int phase, void *state, void *shared);
int FieldFx_DriftingEffect(int phase, void *state, void *shared);
int FieldFx_DriftingEmitter(int phase, void *state, void *shared);
int FieldFx_ConvergingSprite(int phase, void *state, void *shared);
int FieldFx_ConvergingEmitter(int phase, void *state, void *shared);
int FieldFx_StarFanRingGlow(int phase, void *state, void *shared);
int FieldFx_SettlingSprite(int phase, void *state, void *shared);
int FieldFx_SettlingEmitter(int phase, void *state, void *shared);
int FieldFx_FlashBurst(int phase, void *state, void *shared);
int FieldFx_SpinGlow(int phase, void *state, void *shared);
int FieldFx_GlowFountain(int phase, void *state, void *shared);
int FieldFx_FadeParticle(int phase, void *state, void *shared);
int FieldFx_FadeEmitter(int phase, void *state, void *shared);

// Joint numbers for the eight followers of FieldFx_FadeEmitter, taken in this order, one every
// fourth frame.
const uint8_t g_FadeEmitterParticleKinds[8] = {1, 2, 5, 13, 16, 23, 26, 28};

namespace
{

enum { kOutlineEntry = 4, kTintEntry = 8, kWeaponJoint = 19 };

const uint8_t kFlashTint[4] = {255, 255, 160, 0};
const uint8_t kFlashSpriteTint[4] = {180, 180, 200, 0};

// Places a new record within -256 to 255 of the emitter on each axis. When the pool has no free
// record it returns 0 and the spawn is simply lost. Only the first three words are written, so it
// suits records whose remaining word is spare.
int JitterSpawn(const Point3 &e)
{
    auto *p = static_cast<int16_t *>(Acquire());
    if (!p) return 0;
    p[0] = int16_t(e.x + (Lumo_Rand() & 511) - 256);
    p[1] = int16_t(e.y + (Lumo_Rand() & 511) - 256);
    p[2] = int16_t(e.z + (Lumo_Rand() & 511) - 256);
    return 1;
}

// Sideways wander and a rise of 2 to 5 a frame.
void Drift(int16_t *p)
{
    // The mask gives 0 to 7, so a step is -3 to 4. Smaller y is higher, which makes the
    // subtraction on p[1] below a rise.
    p[0] = int16_t(p[0] + (Lumo_Rand() & 7) - 3);
    p[2] = int16_t(p[2] + (Lumo_Rand() & 7) - 3);
    p[1] = int16_t(p[1] - (Lumo_Rand() & 3) - 2);
}

// Prepares the texture, blending and view for drawing a model. It overwrites page, palette and
// half_cell in the shared sprite state, so a handler that draws sprites afterwards has to call
// Setup again.
void ModelPage(int semi_rate, int clut_row, int colour_mode)
{
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.tpage = g_FieldFxTpageTable[colour_mode ? 2 : 0];
    // Must come before the Clut call below, which looks up its row through this palette.
    sp.palette = 1;
    sp.half_cell = uint16_t(colour_mode);
    FieldFx_EnsureEffectTexturePage(1);
    RestoreView();
    FieldFx_ModelSetTexture(GetTPage(colour_mode, semi_rate, 896, 256), Clut(0, clut_row));
    FieldFx_ModelSetSemiTrans(1);
}

// The tint is written into the shared model itself, so the original colours are saved first and
// put back after the draw. There is one backup buffer, so uses of it must not nest.
void DrawModel(FieldFxModel *model, const Matrix &m, int r, int g, int b)
{
    FieldFx_ModelSaveColors(model, g_FieldModelColorBackup);
    FieldFx_ModelSetColors(model, r, g, b);
    FieldFx_ModelDraw(model, &m);
    FieldFx_ModelRestoreColors(model, g_FieldModelColorBackup);
}

} // namespace

void FieldFx_DrawDiamondOutline(const SVector *anchor, int dx, int dy, int angle, int size,
                                int blend, int intensity, int r, int g, int b)
{
    PrimTag *entry = FieldFx_OrderingEntry(kOutlineEntry);
    // A blend of 0 to 3 needs a draw-mode packet beside each line, and other values need none. The
    // space check counts them in, so the outline is drawn whole or not at all.
    const uint32_t mode = blend >= 0 && blend <= 3 ? uint32_t(sizeof(DrawTPage)) : 0u;
    if (!anchor || !entry || !FieldFx_PacketsFit(4 * (sizeof(LineF2) + mode))) return;
    int32_t sxy = 0, p = 0, flag = 0;
    // Projects with whatever matrices the GTE holds, so the field view must already be loaded. The
    // result packs x in the low half and y in the high half, both signed, hence the 16-bit casts.
    RotTransPers(anchor, &sxy, &p, &flag);
    const int cx = int16_t(sxy & 0xFFFF) + dx, cy = int16_t(sxy >> 16) + dy;
    // (ax, ay) and (bx, by) are a quarter turn apart and reach from the centre to two neighbouring
    // corners; the other two are their negatives. Size is thus half a diagonal: with angle 0 and
    // size 32 the corners lie 32 pixels right, below, left and above.
    const int ax = size * rcos(angle) / 4096, ay = size * rsin(angle) / 4096;
    const int bx = size * rcos(angle + 1024) / 4096, by = size * rsin(angle + 1024) / 4096;
    const int px[4] = {cx + ax, cx + bx, cx - ax, cx - bx};
    const int py[4] = {cy + ay, cy + by, cy - ay, cy - by};
    auto *lines = static_cast<LineF2 *>(FieldFx_ReservePackets(4 * sizeof(LineF2)));
    if (!lines) return;
    for (int i = 0; i < 4; ++i) {
        LineF2 *l = &lines[i];
        SetLineF2(l);
        // Intensity 128 leaves the colour as it is, so 200 at intensity 64 becomes 100. A product
        // that passes 255 after the division would wrap in the byte.
        l->r0 = uint8_t(r * intensity / 128);
        l->g0 = uint8_t(g * intensity / 128);
        l->b0 = uint8_t(b * intensity / 128);
        l->x0 = int16_t(px[i]), l->y0 = int16_t(py[i]);
        // The mask makes the fourth line end at corner 0, which closes the outline.
        l->x1 = int16_t(px[(i + 1) & 3]), l->y1 = int16_t(py[(i + 1) & 3]);
        FieldFx_LinkBlendedPacket(entry, l, blend);
    }
}

// --- program 101 ---

namespace
{

// One frozen copy of the emitter's outline. The 12 bytes must match the record size given to Pool
// in FieldFx_DiamondEmitter.
struct Diamond {
    int16_t dx, dy, angle, size, time, pad;
};
static_assert(sizeof(Diamond) == 12);

// Its 28 bytes are the state size listed for program 101, so a new field means changing that table
// too.
struct DiamondState {
    Point3 p;
    int32_t dx, dy, angle, size, radius;
};
static_assert(sizeof(DiamondState) == 28);

void Outline(const SVector &anchor, int dx, int dy, int angle, int size, int intensity,
             const uint8_t c[3])
{
    FieldFx_DrawDiamondOutline(&anchor, dx, dy, angle, size, 1, intensity, c[0], c[1], c[2]);
}

} // namespace

// Draws one step of the trail at the offset, angle and size it was born with, around the anchor
// its emitter last published.
int FieldFx_DiamondParticle(int phase, void *data, void *)
{
    auto *d = static_cast<Diamond *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) return age > 7;
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    Sample(g_DiamondParticleColorTrack, d->time, c);
    // Fades from 128 at age 0 to 16 at age 7, the last age before the record ends.
    Outline(g_DiamondParticleAnchor, d->dx, d->dy, d->angle, d->size, 128 - age * 16, c);
    return 0;
}

int FieldFx_DiamondEmitter(int phase, void *state, void *)
{
    auto *s = static_cast<DiamondState *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        s->p.set(OwnerAim());
        s->dx = s->dy = s->angle = s->size = s->radius = 0;
        // One record is taken per frame and lasts eight, so ten are enough for the trail.
        return Pool(10, 12, FieldFx_DiamondParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        if (age <= 24) {
            s->angle = -64 * age;
            // The outline spirals in while the radius shrinks to 0 at age 24. At age 12 the radius
            // is 75 and the orbit angle -1536, so dx and dy are both -53, and the size has come
            // down from 112 to 88.
            s->radius = 150 - age * 150 / 24;
            s->dx = s->radius * rcos(-128 * age) / 4096;
            s->dy = s->radius * rsin(-128 * age) / 4096;
            s->size = rcos(age * 1024 / 24) * 80 / 4096 + 32;
            // The trail outline keeps the emitter's age as its colour time.
            if (auto *d = static_cast<Diamond *>(Acquire()))
                *d = {int16_t(s->dx),   int16_t(s->dy), int16_t(s->angle),
                      int16_t(s->size), int16_t(age),   0};
        } else {
            // From here angle and size keep their values of age 24, -1536 and 32, and the outline
            // rests on the anchor.
            s->dx = s->dy = 0;
        }
        return age > 71;
    }
    RestoreView();
    // Published in draw because the trail records read it when they draw themselves; the view
    // loaded just above serves their projection as well.
    g_DiamondParticleAnchor = s->p.at();
    uint8_t c[3];
    Sample(g_DiamondParticleColorTrack, age, c);
    Outline(g_DiamondParticleAnchor, s->dx, s->dy, s->angle, s->size, 128, c);
    // For 16 frames two fainter echoes close in on the settled outline. At n = 0 they are 256 and
    // 128 larger than its size of 32, and at n = 15 only 25 and 12 larger.
    if (age >= 24 && age <= 39) {
        const int n = age - 24;
        Outline(g_DiamondParticleAnchor, s->dx, s->dy, s->angle, s->size + rcos(n * 64) / 16, 64,
                c);
        Outline(g_DiamondParticleAnchor, s->dx, s->dy, s->angle, s->size + rcos(n * 64) / 32, 96,
                c);
    }
    return 0;
}

// --- program 102 ---

int FieldFx_RingFlash(int phase, void *state, void *)
{
    auto *s = static_cast<Emitter *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        s->heading = g_SparkEmitterPhaseSeed;
        // 1365 is a third of a turn, so three flashes in a row stand evenly spaced on a circle of
        // radius 300 around the player. The seed is shared, so the next instance carries on from
        // there.
        g_SparkEmitterPhaseSeed += 1365;
        SVector a = PlayerRoot();
        a.vy = int16_t(a.vy - 100);
        a.vx = int16_t(a.vx + rcos(s->heading) * 300 / 4096);
        a.vz = int16_t(a.vz + rsin(s->heading) * 300 / 4096);
        s->set(a);
        return 0;
    }
    if (phase == FIELDFX_UPDATE) return age > 7;
    const SVector at = s->at();
    Depth(60);
    uint8_t c1[3], c2[3];
    Sample(g_RingFlashColorTrack, age, c1);
    // The two star fans grow from half size to 1.375 at age 7, while the ring band keeps scale
    // 4096.
    const int sc = age * 512 + 2048;
    FieldFx_DrawStarFan(&at, 500, 500, 16, nullptr, sc, sc, c1, nullptr, 128, 1);
    FieldFx_DrawRingBand(&at, 410, 500, 20, nullptr, 4096, 4096, nullptr, c1, 128, 3);
    Sample(g_RingFlashInnerColorTrack, age, c2);
    FieldFx_DrawStarFan(&at, 500, 100, 16, nullptr, sc, sc, c2, nullptr, 128, 1);
    return 0;
}

int FieldFx_JitterSprite(int phase, void *data, void *)
{
    auto *p = static_cast<int16_t *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        p[0] = int16_t(p[0] + (Lumo_Rand() & 7) - 3);
        p[2] = int16_t(p[2] + (Lumo_Rand() & 7) - 3);
        // Adds 0 to 3, so these sprites sink slowly, unlike those moved by Drift.
        p[1] = int16_t(p[1] + (Lumo_Rand() & 3));
        return age > 31;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    Sample(g_JitterSpriteColorTrack, age, c);
    const SVector turn = Screen(age * 12);
    const int s = age * 128 + 6144;
    // The cell moves on every eight frames. With the step of 2 from the emitter's Setup(2) it runs
    // 196, 198, 200, 202 over the 32-frame life.
    Sprite(At(p[0], p[1], p[2]), &turn, s, s, Step() * (age / 8 + 2) + 192, Clut(192, 0), 1, 128,
           c);
    return 0;
}

int FieldFx_JitterSpriteEmitter(int phase, void *state, void *)
{
    auto *e = static_cast<Point3 *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        e->set(OwnerAim());
        return Pool(20, 8, FieldFx_JitterSprite);
    }
    if (phase == FIELDFX_UPDATE) {
        // Sprites live longer than the spawning lasts, so the 20 records are the upper limit and
        // JitterSpawn drops what does not fit. The emitter stays until age 52 so that a sprite
        // born at age 20 can finish.
        if (age <= 20) JitterSpawn(*e);
        return age > 52;
    }
    Setup(2);
    Shape(0, 16);
    return 0;
}

// --- program 103 ---

namespace
{

// Here phase is the stage of the effect, 0 growing, 1 flashing and 2 standing, and not the
// handler's phase argument. Frames counts updates since the stage began.
struct TwinState {
    Point3 p;
    int32_t phase, frames, spin;
};
static_assert(sizeof(TwinState) == 20);

} // namespace

int FieldFx_TwinModelEffect(int phase, void *state, void *)
{
    auto *s = static_cast<TwinState *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        s->spin = Lumo_Rand();
        s->phase = s->frames = 0;
        s->p.set(PlayerPosition());
        // The models are shared globals, so their texture scroll is put back to zero before this
        // run uses them.
        FieldFx_ModelScrollUv(g_FieldFxTwinModelA, 0, 0);
        FieldFx_ModelScrollUv(g_FieldFxTwinModelB, 0, 0);
        return 0;
    }
    if (phase == FIELDFX_UPDATE) {
        s->frames++;
        return age > 63;
    }
    // Advanced on each draw, not each update; 256 draws make a full turn.
    s->spin += 16;
    int c = 4096, d = 0;
    if (s->phase == 0) {
        // The height grows to full at 24 frames, where c reaches 4096, the value later stages use,
        // so the change of stage shows no jump.
        c = s->frames * 4096 / 24;
        if (s->frames > 23) s->phase = 1, s->frames = 0;
    } else if (s->phase == 1) {
        // Moves by a sixth of a turn every two frames: 682 at first, 1365 from frame 2, 4096 at
        // frame 10. A non-zero d is also what makes the second model appear, so it shows in this
        // stage only.
        d = (s->frames / 2 + 1) * 4096 / 6;
        if (s->frames > 11) s->phase = 2, s->frames = 0;
    }
    uint8_t col[3];
    Sample(g_TwinModelColorTrack, age, col);
    ModelPage(3, 6, 1);
    const SVector at = s->p.at(), above = At(s->p.x, s->p.y - 1000, s->p.z);
    FieldFxModel *a = g_FieldFxTwinModelA;
    // The colours are saved once for both draws of the model. Saving again between them would
    // store the tinted colours and lose the originals.
    FieldFx_ModelSaveColors(a, g_FieldModelColorBackup);
    FieldFx_ModelSetColors(a, col[0], col[1], col[2]);
    Matrix m = ModelMatrix(0, s->spin, 0, 1100, c / 4, 1100, at);
    FieldFx_ModelDraw(a, &m);
    // A pitch of 2048 is half a turn, so this copy hangs upside down from 1000 units above and
    // faces the first one.
    m = ModelMatrix(2048, s->spin, 0, 1200, c / 4, 1200, above);
    FieldFx_ModelDraw(a, &m);
    FieldFx_ModelRestoreColors(a, g_FieldModelColorBackup);
    if (d != 0) {
        // Has to follow the restore above, because DrawModel reuses the same colour backup buffer.
        // It also changes the semi-transparency rate from 3 to 1.
        ModelPage(1, 6, 1);
        DrawModel(g_FieldFxTwinModelB, ModelMatrix(0, d + s->spin, 0, 1200, c / 4, 1200, at), 255,
                  255, 255);
    }
    return 0;
}

int FieldFx_RisingJitterSprite(int phase, void *data, void *)
{
    auto *p = static_cast<int16_t *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        Drift(p);
        return age > 13;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    Sample(g_RisingJitterColorTrack, age, c);
    const SVector turn = Screen(age * 128);
    // Half a sine wave over the 14-frame life: nothing at birth, full size at age 7 and small
    // again at the end.
    const int s = rsin(age * 2048 / 14);
    Sprite(At(p[0], p[1], p[2]), &turn, s, s, 226, Clut(0, 2), 1, 128, c);
    return 0;
}

int FieldFx_RisingJitterEmitter(int phase, void *state, void *)
{
    auto *e = static_cast<Point3 *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        e->set(PlayerRoot());
        return Pool(20, 8, FieldFx_RisingJitterSprite);
    }
    if (phase == FIELDFX_UPDATE) {
        // With one spawn a frame and 14 frames of life the 20 records suffice. The limit of 52
        // below lets the sprite born at age 39 run out.
        if (age <= 39) JitterSpawn(*e);
        return age > 52;
    }
    Setup(1);
    Shape(0, 16);
    return 0;
}

// --- program 104 ---

int FieldFx_TiltingSprite(int phase, void *data, void *)
{
    // pitch, yaw, roll, width, length, start pitch, yaw step
    auto *p = static_cast<int16_t *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        p[1] = int16_t(p[1] + p[6]);
        p[2] = int16_t(p[2] + 8);
        // The pitch levels out to about half its start value; computing it from p[5] each time
        // keeps rounding from piling up.
        p[0] = int16_t(p[5] - p[5] * age / 128);
        p[3] = 114;
        // Shrinks from 1224 at age 0 to 225 at age 63. The 200 set at the spawn holds only until
        // the first update.
        p[4] = int16_t(rcos(age * 16) / 4 + 200);
        return age > 63;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    Sample(g_TiltingSpriteColorTrack, age, c);
    const SVector angles = {p[0], p[1], p[2], 1};
    // Eight texture cells, two frames each: u walks through four columns, then v drops to the
    // second row. Age 10 gives step 5, so u = 64 and v = 176.
    const int u = ((age / 2) & 3) * 64, v = (age / 2) & 4 ? 176 : 160;
    FieldFx_DrawRotatedQuad(&g_TiltingSpriteAnchor, &angles, p[4], p[3], u, v, 64, 16, Clut(176, 0),
                            nullptr, c, 128, 1);
    return 0;
}

int FieldFx_TiltingSpriteEmitter(int phase, void *state, void *)
{
    auto *e = static_cast<Emitter *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        e->heading = Lumo_Rand();
        e->set(PlayerRoot());
        return Pool(16, 16, FieldFx_TiltingSprite);
    }
    if (phase == FIELDFX_UPDATE) {
        if (age <= 16)
            if (auto *p = static_cast<int16_t *>(Acquire())) {
                p[5] = int16_t((Lumo_Rand() & 511) - 256);
                p[1] = int16_t(e->heading);
                p[2] = int16_t(Lumo_Rand());
                p[6] = int16_t((Lumo_Rand() & 31) - 16);
                p[0] = p[5], p[3] = 114, p[4] = 200;
                // The step is 2218 to 2249, a little over half a turn, so neighbours in time
                // appear on nearly opposite sides while the pairs slowly work their way round.
                e->heading += (Lumo_Rand() & 31) + 2218;
            }
        return age > 72;
    }
    const SVector at = e->at();
    if (age <= 64) {
        Depth(60);
        uint8_t c[3];
        Sample(g_TiltingSpriteColorTrack, age, c);
        const int grow = age * 64 + 2048;
        FieldFx_DrawRingBand(&at, 200, 300, 16, nullptr, grow, grow, c, nullptr, 128,
                             age & 1 ? 3 : 1);
        const int s = rsin(age * 16) / 2 + 2048;
        FieldFx_DrawStarFan(&at, 700, 700, 16, nullptr, s, s, c, nullptr, 128, 1);
        FieldFx_DrawRingBand(&at, 600, 800, 24, nullptr, s, s, nullptr, c, 128, 3);
    }
    // Done even after the rings stop at age 64, since sprites born later than the emitter still
    // draw around this anchor.
    g_TiltingSpriteAnchor = at;
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.tpage = g_FieldFxTpageTable[0];
    sp.palette = 1;
    sp.half_cell = 0;
    FieldFx_EnsureEffectTexturePage(1);
    // The rings above were drawn with offset 60; this value is what the sprites find when they
    // draw.
    Depth(8);
    return 0;
}

int FieldFx_DriftingEffect(int phase, void *data, void *)
{
    auto *p = static_cast<int16_t *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        Drift(p);
        return age > 31;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    Sample(g_DriftingEffectColorTrack, age, c);
    const SVector turn = Screen(age * 24);
    const int s = age * 128 + 8192;
    Sprite(At(p[0], p[1], p[2]), &turn, s, s, 130, Clut(48, 0), 1, 128, c);
    return 0;
}

int FieldFx_DriftingEmitter(int phase, void *state, void *)
{
    auto *e = static_cast<Point3 *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        e->set(PlayerPosition());
        return Pool(20, 8, FieldFx_DriftingEffect);
    }
    if (phase == FIELDFX_UPDATE) {
        // Odd ages up to 31 give 16 spawns, which the 20 records cover even if none is freed.
        if (age < 33 && (age & 1))
            if (auto *p = static_cast<int16_t *>(Acquire())) {
                p[0] = int16_t(e->x + Lumo_Rand() % 800 - 400);
                p[1] = int16_t(e->y + Lumo_Rand() % 400 - 700);
                p[2] = int16_t(e->z + Lumo_Rand() % 800 - 400);
            }
        return age > 59;
    }
    Setup(2);
    Shape(0, 16);
    return 0;
}

// --- program 105 ---

namespace
{

// Mode 0 flies to the target, mode 1 flashes and mode 2 means finished. Frames restarts with each
// mode and each flash, and phase offsets the sideways sway.
struct Converging {
    int16_t x, y, z, mode, frames, bursts, phase, pad;
};
static_assert(sizeof(Converging) == 16);

} // namespace

int FieldFx_ConvergingSprite(int phase, void *data, void *)
{
    auto *p = static_cast<Converging *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        p->frames++;
        // The draw sets mode 2, so a record ends on the first update after the draw that finished
        // it.
        return p->mode > 1;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector &a = g_ConvergingSpriteAnchor;
    SVector at = At(p->x, p->y, p->z);
    uint8_t c[3];
    int s;
    if (p->mode == 0) {
        // t runs from 0 to 4096 over 52 frames and blends the stored start with the anchor; at
        // frame 26 the sprite is halfway. The blend is not written back, so the path stays
        // straight apart from the sway added to x.
        const int t = p->frames * 4096 / 52;
        at = At((p->x * (4096 - t) + a.vx * t) / 4096 + rsin(p->phase + age * 160) / 16,
                (p->y * (4096 - t) + a.vy * t) / 4096, (p->z * (4096 - t) + a.vz * t) / 4096);
        p->y = int16_t(p->y - 2);
        Sample(g_ConvergingSpriteColorTrack, age * 64 / 52, c);
        s = rsin(age * 128) / 2 + 4096;
        if (p->frames > 51) p->mode = 1, p->frames = 0, p->bursts = 0;
    } else {
        const int b = rsin(age * 2048 / 12);
        c[0] = c[1] = uint8_t(b / 32);
        c[2] = uint8_t(Lumo_Rand() & 15);
        s = b;
        if (p->frames > 11) {
            // Four flashes of 12 frames each, and the later three jump to a fresh random point
            // around the anchor.
            if (++p->bursts >= 4) {
                p->mode = 2;
            } else {
                p->x = int16_t(a.vx + Lumo_Rand() % 400 - 200);
                p->y = int16_t(a.vy + Lumo_Rand() % 400 - 200);
                p->z = int16_t(a.vz + Lumo_Rand() % 400 - 200);
                p->frames = 0;
            }
        }
    }
    const SVector turn = Screen(age * 12);
    Sprite(at, &turn, s, s, 128, Clut(32, 0), 1, 128, c);
    return 0;
}

int FieldFx_ConvergingEmitter(int phase, void *state, void *)
{
    auto *e = static_cast<int16_t *>(state); // x, y, z, target x, y, z
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        const SVector a = PlayerPosition();
        e[0] = a.vx, e[1] = a.vy, e[2] = a.vz;
        // The target is 550 units above the spot where the player stood at the start, and it does
        // not follow later movement.
        e[3] = a.vx, e[4] = int16_t(a.vy - 550), e[5] = a.vz;
        return Pool(24, 16, FieldFx_ConvergingSprite);
    }
    if (phase == FIELDFX_UPDATE) {
        // Odd ages up to 47 give exactly 24 spawns, the number of records in the pool.
        if (age < 49 && (age & 1))
            if (auto *p = static_cast<Converging *>(Acquire())) {
                const int x = e[0] + Lumo_Rand() % 700 - 350;
                const int z = e[2] + Lumo_Rand() % 700 - 350;
                *p = {int16_t(x), e[1], int16_t(z), 0, 0, 0, int16_t(Lumo_Rand()), 0};
            }
        return age > 139;
    }
    g_ConvergingSpriteAnchor = At(e[3], e[4], e[5]);
    Setup(2);
    Shape(0, 16);
    return 0;
}

int FieldFx_StarFanRingGlow(int phase, void *state, void *)
{
    auto *p = static_cast<Point3 *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        Lumo_Rand();
        SVector a = PlayerPosition();
        a.vy = int16_t(a.vy - 510);
        p->set(a);
        return 0;
    }
    if (phase == FIELDFX_UPDATE) return age > 63;
    const SVector at = p->at();
    Depth(60);
    uint8_t c1[3], c2[3];
    Sample(g_StarFanRingGlowColorTrack, age, c1);
    const int s = age * 32 + 4096;
    FieldFx_DrawStarFan(&at, 500, 500, 16, nullptr, s, s, c1, nullptr, 128, 1);
    FieldFx_DrawRingBand(&at, 410, 500, 20, nullptr, 4096, 4096, nullptr, c1, 128, 3);
    Sample(g_StarFanRingGlowSpinColorTrack, age, c2);
    // Only the second fan turns, by about a quarter turn over the 64 frames.
    const SVector turn = Screen(age * 16);
    FieldFx_DrawStarFan(&at, 400, 100, 24, &turn, s, s, c2, nullptr, 128, 1);
    return 0;
}

// --- program 106 ---

namespace
{

// Modes work as in Converging: 0 flies, 1 flickers at the end, 2 is finished. The record must stay
// at 16 bytes to match the emitter's Pool call.
struct Settling {
    int16_t x, y, z, mode, frames, phase, pad[2];
};
static_assert(sizeof(Settling) == 16);

struct SpinGlowRecord {
    int16_t x, y, z, vx, vy, vz, spin, intensity;
};
static_assert(sizeof(SpinGlowRecord) == 16);

} // namespace

int FieldFx_SettlingSprite(int phase, void *data, void *)
{
    auto *p = static_cast<Settling *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        p->frames++;
        return p->mode > 1;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector &a = g_SettlingSpriteAnchor;
    uint8_t c[3];
    int s = 4096;
    SVector at;
    if (p->mode == 0) {
        // The weight of the old position falls from 4096 to 0 at frame 28. The result is written
        // back each draw, so the pull builds up, and it follows the anchor as that moves; the last
        // step lands on the anchor apart from the small bob added below.
        const int e = rcos(p->frames * 1024 / 28);
        p->x = int16_t((p->x * e + a.vx * (4096 - e)) / 4096);
        p->y = int16_t((p->y * e + a.vy * (4096 - e)) / 4096);
        p->z = int16_t((p->z * e + a.vz * (4096 - e)) / 4096);
        p->y = int16_t(p->y + rsin(p->phase) / 128);
        p->phase = int16_t(p->phase + 160);
        Sample(g_SettlingSpriteColorTrack, age * 64 / 28, c);
        // Shrinks from 8192 to 4096, the size the second mode uses, so the switch is not visible.
        s = 8192 - p->frames * 4096 / 28;
        at = At(p->x, p->y, p->z);
        if (p->frames > 27) {
            p->mode = 1, p->frames = 0;
            // The scatter comes after the draw position was taken, so it first shows on the next
            // frame.
            p->x = int16_t(p->x + (Lumo_Rand() & 255) - 128);
            p->y = int16_t(p->y + (Lumo_Rand() & 255) - 128);
            p->z = int16_t(p->z + (Lumo_Rand() & 255) - 128);
        }
    } else {
        // Brightness starts at 128 and is down to 64 at frame 8, where the record is marked
        // finished.
        const int d = rcos(p->frames * 1024 / 12) / 32;
        c[0] = c[1] = uint8_t(d);
        c[2] = 0;
        at = At(p->x, p->y, p->z);
        p->x = int16_t(p->x + (Lumo_Rand() & 7) - 3);
        p->y = int16_t(p->y + (Lumo_Rand() & 7) - 3);
        p->z = int16_t(p->z + (Lumo_Rand() & 7) - 3);
        if (p->frames >= 8) p->mode = 2;
    }
    RestoreView();
    FieldFx_DrawHaloedPoint(&at, c, 128, 1);
    Sprite(at, nullptr, s, s, 128, Clut(32, 0), 3, 128, c);
    return 0;
}

int FieldFx_SettlingEmitter(int phase, void *state, void *)
{
    auto *e = static_cast<Point3 *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        e->set(PlayerPosition());
        return Pool(32, 16, FieldFx_SettlingSprite);
    }
    if (phase == FIELDFX_UPDATE) {
        // A sprite lasts roughly 36 frames, longer than it takes to use up the 32 records one a
        // frame, so on some frames there is none free and nothing spawns.
        if (age <= 66)
            if (auto *p = static_cast<Settling *>(Acquire())) {
                const int x = e->x + (Lumo_Rand() & 511) - 256;
                const int y = e->y - Lumo_Rand() % 600;
                const int z = e->z + (Lumo_Rand() & 511) - 256;
                *p = {int16_t(x), int16_t(y), int16_t(z), 0, 0, int16_t(Lumo_Rand()), {}};
            }
        return age > 85;
    }
    // Read afresh on each draw, so the glow and the sprites in flight follow the moving joint.
    const SVector p = PlayerJoint(kWeaponJoint);
    g_SettlingSpriteAnchor = p;
    if (age <= 86) {
        Depth(16);
        uint8_t c[3];
        Sample(g_SettlingEmitterColorTrack, age, c);
        const int s = age * 4096 / 86 + 2048;
        FieldFx_DrawStarFan(&p, 500, 500, 16, nullptr, s, s, c, nullptr, 128, 1);
        // Blue is removed only now, after the fan has used the full colour, to give the ring a
        // warmer tone.
        c[2] = 0;
        FieldFx_DrawRingBand(&p, 400, 300, 20, nullptr, s, s, c, nullptr, 64, age & 1 ? 3 : 1);
    }
    // The sprites inherit this setup together with the offset from Depth(16) above, which Setup
    // does not touch.
    Setup(2);
    g_FieldFxSpriteParams.shape = 0;
    return 0;
}

int FieldFx_FlashBurst(int phase, void *state, void *)
{
    auto *e = static_cast<Point3 *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        e->set(PlayerJoint(kWeaponJoint));
        FieldFx_ModelScrollUv(g_FieldFxModel83ACD504, 0, 0);
        return 0;
    }
    if (phase == FIELDFX_UPDATE) return age > 24;
    // The screen tint falls from 128 at age 1 to 0 at age 5.
    if (age >= 1 && age <= 5) FieldFx_DrawScreenTint(kFlashTint, 160 - age * 32, kTintEntry, 1);
    uint8_t c[3];
    if (age <= 16 && g_PlayerEntity && g_PlayerEntity->render.bones) {
        // This is a copy, so scaling it leaves the player's bone alone. Bone 0 gives the model the
        // player's facing, while its position comes from the joint a few lines below.
        Matrix m = g_PlayerEntity->render.bones[0];
        // Width falls from a third to nothing over 16 frames while length grows from nothing to
        // full, so the model stretches into a thin streak.
        const Vector scale = {rcos(age * 64) / 3, rcos(age * 64) / 3, rsin(age * 64), 0};
        ScaleMatrix(&m, &scale);
        const SVector j = PlayerJoint(kWeaponJoint);
        m.t[0] = j.vx, m.t[1] = j.vy, m.t[2] = j.vz;
        Sample(g_FlashBurstColorTrack, age, c);
        ModelPage(1, 0, 0);
        // ModelPage can only choose the row of the colour table, so the texture is set again here
        // to take column 208. It must come after that call or it would be overwritten.
        FieldFx_ModelSetTexture(GetTPage(0, 1, 896, 256), Clut(208, 0));
        FieldFxModel *model = g_FieldFxModel83ACD504;
        FieldFx_ModelSaveColors(model, g_FieldModelColorBackup);
        FieldFx_ModelSetColors(model, c[0], c[1], c[2]);
        FieldFx_ModelDraw(model, &m);
        const Vector wider = {6144, 6144, 4096, 0};
        // Scales on top of the existing matrix, giving a shell half as wide again with the same
        // length. It takes a redder tint, and one save and restore covers both colours.
        ScaleMatrix(&m, &wider);
        FieldFx_ModelSetColors(model, c[0], c[1] / 2, 0);
        FieldFx_ModelDraw(model, &m);
        FieldFx_ModelRestoreColors(model, g_FieldModelColorBackup);
    }
    const SVector at = e->at();
    Depth(16);
    // Stretches the 16-frame track over 24 frames, so age 12 reads time 8. The ring below reads it
    // at normal speed and is gone sooner.
    Sample(g_FlashBurstColorTrack, age * 16 / 24, c);
    FieldFx_DrawStarFan(&at, 600, 600, 12, nullptr, 4096, 4096, c, nullptr, 128, 1);
    if (age <= 16) {
        Sample(g_FlashBurstColorTrack, age, c);
        const int s = rsin(age * 64) + 2048;
        FieldFx_DrawRingBand(&at, 500, 600, 20, nullptr, s, s, c, nullptr, 64, 1);
    }
    Setup(1);
    g_FieldFxSpriteParams.shape = 0;
    // The intensity eases from 128 down to 0 at age 24, passing 90 at age 12.
    Sprite(at, nullptr, 8192, 8192, 66, Clut(0, 3), 1, rcos(age * 1024 / 24) / 32,
           kFlashSpriteTint);
    return 0;
}

int FieldFx_SpinGlow(int phase, void *data, void *)
{
    auto *p = static_cast<SpinGlowRecord *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        p->x = int16_t(p->x + p->vx);
        p->y = int16_t(p->y + p->vy);
        p->z = int16_t(p->z + p->vz);
        p->vy = int16_t(p->vy + 1);
        // Division drops the fraction, so a speed of up to 32 loses one unit per frame and comes
        // to a full stop: 24 becomes 23, and 1 becomes 0. The growing vy meanwhile pulls the
        // record down.
        p->vx = int16_t(p->vx * 31 / 32);
        p->vz = int16_t(p->vz * 31 / 32);
        return age > 31;
    }
    if (phase != FIELDFX_DRAW) return 0;
    // A straight fade over 32 frames; an intensity of 80 is down to 40 at age 16.
    const int i = p->intensity - p->intensity * age / 32;
    const SVector turn = Screen(p->spin + age * 8), at = At(p->x, p->y, p->z);
    const int s = rsin(age * 32) + 10240;
    // Two layers run at different speeds. With the step of 2 left by FieldFx_GlowFountain this one
    // goes through eight cells from 192 to 206, and the smaller one below through four from 96 to
    // 102.
    Sprite(at, &turn, s, s, Step() * (age / 4) + 192, Clut(64, 0), 1, i, nullptr);
    Sprite(at, &turn, 6144, 6144, Step() * (age / 8) + 96, Clut(0, 0), 3, i, nullptr);
    return 0;
}

int FieldFx_GlowFountain(int phase, void *state, void *)
{
    auto *e = static_cast<Point3 *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        Lumo_Rand();
        e->set(OwnerAim());
        return Pool(32, 16, FieldFx_SpinGlow);
    }
    if (phase == FIELDFX_UPDATE) {
        // Two spawns a frame up to age 15 come to at most 32, the size of the pool.
        for (int i = 0; i < 2 && age <= 15; ++i) {
            auto *p = static_cast<SpinGlowRecord *>(Acquire());
            if (!p) continue;
            SVector v;
            v.vx = int16_t(Lumo_Rand() % 48 - 24);
            v.vz = int16_t(-(Lumo_Rand() % 80));
            v.vy = int16_t(Lumo_Rand() % 48 - 32);
            v.pad = 0;
            // Starts as the unrotated velocity, which is what remains when the player has no
            // bones. Otherwise bone 0 turns it, so the spray leaves in a direction fixed to the
            // player's body.
            int16_t out[3] = {v.vx, v.vy, v.vz};
            if (g_PlayerEntity && g_PlayerEntity->render.bones)
                FieldFx_RotateVector(&g_PlayerEntity->render.bones[0], &v, out);
            const int x = e->x + (Lumo_Rand() & 255) - 128;
            const int y = e->y + (Lumo_Rand() & 255) - 128;
            const int z = e->z + (Lumo_Rand() & 255) - 128;
            const int intensity = (Lumo_Rand() & 63) + 80;
            *p = {int16_t(x), int16_t(y), int16_t(z),           out[0],
                  out[1],     out[2],     int16_t(Lumo_Rand()), int16_t(intensity)};
        }
        return age > 47;
    }
    Setup(1);
    Shape(5, 64);
    if (age > 24) {
        Depth(0);
    } else {
        // Moves the glow up by 6 units on each draw up to age 24. Records spawned meanwhile start
        // from the raised point.
        e->y = int16_t(e->y - 6);
        const SVector at = e->at(), q = Screen(age * 16);
        // The size doubles from 8192 to 16384 by age 24, while the intensity in the next line
        // falls from 240 to 0.
        const int s = 12288 - rcos(age * 1024 / 12);
        Sprite(at, &q, s, s, 64, Clut(0, 4), 1, rcos(age * 1024 / 24) * 240 / 4096, nullptr);
        if (age <= 8)
            FieldFx_DrawStarFan(&at, 100, 700, 16, &q, s, s, g_FieldFxGlowFountainTint, nullptr,
                                rcos(age * 128) / 32, 1);
        Depth(0);
        if (age <= 16) {
            const SVector turn = Screen(age * 128);
            // Negative before age 4 and zero at age 4, so the ring first closes to a point and
            // then opens to nearly twice its size by age 16.
            const int r = 2 * rsin(age * 64 - 256);
            FieldFx_DrawRingBand(&at, 600, 700, 24, &turn, r, r, nullptr, g_FieldFxGlowFountainTint,
                                 160 - age * 8, 1);
        }
    }
    // Replaces the setup used for the glow; the pooled records draw with this one and do not set
    // their own.
    Setup(2);
    Shape(0, 24);
    return 0;
}

// --- program 107 ---

namespace
{

// Mode 0 rides on a joint and sheds the others, mode 1 jitters for 16 frames, and mode 2 flies
// straight for 24. Joint matters in mode 0 only.
struct Fade {
    int16_t x, y, z, joint, vx, vy, vz, mode, frames, pad;
};
static_assert(sizeof(Fade) == 20);

struct FadeState {
    int16_t count, intensity;
};

} // namespace

int FieldFx_FadeParticle(int phase, void *data, void *)
{
    auto *p = static_cast<Fade *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        p->frames++;
        if (p->mode == 0) {
            const SVector zero{};
            // Begins with the current position so that the follower stays put when there is no
            // player. Transforming the zero point yields the joint's own origin.
            int16_t out[3] = {p->x, p->y, p->z};
            if (g_PlayerEntity) FieldFx_TransformMatrixPoint(g_PlayerEntity, p->joint, &zero, out);
            p->x = out[0], p->y = out[1], p->z = out[2];
            if (age % 4 == 0) {
                const int r = Lumo_Rand();
                // Children come from the same pool as the followers. A full pool gives null, which
                // both branches below check, so no child appears that time.
                auto *c = static_cast<Fade *>(Acquire());
                // Two in three remainders lead to a jittering child scattered around the joint;
                // the third gives one that starts exactly on it.
                if (c && r % 3 != 0) {
                    const int x = p->x + (Lumo_Rand() & 127) - 64;
                    const int y = p->y + (Lumo_Rand() & 127) - 64;
                    const int z = p->z + (Lumo_Rand() & 127) - 64;
                    const int vx = (Lumo_Rand() & 15) - 7, vz = (Lumo_Rand() & 15) - 7;
                    const int vy = (Lumo_Rand() & 7) - 11;
                    *c = {int16_t(x),  int16_t(y),  int16_t(z), 0, int16_t(vx),
                          int16_t(vy), int16_t(vz), 1,          0, 0};
                } else if (c) {
                    const int vx = (Lumo_Rand() & 7) - 3, vz = (Lumo_Rand() & 7) - 3;
                    const int vy = (Lumo_Rand() & 15) - 12;
                    *c = {p->x, p->y, p->z, 0, int16_t(vx), int16_t(vy), int16_t(vz), 2, 0, 0};
                }
            }
            // Followers do not end by themselves. They fade out through the intensity cap that the
            // emitter publishes.
            return 0;
        }
        p->x = int16_t(p->x + p->vx);
        p->y = int16_t(p->y + p->vy);
        p->z = int16_t(p->z + p->vz);
        if (p->mode == 1) {
            p->x = int16_t(p->x + (Lumo_Rand() & 7) - 3);
            p->y = int16_t(p->y + (Lumo_Rand() & 7) - 3);
            p->z = int16_t(p->z + (Lumo_Rand() & 7) - 3);
            return p->frames > 15;
        }
        return p->frames > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = At(p->x, p->y, p->z);
    const int f = p->frames;
    if (p->mode == 0) {
        // Grows from 1024 at frame 0 to 3072 at frame 32, the size held afterwards. Intensity
        // rises to 128 over the first 24 frames and then flickers between 100 and 128.
        int s = (rsin(f * 32) + 2048) / 2;
        int i = f & 1 ? 128 : 100;
        if (f > 32)
            s = 3072;
        else if (f <= 24)
            i = rsin(f * 1024 / 24) / 32;
        Sprite(at, nullptr, s, s, Step() * (f & 3) + 104, Clut(16, 0), 1,
               std::min<int>(i, g_FadeEmitterIntensity), nullptr);
    } else if (p->mode == 1) {
        // Runs from 4096 to 0 over 16 frames, so the size halves and the intensity falls from at
        // most 64. The cap applies before the halving.
        const int c = rcos(f * 64);
        Sprite(at, nullptr, c / 2 + 2048, c / 2 + 2048, Step() * (f & 3) + 104, Clut(16, 0), 1,
               std::min<int>(c / 32, g_FadeEmitterIntensity) / 2, nullptr);
    } else {
        // Drawn twice as tall as wide, and doubling in size over its 24 frames. This kind fades by
        // its colour track and ignores the emitter's intensity.
        const int c = rsin(f * 1024 / 24);
        uint8_t col[3];
        Sample(g_FadeParticleColorTrack, f, col);
        Sprite(at, nullptr, (c + 4096) / 2, c + 4096, Step() * (f / 6) + 96, Clut(0, 0), 1, 128,
               col);
    }
    return 0;
}

int FieldFx_FadeEmitter(int phase, void *state, void *)
{
    auto *s = static_cast<FadeState *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        s->count = 0;
        s->intensity = 160;
        return Pool(32, 20, FieldFx_FadeParticle);
    }
    if (phase == FIELDFX_UPDATE) {
        if (age % 4 == 0 && s->count <= 7) {
            if (auto *p = static_cast<Fade *>(Acquire()))
                *p = {0, 0, 0, g_FadeEmitterParticleKinds[s->count], 0, 0, 0, 0, 0, 0};
            // Counts even when no record was free, so that joint is passed over and not tried
            // again. The test above keeps the index within the eight entries.
            s->count++;
        }
        if (age >= 32) {
            // From age 32 it loses 2 per update, so 160 lasts for 80 updates and the task ends
            // when it reaches 0.
            s->intensity = int16_t(std::max(s->intensity - 2, 0));
            if (s->intensity < 1) return 1;
        }
        return 0;
    }
    // Followers and jittering children take the smaller of their own brightness and this value, so
    // the cap begins to show once it drops below 128.
    g_FadeEmitterIntensity = s->intensity;
    Setup(2);
    Shape(0, 24);
    return 0;
}

namespace
{

using C = FieldFxTaskCommand;
// Every script here closes with {0, 0, 0}. In the commands that begin with 2, the second number
// stays below the count of handlers in the matching program record.
const C kScript101[] = {{1, 6, 16}, {2, 0, 0}, {4, 7, 0}, {2, 0, 0},
                        {4, 7, 0},  {2, 0, 0}, {0, 0, 0}};
const C kScript102[] = {{1, 6, 17}, {2, 0, 0}, {4, 5, 0}, {2, 0, 0},
                        {4, 5, 0},  {2, 0, 0}, {2, 1, 0}, {0, 0, 0}};
const C kScript103[] = {{1, 6, 18}, {2, 0, 0}, {4, 20, 0}, {2, 1, 0}, {0, 0, 0}};
const C kScript104[] = {{1, 6, 19}, {2, 1, 0}, {4, 30, 0}, {2, 0, 0}, {4, 5, 0}, {0, 0, 0}};
const C kScript105[] = {{1, 6, 20}, {2, 1, 0}, {4, 46, 0}, {2, 0, 0}, {4, 5, 0}, {0, 0, 0}};
const C kScript106[] = {{1, 6, 21}, {2, 0, 0}, {4, 88, 0}, {2, 1, 0},
                        {4, 5, 0},  {2, 2, 0}, {4, 2, 0},  {0, 0, 0}};
const C kScript107[] = {{1, 6, 22}, {4, 2, 0}, {2, 0, 0}, {0, 0, 0}};

} // namespace

// The second list gives the state bytes for the handler at the same place in the first, here the
// 28 of DiamondState. A size must not be smaller than the struct its handler casts to.
const FieldFxTaskProgram g_FieldFxTaskProgramCmd101 = {
    {FieldFx_DiamondEmitter}, {28}, nullptr, kScript101};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd102 = {
    {FieldFx_RingFlash, FieldFx_JitterSpriteEmitter}, {12, 8}, nullptr, kScript102};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd103 = {
    {FieldFx_TwinModelEffect, FieldFx_RisingJitterEmitter}, {20, 8}, nullptr, kScript103};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd104 = {
    {FieldFx_DriftingEmitter, FieldFx_TiltingSpriteEmitter}, {8, 12}, nullptr, kScript104};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd105 = {
    {FieldFx_StarFanRingGlow, FieldFx_ConvergingEmitter}, {12, 16}, nullptr, kScript105};
// Three handlers and three sizes in the same order; the first and last both keep a Point3, which
// needs 8 bytes.
const FieldFxTaskProgram g_FieldFxTaskProgramCmd106 = {
    {FieldFx_SettlingEmitter, FieldFx_FlashBurst, FieldFx_GlowFountain},
    {8, 16, 12},
    nullptr,
    kScript106};
const FieldFxTaskProgram g_FieldFxTaskProgramCmd107 = {
    {FieldFx_FadeEmitter}, {4}, nullptr, kScript107};
