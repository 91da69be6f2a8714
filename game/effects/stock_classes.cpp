// The stock slot-script classes 0 to 7: the weapon glows (0 to 3) and impact
// bursts (4 to 6) the battle creates for the player's shots, and the point
// sprite burst (7) room scripts create by type id. Each follows the stock
// seven-operation pattern on the slot-script machine.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_script.h"
#include "game/effects/fx_sprite.h"
#include "game/effects/stock_fx.h"
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_target.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/sound/orvo_queue.h"
#include "lumo/kernel.h"
#include "lumo/libgte.h"

#include <climits>
#include <iterator>

using stockfx::At;

namespace
{

// kWeaponJoint is the joint the glow classes fire from, and kNoWeaponRow is the last row of the
// eight-row weapon tables, whose entries are all zero. kSoundEntry indexes the game state's
// registered sounds.
enum { kWeaponJoint = 19, kNoWeaponRow = 7, kSoundEntry = 2 };
enum : uint8_t { kDie = FXSLOT_DYING };

using Slot = FieldFxScriptSlot;

// --- small helpers ---

void Settings(int colour_mode, int w, int h, int blend)
{
    // These settings belong to the sprite drawer, not to a sprite, and stay in force for the draws
    // that follow. Each draw handler that puts out sprites therefore calls this first instead of
    // relying on what the previous handler left.
    FieldFx_SetSpriteTexturePreset(3);
    FieldFx_SetSpriteColorMode(colour_mode);
    FieldFx_SetSpriteCellSize(w, h);
    FieldFx_SetSpriteBlendMode(blend);
}

// Rotation entries are fixed point with 12 fraction bits, so 4096 stands for 1.0. The translation
// starts at zero.
Matrix Identity(void)
{
    Matrix m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 4096;
    return m;
}

// Takes the matrix by value, so the caller's copy keeps its scale. 4096 is full size: a scale of
// 1024 turns an entry of 4096 into 1024, a quarter.
Matrix Scaled(Matrix m, int s)
{
    const Vector v = {s, s, s, 0};
    ScaleMatrix(&m, &v);
    return m;
}

// Overwrites the translation instead of adding to it, so it goes last, after Mul and Scaled.
Matrix Placed(Matrix m, const SVector &at)
{
    m.t[0] = at.vx, m.t[1] = at.vy, m.t[2] = at.vz;
    return m;
}

// Rotation product a * b. Two factors with 12 fraction bits give 24, so the sum of the three
// products is shifted down once by 12: 4096 * 4096 >> 12 is 4096 again. The result keeps a's
// translation and ignores b's, which is why callers finish with Placed.
Matrix Mul(const Matrix &a, const Matrix &b)
{
    Matrix out = a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int32_t s = 0;
            for (int k = 0; k < 3; ++k)
                s += a.m[i][k] * b.m[k][j];
            out.m[i][j] = int16_t(s >> 12);
        }
    return out;
}

// Turns a direction or offset only; the matrix's translation plays no part, so callers add the
// base position themselves.
SVector Rotate(const Matrix &m, const SVector &v)
{
    Vector out;
    ApplyMatrix(&m, &v, &out);
    return At(out.vx, out.vy, out.vz);
}

SVector Add(const SVector &a, const SVector &b)
{
    return At(a.vx + b.vx, a.vy + b.vy, a.vz + b.vz);
}

// The player's weapon type; a type outside 1-8 reads the all-zero row of
// type 8 instead of memory past the tables.
int WeaponRow(void)
{
    // No weapon counts as type 0 and so also lands on row 7. Type 3, for example, reads row 2.
    const WeaponCombatBlock *w = Battle_PlayerWeapon();
    const int t = w ? w->kind : 0;
    return t >= 1 && t <= 8 ? t - 1 : kNoWeaponRow;
}

// The raw type, not a table row: the fountain and the falling sparks compare it with 3 to choose
// how many particles they start. 0 means no weapon.
int PlayerWeaponType(void)
{
    const WeaponCombatBlock *w = Battle_PlayerWeapon();
    return w ? w->kind : 0;
}

// Actor positions carry 16 fraction bits, so the shift yields whole world units. Without a player
// the height is 0.
int PlayerY(void)
{
    return g_PlayerEntity ? g_PlayerEntity->position.vy >> 16 : 0;
}

// --- weapon glow classes 0 to 3 ---

const int16_t kScaleByWeapon[8] = {150, 190, 150, 180, 200, 250, 150, 0};
// Offsets in the weapon joint's own axes, one row per WeaponRow result; OnJoint rotates them into
// the world.
const SVector kFlareOffsets[8] = {{0, 0, -150, 0},   {0, -15, -250, 0}, {0, -15, -220, 0},
                                  {0, -15, -300, 0}, {0, 0, -300, 0},   {0, 0, -300, 0},
                                  {0, 0, -150, 0},   {0, 0, 0, 0}};
// Differs from kFlareOffsets only in row 5 (weapon type 6), where z is 200 instead of -300.
const SVector kFourLayerFlareOffsets[8] = {{0, 0, -150, 0},   {0, -15, -250, 0}, {0, -15, -220, 0},
                                           {0, -15, -300, 0}, {0, 0, -300, 0},   {0, 0, 200, 0},
                                           {0, 0, -150, 0},   {0, 0, 0, 0}};
const SVector kHaloOffsets[8] = {{0, 0, -100, 0},   {0, -15, -200, 0}, {0, -15, -170, 0},
                                 {0, -15, -250, 0}, {0, -15, -250, 0}, {0, -15, -250, 0},
                                 {0, 0, -100, 0},   {0, 0, 0, 0}};
// Angles count 4096 to a turn, so 1024 is 90 degrees and 3072 is 270. Within each pair the two
// spins differ by a quarter turn about x, which makes the two quads of a flare cross instead of
// coinciding.
const SVector kSpinA = {0, 3072, 0, 0}, kSpinB = {1024, 3072, 0, 0};
const SVector kSpinC = {0, 1024, 0, 0}, kSpinD = {1024, 1024, 0, 0};
// A quarter turn about x tips the upright quad over so that it lies flat on the ground.
const SVector kGlowRotation = {1024, 0, 0, 0};

// What separates the glow classes that otherwise share handlers. flare_scale uses 4096 as full
// size, point_growth is added to the point glow's size on each update, and flare_uses_sprite1
// picks sprite 1 instead of 2 for the flare.
struct GlowClassData {
    int flare_scale;
    SVector point_offset;
    int point_growth;
    const SVector *flare_offsets;
    int sprite1_bias;
    bool flare_uses_sprite1;
};
// Classes 0 to 3.
const GlowClassData kGlowData[4] = {
    {1168, {0, 0, -150, 0}, 60, kFlareOffsets, -60, false},
    {968, {0, 0, -200, 0}, 40, kFlareOffsets, 0, false},
    {768, {0, 0, -150, 0}, 60, kFlareOffsets, -50, true},
    {1168, {0, 0, -150, 0}, 60, kFourLayerFlareOffsets, -60, false},
};
// Class 3 has a second point glow on the opposite side of the joint: z is 150 here against -150 in
// its point_offset.
const SVector kTwinOffsetB = {0, 0, 150, 0};

