// Field actors: pools, creation, type callbacks, the actor frame and the
// collection of dead actors.
#include "game/runtime/actors/actors.h"

#include "game/runtime/actors/combat_records.h"
#include "game/runtime/view_record.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/actors/contact.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/runtime/loading/player_model.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/runtime/loading/scene_load.h"
#include "game/runtime/scripts/script_interp.h"
#include "game/runtime/scripts/script_threads.h"

#include <cstring>
#include <vq/bytes_le.h>

// Every actor lives in this array. A record is either on the free list, chained by `next` alone,
// or on the active list, chained both ways.
FieldActor g_EntityPool[ENTITY_POOL_SIZE];
FieldActor *g_EntityFreeListHead;
FieldActor *g_FieldActorListHead;
// Goes up when an actor is made and down when one is collected, so it holds the number of actors
// in use, not the number free.
uint16_t g_EntityFreePoolCount;
FieldActor *g_PlayerEntity;
FieldActor *g_CurrentEntity;
uint32_t g_EntitySerialCounter;
// One entry per block of the model area. Only the first entry of an allocated run is filled in,
// with the run's address and length; the entries behind it stay empty, so a search has to honour
// the length.
EntityAllocation g_EntityAllocationTable[MODEL_BLOCKS];

// Indexed by actor type. Type 0, the player, gets the callback that also checks the pad rules; the
// others get the one that can hold their movement still.
const ActorTypeCallbacks g_FieldActorTypeCallbacks[ENTITY_TYPES] = {
    {Entity_IntegratePositionFull, nullptr},        {Entity_IntegratePositionConditional, nullptr},
    {Entity_IntegratePositionConditional, nullptr}, {Entity_IntegratePositionConditional, nullptr},
    {Entity_IntegratePositionConditional, nullptr}, {Entity_IntegratePositionConditional, nullptr},
    {Entity_IntegratePositionConditional, nullptr}, {Entity_IntegratePositionConditional, nullptr},
    {Entity_IntegratePositionConditional, nullptr}, {Entity_IntegratePositionConditional, nullptr},
    {Entity_IntegratePositionConditional, nullptr}, {Entity_IntegratePositionConditional, nullptr},
    {Entity_IntegratePositionConditional, nullptr},
};

