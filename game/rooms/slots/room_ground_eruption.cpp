// The ground-eruption class.
#include "game/rooms/slots/room_ground_eruption.h"

#include "game/effects/fx_owner.h"
#include "game/effects/fx_record.h"
#include "game/effects/fx_script.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/lib/room_lib.h"
#include "game/runtime/loading/asset.h"
#include "lumo/kernel.h"

#include <iterator>

namespace
{

// Bursts the ground at the point held in script variables 1 to 3. Slot type 0 owns the Context
// that the other types reach through Ctx(), so Init must run before any of them starts. The
// widening ring checks the player's distance and raises `request`; Tick alone turns that into a
// hit and spaces hits with `timer`. Sparks and debris only read the blast point and are purely
// visual. The class functions at the end plant the script, run slot updates before the script, and
// release the instance.
struct Context {
    FieldActor *owner;
    Matrix matrix; // translation: the blast point
    int32_t preset;
    int16_t interval;
    int16_t timer;
    uint16_t request;
    int16_t radius;
};

// `ring` holds a pointer to `vertices` in the same slot data, so a copy of this struct would still
// point at the old vertices.
struct Ring {
    SVector vertices[32];
    FieldFxRing ring;
    int16_t scale, intensity, growth;
};

struct Sparks {
    int16_t at[16][3];
    int16_t dir[16][3];
    int16_t unused;
    int16_t intensity;
    uint8_t cell, counter;
    int16_t speed, change;
};

// One fragment with its tail. Entry 0 is the moving head, and entries 1 to 5 hold where it was 1
// to 5 updates ago.
struct Fragment {
    int16_t at[6][3];
    int16_t vel[6][3];
    int32_t gravity[6];
    uint16_t visible[6];
};

enum { kSound = 1415, kPresetType = 166 };

constexpr uint32_t kScript[] = {
    0x00010000, 0x00100000, 0x10040000, 0x100D0001, 0x00200001, 0x00020000,
    0x30FB0000, 0x00010001, 0x00010003, 0x00010005, 0x00010005, 0x00010005,
    0x00010005, 0x00010005, 0x00010005, 0x00010005, 0x30F30000, FXSCRIPT_END,
};
const FieldFxScriptTable kEruptionScript = {kScript, int32_t(std::size(kScript))};

Context *Ctx()
{
    return static_cast<Context *>(FieldFx_GetScriptContext());
}

int64_t Var(int n)
{
    return *FieldFx_VarPtr(n);
}

// Reads the preset from the Context, so it works only once Init has run.
void Sprites()
{
    RoomFx_Sprites(Ctx()->preset, 32, 32, 16, 2);
}

// A camera-facing glow at scale `s`.
void Glow(FieldFxGlowSprite *sprite, int s, int32_t x, int32_t y, int32_t z)
{
    RoomFx_Glow(sprite, RoomFx_Identity(), s, s, s, x, y, z, 1);
}

void Nop(PmInstance *, FieldFxScriptSlot *, void *) {}

void Init(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *c = static_cast<Context *>(data);
    // The context is this slot's own data, not a copy. Tick therefore keeps the slot going until
    // FieldFx_IsLastSlotHalted reports true.
    FieldFx_SetScriptContext(c);
    c->owner = instance->owner;
    c->matrix = RoomFx_Joint(instance->owner, 0);
    // Only the rotation of joint 0 is kept; the blast point replaces its translation. This has to
    // come before the sound, which is placed by the same matrix.
    for (int a = 0; a < 3; ++a)
        c->matrix.t[a] = int32_t(Var(1 + a));
    c->preset = Asset_SearchByKeyType(kPresetType);
    c->interval = int16_t(Var(5));
    c->timer = 0;
    c->request = 0;
    c->radius = int16_t(Var(4));
    g_RoomEruptionRingPacket = RoomFx_Record(128, 128, 128, 32, 1, -51, 128);
    g_RoomEruptionDebrisPacket = RoomFx_Record(128, 128, 128, 71, 5, -41, 128);
    g_RoomEruptionGlowPacket = RoomFx_Record(128, 128, 128, 66, 3, -50, 128);
    g_RoomEruptionShadowPacket = RoomFx_Record(128, 128, 128, 64, 2, -41, 128);
    // The floor level is a global that other room classes read too. Here it is set to 0, and the
    // floor images and the debris cut-off below use that level.
    g_RoomFloorY = 0;
    FieldFx_PlaySoundAtMatrixPosition(instance, kSound, &c->matrix);
}

void Tick(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    auto *c = static_cast<Context *>(data);
    FieldFxRecord r;
    // Requests made during the wait are dropped, not queued. With an interval of 2, a hit sets the
    // timer to 2, the next two ticks count it down, and the third can hit again.
    if (c->timer != 0) {
        --c->timer;
        c->request = 0;
    } else if (c->request == 1 && FieldFx_GetStatus(instance) == FXOWNER_ALIVE &&
               FieldFx_ReadRecord(instance->owner, &r) && r.trigger && *r.trigger == 2) {
        c->request = 0;
        c->timer = c->interval;
        FieldFx_TriggerActorHit(instance);
    }
    if (FieldFx_IsLastSlotHalted()) slot->state = FXSLOT_DYING;
}

void InitColumn(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *r = static_cast<Ring *>(data);
    r->ring = FieldFxRing{r->vertices, {128, 128, 128}, {64, 32, 16}, 16, 240, 10, 0, 255};
    // The geometry is built from the fields set just above, so this call must follow them.
    FieldFx_BuildRingGeometry(&r->ring);
    r->scale = 1500;
    r->intensity = 255;
    r->growth = 0;
}

void UpdateColumn(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *r = static_cast<Ring *>(data);
    Context *c = Ctx();
    // Fading stops once the value is 32 or less: 255 falls by 32 seven times to 31 and stays
    // there.
    if (slot->age > 8 && r->intensity > 32) r->intensity = int16_t(r->intensity - 32);
    // Growth is added before it is raised, so the ring accelerates: the first four updates add 0,
    // 50, 100 and 150 to the scale of 1500.
    r->scale = int16_t(r->scale + (r->growth >> 4));
    r->growth = int16_t(r->growth + 800);
    if (slot->age >= 16) slot->state = FXSLOT_DYING;
    const int16_t at[3] = {int16_t(c->matrix.t[0]), int16_t(g_RoomFloorY), int16_t(c->matrix.t[2])};
    // Tests from the floor below the blast point, whatever the point's own height. It only ever
    // sets the request; clearing it is left to Tick.
    if (RoomFx_PlayerWithin(at, c->radius)) c->request = 1;
}

void TransformColumn(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *r = static_cast<Ring *>(data);
    const Context *c = Ctx();
    Sprites();
    // The quarter turn lays the ring flat. The translation is filled in afterwards, so the blast
    // point is not scaled.
    Matrix m = RoomFx_Scaled(RoomFx_RotX(1024), r->scale, r->scale, r->scale);
    for (int a = 0; a < 3; ++a)
        m.t[a] = c->matrix.t[a];
    r->ring.intensity = uint16_t(r->intensity);
    FieldFx_DrawShadedRing(&r->ring, &m, 0);
}

void InitRing(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *s = static_cast<Sparks *>(data);
    const Context *c = Ctx();
    for (int i = 0; i < 16; ++i) {
        for (int a = 0; a < 3; ++a)
            s->at[i][a] = int16_t(c->matrix.t[a]);
        // Sine and cosine give a direction in the floor plane with 4096 as one. The vertical part
        // stays 0 because UpdateRing lowers the sparks itself.
        s->dir[i][0] = int16_t(rsin(i * 512));
        s->dir[i][1] = 0;
        s->dir[i][2] = int16_t(rcos(i * 512));
    }
    s->unused = 1024;
    s->intensity = 128;
    s->cell = s->counter = 0;
    s->speed = 800;
    s->change = -60;
}

void UpdateRing(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *s = static_cast<Sparks *>(data);
    // Speed drops before it is used. Along a full axis of 4096 the first step is 4096 * 740 >> 16
    // = 46 units; from update 14 the speed is negative and the sparks drift back inwards.
    s->speed = int16_t(s->speed + s->change);
    if (s->intensity > 16) s->intensity = int16_t(s->intensity - 16);
    for (auto &p : s->at) {
        const int i = int(&p - s->at);
        p[0] = int16_t(p[0] + ((s->dir[i][0] * s->speed) >> 16));
        p[2] = int16_t(p[2] + ((s->dir[i][2] * s->speed) >> 16));
        p[1] = int16_t(p[1] + 8);
    }
    s->counter = uint8_t(s->counter + 6);
    s->cell = uint8_t((s->counter >> 4) + 1);
    // The counter rises by 6, less than the 16 that one cell lasts, so the value 7 cannot be
    // skipped. It is reached on update 19, at 114.
    if ((s->counter >> 4) == 7) {
        s->cell = 0;
        slot->state = FXSLOT_DYING;
    }
}

void DrawRing(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *s = static_cast<Sparks *>(data);
    const Context *c = Ctx();
    Sprites();
    FieldFxGlowSprite &rec = g_RoomEruptionRingPacket;
    rec.cell = uint8_t(32 + 2 * s->cell);
    rec.intensity = 64;
    Glow(&rec, 1748, c->matrix.t[0], c->matrix.t[1], c->matrix.t[2]);
    for (const auto &p : s->at) {
        rec.intensity = uint16_t(s->intensity);
        Glow(&rec, 824, p[0], p[1], p[2]);
        // The second glow is a floor image of the spark at a quarter of its brightness. Both share
        // one record, so intensity is set again before each draw.
        rec.intensity = uint16_t(s->intensity / 4);
        Glow(&rec, 824, p[0], g_RoomFloorY, p[2]);
    }
}

void InitDebris(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *f = static_cast<Fragment *>(data);
    const Context *c = Ctx();
    // One heading is drawn for the whole fragment. The x and z speeds are random separately, so
    // the real path can lean a little away from it.
    const int h = Lumo_Rand() & 0xFFF;
    for (int k = 0; k < 6; ++k) {
        for (int a = 0; a < 3; ++a)
            f->at[k][a] = int16_t(c->matrix.t[a]);
        const int sx = (Lumo_Rand() % 2048) + 2048;
        // Negative is upwards. Velocities are in 1/256 units per update, so -3000 rises about 12
        // units in the first one.
        const int vy = -(Lumo_Rand() % 6096) - 3000;
        const int sz = (Lumo_Rand() % 2048) + 2048;
        f->vel[k][0] = int16_t((sx * rsin(h)) >> 12);
        f->vel[k][1] = int16_t(vy);
        f->vel[k][2] = int16_t((sz * rcos(h)) >> 12);
        f->gravity[k] = 500;
        f->visible[k] = 1;
    }
}

void UpdateDebris(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *f = static_cast<Fragment *>(data);
    // Runs from the tail to the head so that each entry is copied before it is overwritten. Going
    // the other way would spread the head's position over the whole tail.
    for (int k = 5; k >= 1; --k) {
        for (int a = 0; a < 3; ++a)
            f->at[k][a] = f->at[k - 1][a];
        f->visible[k] = f->visible[k - 1];
    }
    for (int a = 0; a < 3; ++a)
        f->at[0][a] = int16_t(f->at[0][a] + (f->vel[0][a] >> 8));
    // Gravity is added after the move: a start of -3000 reaches 0 after 6 updates and then falls.
    // The limit of 60 keeps the speed near 27000 at most, inside 16 bits.
    f->vel[0][1] = int16_t(f->vel[0][1] + f->gravity[0]);
    // Only the head is hidden when it sinks below the floor. The flag then moves down the history,
    // so the tail vanishes one entry per update.
    if (g_RoomFloorY < f->at[0][1]) f->visible[0] = 0;
    if (slot->age >= 60) slot->state = FXSLOT_DYING;
}

void DrawDebris(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *f = static_cast<Fragment *>(data);
    static constexpr uint16_t kTail[6] = {255, 88, 68, 48, 28, 8};
    Sprites();
    FieldFxGlowSprite &rec = g_RoomEruptionDebrisPacket;
    for (int k = 0; k < 6; ++k) {
        if (!f->visible[k]) continue;
        const int16_t *p = f->at[k];
        FieldFx_SetSpriteBlendMode(k == 0 ? 2 : 3);
        rec.cell = k == 0 ? 66 : 71;
        rec.clut = k == 0 ? 3 : 5;
        rec.intensity = kTail[k];
        Glow(&rec, 550, p[0], p[1], p[2]);
        // Reuses the blend mode, cell and clut just set for the head, so its floor image must be
        // drawn before the next entry changes them.
        if (k == 0) {
            rec.intensity = 64;
            Glow(&rec, 550, p[0], g_RoomFloorY, p[2]);
        }
    }
}

// The slot type indexes this table, kDraw, kUpdate and kSizes alike. Types 2 and 4 do nothing, but
// their places keep sparks at 3 and debris at 5.
const FieldFxSlotHandler kInit[] = {Init,       InitColumn,       Nop, InitRing, Nop,
                                    InitDebris, FieldFx_ListEnd()};
const FieldFxSlotHandler kDraw[] = {Nop,        TransformColumn,  Nop, DrawRing, Nop,
                                    DrawDebris, FieldFx_ListEnd()};
const FieldFxSlotHandler kUpdate[] = {Tick,         UpdateColumn,     Nop, UpdateRing, Nop,
                                      UpdateDebris, FieldFx_ListEnd()};
constexpr uint16_t kSizes[] = {56, 304, 16, 272, 136, 144, 0xFFFF};
static_assert(sizeof(Context) <= 56 && sizeof(Ring) <= 304 && sizeof(Sparks) <= 272 &&
              sizeof(Fragment) <= 144);

} // namespace

