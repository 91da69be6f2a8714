// The drop-field class: its controller, volley and attack dressing, and
// the impact burst a cut volley sets off.
#include "game/rooms/slots/room_drop_field.h"

#include "game/effects/fx_owner.h"
#include "game/effects/fx_script.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/lib/room_lib.h"
#include "game/runtime/loading/asset.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <algorithm>
#include <iterator>

namespace
{

// Runs the drop-field effect as a set of typed slots: a controller, a volley of sixteen drops,
// attack dressing around the owner's joints, and the burst set off when the volley is cut. The
// controller's Context is published first and holds the joint matrices, sprite preset and script
// variables that the other slots read through Ctx(). A slot's type number picks its size, init,
// update and draw from four parallel tables. Updates move the records and draws show them, though
// the volley's floor and player tests sit in its draw. Touches meet in Context::flag, which the
// controller hands to the hit timer.
struct Context {
    FieldActor *owner;
    Matrix joint0, joint5;
    int32_t preset;
    int16_t period, timer, flag, var0;
    int32_t var1, var2, var3;
};

// The bare position that StartAt writes through; any record started that way has to begin with
// these three words.
struct Point {
    int16_t at[3];
};

struct Flash {
    int16_t at[3];
    int16_t angles[3];
    // A non-zero mode makes the flash grow and zero makes it shrink; intensity falls the same way
    // in both.
    int16_t size, intensity, mode;
};

struct Splash {
    int16_t at[3];
    int16_t angles[3];
    int16_t size, intensity, frame;
};

struct RingPair {
    int16_t at[3];
    int16_t size, intensity;
};

struct Puff {
    int16_t at[3];
    int16_t angles[3];
    int16_t size, intensity;
};

// State of the beam pair at joint 5. The matrix is refreshed at each draw, so the rings follow the
// owner as it moves.
struct Disc {
    Matrix joint5;
    int16_t size, intensity;
};

// Four glows in parallel arrays. Positions and speeds are local to `matrix`, a copy of joint 0
// taken when the controller started, so they do not follow later movement.
struct Glows {
    Matrix matrix;
    int16_t at[4][3];
    int16_t vel[4][3];
    int16_t size[4], intensity[4];
};

// Unlike the glows, a spark is stored in world space. Its upward speed is not kept here because
// each update draws a fresh random rise.
struct Spark {
    int16_t at[3];
    int16_t vel[2]; // x, z
    int16_t size, intensity, age;
    uint8_t live;
};

struct Fountain {
    Spark sparks[8];
};

// The first seven values are slot types, that is, indexes into the size, init, update and draw
// tables below; changing one means moving the matching entry in all four.
enum : int {
    kSequencer = 1,
    kFlash = 2,
    kSplash = 3,
    kRingPair = 4,
    kShards = 5,
    kPuff = 6,
    kVolley = 8,
    kModelKey = 0x118704,
    kPeriod = 150,
    kVolleySound = 1389,
};

constexpr uint32_t kScript[] = {
    0x00010000, 0x00410007, 0x00420007, 0x00100000, 0x12030000, 0x12170001, // 0-5
    0x12160002, 0x301B0000, 0x10070000, 0x1008001A, 0x10090033, 0x100A0047, // 6-11
    0x10160064, 0x00200001, 0x00020000, 0x30F80000, 0x0001000C, 0x30FB0000, // 12-17
    0x00410004, 0x30030000, 0x00410005, 0x30010000, 0x00410006, 0x00010009, // 18-23
    0x0001000A, 0x00020002, 0x00010008, 0x12F10000, 0x30030000, 0x00110000, // 24-29
    0x10F8001E, 0x1003001F, 0x00200001, 0x00020000, 0x30FB0000, FXSCRIPT_END,
};
const FieldFxScriptTable g_RoomDropFieldScript = {kScript, int32_t(std::size(kScript))};

const FieldFxColorRamp g_RoomDropFieldParticleFrames[] = {
    {250, 180, 100, 10}, {180, 120, 10, 25}, {80, 40, 20, 10}, {40, 0, 0, 10}, {0, 0, 0, 255}};

// Geometry storage that the ring records point into. It is shared by all instances, which works
// because each init rebuilds the same shapes and only the intensity changes at draw time.
SVector g_RoomDropFieldBeamImages[2][32];
FieldFxRing g_RoomDropFieldBeams[2];
SVector g_RoomDropFieldRingImages[2][32];

const uint16_t *Sizes();
const FieldFxSlotHandler *Inits();

Context *Ctx()
{
    return static_cast<Context *>(FieldFx_GetScriptContext());
}

// Gives 0 to n - 1; n must not be 0.
int Rand(int n)
{
    return Lumo_Rand() % n;
}

int64_t Var(int n)
{
    return *FieldFx_VarPtr(n);
}

// Fills table positions whose slot type has nothing to do at that stage, so that the later entries
// keep their indexes.
void Nop(PmInstance *, FieldFxScriptSlot *, void *) {}

const Matrix kIdentity = RoomFx_Identity();

void Facing(FieldFxGlowSprite *rec, int sx, int sy, int sz, int32_t x, int32_t y, int32_t z,
            int intensity)
{
    // Intensity is stored unsigned, so a negative value has to be stopped at 0: -8 would otherwise
    // become 65528, a very bright sprite instead of a dark one.
    rec->intensity = uint16_t(std::max(0, intensity));
    RoomFx_Glow(rec, kIdentity, sx, sy, sz, x, y, z, 1);
}

// Lays the sprite on the floor: a quarter turn about x (1024 of 4096) and the room's floor height
// in place of the caller's y. It is used for the light that drops, shards and the splash throw on
// the ground.
void Flat(FieldFxGlowSprite *rec, int sx, int sy, int sz, int32_t x, int32_t z, int intensity)
{
    rec->intensity = uint16_t(std::max(0, intensity));
    RoomFx_Glow(rec, RoomFx_RotX(1024), sx, sy, sz, x, g_RoomFloorY, z, 0);
}

// Starts a slot of `type` at `at` (its writer fills the position after
// the start).
void *StartAt(PmInstance *instance, int type, const int16_t at[3])
{
    // The position has to be copied after the start, because the slot's init overwrites the whole
    // record with zeros in types such as Flash. A null result means no slot was started, and
    // callers test it before setting further fields.
    auto *p = static_cast<Point *>(FieldFx_StartSlot(instance, type, Sizes(), Inits()));
    if (p) std::copy(at, at + 3, p->at);
    return p;
}

void DropFieldInit(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *c = static_cast<Context *>(data);
    // Publishing the context comes first, since Ctx() is how the other slots find it.
    FieldFx_SetScriptContext(c);
    c->owner = instance->owner;
    c->joint0 = RoomFx_Joint(instance->owner, 0);
    c->joint5 = RoomFx_Joint(instance->owner, 5);
    c->preset = Asset_SearchByKeyType(9);
    c->period = kPeriod;
    c->timer = c->flag = 0;
    // These four are read once and shape the shards: var0 picks six or eight of them, var1 is the
    // growth of the outward speed, var2 the fall acceleration and var3 the starting outward speed.
    // Later changes to the script variables do not reach this copy.
    c->var0 = int16_t(Var(0));
    c->var1 = int32_t(Var(1));
    c->var2 = int32_t(Var(2));
    c->var3 = int32_t(Var(3));
    g_RoomDropFieldModel = RoomFx_FindModel(kModelKey);
    // The draws overwrite colour, cell, clut or intensity in these shared records, so each
    // controller start builds them afresh.
    g_RoomDropFieldDropSprite = RoomFx_Record(128, 128, 128, 6, 96, 0, 96);
    g_RoomDropFieldQuadSprite = RoomFx_Record(0, 0, 0, 2, 32, 0, 96);
    g_RoomDropFieldParticleSprite = RoomFx_Record(0, 0, 0, 104, 7, 0, 128);
    g_RoomDropFieldSpinSprite = RoomFx_Record(128, 128, 128, 34, 48, 0, 128);
    g_RoomDropFieldDoubleSprite = RoomFx_Record(128, 128, 128, 64, 5, 0, 128);
    g_RoomDropFieldMotionSprite = RoomFx_Record(128, 128, 128, 0, 0, 0, 128);
    g_RoomDropFieldModelSprite = RoomFx_Record(128, 128, 128, 104, 7, 100, 128);
}

void DropFieldTick(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    auto *c = static_cast<Context *>(data);
    // The flag is raised by DrawDropField and UpdateStagedMotion when the player is within 200
    // units; this call is where it takes effect.
    RoomFx_TickHitTimer(instance, &c->timer, &c->flag, c->period);
    if (FieldFx_IsLastSlotHalted()) slot->state = FXSLOT_DYING;
}

// ---- The volley and the attack dressing. ----

void DropWorld(const RoomDropVolley *v, int n, int16_t out[3])
{
    const SVector angles = {32, v->yaw, 0, 0};
    Matrix r{};
    RotMatrix(&angles, &r);
    int32_t p[3], w[3];
    RoomFx_Rotate(r, v->at[n][0], v->at[n][1], v->at[n][2], p);
    RoomFx_Rotate(v->matrix, p[0], p[1], p[2], w);
    for (int a = 0; a < 3; ++a)
        out[a] = int16_t(v->matrix.t[a] + w[a]);
}

void InitDropField(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *v = static_cast<RoomDropVolley *>(data);
    v->matrix = Ctx()->joint0;
    v->yaw = int16_t(*FieldFx_RegPtr(1));
    v->cut_age = int16_t(Var(8));
    v->cut_count = 0;
    // The drops line up along local z, 120 apart, from 0 for the first to 1800 for the last, and
    // dim along the line from intensity 96 to 51.
    for (int n = 0; n < 16; ++n) {
        v->live[n] = 1;
        v->intensity[n] = int16_t(96 - 3 * n);
        v->size[n] = 2048;
        v->at[n][0] = 0;
        v->at[n][1] = -300;
        v->at[n][2] = int16_t(120 * n);
    }
    const int16_t first[3] = {0, -300, 0};
    FieldFx_FindAssetAtShortPosition(instance, kVolleySound, first);
}

void UpdateDropField(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    auto *v = static_cast<RoomDropVolley *>(data);
    // Every drop moves, including those already dead or not yet shown, so the spacing of the line
    // stays intact.
    for (auto &p : v->at)
        p[2] = int16_t(p[2] - 150);
    // Once the cut age is reached, one drop goes out per update, starting at the front: with a cut
    // age of 40, drop 0 goes at age 40 and drop 3 at age 43. The burst starts only with drop 0, so
    // variable 7 has to be 1 in that very update for it to appear.
    const int n = slot->age - v->cut_age;
    if (Var(7) == 1 && n >= 0 && n < 16) {
        v->live[n] = 0;
        ++v->cut_count;
        if (n == 0) {
            int16_t at[3];
            // Uses the place after this update's move, so the burst sits where the front drop has
            // just arrived.
            DropWorld(v, 0, at);
            StartAt(instance, kSequencer, at);
        }
    }
    if (slot->age > 120) slot->state = FXSLOT_DYING;
}

void DrawDropField(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *v = static_cast<RoomDropVolley *>(data);
    Context *c = Ctx();
    RoomFx_Sprites(c->preset, 32, 32, 256, 2);
    for (int n = 0; n < 16; ++n) {
        // A drop stays hidden until it has travelled past -651. At 150 per update drop 0 appears
        // after 5 updates (-750) and drop 15 after 17 (1800 - 2550 = -750), so the drops seem to
        // leave the owner one after another.
        if (!v->live[n] || v->at[n][2] > -651) continue;
        int16_t w[3];
        DropWorld(v, n, w);
        if (!RoomFx_OnFloor(w[0], w[2])) v->live[n] = 0; // drawn once more, below
        // The player test runs as part of the draw and only for drops that are shown, so a hidden
        // drop cannot touch, while one leaving the floor still can on its last pass.
        if (RoomFx_PlayerWithin(w, 200)) c->flag = 1;
        Facing(&g_RoomDropFieldDropSprite, v->size[n], v->size[n], v->size[n], w[0], w[1], w[2],
               v->intensity[n]);
        Flat(&g_RoomDropFieldDropSprite, 3048, 3048, 3048, w[0], w[2], v->intensity[n] / 2);
    }
}

void InitBeamPair(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *d = static_cast<Disc *>(data);
    d->joint5 = RoomFx_Joint(instance->owner, 5);
    d->size = 1200;
    d->intensity = 255;
    // The two rings are nested: the first runs from radius 3200 to 1400 and the second from 1400
    // to the centre. Both have the same colour at 1400, so no edge shows between them; keep the
    // two in step when changing either.
    g_RoomDropFieldBeams[0] = FieldFxRing{
        g_RoomDropFieldBeamImages[0], {0, 0, 0}, {250, 250, 120}, 16, 3200, 1400, -500, 128};
    g_RoomDropFieldBeams[1] = FieldFxRing{
        g_RoomDropFieldBeamImages[1], {250, 250, 120}, {255, 255, 255}, 16, 1400, 0, -500, 128};
    for (FieldFxRing &r : g_RoomDropFieldBeams)
        FieldFx_BuildRingGeometry(&r);
}

void UpdateBeamPair(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *d = static_cast<Disc *>(data);
    // Closes in from 1200 by 150 per update and stops at 400 on the sixth, before the fade starts.
    d->size = int16_t(std::max(400, d->size - 150));
    if (slot->age < 8) return;
    // Testing before subtracting keeps the intensity from going negative: from 255 it falls
    // fifteen times to 15, and the next update ends the slot instead.
    if (d->intensity - 16 < 0)
        slot->state = FXSLOT_DYING;
    else
        d->intensity = int16_t(d->intensity - 16);
}

void DrawBeamPair(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *d = static_cast<Disc *>(data);
    d->joint5 = RoomFx_Joint(Ctx()->owner, 5);
    FieldFx_SetSpriteBlendMode(2);
    int32_t off[3];
    RoomFx_Rotate(d->joint5, 0, 100, -100, off);
    for (FieldFxRing &r : g_RoomDropFieldBeams) {
        r.intensity = uint16_t(d->intensity);
        // Only the joint's place and the turned offset are used; the rings keep the world's axes
        // however the joint is rotated.
        Matrix m = RoomFx_Scaled(kIdentity, d->size, d->size, d->size);
        for (int a = 0; a < 3; ++a)
            m.t[a] = d->joint5.t[a] + off[a];
        FieldFx_DrawShadedRing(&r, &m, 1);
    }
}

void InitQuadSprites(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<Glows *>(data);
    g->matrix = Ctx()->joint0;
    for (int n = 0; n < 4; ++n) {
        // One random value, 10 to 49, sets both speed and size, so bigger glows also drift faster:
        // 10 gives speed -5 and size 640, 49 gives speed -24 and size 3136.
        const int c = Rand(40) + 10;
        g->at[n][0] = 0;
        g->at[n][1] = g->at[n][2] = -200;
        g->vel[n][0] = g->vel[n][1] = int16_t(-(c / 2));
        g->vel[n][2] = 0;
        g->size[n] = int16_t(64 * c);
        g->intensity[n] = 160;
    }
}

void UpdateQuadSprites(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<Glows *>(data);
    for (int n = 0; n < 4; ++n) {
        for (int a = 0; a < 3; ++a)
            g->at[n][a] = int16_t(g->at[n][a] + g->vel[n][a]);
        // From 160 the glow reaches 0 after 20 updates; the slot itself stays until its age passes
        // 60.
        g->intensity[n] = int16_t(std::max(0, g->intensity[n] - 8));
    }
    if (slot->age > 60) slot->state = FXSLOT_DYING;
}

void DrawQuadSprites(PmInstance *, FieldFxScriptSlot *, void *data)
{
    static constexpr uint8_t kColours[4][3] = {
        {159, 138, 137}, {64, 76, 6}, {18, 32, 64}, {159, 98, 137}};
    auto *g = static_cast<Glows *>(data);
    RoomFx_Sprites(Ctx()->preset, 32, 32, 256, 2);
    for (int n = 0; n < 4; ++n) {
        int32_t w[3];
        RoomFx_Rotate(g->matrix, g->at[n][0], g->at[n][1], g->at[n][2], w);
        // The four glows share one record, so colour and intensity are rewritten before each draw.
        FieldFxGlowSprite &rec = g_RoomDropFieldQuadSprite;
        rec.r = kColours[n][0];
        rec.g = kColours[n][1];
        rec.b = kColours[n][2];
        Facing(&rec, g->size[n], g->size[n], g->size[n], g->matrix.t[0] + w[0],
               g->matrix.t[1] + w[1], g->matrix.t[2] + w[2], g->intensity[n]);
    }
}

void InitEightParticles(PmInstance *, FieldFxScriptSlot *, void *data)
{
    *static_cast<Fountain *>(data) = Fountain{};
}

void UpdateEightParticles(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *f = static_cast<Fountain *>(data);
    const Context *c = Ctx();
    bool any = false;
    for (int n = 0; n < 8; ++n) {
        Spark &s = f->sparks[n];
        if (s.live) {
            s.at[0] = int16_t(s.at[0] + s.vel[0]);
            s.at[2] = int16_t(s.at[2] + s.vel[1]);
            s.at[1] = int16_t(s.at[1] - (Rand(20) + 20));
            // The test looks at the intensity before this update's loss. From 128 a spark is at 8
            // after 15 updates and dies on the 16th, exactly at 0.
            if (s.intensity <= 8) s.live = 0;
            s.intensity = int16_t(s.intensity - 8);
            // Each spark gets a turn every eighth age, which staggers the births. Spark 0 born at
            // age 0 is still live when age 16 begins and dies in that update, so that turn is
            // missed and it returns at age 24. No births happen from age 90 on.
            ++s.age;
        } else if (slot->age < 90 && slot->age % 8 == n) {
            const Matrix j = RoomFx_Joint(c->owner, 5);
            int32_t p[3], v[3];
            RoomFx_Rotate(j, 0, 40, -50, p);
            // The sideways push is 10 units to either side along the joint's own x axis; only its
            // x and z parts are kept, as the rise is handled separately.
            RoomFx_Rotate(j, (Lumo_Rand() & 1) ? 10 : -10, 0, 0, v);
            s = Spark{{int16_t(c->joint5.t[0] + p[0]), int16_t(c->joint5.t[1] + p[1]),
                       int16_t(c->joint5.t[2] + p[2])},
                      {int16_t(v[0]), int16_t(v[2])},
                      2048,
                      128,
                      0,
                      1};
        }
        any |= s.live != 0;
    }
    // Both conditions are needed: a gap between births must not end the slot early, and sparks
    // still alive after age 90 may finish fading.
    if (!any && slot->age > 90) slot->state = FXSLOT_DYING;
}

void DrawEightParticles(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *f = static_cast<Fountain *>(data);
    RoomFx_Sprites(Ctx()->preset, 32, 32, 16, 2);
    for (const Spark &s : f->sparks) {
        if (!s.live) continue;
        RoomFx_RampColour(&g_RoomDropFieldParticleSprite, g_RoomDropFieldParticleFrames,
                          uint32_t(s.age));
        Facing(&g_RoomDropFieldParticleSprite, s.size, s.size, 4096, s.at[0], s.at[1], s.at[2],
               s.intensity);
    }
}

// ---- The impact burst. ----

void UpdateStageSpawn(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    // Stages the burst by age at one fixed point: rings, splash and a growing flash at once, a
    // shrinking flash at 4, the shards at 6. Each piece is a slot of its own and lives on
    // independently of this one.
    const int16_t *at = static_cast<Point *>(data)->at;
    if (slot->age == 0) {
        StartAt(instance, kRingPair, at);
        StartAt(instance, kSplash, at);
        if (auto *f = static_cast<Flash *>(StartAt(instance, kFlash, at))) f->mode = 1;
    } else if (slot->age == 4) {
        if (auto *f = static_cast<Flash *>(StartAt(instance, kFlash, at))) f->mode = 0;
    } else if (slot->age == 6) {
        if (auto *s = static_cast<RoomDropShards *>(StartAt(instance, kShards, at))) {
            const bool six = Ctx()->var0 != 0;
            // Count and headings are set here because the shard init clears the record. Eight
            // shards sit 512 apart, a full turn of 4096; six sit 680 apart, so the last is at 3400
            // and the gap back to the first is slightly wider.
            s->count = s->left = six ? 6 : 8;
            for (int i = 0; i < s->count; ++i)
                s->heading[i] = int16_t(i * (six ? 680 : 512));
        }
    }
    if (slot->age > 60) slot->state = FXSLOT_DYING;
}

void InitSpinSprite(PmInstance *, FieldFxScriptSlot *, void *data)
{
    *static_cast<Flash *>(data) = Flash{{0, 0, 0}, {0, 0, 0}, 4632, 255, 1};
}

void UpdateSpinSprite(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *f = static_cast<Flash *>(data);
    // A shrinking flash stays positive to the end: the 22 updates from age 0 to 21 take 4400 off
    // 4632 and leave 232.
    f->size = int16_t(f->size + (f->mode ? 200 : -200));
    f->intensity = int16_t(std::max(0, f->intensity - 16));
    if (slot->age > 20) slot->state = FXSLOT_DYING;
}

void DrawSpinSprite(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *f = static_cast<Flash *>(data);
    RoomFx_Sprites(Ctx()->preset, 32, 32, 256, 2);
    Facing(&g_RoomDropFieldSpinSprite, f->size, f->size, 4096, f->at[0], f->at[1], f->at[2],
           f->intensity);
}

void InitDoubleSprite(PmInstance *, FieldFxScriptSlot *, void *data)
{
    *static_cast<Splash *>(data) = Splash{{0, 0, 0}, {0, 0, 0}, 2772, 255, 0};
}

void UpdateDoubleSprite(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *s = static_cast<Splash *>(data);
    s->size = int16_t(s->size + 200);
    s->intensity = int16_t(std::max(0, s->intensity - 16));
    if (++s->frame > 7) slot->state = FXSLOT_DYING;
}

void DrawDoubleSprite(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *s = static_cast<Splash *>(data);
    RoomFx_Sprites(Ctx()->preset, 32, 32, 16, 2);
    // Steps through the animation two cells at a time: frame 0 is cell 64 and frame 7 is cell 78.
    g_RoomDropFieldDoubleSprite.cell = uint8_t(64 + 2 * s->frame);
    Facing(&g_RoomDropFieldDoubleSprite, s->size, s->size, 4096, s->at[0], s->at[1], s->at[2],
           s->intensity);
    Flat(&g_RoomDropFieldDoubleSprite, s->size, s->size, 4096, s->at[0], s->at[2],
         s->intensity / 4);
}

void InitRingPair(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *r = static_cast<RingPair *>(data);
    r->size = 10;
    r->intensity = 255;
    // The bands meet at radius 1300 with the same colour and fade to black at 1700 and 550, which
    // makes one soft-edged ring.
    g_RoomDropFieldRings[0] = FieldFxRing{
        g_RoomDropFieldRingImages[0], {0, 0, 0}, {120, 100, 30}, 16, 1700, 1300, 0, 255};
    g_RoomDropFieldRings[1] =
        FieldFxRing{g_RoomDropFieldRingImages[1], {120, 100, 30}, {0, 0, 0}, 16, 1300, 550, 0, 255};
    for (FieldFxRing &ring : g_RoomDropFieldRings)
        FieldFx_BuildRingGeometry(&ring);
}

void UpdateRingPair(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *r = static_cast<RingPair *>(data);
    r->size = int16_t(r->size + 100);
    r->intensity = int16_t(r->intensity - 16);
    // Starting at 255, the sixteenth update gives -1; it is set to 0 because a dying slot's value
    // may still be drawn as unsigned.
    if (r->intensity < 0) {
        r->intensity = 0;
        slot->state = FXSLOT_DYING;
    }
}

void DrawRingPair(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *r = static_cast<RingPair *>(data);
    FieldFx_SetSpriteBlendMode(2);
    Matrix upright = kIdentity;
    RotMatrixY(1024, &upright);
    // Each band is drawn twice, once standing upright and once flat at double size, giving a wave
    // through the air and a wider one along the ground.
    const Matrix placed[2] = {
        RoomFx_Scaled(upright, r->size, r->size, r->size),
        RoomFx_Scaled(RoomFx_RotX(1024), 2 * r->size, 2 * r->size, 2 * r->size)};
    for (const Matrix &base : placed)
        for (FieldFxRing &ring : g_RoomDropFieldRings) {
            ring.intensity = uint16_t(r->intensity);
            Matrix m = base;
            for (int a = 0; a < 3; ++a)
                m.t[a] = r->at[a];
            FieldFx_DrawShadedRing(&ring, &m, 0);
        }
}

void InitStagedMotion(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *s = static_cast<RoomDropShards *>(data);
    *s = RoomDropShards{};
    s->overall = 128;
    // Vertical speed is in 16.16 fixed point, so this is 20 units per update upwards; ShardWorld
    // drops the fraction again with its shift by 16.
    s->vertical = -(20 << 16);
    s->radial = Ctx()->var3 * 256;
    for (int i = 0; i < 8; ++i) {
        s->state[i] = 1;
        s->intensity[i] = 128;
    }
}

void ShardWorld(const RoomDropShards *s, int i, int16_t out[3])
{
    for (int a = 0; a < 3; ++a)
        out[a] = int16_t(s->centre[a] + (s->offset[i][a] >> 16));
}

void TwoPuffs(PmInstance *instance, const int16_t at[3])
{
    // Both puffs start with equal values and nothing random moves them, so they stay exactly on
    // top of each other.
    StartAt(instance, kPuff, at);
    StartAt(instance, kPuff, at);
}

void UpdateStagedMotion(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    auto *s = static_cast<RoomDropShards *>(data);
    const Context *c = Ctx();
    // Speeds are shared by all shards, so they rise and spread together. A var2 of 256 adds 65536,
    // one unit per update, and var1 is a fraction of 4096: 410 speeds the spread up by about a
    // tenth each update.
    s->vertical += c->var2 * 256;
    s->radial += int32_t((int64_t(s->radial) * c->var1) >> 12);
    // The second bound protects the eight-entry arrays. State 0 is a shard that is gone, 1 one in
    // flight, and 2 or more one that has landed and counts its updates.
    for (int i = 0; i < s->count && i < 8; ++i) {
        if (s->state[i] == 0) continue;
        int16_t w[3];
        if (s->state[i] == 1) {
            s->spin[i] = int16_t(s->spin[i] + 100);
            s->heading[i] = int16_t(s->heading[i] + 20);
            s->radius[i] += s->radial;
            const int32_t r = s->radius[i] >> 12;
            // The radius has 12 fraction bits and so has the sine. A radius of 409600 gives r =
            // 100; at heading 1024 the sine is 4096, the product 409600, and the shift by 4 makes
            // it 100 in 16.16. The shift is done unsigned because the product can be negative, and
            // the mask drops the fraction.
            s->offset[i][0] = int32_t(uint32_t(rsin(s->heading[i]) * r) << 4) & ~0xFFFF;
            s->offset[i][2] = int32_t(uint32_t(rcos(s->heading[i]) * r) << 4) & ~0xFFFF;
            s->offset[i][1] += s->vertical;
            ShardWorld(s, i, w);
            const bool off_floor = !RoomFx_OnFloor(w[0], w[2]);
            if (off_floor) {
                s->state[i] = 0;
                TwoPuffs(instance, w);
                // `left` counts the shards not yet finished, whether they left the floor or faded
                // out; the one that brings it to 0 ends the slot.
                if (--s->left == 0) slot->state = FXSLOT_DYING;
            }
            if (w[1] > g_RoomFloorY) {
                TwoPuffs(instance, w);
                if (!off_floor) s->state[i] = 2;
            }
        }
        // A shard that lands falls straight into this step, so it is already at state 3 and
        // intensity 120 when first drawn on the ground.
        if (s->state[i] >= 2) {
            ++s->state[i];
            s->intensity[i] = int16_t(std::max(0, s->intensity[i] - 8));
            // Comparing with exactly 20 counts each shard once, although its state keeps rising
            // afterwards. The intensity is already 0 by state 18, so nothing visible is cut off.
            if (s->state[i] == 20 && --s->left == 0) slot->state = FXSLOT_DYING;
        }
        if (s->state[i] == 0) continue;
        ShardWorld(s, i, w);
        if (RoomFx_PlayerWithin(w, 200)) Ctx()->flag = 1;
    }
}

void DrawStagedMotion(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *s = static_cast<RoomDropShards *>(data);
    const int32_t preset = Ctx()->preset;
    FieldFxGlowSprite &motion = g_RoomDropFieldMotionSprite;
    for (int i = 0; i < s->count && i < 8; ++i) {
        const int state = s->state[i];
        if (state == 0) continue;
        int16_t w[3];
        ShardWorld(s, i, w);
        if (state == 1) {
            RoomFx_Sprites(preset, 32, 32, 16, 2);
            Matrix spin = kIdentity;
            RotMatrixZ(s->spin[i], &spin);
            motion.cell = uint8_t(68 + 2 * (slot->age % 3));
            // The same record serves the spinning sprite with clut 5 and its floor light with clut
            // 9, so each value has to be set before its own draw; 11 is left in place afterwards.
            motion.clut = 5;
            motion.intensity = uint16_t(s->overall);
            RoomFx_Glow(&motion, spin, 1024, 1024, 1024, w[0], w[1], w[2], 1);
            motion.clut = 9;
            Flat(&motion, 1024, 1024, 1024, w[0], w[2], s->overall / 4);
            motion.clut = 11;
            continue;
        }
        if (state < 11) {
            RoomFx_Sprites(preset, 32, 32, 16, 2);
            // Plays the splash cells while the state is below 11: state 3 gives cell 64 and state
            // 10 gives cell 78, the same range as the splash slot.
            motion.cell = uint8_t(58 + 2 * state);
            motion.clut = 5;
            Facing(&motion, 2424, 2424, 2424, w[0], w[1] - 200, w[2], s->overall);
        }
        FieldFx_SetSpriteColorMode(256);
        Facing(&g_RoomDropFieldSpinSprite, 4496, 4496, 4496, w[0], w[1] - 200, w[2],
               s->intensity[i]);
        // The model widens and rises with the state: the inner scale goes from 620 across and 48
        // high at state 3 to 1132 and 304 at state 19, while the doubled intensity fades from 240.
        Matrix m = RoomFx_Scaled(RoomFx_Scaled(kIdentity, 4496, 4496, 4496), 32 * state + 524,
                                 16 * state, 32 * state + 524);
        for (int a = 0; a < 3; ++a)
            m.t[a] = w[a];
        RoomFx_DrawModel(g_RoomDropFieldModel, m, -100, GetTPage(1, 1, 832, 256), GetClut(0, 475),
                         1, 2 * s->intensity[i]);
    }
}

void InitModelSprite(PmInstance *, FieldFxScriptSlot *, void *data)
{
    *static_cast<Puff *>(data) = Puff{{0, 0, 0}, {0, 0, 0}, 2848, 255};
}

void UpdateModelSprite(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *p = static_cast<Puff *>(data);
    p->intensity = int16_t(p->intensity - 8);
    p->size = int16_t(p->size + 30);
    p->at[1] = int16_t(p->at[1] - 15);
    // From 255 at 8 per update the puff is at 7 after 31 updates and ends on the 32nd, having
    // risen 480 units and grown by 960.
    if (p->intensity < 0) {
        p->intensity = 0;
        slot->state = FXSLOT_DYING;
    }
}

void DrawModelSprite(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *p = static_cast<Puff *>(data);
    RoomFx_Sprites(Ctx()->preset, 32, 32, 16, 2);
    Facing(&g_RoomDropFieldModelSprite, p->size, p->size, 4096, p->at[0], p->at[1], p->at[2],
           p->intensity);
}

// Indexed by slot type and in the same order as the draw, update and size tables. Types 7 and 11
// are fillers here, and type 1 needs no init because StartAt supplies its position.
const FieldFxSlotHandler g_RoomDropFieldSpawnData[] = {DropFieldInit,      Nop,
                                                       InitSpinSprite,     InitDoubleSprite,
                                                       InitRingPair,       InitStagedMotion,
                                                       InitModelSprite,    Nop,
                                                       InitDropField,      InitBeamPair,
                                                       InitQuadSprites,    Nop,
                                                       InitEightParticles, FieldFx_ListEnd()};
const FieldFxSlotHandler g_RoomDropFieldDrawList[] = {Nop,
                                                      Nop,
                                                      DrawSpinSprite,
                                                      DrawDoubleSprite,
                                                      DrawRingPair,
                                                      DrawStagedMotion,
                                                      DrawModelSprite,
                                                      Nop,
                                                      DrawDropField,
                                                      DrawBeamPair,
                                                      DrawQuadSprites,
                                                      Nop,
                                                      DrawEightParticles,
                                                      FieldFx_ListEnd()};
const FieldFxSlotHandler g_RoomDropFieldUpdateList[] = {
    DropFieldTick,        UpdateStageSpawn,   UpdateSpinSprite,  UpdateDoubleSprite,
    UpdateRingPair,       UpdateStagedMotion, UpdateModelSprite, Nop,
    UpdateDropField,      UpdateBeamPair,     UpdateQuadSprites, Nop,
    UpdateEightParticles, FieldFx_ListEnd()};
// Record sizes in bytes by slot type, closed by 0xFFFF.
constexpr uint16_t g_RoomDropFieldSpawnScript[] = {96, 8,   24, 24,  24, 240, 20,
                                                   4,  392, 56, 132, 96, 188, 0xFFFF};
// Catches a record that outgrows its size entry; without it the slot's writes would run past the
// memory set aside for it.
static_assert(sizeof(Context) <= 96 && sizeof(Point) <= 8 && sizeof(Flash) <= 24 &&
              sizeof(Splash) <= 24 && sizeof(RingPair) <= 24 && sizeof(RoomDropShards) <= 240 &&
              sizeof(Puff) <= 20 && sizeof(RoomDropVolley) <= 392 && sizeof(Disc) <= 56 &&
              sizeof(Glows) <= 132 && sizeof(Fountain) <= 188);

// Declared ahead of the tables so that StartAt, which comes earlier, can reach them.
const uint16_t *Sizes()
{
    return g_RoomDropFieldSpawnScript;
}

const FieldFxSlotHandler *Inits()
{
    return g_RoomDropFieldSpawnData;
}

} // namespace

