// Player model bank, story day and the stepped loaders, over a boot disc made
// by the builder (archive entries 13 and 18: one sector each).
#include "game/runtime/loading/archive.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/player_model.h"
#include "lumo/libgpu.h"
#include "support/built_disc.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The two constants are public because a base template has no access to the protected members of
// the class derived from it.
class PlayerModel : public rt::BuiltDiscTest<PlayerModel>
{
  public:
    static constexpr const char *kDiscTag = "pmodel";
    static constexpr const char *kDiscArgs = "--boot --format iso";

  protected:
    void SetUp() override
    {
        BuiltDiscTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so this check is needed
        // to stop before the game state is set up.
        if (HasFatalFailure()) return;
        Boot_InitGameState();
        ResetGraph(0);
        g_GameStateBlock = 0;
        g_FieldMoveLock = 0;
    }
};

TEST_F(PlayerModel, BanksOutsideTenToFourteenLoadNothing)
{
    GameState &g = g_GameState;
    // These are the nearest values on either side of the accepted range. Both differ from the
    // loaded bank 10, so an accepted request would have raised the bank change flag.
    for (int bank : {9, 15}) {
        g.requested_entity_bank = uint8_t(bank);
        g.entity_bank_loaded = 10;
        g.flags = 0;
        g.story_day_flags = STORY_DAY_APPLY;
        g.current_story_day = 3;
        g.loader_states[LOADER_ENTITY_TEXTURES] = 0;
        CdRom_DetectDiscChange();
        EXPECT_EQ(g.flags & GAME_FLAG_BANK_CHANGE, 0u) << bank;
        // The day request is neither served nor dropped; it stays set while the bank is out of
        // range.
        EXPECT_EQ(g.story_day_flags, STORY_DAY_APPLY) << bank;
        EXPECT_EQ(Scene_LoadEntityTextures(), 0) << bank;
        EXPECT_EQ(g.loader_states[LOADER_ENTITY_TEXTURES], 0) << bank << ": no read started";
    }
}

TEST_F(PlayerModel, BankChangesAndTheirHalf)
{
    struct Case {
        const char *name;
        uint8_t loaded, requested;
        bool change, half;
    };
    // Banks 10 and 11 share a half, while 11 to 12 and 13 to 14 cross into another. Moving within
    // a half still changes the bank but leaves the day textures alone.
    const Case cases[] = {
        {"same bank", 11, 11, false, false},
        {"10 to 11: same half keeps the day textures", 10, 11, true, false},
        {"11 to 12: the half changes", 11, 12, true, true},
        {"13 to 14", 13, 14, true, true},
        {"nothing loaded yet (0)", 0, 10, true, true},
    };
    for (const Case &c : cases) {
        GameState &g = g_GameState;
        g.flags = 0;
        g.story_day_flags = 0;
        g.entity_bank_loaded = c.loaded;
        g.requested_entity_bank = c.requested;
        CdRom_DetectDiscChange();
        EXPECT_EQ((g.flags & GAME_FLAG_BANK_CHANGE) != 0, c.change) << c.name;
        EXPECT_EQ((g.story_day_flags & STORY_DAY_HALF_CHANGED) != 0, c.half) << c.name;
    }
    // A changed half asks for the day textures again: upper five bits kept, 0x3 set.
    GameState &g = g_GameState;
    g.story_day_flags = 0x80 | STORY_DAY_HALF_CHANGED;
    g.pending_story_day = 4;
    // Day 4 is already the pending day, which on its own would set nothing, as the StoryDays table
    // shows. The changed half is what makes the call raise the request.
    Scene_SetStoryDay(4);
    EXPECT_EQ(g.story_day_flags, 0x80 | STORY_DAY_APPLY | STORY_DAY_IN_FIELD);
}

TEST_F(PlayerModel, StoryDays)
{
    struct Case {
        const char *name;
        int day;
        int8_t current, pending;
        uint8_t flags;
    };
    // Days 5 and 8 are taken, while 0 and 9 leave everything as it was. A new day goes into both
    // the current and the pending field.
    const Case cases[] = {
        {"day 0 ignored", 0, 3, 3, 0},
        {"day 9 ignored", 9, 3, 3, 0},
        {"the pending day again", 3, 3, 3, 0},
        {"day 5", 5, 5, 5, STORY_DAY_APPLY},
        {"day 8", 8, 8, 8, STORY_DAY_APPLY},
        {"-1 applies the pending day", -1, 3, 3, STORY_DAY_APPLY | STORY_DAY_IN_FIELD},
    };
    for (const Case &c : cases) {
        GameState &g = g_GameState;
        g.flags = 0;
        g.story_day_flags = 0;
        g.current_story_day = 1;
        g.pending_story_day = 3;
        // For -1 the current day stays at 1 while 3 is pending, so the expected 3 proves that the
        // pending day was copied. The other rows start with both at 3.
        if (c.day != -1) g.current_story_day = 3;
        Scene_SetStoryDay(c.day);
        EXPECT_EQ(g.current_story_day, c.current) << c.name;
        EXPECT_EQ(g.pending_story_day, c.pending) << c.name;
        EXPECT_EQ(g.story_day_flags, c.flags) << c.name;
    }
    // A new scene marks the day as applied in the field and frees movement.
    GameState &g = g_GameState;
    g.flags = GAME_FLAG_NEW_SCENE;
    g.story_day_flags = 0;
    g_FieldMoveLock = 0x3;
    // Day 0 changes no day, but the new-scene flag is still handled. Only bit 0x2 of the movement
    // lock is cleared, so 0x3 becomes 0x1.
    Scene_SetStoryDay(0);
    EXPECT_EQ(g.story_day_flags, STORY_DAY_IN_FIELD);
    EXPECT_EQ(g_FieldMoveLock, 0x1u);
}

