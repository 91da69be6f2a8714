// The mod host reads and writes the runtime's own game-state words through the
// table the save module binds: the free-field check and the quick load's
// "enter the same scene again" flag.
#include <string.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "mods/host/saves/vq_checkpoint.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/saves/vq_save_internal.h"
#include "support/modsave_support.h"

namespace
{

// One pair of state words and the answer vq_free_field must give for it.
struct FreeFieldCase {
    const char *name;
    uint32_t flags;
    uint32_t state;
    int expected;
};

VQ_PROCESS_TEST(GameWords, FreeFieldFollowsTheRuntimeFlags)
{
    SaveDir d;
    // The test mod registers nothing; starting it brings up the host, whose view of the game words
    // is under test.
    start_with_test_mod(d, [] {});
    // Each row that expects 0 sets a single flag or state, so a failure points to one condition.
    // The second row sets several that must not count.
    const FreeFieldCase cases[] = {
        {"roaming", 0, 0, 1},
        {"flags the check ignores", GAME_FLAG_LOAD_COMMON | GAME_FLAG_LEAVE_AT_ONCE, STATE_PAUSED,
         1},
        {"movie mode", GAME_FLAG_MOVIE_MODE, 0, 0},
        {"limited input", GAME_FLAG_LIMITED_INPUT, 0, 0},
        {"menu requested", GAME_FLAG_MENU_REQUESTED, 0, 0},
        {"script scene", GAME_FLAG_SCRIPT_SCENE, 0, 0},
        {"dialogue holds the game", GAME_FLAG_DIALOGUE_HOLD, 0, 0},
        {"battle", 0, STATE_BATTLE, 0},
        {"field menu open", 0, STATE_FIELD_MENU, 0},
        {"scene change requested", 0, STATE_SCENE_CHANGE, 0},
    };
    for (const FreeFieldCase &c : cases) {
        // Both words are assigned whole, so no bit from the previous row survives into this one.
        g_GameState.flags = c.flags;
        g_GameStateBlock = c.state;
        EXPECT_EQ(vq_free_field(), c.expected) << c.name;
    }
}

// The scene current when the card is built, the one running when it is committed, and whether the
// same scene must be entered again.
struct SceneCase {
    const char *name;
    uint32_t saved, running;
    bool enters_again;
};

VQ_PROCESS_TEST(GameWords, QuickLoadOfTheRunningSceneEntersItAgain)
{
    SaveDir d;
    map_cards(d);
    start_with_test_mod(d, [] {});
    const SceneCase cases[] = {
        {"same scene", SceneToken("M0120I"), SceneToken("M0120I"), true},
        {"another scene", SceneToken("M0120I"), SceneToken("M0245I"), false},
    };
    for (const SceneCase &c : cases) {
        // Current and requested scene get the same token, so no move to another scene is under way
        // while the card is built.
        g_SceneDispatchCur = g_SceneDispatchToken = c.saved;
        ASSERT_EQ(vq_checkpoint_build_card(), 0) << c.name;
        // The running scene changes only after the card is built, so the commit has to take the
        // saved scene from the card. In the second row M0245I runs and M0120I must be requested.
        g_SceneDispatchCur = g_SceneDispatchToken = c.running;
        // Clears what the previous commit left. The first row ends with GAME_FLAG_LEAVE_AT_ONCE
        // set, which would make the second row fail if it stayed.
        g_GameState.flags = 0;
        g_GameStateBlock = 0;
        ASSERT_EQ(vq_checkpoint_commit_portable(), 0) << c.name;
        EXPECT_EQ(g_SceneDispatchToken, c.saved) << c.name << ": the saved scene is requested";
        EXPECT_TRUE(g_GameStateBlock & STATE_SCENE_CHANGE) << c.name;
        // A scene change is requested in both rows; this flag is what sets the same-scene load
        // apart.
        EXPECT_EQ((g_GameState.flags & GAME_FLAG_LEAVE_AT_ONCE) != 0, c.enters_again) << c.name;
    }
}

} // namespace
