// The seeking trail (one steering ribbon from joint 7) and its scatter
// twin (two noisier ribbons from joint 5), each after a charge burst of a
// spinning model, a fan, a ring and rotating blades.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_model.h"
#include "game/effects/fx_prim.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/tasks/room_programs.h"
#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <cstring>

using namespace stockfx;
using roomtask::Cell;
using roomtask::Page;

// Drives a charge burst at a joint and then a ribbon that steers towards the player, in two
// variants run by the same code. A const Twin names each variant's joint, sizes and globals, and
// thin callbacks bind it to the shared functions. The burst's draw writes the anchor that its
// blades read. The trail controller spawns one launch record, which becomes the head, feeds its
// position into a history row each update and sheds blades and flashes. That row serves both the
// ribbon drawing and the hit test.
SVector g_RoomSeekingTrailHistory[2][25];
SVector g_RoomScatterTrailHistory[2][25];
// Written by DrawBurst and read by DrawBlade, so the blades stay with the joint as it was at the
// latest burst draw.
SVector g_RoomModelBurstAnchor, g_RoomScatterBurstAnchor;
// Looked up again on each burst's init. Null is a normal state: the burst then draws its fan, ring
// and blades without the model.
FieldFxModel *g_RoomModelBurstAsset, *g_RoomScatterBurstAsset;
uint16_t g_RoomModelBurstLayer[16], g_RoomScatterBurstLayer[16];
StockFxColorTrack g_RoomModelBurstColors = {{0, 0},
                                            {{128, 0, 0, 16, 0, 0},
                                             {140, 32, 0, 16, 0, 0},
                                             {200, 200, 0, 16, 0, 0},
                                             {240, 240, 128, 0, 0, 0}}};
// A copy made at start-up, so it must stay below the track it copies. Each variant then samples
// and rewinds its own.
StockFxColorTrack g_RoomScatterBurstColors = g_RoomModelBurstColors;

void *RoomEffect_SeekingTrailHistory(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return g_RoomSeekingTrailHistory;
}

void *RoomEffect_ScatterTrailHistory(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return g_RoomSeekingTrailHistory;
}

// Clears both variants at once. The model pointers stay null until the next burst init looks the
// model up.
void RoomEffect_SeekingTrailReset(void)
{
    std::memset(g_RoomSeekingTrailHistory, 0, sizeof g_RoomSeekingTrailHistory);
    std::memset(g_RoomScatterTrailHistory, 0, sizeof g_RoomScatterTrailHistory);
    std::memset(g_RoomModelBurstLayer, 0, sizeof g_RoomModelBurstLayer);
    std::memset(g_RoomScatterBurstLayer, 0, sizeof g_RoomScatterBurstLayer);
    g_RoomModelBurstAnchor = g_RoomScatterBurstAnchor = {};
    g_RoomModelBurstAsset = g_RoomScatterBurstAsset = nullptr;
    FieldFx_RewindColorTrack(&g_RoomModelBurstColors.head);
    FieldFx_RewindColorTrack(&g_RoomScatterBurstColors.head);
}

