// The effect-sequence class.
#include "game/rooms/slots/room_effect_sequence.h"

#include "game/effects/fx_owner.h"
#include "game/effects/fx_script.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/lib/room_fx.h"
#include "game/rooms/lib/room_lib.h"
#include "game/runtime/loading/asset.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

#include <algorithm>

namespace
{

// Slot 0's data. InitSprites publishes it as the script context, and the handlers of the other
// types reach the owner and the preset through Ctx(), so slot 0 has to be initialised before they
// run.
struct Context {
    FieldActor *owner;
    Matrix matrix;
    int32_t preset;
};

// kFloorGlowHeight replaces g_RoomFloorY for type 4 glows; types 1 to 3 lay their floor glow at
// the room's own floor height.
enum { kModelKey = 0x498704, kRaisedJoint = 13, kFloorGlowHeight = -1111 };

const FieldFxColorRamp g_EffectSequenceLimeGlowRamp[] = {
    {190, 180, 0, 5}, {200, 100, 10, 25}, {80, 40, 20, 255}};
const FieldFxColorRamp g_EffectSequenceAmberGlowRamp[] = {
    {180, 255, 0, 10}, {160, 200, 10, 25}, {80, 40, 20, 255}};

// Declared ahead because Start needs the tables, while the tables name handlers that are defined
// further down.
const uint16_t *Sizes();
const FieldFxSlotHandler *Inits();

Context *Ctx()
{
    return static_cast<Context *>(FieldFx_GetScriptContext());
}

// n must not be zero, since the modulo divides by it; the result stays below n.
int Rand(int n)
{
    return Lumo_Rand() % n;
}

// Fills the table places where a type has nothing to do: type 0 draws nothing, and type 5 needs
// neither init nor update.
void Nop(PmInstance *, FieldFxScriptSlot *, void *) {}

void InitSprites(PmInstance *instance, FieldFxScriptSlot *, void *data)
{
    auto *c = static_cast<Context *>(data);
    FieldFx_SetScriptContext(c);
    c->owner = instance->owner;
    c->matrix = RoomFx_Joint(instance->owner, 0);
    c->preset = Asset_SearchByKeyType(14);
    g_EffectSequenceModel = RoomFx_FindModel(kModelKey);
    const int64_t mode = *FieldFx_VarPtr(0);
    // Configure takes the mode from arg_a on each update, so variable 0 counts only at this
    // moment.
    instance->arg_a = uint8_t(mode);
    const int16_t bias = mode == 2 || mode == 5 ? -100 : 1;
    // The records are globals shared by all the glows. Only the fixed set-up is made here; the
    // draw handlers write the changing parts, such as intensity, again before each use.
    g_EffectSequenceGlowSprite = RoomFx_Record(128, 64, 32, 0, 0, bias, 128);
    g_EffectSequenceGlowSpriteSecondary = RoomFx_Record(128, 64, 32, 128, 3, -100, 128);
    g_EffectSequenceFinalGlowSprite = RoomFx_Record(144, 144, 144, 8, 2, 2, 128);
    g_EffectSequenceSparkleSprite = RoomFx_Record(128, 32, 16, 0, 0, 2, 128);
}

// Registers 1 and 2 carry the arguments to the init handler, which reads them back in InitGlow or
// InitVariantD. Each start overwrites them, so they are set right before the slot is started.
void Start(PmInstance *instance, int type, int reg1, int reg2)
{
    *FieldFx_RegPtr(1) = reg1;
    *FieldFx_RegPtr(2) = reg2;
    FieldFx_StartSlot(instance, type, Sizes(), Inits());
}

void StartAll(PmInstance *instance, int type, const int *values, int n, int reg2)
{
    for (int i = 0; i < n; ++i)
        Start(instance, type, values[i], reg2);
}

// Modes 2 and 5 use this: six puffs, one model and eight type 4 glows of different scales around
// one point. The glows get 0 in register 2, and SharedSteps neither fades nor hides a glow whose
// countdown is 0, so they stay at intensity 128.
void ModelSet(PmInstance *instance, const int (&scales)[8])
{
    for (int i = 0; i < 6; ++i)
        Start(instance, 6, 0, 0);
    Start(instance, 5, 0, 0);
    StartAll(instance, 4, scales, 8, 0);
}

// Update handler of slot 0. Modes 0 and 1 spread their starts over the slot's age; the other modes
// start everything at age 0.
void Configure(PmInstance *instance, FieldFxScriptSlot *slot, void *)
{
    static constexpr int kMode0Joints[14] = {0, 10, 8, 15, 4, 18, 2, 9, 3, 19, 20, 22, 12, 17};
    static constexpr int kMode1Joints[6] = {5, 6, 5, 6, 5, 6};
    static constexpr int kMode1Frames[6] = {80, 80, 40, 40, 20, 20};
    static constexpr int kMode2Scales[8] = {800, 700, 600, 500, 300, 300, 200, 100};
    static constexpr int kMode3Joints[16] = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 0, 2, 4, 6, 8};
    // Ten of these joints appear twice and so carry two glows each; the random steps in the update
    // and draw handlers let the two differ.
    static constexpr int kMode4Joints[23] = {2, 4, 6, 8,  10, 12, 14, 16, 17, 18, 20, 22,
                                             4, 6, 8, 10, 12, 14, 16, 17, 18, 20, 21};
    static constexpr int kMode5Scales[8] = {1000, 800, 600, 500, 400, 300, 200, 100};
    const int age = slot->age;
    switch (instance->arg_a) {
    case 0:
        // One joint every 10 frames, from age 0 to 130; age 30, for example, starts joint 15. The
        // -1 makes the glow endless.
        if (age % 10 == 0 && age / 10 < 14) Start(instance, 1, kMode0Joints[age / 10], -1);
        break;
    case 1:
        // Six starts at ages 0, 3, 6, 9, 12 and 15, alternating between joints 5 and 6. Later
        // glows get shorter countdowns: 80, then 40, then 20 frames.
        if (age % 3 == 0 && age / 3 < 6)
            Start(instance, 1, kMode1Joints[age / 3], kMode1Frames[age / 3]);
        break;
    case 2:
        if (age == 0) ModelSet(instance, kMode2Scales);
        break;
    case 3:
        if (age == 0) StartAll(instance, 3, kMode3Joints, 16, -1);
        break;
    case 4:
        if (age == 0) StartAll(instance, 2, kMode4Joints, 23, -1);
        break;
    case 5:
        if (age == 0) ModelSet(instance, kMode5Scales);
        break;
    default:
        break;
    }
    if (FieldFx_IsLastSlotHalted()) slot->state = FXSLOT_DYING;
}

