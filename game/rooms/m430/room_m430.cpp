// Room 430's hover-orb program.
#include "game/rooms/m430/room_m430.h"

#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_record.h"
#include "game/effects/stock_fx.h"
#include "game/runtime/actors/combat_records.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"
#include "game/sound/sound_fx.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <iterator>

using namespace stockfx;

// Runs a hovering orb that drifts between random points while watching the player, and fires a
// beam when a slot holds a pending command. SceneE20_CommandEffectSlot fills a slot, and the
// controller gets that slot as its shared pointer. On each update the orb runs the handler for its
// state, then derives its look angles and beam ends from the new position and target, which Draw
// reads afterwards. Choose, hover and pause repeat until a pause finds a command; then the orb
// flies to the commanded point, shoots, strikes and chooses again. Low owner life breaks this
// cycle and fades the orb out.
SceneE20EffectSlot g_SceneE20EffectSlots[SCENE_E20_EFFECT_SLOTS];
// Shared across orbs: while it is above zero, no impact can hit the player.
int32_t g_SceneE20HoverOrbHitCooldown;
FieldFxModel *g_SceneE20HoverOrbModel;

namespace
{

const uint8_t kBeamColor[3] = {70, 200, 100};
const uint8_t kEdgeColor[3] = {0, 50, 100};
const uint8_t kFlashColorEven[3] = {120, 10, 170};
const uint8_t kFlashColorOdd[3] = {200, 50, 0};
const uint8_t kFlareStreakColor[3] = {128, 128, 128};
const uint8_t kFlareGlowColor[3] = {200, 50, 10};
// The fourth column adds up to 16, the lifetime of the muzzle and impact flares.
StockFxColorTrack g_SceneE20FlareColorTrack = {
    {0, 0}, {{200, 240, 240, 8, 0, 0}, {200, 0, 0, 8, 0, 0}, {0, 0, 0, 0, 0, 0}}};

enum {
    kHistory = 6,
    kBeamLength = 140,
    kHitRadius = 66,
    kHitCooldown = 116,
    kHitHold = 47,
    kFadeFrames = 32,
    kAliveLife = 500000,
    kHoverSound = 1535,
    kShotSound = 1536,
    kFlareMuzzle = 0,
    kFlareImpact = 1,
    kFlareSpark = 2,
};

using Orb = SceneE20HoverOrb;
// The values index kStates, so the order here and in that table must agree.
enum OrbState : int16_t {
    kChoose = SCENE_E20_CHOOSE,
    kHover = SCENE_E20_HOVER,
    kPause = SCENE_E20_PAUSE,
    kCommanded = SCENE_E20_COMMANDED,
    kShot = SCENE_E20_SHOT,
    kImpact = SCENE_E20_IMPACT,
    kFading = SCENE_E20_FADING,
};
static_assert(int(SCENE_E20_BEAM_HISTORY) == int(kHistory));

SVector Vec(const int16_t p[3])
{
    return At(p[0], p[1], p[2]);
}

void Copy(int16_t to[3], const int16_t from[3])
{
    for (int a = 0; a < 3; ++a)
        to[a] = from[a];
}

void PlayerAt(int16_t out[3])
{
    const SVector p = PlayerPosition();
    out[0] = p.vx, out[1] = p.vy, out[2] = p.vz;
}

// Eases `out` from `a` to `b` along a quarter sine over `duration` frames.
void Ease(const int16_t a[3], const int16_t b[3], int counter, int duration, int16_t out[3])
{
    // Example: counter 3 of 6 gives rsin(512) = 2896, so a move from 0 to 1000 stands at 707, fast
    // at first and slow at the end. A commanded duration can be 0, hence div0 in place of a plain
    // division.
    const int s = rsin(div0(counter * 1024, duration));
    for (int i = 0; i < 3; ++i)
        out[i] = int16_t((a[i] * (4096 - s) + b[i] * s) / 4096);
}

void OrbSound(const Orb *o, int id, int tag)
{
    Asset_Find08w(id, tag, o->pos[0], o->pos[1], o->pos[2]);
}

// Resetting the counter here lets a handler treat a count of 1 as its first update, which is when
// sounds and the muzzle flare start.
void Enter(Orb *o, OrbState state)
{
    o->state = state;
    o->counter = 0;
}

// abc lands in the particle's velocity fields but has two meanings: look angles for the muzzle and
// impact flares, a real velocity for sparks.
roomtask::Particle *Flare(int kind, const int16_t at[3], const int16_t abc[3])
{
    return roomtask::SpawnParticle(At(at[0], at[1], at[2]), abc[0], abc[1], abc[2], kind, 0);
}

// Clearing pending drops commands that arrived during the last flight or shot, so only those sent
// during hover or pause are taken. The new point lies within 1024 units of zero in x and z and 600
// to 1111 above the floor, and the flight takes 6 to 21 updates.
void StateChoose(Orb *o, SceneE20EffectSlot *slot)
{
    if (slot) slot->pending = 0;
    o->dest[0] = int16_t((Lumo_Rand() & 2047) - 1024);
    o->dest[1] = int16_t(g_RoomFloorY - (Lumo_Rand() & 511) - 600);
    o->dest[2] = int16_t((Lumo_Rand() & 2047) - 1024);
    PlayerAt(o->target);
    o->duration = int16_t((Lumo_Rand() & 15) + 6);
    Enter(o, kHover);
}

void StateHover(Orb *o, SceneE20EffectSlot *)
{
    if (++o->counter == 1 && (Lumo_Rand() & 1))
        OrbSound(o, kHoverSound, FieldFx_GetOwnerProgress());
    Ease(o->start, o->dest, o->counter, o->duration, o->pos);
    PlayerAt(o->target);
    if (o->counter >= o->duration) Enter(o, kPause);
}

void StatePause(Orb *o, SceneE20EffectSlot *slot)
{
    PlayerAt(o->target);
    if (++o->counter < 4) return;
    // kChoose is the default and is overwritten below if a command is pending. Either way the next
    // flight must start from the current position, so start is saved first.
    Enter(o, kChoose);
    Copy(o->start, o->pos);
    // A null slot (no command yet, or one past the last slot) is never pending.
    if (!slot || !slot->pending) return;
    slot->pending = 0;
    Enter(o, kCommanded);
    Copy(o->dest, slot->orb);
    Copy(o->target_end, slot->target);
    // The aim glides from the player's last position to the commanded target instead of jumping
    // there.
    Copy(o->target_start, o->target);
    o->duration = int16_t(slot->duration);
}

void StateCommanded(Orb *o, SceneE20EffectSlot *)
{
    if (++o->counter == 1) OrbSound(o, kHoverSound, FieldFx_GetOwnerProgress());
    Ease(o->start, o->dest, o->counter, o->duration, o->pos);
    Ease(o->target_start, o->target_end, o->counter, o->duration, o->target);
    // At or past: a commanded duration of 0 or below ends the flight at once.
    if (o->counter >= o->duration) {
        Enter(o, kShot);
        // Neither the shot, the impact nor the choice of a new point sets start, so the next hover
        // relies on this copy.
        Copy(o->start, o->pos);
    }
}

void StateShot(Orb *o, SceneE20EffectSlot *)
{
    // The look angles used here are those of the previous update, because Update recalculates them
    // after the handler.
    if (++o->counter == 1) {
        const SVector muzzle = roomtask::Along(Vec(o->pos), o->look, kBeamLength);
        const int16_t at[3] = {muzzle.vx, muzzle.vy, muzzle.vz};
        Flare(kFlareMuzzle, at, o->look);
        OrbSound(o, kShotSound, 128);
    }
    if (o->counter < 4) return;
    Enter(o, kImpact);
    Flare(kFlareImpact, o->target, o->look);
    // Twelve sparks leave the target with sideways speeds of -35 to 34 and a vertical speed of -69
    // to 0, which is upward or level because y grows downward.
    for (int i = 0; i < 12; ++i) {
        const int16_t v[3] = {int16_t(Lumo_Rand() % 70 - 35), int16_t(-(Lumo_Rand() % 70)),
                              int16_t(Lumo_Rand() % 70 - 35)};
        Flare(kFlareSpark, o->target, v);
    }
}

void StateImpact(Orb *o, SceneE20EffectSlot *)
{
    ++o->counter;
    // Tested on each of the eight impact updates, so a player who steps into the radius late is
    // still hit, but only once because of the cooldown.
    if (g_SceneE20HoverOrbHitCooldown == 0 && RoomFx_PlayerWithin(o->target, kHitRadius)) {
        FieldFxRecord r;
        // The owner's trigger is set only if its record can be read, it has an entry0 and its
        // three-bit attack field is at most 5. The hit on the player below does not depend on
        // this.
        if (g_FieldFxOwner && FieldFx_ReadRecord(g_FieldFxOwner->owner, &r) && r.entry0 &&
            ((*r.flags >> ENEMY_ATTACK_SHIFT) & 7) <= 5)
            *FieldFx_SelectedTrigger(&r) = 2;
        roomtask::Hit(kHitHold);
        g_SceneE20HoverOrbHitCooldown = kHitCooldown;
    }
    if (o->counter >= 8) Enter(o, kChoose);
}

void StateFading(Orb *o, SceneE20EffectSlot *)
{
    // Uses the count before the increment: 93 on the first update and 0 on the 32nd, after which
    // Update ends the task.
    o->brightness = int16_t(93 - 3 * o->counter);
    ++o->counter;
}

// Indexed by Orb::state. The assertion below checks the number of entries, not their order.
void (*const kStates[])(Orb *, SceneE20EffectSlot *) = {
    StateChoose, StateHover, StatePause, StateCommanded, StateShot, StateImpact, StateFading,
};
static_assert(std::size(kStates) == kFading + 1);

int Init(Orb *o, SceneE20EffectSlot *slot)
{
    *o = Orb{};
    o->state = kChoose;
    o->brightness = 128;
    // The init's pending write is skipped while no slot has been commanded.
    if (slot) slot->pending = 0;
    const SVector aim = OwnerAim();
    const int16_t at[3] = {aim.vx, aim.vy, aim.vz};
    Copy(o->pos, at);
    Copy(o->start, at);
    Copy(o->dest, at);
    g_SceneE20HoverOrbModel = RoomFx_FindModel(SCENE_E20_ORB_MODEL_KEY);
    if (g_SceneE20HoverOrbModel) FieldFx_ModelScrollUv(g_SceneE20HoverOrbModel, 0, 0);
    FieldFx_DrawHistoryTrail(nullptr, nullptr, 999 + kHistory + 1, kBeamColor, kEdgeColor, 0,
                             o->history, 1);
    // One shot takes 14 of the 32 records: a muzzle flare, an impact flare and twelve sparks.
    return Pool(32, sizeof(roomtask::Particle), SceneE20_FlareParticle);
}

int Update(Orb *o, SceneE20EffectSlot *slot)
{
    kStates[o->state](o, slot);
    if (o->state == kFading && o->counter >= kFadeFrames) return 1;
    // Pulses between 96 and 160 over 128 frames. A fading orb is left out because its handler sets
    // the brightness itself.
    if (o->state != kFading) o->brightness = int16_t(rsin(Age() * 32) / 128 + 128);
    FieldFx_CalculateLookAngles(o->pos, o->target, o->look);
    const SVector head = roomtask::Along(Vec(o->pos), o->look, kBeamLength);
    o->head[0] = head.vx, o->head[1] = head.vy, o->head[2] = head.vz;
    for (int a = 0; a < 3; ++a)
        o->tail[a] = int16_t(2 * o->pos[a] - o->head[a]);
    // Checked after the handler, so it overrides whatever state that chose. Without the kFading
    // test the counter would restart on each update and the fade would not finish.
    if (roomtask::OwnerLife() < kAliveLife && o->state != kFading) Enter(o, kFading);
    if (g_SceneE20HoverOrbHitCooldown > 0) --g_SceneE20HoverOrbHitCooldown;
    return 0;
}

void Draw(Orb *o)
{
    RestoreView();
    roomtask::Params(32, 2, 3, 0, 1);
    stockfx::Shape(0, 4);
    const uint8_t *flash = Age() & 1 ? kFlashColorOdd : kFlashColorEven;
    const SVector head = Vec(o->head), target = Vec(o->target);
    if (o->state == kImpact) {
        FieldFx_DrawGlowLine(&head, &target, flash, flash, rcos(o->counter * 128) / 64,
                             rcos(o->counter * 128) / 32, 1);
    } else if (o->state == kShot) {
        // The beam covers a quarter, half and three quarters of the way at counts 1, 2 and 3; the
        // fourth update switches to kImpact, which draws the full line.
        const int k = 1024 * o->counter;
        const SVector reach = At((o->head[0] * (4096 - k) + o->target[0] * k) / 4096,
                                 (o->head[1] * (4096 - k) + o->target[1] * k) / 4096,
                                 (o->head[2] * (4096 - k) + o->target[2] * k) / 4096);
        FieldFx_DrawGlowLine(&head, &reach, flash, flash, 128, 128, 1);
    }
    if (o->brightness != 0) {
        // Only a fading orb gets here with less than 96, since the pulse bottoms out at exactly
        // 96.
        const bool dim = o->brightness < 96;
        const SVector angles = {o->look[0], o->look[1], o->look[2], 0};
        Matrix m{};
        RotMatrixYXZ(&angles, &m);
        m = RoomFx_Scaled(m, 1024, 1024, 1024);
        m.t[0] = o->pos[0], m.t[1] = o->pos[1], m.t[2] = o->pos[2];
        RoomFx_DrawModel(g_SceneE20HoverOrbModel, m, 0, GetTPage(1, dim ? 1 : 0, 832, 256),
                         uint16_t(Clut(0, 2)), dim, o->brightness);
        const SVector tail = Vec(o->tail);
        FieldFx_DrawHistoryTrail(&head, &tail, kHistory, kBeamColor, kEdgeColor, o->brightness,
                                 o->history, 1);
        roomtask::Params(32, 2, 3, 1, 3);
        stockfx::Shape(0, 51);
        Sprite(Vec(o->pos), nullptr, 8192, 8192, 6, Clut(0, 5), 3,
               roomtask::OddDim(o->brightness, 3, 4), kBeamColor);
    }
    Depth(11);
}

} // namespace