namespace
{

constexpr uint32_t kMenuOpenFlags = 0x3400;     // GameFlags that keep the item list shut
constexpr uint32_t kHiddenPlayerFlag = 0x40000; // GameFlags: the player is not posed
constexpr uint32_t kShadowQuadBytes = 2 * 56;   // one shadow quad per draw slot
constexpr uint32_t kMaxBlockBytes = 8 * MODEL_BLOCK_BYTES;
constexpr uint32_t kTriangle = 0x80; // game button that opens the item list

// Bytes of an actor's model block: shadow quads, primitive buffers (with
// `full`), attachment records and bone matrices.
uint32_t ModelBlockBytes(const uint8_t *model, int full)
{
    // The primitive sizes are doubled to give two sets of buffers: 10 textured quads add 2 * 64 *
    // 10 = 1280 bytes. Without `full` no primitive buffers are counted, so the same flag must
    // reach Render_SetupEntityPrims.
    uint32_t size = kShadowQuadBytes + 32u * model[MODEL_GROUP_COUNT] +
                    MODEL_ATTACHMENT_BYTES * model[MODEL_ATTACHMENTS];
    if (full)
        size += 2 * (64u * vq::ReadU16(model + MODEL_TEXTURED_QUADS) +
                     56u * vq::ReadU16(model + MODEL_TEXTURED_TRIS) +
                     48u * vq::ReadU16(model + MODEL_GOURAUD_QUADS) +
                     40u * vq::ReadU16(model + MODEL_GOURAUD_TRIS));
    return size;
}

struct TexturePlacement {
    int32_t page_x, page_y, clut_row, placement;
};

// The player's textures sit at a fixed place; every other type's at the
// place its entry of the room pack's model list names (placement 0 when the
// list has no entry for it).
TexturePlacement PlacementOf(int type)
{
    if (type == 0) return {960, 256, 448, 2};
    const LoadedPack pack = {g_GameState.work_areas.room_pack, g_RoomPackBytes};
    uint32_t offset = 0;
    const uint32_t count = Asset_PackTable(&pack, ROOM_WORD_MODELS, 12, &offset);
    for (uint32_t i = 0; i < count; ++i) {
        // The third word of each 12-byte entry packs the type in its top byte and the texture
        // place below it. Bits 12 to 15 give the page x in steps of 64, so a 5 there means x =
        // 320; bits 16 and 17 give the page y in steps of 128.
        const uint32_t a = vq::ReadU32(pack.data + offset + 12 * i + 8);
        if ((a >> 24) != uint32_t(type)) continue;
        return {int32_t((a >> 6) & 0x3C0), int32_t((a >> 9) & 0x180),
                int32_t(((a >> 18) & 0xFF) + 448), int32_t((a >> 8) & 0xF)};
    }
    return {0, 0, 448, 0};
}

void Link(FieldActor *actor, FieldActor *after)
{
    // Without `after` the actor becomes the new head, so a walk of the list already under way does
    // not reach it.
    if (after) {
        actor->previous = after;
        actor->next = after->next;
        if (after->next) after->next->previous = actor;
        after->next = actor;
    } else {
        actor->previous = nullptr;
        actor->next = g_FieldActorListHead;
        if (actor->next) actor->next->previous = actor;
        g_FieldActorListHead = actor;
    }
}

void Unlink(FieldActor *actor)
{
    // The actor's own links are left as they were, so a caller walking the list must save `next`
    // before reusing the record.
    if (actor->previous)
        actor->previous->next = actor->next;
    else
        g_FieldActorListHead = actor->next;
    if (actor->next) actor->next->previous = actor->previous;
}

void RunQueues(FieldActor *actor)
{
    // Script_RunQueue takes no arguments: the actor and the head of the queue to run are handed
    // over in globals, which must be set before each call.
    g_CurrentEntity = actor;
    for (ScriptNode *head : actor->queues) {
        if (!head) continue;
        g_ScriptNodePool = head;
        Script_RunQueue();
    }
}

void SavePrevious(FieldActor *actor)
{
    actor->previous_position = actor->position;
    actor->previous_rotation = actor->rotation;
}

// Velocity is updated first and the position then uses the new value. An airborne actor starting
// from rest with gravity 0x4000 moves 0.25 units in the first frame and 0.5 in the second.
// Displacement shifts the position without building up in the velocity. The sums are unsigned so
// that overflow wraps instead of being undefined.
void Integrate(FieldActor *actor)
{
    const bool airborne = (actor->flags & ACTOR_AIRBORNE) != 0;
    int32_t *velocity = &actor->velocity.vx, *position = &actor->position.vx;
    const int32_t *acceleration = &actor->acceleration.vx, *gravity = &actor->gravity.vx;
    const int32_t *displacement = &actor->displacement.vx;
    for (int i = 0; i < 3; ++i) {
        uint32_t v = uint32_t(velocity[i]) + uint32_t(acceleration[i]);
        if (airborne) v += uint32_t(gravity[i]);
        velocity[i] = int32_t(v);
        position[i] = int32_t(uint32_t(position[i]) + uint32_t(displacement[i]) + v);
    }
}

int16_t Clamp16(int32_t v)
{
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

} // namespace

void Entity_BuildModelMatrix(FieldActor *actor)
{
    Matrix *m = &actor->render.matrix;
    RotMatrix(&actor->rotation, m);
    Vector scale = {actor->scale, actor->scale, actor->scale, 0};
    ScaleMatrix(m, &scale);
    m->t[0] = Clamp16(actor->position.vx >> 16);
    m->t[1] = Clamp16(actor->position.vy >> 16);
    m->t[2] = Clamp16(actor->position.vz >> 16);
    g_GameAreas.Pgxp_StoreModelMatrix(m, actor->rotation.vx, actor->rotation.vy, actor->rotation.vz,
                                      actor->scale);
    // The matrix holds whole units, so the full 16.16 position is passed separately to keep the
    // fraction.
    g_GameAreas.Pgxp_StoreModelPosition16(m, actor->position.vx, actor->position.vy,
                                          actor->position.vz);
}

namespace
{

void PoseAndDraw(FieldActor *actor, Matrix *camera)
{
    RenderObject *ro = &actor->render;
    // The model data is shared by the actors of a type, so each one writes its own scale just
    // before it is posed.
    if (actor->model) vq::WriteU16(actor->model + MODEL_SCALE, actor->scale);
    // A room class poses and draws this model itself (the mirror's copy).
    if (ro->draw_mode == RENDER_DRAW_BY_ROOM_CLASS || (ro->flags & RENDER_FLAG_ROOM_DRAWN)) return;
    // An actor that is not drawn can still be posed so that its position is taken from the render
    // object, turned from whole units into 16.16. Without that flag and without a model, the
    // position goes the other way, into the clip point.
    if (actor->flags & ACTOR_NOT_DRAWN) {
        if (actor->flags & ACTOR_POSITION_FROM_RENDER) {
            g_GameAreas.Render_TransformSkinnedVertices(ro, camera);
            actor->position.vx = int32_t(uint32_t(ro->override_a.angle[0]) << 16);
            actor->position.vy = int32_t(uint32_t(ro->override_a.angle[1]) << 16);
            actor->position.vz = int32_t(uint32_t(ro->override_a.angle[2]) << 16);
        } else if (!actor->model) {
            ro->clip_point[0] = int16_t(actor->position.vx >> 16);
            ro->clip_point[1] = int16_t(actor->position.vy >> 16);
            ro->clip_point[2] = int16_t(actor->position.vz >> 16);
        }
        return;
    }
    g_GameAreas.Render_InitRoomPrimState(ro);
    if (actor->animation)
        g_GameAreas.Anim_BuildRotationMatrices(ro, actor->animation, int16_t(actor->frame >> 16));
    g_GameAreas.Render_TransformVertices(ro);
    g_GameAreas.Render_TransformSkinnedVertices(ro, camera);
    // Stops once the skinned vertices are transformed: the pose is current, but there are no
    // morphs, no drawing and no shadow.
    if (actor->flags & ACTOR_POSED_NOT_DRAWN) return;
    g_GameAreas.Render_TransformMorphVertices(ro, camera);
    g_GameAreas.Render_DrawEntity(ro, camera);
    if (actor->flags & 0x8800) ro->flags |= RENDER_FLAG_RELIGHT;
    g_GameAreas.Render_DrawActorShadow(actor);
}

// The field menu opened with Triangle, or the battle frame.
void BattleOrMenuFrame(void)
{
    GameState &g = g_GameState;
    if (g_GameStateBlock & STATE_BATTLE) {
        g_GameAreas.Battle_Update();
        return;
    }
    // Opening needs a player with a combat record, no blocking flag and no scene change under way.
    // The menu step below then runs in the same frame.
    if (g_PlayerEntity && g_PlayerEntity->combat_record && !(g.flags & kMenuOpenFlags) &&
        !(g_GameStateBlock & STATE_SCENE_CHANGE) && (g_FieldPadPressed & kTriangle)) {
        g_GameAreas.Inv_OpenEzuItemList(0);
        g_GameAreas.Render_BeginSceneLoad();
        g_GameStateBlock |= STATE_FIELD_MENU;
        g.flags |= GAME_FLAG_MENU_REQUESTED | GAME_FLAG_DIALOGUE_HOLD;
    }
    const int32_t command = g_GameAreas.Menu_RunFrameWithArg(g_PlayerEntity);
    *g_GameAreas.g_MenuFrameCommand = int16_t(command);
    // A nonzero command ends the menu, undoing the same state bit and game flags that were set on
    // opening.
    if (command != 0) {
        g_GameAreas.Render_BeginSceneLoad();
        g_GameStateBlock &= ~uint32_t(STATE_FIELD_MENU);
        g.flags &= ~uint32_t(GAME_FLAG_MENU_REQUESTED | GAME_FLAG_DIALOGUE_HOLD);
    }
}

void AimView(void)
{
    g_GameAreas.Render_StepCameraTransition();
    Vector target = {0, 0, 0, 0};
    if (g_PlayerEntity) {
        target = g_PlayerEntity->position;
        // Y grows downwards, so subtracting the height aims above the player's origin: a height of
        // 100 aims 100 units up. The factor 65536 brings whole units to 16.16.
        target.vy = int32_t(uint32_t(target.vy) -
                            uint32_t(int32_t(g_GameAreas.g_GeomScroll->target_height)) * 65536u);
    } else {
        // With no player the view aims at the first actor that has a model, or at the world origin
        // if there is none.
        for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
            if (a->model) {
                target = a->position;
                break;
            }
    }
    g_GameAreas.Render_SetViewport(&target);
}

void AdvanceAnimations(void)
{
    const bool player_hidden = (g_GameState.flags & kHiddenPlayerFlag) != 0;
    if (g_GameStateBlock & STATE_PLAYER_SCRIPTS_ONLY) {
        // There may be no player here; Entity_AdvanceAnim returns at once on null.
        if (!player_hidden) Entity_AdvanceAnim(g_PlayerEntity);
        return;
    }
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        // A child earlier in the list may already have advanced its parent, and stepping it again
        // would play the animation at double speed.
        if (a->flags & (ACTOR_ADVANCED | ACTOR_NOT_DRAWN)) continue;
        if (player_hidden && a == g_PlayerEntity) continue;
        Entity_AdvanceAnim(a);
    }
}

} // namespace