// Stops a fade at exactly 0. The puff restarts test for brightness == 0, so a puff going from 1 to
// -3 would otherwise never start again.
int16_t Clamp0(int v)
{
    return int16_t(std::max(0, v));
}

Matrix Joint(int joint)
{
    return RoomFx_Joint(Ctx()->owner, joint);
}

// Joint 13's translation plus its rotation applied to (0, -240, 0).
void Anchor(int16_t out[3])
{
    const Matrix j = Joint(kRaisedJoint);
    int32_t d[3];
    // The offset is given in the joint's own frame, so the point swings around the joint as the
    // monster moves instead of staying straight above it.
    RoomFx_Rotate(j, 0, -240, 0, d);
    for (int a = 0; a < 3; ++a)
        out[a] = int16_t(j.t[a] + d[a]);
}

// Moves the sparkle up, as smaller y is higher. At zero frames it does nothing, so a finished
// sparkle rests until SparkleRestart.
void SparkleStep(RoomSequenceGlow *g, int rise)
{
    if (g->sparkle_frames <= 0) return;
    g->sparkle_intensity = int16_t(g->sparkle_intensity - 8);
    --g->sparkle_frames;
    g->sparkle[1] = int16_t(g->sparkle[1] - rise);
}

void SparkleRestart(RoomSequenceGlow *g, const int16_t at[3], int rise)
{
    std::copy(at, at + 3, g->sparkle);
    g->sparkle_intensity = 255;
    g->sparkle_frames = 20;
    // The first step is taken at once, so a new sparkle is first drawn at intensity 247 with 19
    // frames left. Its last visible frame has intensity 255 - 19 * 8 = 103; it ends by its frame
    // count and not by going dark.
    SparkleStep(g, rise);
}

