// Actions and the animation advance: restarting, stopping at a frame,
// wrapping both ways and following a parent.
#include "mod_host_aside.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "support/script_scene.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace
{

// Each test starts with three empty scripts loaded, and with type 1's action slots pointing into
// this fixture's own clips_, so those slots are valid only while the fixture lives.
class Actions : public rt::ScriptScene
{
  protected:
    void SetUp() override
    {
        rt::ScriptScene::SetUp();
        Load({rt::Script{}, rt::Script{}, rt::Script{}});
        // Adding ACTIONS_PER_TYPE skips type 0's whole row of the table, so the three slots filled
        // are type 1's.
        for (int action = 0; action < 3; ++action)
            g_GameState.room_block_ptrs[ACTION_TABLE_SLOT + ACTIONS_PER_TYPE + action] =
                clips_[action];
    }
    // Actions 0 to 2 of type 1 with 8, 4 and 1 frames.
    uint8_t clips_[3][12] = {{2, 0, 8}, {2, 0, 4}, {2, 0, 1}};
};

TEST_F(Actions, SettingTheCurrentActionAgain)
{
    FieldActor *actor = Spawn(1);
    Entity_SetActionMode(actor, 1);
    // last_frame is the frame count less one: the clip of action 1 has 4 frames, which gives 3.
    EXPECT_EQ(actor->last_frame, 3);
    // Frames are 16.16 fixed point, so this is frame 2 with no fraction.
    actor->frame = 2 << 16;
    actor->flags |= ACTOR_STOP_AT_FRAME;
    // For the action already current, Entity_SetAction keeps the frame, while Entity_SetActionMode
    // below goes back to frame 0. Both clear the stop flag.
    Entity_SetAction(actor, 1);
    EXPECT_EQ(actor->frame, 2 << 16) << "not restarted";
    EXPECT_FALSE(actor->flags & ACTOR_STOP_AT_FRAME) << "but the stop flag is cleared";
    Entity_SetActionMode(actor, 1);
    EXPECT_EQ(actor->frame, 0) << "restarted";
    actor->flags |= ACTOR_STOP_AT_FRAME;
    Entity_SetActionMode(actor, 5);
    EXPECT_EQ(actor->action, 1) << "an action the type does not have is refused";
    EXPECT_TRUE(actor->flags & ACTOR_STOP_AT_FRAME) << "and the refusal clears nothing";
    Entity_SetAction(actor, 300);
    EXPECT_EQ(actor->action, 1);
}

TEST_F(Actions, Advance)
{
    // All cases play action 0, whose 8 frames wrap at 8.0. Stopping: 4.5 + 1 passes 5 and is held
    // at 5.0. Forward: 7.5 + 1 = 8.5 becomes 0, not 0.5, and 6 + 11 = 17 leaves 1. Backward the
    // fraction is kept: 0.5 - 1 = -0.5 becomes 7.5. A frozen actor keeps its frame but still
    // counts as advanced.
    struct Case {
        const char *name;
        int32_t frame, step;
        uint32_t flags;
        uint16_t stop;
        int32_t expected;
        bool wrapped;
    } cases[] = {
        {"one step", 0x18000, 0x10000, 0, 0, 0x28000, false},
        {"stops exactly at the stop frame", 0x48000, 0x10000, ACTOR_STOP_AT_FRAME, 5, 5 << 16,
         false},
        {"stays at the stop frame", 5 << 16, 0x10000, ACTOR_STOP_AT_FRAME, 5, 5 << 16, false},
        {"wraps modulo the frame count, the fraction dropped", 0x78000, 0x10000, 0, 0, 0, true},
        {"wraps by more than one turn", 6 << 16, 11 << 16, 0, 0, 1 << 16, true},
        {"wraps backward to the end", 0x8000, -0x10000, 0, 0, 0x78000, true},
        {"frozen", 0x18000, 0x10000, ACTOR_ANIM_FROZEN, 0, 0x18000, false},
    };
    for (const Case &c : cases) {
        FieldActor *actor = Spawn(1);
        Entity_SetActionMode(actor, 0);
        // These fields go in after Entity_SetActionMode, which would reset the frame and clear the
        // stop flag. Assigning flags whole also drops whatever Spawn set.
        actor->frame = c.frame;
        actor->frame_step = c.step;
        actor->flags = c.flags;
        actor->stop_frame = c.stop;
        Entity_AdvanceAnim(actor);
        EXPECT_EQ(actor->frame, c.expected) << c.name;
        EXPECT_EQ((actor->flags & ACTOR_WRAPPED) != 0, c.wrapped) << c.name;
        EXPECT_EQ(actor->previous_frame, c.frame) << c.name;
        EXPECT_TRUE(actor->flags & ACTOR_ADVANCED) << c.name;
        // Collecting the dead actor gives its record back to the pool before the next case spawns
        // one.
        actor->flags |= ACTOR_DEAD;
        Entity_CollectGarbage();
    }
}

int s_steps_seen;
const FieldActor *s_step_actor;
int CountStep(void *payload, void *)
{
    // The payload arrives as a bare pointer, so the order and types of these members must match
    // what the step hook passes.
    struct Payload {
        FieldActor *actor;
        int32_t *value;
        int32_t *step;
    } *p = static_cast<Payload *>(payload);
    // The handler stays registered for the rest of the run: other tests'
    // actors pass through untouched.
    if (p->actor != s_step_actor) return 0;
    ++s_steps_seen;
    EXPECT_EQ(p->value, nullptr);
    *p->step *= 2; // a mod may change the step
    return 0;
}

TEST_F(Actions, AChildFollowingItsParentCopiesItAndSkipsTheStepHook)
{
    static const VqModDescriptor *const kNoMods[] = {nullptr};
    // Static storage keeps the path's text alive after the test returns, as config holds only a
    // pointer to it.
    static std::string prefs = vqtest::NewTempDir("steps") + "/vantor-qel.toml";
    vqtest::SetModHostAsideAfterEachTest();
    Save_BindModHost();
    vq_host_set_mods(kNoMods);
    const VqHostConfig config = {0, prefs.c_str()};
    ASSERT_EQ(vq_host_init(&config), 0);
    ASSERT_EQ(vq_hook_add(VQ_HOOK_ACTOR_STEP, CountStep, nullptr, 0, nullptr), 0);

    FieldActor *parent = Spawn(1);
    FieldActor *child = Spawn(1);
    Entity_SetActionMode(parent, 1);
    child->parent = parent;
    child->flags |= ACTOR_FOLLOWS_PARENT_ANIM;
    s_step_actor = parent;
    // Only the child is advanced here. That call brings the parent forward first, from 0 by a step
    // of 1.0 doubled to 2.0, and then the child takes over the parent's action and frame.
    Entity_AdvanceAnim(child);
    EXPECT_EQ(s_steps_seen, 1) << "the parent advanced first, through the hook";
    EXPECT_EQ(parent->frame, 2 << 16) << "its step doubled by the handler";
    EXPECT_EQ(child->action, 1);
    EXPECT_EQ(child->frame, 2 << 16);
    s_step_actor = child;
    s_steps_seen = 0;
    // The first call left this flag set; clearing it readies the child for another advance, with
    // the handler now watching the child.
    child->flags &= ~ACTOR_ADVANCED;
    Entity_AdvanceAnim(child);
    EXPECT_EQ(s_steps_seen, 0) << "a following child never reaches the hook";

    // A parent loop does not recurse without end.
    parent->flags &= ~ACTOR_ADVANCED;
    child->flags &= ~ACTOR_ADVANCED;
    parent->parent = child;
    Entity_AdvanceAnim(parent);
    EXPECT_TRUE(parent->flags & ACTOR_ADVANCED);
    // The handler outlives this test and actor records are reused, so a pointer left here could
    // match a later test's actor.
    s_step_actor = nullptr;
}

// Passing an action on needs both flags: ACTOR_PASSES_ACTIONS on the parent and
// ACTOR_FOLLOWS_PARENT_ANIM on the child. The loose actor has the same parent but not the flag, so
// it stays at action 0. Entity_SetActionMode hands the action over itself, with no advance in
// between.
TEST_F(Actions, ActionsPassToFollowingChildren)
{
    FieldActor *parent = Spawn(1);
    FieldActor *child = Spawn(1);
    FieldActor *loose = Spawn(1);
    parent->flags |= ACTOR_PASSES_ACTIONS;
    child->parent = loose->parent = parent;
    child->flags |= ACTOR_FOLLOWS_PARENT_ANIM;
    Entity_SetActionMode(parent, 1);
    EXPECT_EQ(child->action, 1);
    EXPECT_EQ(loose->action, 0);
}

} // namespace
