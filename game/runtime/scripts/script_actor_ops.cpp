// Script opcodes of actor state: creating actors, the current actor's
// identity, flag bits, action and animation, its combat record fields, the
// shared movement-lock, state-block and game flag words, and the parent
// links and model attachments between actors.
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/script_interp.h"
#include "game/runtime/scripts/script_ops.h"
#include "game/runtime/scripts/script_threads.h"

namespace
{

// Operands are pointers to unsigned script words; this reads one as signed, so 0xFFFFFFFF becomes
// -1.
int32_t S(const uint32_t *p)
{
    return int32_t(*p);
}

// The handlers use the result without a null test, so a current actor must be set before any of
// them runs.
FieldActor *Self(void)
{
    return g_CurrentEntity;
}

// This and the seven helpers below return 1, the completed result, so that a handler can end by
// returning the call.
int32_t SetFlags(uint32_t bits)
{
    Self()->flags |= bits;
    return 1;
}

int32_t ClearFlags(uint32_t bits)
{
    Self()->flags &= ~bits;
    return 1;
}

int32_t SetRenderFlags(uint16_t bits)
{
    Self()->render.flags |= bits;
    return 1;
}

int32_t ClearRenderFlags(uint16_t bits)
{
    // The complement is computed as an int, so the cast cuts it back to the field's 16 bits: for
    // 0x0008 the mask is 0xFFF7.
    Self()->render.flags &= uint16_t(~bits);
    return 1;
}

int32_t SetLock(uint32_t bits)
{
    g_FieldMoveLock |= bits;
    return 1;
}

int32_t ClearLock(uint32_t bits)
{
    g_FieldMoveLock &= ~bits;
    return 1;
}

int32_t SetGameFlags(uint32_t bits)
{
    g_GameState.flags |= bits;
    return 1;
}

int32_t ClearGameFlags(uint32_t bits)
{
    g_GameState.flags &= ~bits;
    return 1;
}

// Finds an actor by type and sub. An operand above 255 gives null without a search, so callers
// handle it just like an actor that was not found.
FieldActor *Other(const uint32_t *type, const uint32_t *sub)
{
    if (*type > 255 || *sub > 255) return nullptr;
    return Entity_FindOther(int(*type), int(*sub));
}

// Lets an opcode that is run repeatedly tell its first call from the later ones. The busy bit of
// the script node is the memory between calls: the first call sets it and gets true, and later
// calls get false until Finish clears it.
bool FirstPass(void)
{
    ScriptNode *node = g_ScriptNodePool;
    if (node->flags & SCRIPT_NODE_BUSY) return false;
    node->flags |= SCRIPT_NODE_BUSY;
    return true;
}

// Must end every opcode that began with FirstPass. If the bit stayed set, the next such opcode on
// this node would skip its starting step and go straight to waiting.
int32_t Finish(void)
{
    g_ScriptNodePool->flags &= uint16_t(~SCRIPT_NODE_BUSY);
    return 1;
}

} // namespace

int32_t Script_SpawnEntityAt(uint32_t **op, int)
{
    const uint8_t descriptor[2] = {uint8_t(*op[0]), uint8_t(*op[1])};
    FieldActor *actor = Scene_LoadMap(descriptor, Self(), 1);
    if (!actor) return -1;
    actor->position.vx = S(op[2]);
    actor->position.vy = S(op[3]);
    actor->position.vz = S(op[4]);
    // The floor search comes after the three coordinates are written, so that it works from the
    // requested place and not from the one creation left.
    Entity_FindFloor(actor);
    return 1;
}

int32_t Entity_QueryField(uint32_t **op, int)
{
    FieldActor *self = Self();
    // The current actor's own type and sub resolve to itself without a search; only other pairs go
    // through the lookup.
    FieldActor *other = *op[1] == self->type && *op[2] == self->sub ? self : Other(op[1], op[2]);
    // A missing actor is reported to the script as -1 in the result operand; the command itself
    // still completes.
    if (!other) {
        *op[3] = uint32_t(-1);
        return 1;
    }
    switch (*op[0]) {
    case 0:
        *op[3] = other->action;
        break;
    case 1:
        *op[3] = other->flags;
        break;
    // The frame position is 16.16 fixed point and only the signed whole part is returned:
    // 0x00058000 (5.5) gives 5 and 0xFFFF8000 (-0.5) gives -1.
    case 2:
        *op[3] = uint32_t(int32_t(int16_t(other->frame >> 16)));
        break;
    case 3:
        *op[3] = other->last_frame;
        break;
    // An unknown selector leaves the result operand as it was and still completes.
    default:
        break;
    }
    return 1;
}