// The steps common to types 1 to 4, run first in each of their updates. The countdown in register
// 2 picks the behaviour: -1 fades in and lasts, a positive value fades out and hides the glow, 0
// leaves it steady.
void SharedSteps(RoomSequenceGlow *g)
{
    g->frame = int16_t((g->frame + 1) % 4);
    if (g->ramp_time < 200) ++g->ramp_time;
    // Hiding only stops the drawing; the slot itself goes on updating.
    if (g->countdown > 0 && --g->countdown == 0) g->visible = 0;
    // An endless glow climbs from 0 to 128 in 16 updates. A countdown of 80 holds 128 until 31 is
    // left, then loses 4 per update down to 4 and is hidden on the next. A countdown of 20 starts
    // inside the fade, so it has only come down to 52 when it is hidden.
    if (g->countdown == -1)
        g->intensity = int16_t(std::min(128, g->intensity + 8));
    else if (g->countdown >= 1 && g->countdown <= 31)
        g->intensity = Clamp0(g->intensity - 4);
}

void MovePuff(RoomSequenceGlow *g)
{
    for (int a = 0; a < 3; ++a)
        g->puff[a] = int16_t(g->puff[a] + g->puff_velocity[a]);
}

void JointAt(int joint, int16_t out[3])
{
    const Matrix j = Joint(joint);
    for (int a = 0; a < 3; ++a)
        out[a] = int16_t(j.t[a]);
}

// A new sparkle at the glow's joint when `restart`, else the last one rises on.
void SparkleTick(RoomSequenceGlow *g, bool restart, int rise)
{
    // Either way the sparkle moves exactly one step per update, because SparkleRestart includes a
    // step of its own.
    if (!restart) return SparkleStep(g, rise);
    int16_t at[3];
    JointAt(g->joint, at);
    SparkleRestart(g, at, rise);
}

// The glow's size wobble: shrinks while at `ceiling` or above, else grows
// and, past `settle`, shrinks again.
void WobbleScale(RoomSequenceGlow *g, int ceiling, int down, int up, int settle)
{
    // With the type 1 values (1000, 30, 50, 500) a glow below 1000 grows by at most 49 per update,
    // and past 500 also loses up to 29. It therefore swells fast from 0 and then creeps upward
    // unevenly, and it cannot pass 999 + 49 = 1048.
    if (g->scale >= ceiling) {
        g->scale = int16_t(g->scale - Rand(down));
    } else {
        g->scale = int16_t(g->scale + Rand(up));
        if (g->scale > settle) g->scale = int16_t(g->scale - Rand(down));
    }
}

// Takes the joint from register 1 and the countdown from register 2. Endless glows start dark,
// since SharedSteps brightens them; the others start at the full 128. With endless_dark an endless
// glow also grows from scale 0, otherwise it has its full scale from the start.
void InitGlow(RoomSequenceGlow *g, int scale, bool endless_dark)
{
    *g = RoomSequenceGlow{};
    g->joint = int16_t(*FieldFx_RegPtr(1));
    g->countdown = int16_t(*FieldFx_RegPtr(2));
    g->visible = 1;
    const bool endless = g->countdown == -1;
    g->intensity = int16_t(endless ? 0 : 128);
    g->scale = int16_t(endless && endless_dark ? 0 : scale);
}

void InitVariant38(PmInstance *, FieldFxScriptSlot *, void *data)
{
    InitGlow(static_cast<RoomSequenceGlow *>(data), 56, true);
}

