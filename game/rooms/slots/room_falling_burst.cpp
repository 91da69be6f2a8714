// The falling-burst class.
#include "game/rooms/slots/room_falling_burst.h"

#include "game/effects/fx_owner.h"
#include "game/effects/fx_script.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/lib/room_lib.h"
#include "game/runtime/loading/asset.h"
#include "lumo/kernel.h"

#include <iterator>

namespace
{

// Slot 0's data, shared by the whole volley through Ctx(). Pulses raise flag, and FallingBurstTick
// hands it on with timer and period; growth and lifetime shape the pools on the floor.
struct Context {
    FieldActor *owner;
    int16_t period, timer, flag;
    int16_t growth, lifetime;
    int32_t preset;
};

// y grows downward. fall is the downward speed in 1/256 units per update, and landed makes the
// landing effects start only once.
struct Blob {
    int16_t at[3];
    int16_t vx, vy, vz;
    int16_t size, intensity, fall;
    uint8_t landed;
};

// at has to stay the first member, because StartAt writes the position through a plain int16_t
// pointer to the slot data.
struct Shimmer {
    int16_t at[3];
    int16_t size, intensity;
    uint8_t frame, phase;
};

// Velocities are in sixteenths of a unit. count is the number of live entries and ends the slot
// when it reaches 0.
struct Droplets {
    Matrix matrix;
    int16_t at[6][3];
    int16_t vel[6][3];
    int16_t intensity[6];
    uint8_t live[6];
    int16_t count;
};

// The first four are slot types and index the init, draw, update and size tables at the end of the
// namespace, so the order must match.
enum { kBlob = 1, kShimmer = 2, kPulse = 3, kDroplets = 4, kSound = 1411 };

// The opening volley (variable 0 blobs, 4 frames apart; 0 never ends it),
// then the frame counter: a thrown blob at 40, the end at 50.
constexpr uint32_t kScript[] = {
    0x00010000, 0x00420000, 0x00110000, 0x00010001, 0x00020004,   0x00320001, // 0-5
    0x22FB0000, 0x00100000, 0x10040028, 0x10060032, 0x00200001,   0x00020000, // 6-11
    0x30FB0000, 0x00110001, 0x00010001, 0x30FA0000, FXSCRIPT_END,
};
const FieldFxScriptTable g_RoomScript__falling = {kScript, int32_t(std::size(kScript))};

const uint16_t *Sizes();
const FieldFxSlotHandler *Inits();

Context *Ctx()
{
    return static_cast<Context *>(FieldFx_GetScriptContext());
}

int Rand(int n)
{
    return Lumo_Rand() % n;
}

void Nop(PmInstance *, FieldFxScriptSlot *, void *) {}

void FallingBurstInit(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *c = static_cast<Context *>(data);
    FieldFx_SetScriptContext(c);
    c->owner = instance->owner;
    c->period = int16_t(*FieldFx_VarPtr(3));
    c->timer = c->flag = 0;
    // Growth and lifetime are copied once, so a later change of the variables does not reach pools
    // of this instance.
    c->growth = int16_t(*FieldFx_VarPtr(1));
    c->lifetime = int16_t(*FieldFx_VarPtr(2));
    c->preset = Asset_SearchByKeyType(40);
    g_RoomFallingBurstSprite = RoomFx_Record(128, 128, 128, 36, 1, 10, 128);
    g_RoomFallingBurstShadow = RoomFx_Record(160, 160, 160, 36, 1, 110, 48);
    g_RoomFallingBurstShimmer = RoomFx_Record(128, 128, 128, 0, 0, 100, 128);
    g_RoomFallingBurstPulse = RoomFx_Record(128, 128, 128, 32, 1, 160, 128);
    g_RoomFallingBurstParticle = RoomFx_Record(128, 128, 128, 36, 1, 110, 128);
}

void FallingBurstTick(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    auto *c = static_cast<Context *>(data);
    // All pulses share this one flag and timer, so a player standing in several pools at once
    // raises just one flag.
    RoomFx_TickHitTimer(instance, &c->timer, &c->flag, c->period);
    if (FieldFx_IsLastSlotHalted()) slot->state = FXSLOT_DYING;
}

// Places the blob just off joint 5. The joint is read only here, so the falling blob does not
// follow the monster.
void InitBlob(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *b = static_cast<Blob *>(data);
    const Matrix j5 = RoomFx_Joint(instance->owner, 5);
    int32_t p[3];
    RoomFx_Rotate(j5, 0, 20, -40, p);
    for (int a = 0; a < 3; ++a)
        b->at[a] = int16_t(j5.t[a] + p[a]);
    // A nonzero register 1 throws the blob along the joint's own negative z axis; the vertical
    // part of that direction is dropped. Otherwise it drifts by a random -5 to 4 per update in x
    // and z.
    if (*FieldFx_RegPtr(1)) {
        int32_t d[3];
        RoomFx_Rotate(j5, 0, 0, -6, d);
        b->vx = int16_t(2 * d[0]);
        b->vz = int16_t(2 * d[2]);
    } else {
        b->vx = int16_t(Rand(10) - 5);
        b->vz = int16_t(Rand(10) - 5);
    }
    b->vy = 0;
    b->size = 256;
    b->intensity = 128;
    b->fall = 0;
    b->landed = 0;
    FieldFx_FindAssetAtShortPosition(instance, kSound, b->at);
}

// Starts a slot of `type` and places it at (x, floor, z).
void *StartAt(PmInstance *instance, int type, int16_t x, int16_t z)
{
    // The position is written after the start because the init handlers of both types set it to
    // zero. The result can be null, in which case nothing is written.
    auto *at = static_cast<int16_t *>(FieldFx_StartSlot(instance, type, Sizes(), Inits()));
    if (at) {
        at[0] = x;
        at[1] = int16_t(g_RoomFloorY);
        at[2] = z;
    }
    return at;
}

void UpdateBlob(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    auto *b = static_cast<Blob *>(data);
    // Still above the floor: move, stretch and speed up. The speed is used before it is raised, so
    // with fall at 0, 100, 200 and 300 the first three updates do not lower the blob and the
    // fourth lowers it by 1.
    if (b->at[1] < g_RoomFloorY) {
        b->at[0] = int16_t(b->at[0] + b->vx);
        b->at[2] = int16_t(b->at[2] + b->vz);
        b->at[1] = int16_t(b->at[1] + b->fall / 256);
        b->size = int16_t(b->size + 40);
        b->fall = int16_t(b->fall + 100);
        return;
    }
    // On the floor the blob loses 20 per update until it is below 21. The size starts at 256 and
    // only grows in the air, so the first update on the floor cannot end here and the landing
    // effects below are reached.
    if (b->size < 21) {
        slot->state = FXSLOT_DYING;
        return;
    }
    b->size = int16_t(b->size - 20);
    if (b->landed) return;
    b->landed = 1;
    StartAt(instance, kPulse, b->at[0], b->at[2]);
    StartAt(instance, kShimmer, b->at[0], b->at[2]);
    // StartAt does not fit here: the data begins with a matrix, which the position would
    // overwrite. All six drops start from the point of impact.
    auto *d = static_cast<Droplets *>(FieldFx_StartSlot(instance, kDroplets, Sizes(), Inits()));
    if (d)
        for (auto &p : d->at) {
            p[0] = b->at[0];
            p[1] = int16_t(g_RoomFloorY);
            p[2] = b->at[2];
        }
}

void DrawBlob(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *b = static_cast<Blob *>(data);
    const Matrix id = RoomFx_Identity();
    RoomFx_Sprites(Ctx()->preset, 16, 16, 16, 0);
    g_RoomFallingBurstSprite.intensity = uint16_t(b->intensity);
    // Only the height follows size. The centre rises by a sixteenth of the stretch, 25 units at
    // size 656, and sinks again once size falls below 256.
    RoomFx_Glow(&g_RoomFallingBurstSprite, id, 256, b->size, 4096, b->at[0],
                b->at[1] - (b->size - 256) / 16, b->at[2], 1);
    FieldFx_SetSpriteBlendMode(2);
    // The mark on the floor keeps its size and is drawn from the blob's first frame, showing where
    // it is above the floor.
    RoomFx_Glow(&g_RoomFallingBurstShadow, id, 256, 256, 256, b->at[0], g_RoomFloorY, b->at[2], 1);
}

void InitShimmer(PmInstance *, FieldFxScriptSlot *, void *data)
{
    *static_cast<Shimmer *>(data) = Shimmer{{0, 0, 0}, 600, 128, 0, 0};
}

void UpdateShimmer(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *s = static_cast<Shimmer *>(data);
    s->size = int16_t(s->size + 3);
    // In the last 30 frames the animation plays out, one frame per two updates. With a lifetime of
    // 100 it starts at age 71, and after 16 updates phase is 128 and frame 8, which ends the slot
    // at age 86, before the pulse ends.
    if (slot->age > Ctx()->lifetime - 30) {
        s->phase = uint8_t(s->phase + 8);
        s->frame = uint8_t(s->phase / 16);
    }
    if (s->frame >= 8) slot->state = FXSLOT_DYING;
}

void DrawShimmer(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *s = static_cast<Shimmer *>(data);
    RoomFx_Sprites(Ctx()->preset, 32, 32, 16, 1);
    g_RoomFallingBurstShimmer.cell = uint8_t(2 * s->frame);
    g_RoomFallingBurstShimmer.intensity = uint16_t(s->intensity);
    RoomFx_Glow(&g_RoomFallingBurstShimmer, RoomFx_RotX(1024), s->size, s->size, 4096, s->at[0],
                s->at[1], s->at[2], 0);
}

void InitPulse(PmInstance *, FieldFxScriptSlot *, void *data)
{
    *static_cast<RoomFallingPulse *>(data) = RoomFallingPulse{{0, 0, 0}, 200, 128};
}

// The pool grows until 60 frames before its end, then fades, and in the last 30 frames also
// shrinks six times as fast as it grew.
void UpdatePulse(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *p = static_cast<RoomFallingPulse *>(data);
    Context *c = Ctx();
    const int life = c->lifetime, g = c->growth;
    if (slot->age <= life - 60) {
        p->size = int16_t(p->size + g);
    } else {
        // The guards keep intensity at 4 or more and size above zero. With growth 10, a size of
        // 610 drops by 60 per update and stops at 10.
        if (p->intensity > 4) p->intensity = int16_t(p->intensity - 4);
        if (slot->age > life - 30 && p->size > 6 * g) p->size = int16_t(p->size - 6 * g);
    }
    // The reach follows the current size, 25 units at the initial 200, and the test goes on while
    // the pool fades. The pulse only raises the flag and never clears it.
    if (RoomFx_PlayerWithin(p->at, p->size / 8)) c->flag = 1;
    if (slot->age >= life) slot->state = FXSLOT_DYING;
}

void DrawPulse(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *p = static_cast<RoomFallingPulse *>(data);
    RoomFx_Sprites(Ctx()->preset, 64, 64, 16, 1);
    g_RoomFallingBurstPulse.intensity = uint16_t(p->intensity);
    RoomFx_Glow(&g_RoomFallingBurstPulse, RoomFx_RotX(1024), p->size, p->size, p->size, p->at[0],
                p->at[1], p->at[2], 0);
}

// Leaves the positions alone, as UpdateBlob fills them in once the slot has started. The upward
// speeds are 50 to 149 sixteenths of a unit.
void InitDroplets(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *d = static_cast<Droplets *>(data);
    d->matrix = RoomFx_Scaled(RoomFx_Identity(), 400, 400, 400);
    for (int i = 0; i < 6; ++i) {
        d->vel[i][0] = int16_t(Rand(31) - 15);
        d->vel[i][1] = int16_t(-Rand(100) - 50);
        d->vel[i][2] = int16_t(Rand(31) - 15);
        d->intensity[i] = 128;
        d->live[i] = 1;
    }
    d->count = 6;
}

void UpdateDroplets(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *d = static_cast<Droplets *>(data);
    for (int i = 0; i < 6; ++i) {
        if (!d->live[i]) continue;
        // Moves before the floor test. Drops start exactly at floor height, so testing first would
        // end them at once; the slowest start of -50 already lifts a drop by 4.
        for (int a = 0; a < 3; ++a)
            d->at[i][a] = int16_t(d->at[i][a] + (d->vel[i][a] >> 4));
        // Gravity: a drop that starts at -100 stops rising after 25 updates.
        d->vel[i][1] = int16_t(d->vel[i][1] + 4);
        if (d->at[i][1] >= g_RoomFloorY) {
            // Clearing live first matters for count, since a landed drop is then skipped and
            // cannot be counted twice.
            d->live[i] = 0;
            if (--d->count == 0) slot->state = FXSLOT_DYING;
        }
    }
}

void DrawDroplets(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *d = static_cast<Droplets *>(data);
    RoomFx_Sprites(Ctx()->preset, 16, 16, 16, 1);
    for (int i = 0; i < 6; ++i) {
        if (!d->live[i]) continue;
        Matrix m = d->matrix;
        const int16_t *p = d->at[i];
        g_RoomFallingBurstParticle.intensity = uint16_t(d->intensity[i]);
        RoomFx_Glow(&g_RoomFallingBurstParticle, m, 4096, 4096, 4096, p[0], p[1], p[2], 1);
        // A second glow straight below on the floor, at a quarter of the intensity, 32 for 128.
        // The record is shared, so the next drop sets the full value again.
        g_RoomFallingBurstParticle.intensity = uint16_t(d->intensity[i] / 4);
        RoomFx_Glow(&g_RoomFallingBurstParticle, m, 4096, 4096, 4096, p[0], g_RoomFloorY, p[2], 1);
    }
}

// Indexed by slot type, like the draw and update lists and kSizes; all four must keep the same
// order and their end marks.
const FieldFxSlotHandler kInit[] = {FallingBurstInit, InitBlob,     InitShimmer,
                                    InitPulse,        InitDroplets, FieldFx_ListEnd()};
const FieldFxSlotHandler kDraw[] = {Nop,       DrawBlob,     DrawShimmer,
                                    DrawPulse, DrawDroplets, FieldFx_ListEnd()};
const FieldFxSlotHandler kUpdate[] = {FallingBurstTick, UpdateBlob,     UpdateShimmer,
                                      UpdatePulse,      UpdateDroplets, FieldFx_ListEnd()};
constexpr uint16_t kSizes[] = {24, 24, 24, 16, 168, 0xFFFF};
// A struct larger than its entry in kSizes would overrun its slot data.
static_assert(sizeof(Context) <= 24 && sizeof(Blob) <= 24 && sizeof(Shimmer) <= 24 &&
              sizeof(RoomFallingPulse) <= 16 && sizeof(Droplets) <= 168);

const uint16_t *Sizes()
{
    return kSizes;
}

const FieldFxSlotHandler *Inits()
{
    return kInit;
}

} // namespace