FieldFxGlowSprite g_RoomEruptionRingPacket;
FieldFxGlowSprite g_RoomEruptionDebrisPacket;
FieldFxGlowSprite g_RoomEruptionGlowPacket;
FieldFxGlowSprite g_RoomEruptionShadowPacket;

const PmClass g_RoomGroundEruptionHandlers = {
    RoomEffect_GroundEruptionNop0,   RoomEffect_GroundEruptionPlantScript,
    RoomEffect_GroundEruptionSpawn6, RoomEffect_GroundEruptionRegister,
    RoomEffect_GroundEruptionStart,  RoomEffect_GroundEruptionRelease,
    RoomEffect_GroundEruptionNop6,
};

void RoomEffect_GroundEruptionReset(void)
{
    g_RoomEruptionGlowPacket = g_RoomEruptionDebrisPacket = {};
    g_RoomEruptionShadowPacket = g_RoomEruptionRingPacket = {};
}

int RoomEffect_GroundEruptionNop0(void)
{
    return 0;
}

int RoomEffect_GroundEruptionNop6(void)
{
    return 0;
}

int RoomEffect_GroundEruptionPlantScript(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &kEruptionScript);
    return 0;
}

int RoomEffect_GroundEruptionSpawn6(PmInstance *instance, int mode, int n, intptr_t value,
                                    intptr_t b, intptr_t c)
{
    return RoomLib_Spawn6(instance, mode, n, value, b, c);
}