// Held per class, not per instance, so instances of one class share the position and the sprite
// records. Slots copy what they need into their own data at init and are not moved when a later
// shot changes the position.
struct GlowStatics {
    FieldActor *owner;
    SVector position;
    FieldFxGlowSprite sprites[4];
};
GlowStatics s_Glow[4];

// An index for s_Glow and kGlowData that stays within their four entries; any other type falls
// back to 0.
int ClassOf(const PmInstance *p)
{
    return p->type < 4 ? p->type : 0;
}

// Draw handlers write intensity, and for class 3 also depth_bias, straight into these records.
// Refilling them when an instance is planted gives the new effect the base values again.
void ResetGlowSprites(int k)
{
    FieldFxGlowSprite *s = s_Glow[k].sprites;
    s[0] = {128, 128, 128, 189, 9, 0, 0, 128};
    s[1] = {80, 80, 80, 104, 0, 0, int16_t(kGlowData[k].sprite1_bias), 128};
    // Class 2 has no point glow and uses sprite 1 for its flare, so the record just set is
    // replaced as a whole.
    if (k == 2) s[1] = {80, 80, 80, 172, 6, 0, -50, 128};
    s[2] = {80, 80, 80, 174, 7, 0, -50, 128};
    s[3] = {128, 128, 128, 66, 32, 0, 50, 128};
}

// Slot data. The matching entry in the class's sizes array must be large enough for the struct,
// which the assert below mirrors.
struct Casing {
    int8_t spin;
    uint8_t life;
    int16_t x, y, z, vx, vy, vz;
};
static_assert(sizeof(Casing) <= 24);

// Shared by the point and floor glows. The second position is drawn only by class 3; for the other
// point glows it repeats the first, and the floor glow leaves it zero.
struct Glow {
    int16_t intensity, size, x, y, z, x2, y2, z2;
};

// The joint matrix is a copy taken at init, so a flare or halo keeps the direction of the shot
// while the weapon moves on.
struct Layers {
    int16_t intensity, size, x, y, z, pad;
    Matrix joint;
};
static_assert(sizeof(Layers) <= 48);

// Handler 0 of the glow classes. It has to run before the others, because their init handlers
// start from the position stored here. A missing joint leaves the position at zero.
void GlowInitOwner(PmInstance *p, Slot *, void *)
{
    GlowStatics &g = s_Glow[ClassOf(p)];
    g.owner = p->owner;
    const Matrix *j = FieldFx_JointBone(p->owner, kWeaponJoint);
    g.position = j ? At(j->t[0], j->t[1], j->t[2]) : SVector{};
    FieldFx_EnsureEffectTexturePage(0);
}

// Update for handlers whose whole work is done at init: the slot ends on its first update.
void SlotEnd(PmInstance *, Slot *slot, void *)
{
    slot->state = kDie;
}

void DrawNothing(PmInstance *, Slot *, void *) {}

void CasingInit(PmInstance *p, Slot *, void *data)
{
    auto *c = static_cast<Casing *>(data);
    const GlowStatics &g = s_Glow[ClassOf(p)];
    // The random numbers are drawn into locals one at a time, since C++ does not fix the order in
    // which call arguments are evaluated. With non-negative random values x and y fall in -11..-9
    // and z in -2..2.
    const int vx = -(Lumo_Rand() % 3) - 9;
    const int vy = -(Lumo_Rand() % 3) - 9;
    const int vz = Lumo_Rand() % 5 - 2;
    SVector v = At(vx, vy, vz);
    // Joint 0 turns the velocity from the actor's axes into the world, so the casing leaves on the
    // same side whichever way the actor faces. Without that joint the world axes are used.
    if (const Matrix *root = FieldFx_JointBone(p->owner, 0)) v = Rotate(*root, v);
    *c = {0, 20, g.position.vx, g.position.vy, g.position.vz, v.vx, v.vy, v.vz};
}

void CasingUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *c = static_cast<Casing *>(data);
    c->x = int16_t(c->x + c->vx);
    c->y = int16_t(c->y + c->vy);
    c->z = int16_t(c->z + c->vz);
    // y grows downward, so adding 3 acts as gravity. Past the plane y = 0 the sign is turned as
    // well: a speed of 6 becomes -9 and the casing heads up again.
    c->vy = int16_t(c->y > 0 ? -(c->vy + 3) : c->vy + 3);
    c->spin++;
    // Life starts at 20 and is tested before it is lowered, so twenty updates count it down to 0
    // and the twenty-first ends the slot.
    if (c->life == 0)
        slot->state = kDie;
    else
        c->life--;
}

void CasingDraw(PmInstance *p, Slot *, void *data)
{
    auto *c = static_cast<Casing *>(data);
    Settings(16, 16, 16, 0);
    // 64 of 4096 is about 5.6 degrees of turn per update. With at most 21 updates spin stays far
    // inside its int8_t range.
    const SVector turn = At(0, 0, c->spin * 64);
    Matrix m;
    RotMatrix(&turn, &m);
    m = Placed(Scaled(m, kScaleByWeapon[WeaponRow()]), At(c->x, c->y, c->z));
    FieldFx_DrawGlowSprite(&s_Glow[ClassOf(p)].sprites[0], &m, 1);
}

// Starts from the position GlowInitOwner stored, not from the joint's present translation, but
// turns the offset with the joint's present rotation. Without the joint the offset is added
// unrotated.
SVector OnJoint(const PmInstance *p, const SVector &offset)
{
    const GlowStatics &g = s_Glow[ClassOf(p)];
    const Matrix *j = FieldFx_JointBone(p->owner, kWeaponJoint);
    return Add(g.position, j ? Rotate(*j, offset) : offset);
}

void LayersInit(PmInstance *p, Slot *, void *data)
{
    auto *l = static_cast<Layers *>(data);
    const int k = ClassOf(p);
    const SVector at = OnJoint(p, kGlowData[k].flare_offsets[WeaponRow()]);
    const Matrix *j = FieldFx_JointBone(p->owner, kWeaponJoint);
    *l = {127, 0, at.vx, at.vy, at.vz, 0, j ? *j : Identity()};
}

// The stepped fades of the glows: `floor` is the lowest intensity that
// still steps; below it the slot dies with intensity 0.
void Fade(Slot *slot, int16_t &intensity, int step, int floor)
{
    // The test comes before the step. With step 20 and floor 40, 127 falls to 107, 87, 67, 47 and
    // 27, and the sixth update ends the slot. Keep the floor at or above the step, or the
    // intensity could go negative and become huge when cast to uint16_t for drawing.
    if (intensity < floor) {
        intensity = 0;
        slot->state = kDie;
        return;
    }
    intensity = int16_t(intensity - step);
}

void LayersUpdate(PmInstance *, Slot *slot, void *data)
{
    Fade(slot, static_cast<Layers *>(data)->intensity, 20, 40);
}

// The spin is multiplied on the right of the joint matrix, so it turns the quad in the joint's own
// axes before the joint's rotation carries it into the world.
void DrawLayer(FieldFxGlowSprite *sprite, const Layers *l, const SVector &spin, int scale,
               const SVector &at)
{
    Matrix r;
    RotMatrixYXZ(&spin, &r);
    Matrix m = Placed(Scaled(Mul(l->joint, r), scale), at);
    FieldFx_DrawGlowSprite(sprite, &m, 0);
}