bool Entity_IsDead(const FieldActor *actor)
{
    // Looks one level up only. The child of an actor that is dying through its own parent does not
    // count as dead; Entity_CollectGarbage detaches it instead.
    return (actor->flags & ACTOR_DEAD) || (actor->parent && (actor->parent->flags & ACTOR_DEAD));
}

void Entity_ResetAllPools(void)
{
    g_FieldMoveLock = 0;
    std::memset(g_ScriptVariableBank, 0, sizeof g_ScriptVariableBank);
    std::memset(g_ScriptNodeActiveFlags, 0, sizeof g_ScriptNodeActiveFlags);
    for (FieldActor &a : g_EntityPool)
        a = FieldActor{};
    // The free list is left empty, so no actor can be made until Entity_InitFreePool has run.
    g_EntityFreeListHead = g_FieldActorListHead = nullptr;
    g_CurrentEntity = g_PlayerEntity = nullptr;
    g_EntityFreePoolCount = 0;
    g_EntitySerialCounter = 0;
    g_GameState.flags &= ~uint32_t(GAME_FLAG_MENU_REQUESTED | GAME_FLAG_SCRIPT_SCENE);
}

void Entity_InitFreePool(void)
{
    g_EntityFreePoolCount = 0;
    g_FieldActorListHead = nullptr;
    // Only the links are rebuilt. Old contents stay in the records until Scene_LoadMap clears each
    // one as it takes it.
    for (int i = 0; i < ENTITY_POOL_SIZE; ++i)
        g_EntityPool[i].next = i + 1 < ENTITY_POOL_SIZE ? &g_EntityPool[i + 1] : nullptr;
    g_EntityFreeListHead = &g_EntityPool[0];
    for (EntityAllocation &e : g_EntityAllocationTable)
        e.block = nullptr;
    g_PlayerEntity = nullptr;
}

