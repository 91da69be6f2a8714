// The orbit-set class.
#include "game/rooms/slots/room_orbit_set.h"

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

// Data of the controller slot, and the one place the sprays, chunks and glows find the owner's
// position and the sprite preset. OrbitSetInit fills it and publishes its address, and the other
// handlers reach it through Ctx(), so the controller has to start first and outlive them.
struct Context {
    FieldActor *owner;
    Matrix matrix; // translation: the burst's centre
    int32_t preset;
};

// Eight sparks sharing one size, brightness, frame and outward speed; just the position and
// direction differ per spark. dir[][1] is a changing vertical speed, while the sine and cosine
// beside it stay fixed and are scaled by radial.
struct Spray {
    int16_t at[8][3];
    int16_t dir[8][3]; // sin, vertical speed, cos
    int16_t size, intensity;
    uint8_t frame, phase;
    int16_t radial, accel;
};

// Eight chunks that land one by one. live marks those still in the air and count is how many there
// are, so the two must change together.
struct Chunks {
    int16_t at[8][3];
    int16_t vel[8][3];
    int16_t angles[8][4]; // spin last
    uint8_t live[8];
    uint8_t variant[8];
    int16_t size, intensity, count;
};

// One glow sliding over the floor. dir holds a rotated direction that is scaled by speed on each
// tick.
struct Glow {
    int16_t at[3];
    int16_t dir[3];
    int16_t size, intensity, speed, frame;
};

enum { kSound = 1426 };

// Frame counter to 20, then the chunks (variable 0 set), two sprays 4
// apart and, with variable 0 set, four glows 8 apart.
constexpr uint32_t kScript[] = {
    0x00010000, 0x00100000,   0x10030014, 0x00200001, 0x00020000, 0x30FC0000, // 0-5
    0x00420000, 0x12010000,   0x00010002, 0x00010001, 0x00020004, 0x00010001, // 6-11
    0x120C0000, 0x00020002,   0x00110001, 0x00010003, 0x00020008, 0x00110000, // 12-17
    0x00010003, 0x00020008,   0x00110001, 0x00010003, 0x00020008, 0x00110000, // 18-23
    0x00010003, FXSCRIPT_END,
};
const FieldFxScriptTable g_RoomOrbitSetScript = {kScript, int32_t(std::size(kScript))};

Context *Ctx()
{
    return static_cast<Context *>(FieldFx_GetScriptContext());
}

// Gives 0 to n - 1, so n must not be zero. Rand(8192) - 4096, for example, covers -4096 to 4095.
int Rand(int n)
{
    return Lumo_Rand() % n;
}

void Nop(PmInstance *, FieldFxScriptSlot *, void *) {}

// The matrix is taken once, here. Whatever the script starts later is centred on the spot where
// the owner stood at this moment, even if the owner has walked on by then.
void OrbitSetInit(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *c = static_cast<Context *>(data);
    FieldFx_SetScriptContext(c);
    c->owner = instance->owner;
    c->matrix = RoomFx_Joint(instance->owner, 0);
    c->preset = Asset_SearchByKeyType(36);
    g_RoomOrbitParticlePacket = RoomFx_Record(128, 128, 128, 0, 0, -41, 64);
    g_RoomOrbitBurstPacket = RoomFx_Record(96, 64, 64, 32, 1, -42, 128);
    g_RoomOrbitShadowPacket = RoomFx_Record(0, 0, 0, 32, 1, -42, 0);
    g_RoomOrbitSpritePacket = RoomFx_Record(128, 128, 128, 0, 0, -42, 128);
    FieldFx_PlaySoundAtMatrixPosition(instance, kSound, &c->matrix);
}

// The controller has no motion of its own. It stays until the script's last slot is reported
// halted, because the draw handlers of the other slots still read the preset from its data.
void OrbitSetUpdate(PmInstance *, FieldFxScriptSlot *slot, void *)
{
    if (FieldFx_IsLastSlotHalted()) slot->state = FXSLOT_DYING;
}