void InitVariant38Pulse(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    InitGlow(g, 56, true);
    // Spreads out the first puffs of glows started on the same frame: the update begins a new puff
    // once this has faded to 0, at once for 0 and after ten updates for 37.
    g->puff_brightness = int16_t(Rand(40));
}

void InitVariant290(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    InitGlow(g, 656, false);
    g->puff_brightness = int16_t(Rand(40));
}

// Here register 1 holds a scale and not a joint, as the joint is fixed. base_scale keeps the
// starting value as the lower limit for UpdateTransformedSparkle.
void InitVariantD(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    *g = RoomSequenceGlow{};
    g->joint = kRaisedJoint;
    g->base_scale = g->scale = int16_t(*FieldFx_RegPtr(1));
    g->countdown = int16_t(*FieldFx_RegPtr(2));
    g->visible = 1;
    g->intensity = 128;
    g->puff_brightness = int16_t(Rand(40));
}

void UpdatePairedSprite(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    SharedSteps(g);
    // A puff lives 30 frames. After its 29 fading steps the brightness is 124 - 29 * 4 = 8 and the
    // size 210 + 29 * 60 = 1950, and then it starts again at the joint.
    if (slot->age % 30 == 0) {
        JointAt(g->joint, g->puff);
        g->puff[1] = int16_t(g->puff[1] - 5);
        g->puff_velocity[0] = g->puff_velocity[2] = 0;
        g->puff_velocity[1] = -5;
        g->puff_size = 210;
        g->puff_brightness = 124;
    } else {
        MovePuff(g);
        g->puff_size = int16_t(g->puff_size + 60);
        g->puff_brightness = Clamp0(g->puff_brightness - 4);
    }
    const int rise = Rand(20) + 5;
    // The sparkle started at age 0 is over before DrawSparkle begins to show any at age 91, so the
    // first one seen is that of age 300.
    SparkleTick(g, slot->age % 300 == 0, rise);
    WobbleScale(g, 1000, 30, 50, 500);
}

void UpdatePairedSpriteBurst(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    SharedSteps(g);
    // The random brightness also sets the lifetime: at 4 per update, 40 lasts 10 updates and 127
    // lasts 32. This keeps the puffs of different joints out of step.
    if (g->puff_brightness == 0) {
        JointAt(g->joint, g->puff);
        g->puff_velocity[0] = g->puff_velocity[2] = 0;
        g->puff_velocity[1] = -8;
        g->puff_size = 150;
        g->puff_brightness = int16_t(Rand(88) + 40);
    }
    MovePuff(g);
    g->puff_brightness = Clamp0(g->puff_brightness - 4);
    g->puff_size = int16_t(g->puff_size + Rand(30) + 50);
    // Drawn into a local first: C++ does not fix the order in which arguments are evaluated, and
    // the restart test below takes from the same random sequence.
    const int rise = Rand(5) + 2;
    SparkleTick(g, Rand(200) == 0, rise);
    WobbleScale(g, 500, 15, 20, 400);
}

void UpdateSparkleHeight(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    SharedSteps(g);
    const int rise = Rand(20) + 10;
    SparkleTick(g, Rand(200) == 0, rise);
    // Up to age 30 the glow swells from 656 and can reach 1299 + 59 = 1358 at most. After that it
    // shrinks by up to 19 per update until it rests at about 500.
    if (slot->age < 31) {
        WobbleScale(g, 1300, 40, 60, 1100);
    } else {
        g->scale = int16_t(g->scale - Rand(20) + Rand(2));
        if (g->scale < 500) g->scale = 500;
    }
}

void UpdateTransformedSparkle(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    SharedSteps(g);
    const int rise = Rand(20) + 10;
    if (Rand(400) == 0) {
        int16_t at[3];
        Anchor(at);
        // Scatters each new sparkle by -30 to 29 around the anchor in x and z.
        at[0] = int16_t(at[0] + Rand(60) - 30);
        at[2] = int16_t(at[2] + Rand(60) - 30);
        SparkleRestart(g, at, rise);
    } else {
        SparkleStep(g, rise);
    }
    // A random walk of -15 to 14 per update that cannot fall below base_scale, so glows of
    // different base scales stay nested. The explicit int is needed because the two arguments have
    // different types.
    g->scale = int16_t(std::max<int>(g->base_scale, g->scale + Rand(30) - 15));
}