uint8_t *Entity_AllocBlock(uint32_t size)
{
    uint8_t *area = g_GameState.work_areas.actor_models;
    // Past eight blocks a model's buffers would run out of its run of blocks.
    if (!area || size > kMaxBlockBytes) return nullptr;
    // Sizes are rounded up to a run of 1, 2, 4 or 8 blocks, so a model needing three blocks takes
    // four.
    const uint32_t c = size <= MODEL_BLOCK_BYTES       ? 1
                       : size <= 2 * MODEL_BLOCK_BYTES ? 2
                       : size <= 4 * MODEL_BLOCK_BYTES ? 4
                                                       : 8;
    for (uint32_t b = 0; b < MODEL_BLOCKS;) {
        const EntityAllocation &e = g_EntityAllocationTable[b];
        if (e.block) {
            // Each run starts at a multiple of its own length, since lengths are powers of two and
            // the search moves by the larger of the two. It therefore can't land inside a longer
            // run, whose inner entries look empty.
            b += e.blocks > c ? e.blocks : c;
            continue;
        }
        if (b + c > MODEL_BLOCKS) return nullptr;
        bool free = true;
        // A shorter run may begin inside the window: for two blocks at b = 0, a single block in
        // use at 1 rejects the pair and the search moves on to 2.
        for (uint32_t k = b; k < b + c; ++k)
            free = free && !g_EntityAllocationTable[k].block;
        if (free) {
            g_EntityAllocationTable[b].blocks = c;
            g_EntityAllocationTable[b].block = area + b * MODEL_BLOCK_BYTES;
            return g_EntityAllocationTable[b].block;
        }
        b += c;
    }
    return nullptr;
}