void LayersDraw(PmInstance *p, Slot *, void *data)
{
    auto *l = static_cast<Layers *>(data);
    const int k = ClassOf(p);
    const GlowClassData &d = kGlowData[k];
    Settings(16, 32, 16, 2);
    const SVector at = At(l->x, l->y, l->z);
    // Class 3 draws two crossed pairs: one 20 units out at half intensity (127 gives 63), one 400
    // units out at full intensity. Both use the same sprite record, so its bias and intensity must
    // be set before each pair is drawn.
    if (k == 3) {
        FieldFxGlowSprite &s = s_Glow[k].sprites[2];
        s.depth_bias = -10;
        s.intensity = uint16_t(l->intensity / 2);
        const SVector near = Add(at, Rotate(l->joint, At(0, 0, -20)));
        DrawLayer(&s, l, kSpinA, d.flare_scale, near);
        DrawLayer(&s, l, kSpinB, d.flare_scale, near);
        s.depth_bias = -50;
        s.intensity = uint16_t(l->intensity);
        const SVector far = Add(at, Rotate(l->joint, At(0, -10, -400)));
        DrawLayer(&s, l, kSpinC, d.flare_scale, far);
        DrawLayer(&s, l, kSpinD, d.flare_scale, far);
        return;
    }
    FieldFxGlowSprite &s = s_Glow[k].sprites[d.flare_uses_sprite1 ? 1 : 2];
    s.intensity = uint16_t(l->intensity);
    DrawLayer(&s, l, kSpinA, d.flare_scale, at);
    DrawLayer(&s, l, kSpinB, d.flare_scale, at);
}

void PointInit(PmInstance *p, Slot *, void *data)
{
    auto *g = static_cast<Glow *>(data);
    const int k = ClassOf(p);
    // The size starts at 0 because PointDraw adds a base scale to it.
    const SVector a = OnJoint(p, kGlowData[k].point_offset);
    const SVector b = k == 3 ? OnJoint(p, kTwinOffsetB) : a;
    *g = {127, 0, a.vx, a.vy, a.vz, b.vx, b.vy, b.vz};
}

// Steps intensity by -8 and size by `growth`; dies once the new intensity
// is 19 or less.
void GlowStep(Slot *slot, Glow *g, int growth)
{
    // The test follows the step here, unlike in Fade. From 127 the fourteenth step reaches 15,
    // which is stored as 0 and ends the slot; the size has grown on that step too, so growth 10
    // takes 548 to 688.
    g->intensity = int16_t(g->intensity - 8);
    g->size = int16_t(g->size + growth);
    if (g->intensity <= 19) {
        g->intensity = 0;
        slot->state = kDie;
    }
}

void PointUpdate(PmInstance *p, Slot *slot, void *data)
{
    GlowStep(slot, static_cast<Glow *>(data), kGlowData[ClassOf(p)].point_growth);
}

void PointDraw(PmInstance *p, Slot *, void *data)
{
    auto *g = static_cast<Glow *>(data);
    const int k = ClassOf(p);
    Settings(16, 32, 32, 2);
    FieldFxGlowSprite &s = s_Glow[k].sprites[1];
    s.intensity = uint16_t(g->intensity);
    // The stored size is only the growth since init; the base is 368, or 1068 for class 3.
    const int scale = g->size + (k == 3 ? 1068 : 368);
    Matrix m = Placed(Scaled(Identity(), scale), At(g->x, g->y, g->z));
    FieldFx_DrawGlowSprite(&s, &m, 1);
    if (k == 3) {
        m = Placed(Scaled(Identity(), scale), At(g->x2, g->y2, g->z2));
        FieldFx_DrawGlowSprite(&s, &m, 1);
    }
}

// x and z come from the weapon joint but y from the player, which puts the glow on the player's
// ground level below the weapon.
void FloorInit(PmInstance *p, Slot *, void *data)
{
    const GlowStatics &g = s_Glow[ClassOf(p)];
    *static_cast<Glow *>(data) = {127, 548, g.position.vx, int16_t(PlayerY()), g.position.vz, 0,
                                  0,   0};
}

void FloorUpdate(PmInstance *, Slot *slot, void *data)
{
    GlowStep(slot, static_cast<Glow *>(data), 120);
}

void FloorDraw(PmInstance *p, Slot *, void *data)
{
    auto *g = static_cast<Glow *>(data);
    Settings(256, 32, 32, 2);
    FieldFxGlowSprite &s = s_Glow[ClassOf(p)].sprites[3];
    s.intensity = uint16_t(g->intensity);
    Matrix r;
    RotMatrix(&kGlowRotation, &r);
    Matrix m = Placed(Scaled(r, g->size), At(g->x, g->y, g->z));
    FieldFx_DrawGlowSprite(&s, &m, 0);
}

// Uses the flare's data layout, but here the size matters: it starts at 548 and serves directly as
// the scale.
void HaloInit(PmInstance *p, Slot *, void *data)
{
    auto *l = static_cast<Layers *>(data);
    const SVector at = OnJoint(p, kHaloOffsets[WeaponRow()]);
    const Matrix *j = FieldFx_JointBone(p->owner, kWeaponJoint);
    *l = {127, 548, at.vx, at.vy, at.vz, 0, j ? *j : Identity()};
}

// The halo's data is a Layers, so intensity and size pass through a temporary Glow to share
// GlowStep. Both must be copied back, or the halo would never fade.
void HaloUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *l = static_cast<Layers *>(data);
    Glow g = {l->intensity, l->size, 0, 0, 0, 0, 0, 0};
    GlowStep(slot, &g, 10);
    l->intensity = g.intensity;
    l->size = g.size;
}

void HaloDraw(PmInstance *p, Slot *, void *data)
{
    auto *l = static_cast<Layers *>(data);
    Settings(256, 32, 32, 2);
    FieldFxGlowSprite &s = s_Glow[ClassOf(p)].sprites[3];
    s.intensity = uint16_t(l->intensity);
    Matrix m = Placed(Scaled(l->joint, l->size), At(l->x, l->y, l->z));
    FieldFx_DrawGlowSprite(&s, &m, 0);
}

// Classes 0 and 3 both run this script. They differ in kGlowData, in the size given to the point
// slot and in the class 3 branches of the handlers.
const uint32_t kGlowScript[] = {0x001A0000, 0x001B0000, 0x001C0000, 0x004F0000, 0x1F130002,
                                0x1F070001, 0x00020000, 0x2AFB0000, 0x002B0001, 0x2BF9000A,
                                0x001A0001, 0x001B0000, 0x30F60000, 0x001F0000, 0x005F0000,
                                0x00010000, 0x00010001, 0x00010002, 0x00010003, 0x1A020000,
                                0x00010004, 0x00010005, 0x001A0000, 0x30EB0000, 0xFFFFFFFF};
const uint32_t kGlowBScript[] = {0x004F0000, 0x1F0A0002, 0x1F020001, 0x00020000, 0x30FB0000,
                                 0x001F0000, 0x005F0000, 0x00010000, 0x00010001, 0x00010002,
                                 0x00010003, 0x30F40000, 0xFFFFFFFF};
