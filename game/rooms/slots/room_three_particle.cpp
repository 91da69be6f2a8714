// The three-particle class.
#include "game/rooms/slots/room_three_particle.h"

#include "game/effects/fx_owner.h"
#include "game/effects/fx_script.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/lib/room_lib.h"
#include "game/runtime/loading/asset.h"
#include "lumo/kernel.h"

#include <algorithm>
#include <iterator>

namespace
{

// matrix is the owner's joint as it was when the controller started and gives the heading of both
// triplets. flag is set by a particle that touches the player and consumed by UpdateTimer.
struct Context {
    FieldActor *owner;
    Matrix matrix;
    int16_t period, timer, flag;
    int32_t preset;
};

enum { kSound = 1395 };

const FieldFxColorRamp RoomLib_ThreeParticleTable[] = {
    {0, 64, 0, 60}, {0, 64, 32, 20}, {0, 64, 0, 60}, {0, 64, 0, 255}};

// Frame counter to 41, a triplet with halo, 8 frames, a plain triplet.
constexpr uint32_t kScript[] = {
    0x00010000, 0x00100000, 0x10030029, 0x00200001, 0x00020000, 0x30FC0000,
    0x00110001, 0x00010001, 0x00020008, 0x00110000, 0x00010001, FXSCRIPT_END,
};
const FieldFxScriptTable g_RoomThreeParticleScript = {kScript, int32_t(std::size(kScript))};

Context *Ctx()
{
    return static_cast<Context *>(FieldFx_GetScriptContext());
}

int Rand(int n)
{
    return Lumo_Rand() % n;
}

// Reads a script variable. The code here takes speed from 0, its change from 1, life from 2,
// spread from 3, the keep-life switch from 4, the size limit from 5 and the hit period from 6.
int64_t Var(int n)
{
    return *FieldFx_VarPtr(n);
}

void Nop(PmInstance *, FieldFxScriptSlot *, void *) {}

void InitPackets(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *c = static_cast<Context *>(data);
    FieldFx_SetScriptContext(c);
    c->owner = instance->owner;
    c->matrix = RoomFx_Joint(instance->owner, 0);
    c->period = int16_t(Var(6));
    c->timer = c->flag = 0;
    c->preset = Asset_SearchByKeyType(10);
    RoomLib_ThreeParticlePacket = RoomFx_Record(128, 128, 128, 0, 0, -100, 128);
    RoomLib_ThreeParticleFloorPacket = RoomFx_Record(128, 128, 128, 4, 1, 50, 128);
}

// Runs the hit timer for both triplets, so they share one period. The slot has to stay while they
// live, since they reach its data through Ctx().
void UpdateTimer(PmInstance *instance, FieldFxScriptSlot *slot, void *data)
{
    auto *c = static_cast<Context *>(data);
    RoomFx_TickHitTimer(instance, &c->timer, &c->flag, c->period);
    if (FieldFx_IsLastSlotHalted()) slot->state = FXSLOT_DYING;
}

void InitTriplet(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *t = static_cast<RoomThreeTriplet *>(data);
    const Context *c = Ctx();
    // The start point is the joint as it is now, but the heading comes from the stored matrix. The
    // second triplet therefore leaves from where the owner has moved to, still flying in the first
    // one's direction.
    const Matrix joint = RoomFx_Joint(instance->owner, 0);
    const int spread = int(Var(3));
    for (int k = 0; k < 3; ++k) {
        // Fans the three out around the heading: a spread of 200 gives yaws of -200, 0 and 200.
        // The middle one uses the matrix unchanged.
        const SVector yaw = {0, int16_t((k - 1) * spread), 0, 0};
        Matrix ry{};
        RotMatrixYXZ(&yaw, &ry);
        const Matrix turned = k == 1 ? c->matrix : RoomFx_Mul(ry, c->matrix);
        int32_t d[3];
        // Turns a forward vector of length 4096, which is 1.0 in this fixed point, so dir is a
        // unit direction.
        RoomFx_Rotate(turned, 0, 0, 4096, d);
        for (int a = 0; a < 3; ++a) {
            t->dir[k][a] = int16_t(d[a]);
            // Positions are 16.16 fixed point. The shift is done unsigned because the coordinate
            // may be negative.
            t->at[k][a] = int32_t(uint32_t(joint.t[a]) << 16);
            t->angles[k][a] = 0;
        }
        t->moving[k] = 1;
        t->stopped[k] = 0;
        t->glow[k] = 0;
        t->delay[k] = uint8_t(Rand(10) + 1);
        t->brightness[k] = 0;
        t->life[k] = int16_t(Var(2));
        t->size[k] = t->halo[k] = 0;
    }
    t->live = 3;
    t->speed = int16_t(Var(0));
    t->change = int16_t(Var(1));
    t->limit = int16_t(Var(5));
    t->kind = int16_t(*FieldFx_RegPtr(1));
    t->keep_life = int8_t(Var(4));
    FieldFx_PlaySoundAtMatrixPosition(instance, kSound, &joint);
}

// Moves, grows and fades the particles, then tests floor and player. Within one particle the order
// matters: the player test comes last and uses the position and size of this tick.
void UpdateTriplet(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *t = static_cast<RoomThreeTriplet *>(data);
    Context *c = Ctx();
    for (int k = 0; k < 3; ++k) {
        if (t->delay[k] > 0 && --t->delay[k] == 0) t->glow[k] = 0;
        // glow is a state: 0 while brightening, 1 at full brightness, 255 once gone. Steps of 4
        // take the brightness from 0 to 128 in 32 ticks.
        if (t->glow[k] == 0) {
            t->brightness[k] = uint8_t(t->brightness[k] + 4);
            if (t->brightness[k] >= 128) t->glow[k] = 1;
        }
        if (t->moving[k])
            for (int a = 0; a < 3; ++a)
                t->at[k][a] += (t->dir[k][a] * t->speed) / 16;
        // While it is below the limit a particle grows by 20 to 99 per tick and rises 10 units, as
        // Y grows downward. The random steps keep the three from growing alike.
        if (t->size[k] < t->limit) {
            t->size[k] = int16_t(t->size[k] + Rand(80) + 20);
            t->halo[k] = int16_t(t->halo[k] + Rand(40) + 40);
            t->at[k][1] -= 10 << 16;
        }
        // A slow pulse of up to 32 either way per tick, which repeats every 128 ticks of age.
        t->size[k] = int16_t(t->size[k] + (rsin(slot->age * 32) >> 7));
        // Fades over the last 19 ticks: a full 128 drops to 128 - 19 * 6 = 14. The check for more
        // than 6 keeps the unsigned value from wrapping.
        if (t->life[k] < 20 && t->brightness[k] > 6)
            t->brightness[k] = uint8_t(t->brightness[k] - 6);
        // Leaving the floor stops the particle and cuts its life to the 19 fading ticks, unless
        // keep_life is set. Life is not counted down on that tick, because the countdown is in the
        // else branch.
        if (!t->stopped[k] && !RoomFx_OnFloor(t->at[k][0] >> 16, t->at[k][2] >> 16)) {
            t->stopped[k] = 1;
            t->moving[k] = 0;
            if (!t->keep_life) t->life[k] = 19;
        } else if (--t->life[k] == 0) {
            t->glow[k] = 255;
            --t->live;
        }
        // Offsets of -5 to 5, added only when drawing, so the shaking does not affect movement or
        // the hit test.
        for (int8_t &j : t->jitter)
            j = int8_t(Rand(11) - 5);
        const int16_t at[3] = {int16_t(t->at[k][0] >> 16), int16_t(t->at[k][1] >> 16),
                               int16_t(t->at[k][2] >> 16)};
        if (RoomFx_PlayerWithin(at, t->size[k] / 16)) {
            // Only a particle that has not stopped yet can hurt. It then halts and gets 20 ticks,
            // one to count down to 19 and the rest to fade. stopped keeps it from raising the flag
            // again while the player stands in it.
            if (!t->stopped[k]) {
                c->flag = 1;
                t->life[k] = 20;
                t->moving[k] = 0;
            }
            t->stopped[k] = 1;
        }
    }
    // Done after the loop, so all three move at the same speed within a tick. The lower bound of 0
    // lets a negative change brake them without sending them backwards.
    t->speed = int16_t(std::max(0, t->speed + t->change));
    if (t->live == 0) slot->state = FXSLOT_DYING;
}

void DrawTriplet(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *t = static_cast<RoomThreeTriplet *>(data);
    const Context *c = Ctx();
    FieldFx_SetSpriteTexturePreset(c->preset);
    FieldFx_SetSpriteColorMode(16);
    FieldFxGlowSprite &rec = RoomLib_ThreeParticlePacket;
    for (int k = 0; k < 3; ++k) {
        if (t->glow[k] == 255) continue;
        const int32_t x = (t->at[k][0] >> 16) + t->jitter[0];
        const int32_t y = (t->at[k][1] >> 16) + t->jitter[1];
        const int32_t z = (t->at[k][2] >> 16) + t->jitter[2];
        // Cell size and blend mode are set again for each particle, because the halo part below
        // leaves them at 32 and 3 for the next pass.
        FieldFx_SetSpriteCellSize(64, 64);
        FieldFx_SetSpriteBlendMode(2);
        rec.intensity = t->brightness[k];
        RoomFx_RampColour(&rec, RoomLib_ThreeParticleTable, slot->age);
        const int half = t->size[k] / 2;
        RoomFx_Glow(&rec, RoomFx_Identity(), half, half, half, x, y, z, 1);
        // kind is register 1 as it was when the triplet started. The script sets 1 for the first
        // triplet and 0 for the second, which gets no halo or floor glow.
        if (t->kind != 1) continue;
        Matrix spin = RoomFx_Identity();
        // The halo turns because life counts down, 16 units per tick.
        RotMatrixZ(t->life[k] * 16, &spin);
        const int16_t swell = int16_t(t->halo[k] + (rsin(slot->age * 128) >> 3));
        // The swelling halo is capped at the particle's own size, so it never reaches outside it.
        const int h = std::min<int>(t->size[k], swell) / 2;
        RoomFx_Glow(&rec, spin, h, h, h, x, y, z, 1);
        FieldFx_SetSpriteCellSize(32, 32);
        FieldFx_SetSpriteBlendMode(3);
        RoomLib_ThreeParticleFloorPacket.intensity = uint16_t(t->brightness[k] / 2);
        // The floor glow takes x and z without the jitter, so it lies still while the particle
        // above shakes.
        RoomFx_Glow(&RoomLib_ThreeParticleFloorPacket, RoomFx_RotX(3076), t->size[k], t->size[k],
                    t->size[k], t->at[k][0] >> 16, g_RoomFloorY, t->at[k][2] >> 16, 0);
    }
}

// Index 0 is the controller and index 1 the triplet in each of these tables, and the script starts
// both by that number.
const FieldFxSlotHandler kInit[] = {InitPackets, InitTriplet, FieldFx_ListEnd()};
const FieldFxSlotHandler kDraw[] = {Nop, DrawTriplet, FieldFx_ListEnd()};
const FieldFxSlotHandler kUpdate[] = {UpdateTimer, UpdateTriplet, FieldFx_ListEnd()};
constexpr uint16_t kSizes[] = {56, 180, 0xFFFF};
static_assert(sizeof(Context) <= 56 && sizeof(RoomThreeTriplet) <= 180);

} // namespace

