// The battle action effect programs: their records, command lists, shared
// data and binding, the watcher task and the drawing helpers they share.
#include "game/effects/action_fx.h"

#include "game/effects/action_fx_draw.h"
#include "game/effects/field_fx.h"
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_owner.h"
#include "game/effects/fx_pool.h"
#include "game/gameplay/battle/battle_action.h"
#include "game/render/render_object.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/kernel.h"
#include "lumo/libgpu.h"

// Supplies the shared state, drawing and particle helpers of a family of battle effects, and the
// table that makes those effects startable. Each program pairs task handlers with their sizes, a
// configure hook and a command list. ActionFx_BindTaskPrograms clears the shared state and then
// puts pointers to the programs into g_FieldFxTaskPrograms, so it has to run before any of them is
// looked up there. The helpers work on globals: Setup fills the one g_FieldFxSpriteParams, and
// Spawn draws from the pool of whichever task slot is active.
SVector g_MemcardGlintOrigin;
uint8_t g_MemcardCosineColor[4];
uint8_t g_MemcardSineColor[4];
// A one-shot signal: MenuCard_ConsumeCrossFlashFlag lowers it again, so raising it twice before
// that update counts once.
uint8_t g_MenuCardCrossFlashRaised;

// Keys (r, g, b, frames); the end key is black, so each track fades out.
ActionFxColorTrack g_MenuCardDriftGlowColorTrack = {
    {0, 0}, {{0, 0, 0, 12, 0, 0}, {100, 200, 150, 16, 0, 0}, {10, 100, 10, 16, 0, 0}, {}}};
// The frame counts add up, so this track lasts 6 + 6 + 8 + 12 = 32 frames.
ActionFxColorTrack g_MenuCardRisingEmberColorTrack = {{0, 0},
                                                      {{30, 160, 30, 6, 0, 0},
                                                       {160, 200, 30, 6, 0, 0},
                                                       {10, 80, 140, 8, 0, 0},
                                                       {0, 10, 128, 12, 0, 0},
                                                       {}}};
ActionFxColorTrack g_MenuCardGlintBurstColorTrack = {
    {0, 0}, {{200, 160, 120, 10, 0, 0}, {200, 128, 128, 10, 0, 0}, {128, 40, 0, 12, 0, 0}, {}}};
ActionFxColorTrack g_MenuCardSpinRingColorTrack = {
    {0, 0}, {{0, 40, 80, 8, 0, 0}, {200, 128, 128, 12, 0, 0}, {0, 20, 96, 12, 0, 0}, {}}};
ActionFxColorTrack g_MenuCardPulseColorTrack = {
    {0, 0}, {{200, 160, 200, 12, 0, 0}, {180, 80, 200, 12, 0, 0}, {128, 0, 180, 8, 0, 0}, {}}};
ActionFxColorTrack g_MenuCardTrailColorTrack = {{0, 0},
                                                {{0, 0, 80, 8, 0, 0},
                                                 {200, 160, 200, 8, 0, 0},
                                                 {180, 80, 200, 8, 0, 0},
                                                 {128, 0, 180, 8, 0, 0},
                                                 {}}};
// A copy, not an alias: the keys match the trail's, but this track has its own head, which is
// reset separately. It must stay below the track it copies so that the source is initialized
// first.
ActionFxColorTrack g_MenuCardSineTrailColorTrack = g_MenuCardTrailColorTrack;