const uint32_t kGlowCScript[] = {0x004F0000, 0x1F090002, 0x1F020001, 0x00020000,
                                 0x30FB0000, 0x001F0000, 0x005F0000, 0x00010000,
                                 0x00010001, 0x00010002, 0x30F50000, 0xFFFFFFFF};

// --- impact burst classes 4 to 6 ---

struct BurstStatics {
    // The target the current burst belongs to; null means there is nothing to burst and makes
    // NoTarget end the slots.
    FieldActor *target;
    SVector position;
};
BurstStatics s_Burst[3]; // classes 4, 5, 6

// The glow sprites and the scales serve class 5, s_BurstB serves class 4 and s_BurstC class 6.
// SetRecords fills only the group of the class being planted.
FieldFxGlowSprite s_BurstSprites[4];
Matrix s_BurstScale[3];
FieldFxSprite s_BurstB[3];
FieldFxSprite s_BurstC;

const SVector kBurstRotation = {3072, 0, 0, 0};

// A type outside 4 to 6 uses the middle entry, that of class 5.
BurstStatics &BurstOf(const PmInstance *p)
{
    return s_Burst[p->type >= 4 && p->type <= 6 ? p->type - 4 : 1];
}

// The list of actors variable 1 names: the battle's hit list or any other
// null-ended list (a room module's). The battle's holds at most its seven
// entries with no null after a full list, so it is read no further.
int ListLength(const FieldActor *const *list)
{
    // INT_MAX means the length is unknown, so the terminating null is the only end of the list.
    return list == g_BattleActionActors ? int(BATTLE_STRUCK_ACTORS) : INT_MAX;
}

// The target step: the next actor of the list. No list bursts nothing.
void BurstInitTarget(PmInstance *p, Slot *, void *)
{
    BurstStatics &b = BurstOf(p);
    // Both are references into the script's registers, so assigning to them is what the script
    // sees. Register 13 holds the list index and carries over from one target step to the next;
    // the other receives 1 once the list has no further actor.
    int32_t &n = *FieldFx_RegPtr(13);
    int32_t &last = *FieldFx_RegPtr(FIELDFX_NO_SLOT_REGISTER);
    const auto *list = reinterpret_cast<FieldActor *const *>(intptr_t(*FieldFx_VarPtr(1)));
    const int length = ListLength(list);
    // Cleared first, so that an early return leaves no target from the previous step for the burst
    // slots to use.
    b.target = nullptr;
    if (!list || n < 0 || n >= length) {
        last = 1;
        return;
    }
    b.target = list[n];
    // Looks one entry ahead so that the end is reported together with the last actor. The length
    // test must come first: with seven entries and n = 6, 7 >= 7 settles it and list[7] is not
    // read.
    if (n + 1 >= length || !list[n + 1]) last = 1;
    n++;
    // Reached with a null entry when the list is empty from the start; the index has already moved
    // on.
    if (!b.target) {
        last = 1;
        return;
    }
    const int16_t *aim = b.target->render.top_point;
    b.position = At(aim[0], aim[1], aim[2]);
    // Class 6 makes no sound. For the others a battle sound bank and a registered sound are both
    // needed, and a step without a target has returned before this.
    if (p->type != 6 && g_GameState.battle_sound_bank != 0 &&
        g_GameState.registered_sounds[kSoundEntry])
        Orvo_Cmd_24(g_GameState.registered_sounds[kSoundEntry], 0, 128, 127);
    FieldFx_EnsureEffectTexturePage(0);
}

// A burst slot without a target dies before it is drawn.
bool NoTarget(const PmInstance *p, Slot *slot)
{
    // Init handlers call this first and return at once when it is true, leaving their slot data
    // unset.
    if (BurstOf(p).target) return false;
    slot->state = kDie;
    return true;
}

struct BurstGlow {
    int16_t intensity, size, x, y, z;
};

void GroundGlowInit(PmInstance *p, Slot *slot, void *data)
{
    if (NoTarget(p, slot)) return;
    const SVector &t = BurstOf(p).position;
    *static_cast<BurstGlow *>(data) = {127, 1548, t.vx, int16_t(PlayerY()), t.vz};
}

void GroundGlowUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *g = static_cast<BurstGlow *>(data);
    Fade(slot, g->intensity, 10, 30);
    // Growth stops on the update that ends the slot. Ten steps take the intensity from 127 to 27
    // and the size from 1548 to 2148; the eleventh update only ends it.
    if (slot->state != kDie) g->size = int16_t(g->size + 60);
}

void GroundGlowDraw(PmInstance *, Slot *, void *data)
{
    auto *g = static_cast<BurstGlow *>(data);
    Settings(256, 32, 32, 2);
    s_BurstSprites[1].intensity = uint16_t(g->intensity);
    Matrix r;
    RotMatrix(&kBurstRotation, &r);
    Matrix m = Placed(Scaled(r, g->size), At(g->x, g->y, g->z));
    FieldFx_DrawGlowSprite(&s_BurstSprites[1], &m, 0);
}

// c is the burst's fixed centre; a and b are two sparks that start there and fly off with
// velocities av and bv.
struct SparkPair {
    uint8_t frame, pad;
    int16_t intensity;
    SVector c, a, b, av, bv; // pads unused
};
static_assert(sizeof(SparkPair) <= 48);

void SparkPairInit(PmInstance *p, Slot *slot, void *data)
{
    if (NoTarget(p, slot)) return;
    auto *s = static_cast<SparkPair *>(data);
    const SVector &t = BurstOf(p).position;
    s->frame = 0;
    s->intensity = 127;
    s->c = s->a = s->b = t;
    // One random call per statement keeps the order of the draws fixed. Each component lies in
    // -25..24 for non-negative random values, and z stays 0.
    s->av = At(Lumo_Rand() % 50 - 25, 0, 0);
    s->av.vy = int16_t(Lumo_Rand() % 50 - 25);
    s->bv = At(Lumo_Rand() % 50 - 25, 0, 0);
    s->bv.vy = int16_t(Lumo_Rand() % 50 - 25);
}

void SparkPairUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *s = static_cast<SparkPair *>(data);
    s->a = Add(s->a, s->av);
    s->b = Add(s->b, s->bv);
    // Counts before testing, so the slot ends on the eighth update with frame at 8.
    if (++s->frame > 7) slot->state = kDie;
}

void SparkPairDraw(PmInstance *, Slot *, void *data)
{
    auto *s = static_cast<SparkPair *>(data);
    Settings(16, 32, 32, 2);
    // The doubled frame never reaches 128, so the exclusive or simply adds 128: frame 0 gives cell
    // 128, frame 3 gives 134.
    s_BurstSprites[0].cell = uint8_t((s->frame * 2) ^ 0x80);
    Matrix m = Placed(s_BurstScale[1], s->c);
    FieldFx_DrawGlowSprite(&s_BurstSprites[0], &m, 1);
    // Only the centre uses blend mode 2; the two sparks drawn next need mode 3.
    FieldFx_SetSpriteBlendMode(3);
    m = Placed(s_BurstScale[2], s->a);
    FieldFx_DrawGlowSprite(&s_BurstSprites[3], &m, 1);
    m = Placed(s_BurstScale[2], s->b);
    FieldFx_DrawGlowSprite(&s_BurstSprites[3], &m, 1);
}

