// The twelve-element class.
#include "game/rooms/slots/room_twelve.h"

#include "game/effects/fx_owner.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/lib/room_lib.h"
#include "game/runtime/loading/asset.h"

#include <algorithm>

namespace
{

// Draws and times a set of twelve glow sprites that slide along a tilted line towards a joint of
// the owner. Slot 0 holds this context and slot 1 the elements; InitPackets must run first,
// because InitElements takes the line's base matrix from the context it publishes. Each update,
// TickCounters moves and lights the elements, and DrawElements places them, retires those off the
// floor and raises the request flag when a floor glow covers the player. UpdateTimer hands that
// flag to the hit timer on a later update, so drawing feeds back into game state.
struct Context {
    FieldActor *owner;
    Matrix matrix;
    int32_t preset;
    int16_t interval;
    int16_t timer;
    int16_t request;
};

enum { kElements = 12, kInterval = 40, kSound = 1423 };

// The table's second field is the number of words in kScript, the end marker included; keep the
// two in step.
constexpr uint32_t kScript[] = {0x0002000D, 0x00010000, 0x00010001, FXSCRIPT_END};
const FieldFxScriptTable s_TwelveScript = {kScript, 4};

Context *Ctx()
{
    return static_cast<Context *>(FieldFx_GetScriptContext());
}

void InitPackets(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *c = static_cast<Context *>(data);
    FieldFx_SetScriptContext(c);
    c->owner = instance->owner;
    c->matrix = RoomFx_Joint(instance->owner, 0);
    c->preset = Asset_SearchByKeyType(11);
    c->interval = kInterval;
    c->timer = 0;
    c->request = 0;
    RoomLib_TwelveEffectPrimaryPacket = RoomFx_Record(128, 128, 128, 4, 1, 0, 128);
    RoomLib_TwelveEffectSecondaryPacket = RoomFx_Record(128, 128, 128, 8, 2, 0, 48);
}

void Nop(PmInstance *, FieldFxScriptSlot *, void *) {}

void UpdateTimer(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    auto *c = static_cast<Context *>(data);
    RoomFx_TickHitTimer(instance, &c->timer, &c->request, c->interval);
    // The context slot outlives the elements, which read their base matrix through it, and starts
    // dying only once the last slot has halted.
    if (FieldFx_IsLastSlotHalted()) slot->state = FXSLOT_DYING;
}

// Widened to 64 bits so that InitElements can clamp the lifetime before narrowing it; the other
// variables are simply cut to 16 bits.
int64_t Var(int n)
{
    return *FieldFx_VarPtr(n);
}

void InitElements(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *e = static_cast<RoomTwelveElements *>(data);
    const Context *c = Ctx();
    const SVector tilt = {int16_t(Var(4)), 0, 0, 0};
    Matrix r{};
    RotMatrix(&tilt, &r);
    e->frame = RoomFx_Mul(c->matrix, r);
    // The joint's translation is put back after the product, so the tilt turns the line about the
    // joint.
    for (int i = 0; i < 3; ++i)
        e->frame.t[i] = c->matrix.t[i];
    e->speed = int16_t(Var(0));
    // The s8 frame counters never pass 127: a longer lifetime would never
    // end the set, and its colour ramp would be read at negative times.
    e->lifetime = int16_t(std::clamp<int64_t>(Var(1), 1, 127));
    e->spare = int16_t(Var(2));
    e->left = kElements;
    e->max_scale = int16_t(Var(6));
    e->growth = int16_t(Var(5));
    for (int i = 0; i < kElements; ++i) {
        e->state[i] = 0;
        e->counter[i] = 0;
        e->scale[i] = 100;
        e->local[i][0] = e->local[i][1] = 0;
        // Elements start spaced along the line. With variable 3 at 100, element 0 starts at 0 and
        // element 11 at 1100.
        e->local[i][2] = int16_t(i * Var(3));
    }
    e->sound = FieldFx_PlaySoundAtMatrixPosition(instance, kSound, &c->matrix);
}

void TickCounters(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *e = static_cast<RoomTwelveElements *>(data);
    for (int i = 0; i < kElements; ++i) {
        // 255 is final: a gone element no longer moves, so the distance test below cannot light it
        // again.
        if (e->state[i] != 255) {
            if (e->state[i] == 1)
                e->scale[i] = int16_t(std::min<int>(e->max_scale, e->scale[i] + e->growth));
            e->local[i][2] = int16_t(e->local[i][2] - e->speed);
            // Growth is tested before this, so an element is first drawn at scale 100 and grows
            // from the next tick. Starting at 100 with speed 10, it stands at 10 after nine ticks
            // and lights on the tenth, at 0.
            if (e->local[i][2] <= 9) e->state[i] = 1;
        }
        // Waiting and gone elements count too, otherwise left could not reach zero. All counters
        // start together, so the twelve reach the lifetime on the same tick and the last one ends
        // the slot.
        e->counter[i] = int8_t(e->counter[i] + 1);
        if (e->counter[i] == e->lifetime && --e->left == 0) slot->state = FXSLOT_DYING;
    }
}

void DrawElements(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *e = static_cast<RoomTwelveElements *>(data);
    const Context *c = Ctx();
    RoomFx_Sprites(c->preset, 64, 64, 16, 2);
    const Matrix flat = RoomFx_RotX(3072);
    for (int i = 0; i < kElements; ++i) {
        if (e->state[i] != 1) continue;
        Matrix m = RoomFx_Scaled(e->frame, e->scale[i], e->scale[i], e->scale[i]);
        int32_t along[3];
        // Only the distance is rotated by the line's frame; the result is an offset from the
        // joint, added to its translation below.
        RoomFx_Rotate(e->frame, 0, 0, e->local[i][2], along);
        for (int a = 0; a < 3; ++a)
            m.t[a] = c->matrix.t[a] + along[a];
        // The ramp is read at the age of the whole set, not the time since lighting, so all lit
        // elements share one colour.
        RoomFx_RampColour(&RoomLib_TwelveEffectPrimaryPacket, RoomLib_TwelveEffectTable,
                          uint32_t(e->counter[i]));
        // The sprite call gets a copy through a non-const pointer, since m is still needed to
        // build the floor glow.
        Matrix drawn = m;
        FieldFx_DrawGlowSprite(&RoomLib_TwelveEffectPrimaryPacket, &drawn, 0);
        // The floor glow takes the element's size, doubled on one axis, is laid flat by a
        // three-quarter turn and then pinned to floor height below the element.
        Matrix f = RoomFx_Mul(RoomFx_Scaled(m, 4096, 8192, 4096), flat);
        f.t[0] = m.t[0];
        f.t[1] = g_RoomFloorY;
        f.t[2] = m.t[2];
        RoomFx_RampColour(&RoomLib_TwelveEffectSecondaryPacket, RoomLib_TwelveEffectTable,
                          uint32_t(e->counter[i]));
        drawn = f;
        FieldFx_DrawGlowSprite(&RoomLib_TwelveEffectSecondaryPacket, &drawn, 0);
        // Both sprites are already drawn by now, so an element leaving the floor shows once more
        // and can still request a strike on this frame.
        if (!RoomFx_OnFloor(f.t[0], f.t[2])) e->state[i] = 255;
        if (RoomFx_PlayerInQuad(&f)) Ctx()->request = 1;
    }
}

// The three lists and kSizes run in parallel by slot: entry 0 is the context, entry 1 the
// elements. Nop keeps the draw list aligned, as the context draws nothing.
const FieldFxSlotHandler kInit[] = {InitPackets, InitElements, FieldFx_ListEnd()};
const FieldFxSlotHandler kDraw[] = {Nop, DrawElements, FieldFx_ListEnd()};
const FieldFxSlotHandler kUpdate[] = {UpdateTimer, TickCounters, FieldFx_ListEnd()};
constexpr uint16_t kSizes[] = {56, 288, 0xFFFF};
// Growing either struct past its slot size would overrun the slot data, so raise kSizes together
// with these limits.
static_assert(sizeof(Context) <= 56 && sizeof(RoomTwelveElements) <= 288);

} // namespace