// Shared by all running instances of the effect: the controller's init fills the model and sprite
// records and the ring pair's init fills the rings, so both have to run before the matching draws.
FieldFxModel *g_RoomDropFieldModel;
FieldFxRing g_RoomDropFieldRings[2];
FieldFxGlowSprite g_RoomDropFieldDropSprite;
FieldFxGlowSprite g_RoomDropFieldQuadSprite;
FieldFxGlowSprite g_RoomDropFieldParticleSprite;
FieldFxGlowSprite g_RoomDropFieldSpinSprite;
FieldFxGlowSprite g_RoomDropFieldDoubleSprite;
FieldFxGlowSprite g_RoomDropFieldMotionSprite;
FieldFxGlowSprite g_RoomDropFieldModelSprite;

const PmClass g_RoomDropFieldHandlers = {
    RoomEffect_DropFieldNop0,     RoomEffect_DropFieldPlantScript, RoomEffect_DropFieldSpawn6,
    RoomEffect_DropFieldRegister, RoomEffect_DropFieldStart,       RoomEffect_DropFieldClose,
    RoomEffect_DropFieldNop6,
};

// Drops the model pointer and blanks the rings and sprite records; a new controller start looks
// the model up again and refills the records.
void RoomEffect_DropFieldReset(void)
{
    g_RoomDropFieldModel = nullptr;
    for (FieldFxRing &r : g_RoomDropFieldRings)
        r = FieldFxRing{};
    g_RoomDropFieldSpinSprite = g_RoomDropFieldModelSprite = g_RoomDropFieldDoubleSprite = {};
    g_RoomDropFieldParticleSprite = g_RoomDropFieldQuadSprite = {};
    g_RoomDropFieldDropSprite = g_RoomDropFieldMotionSprite = {};
}