int RoomEffect_GroundEruptionRegister(PmInstance *instance)
{
    // Draws nothing for an owner that is not alive; the slots themselves are left untouched here.
    if (FieldFx_GetStatus(instance) == FXOWNER_ALIVE) FieldFx_Register(instance, kDraw);
    return 0;
}

int RoomEffect_GroundEruptionStart(PmInstance *instance)
{
    if (FieldFx_GetStatus(instance) != FXOWNER_ALIVE)
        return RoomEffect_GroundEruptionRelease(instance);
    // Updates come before the script, so a slot the script starts in this pass gets its first
    // update in the next one.
    const int slots = FieldFx_UpdateSlots(instance, kUpdate);
    const int script = FieldFx_RunScript(instance, kInit, kSizes);
    if ((slots | script) == -1) RoomEffect_GroundEruptionRelease(instance);
    return 0;
}

int RoomEffect_GroundEruptionRelease(PmInstance *instance)
{
    instance->state = PM_STOP_REQUESTED;
    FieldFxRecord r;
    // The comparison relies on the order of the status values: it covers a dead owner as well as a
    // living one. The record is used only if it could be read.
    if (FieldFx_GetStatus(instance) >= FXOWNER_DEAD && FieldFx_ReadRecord(instance->owner, &r))
        FieldFx_SetHoldCount(&r, 0);
    return 0;
}