FieldFxGlowSprite RoomLib_TwelveEffectPrimaryPacket;
FieldFxGlowSprite RoomLib_TwelveEffectSecondaryPacket;

const FieldFxColorRamp RoomLib_TwelveEffectTable[] = {
    {0, 0, 0, 10},      {128, 128, 64, 5}, {128, 255, 64, 5}, {255, 128, 64, 5},
    {128, 128, 64, 10}, {128, 128, 64, 5}, {128, 255, 64, 5}, {255, 128, 64, 5},
    {128, 128, 64, 10}, {128, 128, 64, 5}, {128, 255, 64, 5}, {255, 128, 64, 5},
    {128, 128, 64, 10}, {0, 0, 64, 255},
};

const PmClass g_RoomTwelveElementHandlers = {
    RoomLib_TwelveEffectNop1, TwelvePlant, TwelveSpawn, TwelveRegister, TwelveStart, TwelveClose,
    RoomLib_TwelveEffectNop0,
};

void RoomLib_TwelveEffectReset(void)
{
    RoomLib_TwelveEffectPrimaryPacket = {};
    RoomLib_TwelveEffectSecondaryPacket = {};
}

int RoomLib_TwelveEffectNop1(void)
{
    return 0;
}

int RoomLib_TwelveEffectNop0(void)
{
    return 0;
}

int TwelvePlant(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &s_TwelveScript);
    return 0;
}

int TwelveSpawn(PmInstance *instance, int mode, int n, intptr_t value, intptr_t b, intptr_t c)
{
    return RoomLib_Spawn6(instance, mode, n, value, b, c);
}

// Its gate is the three-particle class's: status 2 or more.
int TwelveRegister(PmInstance *instance)
{
    return RoomLib_GatedDraw(instance, ROOMGATE_THREE_PARTICLE, kDraw);
}

int TwelveStart(PmInstance *instance)
{
    return RoomLib_GatedUpdate(instance, ROOMGATE_THREE_PARTICLE, kUpdate, kInit, kSizes);
}

int TwelveClose(PmInstance *instance)
{
    return RoomLib_CloseTarget(instance);
}
