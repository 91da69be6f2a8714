// The glow-orb class.
#include "game/rooms/slots/room_glow_orb.h"

#include "game/effects/fx_owner.h"
#include "game/effects/fx_script.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/lib/room_lib.h"
#include "game/runtime/actors/actors.h"

#include <iterator>

namespace
{

// Sends glowing discs across the floor from an owner and strikes the player on contact. The
// planted script starts slots: type 0 stores the owner's pose in module statics, and type 1 passes
// an angle through register 4 to a type 2 orb. An orb advances in the update pass, starts a type 3
// flash on every third update and tests for the player in the draw pass. The pose and both sprite
// records are shared by the whole class, so the pose must be captured before an orb starts, and
// Setup must fill the records before drawing.
struct Flash {
    uint8_t age;
    int16_t intensity;
    int16_t at[3];
};

enum { kOrb = 2, kFlash = 3, kOriginJoint = 49 };

// Variable 1 picks the fan order; other values start no orb.
constexpr uint32_t kScript[] = {
    0x00010000, 0x00400001, 0x10020000,   0x10100001, 0x301D0000,             // 0-4
    0x0014FE00, 0x00010002, 0x00020003,   0x0014FF00, 0x00010002, 0x00020003, // 5-10
    0x00140000, 0x00010002, 0x00020003,   0x00140100, 0x00010002, 0x00020003, // 11-16
    0x00140200, 0x00010002, 0x300E0000,                                       // 17-19
    0x00140200, 0x00010002, 0x00020003,   0x00140100, 0x00010002, 0x00020003, // 20-25
    0x00140000, 0x00010002, 0x00020003,   0x0014FF00, 0x00010002, 0x00020003, // 26-31
    0x0014FE00, 0x00010002, FXSCRIPT_END,                                     // 32-34
};
const FieldFxScriptTable g_RoomGlowOrbScript = {kScript, int32_t(std::size(kScript))};

// SpawnerUpdate and OrbUpdate start slots themselves, but the tables name functions defined
// further down, so they are reached through these two accessors.
const uint16_t *Sizes();
const FieldFxSlotHandler *Inits();

void Nop(PmInstance *, FieldFxScriptSlot *, void *) {}

// Takes the pose once. Orbs started later still leave from this origin and heading, even if the
// owner has moved or turned since.
void CaptureOwner(PmInstance *instance, FieldFxScriptSlot *, void *)
{
    FieldActor *owner = instance->owner;
    g_RoomGlowOrbOwner = owner;
    g_RoomGlowOrbAxes = RoomFx_Joint(owner, 0);
    g_RoomGlowOrbOrigin = RoomFx_Joint(owner, owner == g_PlayerEntity ? 0 : kOriginJoint);
}

void ControllerUpdate(PmInstance *, FieldFxScriptSlot *slot, void *)
{
    slot->state = FXSLOT_DYING;
}

// Keeps a private copy of the angle, because register 4 is shared and may hold another value by
// the time SpawnerUpdate runs.
void SpawnerInit(PmInstance *, FieldFxScriptSlot *, void *data)
{
    *static_cast<int32_t *>(data) = *FieldFx_RegPtr(4);
}

void SpawnerUpdate(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    *FieldFx_RegPtr(4) = *static_cast<int32_t *>(data);
    // Register 4 has to be restored before this call, since OrbInit reads its angle from there.
    FieldFx_StartSlot(instance, kOrb, Sizes(), Inits());
    slot->state = FXSLOT_DYING;
}

void OrbInit(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *o = static_cast<RoomGlowOrb *>(data);
    const SVector yaw = {0, int16_t(*FieldFx_RegPtr(4) + *FieldFx_VarPtr(2)), 0, 0};
    Matrix r{};
    RotMatrixYXZ(&yaw, &r);
    const Matrix ra = RoomFx_Mul(r, g_RoomGlowOrbAxes);
    int32_t v[3];
    // The velocity is a step of variable 0 along negative z, turned first by the fan angle and
    // then by the owner's axes. It stays constant for the orb's life.
    RoomFx_Rotate(ra, 0, 0, -int(*FieldFx_VarPtr(0)), v);
    for (int a = 0; a < 3; ++a)
        o->vel[a] = int16_t(v[a]);
    o->at[0] = int16_t(g_RoomGlowOrbOrigin.t[0]);
    // Y grows downwards, so this places the orb 256 units above the floor.
    o->at[1] = int16_t(g_RoomFloorY - 256);
    o->at[2] = int16_t(g_RoomGlowOrbOrigin.t[2]);
    o->size = 128;
    o->intensity = 0;
    o->age = 0;
    o->active = 1;
    o->kind = uint8_t(*FieldFx_RegPtr(3));
    o->matrix = RoomFx_Mul(ra, RoomFx_RotX(3072));
}

void OrbUpdate(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    auto *o = static_cast<RoomGlowOrb *>(data);
    for (int a = 0; a < 3; ++a)
        o->at[a] = int16_t(o->at[a] + o->vel[a]);
    o->size = int16_t(o->size + 30);
    // The test comes before the addition, so the brightness climbs 0, 10, 20 and so on up to 130,
    // then holds there.
    if (o->intensity <= 128) o->intensity = int16_t(o->intensity + 10);
    o->age = uint8_t(o->age + 1);
    if (!RoomFx_OnFloor(o->at[0], o->at[2])) {
        slot->state = FXSLOT_DYING;
        // Clearing the flag makes OrbDraw return at once, so an orb past the floor's edge is
        // neither drawn nor able to hit.
        o->active = 0;
        return;
    }
    if (o->age % 3 != 0) return;
    auto *f = static_cast<Flash *>(FieldFx_StartSlot(instance, kFlash, Sizes(), Inits()));
    if (!f) return;
    // FlashInit sets only age and intensity, so the position is filled in here. Without a slot the
    // orb simply goes on with no flash.
    f->at[0] = o->at[0];
    f->at[1] = int16_t(g_RoomFloorY);
    f->at[2] = o->at[2];
}

// Rewrites colour and intensity in the shared record for each layer; the other fields stay as
// Setup left them. Only the first axis uses `sx`, so the orb widens while its other two scales
// stay fixed.
void OrbLayer(const RoomGlowOrb *o, uint8_t r, uint8_t g, uint8_t b, int sx, int s, int32_t x,
              int32_t y, int32_t z)
{
    FieldFxGlowSprite &rec = g_RoomGlowOrbSprite;
    rec.r = r;
    rec.g = g;
    rec.b = b;
    rec.intensity = uint16_t(o->intensity);
    RoomFx_Glow(&rec, o->matrix, sx, s, s, x, y, z, 0);
}

void OrbDraw(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    auto *o = static_cast<RoomGlowOrb *>(data);
    if (!o->active) return;
    RoomFx_Sprites(0, 64, 32, 16, 2);
    const int16_t *p = o->at, *v = o->vel;
    OrbLayer(o, 16, 16, 32, o->size / 2, 593, p[0] - v[0], p[1] - v[1], p[2] - v[2]);
    OrbLayer(o, 32, 32, 64, o->size, 1096, p[0], p[1], p[2]);
    // The hit area uses the same matrix, scales and position as the main layer above, so it widens
    // with the visible disc.
    Matrix quad = RoomFx_Scaled(o->matrix, o->size, 1096, 1096);
    quad.t[0] = p[0];
    quad.t[1] = p[1];
    quad.t[2] = p[2];
    if (RoomFx_PlayerInQuad(&quad) && FieldFx_GetStatus(instance) == FXOWNER_ALIVE) {
        RoomFx_StrikePlayer(instance->owner);
        // Ending the slot limits an orb to one strike. The three green layers below are still
        // drawn in this pass.
        slot->state = FXSLOT_DYING;
    }
    OrbLayer(o, 120, 240, 120, o->size, 1096, p[0], p[1] - 256, p[2]);
    OrbLayer(o, 60, 120, 60, o->size, 1096, p[0] - v[0], p[1] - 256, p[2] - v[2]);
    // The afterimages sit 0, 1 and 2 velocity steps back, each at half the colour of the one
    // before: green 240, 120, 60.
    OrbLayer(o, 30, 60, 30, o->size, 1096, p[0] - 2 * v[0], p[1] - 256, p[2] - 2 * v[2]);
}

void FlashInit(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *f = static_cast<Flash *>(data);
    f->age = 0;
    f->intensity = 128;
}

void FlashUpdate(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *f = static_cast<Flash *>(data);
    f->age = uint8_t(f->age + 1);
    // Fades from 128 to 8 in 15 updates and holds 8 until the slot ends on update 21.
    if (f->intensity > 8) f->intensity = int16_t(f->intensity - 8);
    if (f->age > 20) slot->state = FXSLOT_DYING;
}

void FlashDraw(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *f = static_cast<Flash *>(data);
    RoomFx_Sprites(0, 32, 32, 16, 2);
    g_RoomGlowOrbFlashSprite.intensity = uint16_t(f->intensity);
    RoomFx_Glow(&g_RoomGlowOrbFlashSprite, RoomFx_Identity(), 1096, 1096, 1096, f->at[0], f->at[1],
                f->at[2], 1);
}

// The slot type is the index into this table, kDraw, kUpdate and g_RoomSpawnLayout, so a new type
// must take the same position in all four.
const FieldFxSlotHandler kInit[] = {CaptureOwner, SpawnerInit, OrbInit, FlashInit,
                                    FieldFx_ListEnd()};
const FieldFxSlotHandler kDraw[] = {Nop, Nop, OrbDraw, FlashDraw, FieldFx_ListEnd()};
const FieldFxSlotHandler kUpdate[] = {ControllerUpdate, SpawnerUpdate, OrbUpdate, FlashUpdate,
                                      FieldFx_ListEnd()};
// Data bytes per slot type. Type 0 gets none because its handlers ignore their data pointer; the 4
// bytes of type 1 hold one int32_t.
constexpr uint16_t g_RoomSpawnLayout[] = {0, 4, 68, 24, 0xFFFF};
static_assert(sizeof(RoomGlowOrb) <= 68 && sizeof(Flash) <= 24);

const uint16_t *Sizes()
{
    return g_RoomSpawnLayout;
}

const FieldFxSlotHandler *Inits()
{
    return kInit;
}

int Register(PmInstance *instance)
{
    return RoomLib_GatedDraw(instance, ROOMGATE_GLOW_ORB, kDraw);
}

int Update(PmInstance *instance)
{
    return RoomLib_GatedUpdate(instance, ROOMGATE_GLOW_ORB, kUpdate, kInit, g_RoomSpawnLayout);
}

} // namespace

