// The paired glow and emitter class.
#include "game/rooms/slots/room_paired_glow.h"

#include "game/effects/fx_script.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/lib/room_lib.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/game_state.h"
#include "game/sound/sound_fx.h"
#include "lumo/libgpu.h"

#include <iterator>

namespace
{

// Controller data, shared through Ctx(). Ring slots write flag and the controller reads it; owner
// and selector serve the draw handlers.
struct Context {
    FieldActor *owner;
    Matrix matrix;
    int32_t selector;
    int16_t period, timer, flag;
};

// Each ring points into the vertices array of this same struct, so a filled Rings must not be
// copied or moved to another address.
struct Rings {
    SVector vertices[2][16];
    FieldFxRing ring[2];
    int16_t size, intensity, growth;
};

struct Swirl {
    int16_t angles[3];
    int16_t size, intensity;
};

// The last three values are counted in frames. kHitAge must stay below kRingAge, or the ring would
// end without ever raising its flag.
enum { kModelKey = 0xCB8704, kSound = 1406, kPeriod = 30, kRingAge = 32, kHitAge = 16 };

// Registers 1-6: the ring colours; then the frame counter: a ring pair at
// 14, a single ring at 17, swirls at 16 and 24, the end at 30.
constexpr uint32_t kScript[] = {
    0x0011003C, 0x0012003C, 0x00130040, 0x001400AA, 0x00150028,   0x001600FA, // 0-5
    0x00010000, 0x00100000, 0x1007000E, 0x10080011, 0x10090010,   0x10080018, // 6-11
    0x1009001E, 0x00200001, 0x00020000, 0x30F80000, 0x00010001,   0x30FB0000, // 12-17
    0x00010004, 0x30F90000, 0x00010003, 0x30F70000, FXSCRIPT_END,
};
const FieldFxScriptTable g_RoomScript__paired = {kScript, int32_t(std::size(kScript))};

Context *Ctx()
{
    return static_cast<Context *>(FieldFx_GetScriptContext());
}

void Nop(PmInstance *, FieldFxScriptSlot *, void *) {}

// The model lookup may find nothing. The pointer is then null and DrawSwirl draws nothing, while
// the rings and the hit go on as usual.
void InitController(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *c = static_cast<Context *>(data);
    FieldFx_SetScriptContext(c);
    c->owner = instance->owner;
    c->matrix = RoomFx_Joint(instance->owner, 0);
    c->selector = Asset_SearchByKeyType(35);
    c->period = kPeriod;
    c->timer = c->flag = 0;
    g_RoomPairedGlowPacket__paired = RoomFx_FindModel(kModelKey);
}

// Passes timer and flag by address, so the helper can both count and consume the flag that
// TickRing sets.
void TickTimer(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    auto *c = static_cast<Context *>(data);
    RoomFx_TickHitTimer(instance, &c->timer, &c->flag, c->period);
    if (FieldFx_IsLastSlotHalted()) slot->state = FXSLOT_DYING;
}

// Reads a script register as an 8-bit colour, shifted right by halve. Register 1 holds 0x3C, so
// the first ring gets 60 and the second 30.
uint8_t Reg(int n, int halve)
{
    return uint8_t(*FieldFx_RegPtr(n) >> halve);
}

// Prepares both rings even for the slot that draws just one. The script must have loaded registers
// 1 to 6 before this runs. Size and growth start at zero, so the rings open from a point.
void BuildRings(Rings *r)
{
    for (int k = 0; k < 2; ++k) {
        FieldFxRing &ring = r->ring[k];
        ring = FieldFxRing{r->vertices[k],
                           {Reg(4, k), Reg(5, k), Reg(6, k)},
                           {Reg(1, k), Reg(2, k), Reg(3, k)},
                           8,
                           1200,
                           uint16_t(k ? 300 : 600),
                           0,
                           128};
        // Needs the finished descriptor, including the vertex pointer set just above.
        FieldFx_BuildRingGeometry(&ring);
    }
    r->size = 0;
    r->intensity = 128;
    r->growth = 0;
}

// Only the ring pair makes the sound. The later single ring uses InitEmitter, so one shock wave is
// not heard twice. The sound comes from the room pack, hence the check that the pack is loaded.
void InitEmitterWithSound(PmInstance *, FieldFxScriptSlot *, void *data)
{
    BuildRings(static_cast<Rings *>(data));
    if (RoomFx_RoomPackLoaded())
        Orvo_SendTableCommand(g_GameState.work_areas.room_pack, kSound, 0, 128, 127);
}

void InitEmitter(PmInstance *, FieldFxScriptSlot *, void *data)
{
    BuildRings(static_cast<Rings *>(data));
}

// Shared by the pair and the single ring, each with its own slot and age.
void TickRing(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *r = static_cast<Rings *>(data);
    if (slot->age <= 31) {
        // Growth is added before it is raised, so the first tick adds 0, then 7, 14 and so on.
        // After 16 ticks the size is 7 * (16 * 15 / 2) = 840: the ring spreads faster and faster.
        r->size = int16_t(r->size + r->growth);
        r->growth = int16_t(r->growth + 7);
        if (r->intensity > 4) r->intensity = int16_t(r->intensity - 4);
    }
    // The test is for equality, so a slot raises the flag on one age only, and the pair counts as
    // one hit. The single ring starts three frames later, inside the same 30-frame period.
    if (slot->age == kHitAge) Ctx()->flag = 1;
    if (slot->age >= kRingAge) slot->state = FXSLOT_DYING;
}

// The joint is read again on every draw, so the rings follow a moving owner. The scale is doubled
// here, and the quarter turn about X (1024 of 4096) lays the ring flat.
void DrawRings(FieldFxScriptSlot *slot, Rings *r, int rings)
{
    const Matrix joint = RoomFx_Joint(Ctx()->owner, 0);
    const int s = 2 * r->size;
    const Matrix base = RoomFx_Mul(RoomFx_Scaled(RoomFx_Identity(), s, s, s), RoomFx_RotX(1024));
    FieldFx_SetSpriteBlendMode(2);
    uint8_t outer[3];
    FieldFx_InterpolateColorRamp(g_RoomPairedGlowColorTable__paired, slot->age, outer);
    for (int k = 0; k < rings; ++k) {
        FieldFxRing &ring = r->ring[k];
        // colour_b comes from the ramp on each draw, by slot age, and is the same for both rings.
        for (int a = 0; a < 3; ++a)
            ring.colour_b[a] = outer[a];
        ring.intensity = uint16_t(r->intensity);
        Matrix m = base;
        m.t[0] = joint.t[0];
        // Y grows downward, so the first ring floats 100 units above the joint, and the second
        // lies on the floor. With rings = 1 only the upper one appears.
        m.t[1] = k == 0 ? joint.t[1] - 100 : g_RoomFloorY;
        m.t[2] = joint.t[2];
        FieldFx_DrawShadedRing(&ring, &m, 0);
    }
}

void DrawRingPair(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    DrawRings(slot, static_cast<Rings *>(data), 2);
}

void DrawSingleRing(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    DrawRings(slot, static_cast<Rings *>(data), 1);
}

void ResetSwirl(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *w = static_cast<Swirl *>(data);
    *w = Swirl{{0, 0, 0}, 256, 1};
}

void UpdateSwirl(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *w = static_cast<Swirl *>(data);
    w->size = int16_t(w->size + 15);
    // Sixteen steps of 8 take the intensity from 1 to 129; 33 steps of -4 then bring it to -3.
    // That ends the slot, so the fade rates also decide how long a swirl lives.
    w->intensity = int16_t(w->intensity + (slot->age < 16 ? 8 : -4));
    // 100 units of a 4096-unit turn, so one revolution takes about 41 ticks.
    w->angles[1] = int16_t(w->angles[1] + 100);
    if (w->intensity <= 0) slot->state = FXSLOT_DYING;
}

void DrawSwirl(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *w = static_cast<Swirl *>(data);
    FieldFxModel *model = g_RoomPairedGlowPacket__paired;
    const Context *c = Ctx();
    if (!model || !c->owner) return;
    const SVector angles = {w->angles[0], w->angles[1], w->angles[2], 0};
    Matrix m{};
    RotMatrix(&angles, &m);
    // Only the width grows; the height scale stays at 200, which keeps the swirl low.
    m = RoomFx_Scaled(m, w->size, 200, w->size);
    // The owner's position is 16.16 fixed point and the matrix takes whole units.
    m.t[0] = c->owner->position.vx >> 16;
    m.t[1] = c->owner->position.vy >> 16;
    m.t[2] = c->owner->position.vz >> 16;
    FieldFx_ModelScrollUv(model, 0, 0);
    // Selector 0 and 1 each have a texture page and palette. With another value no texture is set
    // here.
    if (c->selector == 0) FieldFx_ModelSetTexture(GetTPage(0, 1, 832, 256), GetClut(0, 471));
    if (c->selector == 1) FieldFx_ModelSetTexture(GetTPage(0, 1, 832, 352), GetClut(0, 475));
    FieldFx_ModelSetSemiTrans(1);
    // The tint is written into the model itself, which both swirls share. The colours must be
    // saved before SetColors and put back after the draw, and only if the save returned 0;
    // otherwise the backup does not hold this model's colours.
    const bool saved = FieldFx_ModelSaveColors(model, g_FieldModelColorBackup) == 0;
    FieldFx_ModelSetColors(model, 96, 16, 128);
    FieldFx_ModelScaleColors(model, w->intensity);
    FieldFx_ModelDraw(model, &m);
    if (saved) FieldFx_ModelRestoreColors(model, g_FieldModelColorBackup);
}

// Index 2 does nothing in all three tables but keeps its place, because the script starts swirls
// as 3 and the single ring as 4.
const FieldFxSlotHandler kInit[] = {InitController, InitEmitterWithSound, Nop,
                                    ResetSwirl,     InitEmitter,          FieldFx_ListEnd()};
const FieldFxSlotHandler kDraw[] = {Nop,       DrawRingPair,   Nop,
                                    DrawSwirl, DrawSingleRing, FieldFx_ListEnd()};
const FieldFxSlotHandler kUpdate[] = {TickTimer,   TickRing, Nop,
                                      UpdateSwirl, TickRing, FieldFx_ListEnd()};
constexpr uint16_t kSizes[] = {56, 336, 304, 24, 336, 0xFFFF};
static_assert(sizeof(Context) <= 56 && sizeof(Rings) <= 336 && sizeof(Swirl) <= 24);

} // namespace

