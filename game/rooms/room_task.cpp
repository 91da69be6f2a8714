// The room task programs' shared steps.
#include "game/rooms/room_task.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_record.h"
#include "game/effects/stock_fx.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/room_fx.h"
#include "game/runtime/actors.h"
#include "game/runtime/game_state.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

namespace roomtask
{

namespace
{

// Gives task programs their owner-relative points and angles, the strike and acknowledge steps,
// sprite set-up, sounds and a simple bouncing particle. The current task is found through globals,
// and a missing owner or context makes the owner queries return zeros or false. Cell and Page each
// write a different part of the shared sprite parameters, so a draw that needs both has to call
// both first. Particles come from the stock pool and are then moved by their program through
// MoveDampBounce.
FieldActor *Owner(void)
{
    return g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
}

bool Held(void)
{
    return g_FieldFxTaskContext && g_FieldFxTaskContext->held;
}

} // namespace

bool Hit(int hold)
{
    FieldFxRecord r;
    // The tests run left to right, so the hold count is looked at only after ReadRecord has filled
    // `r`.
    if (!Held() || !FieldFx_ReadRecord(Owner(), &r) || FieldFx_HoldCount(&r) != 1) return false;
    RoomFx_StrikePlayer(Owner());
    FieldFx_SetHoldCount(&r, uint32_t(hold));
    return true;
}

void Acknowledge(void)
{
    FieldFxRecord r;
    if (Held() && FieldFx_ReadRecord(Owner(), &r) && r.trigger && *r.trigger == 1) *r.trigger = 2;
}

SVector JointPoint(int joint, int x, int y, int z)
{
    const SVector offset = {int16_t(x), int16_t(y), int16_t(z), 0};
    int16_t out[3] = {};
    // Without an owner `out` keeps its zeros, so the caller gets the world origin rather than an
    // error.
    if (Owner()) FieldFx_TransformMatrixPoint(Owner(), joint, &offset, out);
    return {out[0], out[1], out[2], 0};
}

SVector LookAngles(void)
{
    int16_t a[3] = {};
    if (Owner()) FieldFx_GetTransformLookAngles(Owner(), 0, a);
    return {a[0], a[1], a[2], 0};
}

int LookYaw(void)
{
    return LookAngles().vy;
}

bool PlayerWithin(const SVector &at, int radius)
{
    const int16_t p[3] = {at.vx, at.vy, at.vz};
    return RoomFx_PlayerWithin(p, radius);
}

void Cell(int size)
{
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.cell_size = uint16_t(size);
    // A cell of 32 gives a step of 2, and one of 64 a step of 4; a size below 16 would give 0.
    sp.cell_step = uint16_t(size / 16);
    sp.cell_width = sp.cell_height = uint16_t(size);
}

void Page(int palette, int half, int page)
{
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.palette = uint16_t(palette);
    sp.half_cell = uint16_t(half);
    sp.tpage = g_FieldFxTpageTable[page & 3];
}

int ClutRow(int x, int n)
{
    return GetClut(x, g_FieldFxPaletteTable[n & 7]);
}

int Sound(int id)
{
    return FieldFx_PlaySoundAtOwner(id, FieldFx_GetOwnerProgress());
}

int TableSound(int id, int voice, int missing)
{
    if (!RoomFx_RoomPackLoaded()) return missing;
    return Orvo_SendTableCommand(g_GameState.work_areas.room_pack, id, uint32_t(voice), 128, 127);
}

void StopSound(int handle)
{
    if (handle != -1) Orvo_Cmd_21(uint32_t(handle), 0);
}

int RandMod(int n)
{
    // The number is drawn before the divisor is tested, so a divisor of 0 still uses up one value
    // of the random sequence.
    const int r = Lumo_Rand();
    return n == 0 ? r : r % n;
}

} // namespace roomtask

namespace roomtask
{

Particle *SpawnParticle(const SVector &at, int vx, int vy, int vz, int kind)
{
    auto *p = static_cast<Particle *>(stockfx::Acquire());
    if (!p) return nullptr;
    p->x = at.vx, p->y = at.vy, p->z = at.vz;
    p->vx = int16_t(vx), p->vy = int16_t(vy), p->vz = int16_t(vz);
    p->kind = int16_t(kind), p->timer = 0;
    return p;
}

void MoveDampBounce(Particle *p, int num, int den, int gravity)
{
    p->x = int16_t(p->x + p->vx);
    p->y = int16_t(p->y + p->vy);
    p->z = int16_t(p->z + p->vz);
    // Integer division drops the fraction towards zero: a speed of 100 at 7/8 becomes 87, and -100
    // becomes -87, so both directions slow alike.
    p->vx = int16_t(p->vx * num / den);
    p->vz = int16_t(p->vz * num / den);
    p->vy = int16_t(p->vy + gravity);
    // Larger y is lower. The position is not pulled back to the floor; only the speed, with this
    // step's gravity already added, changes sign.
    if (p->y >= g_RoomFloorY) p->vy = int16_t(-p->vy);
}

} // namespace roomtask