FieldActor *g_RoomGlowOrbOwner;
Matrix g_RoomGlowOrbAxes;
Matrix g_RoomGlowOrbOrigin;
FieldFxGlowSprite g_RoomGlowOrbSprite;
FieldFxGlowSprite g_RoomGlowOrbFlashSprite;

const PmClass g_RoomGlowOrbHandlers = {
    RoomEffect_GlowOrbNop0, RoomEffect_GlowOrbSetup, RoomLib_Spawn6, Register, Update,
    RoomLib_CloseTarget,    RoomEffect_GlowOrbNop6,
};

void RoomEffect_GlowOrbReset(void)
{
    g_RoomGlowOrbOwner = nullptr;
    g_RoomGlowOrbAxes = g_RoomGlowOrbOrigin = Matrix{};
    g_RoomGlowOrbSprite = g_RoomGlowOrbFlashSprite = {};
}

int RoomEffect_GlowOrbNop0(void)
{
    return 0;
}

int RoomEffect_GlowOrbNop6(void)
{
    return 0;
}

int RoomEffect_GlowOrbSetup(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &g_RoomGlowOrbScript);
    // Colour and intensity start at zero because OrbLayer writes them before each draw. The flash
    // record keeps its grey, and only its intensity changes later.
    g_RoomGlowOrbSprite = RoomFx_Record(0, 0, 0, 32, 3, 0, 0);
    g_RoomGlowOrbFlashSprite = RoomFx_Record(128, 128, 128, 43, 2, 0, 128);
    return 0;
}
