// Pieces the boss rooms' task programs share.
#include "game/rooms/room_task_fx.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_record.h"
#include "game/effects/stock_fx.h"
#include "game/runtime/actors.h"
#include "game/runtime/game_state.h"
#include "game/sound/sound_fx.h"

namespace
{
// Serves boss task programs with pooled particle records, sprite parameters, the owner's hit
// handshake and pack sounds. Programs spawn a record, read its place through RoomTask_At, and
// write the shared sprite parameters before drawing. The hit and acknowledge steps both require a
// held context and an owner whose record can be read; they then signal by changing flags and
// status bytes in those records directly.
constexpr uint32_t kPlayerStruck = 0x4000, kOwnerStruck = 0x80000000;
} // namespace

RoomTaskParticle *RoomTask_Spawn(int kind, const SVector &at, int a, int b, int c, int length)
{
    auto *p = static_cast<RoomTaskParticle *>(stockfx::Acquire());
    // The braces follow the member order of RoomTaskParticle, so `length` comes before the a, b, c
    // words; reordering the struct would silently shift these values.
    if (p)
        *p = {at.vx,         at.vy, at.vz, int16_t(length), int16_t(a), int16_t(b), int16_t(c),
              int16_t(kind), 0,     0};
    return p;
}

SVector RoomTask_At(const RoomTaskParticle *p)
{
    return {p->x, p->y, p->z, 0};
}

void RoomTask_Params(int cell, int step, int palette, int flag, int page)
{
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.cell_size = uint16_t(cell);
    sp.cell_step = uint16_t(step);
    sp.palette = uint16_t(palette);
    sp.half_cell = uint16_t(flag);
    sp.cell_width = sp.cell_height = uint16_t(cell);
    // A negative page leaves the texture page from an earlier call in force; other values wrap
    // into the table's first four entries.
    if (page >= 0) sp.tpage = g_FieldFxTpageTable[page & 3];
}

void RoomTask_Shape(int shape, int depth)
{
    g_FieldFxSpriteParams.shape = uint16_t(shape);
    g_FieldFxSpriteParams.depth_offset = uint16_t(depth);
}

bool RoomTask_Held(void)
{
    return g_FieldFxTaskContext && g_FieldFxTaskContext->held;
}

int RoomTask_HeldOwnerHit(int hold)
{
    if (!RoomTask_Held() || !g_FieldFxOwner) return 0;
    FieldFxRecord owner, player;
    if (!FieldFx_ReadRecord(g_FieldFxOwner->owner, &owner) || FieldFx_HoldCount(&owner) != 1)
        return 0;
    // A player record that cannot be read skips only the player's flag. The owner is still marked
    // and its hold count replaced, so the strike counts as used and 1 is returned.
    if (FieldFx_ReadRecord(g_PlayerEntity, &player)) *player.flags |= kPlayerStruck;
    FieldFx_SetHoldCount(&owner, uint32_t(hold));
    *owner.flags |= kOwnerStruck;
    return 1;
}

void RoomTask_AcknowledgeTrigger(void)
{
    if (!RoomTask_Held() || !g_FieldFxOwner) return;
    FieldFxRecord owner;
    if (FieldFx_ReadRecord(g_FieldFxOwner->owner, &owner) && owner.trigger && *owner.trigger == 1)
        *owner.trigger = 2;
}

int RoomTask_OddDim(int n, int num, int den)
{
    // Multiplying before dividing keeps precision: 96 at 3/4 gives 72 on odd ages, while 3/4 taken
    // first would be 0.
    return g_FieldFxCurrentAge & 1 ? n * num / den : n;
}

void RoomTask_PackSound(int id, int tag)
{
    const uint8_t *pack = g_GameState.work_areas.room_pack;
    if (pack) Orvo_SendTableCommand(pack, id, uint32_t(tag), 128, 127);
}

SVector RoomTask_Along(const SVector &from, const int16_t angles[3], int length)
{
    SVector a = {angles[0], angles[1], angles[2], 0};
    int16_t v[3];
    FieldFx_AnglesToVector(&a, length, v);
    return {int16_t(from.vx + v[0]), int16_t(from.vy + v[1]), int16_t(from.vz + v[2]), 0};
}

int32_t RoomTask_OwnerLife(void)
{
    FieldFxRecord r;
    if (!g_FieldFxOwner || !FieldFx_ReadRecord(g_FieldFxOwner->owner, &r)) return 0;
    return r.hp;
}