namespace actionfx
{

const uint8_t kRingColor[3] = {140, 140, 70};
const uint8_t kGlowColor[3] = {150, 160, 140};
const uint8_t kBandColor[3] = {60, 100, 20};
const SVector kTiltRotation = {1024, 0, 0, 1};
const SVector kTipAOffset = {-41, 0, -235, 0};
const SVector kTipBOffset = {0, 0, -400, 0};
const SVector kCenterOffset = {0, 0, -32, 0};
const uint8_t kInnerColor[3] = {92, 128, 0};
const uint8_t kOuterColor[3] = {50, 128, 60};
const uint8_t kEdgeColor[3] = {0, 0, 50};
const uint8_t kFlashColor[3] = {100, 128, 100};
const uint8_t kSpinRingColorA[3] = {0, 10, 128};
const uint8_t kSpinRingColorB[3] = {128, 128, 128};
const uint8_t kLinkColor1[3] = {210, 160, 240};
const uint8_t kLinkColor2[3] = {250, 10, 10};

// Overwrites the shared sprite parameters, so the last call wins and a task must not count on
// values set by another. A cell of 64 gives a step of 4; cells below 16 give a step of 0. The
// palette field is not assigned here, though Clut reads it.
void Setup(int cell, int page_slot)
{
    FieldFxSpriteParams &sp = g_FieldFxSpriteParams;
    FieldFx_EnsureEffectTexturePage(1);
    sp.cell_size = uint16_t(cell);
    sp.cell_step = uint16_t(cell / 16);
    sp.cell_width = sp.cell_height = uint16_t(cell);
    sp.half_cell = 0;
    sp.shape = 0;
    sp.tpage = g_FieldFxTpageTable[g_FieldFxTpageSlots[page_slot] & 3];
}

// The row is the palette's base row plus k, moved down 4 more when the alternate palette flag is
// set: k = 2 then means base + 6.
int Clut(int column, int k)
{
    const int row = g_FieldFxPaletteTable[g_FieldFxSpriteParams.palette & 7];
    return GetClut(column, row + k + (g_FieldFxAltPaletteFlag ? 4 : 0));
}

SVector ScreenTurn(int angle)
{
    return {0, 0, int16_t(angle), 0};
}

// The fourth component is 1 here and 0 in ScreenTurn; it is the only thing that tells a turn about
// the third axis alone apart between the two, so keep it.
SVector WorldTurn(int a, int b, int c)
{
    return {int16_t(a), int16_t(b), int16_t(c), 1};
}

// Without a model there is no joint count to compare with, so any joint passes as long as the
// bones exist.
bool HasJoint(const FieldActor *actor, int joint)
{
    if (!actor || !actor->render.bones) return false;
    const uint8_t *model = actor->render.model;
    return !model || joint < model[MODEL_GROUP_COUNT];
}

// A null offset gives the joint's own origin. With 10 joint groups, joint 14 is read as joint 0.
SVector JointPoint(const FieldActor *actor, int joint, const SVector *offset)
{
    // A model with fewer joints than the player's (a disc's own) has no
    // bone matrix past its last one: such joints read as the first.
    if (!HasJoint(actor, joint)) joint = 0;
    // The second test catches what the fallback cannot mend: no actor, no bones or a model with no
    // groups. The result is then the zero vector.
    if (!HasJoint(actor, joint)) return {};
    const SVector origin{};
    int16_t out[3];
    FieldFx_TransformMatrixPoint(actor, joint, offset ? offset : &origin, out);
    return {out[0], out[1], out[2], 0};
}

SVector PlayerJoint0(void)
{
    if (!HasJoint(g_PlayerEntity, 0)) return {};
    int16_t out[3];
    FieldFx_GetActorPosition(g_PlayerEntity, 0, out);
    return {out[0], out[1], out[2], 0};
}

// Without an active owner the result is the zero vector, which a caller cannot tell from an owner
// standing at the origin.
SVector OwnerPosition(void)
{
    const FieldActor *owner = g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
    if (!owner) return {};
    int16_t out[3];
    FieldFx_GetActorPosition(owner, 1, out);
    return {out[0], out[1], out[2], 0};
}

void Sprite(const SVector &at, const SVector &turn, int scale_x, int scale_y, int cell, int clut,
            int blend, int intensity, const uint8_t *colour)
{
    FieldFx_DrawShapeQuads(&at, &turn, scale_x, scale_y, cell, clut, blend, intensity, colour);
}

// Returns null when no task slot is active, the slot has no pool or the pool yields no slot, so
// callers must check. The whole particle is assigned, so a reused slot keeps nothing from its last
// use.
ActionFxParticle *Spawn(const SVector &at, int kind, int vx, int vy, int vz)
{
    FieldFxCallbackList *pool = g_FieldFxActiveTaskSlot ? g_FieldFxActiveTaskSlot->pool : nullptr;
    if (!pool) return nullptr;
    auto *p = static_cast<ActionFxParticle *>(FieldFx_AcquireCallbackSlot(pool));
    if (!p) return nullptr;
    *p = ActionFxParticle{at.vx,       at.vy, at.vz,         0, int16_t(vx), int16_t(vy),
                          int16_t(vz), 0,     int16_t(kind), 0};
    return p;
}

// The list pointer is local and dropped on return; Spawn finds its pool through the active task
// slot instead.
int InitPool(int count, int (*handler)(int, void *, void *))
{
    FieldFxCallbackList *list = nullptr;
    return FieldFx_AllocCallbackList(&list, 0, kParticleBytes, count, handler);
}

void Move(ActionFxParticle *p)
{
    p->x = int16_t(p->x + p->vx);
    p->y = int16_t(p->y + p->vy);
    p->z = int16_t(p->z + p->vz);
}

// Division truncates toward zero, so 3/4 turns both 7 into 5 and -7 into -5, and a speed of 1 into
// 0. den must not be 0. Without vertical, vy is left alone, so a rise or fall keeps its speed.
void Damp(ActionFxParticle *p, int num, int den, bool vertical)
{
    p->vx = int16_t(p->vx * num / den);
    if (vertical) p->vy = int16_t(p->vy * num / den);
    p->vz = int16_t(p->vz * num / den);
}

SVector At(const ActionFxParticle *p)
{
    return {p->x, p->y, p->z, 0};
}

// With a non-negative random value the result runs from -minus to n - 1 - minus: Roll(64, 32)
// gives -32 to 31. n must not be 0.
int Roll(int n, int minus)
{
    return Lumo_Rand() % n - minus;
}

// Makes a value flicker from frame to frame: 90 stays 90 on even frames and becomes 60 on odd
// ones.
int OddThirds(int v, int frame)
{
    return frame & 1 ? v * 2 / 3 : v;
}

} // namespace actionfx