void Entity_FreeAllocationBlock(const uint8_t *block)
{
    for (EntityAllocation &e : g_EntityAllocationTable)
        if (e.block && e.block == block) {
            // A null block marks the run as free. Its length stays behind, but is read only while
            // the block is set.
            e.block = nullptr;
            return;
        }
}

int Scene_PlayerBlockHolds(const uint8_t *block, const uint8_t *model)
{
    for (const EntityAllocation &e : g_EntityAllocationTable)
        if (e.block && e.block == block && model)
            return ModelBlockBytes(model, 1) <= e.blocks * MODEL_BLOCK_BYTES ? 1 : 0;
    return 0;
}

FieldActor *Scene_LoadMap(const uint8_t *descriptor, FieldActor *after, int full)
{
    // Refuses a missing descriptor, a type outside the callback table and an empty pool before
    // anything has been taken, so there is nothing to undo.
    if (!descriptor || descriptor[0] >= ENTITY_TYPES || !g_EntityFreeListHead) return nullptr;
    const int type = descriptor[0];
    // Types from ACTION_TYPES upwards have no model slot and become actors without a model.
    uint8_t *model =
        type < ACTION_TYPES ? static_cast<uint8_t *>(g_GameState.room_block_ptrs[type]) : nullptr;
    // The model's block comes first: with no room for it the actor is not
    // made, as with a full pool, rather than made with buffers nowhere.
    uint8_t *block = nullptr;
    if (model) {
        block = Entity_AllocBlock(ModelBlockBytes(model, full));
        if (!block) return nullptr;
    }
    FieldActor *actor = g_EntityFreeListHead;
    // The free list must move on before the record is cleared, because clearing wipes its `next`.
    g_EntityFreeListHead = actor->next;
    *actor = FieldActor{};
    Link(actor, after);

    // A quarter of a unit per frame, downwards. Integrate applies it only while the actor is
    // airborne.
    actor->gravity.vy = 0x4000;
    actor->type_callback = g_FieldActorTypeCallbacks[type].type_callback;
    actor->contact_callback = g_FieldActorTypeCallbacks[type].contact_callback;
    actor->type = uint8_t(type);
    actor->sub = descriptor[1];
    if (type == 0) {
        g_PlayerEntity = actor;
        actor->speed = 0x10000;
        g_GameAreas.Battle_InitEquipLists(actor);
    } else {
        actor->speed = 0x50000;
    }
    actor->model = model;
    actor->flags = ACTOR_CREATED;
    actor->frame_step = 0x10000;
    actor->step_limit = 200;
    actor->scale = 4096;
    // Cut to 16 bits, so serials repeat after 65536 actors.
    actor->serial = uint16_t(g_EntitySerialCounter++);
    actor->shadow_intensity = 128;
    actor->script_base = Script_EntryOfType(type);
    if (actor->script_base) actor->queues[2] = Script_AllocNode(actor->script_base, nullptr);
    ++g_EntityFreePoolCount;

    if (!model) {
        // Without a model there is nothing to draw or touch, so the actor just runs its scripts
        // and moves.
        actor->flags |= ACTOR_NO_CONTACT | ACTOR_NOT_DRAWN | ACTOR_NO_FLOOR;
        return actor;
    }
    if (type == 0) {
        Entity_SetActionMode(actor, 21);
    } else {
        for (int a = 0; a < ACTIONS_PER_TYPE; ++a)
            if (Entity_ActionAnimation(type, a)) {
                // Takes the first action the type has. Entity_SetActionMode is needed because a
                // cleared actor already holds action 0: Entity_SetAction would see no change and
                // leave the animation null.
                Entity_SetActionMode(actor, uint16_t(a));
                break;
            }
    }
    if (!full) actor->flags |= 0x600000A0u;
    actor->model_block = block;
    const TexturePlacement at = PlacementOf(type);
    void *uv = nullptr;
    // The primitive buffers start behind the shadow quads, which take the first 112 bytes of the
    // block.
    g_GameAreas.Render_SetupEntityPrims(&actor->render, model, block + kShadowQuadBytes, at.page_x,
                                        at.page_y, 0, at.clut_row, at.placement, &uv, full);
    if (actor->animation) {
        RenderObject *ro = &actor->render;
        ro->ambient = 128;
        ro->light2_level = 12;
        ro->light1_level = 24;
        g_GameAreas.Render_InitRoomPrimState(ro);
        g_GameAreas.Render_DrawWithAnim(ro, actor->animation, actor->frame >> 16,
                                        &g_RenderLightingBlock);
        // The diameter is twice the render object's radius, read after the first animation frame
        // has been run through the renderer; a radius of 150 stores 300. It goes into the model
        // header, which the actors of this type share.
        vq::WriteU16(model + MODEL_CONTACT_DIAMETER, uint16_t(2 * ro->radius));
    }
    return actor;
}