int32_t Entity_SetCurrentFlags(uint32_t **op, int)
{
    return SetFlags(*op[0]);
}

// Opcodes that only set or clear bits: the handler, what it does, the bits.
#define BIT_OPCODE(handler, action, bits)                                                          \
    int32_t handler(uint32_t **, int)                                                              \
    {                                                                                              \
        return action(bits);                                                                       \
    }
// The action argument, not the handler's name, decides which word changes: the GlobalFlag1 and
// InputFlagBit2 handlers both work on g_FieldMoveLock, the SceneFlag2000 pair on the game state
// flags, and the rest on the current actor or its render object.
BIT_OPCODE(Entity_SetCurrentFlag80, SetFlags, ACTOR_NO_FLOOR)
BIT_OPCODE(Entity_ClearCurrentFlag80, ClearFlags, ACTOR_NO_FLOOR)
BIT_OPCODE(Entity_SetCurrentFlag4000, SetFlags, 0x4000)
BIT_OPCODE(Entity_ClearCurrentFlag4000, ClearFlags, 0x4000)
BIT_OPCODE(Entity_ClearGlobalFlag1, ClearLock, 0x1)
BIT_OPCODE(Entity_SetGlobalFlag1, SetLock, 0x1)
BIT_OPCODE(Entity_SetCurrentFlag40, SetFlags, ACTOR_NOT_DRAWN)
BIT_OPCODE(Entity_ClearCurrentFlag40, ClearFlags, ACTOR_NOT_DRAWN)
BIT_OPCODE(Entity_SetCurrentFlag100, SetFlags, ACTOR_ANIM_FROZEN)
BIT_OPCODE(Entity_ClearCurrentFlag100, ClearFlags, ACTOR_ANIM_FROZEN)
BIT_OPCODE(Entity_ClearCurrentFlag20, ClearFlags, ACTOR_NO_CONTACT)
BIT_OPCODE(Entity_SetCurrentFlag20, SetFlags, ACTOR_NO_CONTACT)
BIT_OPCODE(Script_SetSceneFlag2000, SetGameFlags, GAME_FLAG_SCRIPT_SCENE)
BIT_OPCODE(Script_ClearSceneFlag2000, ClearGameFlags, GAME_FLAG_SCRIPT_SCENE)
BIT_OPCODE(Script_ClearInputFlagBit2, ClearLock, 0x4)
BIT_OPCODE(Script_SetInputFlagBit2, SetLock, 0x4)
BIT_OPCODE(Script_ClearEntityFlag1, ClearFlags, 0x1)
BIT_OPCODE(Script_SetEntityFlag1, SetFlags, 0x1)
BIT_OPCODE(Script_ClearRenderFlag8, ClearRenderFlags, RENDER_FLAG_TINT_BELOW)
BIT_OPCODE(Script_ClearRenderFlag10, ClearRenderFlags, RENDER_FLAG_COLLAPSE_BELOW)
BIT_OPCODE(Script_SetEntityFlag400, SetFlags, ACTOR_NO_SHADOW)
BIT_OPCODE(Script_ClearEntityFlag400, ClearFlags, ACTOR_NO_SHADOW)
BIT_OPCODE(Script_ClearEntityRoamFlag, ClearFlags, 0x20000)
BIT_OPCODE(Script_SetEntityRoamFlag, SetFlags, 0x20000)
BIT_OPCODE(Script_SetEntityFlag1000000, SetFlags, 0x1000000)
BIT_OPCODE(Script_SetEntityShadowFlag, SetFlags, ACTOR_POSED_NOT_DRAWN)
BIT_OPCODE(Script_ClearEntityShadowFlag, ClearFlags, ACTOR_POSED_NOT_DRAWN)
#undef BIT_OPCODE

int32_t Script_GetCurrentEntityField24(uint32_t **op, int)
{
    *op[0] = Self()->serial;
    return 1;
}

int32_t Script_GetCurrentEntityFieldD(uint32_t **op, int)
{
    *op[0] = Self()->sub;
    return 1;
}