// Returns the slot it changed, or null for an index out of range, which is why the handlers test
// their slot. The values stay in the slot between calls, so a command can be built up in several
// steps.
void *SceneE20_CommandEffectSlot(intptr_t type, intptr_t index, intptr_t value, intptr_t val)
{
    if (index < 0 || index >= SCENE_E20_EFFECT_SLOTS) return nullptr;
    SceneE20EffectSlot &s = g_SceneE20EffectSlots[index];
    // Types other than 1 leave the slot pending. A sequence should therefore not end with type 1,
    // and an orb that finishes its pause partway through one takes the values as they are then.
    s.pending = 1;
    switch (type) {
    case 1:
    case 3:
        s.orb[0] = int16_t(value);
        // The command gives only x and z; the height is random within the same range as in
        // StateChoose.
        s.orb[1] = int16_t(g_RoomFloorY - (Lumo_Rand() & 511) - 600);
        s.orb[2] = int16_t(val);
        if (type == 1) s.pending = 0;
        break;
    case 2:
        s.target[0] = int16_t(value);
        s.target[1] = int16_t(g_RoomFloorY);
        s.target[2] = int16_t(val);
        break;
    case 4:
        s.duration = int32_t(value);
        break;
    default:
        break;
    }
    return &s;
}

int SceneE20_HoverOrbController(int phase, void *state, void *shared)
{
    auto *o = static_cast<Orb *>(state);
    auto *slot = static_cast<SceneE20EffectSlot *>(shared);
    if (phase == FIELDFX_INIT) return Init(o, slot);
    if (phase == FIELDFX_UPDATE) return Update(o, slot);
    Draw(o);
    return 0;
}