namespace
{

const uint8_t kHead[3] = {160, 160, 160};
const uint8_t kTail[3] = {0, 0, 32};
const uint8_t kBladeColour[3] = {128, 128, 140};
const uint8_t kBurstBlue[3] = {0, 0, 200};

// What the two twins differ in.
struct Twin {
    int joint;
    // Points at two rows of 25 points; a trail picks one with row & 1.
    SVector (*history)[25];
    int radius, blade_width, ribbon_v_period, burst_blade_width;
    bool scatter;
    // These pointers let a const Twin reach globals that change while the effect runs.
    SVector *anchor;
    FieldFxModel **model;
    uint16_t *layer;
    StockFxColorTrack *colours;
};

const Twin kSeeking = {7,
                       g_RoomSeekingTrailHistory,
                       104,
                       120,
                       3,
                       110,
                       false,
                       &g_RoomModelBurstAnchor,
                       &g_RoomModelBurstAsset,
                       g_RoomModelBurstLayer,
                       &g_RoomModelBurstColors};
const Twin kScatter = {5,
                       g_RoomScatterTrailHistory,
                       100,
                       110,
                       2,
                       100,
                       true,
                       &g_RoomScatterBurstAnchor,
                       &g_RoomScatterBurstAsset,
                       g_RoomScatterBurstLayer,
                       &g_RoomScatterBurstColors};

// Sets the page and shape for the rotated quads. Callers also run it before loading the palette
// row in BurstController.
void SetupT(void)
{
    Page(3, 0, 1);
    Shape(0, 8);
}

enum { kLaunch, kHeadKind, kBlade, kFlash };

struct TrailRecord {
    // One layout serves all kinds. In a head, a is the speed ramp and b the easing value; in a
    // blade they are the yaw and pitch steps per update.
    int16_t x, y, z, row, pitch, yaw, roll, fade, a, b, kind, age;
    SVector at() const { return At(x, y, z); }
    SVector angles() const { return {pitch, yaw, roll, 0}; }
};
static_assert(sizeof(TrailRecord) == 24);

// The record is zeroed first because only position, row and kind are filled in; age and fade must
// start at 0. Without a free record nothing is spawned.
void SpawnTrail(const SVector &at, int row, int kind)
{
    if (auto *p = static_cast<TrailRecord *>(Acquire())) {
        std::memset(p, 0, sizeof *p);
        p->x = at.vx, p->y = at.vy, p->z = at.vz;
        p->row = int16_t(row), p->kind = int16_t(kind);
    }
}

// Steers and moves the head by one step. Once fade is nonzero it only counts, and the head stays
// where it is.
void UpdateHead(TrailRecord *p, const Twin &tw)
{
    ++p->age;
    const SVector player = PlayerPosition();
    const int16_t from[3] = {p->x, p->y, p->z}, to[3] = {player.vx, player.vy, player.vz};
    int16_t target[3];
    FieldFx_CalculateLookAngles(from, to, target);
    // With the pitch target at 0 the head steers by yaw alone and does not dive or climb to the
    // player's height.
    target[0] = 0;
    if (p->fade != 0) {
        ++p->fade;
        return;
    }
    int16_t current[2] = {p->pitch, p->yaw};
    FieldFx_EaseAngles(target, current, p->b);
    p->pitch = current[0], p->yaw = current[1];
    if (tw.scatter) {
        const int r1 = Lumo_Rand(), r2 = Lumo_Rand();
        // The low bit of r1 picks the noise width: -256 to 255 when set, otherwise -400 to 399.
        p->yaw = int16_t(p->yaw + (r1 & 1 ? (r2 & 0x1FF) - 256 : r2 % 800 - 400));
    } else if (p->age > 2) {
        // The noise widens with age. At age 3, g is 304 and the offset lies within -152 to 151 or,
        // on the other branch, -304 to 303; at age 30 the limits are -368 to 367 and -736 to 735.
        const int r1 = Lumo_Rand(), r2 = Lumo_Rand(), g = p->age * 16 + 256;
        p->yaw = int16_t(p->yaw + (r1 & 1 ? r2 % g - g / 2 : r2 % (2 * g) - g));
    }
    // The ramp starts at 32 and stops at 60 after 14 updates. The step is its square over 16, so
    // it grows from 72 units on the first move to 225.
    if (p->a <= 59) p->a = int16_t(p->a + 2);
    SVector angles = p->angles();
    int16_t d[3];
    FieldFx_AnglesToVector(&angles, p->a * p->a / 16, d);
    // The roll is read back because FieldFx_AnglesToVector can rewrite the angles it is given.
    p->roll = angles.vz;
    p->x = int16_t(p->x + d[0]), p->y = int16_t(p->y + d[1]), p->z = int16_t(p->z + d[2]);
}

// Advances one record by kind; nonzero ends it. A launch record turns into the head on its first
// update, so the joint is sampled then and not when it was spawned.
int UpdateTrail(TrailRecord *p, const Twin &tw)
{
    SVector *history = tw.history[p->row & 1];
    switch (p->kind) {
    case kLaunch: {
        p->kind = kHeadKind, p->age = 0, p->fade = 0;
        const SVector at = roomtask::JointPoint(tw.joint, 0, 0, -250);
        p->x = at.vx, p->y = at.vy, p->z = at.vz;
        if (tw.scatter) p->row = int16_t(g_FieldFxTaskContext->counters[0]);
        // Looked up again because the scatter variant has just replaced the row; the pointer from
        // the top may belong to the other ribbon.
        history = tw.history[p->row & 1];
        const SVector look = roomtask::LookAngles();
        p->pitch = 0, p->yaw = look.vy, p->roll = look.vz;
        if (tw.scatter) p->yaw = int16_t(p->yaw + (Lumo_Rand() & 0x1FF) - 256);
        // The row is global and may still hold an earlier trail's points, so the launch passes 1
        // where the running updates pass 0.
        FieldFx_UpdatePointHistory(history, 24, &at, 1);
        p->a = 32, p->b = 512;
        SpawnTrail(at, p->row, kFlash);
        return 0;
    }
    case kHeadKind: {
        UpdateHead(p, tw);
        if (p->fade > 15) return 1;
        const SVector at = p->at();
        FieldFx_UpdatePointHistory(history, 24, &at, 0);
        // Every point is tested, not just the head, so the whole ribbon hurts, also while it
        // fades. The loop does not stop at the first contact, so several points in range mean
        // several Hit calls.
        for (int i = 0; i < 24; ++i)
            if (roomtask::PlayerWithin(history[i], tw.radius)) roomtask::Hit(63);
        if (p->fade == 0) {
            // Picks point 0, 4, 8 or 12 as the blade's origin. The random values are drawn before
            // Acquire, so the number of draws does not depend on a free record.
            const SVector &h = history[4 * (Lumo_Rand() & 3)];
            const int dx = (Lumo_Rand() & 63) - 32, dy = (Lumo_Rand() & 63) - 32;
            const int dz = (Lumo_Rand() & 63) - 32;
            const int dp = Lumo_Rand() % 200 - 100, dw = Lumo_Rand() % 200 - 100;
            const int yr = (Lumo_Rand() & 63) - 32, pr = (Lumo_Rand() & 63) - 32;
            if (auto *b = static_cast<TrailRecord *>(Acquire())) {
                *b = {int16_t(h.vx + dx),
                      int16_t(h.vy + dy),
                      int16_t(h.vz + dz),
                      p->row,
                      int16_t(p->pitch + dp),
                      int16_t(p->yaw + dw),
                      p->roll,
                      0,
                      int16_t(yr),
                      int16_t(pr),
                      kBlade,
                      0};
            }
        }
        // Starts the fade once, with a last flash at the head. Fade goes from 1 to 16 in 15
        // updates, and the test above then ends the record.
        if (Age() > 31 && p->fade == 0) {
            SpawnTrail(at, p->row, kFlash);
            p->fade = 1;
        }
        return 0;
    }
    case kBlade:
        ++p->age;
        p->pitch = int16_t(p->pitch + p->b);
        p->yaw = int16_t(p->yaw + p->a);
        return p->age > 19;
    default:
        return ++p->age >= 24;
    }
}

// Draws by kind. A launch record falls to the default and draws nothing, since its position is not
// yet set.
void DrawTrail(TrailRecord *p, const Twin &tw)
{
    const int a = p->age, age = Age();
    switch (p->kind) {
    case kHeadKind: {
        RestoreView();
        const SVector *history = tw.history[p->row & 1];
        // The texture strip swaps every ribbon_v_period frames: with a period of 3, ages 0 to 2
        // use v = 32 and ages 3 to 5 use 64.
        const int v = (age / tw.ribbon_v_period) % 2 ? 64 : 32;
        FieldFx_DrawTexturedRibbon(history, 24, 120, 0, v, 253, 31, g_FieldFxTpageTable[1],
                                   Clut(16, 0), 128, kHead, kTail, 1);
        const SVector &c = history[Lumo_Rand() & 15];
        FieldFx_DrawStarFan(&c, 400, 400, 6, nullptr, 4096, 4096, kHead, nullptr, 128, 3);
        break;
    }
    case kBlade: {
        // Reaches 0 at age 20, just as the blade ends; the intensity c / 32 falls from 128 through
        // 90 at age 10.
        const int c = rcos(a * 256 / 5);
        RestoreView();
        SetupT();
        const SVector at = p->at(), angles = p->angles();
        FieldFx_DrawRotatedQuad(&at, &angles, 510, tw.blade_width, 128 * (age & 1), 0, 128, 32,
                                roomtask::ClutRow(16, 3), kTail, kHead, c / 32, 1);
        // The sprite's own cosine reaches 0 at age 12; past that it would turn negative.
        if (a <= 12) {
            Cell(32);
            Sprite(at, nullptr, 4096, 4096, Step() * (a * 2 / 3) + 144, Clut(64, 0), 1,
                   rcos(a * 256 / 3) / 64, nullptr);
        }
        break;
    }
    case kFlash: {
        const int c = rcos(a * 128 / 3);
        Cell(32);
        const int dx = (Lumo_Rand() & 31) - 16, dy = (Lumo_Rand() & 31) - 16;
        const int dz = (Lumo_Rand() & 31) - 16;
        // The mask loops the eight cells three times over the flash's 24 updates, while the
        // position jitters by up to 16 units on each axis.
        Sprite(At(p->x + dx, p->y + dy, p->z + dz), nullptr, 4096, 4096, Step() * (a & 7) + 144,
               Clut(64, 0), 1, c / 32, nullptr);
        break;
    }
    default:
        break;
    }
}

// The callback signature has no room for a Twin, so each variant needs its own wrapper.
int SeekingTrailParticle(int phase, void *data, void *)
{
    auto *p = static_cast<TrailRecord *>(data);
    if (phase == FIELDFX_UPDATE) return UpdateTrail(p, kSeeking);
    if (phase == FIELDFX_DRAW) DrawTrail(p, kSeeking);
    return 0;
}

int ScatterTrailParticle(int phase, void *data, void *)
{
    auto *p = static_cast<TrailRecord *>(data);
    if (phase == FIELDFX_UPDATE) return UpdateTrail(p, kScatter);
    if (phase == FIELDFX_DRAW) DrawTrail(p, kScatter);
    return 0;
}

int TrailController(int phase, void *state, int (*particle)(int, void *, void *))
{
    auto *row = static_cast<int16_t *>(state);
    if (phase == FIELDFX_INIT) {
        *row = 0;
        roomtask::Acknowledge();
        return Pool(32, 24, particle);
    }
    if (phase == FIELDFX_UPDATE) {
        // The zero position is only a filler; the launch update replaces it with the joint's
        // position.
        if (Age() == 1) SpawnTrail(At(0, 0, 0), *row, kLaunch);
        return Age() >= 8 ? 2 : 0;
    }
    SetupT();
    return 0;
}

int SeekingTrailController(int phase, void *state, void *)
{
    return TrailController(phase, state, SeekingTrailParticle);
}

int ScatterTrailController(int phase, void *state, void *)
{
    return TrailController(phase, state, ScatterTrailParticle);
}

// --- the charge burst ---

struct Blade {
    int16_t pitch, yaw, roll, age, pitch_rate, yaw_rate;
};

// Blades carry angles but no position. All of them turn about the shared anchor and dim to nothing
// by age 16, when BladeCallback ends them.
void DrawBlade(Blade *p, const Twin &tw)
{
    const int c = rcos(p->age * 64);
    RestoreView();
    const SVector angles = {p->pitch, p->yaw, p->roll, 0};
    FieldFx_DrawRotatedQuad(tw.anchor, &angles, 510, tw.burst_blade_width, 128 * (Age() & 1), 0,
                            128, 32, Clut(16, 0), kBladeColour, kBladeColour, c / 32, 1);
    Sprite(*tw.anchor, nullptr, 4096, 4096, Step() * (p->age / 2) + 144, Clut(64, 0), 1, c / 64,
           nullptr);
}

int BladeCallback(int phase, void *data, const Twin &tw)
{
    auto *p = static_cast<Blade *>(data);
    if (phase == FIELDFX_UPDATE) {
        ++p->age;
        p->pitch = int16_t(p->pitch + p->pitch_rate);
        p->yaw = int16_t(p->yaw + p->yaw_rate);
        p->roll = int16_t(p->roll + 24);
        return p->age > 15;
    }
    if (phase == FIELDFX_DRAW) DrawBlade(p, tw);
    return 0;
}

int ModelBurstParticle(int phase, void *data, void *)
{
    return BladeCallback(phase, data, kSeeking);
}

int ScatterBurstParticle(int phase, void *data, void *)
{
    return BladeCallback(phase, data, kScatter);
}

// Draws the fan, ring and model at the joint and records the anchor on the way. The intensity d is
// two thirds of f after age 0, so a full ramp of 128 gives 85.
void DrawBurst(int f, const Twin &tw)
{
    const int age = Age();
    Cell(64);
    Page(3, 1, 3);
    Shape(0, 24);
    const SVector p = roomtask::JointPoint(tw.joint, 0, 0, -250);
    const int d = age != 0 ? f * 2 / 3 : f, s = rsin(age * 64 / 3);
    FieldFx_DrawStarFan(&p, 292, 292, 12, nullptr, 4096, 4096, kBurstBlue, nullptr, d, 1);
    FieldFx_DrawRingBand(&p, 200, 500, 12, nullptr, 4096, 4096, kBurstBlue, nullptr, d / 2, 1);
    *tw.anchor = p;
    RestoreView();
    uint8_t k[3];
    Sample(*tw.colours, age, k);
    if (FieldFxModel *model = *tw.model) {
        // Bits 5 and 6 of a texture page hold the semi-transparency rate; they are cleared and set
        // to rate 1, and the rest of the page value is kept.
        const uint16_t page = uint16_t((g_FieldFxTpageTable[1] & ~0x60) | (1 << 5));
        FieldFx_ModelSetTexture(page, Clut(48, 0));
        FieldFx_ModelSetSemiTrans(1);
        // The model grows from a quarter of its size to nearly half: 1024 at age 0, 1748 at age
        // 24.
        const int sc = (s / 4 + 1024);
        const SVector angles = {int16_t(rsin(age * 80) / 4), int16_t(rcos(age * 128) / 8),
                                int16_t(-8 * age), 0};
        Matrix m;
        RotMatrixYXZ(&angles, &m);
        const Vector scale = {sc, sc, sc, 0};
        ScaleMatrix(&m, &scale);
        m.t[0] = p.vx, m.t[1] = p.vy, m.t[2] = p.vz;
        // The colour calls change the model itself, so its colours are saved and put back around
        // the draw. Set must come before Scale, or it would overwrite the scaled values. The
        // backup buffer is a global, so such draws must not nest.
        FieldFx_ModelSaveColors(model, g_FieldModelColorBackup);
        FieldFx_ModelSetColors(model, k[0], k[1], k[2]);
        FieldFx_ModelScaleColors(model, d / 2);
        FieldFx_ModelDraw(model, &m);
        FieldFx_ModelRestoreColors(model, g_FieldModelColorBackup);
    }
    // The burst used a 64 cell and another page. DrawBlade sets neither, so the blades' state is
    // put back here.
    Cell(32);
    Page(3, 0, 1);
    g_FieldFxSpriteParams.depth_offset = 8;
}

// Ramps f by 8 per update, reaching 128 after 16, and asks for one new blade each time. With 16
// updates to a blade's life, old blades make way for new ones until the burst ends after age 47.
int BurstController(int phase, void *state, const Twin &tw, int (*blade)(int, void *, void *))
{
    auto *f = static_cast<int16_t *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        *f = 0;
        *tw.model = RoomFx_FindModel(0xC54A5704u);
        if (*tw.model) FieldFx_ModelScrollUv(*tw.model, 0, 0);
        SetupT();
        FieldFx_LoadRotatedClutRow(3, -1, tw.layer);
        roomtask::Sound(1444);
        return Pool(16, 16, blade);
    }
    if (phase == FIELDFX_UPDATE) {
        if (*f < 128) *f = int16_t(*f + 8);
        if (age >= 2) {
            SetupT();
            // Reuses the buffer filled on init and shifts the palette row by two more for each
            // frame of age.
            FieldFx_LoadRotatedClutRow(3, age * 2, tw.layer);
        }
        if (auto *b = static_cast<Blade *>(Acquire())) {
            const int pitch = Lumo_Rand(), yaw = Lumo_Rand(), roll = Lumo_Rand();
            const int pr = (Lumo_Rand() & 0x7F) - 64, yr = (Lumo_Rand() & 0x7F) - 64;
            *b = {int16_t(pitch), int16_t(yaw), int16_t(roll), 0, int16_t(pr), int16_t(yr)};
        }
        return age > 47;
    }
    DrawBurst(*f, tw);
    return 0;
}