// Starts the sparks at floor height under joint 0, each with a random heading. rsin and rcos take
// 4096 as a full turn and return 4096 for 1.0. Y grows downward, so the negative vertical speed,
// -4000 to -11999, throws the spark up.
void InitSpray(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *s = static_cast<Spray *>(data);
    const Context *c = Ctx();
    for (int i = 0; i < 8; ++i) {
        const int a = Rand(4096);
        s->at[i][0] = int16_t(c->matrix.t[0]);
        s->at[i][1] = int16_t(g_RoomFloorY);
        s->at[i][2] = int16_t(c->matrix.t[2]);
        s->dir[i][0] = int16_t(rsin(a));
        s->dir[i][1] = int16_t(-(Rand(8000) + 4000));
        s->dir[i][2] = int16_t(rcos(a));
    }
    s->size = 1024;
    s->intensity = 128;
    s->frame = s->phase = 0;
    s->radial = 600;
    s->accel = -30;
}

void UpdateSpray(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *s = static_cast<Spray *>(data);
    // The outward speed drops before it is used: 570 on the first tick, 30 on the nineteenth. It
    // stays positive for the whole life of the spray, so sparks slow down but never turn back; a
    // longer life or a stronger accel would break that.
    s->radial = int16_t(s->radial + s->accel);
    if (s->intensity > 8) s->intensity = int16_t(s->intensity - 8);
    for (int i = 0; i < 8; ++i) {
        // Vertical speed is in 1/256 units, so -4000 lifts a spark by 16 on the first tick. Adding
        // 600 per tick afterwards is the gravity that pulls it down again.
        s->at[i][1] = int16_t(s->at[i][1] + (s->dir[i][1] >> 8));
        // A full sine of 4096 with radial 570 gives 4096 * 570 >> 16 = 35 units in this tick.
        s->at[i][0] = int16_t(s->at[i][0] + ((s->radial * s->dir[i][0]) >> 16));
        s->at[i][2] = int16_t(s->at[i][2] + ((s->radial * s->dir[i][2]) >> 16));
        s->dir[i][1] = int16_t(s->dir[i][1] + 600);
    }
    s->size = int16_t(s->size + 70);
    s->phase = uint8_t(s->phase + 6);
    s->frame = uint8_t(s->phase / 16 + 1);
    // phase gains 6 per tick and must reach 112, which happens on tick 19 at 114. That is well
    // below 255, so the 8-bit counter does not wrap.
    if (s->phase / 16 >= 7) slot->state = FXSLOT_DYING;
}

// All sprays draw through one shared record, so cell and intensity are written again before each
// batch. Cells advance in steps of two: frame 3 shows cell 6.
void DrawSpray(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *s = static_cast<Spray *>(data);
    RoomFx_Sprites(Ctx()->preset, 32, 32, 16, 2);
    g_RoomOrbitParticlePacket.cell = uint8_t(2 * s->frame);
    g_RoomOrbitParticlePacket.intensity = uint16_t(s->intensity / 2);
    const Matrix id = RoomFx_Identity();
    for (const auto &p : s->at)
        RoomFx_Glow(&g_RoomOrbitParticlePacket, id, s->size, s->size, 1024, p[0], p[1], p[2], 1);
}

// Throws the chunks from the same floor point as the sparks, but with at least twice the minimum
// upward speed. Sideways speed is -4096 to 4095, which is at most 16 units per tick on each axis.
void InitChunks(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *k = static_cast<Chunks *>(data);
    const Context *c = Ctx();
    for (int i = 0; i < 8; ++i) {
        k->at[i][0] = int16_t(c->matrix.t[0]);
        k->at[i][1] = int16_t(g_RoomFloorY);
        k->at[i][2] = int16_t(c->matrix.t[2]);
        k->vel[i][0] = int16_t(Rand(8192) - 4096);
        k->vel[i][2] = int16_t(Rand(8192) - 4096);
        k->vel[i][1] = int16_t(-(Rand(8000) + 8000));
        k->angles[i][0] = k->angles[i][1] = k->angles[i][2] = 0;
        k->angles[i][3] = int16_t(Rand(4096));
        k->live[i] = 1;
        k->variant[i] = uint8_t(Rand(3));
    }
    k->size = 512;
    k->intensity = 128;
    k->count = 8;
}