int32_t Script_SetCurrentEntityFieldD(uint32_t **op, int)
{
    Self()->sub = uint8_t(*op[0]);
    return 1;
}

// The global flags of the three Entity_ handlers here are the movement lock word; those of the
// Scene_ handlers further down are g_GameStateBlock.
int32_t Entity_ClearGlobalFlags(uint32_t **op, int)
{
    return ClearLock(*op[0]);
}
int32_t Entity_GetGlobalFlags(uint32_t **op, int)
{
    *op[0] = g_FieldMoveLock;
    return 1;
}
int32_t Entity_SetGlobalFlags(uint32_t **op, int)
{
    return SetLock(*op[0]);
}

// The freeze flag is dropped along with the change, so an actor whose animation was frozen does
// not stay held in its new action.
int32_t Entity_SetCurrentActionMode(uint32_t **op, int)
{
    Entity_SetActionMode(Self(), uint16_t(*op[0]));
    return ClearFlags(ACTOR_ANIM_FROZEN);
}

// Clamps the stop frame to the last frame so that it can be reached. The operand is taken as
// unsigned 16 bits, so -1 becomes 65535 and ends up as the last frame.
int32_t Script_SetEntityAnimFrame(uint32_t **op, int)
{
    FieldActor *self = Self();
    const uint16_t frame = uint16_t(*op[0]);
    self->stop_frame = frame < self->last_frame ? frame : self->last_frame;
    return SetFlags(ACTOR_STOP_AT_FRAME);
}

// Completes only when the whole part of the frame equals the stop frame. Script_WaitAnimRange also
// accepts a step that would jump over it.
int32_t Script_WaitAnimFrameMatch(uint32_t **, int count)
{
    const FieldActor *self = Self();
    g_ScriptNodePool->wait = 1;
    if (uint16_t(self->frame >> 16) != self->stop_frame) return Script_Retry(count);
    return 0;
}

int32_t Script_SetEntityField224(uint32_t **op, int)
{
    // The operand is 16.16 and only its whole part is kept: 0x00028000 stores 2.
    Self()->render.radius = int16_t(*op[0] >> 16);
    return 1;
}

// The result is 1 only if all the requested bits are set: flags 0x180 tested with 0x140 give 0. A
// zero mask gives 1.
int32_t Entity_TestCurrentFlags(uint32_t **op, int)
{
    *op[1] = (Self()->flags & *op[0]) == *op[0];
    return 1;
}

// The step is in the same 16.16 units as the frame, so 0x8000 advances half a frame and a negative
// value plays backward.
int32_t Script_SetEntityField1C(uint32_t **op, int)
{
    Self()->frame_step = S(op[0]);
    return 1;
}

// Moves the animation to a frame and leaves its step alone. The number is clamped to the last
// frame and the fraction is cleared: 12 with a last frame of 9 stores 0x00090000.
int32_t Script_SetEntityAnimSpeed(uint32_t **op, int)
{
    FieldActor *self = Self();
    const uint16_t frame = uint16_t(*op[0]);
    self->frame = int32_t(uint32_t(frame < self->last_frame ? frame : self->last_frame) << 16);
    return 1;
}

// Unlike Entity_TestCurrentFlags, one matching bit is enough here, and a zero mask gives 0.
int32_t Scene_TestGlobalFlags(uint32_t **op, int)
{
    *op[1] = (g_GameStateBlock & *op[0]) != 0;
    return 1;
}
int32_t Scene_SetGlobalFlags(uint32_t **op, int)
{
    g_GameStateBlock |= *op[0];
    return 1;
}
int32_t Scene_ClearGlobalFlags(uint32_t **op, int)
{
    g_GameStateBlock &= ~*op[0];
    return 1;
}

// An actor of type 0 has its fields in the shared battle context, reached without an actor
// pointer; other types are read through the actor itself.
int32_t Entity_GetField(uint32_t **op, int)
{
    FieldActor *self = Self();
    const int field = int(*op[0] & 0xFF);
    *op[1] = uint32_t(self->type != 0 ? g_GameAreas.Battle_GetEnemyContextField(self, field)
                                      : g_GameAreas.Battle_GetContextField(field));
    return 1;
}

