// The beam spark and the line burst: a line from a joint of the owner
// reaches a target on the floor, rises, pulses (striking near the target)
// and fades; the beam grows an effect model there, the line burst a flat
// glow.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_math.h"
#include "game/effects/fx_model.h"
#include "game/render/actor_shadow.h"
#include "game/render/geom_calls.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/tasks/room_programs.h"
#include "game/rooms/tasks/room_task.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

using namespace stockfx;
using roomtask::Cell;
using roomtask::Page;
using roomtask::Particle;
using roomtask::SpawnParticle;

// Runs two floor-strike effects from one state machine. The controllers pass their BeamKind to
// InitBeam and UpdateBeam, which step through reach, rise, pulse and fade and leave the line
// brightness, scale and intensity in BeamState for the draw functions. The slot entry supplies the
// target when the effect starts, and the pulse length and hit spacing while it pulses. Sparks and
// falling points live in a particle pool that InitBeam sets up, so it has to come before any
// spawn.
FieldFxModel *g_RoomBeamSparkAsset;
int16_t g_RoomBurstOrbHeading;

namespace
{

enum { kReach, kRise, kPulse, kFade };
enum { kSpark, kFalling };

struct BeamState {
    SVector start, tip, target;
    int16_t phase, counter, line, scale, intensity, cooldown;
};
// Both programs at the end of the file give 36 as a literal for this state, so a new field means
// changing them too.
static_assert(sizeof(BeamState) == 36);

// What the beam and the line burst differ in.
struct BeamKind {
    int joint, offset, sound, pool, first_divisor, falls, radius;
    int (*particle)(int, void *, void *);
    bool model;
};

const uint8_t kPointGrey[3] = {128, 128, 128};

void SetPhase(BeamState *s, int phase)
{
    // The counter restarts at 0 and UpdateBeam increments it before use, so each phase sees n
    // starting at 1.
    s->phase = int16_t(phase);
    s->counter = 0;
}

int UpdateFalling(Particle *p)
{
    ++p->timer;
    // Position moves before speed changes, so a new point keeps its height for one update if its
    // speed is 0. Y grows downwards: a value above the floor height is below the floor and is
    // clamped.
    p->y = int16_t(p->y + p->vy);
    p->vy = int16_t(p->vy + p->accel);
    if (p->y > g_RoomFloorY) p->y = int16_t(g_RoomFloorY);
    return p->timer > 31;
}

void DrawFalling(const Particle *p)
{
    RestoreView();
    const SVector at = p->at();
    // The grey fades along a quarter cosine, from 128 at timer 0 to nearly 0 at 31, the last value
    // drawn.
    FieldFx_DrawPointTile(&at, kPointGrey, rcos(p->timer * 32) / 32, 1);
}

// The spark and falling-point records of both kinds: they differ only in
// gravity, the frame base and the CLUT column.
int SparkParticle(int phase, Particle *p, int gravity, int frame, int clut_x)
{
    if (phase == FIELDFX_UPDATE) {
        if (p->kind == kFalling) return UpdateFalling(p);
        ++p->timer;
        roomtask::MoveDampBounce(p, 511, 512, gravity);
        return p->timer > 23;
    }
    if (phase != FIELDFX_DRAW) return 0;
    if (p->kind == kFalling) {
        DrawFalling(p);
        return 0;
    }
    // The spark swells from 4096 (full size) towards 6144 over its 24 updates, and t / 6 steps it
    // through four animation frames.
    const int t = p->timer, s = rsin(t * 1024 / 24) / 2 + 4096;
    Sprite(p->at(), nullptr, s, s, Step() * (t / 6) + frame, Clut(clut_x, 0), 1,
           rcos(t * 1204 / 24) / 128 + 40, nullptr);
    return 0;
}

int BeamBounceParticle(int phase, void *data, void *)
{
    return SparkParticle(phase, static_cast<Particle *>(data), -3, 128, 48);
}

int LineBurstParticle(int phase, void *data, void *)
{
    return SparkParticle(phase, static_cast<Particle *>(data), -1, 200, 16);
}

// The kinds share all their logic; the beam reaches wider (600 against 260), uses more particles
// and alone has a model.
const BeamKind kBeam = {31, -100, 1418, 32, 128, 22, 600, BeamBounceParticle, true};
const BeamKind kLine = {19, -120, 1403, 24, 256, 12, 260, LineBurstParticle, false};

void CommonSetup(void)
{
    Cell(32);
    Page(3, 0, 1);
    Shape(0, 8);
}

int InitBeam(BeamState *s, const RoomLibSlotEntry *entry, const BeamKind &k)
{
    SetPhase(s, kReach);
    s->scale = s->intensity = s->cooldown = 0;
    s->line = 0;
    // Without an entry the target falls back to the room origin, at floor height.
    s->target = entry ? At(entry->x, g_RoomFloorY, entry->z) : At(0, g_RoomFloorY, 0);
    if (k.model) {
        g_RoomBeamSparkAsset = RoomFx_FindModel(0xC5485704u);
        // A missing model is tolerated: DrawBeam tests the pointer, while the line, the particles
        // and the hit test carry on.
        if (g_RoomBeamSparkAsset) FieldFx_ModelScrollUv(g_RoomBeamSparkAsset, 0, 0);
    }
    roomtask::Sound(k.sound);
    roomtask::Acknowledge();
    return Pool(k.pool, 20, k.particle);
}

// The two records of the first update start from the joint; the falling
// point's acceleration is 0, so it hovers at the start height.
void FirstRecords(const BeamState *s, int e, const BeamKind &k)
{
    // The divisor sets the speed: 4096 / 128 gives the beam 32 units an update, 4096 / 256 gives
    // the line burst 16.
    const int vx = rcos(e) / k.first_divisor, vz = rsin(e) / k.first_divisor;
    SpawnParticle(s->start, vx, 0, vz, kSpark);
    // Spawning can yield no particle, so the result is tested before use.
    if (Particle *p = SpawnParticle(s->start, vx, 0, vz, kFalling)) p->accel = 0;
}

int UpdateBeam(BeamState *s, const RoomLibSlotEntry *entry, const BeamKind &k)
{
    // Read again on every update, so the line's near end follows the joint as the owner moves.
    s->start = roomtask::JointPoint(k.joint, 0, 0, k.offset);
    // Turns the yaw into an angle for cosine on x and sine on z: yaw 0 gives 1024, which points
    // along +z.
    const int e = 1024 - roomtask::LookYaw();
    const int first = s->counter == 0;
    const int n = ++s->counter;
    switch (s->phase) {
    case kReach: {
        if (first && s->phase == kReach) FirstRecords(s, e, k);
        // f is the weight of the start point. It falls from 4096 towards 0 along a cosine: about
        // 2896 at n = 3, and 0 at n = 6, which puts the tip exactly on the target.
        const int f = rcos(n * 1024 / 6);
        LoadAverageShort12(&s->start, &s->target, f, 4096 - f, &s->tip);
        s->line = int16_t(128 - (16 * n) / 3);
        if (n >= 6) {
            SetPhase(s, kRise);
            for (int i = 0; i < 8; ++i) {
                // Steps of 512 spread the eight sparks evenly round a full turn of 4096.
                const int dir = e + 512 * i;
                const int speed = k.model ? (Lumo_Rand() & 31) | 32 : (Lumo_Rand() & 7) + 20;
                SpawnParticle(s->target, speed * rcos(dir) / 4096, 0, speed * rsin(dir) / 4096,
                              kSpark);
            }
            // Tested only on arrival: a target off the floor still gets its line and ring of
            // sparks, but the effect ends before it rises or can hit.
            if (!RoomFx_OnFloor(s->target.vx, s->target.vz)) return 1;
        }
        return 0;
    }
    case kRise:
        s->line = int16_t(rcos(n * 1024 / 6) / 128 + 64);
        s->tip = s->target;
        // Grows past full size on purpose of the curve: at n = 6 it is 4096 + 2048 = 6144, which
        // the pulse phase brings back down.
        s->scale = int16_t(rsin(n * 1024 / 6) + 2048);
        s->intensity = 128;
        if (n >= 6) {
            SetPhase(s, kPulse);
            // Zero makes DrawLine return early, so the line is gone from here on and falling
            // points take its place.
            s->line = 0;
            for (int i = 0; i < k.falls; ++i) {
                const int r = Lumo_Rand() & 4095;
                SVector at;
                // r picks a random spot between start and target, and the random acceleration of 1
                // to 4 makes the points drop at different rates.
                LoadAverageShort12(&s->start, &s->target, 4096 - r, r, &at);
                if (Particle *p = SpawnParticle(at, 0, 0, 0, kFalling))
                    p->accel = int16_t((Lumo_Rand() & 3) + 1);
            }
        }
        return 0;
    // The intensity makes four full swings over the pulse, between 96 and 160: with a = 64, n = 4
    // gives sin(1024) and so 160. Without an entry the length is 0 and the phase lasts a single
    // update, in which a hit is still possible.
    case kPulse: {
        const int a = entry ? entry->value_a : 0, b = entry ? entry->value_b : 0;
        // Settles the overshoot of the rise in two updates: 6144, 5120, 4096.
        if (s->scale > 4096) s->scale = int16_t(s->scale - 1024);
        // A pulse length of 0 reads sin(0).
        s->intensity = int16_t(rsin(div0(n * 16384, a)) / 128 + 128);
        // Counted down before the test, so b is the distance between hits: with b = 10, a hit on
        // update 1 allows the next on update 11. Both 0 and 1 allow a hit on every update.
        if (s->cooldown != 0) --s->cooldown;
        if (roomtask::PlayerWithin(s->target, k.radius) && s->cooldown == 0) {
            roomtask::Hit(25);
            s->cooldown = int16_t(b);
        }
        if (n >= a) SetPhase(s, kFade);
        return 0;
    }
    default:
        // Scale and intensity follow a quarter cosine and both reach 0 at n = 32, the update that
        // ends the effect.
        s->scale = int16_t(rcos(n * 32));
        s->intensity = int16_t(rcos(n * 32) / 32);
        return n > 31;
    }
}

// The flat line from the start to the tip: 32 bytes taken whether or not
// it is linked, linked at the start point's depth without offset.
void DrawLine(const BeamState *s)
{
    RestoreView();
    if (s->line == 0) return;
    auto *line = static_cast<LineF2 *>(FieldFx_ReservePackets(sizeof(LineF2)));
    if (!line) return;
    const uint8_t i = uint8_t(s->line & 0xFF);
    SetLineF2(line);
    line->r0 = line->g0 = line->b0 = i;
    int32_t p, flag, xy;
    // The screen position comes back packed, x in the low half and y in the high half; the return
    // value is the ordering depth.
    const int32_t slot = RotTransPers(&s->start, &xy, &p, &flag);
    line->x0 = int16_t(xy & 0xFFFF), line->y0 = int16_t(xy >> 16);
    RotTransPers(&s->tip, &xy, &p, &flag);
    line->x1 = int16_t(xy & 0xFFFF), line->y1 = int16_t(xy >> 16);
    if (slot < 1 || slot > 4095) return;
    FieldFx_LinkBlendedPacket(FieldFx_OrderingEntry(uint32_t(slot)), line, 1);
}

void DrawBeam(const BeamState *s)
{
    DrawLine(s);
    if (s->intensity != 0 && g_RoomBeamSparkAsset) {
        RestoreView();
        // Bits 5 and 6 of a texture page select the blend mode; they are cleared and set to 1,
        // which adds the model to the background.
        const uint16_t page = uint16_t((g_FieldFxTpageTable[1] & ~0x60) | (1 << 5));
        FieldFx_ModelSetTexture(page, GetClut(64, g_FieldFxPaletteTable[3]));
        FieldFx_ModelSetSemiTrans(1);
        // The model is drawn at one and a half times the state's scale, so 4096 becomes 6144.
        const int k = 3 * s->scale / 2;
        const Matrix m = ModelMatrix(0, 0, 0, k, k, k, s->target);
        // Scaling changes the model's own colours, so they are saved first and restored after
        // drawing; otherwise each frame would dim the result of the last.
        FieldFx_ModelSaveColors(g_RoomBeamSparkAsset, g_FieldModelColorBackup);
        FieldFx_ModelScaleColors(g_RoomBeamSparkAsset, s->intensity / 2);
        FieldFx_ModelDraw(g_RoomBeamSparkAsset, &m);
        FieldFx_ModelRestoreColors(g_RoomBeamSparkAsset, g_FieldModelColorBackup);
    }
    // Done on every draw, with or without a model: SparkParticle sets no cell, page or shape of
    // its own.
    CommonSetup();
}

void DrawLineBurst(const BeamState *s)
{
    DrawLine(s);
    if (s->intensity != 0) {
        Cell(32);
        Page(4, 0, 1);
        Shape(5, 0);
        // A quarter turn about x lays the glow flat on the floor.
        const SVector flat = World(1024, 0, 0);
        Sprite(s->target, &flat, s->scale, s->scale, 0, Clut(0, 0), 1, s->intensity / 2, nullptr);
    }
    // Replaces the glow's settings with 16-unit cells, again even when no glow was drawn.
    Cell(16);
    Page(2, 0, 1);
    Shape(0, 8);
}

int BeamSparkController(int phase, void *state, void *shared)
{
    auto *s = static_cast<BeamState *>(state);
    const auto *entry = static_cast<const RoomLibSlotEntry *>(shared);
    if (phase == FIELDFX_INIT) return InitBeam(s, entry, kBeam);
    if (phase == FIELDFX_UPDATE) return UpdateBeam(s, entry, kBeam);
    // Any phase other than init and update is taken as a draw.
    DrawBeam(s);
    return 0;
}

int LineBurstController(int phase, void *state, void *shared)
{
    auto *s = static_cast<BeamState *>(state);
    const auto *entry = static_cast<const RoomLibSlotEntry *>(shared);
    if (phase == FIELDFX_INIT) return InitBeam(s, entry, kLine);
    if (phase == FIELDFX_UPDATE) return UpdateBeam(s, entry, kLine);
    DrawLineBurst(s);
    return 0;
}

constexpr FieldFxTaskCommand kBeamSparkScript[] = {{5, 0, 0}, {1, 6, 45}, {4, 46, 0},
                                                   {2, 0, 0}, {4, 8, 0},  {0, 0, 0}};
constexpr FieldFxTaskCommand kLineBurstScript[] = {
    {5, 0, 0}, {1, 6, 51}, {4, 29, 0}, {2, 0, 0}, {0, 0, 0}};

} // namespace

const FieldFxTaskProgram g_RoomBeamSparkProgram = {
    {BeamSparkController}, {36}, RoomLib_SlotSet, kBeamSparkScript};
const FieldFxTaskProgram g_RoomLineBurstProgram = {
    {LineBurstController}, {36}, RoomLib_SlotSet, kLineBurstScript};

void RoomLib_SlotTableReset(void)
{
    for (RoomLibSlotEntry &e : RoomLib_SlotTable)
        e = {};
}

void RoomEffect_BurstBeamReset(void)
{
    g_RoomScriptArg = 0;
    g_RoomBurstOrbHeading = 0;
    // With the pointer cleared, DrawBeam skips the model until InitBeam has looked it up again.
    g_RoomBeamSparkAsset = nullptr;
    RoomLib_SlotTableReset();
    g_RoomSparkCapture = {};
}
