// Setting an action and advancing the animation.
#include "game/runtime/actors/actions.h"

#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/sound/anim_sound.h"
#include "mods/host/lifecycle/vq_hook.h"

namespace
{

// The payload of hook 22 from the animation advance: the step a mod may change.
struct ActorStepPayload {
    FieldActor *actor;
    int32_t *value; // null here
    // Points at a local of Entity_AdvanceAnim, so it is valid during the dispatch and must not be
    // kept.
    int32_t *step;
};

// A chain of parents longer than the pool can only be a loop.
int s_advance_depth;

// Applies an action the table has; false when the type has no such action.
bool Apply(FieldActor *actor, uint16_t action)
{
    // The lookup comes before any write, so a refused action leaves the actor as it was.
    uint8_t *animation = Entity_ActionAnimation(actor->type, action);
    if (!animation) return false;
    actor->frame = actor->previous_frame = 0;
    actor->action = uint8_t(action);
    actor->animation = animation;
    // Byte 2 of the animation is its frame count: 24 frames give a last frame of 23.
    actor->last_frame = uint8_t(animation[2] - 1);
    return true;
}

void PassToChildren(FieldActor *actor, uint16_t action)
{
    actor->flags &= ~ACTOR_STOP_AT_FRAME;
    if (!(actor->flags & ACTOR_PASSES_ACTIONS)) return;
    // Actors keep no list of their children, so the whole active list is searched.
    // Entity_SetAction calls back here for each child, which carries the action down to
    // grandchildren.
    for (FieldActor *child = g_FieldActorListHead; child; child = child->next)
        if (child->parent == actor && (child->flags & ACTOR_FOLLOWS_PARENT_ANIM))
            Entity_SetAction(child, action);
}

} // namespace

uint8_t *Entity_ActionAnimation(int type, int action)
{
    if (type < 0 || type >= ACTION_TYPES || action < 0 || action >= ACTIONS_PER_TYPE)
        return nullptr;
    // The table is flat, one run of 48 actions per type: type 2, action 5 is entry 10 + 96 + 5 =
    // 111.
    return static_cast<uint8_t *>(
        g_GameState.room_block_ptrs[ACTION_TABLE_SLOT + ACTIONS_PER_TYPE * type + action]);
}

void Entity_SetAction(FieldActor *actor, uint16_t action)
{
    if (action != actor->action && !Apply(actor, action)) return;
    PassToChildren(actor, action);
}

void Entity_SetActionMode(FieldActor *actor, uint16_t action)
{
    if (!Apply(actor, action)) return;
    PassToChildren(actor, action);
}

void Entity_AdvanceAnim(FieldActor *actor)
{
    if (!actor) return;
    FieldActor *parent = actor->parent;
    // The ACTOR_ADVANCED mark keeps a parent with several children from stepping more than once a
    // frame.
    if (parent && !(parent->flags & ACTOR_ADVANCED) && s_advance_depth < ENTITY_POOL_SIZE) {
        ++s_advance_depth;
        Entity_AdvanceAnim(parent);
        --s_advance_depth;
    }
    Orvo_LoadVoiceBank(actor);
    const uint32_t flags = actor->flags;
    actor->flags = (flags & ~ACTOR_WRAPPED) | ACTOR_ADVANCED;
    actor->previous_frame = actor->frame;
    if (flags & ACTOR_ANIM_FROZEN) return;
    const bool stops = (flags & ACTOR_STOP_AT_FRAME) != 0;
    // Frames are 16.16 fixed point, so whole frames are compared here.
    if (stops && actor->stop_frame == uint16_t(actor->frame >> 16)) return;
    if ((flags & ACTOR_FOLLOWS_PARENT_ANIM) && parent) {
        Entity_SetAction(actor, parent->action);
        // Copied after the action is set, because a change of action resets the frame to 0.
        actor->frame = parent->frame;
        return;
    }
    int32_t step = actor->frame_step;
    ActorStepPayload payload = {actor, nullptr, &step};
    vq_hook_dispatch(VQ_HOOK_ACTOR_STEP, &payload);
    const int32_t frame = actor->frame;
    int32_t next = int32_t(uint32_t(frame) + uint32_t(step));
    const int32_t stop = int32_t(uint32_t(actor->stop_frame) << 16);
    // Catches a step that would jump over the stop frame before any wrapping. Landing exactly on
    // it needs no case here, as `next` then equals the stop.
    if (stops && ((frame < stop && stop < next) || (next < stop && stop < frame))) {
        actor->frame = stop;
        return;
    }
    const int32_t last = actor->last_frame;
    int32_t base = frame;
    if ((next >> 16) > last) {
        // With last = 23, reaching frame 25 wraps to 25 % 24 = 1, and the fraction is dropped. The
        // base becomes 0 so that the stop test below covers the frames passed since the wrap.
        next = int32_t(((uint32_t(next) >> 16) % uint32_t(last + 1)) << 16);
        base = 0;
        actor->flags |= ACTOR_WRAPPED;
    } else if (next < 0) {
        // Running backwards from frame 0 by one frame with last = 23 gives -1 + 23 + 1 = 23.
        next = int32_t(uint32_t(next) + (uint32_t(last) << 16) + 65536u);
        base = last << 16;
        actor->flags |= ACTOR_WRAPPED;
    }
    if (stops && ((base <= stop && stop < next) || (next < stop && stop <= base)))
        actor->frame = stop;
    else
        actor->frame = next;
}