FieldFxGlowSprite RoomLib_ThreeParticlePacket;
FieldFxGlowSprite RoomLib_ThreeParticleFloorPacket;

// Matched by position: the first and last entries do nothing, and the rest plant, spawn, draw,
// update and close.
const PmClass g_RoomThreeParticleHandlers = {
    RoomLib_ThreeParticleNop1,     RoomLib_ThreeParticlePlantScript, RoomLib_ThreeParticleSpawn6,
    RoomLib_ThreeParticleRegister, RoomLib_ThreeParticleStart,       RoomLib_ThreeParticleClose,
    RoomLib_ThreeParticleNop0,
};

void RoomLib_ThreeParticleReset(void)
{
    RoomLib_ThreeParticlePacket = RoomLib_ThreeParticleFloorPacket = {};
}

int RoomLib_ThreeParticleNop1(void)
{
    return 0;
}

int RoomLib_ThreeParticleNop0(void)
{
    return 0;
}

int RoomLib_ThreeParticlePlantScript(PmInstance *instance)
{
    RoomLib_PlantTable(instance, &g_RoomThreeParticleScript);
    return 0;
}

int RoomLib_ThreeParticleSpawn6(PmInstance *instance, int mode, int n, intptr_t value, intptr_t b,
                                intptr_t c)
{
    return RoomLib_Spawn6(instance, mode, n, value, b, c);
}

int RoomLib_ThreeParticleRegister(PmInstance *instance)
{
    return RoomLib_GatedDraw(instance, ROOMGATE_THREE_PARTICLE, kDraw);
}

// Passes the same gate as the draw registration, so both sides depend on one condition.
int RoomLib_ThreeParticleStart(PmInstance *instance)
{
    return RoomLib_GatedUpdate(instance, ROOMGATE_THREE_PARTICLE, kUpdate, kInit, kSizes);
}

int RoomLib_ThreeParticleClose(PmInstance *instance)
{
    return RoomLib_CloseTarget(instance);
}