struct SparkPoint {
    int16_t intensity, x, y, z, jx, jy, jz, pad;
};

void SparkPointInit(PmInstance *p, Slot *slot, void *data)
{
    if (NoTarget(p, slot)) return;
    const SVector &t = BurstOf(p).position;
    // Scatters the start up to 100 units sideways and 50 in height around the target; the depth is
    // the target's own.
    const int x = t.vx + Lumo_Rand() % 201 - 100;
    const int y = t.vy + Lumo_Rand() % 101 - 50;
    *static_cast<SparkPoint *>(data) = {127, int16_t(x), int16_t(y), t.vz, 0, 0, 0, 0};
}

void SparkPointUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *s = static_cast<SparkPoint *>(data);
    // Tested after the step: fifteen updates bring 127 down to 7 and end the slot, by which time
    // the point has risen 120 units while wandering up to 5 sideways per update.
    s->intensity = int16_t(s->intensity - 8);
    s->y = int16_t(s->y - 8);
    s->x = int16_t(s->x + Lumo_Rand() % 11 - 5);
    if (s->intensity <= 7) slot->state = kDie;
}

void SparkPointDraw(PmInstance *, Slot *, void *data)
{
    auto *s = static_cast<SparkPoint *>(data);
    Settings(16, 32, 32, 3);
    s_BurstSprites[2].intensity = uint16_t(s->intensity);
    Matrix m = Placed(s_BurstScale[0], At(s->x, s->y, s->z));
    FieldFx_DrawGlowSprite(&s_BurstSprites[2], &m, 1);
}

// One jitter offset serves the centre and all eight pieces, so the cloud is shifted as a whole and
// the pieces still spread from a common point.
struct Cloud {
    uint8_t intensity, frame;
    int16_t cx, cy, cz, jx, jy, jz;
    int16_t x[8], y[8], z[8], vx[8], vy[8], vz[8];
};
static_assert(sizeof(Cloud) <= 112);

// Separate statements keep the random draws in a fixed order, x before y.
void Jitter(int16_t &jx, int16_t &jy, int16_t &jz)
{
    jx = int16_t(Lumo_Rand() % 201 - 100);
    jy = int16_t(Lumo_Rand() % 101 - 50);
    jz = 0;
}

void CloudInit(PmInstance *p, Slot *slot, void *data)
{
    if (NoTarget(p, slot)) return;
    auto *c = static_cast<Cloud *>(data);
    const SVector &t = BurstOf(p).position;
    c->cx = t.vx, c->cy = t.vy, c->cz = t.vz;
    Jitter(c->jx, c->jy, c->jz);
    c->intensity = 127;
    c->frame = 0;
    for (int i = 0; i < 8; ++i) {
        c->x[i] = t.vx, c->y[i] = t.vy, c->z[i] = t.vz;
        c->vx[i] = int16_t(Lumo_Rand() % 50 - 25);
        c->vy[i] = int16_t(Lumo_Rand() % 50 - 25);
        c->vz[i] = 0;
    }
}

void CloudUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *c = static_cast<Cloud *>(data);
    for (int i = 0; i < 8; ++i) {
        c->x[i] = int16_t(c->x[i] + c->vx[i]);
        c->y[i] = int16_t(c->y[i] + c->vy[i]);
        c->z[i] = int16_t(c->z[i] + c->vz[i]);
    }
    // Tests the old intensity. Six updates take 127 to 31, and the seventh ends the slot and
    // leaves 15, so the subtraction cannot wrap below zero. The frame is then 84, well within a
    // byte.
    if (c->intensity < 32) slot->state = kDie;
    c->intensity = uint8_t(c->intensity - 16);
    c->frame = uint8_t(c->frame + 12);
}

// The record is shared by many sprites, so position and intensity are written into it just before
// each draw.
void Billboard(FieldFxSprite &s, const SVector &at, int intensity)
{
    s.position = at;
    s.intensity = uint16_t(intensity);
    FieldFx_DrawBillboard(&s);
}

void CloudDraw(PmInstance *, Slot *, void *data)
{
    auto *c = static_cast<Cloud *>(data);
    Settings(256, 32, 32, 2);
    // The frame rises by 12 per update, so the centre's scale grows by 96 each time: 524, 620, 716
    // and so on.
    const int s = c->frame * 8 + 524;
    s_BurstB[1].scale[0] = s_BurstB[1].scale[1] = s_BurstB[1].scale[2] = s;
    Billboard(s_BurstB[1], At(c->cx + c->jx, c->cy + c->jy, c->cz + c->jz), c->intensity);
    // The centre is drawn in colour mode 256, the eight pieces in mode 16.
    FieldFx_SetSpriteColorMode(16);
    for (int i = 0; i < 8; ++i)
        Billboard(s_BurstB[0], At(c->x[i] + c->jx, c->y[i] + c->jy, c->z[i] + c->jz), c->intensity);
}

void BPointInit(PmInstance *p, Slot *slot, void *data)
{
    if (NoTarget(p, slot)) return;
    auto *s = static_cast<SparkPoint *>(data);
    const SVector &t = BurstOf(p).position;
    s->intensity = 127;
    s->x = t.vx, s->y = t.vy, s->z = t.vz;
    // Kept apart from the position and added only when drawing, so the update moves the point
    // without touching the offset.
    Jitter(s->jx, s->jy, s->jz);
}

void BPointUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *s = static_cast<SparkPoint *>(data);
    // Tests the old intensity: after 41 updates it is 4, and the next one ends the slot and leaves
    // 1, so it does not go negative.
    if (s->intensity < 6) slot->state = kDie;
    s->intensity = int16_t(s->intensity - 3);
    s->y = int16_t(s->y - 4);
    s->x = int16_t(s->x + Lumo_Rand() % 11 - 5);
}

void BPointDraw(PmInstance *, Slot *, void *data)
{
    auto *s = static_cast<SparkPoint *>(data);
    Settings(256, 32, 32, 3);
    Billboard(s_BurstB[2], At(s->x + s->jx, s->y + s->jy, s->z + s->jz), s->intensity);
}

struct Timed {
    uint8_t intensity, frame;
    int16_t x, y, z;
};

void TimedInit(PmInstance *p, Slot *slot, void *data)
{
    if (NoTarget(p, slot)) return;
    const SVector &t = BurstOf(p).position;
    // Up to 40 units off the target on each axis, including depth, so repeated bursts do not land
    // on one spot.
    const int x = t.vx + Lumo_Rand() % 80 - 40;
    const int y = t.vy + Lumo_Rand() % 80 - 40;
    const int z = t.vz + Lumo_Rand() % 80 - 40;
    *static_cast<Timed *>(data) = {127, 0, int16_t(x), int16_t(y), int16_t(z)};
}

void TimedUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *t = static_cast<Timed *>(data);
    // Frames 0 to 5 are the six cells of the animation; the sixth update ends the slot. The
    // intensity stays at 127 throughout.
    if (t->frame == 5) slot->state = kDie;
    t->frame++;
}

void TimedDraw(PmInstance *, Slot *, void *data)
{
    auto *t = static_cast<Timed *>(data);
    Settings(16, 32, 32, 2);
    // Two cells per frame: frame 0 shows cell 160 and frame 5 shows 170.
    s_BurstC.cell = uint8_t(t->frame * 2 + 160);
    Billboard(s_BurstC, At(t->x, t->y, t->z), t->intensity);
}