int32_t Entity_SetField(uint32_t **op, int)
{
    FieldActor *self = Self();
    if (self->type != 0)
        g_GameAreas.Entity_WriteFieldByCmd(self, S(op[0]), S(op[1]));
    else
        g_GameAreas.Battle_SetContextField(S(op[0]), S(op[1]));
    return 1;
}

// Ends the wait when the animation is on its stop frame or its next step would carry it past,
// wrapping at either end included. It only predicts the step and changes neither frame nor flags.
int32_t Script_WaitAnimRange(uint32_t **, int count)
{
    const FieldActor *self = Self();
    g_ScriptNodePool->wait = 1;
    const int32_t f = self->frame;
    const int32_t s = int32_t(uint32_t(self->stop_frame) << 16);
    // Added as unsigned because signed overflow is undefined in C++.
    const int32_t n = int32_t(uint32_t(f) + uint32_t(self->frame_step));
    const int32_t last = self->last_frame;
    bool end;
    if ((f >> 16) == int32_t(self->stop_frame)) {
        // Catches a stop frame strictly between this position and the next, in either direction:
        // from 3.5 with step 1.0, stop frame 4 is passed. Landing exactly on it is left to the
        // equality test of the next call.
        end = true;
    } else if ((f < s && s < n) || (n < s && s < f)) {
        end = true;
    } else if ((n >> 16) > last) {
        // Wrapping forward: the wrapped next frame lies past the stop frame.
        const int32_t w = int32_t(((uint32_t(n) >> 16) % uint32_t(last + 1)) << 16);
        // With a last frame of 9, going from 9 by a step of 3 gives 12, which wraps to 2. Stop
        // frame 1 was passed and ends the wait; stop frame 2 is landed on and does not yet.
        end = s < w;
    } else if (n >= 0) {
        end = false;
    } else {
        // Wrapping backward.
        const int64_t wrapped = (int64_t(last) + 1 + (int64_t(n >> 16) % (last + 1))) * 65536;
        // With a last frame of 9, going from 1 by a step of -3 gives -2, which wraps to 8. Stop
        // frame 9 lies above that and was passed, so the wait ends; stop frame 8 does not yet
        // count.
        end = int64_t(last) * 65536 >= s && wrapped < s;
    }
    return end ? 0 : Script_Retry(count);
}

int32_t Entity_FindByTypeId(uint32_t **op, int)
{
    // Type 0 selects the shared context, so the sub operand is ignored.
    if (*op[0] == 0) {
        *op[3] = uint32_t(g_GameAreas.Battle_GetContextField(S(op[2])));
        return 1;
    }
    // If no actor matches, the result operand keeps its old value, where Entity_QueryField would
    // write -1.
    if (FieldActor *other = Other(op[0], op[1]))
        *op[3] = uint32_t(g_GameAreas.Battle_GetEnemyContextField(other, S(op[2])));
    return 1;
}

// Starts a fade-in on the first call, then retries until RENDER_FLAG_FADE_IN has been cleared.
// Nothing in this handler clears it, so the wait depends on the code that runs the fade.
int32_t Script_PlayEntityAnim(uint32_t **op, int count)
{
    FieldActor *self = Self();
    if (FirstPass()) {
        self->flags &= ~ACTOR_NOT_DRAWN;
        g_GameAreas.Anim_SetInterpRate(&self->render, S(op[0]));
        self->render.flags |= RENDER_FLAG_FADE_IN;
        // The player's overlay fades in at the same rate, but the wait below watches only the
        // actor's own flag.
        if (self == g_PlayerEntity) {
            g_FieldMoveLock &= ~0x2u;
            g_GameAreas.Anim_SetInterpRate(&g_GameState.player_overlay, S(op[0]));
            g_GameState.player_overlay.flags |= RENDER_FLAG_FADE_IN;
        }
        return Script_Retry(count);
    }
    if (!(self->render.flags & RENDER_FLAG_FADE_IN)) return Finish();
    return Script_Retry(count);
}

// The fade-out only gets started here: the command completes at once and does not hide the actor
// when the fade ends.
int32_t Script_SetAnimInterpRate(uint32_t **op, int)
{
    FieldActor *self = Self();
    g_GameAreas.Anim_SetInterpRate(&self->render, S(op[0]));
    self->render.flags |= RENDER_FLAG_FADE_OUT;
    if (self == g_PlayerEntity) {
        g_GameAreas.Anim_SetInterpRate(&g_GameState.player_overlay, S(op[0]));
        g_GameState.player_overlay.flags |= RENDER_FLAG_FADE_OUT;
    }
    return 1;
}