void Entity_IntegratePositionFull(FieldActor *actor)
{
    SavePrevious(actor);
    RunQueues(actor);
    // Bit 0 of the move lock shuts out the pad rules, while scripts and movement go on.
    if (!(g_FieldMoveLock & 0x1)) {
        const auto *record = static_cast<const CombatRecord *>(actor->combat_record);
        // When status bit 0x80 is set and 0x40 is clear, the rules of action 17 are used instead
        // of the current action's. This swaps a local value and leaves actor->action alone.
        int action = record && (record->status & 0xC0) == 0x80 ? 17 : actor->action;
        if (action < ACTIONS_PER_TYPE && g_EntityInputRulesByMode[action])
            Scene_CheckFlagBits(actor, g_EntityInputRulesByMode, &action);
    }
    Integrate(actor);
}

void Entity_IntegratePositionConditional(FieldActor *actor)
{
    // In this state the actor's script queues still run, but its position and its saved previous
    // position stay as they were.
    const bool player_only = (g_GameStateBlock & STATE_PLAYER_SCRIPTS_ONLY) != 0;
    if (!player_only) SavePrevious(actor);
    RunQueues(actor);
    if (!player_only) Integrate(actor);
}

void Entity_FrameUpdate(void)
{
    GameState &g = g_GameState;
    // New actors are linked behind the one that made them, so they run now.
    if (!(g_GameStateBlock & STATE_FIELD_MENU))
        for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
            a->type_callback(a);
    // Movie mode skips the menu, battle, camera and drawing; the clean-up at the end still runs.
    if (!(g.flags & GAME_FLAG_MOVIE_MODE)) {
        BattleOrMenuFrame();
        Pm_RunBatch();
        // The menu bit is read again at each step, because BattleOrMenuFrame may have just opened
        // or closed the menu.
        if (!(g_GameStateBlock & STATE_FIELD_MENU)) Entity_UpdateList();
        for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
            if (a->parent && (a->flags & ACTOR_COPIES_PARENT)) {
                // Done after Entity_UpdateList and before the matrices are built, so that a child
                // is drawn where its parent ended up in this frame.
                a->position = a->parent->position;
                a->rotation = a->parent->rotation;
            }
        AimView();
        Matrix *camera = g_GameAreas.g_EntityRenderScratch;
        if (!(g_GameStateBlock & STATE_FIELD_MENU)) {
            g_GameAreas.Render_SetGteScreenOffset();
            for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
                if (!(a->flags & (ACTOR_NO_MODEL_MATRIX | ACTOR_NOT_DRAWN)))
                    Entity_BuildModelMatrix(a);
        }
        g_GameAreas.Render_SetGteScreenOffset();
        const bool player_hidden = (g.flags & kHiddenPlayerFlag) != 0;
        for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
            if (!(player_hidden && a == g_PlayerEntity)) PoseAndDraw(a, camera);
        Scene_LoadEntityTextures();
        Pm_RunPrimary();
        g_GameAreas.Render_ResetGteScreenOffset();
        if (!(g_GameStateBlock & STATE_FIELD_MENU)) AdvanceAnimations();
    }
    // With the menu open nothing is collected, so dead actors keep their records until it closes.
    if (g_GameStateBlock & STATE_FIELD_MENU) return;
    Scene_UpdateEntityPositions();
    Script_GarbageCollectNodes();
    Entity_CollectGarbage();
    // Cleared last, so a new actor carries the mark through the rest of the frame it was made in.
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        a->flags &= ~ACTOR_CREATED;
}