const uint32_t kBurstScript[] = {
    0x001C0000, 0x004F0000, 0x1F120003, 0x1F130002, 0x1F020001, 0x00020000, 0x30FA0000, 0x001F0000,
    0x005F0000, 0x001E0000, 0x001D0000, 0x00010000, 0x2C020000, 0x00010001, 0x00010003, 0x00010002,
    0x002C0001, 0x2C010004, 0x001C0000, 0x1EF70000, 0x30EC0000, 0xFFFFFFFD, 0x30EA0000, 0xFFFFFFFF};
const uint32_t kBurstBScript[] = {0x004F0000, 0x1F0D0003, 0x1F0E0002, 0x1F020001, 0x00020000,
                                  0x30FA0000, 0x001F0000, 0x005F0000, 0x001E0000, 0x001D0000,
                                  0x00010000, 0x00010001, 0x00010002, 0x1EFC0000, 0x30F10000,
                                  0xFFFFFFFD, 0x30EF0000, 0xFFFFFFFF};
const uint32_t kBurstCScript[] = {0x004F0000, 0x1F0F0002, 0x1F020001, 0x00020000, 0x30FB0000,
                                  0x001F0000, 0x005F0000, 0x001E0000, 0x001D0000, 0x00010000,
                                  0x00010001, 0x00020002, 0x00010001, 0x00020002, 0x00010001,
                                  0x1EF90000, 0x30EF0000, 0xFFFFFFFF};

// --- point sprite class 7 ---

FieldActor *s_PointOwner;
// Taken from the owner once, when the instance is planted, in whole world units. Sprites started
// later still appear there even if the owner has moved.
SVector s_PointPosition;
FieldFxSprite s_Point[6]; // streak, fountain, ring, flash, falling sparks, floor flash

// Data of the streak, ring, flash and floor flash. The class table reserves exactly 12 bytes for
// each of them, hence the equality in the assert.
struct PointSlot {
    uint8_t intensity, pad;
    int16_t size, x, y, z, extra;
};
static_assert(sizeof(PointSlot) == 12);

// Room for 16 particles; count says how many are in use, and entries beyond it are never filled.
struct Fountain {
    uint8_t intensity, count;
    int16_t size[16];
    SVector point[16], velocity[16];
};
static_assert(sizeof(Fountain) <= 294);

struct Falling {
    uint8_t intensity, pad;
    int16_t count;
    int16_t x[16], y[16], z[16], vx[16], vy[16], vz[16];
};
static_assert(sizeof(Falling) <= 200);

// Reads three registers in a row starting at r0 and keeps the low byte of each: registers 0 to 2
// colour the streak, 3 to 5 the fountain. The record is shared, so a newly started streak also
// recolours those still alive.
void SetColour(FieldFxSprite &s, int r0)
{
    const int32_t *r = FieldFx_RegPtr(r0);
    s.r = uint8_t(r[0]), s.g = uint8_t(r[1]), s.b = uint8_t(r[2]);
}

// dy shifts the start height; y grows downward, so the flash's -100 places it above the owner's
// position.
void PointAt(void *data, int size, int dy)
{
    const SVector &p = s_PointPosition;
    *static_cast<PointSlot *>(data) = {127, 0, int16_t(size), p.vx, int16_t(p.vy + dy), p.vz, 0};
}

// Steps a point-sprite slot: dies when the intensity before the step was
// below `floor`.
bool PointStep(Slot *slot, PointSlot *s, int step, int floor)
{
    // The result tells the caller whether to move and grow the sprite on this update. Step 2 and
    // floor 32 allow 48 steps from 127 to 31. A floor at or above the step keeps the unsigned byte
    // from wrapping.
    if (s->intensity < floor) {
        slot->state = kDie;
        return false;
    }
    s->intensity = uint8_t(s->intensity - step);
    return true;
}

void StreakInit(PmInstance *, Slot *, void *data)
{
    SetColour(s_Point[0], 0);
    auto *s = static_cast<PointSlot *>(data);
    const SVector &p = s_PointPosition;
    const int x = p.vx + Lumo_Rand() % 201 - 100;
    const int z = p.vz + Lumo_Rand() % 201 - 100;
    *s = {127, 0, 524, int16_t(x), p.vy, int16_t(z), 0};
}

void StreakUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *s = static_cast<PointSlot *>(data);
    if (!PointStep(slot, s, 2, 32)) return;
    s->y = int16_t(s->y - 10);
    s->size = int16_t(s->size + 30);
}

void StreakDraw(PmInstance *, Slot *slot, void *data)
{
    auto *s = static_cast<PointSlot *>(data);
    Settings(16, 32, 32, 2);
    FieldFxSprite &r = s_Point[0];
    // Brightness follows the slot's age, not the stored intensity, which only decides when the
    // slot ends. It reaches 0 at age 64; the clamp below is needed because Billboard casts to
    // uint16_t and a negative value would turn into a very bright one.
    const int i = 128 - 2 * slot->age;
    r.scale[0] = r.scale[2] = s->size;
    // Twice as tall as it is wide.
    r.scale[1] = 2 * s->size;
    Billboard(r, At(s->x, s->y, s->z), i < 0 ? 0 : i);
}

void FountainInit(PmInstance *, Slot *, void *data)
{
    SetColour(s_Point[1], 3);
    auto *f = static_cast<Fountain *>(data);
    f->intensity = 127;
    f->count = PlayerWeaponType() == 3 ? 8 : 16;
    // Spreads the particles evenly round a circle of 4096: 16 particles stand 256 apart, 8 stand
    // 512 apart.
    const int turn = 4096 / f->count;
    for (int i = 0; i < f->count; ++i) {
        f->point[i] = s_PointPosition;
        // Velocities carry 9 fraction bits: a sine of 4096 is 8 units per update outward, and
        // -5120 is 10 units per update upward.
        f->velocity[i] = At(rsin(i * turn), -5120, rcos(i * turn));
        f->size[i] = 600;
    }
}

void FountainUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *f = static_cast<Fountain *>(data);
    for (int i = 0; i < f->count; ++i) {
        SVector &p = f->point[i], &v = f->velocity[i];
        p = At(p.vx + (v.vx >> 9), p.vy + (v.vy >> 9), p.vz + (v.vz >> 9));
        // Gravity: from -5120 the vertical speed turns positive after 29 updates, and the
        // particles begin to fall.
        v.vy = int16_t(v.vy + 180);
        f->size[i] = int16_t(f->size[i] + 24);
    }
    f->intensity = uint8_t(f->intensity - 2);
    // Tested after the step, so the 63rd update, which brings 127 down to 1, ends the slot.
    if (f->intensity < 2) slot->state = kDie;
}

void FountainDraw(PmInstance *, Slot *, void *data)
{
    auto *f = static_cast<Fountain *>(data);
    Settings(16, 32, 32, 2);
    FieldFxSprite &r = s_Point[1];
    // All particles start at size 600 and grow by 24 together, so the first one's size holds for
    // the whole fountain.
    r.scale[0] = r.scale[1] = r.scale[2] = f->size[0];
    for (int i = 0; i < f->count; ++i)
        Billboard(r, f->point[i], f->intensity);
}