// Relights the actor with a new brightness and draws it again for both draw slots. The model
// matrix is built before the vertex transforms, and the transforms run before the draw that uses
// their results.
int32_t Script_SetGteMatrix(uint32_t **op, int count)
{
    FieldActor *self = Self();
    RenderObject *ro = &self->render;
    Matrix *camera = g_GameAreas.g_EntityRenderScratch;
    Entity_BuildModelMatrix(self);
    ro->brightness[0] = uint8_t(*op[0]);
    ro->brightness[1] = uint8_t(*op[1]);
    ro->brightness[2] = uint8_t(*op[2]);
    g_GameAreas.Render_InitRoomPrimState(ro);
    if (self->animation)
        g_GameAreas.Anim_BuildRotationMatrices(ro, self->animation, int16_t(self->frame >> 16));
    g_GameAreas.Render_TransformVertices(ro);
    g_GameAreas.Render_TransformSkinnedVertices(ro, camera);
    g_GameAreas.Render_TransformMorphVertices(ro, camera);
    g_GameAreas.Render_DrawObject(ro, &g_RenderLightingBlock);
    g_GameAreas.Render_UpdateClutTable(ro, 1, g_ActiveDrawSlot);
    // A newly created actor gets both slots within this call: 1 - g_ActiveDrawSlot turns 0 into 1
    // and 1 into 0. This path leaves the actor's flags as they are.
    if (self->flags & ACTOR_CREATED) {
        g_GameAreas.Render_DrawObject(ro, &g_RenderLightingBlock);
        g_GameAreas.Render_UpdateClutTable(ro, 1, 1 - g_ActiveDrawSlot);
        return 1;
    }
    // Bit 0x8000000 marks that one pass is done. Finding it set means this was the second pass, so
    // it is cleared and the command completes.
    if (self->flags & 0x8000000) return ClearFlags(0x8000000 | ACTOR_CREATED);
    // The other draw slot's copies are lit next frame.
    self->flags |= 0x8000000;
    return Script_Retry(count);
}

int32_t Script_ScaleAnimValue(uint32_t **op, int)
{
    FieldActor *self = Self();
    // The operand is a factor with 0x8000 as 1.0: radius 200 with 0x4000 gives a shadow size of
    // 100. The product is formed in 64 bits so that it cannot overflow before the shift.
    const int64_t scaled = (int64_t(S(op[0])) * self->render.radius) >> 15;
    self->render.shadow_size = int16_t(uint16_t(uint64_t(scaled)));
    return 1;
}

int32_t Script_CopyEntityRenderObject(uint32_t **op, int)
{
    FieldActor *other = Other(op[0], op[1]);
    if (!other) return 1;
    FieldActor *self = Self();
    RenderObject *ro = &self->render;
    g_GameAreas.Render_InitObjectFromTable(ro, &other->render, S(op[2]));
    g_GameAreas.Render_TransformSkinnedVertices(ro, nullptr);
    self->parent = other;
    // The position is read from override_a only after the two render calls above have run. Each
    // 16-bit value becomes the whole part of a 16.16 coordinate, so -3 is stored as 0xFFFD0000.
    self->position.vx = int32_t(uint32_t(int32_t(ro->override_a.angle[0])) << 16);
    self->position.vy = int32_t(uint32_t(int32_t(ro->override_a.angle[1])) << 16);
    self->position.vz = int32_t(uint32_t(int32_t(ro->override_a.angle[2])) << 16);
    return SetFlags(ACTOR_POSITION_FROM_RENDER);
}

// The tint and collapse effects share the one plane field, so whichever of these two opcodes runs
// last sets the plane for both.
int32_t Script_SetRenderFlag8Params(uint32_t **op, int)
{
    RenderObject *ro = &Self()->render;
    ro->plane = int16_t(*op[0]);
    ro->tint[0] = uint8_t(*op[1]);
    ro->tint[1] = uint8_t(*op[2]);
    ro->tint[2] = uint8_t(*op[3]);
    return SetRenderFlags(RENDER_FLAG_TINT_BELOW);
}
int32_t Script_SetRenderFlag10Value(uint32_t **op, int)
{
    Self()->render.plane = int16_t(*op[0]);
    return SetRenderFlags(RENDER_FLAG_COLLAPSE_BELOW);
}