void Sprites()
{
    RoomFx_Sprites(Ctx()->preset, 32, 32, 16, 2);
}

// Writes the intensity into the shared record just before drawing. The lower limit matters because
// a negative value would turn into a huge one in the unsigned field.
void Draw(FieldFxGlowSprite *rec, int sx, int sy, int sz, int32_t x, int32_t y, int32_t z,
          int intensity, int facing, const Matrix &rotation = RoomFx_Identity())
{
    rec->intensity = uint16_t(std::max(0, intensity));
    RoomFx_Glow(rec, rotation, sx, sy, sz, x, y, z, facing);
}

void DrawSparkle(const RoomSequenceGlow *g, FieldFxScriptSlot *slot, int sx, int sy, int sz)
{
    // Sparkles run from the start but stay unseen for the slot's first 90 frames.
    if (slot->age < 91 || g->sparkle_frames <= 0) return;
    Draw(&g_EffectSequenceSparkleSprite, sx, sy, sz, g->sparkle[0], g->sparkle[1], g->sparkle[2],
         g->sparkle_intensity, 0);
}

void DrawPuff(const RoomSequenceGlow *g, int sx, int s)
{
    // The blend mode is not put back here, so the glows that need the mode set by Sprites() are
    // drawn before the puff.
    FieldFx_SetSpriteBlendMode(3);
    Draw(&g_EffectSequenceFinalGlowSprite, sx, s, s, g->puff[0], g->puff[1], g->puff[2],
         g->puff_brightness, 1);
}

void Colour(FieldFxGlowSprite *rec, const RoomSequenceGlow *g, bool amber)
{
    RoomFx_RampColour(rec, amber ? g_EffectSequenceAmberGlowRamp : g_EffectSequenceLimeGlowRamp,
                      uint32_t(g->ramp_time));
}

void FloorGlow(FieldFxGlowSprite *rec, const RoomSequenceGlow *g, int sx, int sy, int sz, int32_t x,
               int32_t y, int32_t z)
{
    // This leaves cell 8 in the shared record. The body glow therefore sets its own cell before
    // each draw and has to come before the floor glow.
    rec->cell = 8;
    Draw(rec, sx, sy, sz, x, y, z, g->intensity / 4, 0, RoomFx_RotX(1024));
}

void DrawVariant38(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    if (!g->visible) return;
    const Matrix j = Joint(g->joint);
    const int s = g->scale;
    FieldFxGlowSprite *rec = &g_EffectSequenceGlowSprite;
    Sprites();
    // Endless glows are lime and those with a countdown amber, so mode 0 shows lime and mode 1
    // amber.
    Colour(rec, g, g->countdown != -1);
    rec->cell = uint8_t(g->frame * 2);
    Draw(rec, s, s, s, j.t[0], j.t[1] - 100, j.t[2], g->intensity, 1);
    FloorGlow(rec, g, s, s, s, j.t[0], g_RoomFloorY, j.t[2]);
    DrawSparkle(g, slot, 150, 300, 300);
    // The puff of the first 30 frames is skipped; drawing begins with the one started at age 30.
    if (slot->age >= 31) DrawPuff(g, g->puff_size / 2, g->puff_size);
}

void DrawVariant38Pulse(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    if (!g->visible) return;
    const Matrix j = Joint(g->joint);
    const int s = g->scale;
    FieldFxGlowSprite *rec = &g_EffectSequenceGlowSprite;
    Sprites();
    Colour(rec, g, g->countdown != -1);
    rec->cell = uint8_t(g->frame * 2);
    // A fresh shake of -10 to 9 on each draw. It is not stored, so it cannot build up, and the
    // floor glow below stays still.
    const int dx = Rand(20) - 10, dz = Rand(20) - 10;
    Draw(rec, s, s / 2, s, j.t[0] + dx, j.t[1], j.t[2] + dz, g->intensity / 2, 1);
    FloorGlow(rec, g, 2 * s, s, 2 * s, j.t[0], g_RoomFloorY, j.t[2]);
    if (slot->age > 90) DrawSparkle(g, slot, 70, 120, 70);
    DrawPuff(g, g->puff_size, g->puff_size);
}