void UpdateChunks(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *k = static_cast<Chunks *>(data);
    for (int i = 0; i < 8; ++i) {
        // Landed chunks are skipped before anything else, so each one lowers count just once.
        if (!k->live[i]) continue;
        k->at[i][0] = int16_t(k->at[i][0] + (k->vel[i][0] >> 8));
        k->at[i][2] = int16_t(k->at[i][2] + (k->vel[i][2] >> 8));
        k->at[i][1] = int16_t(k->at[i][1] + (k->vel[i][1] >> 8));
        // Gravity is added after the move. A chunk thrown at -8000 has lost its upward speed after
        // 20 ticks and is below the floor on tick 42.
        k->vel[i][1] = int16_t(k->vel[i][1] + 400);
        // The spin grows by a random step and is never reduced to one turn. Wrapping at 16 bits
        // does no harm, since 65536 is a whole number of 4096-unit turns.
        k->angles[i][3] = int16_t(k->angles[i][3] + Rand(512));
        if (k->at[i][1] > g_RoomFloorY) {
            k->live[i] = 0;
            // The slot lives as long as its slowest chunk; there is no age limit.
            if (--k->count == 0) slot->state = FXSLOT_DYING;
        }
    }
}

void DrawChunks(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *k = static_cast<Chunks *>(data);
    RoomFx_Sprites(Ctx()->preset, 32, 32, 16, 2);
    for (int i = 0; i < 8; ++i) {
        if (!k->live[i]) continue;
        Matrix r = RoomFx_Identity();
        RotMatrixZ(k->angles[i][3], &r);
        const uint8_t cell = uint8_t(32 + 2 * k->variant[i]);
        // Both records get the same cell, 32, 34 or 36, and share the rotation below, so the
        // shadow keeps the chunk's shape and spin.
        g_RoomOrbitBurstPacket.cell = g_RoomOrbitShadowPacket.cell = cell;
        RoomFx_Glow(&g_RoomOrbitBurstPacket, r, 512, 512, 1024, k->at[i][0], k->at[i][1],
                    k->at[i][2], 1);
        // The shadow uses the chunk's x and z but stays at floor height while the chunk flies
        // above it.
        RoomFx_Glow(&g_RoomOrbitShadowPacket, r, 512, 512, 1024, k->at[i][0], g_RoomFloorY,
                    k->at[i][2], 0);
    }
}

void InitGlow(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<Glow *>(data);
    const Context *c = Ctx();
    // The script loads register 1 before each glow, alternating 1 and 0, so the glows leave in
    // turn on the -1 and the +1 side.
    const int side = *FieldFx_RegPtr(1) ? -1 : 1;
    int32_t dir[3], off[3];
    // Both vectors are turned by the owner's joint matrix, so the sideways start offset and the
    // diagonal path follow the way the owner faced when the burst began.
    RoomFx_Rotate(c->matrix, side * 3000, 0, 6000, dir);
    RoomFx_Rotate(c->matrix, side * 200, 0, 0, off);
    for (int a = 0; a < 3; ++a)
        g->dir[a] = int16_t(dir[a]);
    g->at[0] = int16_t(c->matrix.t[0] + off[0]);
    g->at[1] = int16_t(g_RoomFloorY);
    g->at[2] = int16_t(c->matrix.t[2] + off[2]);
    g->size = 2048;
    g->intensity = 128;
    g->speed = 600;
    g->frame = 0;
}

void UpdateGlow(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<Glow *>(data);
    g->frame = int16_t(g->frame < 16 ? g->frame + 1 : 15);
    if (g->intensity > 8) g->intensity = int16_t(g->intensity - 8);
    if (g->speed > 20) g->speed = int16_t(g->speed - 20);
    // Twenty steps of 100 take the size from 2048 to 48. Raising the end age of 20 without a
    // slower shrink would drive it below zero.
    g->size = int16_t(g->size - 100);
    g->at[0] = int16_t(g->at[0] + ((g->dir[0] * g->speed) >> 16));
    g->at[2] = int16_t(g->at[2] + ((g->dir[2] * g->speed) >> 16));
    if (slot->age >= 20) slot->state = FXSLOT_DYING;
}