// The first call retries without looking at ACTOR_WRAPPED, so the flag counts from the second call
// on.
int32_t Script_WaitEntityFlags8(uint32_t **, int count)
{
    if (FirstPass()) return Script_Retry(count);
    if (Self()->flags & ACTOR_WRAPPED) return Finish();
    return Script_Retry(count);
}

// Attaches the render object and records the parent but sets no actor flags;
// Script_ResetEntityRenderObj undoes both steps.
int32_t Entity_CopyAttachmentData(uint32_t **op, int)
{
    FieldActor *other = Other(op[0], op[1]);
    if (!other) return 1;
    FieldActor *self = Self();
    g_GameAreas.Render_SetObjectAnim(&self->render, &other->render, S(op[2]));
    self->parent = other;
    return 1;
}

int32_t Script_SetEntityActionAndWait(uint32_t **op, int count)
{
    FieldActor *self = Self();
    if (FirstPass()) {
        Entity_SetActionMode(self, uint16_t(*op[0]));
        self->flags &= ~ACTOR_ANIM_FROZEN;
        return Script_Retry(count);
    }
    // Played forward, a position below the previous one means the animation wrapped, as from 9.0
    // to 0.5; played backward, the test is reversed.
    const bool wrapped = self->frame_step < 0 ? self->previous_frame < self->frame
                                              : self->frame < self->previous_frame;
    // A single-frame animation shows no wrap, so without the last_frame test the script would wait
    // forever.
    if (self->last_frame == 0 || wrapped) return Finish();
    return Script_Retry(count);
}

int32_t Script_SetEntityField1E6(uint32_t **op, int)
{
    Self()->render.skin_param = int16_t(*op[0]);
    return 1;
}

int32_t Script_ResetEntityRenderObj(uint32_t **, int)
{
    FieldActor *self = Self();
    g_GameAreas.Render_ClearObjectAnim(&self->render);
    self->parent = nullptr;
    return 1;
}

int32_t Entity_SetFieldByTypeId(uint32_t **op, int)
{
    if (*op[0] == 0) {
        g_GameAreas.Battle_SetContextField(S(op[2]), S(op[3]));
        return 1;
    }
    if (FieldActor *other = Other(op[0], op[1]))
        g_GameAreas.Entity_WriteFieldByCmd(other, S(op[2]), S(op[3]));
    return 1;
}

// Linking marks both sides: the parent passes its actions on, and the current actor follows and
// copies it. If no actor matches, neither side changes.
int32_t Script_SetEntityParentLink(uint32_t **op, int)
{
    FieldActor *other = Other(op[0], op[1]);
    if (!other) return 1;
    Self()->parent = other;
    other->flags |= ACTOR_PASSES_ACTIONS;
    return SetFlags(ACTOR_FOLLOWS_PARENT_ANIM | ACTOR_COPIES_PARENT);
}

// Undoes only the child's side. The parent keeps ACTOR_PASSES_ACTIONS, since other actors may
// still be linked to it.
int32_t Script_ClearEntityParentLink(uint32_t **, int)
{
    Self()->parent = nullptr;
    return ClearFlags(ACTOR_FOLLOWS_PARENT_ANIM | ACTOR_COPIES_PARENT);
}

// Releases the links from the parent's side by walking the whole actor list. It tests only the
// parent pointer, so actors joined by the attachment opcodes lose theirs too, though their render
// attachment stays.
int32_t Entity_ClearParentLink(uint32_t **, int)
{
    FieldActor *self = Self();
    self->flags &= ~ACTOR_PASSES_ACTIONS;
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (a->parent == self) {
            a->parent = nullptr;
            a->flags &= ~(ACTOR_FOLLOWS_PARENT_ANIM | ACTOR_COPIES_PARENT);
        }
    return 1;
}

// Returns the inverse of lock bit 0x1: 1 while the bit is clear, 0 while it is set.
int32_t Script_GetPlayerInputFlag(uint32_t **op, int)
{
    *op[0] = (g_FieldMoveLock & 0x1) == 0;
    return 1;
}