namespace
{

// Hands out the address, not a copy, so tasks see later changes to the origin.
void *GlintOrigin(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return &g_MemcardGlintOrigin;
}

} // namespace

// Every program hands its tasks the shared glint origin.
const FieldFxConfigureHook MenuCard_GetGlintOriginA = GlintOrigin;
const FieldFxConfigureHook MenuCard_GetGlintOriginB = GlintOrigin;
const FieldFxConfigureHook MenuCard_GetGlintOriginC = GlintOrigin;
const FieldFxConfigureHook MenuCard_GetGlintOriginD = GlintOrigin;
const FieldFxConfigureHook MenuCard_GetGlintOriginE = GlintOrigin;
const FieldFxConfigureHook MenuCard_GetGlintOriginF = GlintOrigin;

// Updates return 1 while the flag is down; the first one to find it raised lowers it and returns
// 0. Other phases return 0 without touching the flag.
int MenuCard_ConsumeCrossFlashFlag(int phase, void *, void *)
{
    if (phase != FIELDFX_UPDATE) return 0;
    if (g_MenuCardCrossFlashRaised == 0) return 1;
    g_MenuCardCrossFlashRaised = 0;
    return 0;
}

namespace
{

// Programs store no length for their command list, and each list closes with an all-zero row.
const FieldFxTaskCommand kScript108[] = {{1, 6, 23}, {4, 2, 0}, {2, 0, 0}, {0, 0, 0}};
const FieldFxTaskCommand kScript109[] = {{1, 6, 24}, {4, 2, 0}, {2, 0, 0}, {0, 0, 0}};
const FieldFxTaskCommand kScript110[] = {{1, 6, 25}, {4, 2, 0}, {2, 0, 0}, {2, 1, 0}, {0, 0, 0}};
// Shared by three of the target bursts, so an edit here changes them all.
const FieldFxTaskCommand kScript111[] = {{1, 6, 26}, {2, 2, 0}, {4, 5, 0},
                                         {2, 0, 0},  {2, 1, 0}, {0, 0, 0}};
const FieldFxTaskCommand kScript114[] = {{1, 6, 29}, {2, 0, 0}, {0, 0, 0}};

// Tasks 0 and 1 of the target bursts, with task 2 of the variant.
constexpr FieldFxTaskProgram TargetBurst(FieldFxTaskHandler task2, uint16_t size2,
                                         FieldFxConfigureHook configure,
                                         const FieldFxTaskCommand *commands)
{
    // Sizes match handlers by position; a null task2 goes with size 0.
    return {{MenuCard_GlintBurstController, MenuCard_SpinBurstController, task2},
            {8, 16, size2},
            configure,
            commands};
}

// Order matters: the position of an entry decides the task type it is bound to. The last program
// has no configure hook and a task size of 0, as its handler uses only the global flag.
const FieldFxTaskProgram kPrograms[ACTIONFX_PROGRAMS] = {
    {{MenuCard_RingBurstController}, {20}, MenuCard_GetGlintOriginA, kScript108},
    {{MenuCard_CrossFlashController}, {648}, MenuCard_GetGlintOriginB, kScript109},
    TargetBurst(nullptr, 0, MenuCard_GetGlintOriginC, kScript110),
    TargetBurst(MenuCard_LinkEffect, 280, MenuCard_GetGlintOriginD, kScript111),
    TargetBurst(MenuCard_TrailEffect, 8, MenuCard_GetGlintOriginE, kScript111),
    TargetBurst(MenuCard_SineTrailEffect, 8, MenuCard_GetGlintOriginF, kScript111),
    {{MenuCard_ConsumeCrossFlashFlag}, {0}, nullptr, kScript114},
};

// A new track has to be listed here too, or binding will not reset its total.
ActionFxColorTrack *const kTracks[] = {
    &g_MenuCardDriftGlowColorTrack,  &g_MenuCardRisingEmberColorTrack,
    &g_MenuCardGlintBurstColorTrack, &g_MenuCardSpinRingColorTrack,
    &g_MenuCardPulseColorTrack,      &g_MenuCardTrailColorTrack,
    &g_MenuCardSineTrailColorTrack,
};

} // namespace

void ActionFx_BindTaskPrograms(void)
{
    // Only the running total is cleared; the colour keys stay as defined.
    for (ActionFxColorTrack *t : kTracks)
        t->head.total = 0;
    g_MemcardGlintOrigin = SVector{};
    for (int i = 0; i < 4; ++i)
        g_MemcardCosineColor[i] = g_MemcardSineColor[i] = 0;
    g_MenuCardCrossFlashRaised = 0;
    g_BattleCrossFlashStop = 0;
    // The table is indexed from PM_TASK_CLASS, so the first type is made relative to it and
    // program 2 lands two entries after program 0. The entries point into kPrograms, which lives
    // as long as the game runs.
    for (int i = 0; i < ACTIONFX_PROGRAMS; ++i)
        g_FieldFxTaskPrograms[int(ACTIONFX_FIRST_TYPE) - int(PM_TASK_CLASS) + i] = &kPrograms[i];
}