FieldFxGlowSprite g_RoomFallingBurstSprite;
FieldFxGlowSprite g_RoomFallingBurstShadow;
FieldFxGlowSprite g_RoomFallingBurstShimmer;
FieldFxGlowSprite g_RoomFallingBurstPulse;
FieldFxGlowSprite g_RoomFallingBurstParticle;

const PmClass g_RoomFallingBurstHandlers = {
    RoomLib_ClassNop0,
    RoomLib_PlantScript__falling,
    RoomLib_Spawn6,
    RoomLib_RegisterDrawList__falling,
    RoomLib_RegisterPairedTables__falling,
    RoomLib_CloseTarget,
    RoomLib_ClassNop0,
};

void RoomEffect_FallingBurstReset(void)
{
    g_RoomFallingBurstShadow = g_RoomFallingBurstShimmer = g_RoomFallingBurstSprite = {};
    g_RoomFallingBurstPulse = g_RoomFallingBurstParticle = {};
}

// Plants this class's own script table; the result is 0 in every case.
int RoomLib_PlantScript__falling(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &g_RoomScript__falling);
    return 0;
}

int RoomLib_RegisterDrawList__falling(PmInstance *instance)
{
    return RoomLib_GatedDraw(instance, ROOMGATE_FALLING_BURST, kDraw);
}

// Uses the same gate as the draw call above, and the same init and size tables that UpdateBlob
// uses when it starts the landing effects.
int RoomLib_RegisterPairedTables__falling(PmInstance *instance)
{
    return RoomLib_GatedUpdate(instance, ROOMGATE_FALLING_BURST, kUpdate, kInit, kSizes);
}