// Muzzle and impact flares last 16 updates and stay in place; sparks last 20, fall and bounce.
int SceneE20_FlareParticle(int phase, void *data, void *)
{
    auto *p = static_cast<roomtask::Particle *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        if (p->kind != kFlareSpark) return p->timer >= 16;
        roomtask::MoveDamp(p, 59, 60);
        p->vy = int16_t(p->vy + 1);
        // Reverses the fall on the floor: a vertical speed of 12 becomes -13.
        if (roomtask::OnFloor(p)) p->vy = int16_t(-p->vy - 1);
        return p->timer >= 20;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector at = At(p->x, p->y, p->z);
    // Only the muzzle flare uses these as angles; for a spark the same fields hold its velocity.
    const SVector turn = World(p->vx, p->vy, p->vz);
    uint8_t c[3];
    const int n = p->timer;
    if (p->kind == kFlareMuzzle) {
        Sample(g_SceneE20FlareColorTrack, n, c);
        roomtask::Params(32, 2, 3, 1);
        Sprite(at, &turn, rsin(n * 64) * 3, rsin(n * 64) * 3, 4, Clut(0, 4), 1, 128, c);
        if (n < 8)
            FieldFx_DrawRotatedQuad(&at, &turn, 500, 360, (n & ~1) * 16, 64, 31, 31, Clut(0, 3),
                                    kFlareStreakColor, kFlareStreakColor, rcos(n * 64) / 32, 1);
    } else if (p->kind == kFlareImpact) {
        roomtask::Params(32, 2, 3, 0);
        Sprite(at, nullptr, 8192, 8192, (n & ~1) + 96, Clut(0, 0), 1, 128, nullptr);
        roomtask::Params(32, 2, 3, 1, 3);
        // Shrinks from 16384 toward 8192 over the flare's life, while the brightness rises to 128
        // at count 8 and falls again.
        const int s = ((2 * rcos(n * 64)) & ~3) + 8192;
        Sprite(at, nullptr, s, s, 6, Clut(0, 5), 3, rsin(n * 128) / 32, kFlareGlowColor);
    } else {
        // Fits the spark's 20 updates to the 16-frame track: count 10 samples frame 8 and count 19
        // samples frame 15.
        Sample(g_SceneE20FlareColorTrack, n * 16 / 20, c);
        RestoreView();
        FieldFx_DrawPointTile(&at, c, 128, 1);
    }
    return 0;
}

// Init clears only the pending flag of its own slot, so this is what removes old positions,
// targets and durations.
void SceneE20_ResetHoverOrb(void)
{
    for (SceneE20EffectSlot &s : g_SceneE20EffectSlots)
        s = SceneE20EffectSlot{};
    g_SceneE20HoverOrbHitCooldown = 0;
    g_SceneE20HoverOrbModel = nullptr;
    FieldFx_RewindColorTrack(&g_SceneE20FlareColorTrack.head);
}

namespace
{
const FieldFxTaskCommand kCommands[] = {
    {FXOP_HOLD_OWNER, 0, 0}, {FXOP_SET_COUNTER, 6, 103}, {FXOP_WAIT, 2, 0},
    {FXOP_SPAWN, 0, 0},      {FXOP_END, 0, 0},
};
} // namespace

// The 196 is the controller's state size and must hold a whole SceneE20HoverOrb, since Init
// assigns the full struct.
const FieldFxTaskProgram g_SceneE20HoverOrbProgram = {
    {SceneE20_HoverOrbController}, {196}, SceneE20_CommandEffectSlot, kCommands};
