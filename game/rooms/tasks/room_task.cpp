// The room task programs' shared steps.
#include "game/rooms/tasks/room_task.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_record.h"
#include "game/effects/stock_fx.h"
#include "game/runtime/actors/combat_records.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_controller.h"
#include "game/rooms/lib/room_fx.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

namespace roomtask
{

// Owner() can return null, so the helpers here either test it or pass it on to calls that report
// failure.
FieldActor *Owner(void)
{
    return g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
}

bool Held(void)
{
    return g_FieldFxTaskContext && g_FieldFxTaskContext->held;
}

bool Hit(uint32_t clear, uint32_t bits)
{
    FieldFxRecord r;
    // The tests run in this order so that r is read only after FieldFx_ReadRecord has filled it. A
    // hold count of 2 or more does not strike yet, and a count of 0 does not strike at all.
    if (!Held() || !FieldFx_ReadRecord(Owner(), &r) || FieldFx_HoldCount(&r) != 1) return false;
    RoomLib_HitPlayer();
    *r.flags = (*r.flags & ~clear) | bits;
    return true;
}

bool Hit(int hold)
{
    // The mask cuts off a count too large for its field, so it can't spill into the neighbouring
    // flag bits. Passing the same mask as `clear` replaces the old count instead of mixing the two
    // by OR.
    const uint32_t count = (uint32_t(hold) << ENEMY_HOLD_SHIFT) & ENEMY_HOLD_MASK;
    return Hit(ENEMY_HOLD_MASK, count | ENEMY_TOUCHED_PLAYER);
}

void Acknowledge(FieldActor *a)
{
    FieldFxRecord r;
    // A record may have no trigger word, hence the pointer test. Values other than 1 are left
    // alone, so acknowledging twice is harmless.
    if (FieldFx_ReadRecord(a, &r) && r.trigger && *r.trigger == 1) *r.trigger = 2;
}

void Acknowledge(void)
{
    if (Held()) Acknowledge(Owner());
}

SVector JointPoint(const FieldActor *a, int joint, int x, int y, int z)
{
    // The zero point returned without an actor is also a valid position, so a caller that cares
    // has to check the actor itself.
    if (!a) return {};
    const SVector v = {int16_t(x), int16_t(y), int16_t(z), 0};
    int16_t out[3];
    FieldFx_TransformMatrixPoint(a, joint, &v, out);
    return {out[0], out[1], out[2], 0};
}

SVector JointPoint(int joint, int x, int y, int z)
{
    return JointPoint(Owner(), joint, x, y, z);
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

int32_t OwnerLife(void)
{
    FieldFxRecord r;
    // A result of 0 can mean either no record or no hit points left.
    return FieldFx_ReadRecord(Owner(), &r) ? r.hp : 0;
}

SVector Along(const SVector &from, const int16_t angles[3], int length)
{
    SVector a = {angles[0], angles[1], angles[2], 0};
    int16_t v[3];
    FieldFx_AnglesToVector(&a, length, v);
    return {int16_t(from.vx + v[0]), int16_t(from.vy + v[1]), int16_t(from.vz + v[2]), 0};
}

void Cells(int cell, int step, int w, int h)
{
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.cell_size = uint16_t(cell);
    sp.cell_step = uint16_t(step);
    sp.cell_width = uint16_t(w);
    sp.cell_height = uint16_t(h);
}

void Cell(int size)
{
    // The step is a sixteenth of the size: 32 gives 2 and 64 gives 4.
    Cells(size, size / 16, size, size);
}

void Page(int palette, int half, int page)
{
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    sp.palette = uint16_t(palette);
    sp.half_cell = uint16_t(half);
    // The parameters are one shared global, so a negative page leaves whatever the previous set-up
    // chose. Other values wrap to four entries, so page 5 reads entry 1.
    if (page >= 0) sp.tpage = g_FieldFxTpageTable[page & 3];
}

void Params(int cell, int step, int palette, int half, int page)
{
    Cells(cell, step, cell, cell);
    Page(palette, half, page);
}

void Sprites(int cell, int step, int palette, int half, int page, int shape, int depth, int w,
             int h)
{
    Cells(cell, step, w, h);
    Page(palette, half, page);
    stockfx::Shape(shape, depth);
}

int ClutRow(int x, int n)
{
    return GetClut(x, g_FieldFxPaletteTable[n & 7]);
}

int OddDim(int n, int num, int den)
{
    // The product is taken before the division to keep precision: n = 100 with 3 / 4 gives 75 on
    // odd ages and 100 on even ones. `den` must not be 0.
    return g_FieldFxCurrentAge & 1 ? n * num / den : n;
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
    // The random number is drawn before n is tested, so the sequence moves on by one whatever n
    // is.
    const int r = Lumo_Rand();
    return n == 0 ? r : r % n;
}

Particle *SpawnParticle(const SVector &at, int vx, int vy, int vz, int kind)
{
    auto *p = static_cast<Particle *>(stockfx::Acquire());
    if (!p) return nullptr;
    p->x = at.vx, p->y = at.vy, p->z = at.vz;
    p->vx = int16_t(vx), p->vy = int16_t(vy), p->vz = int16_t(vz);
    p->kind = int16_t(kind), p->timer = 0;
    return p;
}

Particle *SpawnParticle(const SVector &at, int vx, int vy, int vz, int kind, int word)
{
    Particle *p = SpawnParticle(at, vx, vy, vz, kind);
    if (p) p->word = int16_t(word), p->accel = 0;
    return p;
}

bool OnFloor(const Particle *p)
{
    // Y grows downwards, so a larger y is lower.
    return p->y >= g_RoomFloorY;
}

void MoveDamp(Particle *p, int num, int den)
{
    p->x = int16_t(p->x + p->vx);
    p->y = int16_t(p->y + p->vy);
    p->z = int16_t(p->z + p->vz);
    // Damping follows the move, so this step uses the full velocity: vx = 100 with 7 / 8 moves x
    // by 100 and leaves 87. Division drops the fraction, which lets small speeds reach 0. vy is
    // untouched.
    p->vx = int16_t(p->vx * num / den);
    p->vz = int16_t(p->vz * num / den);
}

void MoveDampBounce(Particle *p, int num, int den, int gravity)
{
    MoveDamp(p, num, den);
    p->vy = int16_t(p->vy + gravity);
    // y is not set back to the floor; the reversed speed lifts it out. Falling at 40 with gravity
    // 4, the particle lands, vy becomes -44, and the next move more than undoes the 40.
    if (OnFloor(p)) p->vy = int16_t(-p->vy);
}

} // namespace roomtask