void DrawVariant290(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    if (!g->visible) return;
    const Matrix j = Joint(g->joint);
    const int s = g->scale;
    FieldFxGlowSprite *rec = &g_EffectSequenceGlowSprite;
    Sprites();
    Colour(rec, g, true);
    rec->cell = uint8_t(g->frame * 2);
    const int dx = Rand(20) - 10, dz = Rand(20) - 10;
    Draw(rec, s, s, s, j.t[0] + dx, j.t[1], j.t[2] + dz, g->intensity, 1);
    FloorGlow(rec, g, 2 * s, s, 4 * s, j.t[0], g_RoomFloorY, j.t[2]);
    if (slot->age > 90) DrawSparkle(g, slot, 70, 120, 70);
}

void DrawVariantD(PmInstance *, FieldFxScriptSlot *slot, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    if (!g->visible) return;
    int16_t at[3];
    Anchor(at);
    const int s = g->scale;
    FieldFxGlowSprite *rec = &g_EffectSequenceGlowSpriteSecondary;
    Sprites();
    Colour(rec, g, true);
    rec->cell = uint8_t(g->frame * 2);
    const int dx = Rand(20) - 10, dz = Rand(20) - 10;
    // The lift comes from base_scale and not from the wobbling scale, so the height stays steady:
    // 800 is raised by 50, 100 by 6.
    Draw(rec, 3 * (s / 4), s, 3 * (s / 4), at[0] + dx, at[1] - g->base_scale / 16, at[2] + dz,
         g->intensity, 1);
    FloorGlow(rec, g, s, s, s, at[0], kFloorGlowHeight, at[2]);
    if (slot->age > 90) DrawSparkle(g, slot, 70, 120, 70);
}

void DrawEffectGlow(PmInstance *, FieldFxScriptSlot *, void *)
{
    const Matrix j = Joint(kRaisedJoint);
    Matrix m = RoomFx_Scaled(j, 5000, 3096, 5000);
    int32_t d[3];
    RoomFx_Rotate(j, 0, -240, 0, d);
    // Replaces the translation after scaling. The offset was rotated with the unscaled joint
    // matrix, so the model's scale does not stretch it, and the model sits on the same point as
    // Anchor().
    for (int a = 0; a < 3; ++a)
        m.t[a] = j.t[a] + d[a];
    RoomFx_DrawModel(g_EffectSequenceModel, m, -10, GetTPage(0, 1, 832, 256), GetClut(16, 471), 0,
                     128);
}

// Only the puff fields are set and the rest of the slot data is left as it was, so the type 6
// handlers must not read any other field.
void SpawnDriftingEffect(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    Anchor(g->puff);
    g->puff_velocity[0] = g->puff_velocity[2] = 0;
    g->puff_velocity[1] = -8;
    g->puff_size = 150;
    // 80 to 159, which fades in 20 to 40 updates, so the six puffs started together soon drift
    // apart.
    g->puff_brightness = int16_t(Rand(80) + 80);
}

void UpdateDriftingEffect(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    if (g->puff_brightness == 0) {
        // Starts again 30 units below the anchor. The velocity needs no reset, since nothing
        // changes it after the init.
        Anchor(g->puff);
        g->puff[1] = int16_t(g->puff[1] + 30);
        g->puff_brightness = int16_t(Rand(88) + 40);
    }
    MovePuff(g);
    g->puff_brightness = Clamp0(g->puff_brightness - 4);
    g->puff_size = int16_t(g->puff_size + Rand(30) + 50);
}

