// The effect texture pack's stepped loader on a disc made by the builder, and
// opcode 237's wait for it (sub-command 3100).
#include "game/runtime/loading/archive.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/runtime/scripts/script_interp.h"
#include "game/runtime/scripts/script_ops.h"
#include "game/runtime/scripts/script_threads.h"
#include "support/built_disc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

class EffectTextures : public rt::BuiltDiscTest<EffectTextures>
{
  public:
    static constexpr const char *kDiscTag = "fxpack";
    static constexpr const char *kDiscArgs = "--format iso --fixture room-cases";

  protected:
    void SetUp() override
    {
        BuiltDiscTest::SetUp();
        if (HasFatalFailure()) return;
        std::memcpy(saved_, g_VqImageSectorTable, sizeof saved_);
        g_GameState.flags = 0;
        g_GameStateBlock = 0;
        g_GameState.work_areas.room_pack = nullptr;
    }
    void TearDown() override
    {
        // Leave the loader idle for the next test: a readable one-sector pack.
        PackSectors(1);
        for (int i = 0; i < 4 && Asset_LoadTimTextures(1) == 1; ++i) {
        }
        std::memcpy(g_VqImageSectorTable, saved_, sizeof saved_);
        g_GameStateBlock = 0;
        g_GameState.flags = 0;
        BuiltDiscTest::TearDown();
    }
    // Entry 5 of the archive spans `sectors` sectors from the archive start.
    static void PackSectors(uint16_t sectors)
    {
        g_VqImageSectorTable[5] = 0;
        g_VqImageSectorTable[6] = sectors;
    }
    uint16_t saved_[ARCHIVE_ENTRIES + 1];
};

TEST_F(EffectTextures, PackLargerThanItsBufferIsRefused)
{
    struct Case {
        const char *name;
        uint16_t sectors;
        int first_step;
    };
    const Case cases[] = {
        {"64 sectors fill the buffer exactly", 64, 1},
        {"65 sectors do not fit", 65, -1},
        {"an empty range", 0, -1},
    };
    for (const Case &c : cases) {
        g_GameStateBlock = 0;
        g_GameState.flags = 0;
        PackSectors(c.sectors);
        EXPECT_EQ(Asset_LoadTimTextures(1), c.first_step) << c.name;
        if (c.first_step == 1) {
            // The read finished at once: the next step uploads and is done.
            EXPECT_LE(Asset_LoadTimTextures(1), 0) << c.name;
        } else {
            EXPECT_LT(Asset_LoadTimTextures(1), 0) << "stays refused: " << c.name;
        }
    }
}

TEST_F(EffectTextures, AFailedReadHoldsNothingThatDoesNotNeedThePack)
{
    PackSectors(0); // unreadable
    g_GameStateBlock = STATE_BATTLE;
    EXPECT_EQ(Asset_LoadTimTextures(0), -1) << "a battle waits for the pack";
    // Back in the field nothing waits for it, though it is still pending.
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
    EXPECT_EQ(Asset_LoadTimTextures(0), 0);
    EXPECT_NE(g_GameState.flags & 0x8, 0u) << "the pack stays pending";
    // Once the disc reads again the next battle loads it.
    PackSectors(1);
    g_GameStateBlock |= STATE_BATTLE;
    int rc = 1;
    for (int i = 0; i < 4 && rc == 1; ++i)
        rc = Asset_LoadTimTextures(0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(g_GameState.flags & 0x8, 0u) << "loaded";
}

TEST_F(EffectTextures, WaitRetriesByTheInstructionsOwnLength)
{
    struct Case {
        const char *name;
        int operands;
    };
    const Case cases[] = {{"one operand", 1}, {"three operands", 3}, {"eight operands", 8}};
    for (const Case &c : cases) {
        g_GameStateBlock = 0;
        g_GameState.flags = 0;
        PackSectors(1);
        uint8_t script[64] = {};
        ScriptNode node{};
        g_ScriptNodePool = &node;
        uint32_t words[8] = {3100};
        uint32_t *ops[8];
        for (int k = 0; k < 8; ++k)
            ops[k] = &words[k];
        // The interpreter has moved the cursor past the instruction.
        g_ScriptCursorValue = script + 8 + 4 * c.operands;
        EXPECT_EQ(Script_DispatchScriptCmd(ops, c.operands), 0) << c.name;
        EXPECT_EQ(g_ScriptCursorValue, script) << c.name;
        EXPECT_EQ(node.wait, 1) << c.name;
        // The read is done: the next pass continues.
        g_ScriptCursorValue = script + 8 + 4 * c.operands;
        EXPECT_EQ(Script_DispatchScriptCmd(ops, c.operands), 1) << c.name;
        EXPECT_EQ(g_ScriptCursorValue, script + 8 + 4 * c.operands) << c.name;
        g_ScriptNodePool = nullptr;
    }
}

} // namespace