TEST_F(PlayerModel, AReadErrorIsReportedOnceThenRetried)
{
    GameState &g = g_GameState;
    g.requested_entity_bank = 10;
    g.entity_bank_loaded = 0;
    g.flags = GAME_FLAG_BANK_CHANGE;
    // A non-null start value, so the nullptr expected at the end can only come from the loader.
    g.room_block_ptrs[0] = &g;
    // Entry 13 made longer than the 64-sector scratch area: the read is refused.
    const uint16_t next = g_VqImageSectorTable[14];
    // An entry's length is the next entry's start minus its own, so moving the start of entry 14
    // makes entry 13 65 sectors long, one more than fits.
    g_VqImageSectorTable[14] = uint16_t(g_VqImageSectorTable[13] + 65);
    EXPECT_EQ(Scene_LoadEntityTexture(), 1) << "read of entry 13 started";
    // The first call only starts the read and still returns 1; the refusal shows up on the
    // following call.
    EXPECT_EQ(Scene_LoadEntityTexture(), -1) << "its failure, once";
    g_VqImageSectorTable[14] = next;
    int rc, calls = 0;
    // The limit of 10 makes a loader that never finishes fail the test instead of hanging it.
    while ((rc = Scene_LoadEntityTexture()) == 1 && calls < 10)
        ++calls;
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(calls, 2) << "entry 13 read again, then entry 18";
    // The loaded bank takes the requested number only after both entries are in.
    EXPECT_EQ(g.entity_bank_loaded, 10);
    EXPECT_EQ(g.flags & GAME_FLAG_BANK_CHANGE, 0u);
    EXPECT_EQ(g.room_block_ptrs[0], nullptr) << "model data without directory word 3";
    EXPECT_EQ(g.loader_states[LOADER_ENTITY_TEXTURE], 0);
}

TEST_F(PlayerModel, ModelDataTooLargeForThePlayerBufferIsRefused)
{
    // Entry 22 (bank 14's model data) is 29 sectors: more than the 57344-byte buffer.
    GameState &g = g_GameState;
    // Bank 10 takes its model data from entry 18 and bank 14 from entry 22, which is the bank
    // number plus 8 in both cases.
    g.requested_entity_bank = 14;
    g.entity_bank_loaded = 13;
    g.flags = GAME_FLAG_BANK_CHANGE;
    EXPECT_EQ(Scene_LoadEntityTexture(), 1);
    EXPECT_EQ(Scene_LoadEntityTexture(), 1) << "pack read; model data read started";
    // With 2048-byte sectors the buffer holds 28, since 28 × 2048 = 57344; 29 sectors need 59392
    // bytes.
    EXPECT_EQ(Scene_LoadEntityTexture(), -1);
    // After a refusal the old bank number stays, so the new bank is not taken for loaded.
    EXPECT_EQ(g.entity_bank_loaded, 13);
    EXPECT_EQ(g.loader_states[LOADER_ENTITY_TEXTURE], 4) << "the read starts again next call";
}

TEST_F(PlayerModel, DayTexturesRefusedReadStaysAtItsStep)
{
    GameState &g = g_GameState;
    g.requested_entity_bank = 10;
    g.current_story_day = 1;
    g.story_day_flags = STORY_DAY_APPLY;
    // Entry 23 made longer than the 48 KiB entity texture buffer.
    const uint16_t next = g_VqImageSectorTable[24];
    // 25 sectors are 51200 bytes, while 48 KiB is 49152 bytes, or 24 sectors.
    g_VqImageSectorTable[24] = uint16_t(g_VqImageSectorTable[23] + 25);
    // This loader differs from Scene_LoadEntityTexture in more than the final letter: it has its
    // own step in loader_states, and a refused read returns -1 from the very call that tries to
    // start it.
    EXPECT_EQ(Scene_LoadEntityTextures(), -1);
    EXPECT_EQ(g.loader_states[LOADER_ENTITY_TEXTURES], 4);
    g_VqImageSectorTable[24] = next;
    EXPECT_EQ(Scene_LoadEntityTextures(), 1) << "read of entry 23 started";
    EXPECT_EQ(Scene_LoadEntityTextures(), 0) << "indexed; no field rebuild asked";
    // The request bit is cleared only when the load is complete. STORY_DAY_IN_FIELD was not set,
    // so no field rebuild follows.
    EXPECT_EQ(g.story_day_flags, 0);
    EXPECT_EQ(g.loader_states[LOADER_ENTITY_TEXTURES], 0);
}

} // namespace