void DrawScaledEffect(PmInstance *, FieldFxScriptSlot *, void *data)
{
    auto *g = static_cast<RoomSequenceGlow *>(data);
    Sprites();
    // The value stays in the shared record. Types 1 and 2 draw their puffs with it too, but modes
    // 2 and 5, which start type 6, start neither of them.
    g_EffectSequenceFinalGlowSprite.depth_bias = -101;
    // Divides before multiplying, so a size of 150 gives 3 * 37 = 111.
    const int s = 3 * (g->puff_size / 4);
    DrawPuff(g, s, s);
}

// The slot type is the index into this list, the draw and update lists and the size table. A new
// type needs an entry at the same place in all four, before the end marks.
const FieldFxSlotHandler g_RoomEffectSequenceInitList[] = {
    InitSprites,  InitVariant38, InitVariant38Pulse,  InitVariant290,
    InitVariantD, Nop,           SpawnDriftingEffect, FieldFx_ListEnd()};
const FieldFxSlotHandler g_RoomEffectSequenceDrawList[] = {
    Nop,          DrawVariant38,  DrawVariant38Pulse, DrawVariant290,
    DrawVariantD, DrawEffectGlow, DrawScaledEffect,   FieldFx_ListEnd()};
const FieldFxSlotHandler g_RoomEffectSequenceUpdateList[] = {Configure,
                                                             UpdatePairedSprite,
                                                             UpdatePairedSpriteBurst,
                                                             UpdateSparkleHeight,
                                                             UpdateTransformedSparkle,
                                                             Nop,
                                                             UpdateDriftingEffect,
                                                             FieldFx_ListEnd()};
constexpr uint16_t g_RoomEffectSequenceSizes[] = {48, 56, 56, 56, 56, 56, 56, 0xFFFF};
// Guards the byte counts above: a struct that outgrows its entry would write past its slot data.
static_assert(sizeof(Context) <= 48 && sizeof(RoomSequenceGlow) <= 56);

const uint16_t *Sizes()
{
    return g_RoomEffectSequenceSizes;
}

const FieldFxSlotHandler *Inits()
{
    return g_RoomEffectSequenceInitList;
}

} // namespace

FieldFxModel *g_EffectSequenceModel;
FieldFxGlowSprite g_EffectSequenceGlowSprite;
FieldFxGlowSprite g_EffectSequenceGlowSpriteSecondary;
FieldFxGlowSprite g_EffectSequenceFinalGlowSprite;
FieldFxGlowSprite g_EffectSequenceSparkleSprite;

const PmClass g_RoomEffectSequenceHandlers = {
    RoomLib_ClassNop0,
    RoomLib_PlantScript,
    RoomLib_Spawn6,
    RoomEffect_EffectSequenceRegister,
    RoomEffect_EffectSequenceStart,
    RoomEffect_EffectSequenceNop5,
    RoomEffect_EffectSequenceNop6,
};

void RoomEffect_EffectSequenceReset(void)
{
    g_EffectSequenceModel = nullptr;
    g_EffectSequenceGlowSprite = g_EffectSequenceGlowSpriteSecondary = {};
    g_EffectSequenceFinalGlowSprite = g_EffectSequenceSparkleSprite = {};
}

// Passes on the draw list; the gate has to be the same one that the update below uses.
int RoomEffect_EffectSequenceRegister(PmInstance *instance)
{
    return RoomLib_GatedDraw(instance, ROOMGATE_EFFECT_SEQUENCE, g_RoomEffectSequenceDrawList);
}

// Passes on the update list together with the same init and size tables that Start() uses, so
// slots have the same layout whichever way they are started.
int RoomEffect_EffectSequenceStart(PmInstance *instance)
{
    return RoomLib_GatedUpdate(instance, ROOMGATE_EFFECT_SEQUENCE, g_RoomEffectSequenceUpdateList,
                               g_RoomEffectSequenceInitList, g_RoomEffectSequenceSizes);
}

int RoomEffect_EffectSequenceNop5(PmInstance *)
{
    return 0;
}

int RoomEffect_EffectSequenceNop6(void)
{
    return 0;
}