void RingInit(PmInstance *, Slot *, void *data)
{
    PointAt(data, 3048, 0);
}

void RingUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *s = static_cast<PointSlot *>(data);
    if (PointStep(slot, s, 2, 32)) s->size = int16_t(s->size + 40);
}

// For sprites that keep the angles from their record instead of facing the camera. The ring and
// floor flash records hold 1024 about x and so lie flat.
void Oriented(FieldFxSprite &r, const PointSlot *s)
{
    r.position = At(s->x, s->y, s->z);
    r.scale[0] = r.scale[1] = r.scale[2] = s->size;
    r.intensity = s->intensity;
    FieldFx_DrawOrientedSprite(&r);
}

void RingDraw(PmInstance *, Slot *, void *data)
{
    Settings(16, 32, 32, 3);
    Oriented(s_Point[2], static_cast<PointSlot *>(data));
}

void FlashInit(PmInstance *, Slot *, void *data)
{
    PointAt(data, 0, -100);
}

void FlashUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *s = static_cast<PointSlot *>(data);
    if (PointStep(slot, s, 6, 36)) s->size = int16_t(s->size + 180);
}

void FlashDraw(PmInstance *, Slot *, void *data)
{
    auto *s = static_cast<PointSlot *>(data);
    Settings(256, 32, 32, 2);
    FieldFxSprite &r = s_Point[3];
    r.scale[0] = r.scale[1] = r.scale[2] = s->size;
    Billboard(r, At(s->x, s->y, s->z), s->intensity);
}

void FallingInit(PmInstance *, Slot *, void *data)
{
    auto *f = static_cast<Falling *>(data);
    f->intensity = 127;
    f->count = PlayerWeaponType() == 3 ? 4 : 16;
    for (int i = 0; i < f->count; ++i) {
        f->x[i] = s_PointPosition.vx, f->y[i] = s_PointPosition.vy, f->z[i] = s_PointPosition.vz;
        // These velocities carry 8 fraction bits: sideways -5..5 units per update, and upward 20
        // to 35.
        f->vx[i] = int16_t((Lumo_Rand() % 11) * 256 - 1280);
        f->vy[i] = int16_t(-5120 - (Lumo_Rand() % 16) * 256);
        f->vz[i] = int16_t((Lumo_Rand() % 11) * 256 - 1280);
    }
}

void FallingUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *f = static_cast<Falling *>(data);
    for (int i = 0; i < f->count; ++i) {
        f->x[i] = int16_t(f->x[i] + (f->vx[i] >> 8));
        f->y[i] = int16_t(f->y[i] + (f->vy[i] >> 8));
        f->z[i] = int16_t(f->z[i] + (f->vz[i] >> 8));
        f->vy[i] = int16_t(f->vy[i] + 180);
    }
    // The old value is tested: 62 updates take 127 to 3, the next ends the slot and leaves 1, so
    // the byte does not wrap.
    if (f->intensity < 4) slot->state = kDie;
    f->intensity = uint8_t(f->intensity - 2);
}

void FallingDraw(PmInstance *, Slot *, void *data)
{
    auto *f = static_cast<Falling *>(data);
    Settings(16, 16, 16, 0);
    for (int i = 0; i < f->count; ++i)
        Billboard(s_Point[4], At(f->x[i], f->y[i], f->z[i]), 2 * f->intensity);
}

void FloorFlashInit(PmInstance *, Slot *, void *data)
{
    PointAt(data, 548, 0);
}

void FloorFlashUpdate(PmInstance *, Slot *slot, void *data)
{
    auto *s = static_cast<PointSlot *>(data);
    // Like PointStep, but it also zeroes the intensity at the end. Thirteen steps lead from 127 to
    // 23 and grow the size from 548 to 6008; the fourteenth update ends the slot.
    if (s->intensity < 28) {
        s->intensity = 0;
        slot->state = kDie;
        return;
    }
    s->intensity = uint8_t(s->intensity - 8);
    s->size = int16_t(s->size + 420);
}

void FloorFlashDraw(PmInstance *, Slot *, void *data)
{
    Settings(256, 32, 32, 2);
    Oriented(s_Point[5], static_cast<PointSlot *>(data));
}

const uint32_t kPointScript[] = {
    0x00400000, 0x10020000, 0x10130001, 0x10220002, 0x00010005, 0x00020004, 0x00010002, 0x00130020,
    0x00140020, 0x00150020, 0x00010001, 0x00020004, 0x00100080, 0x00110080, 0x00120080, 0x00010000,
    0x00020002, 0x00010003, 0x00010004, 0x00020008, 0x00010000, 0xFFFFFFFF};

// --- the eight classes ---

const FieldFxSlotHandler kEnd = reinterpret_cast<FieldFxSlotHandler>(~uintptr_t(0));

// init, draw, update and sizes run in parallel: one index names the same kind of slot in all of
// them. Adding or moving a handler means changing all four, and the size must cover the struct
// that its handlers cast the data to.
struct ClassTables {
    FieldFxScriptTable script;
    FieldFxSlotHandler init[8], draw[8], update[8];
    uint16_t sizes[8];
};

// Takes the word count from the array itself, so it follows when a script gets longer or shorter.
template <size_t N> constexpr FieldFxScriptTable Table(const uint32_t (&w)[N])
{
    return {w, int32_t(N)};
}

// Rows are indexed by the instance's type and must keep the order used in StockFx_InstallClasses.
// Note that class 4 runs kBurstBScript and class 5 kBurstScript.
const ClassTables kClasses[STOCKFX_CLASSES] = {
    {Table(kGlowScript),
     {GlowInitOwner, CasingInit, LayersInit, PointInit, FloorInit, HaloInit, kEnd},
     {DrawNothing, CasingDraw, LayersDraw, PointDraw, FloorDraw, HaloDraw, kEnd},
     {SlotEnd, CasingUpdate, LayersUpdate, PointUpdate, FloorUpdate, HaloUpdate, kEnd},
     {0, 24, 48, 16, 16, 48, 0xFFFF}},
    {Table(kGlowBScript),
     {GlowInitOwner, CasingInit, LayersInit, PointInit, kEnd},
     {DrawNothing, CasingDraw, LayersDraw, PointDraw, kEnd},
     {SlotEnd, CasingUpdate, LayersUpdate, PointUpdate, kEnd},
     {0, 24, 48, 16, 0xFFFF}},
    {Table(kGlowCScript),
     {GlowInitOwner, CasingInit, LayersInit, kEnd},
     {DrawNothing, CasingDraw, LayersDraw, kEnd},
     {SlotEnd, CasingUpdate, LayersUpdate, kEnd},
     {0, 24, 48, 0xFFFF}},
    {Table(kGlowScript),
     {GlowInitOwner, CasingInit, LayersInit, PointInit, FloorInit, HaloInit, kEnd},
     {DrawNothing, CasingDraw, LayersDraw, PointDraw, FloorDraw, HaloDraw, kEnd},
     {SlotEnd, CasingUpdate, LayersUpdate, PointUpdate, FloorUpdate, HaloUpdate, kEnd},
     {0, 24, 48, 24, 16, 48, 0xFFFF}},
    {Table(kBurstBScript),
     {BurstInitTarget, CloudInit, BPointInit, kEnd},
     {DrawNothing, CloudDraw, BPointDraw, kEnd},
     {SlotEnd, CloudUpdate, BPointUpdate, kEnd},
     {0, 112, 16, 0xFFFF}},
    {Table(kBurstScript),
     {BurstInitTarget, GroundGlowInit, SparkPairInit, SparkPointInit, DrawNothing, kEnd},
     {DrawNothing, GroundGlowDraw, SparkPairDraw, SparkPointDraw, DrawNothing, kEnd},
     {SlotEnd, GroundGlowUpdate, SparkPairUpdate, SparkPointUpdate, SlotEnd, kEnd},
     {0, 16, 48, 16, 0xFFFF, 0}},
    {Table(kBurstCScript),
     {BurstInitTarget, TimedInit, kEnd},
     {DrawNothing, TimedDraw, kEnd},
     {SlotEnd, TimedUpdate, kEnd},
     {0, 12, 0xFFFF}},
    {Table(kPointScript),
     {StreakInit, FountainInit, RingInit, FlashInit, FallingInit, FloorFlashInit, kEnd},
     {StreakDraw, FountainDraw, RingDraw, FlashDraw, FallingDraw, FloorFlashDraw, kEnd},
     {StreakUpdate, FountainUpdate, RingUpdate, FlashUpdate, FallingUpdate, FloorFlashUpdate, kEnd},
     {12, 294, 12, 12, 200, 12, 0xFFFF}},
};