FieldFxModel *g_RoomPairedGlowPacket__paired;

const FieldFxColorRamp g_RoomPairedGlowColorTable__paired[] = {
    {100, 50, 220, 10}, {170, 40, 250, 14}, {100, 60, 200, 8},
    {10, 0, 170, 30},   {0, 0, 0, 200},     {0, 0, 0, 255},
};

const PmClass g_RoomPairedGlowHandlers = {
    RoomLib_PairedGlowNop0,           RoomLib_PlantScript__paired,          RoomLib_Spawn6,
    RoomLib_RegisterDrawList__paired, RoomLib_RegisterPairedTables__paired, RoomLib_CloseTarget,
    RoomLib_PairedGlowNop6,
};

// With the pointer null, DrawSwirl skips its work until InitController has looked the model up
// again.
void RoomLib_PairedGlowReset(void)
{
    g_RoomPairedGlowPacket__paired = nullptr;
}

int RoomLib_PairedGlowNop0(void)
{
    return 0;
}

int RoomLib_PairedGlowNop6(void)
{
    return 0;
}

int RoomLib_PlantScript__paired(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &g_RoomScript__paired);
    return 0;
}

int RoomLib_RegisterDrawList__paired(PmInstance *instance)
{
    return RoomLib_GatedDraw(instance, ROOMGATE_PAIRED_GLOW, kDraw);
}

int RoomLib_RegisterPairedTables__paired(PmInstance *instance)
{
    return RoomLib_GatedUpdate(instance, ROOMGATE_PAIRED_GLOW, kUpdate, kInit, kSizes);
}