void Entity_CollectGarbage(void)
{
    bool collected[ENTITY_POOL_SIZE] = {};
    for (FieldActor *a = g_FieldActorListHead; a;) {
        // Saved first, because collecting the actor reuses its `next` for the free list.
        FieldActor *next = a->next;
        // Allows the next frame to advance this actor's animation again.
        a->flags &= ~ACTOR_ADVANCED;
        // A parent collected earlier in this walk keeps its flags until its record is reused, so
        // its children are found whichever comes first in the list.
        if (Entity_IsDead(a)) {
            Scene_FreeEntityTable(a);
            if (a == g_PlayerEntity) {
                g_PlayerEntity = nullptr;
                // Drops lock bits 0, 2 and 3 with the player and keeps bit 1.
                g_FieldMoveLock &= ~0xDu;
            }
            if (a->model) Entity_FreeAllocationBlock(a->model_block);
            Unlink(a);
            a->queues[0] = a->queues[1] = a->queues[2] = nullptr;
            a->next = g_EntityFreeListHead;
            a->previous = nullptr;
            g_EntityFreeListHead = a;
            --g_EntityFreePoolCount;
            // The pointer difference gives the record's index in the pool, used below to recognise
            // parents that have gone.
            collected[a - g_EntityPool] = true;
        }
        a = next;
    }
    // A survivor whose parent went (it was itself the child of a dead actor)
    // is detached rather than left pointing at a free record.
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (a->parent && a->parent >= g_EntityPool && a->parent < g_EntityPool + ENTITY_POOL_SIZE &&
            collected[a->parent - g_EntityPool]) {
            // If A is dead, B is its child and C is B's child, then A and B are collected and C
            // stays. Its follow and copy flags go together with the parent pointer.
            a->parent = nullptr;
            a->flags &= ~(ACTOR_FOLLOWS_PARENT_ANIM | ACTOR_COPIES_PARENT);
        }
}

void Entity_TickAnimSequences(FieldActor *actor)
{
    for (ScriptNode *head : actor->queues)
        for (ScriptNode *node = head; node; node = node->next)
            if (node->restart_ip) {
                node->ip = node->restart_ip;
                node->wait = 1;
                node->flags &= uint16_t(~(SCRIPT_NODE_BUSY | SCRIPT_NODE_HELD));
            }
}

FieldActor *Entity_FindOther(int type, int sub)
{
    // There is one player, so `sub` is ignored, and unlike the search below this does not test for
    // a dead actor.
    if (type == 0) return g_PlayerEntity;
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (a->type == type && a->sub == sub && !(a->flags & ACTOR_DEAD)) return a;
    return nullptr;
}

int Entity_PlayerCombatHp(int *hp, int *max_hp)
{
    // On -1 neither output is written, so the caller must not read them.
    if (!g_PlayerEntity || !g_PlayerEntity->combat_record) return -1;
    const auto *record = static_cast<const CombatRecord *>(g_PlayerEntity->combat_record);
    *hp = record->hp;
    *max_hp = record->max_hp;
    return 0;
}

void Entity_SetPlayerCombatHp(int hp)
{
    if (!g_PlayerEntity || !g_PlayerEntity->combat_record) return;
    // The value is cut to 16 bits and not compared with max_hp, so the caller has to keep it in
    // range.
    static_cast<CombatRecord *>(g_PlayerEntity->combat_record)->hp = int16_t(hp);
}