int ModelBurstController(int phase, void *state, void *)
{
    return BurstController(phase, state, kSeeking, ModelBurstParticle);
}

int ScatterBurstController(int phase, void *state, void *)
{
    return BurstController(phase, state, kScatter, ScatterBurstParticle);
}

constexpr FieldFxTaskCommand kSeekingTrailScript[] = {{5, 0, 0},  {1, 6, 55}, {2, 1, 0},
                                                      {4, 46, 0}, {2, 0, 0},  {0, 0, 0}};
constexpr FieldFxTaskCommand kScatterTrailScript[] = {{5, 0, 0}, {1, 6, 56}, {2, 1, 0},  {4, 46, 0},
                                                      {1, 0, 0}, {2, 0, 0},  {4, 12, 0}, {1, 0, 1},
                                                      {2, 0, 0}, {0, 0, 0}};

} // namespace

// The trail is controller 0 and the burst controller 1, although the burst plays first; the script
// refers to them by index, so the order here must match it.
const FieldFxTaskProgram g_RoomSeekingTrailProgram = {
    {SeekingTrailController, ModelBurstController},
    {4, 4},
    RoomEffect_SeekingTrailHistory,
    kSeekingTrailScript};
const FieldFxTaskProgram g_RoomScatterTrailProgram = {
    {ScatterTrailController, ScatterBurstController},
    {4, 4},
    RoomEffect_ScatterTrailHistory,
    kScatterTrailScript};