// One scale for all three axes; callers that need another shape change an axis afterwards. The
// intensity set here is replaced by Billboard or Oriented before drawing.
FieldFxSprite Record(int ax, int scale, uint8_t r, uint8_t g, uint8_t b, uint8_t cell, uint8_t clut,
                     int16_t bias)
{
    FieldFxSprite s{};
    s.angles = At(ax, 0, 0);
    s.scale[0] = s.scale[1] = s.scale[2] = scale;
    s.r = r, s.g = g, s.b = b;
    s.cell = cell;
    s.clut = clut;
    s.depth_bias = bias;
    s.intensity = 128;
    return s;
}

// Run for each planted instance, so a new effect also resets the records that live instances of
// its class draw with.
void SetRecords(const PmInstance *p)
{
    const int k = p->type;
    if (k < 4) {
        ResetGlowSprites(k);
    } else if (k == 5) {
        s_BurstSprites[0] = {128, 128, 128, 128, 4, 0, -50, 127};
        s_BurstSprites[1] = {128, 128, 128, 66, 32, 0, 50, 127};
        s_BurstSprites[2] = {64, 128, 64, 104, 0, 0, -99, 127};
        s_BurstSprites[3] = {128, 128, 128, 110, 3, 0, -100, 127};
        const int scales[3] = {1348, 948, 100};
        for (int i = 0; i < 3; ++i)
            s_BurstScale[i] = Scaled(Identity(), scales[i]);
    } else if (k == 4) {
        s_BurstB[0] = Record(0, 164, 128, 128, 128, 110, 3, -150);
        s_BurstB[0].scale[2] = 264;
        s_BurstB[1] = Record(0, 524, 255, 176, 176, 70, 48, -110);
        s_BurstB[2] = Record(0, 1524, 21, 32, 32, 64, 32, -100);
    } else if (k == 6) {
        s_BurstC = Record(0, 768, 128, 128, 128, 160, 5, -100);
    } else if (k == 7) {
        // Without an owner the position is zero.
        s_PointOwner = p->owner;
        const FieldActor *o = p->owner;
        s_PointPosition =
            o ? At(o->position.vx >> 16, o->position.vy >> 16, o->position.vz >> 16) : SVector{};
        // Streak and fountain start black; SetColour supplies their colour from the registers when
        // a slot starts.
        s_Point[0] = Record(0, 4096, 0, 0, 0, 104, 0, -100);
        s_Point[1] = Record(1024, 4096, 0, 0, 0, 104, 0, 0);
        s_Point[2] = Record(1024, 4096, 160, 160, 160, 104, 0, -100);
        s_Point[3] = Record(1024, 4096, 128, 128, 128, 70, 48, -80);
        s_Point[4] = Record(0, 424, 128, 128, 128, 188, 8, 0);
        s_Point[5] = Record(1024, 4096, 128, 128, 128, 66, 32, 50);
    }
}

// An unknown type falls back to the tables of class 0.
const ClassTables &TablesOf(const PmInstance *p)
{
    return kClasses[p->type < STOCKFX_CLASSES ? p->type : 0];
}

int Nop(void)
{
    return 0;
}

// Stores the address of the class's script table in the instance's slot. kClasses is constant and
// lives for the whole run, so the pointer needs no release.
int PlantScript(PmInstance *p)
{
    *FieldFx_GetSlot(p) = int64_t(intptr_t(&TablesOf(p).script));
    SetRecords(p);
    return 0;
}

int DrawPass(PmInstance *p)
{
    return FieldFx_Register(p, TablesOf(p).draw);
}

// The init handlers and sizes go along with the update handlers because slots are also started
// during this pass.
int UpdatePass(PmInstance *p)
{
    const ClassTables &t = TablesOf(p);
    return FieldFx_ScriptClassUpdate(p, t.update, t.init, t.sizes);
}

} // namespace

// All eight classes hold the same functions. What sets them apart is the instance's type, which
// the functions look up in kClasses, so each class must be installed at the index equal to its
// type.
#define STOCKFX_CLASS                                                                              \
    {                                                                                              \
        Nop, PlantScript, FieldFx_ScriptClassCommand, DrawPass, UpdatePass,                        \
            FieldFx_ScriptClassStop, Nop                                                           \
    }
const PmClass g_GlowEffectClass = STOCKFX_CLASS;
const PmClass g_GlowEffectBClass = STOCKFX_CLASS;
const PmClass g_GlowEffectCClass = STOCKFX_CLASS;
const PmClass g_FourLayerGlowClass = STOCKFX_CLASS;
const PmClass g_BurstEffectBClass = STOCKFX_CLASS;
const PmClass g_BurstEffectClass = STOCKFX_CLASS;
const PmClass g_BurstEffectCClass = STOCKFX_CLASS;
const PmClass g_PointSpriteClass = STOCKFX_CLASS;
#undef STOCKFX_CLASS

// Has to run before any stock class is created by its type. It also forgets owners, targets and
// positions from earlier use; the sprite records are left alone, since planting refills them.
void StockFx_InstallClasses(void)
{
    const PmClass *const classes[STOCKFX_CLASSES] = {
        &g_GlowEffectClass,   &g_GlowEffectBClass, &g_GlowEffectCClass,  &g_FourLayerGlowClass,
        &g_BurstEffectBClass, &g_BurstEffectClass, &g_BurstEffectCClass, &g_PointSpriteClass,
    };
    for (int k = 0; k < STOCKFX_CLASSES; ++k)
        g_PmCmdHandlerArray[k] = classes[k];
    for (GlowStatics &g : s_Glow)
        g = {};
    for (BurstStatics &b : s_Burst)
        b = {};
    s_PointOwner = nullptr;
    s_PointPosition = {};
}