int RoomEffect_DropFieldNop0(void)
{
    return 0;
}

int RoomEffect_DropFieldNop6(void)
{
    return 0;
}

int RoomEffect_DropFieldPlantScript(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &g_RoomDropFieldScript);
    return 0;
}

int RoomEffect_DropFieldSpawn6(PmInstance *instance, int mode, int n, intptr_t value, intptr_t b,
                               intptr_t c)
{
    return RoomLib_Spawn6(instance, mode, n, value, b, c);
}

// Hands over the draw table under the same gate as RoomEffect_DropFieldStart, so drawing and
// updating are switched together.
int RoomEffect_DropFieldRegister(PmInstance *instance)
{
    return RoomLib_GatedDraw(instance, ROOMGATE_DROP_FIELD, g_RoomDropFieldDrawList);
}

// Advances the slots; the init and size tables go along with the updates because new slots are
// started from here.
int RoomEffect_DropFieldStart(PmInstance *instance)
{
    return RoomLib_GatedUpdate(instance, ROOMGATE_DROP_FIELD, g_RoomDropFieldUpdateList,
                               g_RoomDropFieldSpawnData, g_RoomDropFieldSpawnScript);
}

int RoomEffect_DropFieldClose(PmInstance *instance)
{
    return RoomLib_CloseTarget(instance);
}