void DrawGlow(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<Glow *>(data);
    RoomFx_Sprites(Ctx()->preset, 32, 32, 16, 2);
    // Clearing the low bit holds every even cell for two frames: frames 2 and 3 both show cell 2.
    g_RoomOrbitSpritePacket.cell = uint8_t(g->frame & ~1);
    g_RoomOrbitSpritePacket.intensity = uint16_t(g->intensity);
    RoomFx_Glow(&g_RoomOrbitSpritePacket, RoomFx_Identity(), g->size, g->size, 1024, g->at[0],
                g->at[1], g->at[2], 1);
}

// The init, draw, update and size tables are read by the same index, which is the number the
// script uses to start a slot. Adding or moving an entry means changing all four and the script.
const FieldFxSlotHandler kInit[] = {OrbitSetInit, InitSpray, InitChunks, InitGlow,
                                    FieldFx_ListEnd()};
const FieldFxSlotHandler kDraw[] = {Nop, DrawSpray, DrawChunks, DrawGlow, FieldFx_ListEnd()};
const FieldFxSlotHandler kUpdate[] = {OrbitSetUpdate, UpdateSpray, UpdateChunks, UpdateGlow,
                                      FieldFx_ListEnd()};
constexpr uint16_t kSizes[] = {48, 140, 218, 24, 0xFFFF};
// Each handler casts its raw slot data to its struct, so a struct that outgrew its kSizes entry
// would write past the slot.
static_assert(sizeof(Context) <= 48 && sizeof(Spray) <= 140 && sizeof(Chunks) <= 218 &&
              sizeof(Glow) <= 24);

} // namespace

FieldFxGlowSprite g_RoomOrbitParticlePacket;
FieldFxGlowSprite g_RoomOrbitBurstPacket;
FieldFxGlowSprite g_RoomOrbitShadowPacket;
FieldFxGlowSprite g_RoomOrbitSpritePacket;

// The entries are matched by position, so their order must stay as PmClass declares it.
const PmClass g_RoomOrbitSetHandlers = {
    RoomEffect_OrbitSetNop0,     RoomEffect_OrbitSetPlantScript, RoomEffect_OrbitSetSpawn6,
    RoomEffect_OrbitSetRegister, RoomEffect_OrbitSetStart,       RoomEffect_OrbitSetClose,
    RoomEffect_OrbitSetNop6,
};

// Leaves the records blank until OrbitSetInit fills them for the next burst.
void RoomEffect_OrbitSetReset(void)
{
    g_RoomOrbitSpritePacket = g_RoomOrbitParticlePacket = {};
    g_RoomOrbitBurstPacket = g_RoomOrbitShadowPacket = {};
}

int RoomEffect_OrbitSetNop0(void)
{
    return 0;
}

int RoomEffect_OrbitSetNop6(void)
{
    return 0;
}

int RoomEffect_OrbitSetPlantScript(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &g_RoomOrbitSetScript);
    return 0;
}

int RoomEffect_OrbitSetSpawn6(PmInstance *instance, int mode, int n, intptr_t value, intptr_t b,
                              intptr_t c)
{
    return RoomLib_Spawn6(instance, mode, n, value, b, c);
}

int RoomEffect_OrbitSetRegister(PmInstance *instance)
{
    return RoomLib_GatedDraw(instance, ROOMGATE_ORBIT_SET, kDraw);
}

// Uses the same gate as the draw registration. This call also passes the init handlers and slot
// sizes, since new slots are set up on the update side.
int RoomEffect_OrbitSetStart(PmInstance *instance)
{
    return RoomLib_GatedUpdate(instance, ROOMGATE_ORBIT_SET, kUpdate, kInit, kSizes);
}

int RoomEffect_OrbitSetClose(PmInstance *instance)
{
    return RoomLib_CloseTarget(instance);
}
