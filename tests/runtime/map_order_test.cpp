// The randomised map order over entry 79 of a boot disc made by the builder
// (20 identical records: codes 2, 3, 1, 0, 24; list entries 0-4 pointing at
// them with link keys 0, 0, 1, 1, 2).
#include "game/runtime/boot.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/map_order.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_floor_ops.h"
#include "game/runtime/scripts/script_ops.h"
#include "host/disc/disc_image.h"
#include "host/game_areas.h"
#include "lumo/libgpu.h"
#include "support/fixtures.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

// Follows the map order from the drawing of its sequence to the floor opcodes that use it, all
// working on the global g_FontSelectionState. Open binds a built disc and clears that state;
// Render_LoadFontGlyphAlt then fills g_FontGlyphCodeSequence from the seed and selects on floor 2.
// The move calls change the floor or the list entry from wherever the last call stopped, so their
// order within a test matters. FloorOps drives the same state through script handlers, which turn
// the selection into a scene token.
class MapOrder : public ::testing::Test
{
  protected:
    void SetUp() override { Open(""); }
    void TearDown() override
    {
        CdRom_BindImage(nullptr, nullptr);
        vq_disc_close(&image_);
        g_FontSelectionState = {0, 0, 0, 255, 0, 0, nullptr};
    }
    // A test may call this again to change discs, so the old image is unbound before it is closed;
    // on the first call image_ is still zeroed.
    void Open(const std::string &args)
    {
        CdRom_BindImage(nullptr, nullptr);
        vq_disc_close(&image_);
        ASSERT_EQ(Host_BindGameAreas(), 0);
        // One disc per variant for the whole program: building one takes seconds.
        static std::map<std::string, std::string> built;
        std::string &path = built[args];
        // The arguments are joined straight onto "iso", so a variant must begin with a space. A
        // path left empty by a failed build is tried again by the next test.
        if (path.empty())
            path = vqtest::BuildDisc(vqtest::NewTempDir("maporder") + "/b",
                                     "--boot --format iso" + args);
        path_ = path;
        ASSERT_FALSE(path_.empty());
        ASSERT_TRUE(vq_disc_open(&image_, path_.c_str()));
        CdRom_BindImage(&image_, nullptr);
        ASSERT_EQ(Asset_OpenVqImage(), 0);
        Boot_InitGameState();
        ResetGraph(0);
        // Seed 0 asks for a new draw and selected 255 means no list entry, so nothing carries over
        // from an earlier test.
        g_FontSelectionState = {0, 0, 0, 255, 0, 0, nullptr};
    }
    // Index 2 of the global sequence is floor 2, so position 0 here is floor 2 and position 68 is
    // floor 70.
    static std::vector<uint8_t> Sequence()
    {
        return {g_FontGlyphCodeSequence + 2, g_FontGlyphCodeSequence + 71};
    }
    std::string path_;
    DiscImage image_{};
};

TEST_F(MapOrder, SameSeedSameSequence)
{
    g_FontSelectionState.seed = 1234;
    EXPECT_EQ(Render_LoadFontGlyphAlt(), 2) << "the first floor selects the entrance";
    const std::vector<uint8_t> first = Sequence();
    EXPECT_EQ(g_FontSelectionState.active, 1);
    EXPECT_EQ(g_FontSelectionState.code_index, 2);
    EXPECT_EQ(g_FontSelectionState.code, first[0]);
    EXPECT_EQ(g_FontSelectionState.selected, 0);
    EXPECT_EQ(g_FontActiveGlyphTable[0], 20);
    // Every tenth floor has a fixed record: position 8 is floor 10 and gets 10 / 10 - 1 = 0,
    // position 68 is floor 70 and gets 6. The other floors draw from records 7 to 18.
    for (int j = 0; j < MAP_ORDER_FLOORS; ++j) {
        if ((j + 2) % 10 == 0)
            EXPECT_EQ(first[j], (j + 2) / 10 - 1) << "position " << j << " is fixed";
        else
            EXPECT_TRUE(first[j] >= 7 && first[j] <= 18)
                << "position " << j << ": " << int(first[j]);
    }
    // With 20 records the first 11 drawn entries are unique, the fixed ones
    // included.
    std::vector<int> seen(256, 0);
    // The eleventh draw falls on position 11, so floors 2 to 13 are compared, with floor 10 as the
    // fixed one. Later floors have to repeat records, as there are twelve to draw from.
    for (int j = 0, drawn = 0; j < MAP_ORDER_FLOORS && drawn < 11; ++j) {
        if ((j + 2) % 10 != 0) ++drawn;
        EXPECT_EQ(seen[first[j]]++, 0) << "position " << j;
    }
    // A spoiled byte shows that the second call writes the sequence anew rather than leaving the
    // old one in place.
    g_FontGlyphCodeSequence[5] = 99;
    EXPECT_EQ(Render_LoadFontGlyphAlt(), 2);
    EXPECT_EQ(Sequence(), first) << "a kept seed reproduces the order";
}

TEST_F(MapOrder, FloorMoves)
{
    g_FontSelectionState.seed = 77;
    ASSERT_EQ(Render_LoadFontGlyphAlt(), 2);
    // The cases are one walk, each starting where the last stopped, so they can't be reordered.
    // For example, floor 69 selects code 3 at list entry 1, 23 steps to entry 2 with code 1, and
    // 20 then leaves for floor 70 and its entrance, code 2. On floor 70, 20 from entry 1 only
    // returns to entry 0, which shares key 0, while from entry 2 it leaves the floor and ends the
    // run.
    struct Case {
        const char *name;
        int (*call)(int);
        int arg;
        int expected, code_index, load_failed;
    } cases[] = {
        {"back from the first floor", Render_GetOrLoadFontGlyph, 22, 255, 1, 0},
        {"floor 69 selects the way on", Render_SetFontGlyphByCode, 69, 3, 69, 0},
        {"within the floor: next entry", Render_GetOrLoadFontGlyph, 23, 1, 69, 0},
        {"exit code: on to 70", Render_GetOrLoadFontGlyph, 20, 2, 70, 0},
        {"back a floor selects a way back", Render_GetOrLoadFontGlyph, 22, 1, 69, 0},
        {"floor 70 selects the way on", Render_SetFontGlyphByCode, 70, 3, 70, 0},
        {"no later entry with its key", Render_GetOrLoadFontGlyph, 22, 3, 70, 0},
        {"an earlier entry with its key", Render_GetOrLoadFontGlyph, 20, 2, 70, 0},
        {"next entry", Render_GetOrLoadFontGlyph, 23, 3, 70, 0},
        {"next entry: a way back", Render_GetOrLoadFontGlyph, 23, 1, 70, 0},
        {"past floor 69 ends the run", Render_GetOrLoadFontGlyph, 20, 255, 70, 1},
        {"then a floor looks for code 1", Render_SetFontGlyphByCode, 5, 1, 5, 0},
        {"floor 71 ends the run", Render_SetFontGlyphByCode, 71, 255, 5, 1},
        {"then a tenth floor looks for code 0", Render_SetFontGlyphByCode, 10, 0, 10, 0},
        {"floor 1", Render_SetFontGlyphByCode, 1, 255, 1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.call(c.arg), c.expected) << c.name;
        EXPECT_EQ(g_FontSelectionState.code_index, c.code_index) << c.name;
        EXPECT_EQ(g_FontSelectionState.load_failed, c.load_failed) << c.name;
    }
}

TEST_F(MapOrder, SoftResetKeepsTheSeed)
{
    g_FontSelectionState.seed = 4321;
    ASSERT_EQ(Render_LoadFontGlyphAlt(), 2);
    EXPECT_EQ(Menu_IsEquipSlotActive(), 1);
    EXPECT_EQ(Menu_GetEquipSlotStateOrIndex(), 2);
    Menu_ResetEquipSlotState();
    EXPECT_EQ(Menu_IsEquipSlotActive(), 0);
    EXPECT_EQ(Menu_GetEquipSlotStateOrIndex(), 1);
    EXPECT_EQ(g_FontSelectionState.selected, 255);
    EXPECT_EQ(g_FontSelectionState.table, nullptr);
    EXPECT_EQ(g_FontSelectionState.seed, 4321u);
    // The first call uses up the kept seed, so the second has none to report.
    EXPECT_EQ(Render_ConsumeFontShuffleSeed(), 0);
    EXPECT_EQ(Render_ConsumeFontShuffleSeed(), 255);
}

TEST_F(MapOrder, NewSeedIsDrawn)
{
    // The seed is still 0 from Open. A drawn one must not be 0, or it would read as no seed on the
    // next load.
    ASSERT_EQ(Render_LoadFontGlyphAlt(), 2);
    EXPECT_GE(g_FontSelectionState.seed, 1u);
    EXPECT_LE(g_FontSelectionState.seed, 32766u);
}

TEST_F(MapOrder, BadEntryFinishesTheRun)
{
    EXPECT_EQ(Render_LoadFontGlyph(19), 0);
    EXPECT_EQ(Render_LoadFontGlyph(20), -1) << "no record 20 of 20";
    // Entry 79 cut to one sector: 20 records need 6561 bytes.
    Open(" --boot-short 79");
    // One sector is 2048 bytes, well short of the 6561 needed, so no run starts.
    EXPECT_EQ(Render_LoadFontGlyphAlt(), 255);
    EXPECT_EQ(g_FontSelectionState.active, 0);
    EXPECT_EQ(Menu_ConsumeEquipSlotFlag(), 0) << "the run counts as finished";
    EXPECT_EQ(Menu_ConsumeEquipSlotFlag(), 255);
    // Even record 0 is refused once the entry is too short.
    EXPECT_EQ(Render_LoadFontGlyph(0), -1);
}

// The floor opcodes over the same records: the next map, the floor number,
// and a room kind or map name past the tables ending the run.
class FloorOps : public MapOrder
{
  protected:
    void TearDown() override
    {
        // Both globals lie outside what Open resets, so a changed index or current scene would
        // reach later tests.
        g_MapSelectIndexTable = {};
        g_SceneDispatchCur = 0;
        MapOrder::TearDown();
    }
    // Stands in for the interpreter with a one-operand instruction: handlers get an array of
    // pointers to operand words.
    static int32_t Run(int32_t (*handler)(uint32_t **, int), uint32_t operand)
    {
        uint32_t word = operand;
        uint32_t *ops[1] = {&word};
        return handler(ops, 1);
    }
};

TEST_F(FloorOps, NextMapFollowsTheTablesUntilAnIndexIsPastThem)
{
    // The name that a zeroed index table leads to for any room, and also the one expected when a
    // run ends early.
    const uint32_t known = Text_ParseBase32Id("m0295i");
    struct Step {
        int opcode;
        uint32_t operand;
        uint8_t active_after, floor_after;
    };
    struct Case {
        const char *name;
        int bad_entry; // g_MapSelectIndexTable entry set to 66, -1 none
        std::vector<Step> steps;
    } cases[] = {
        // The first floor starts on its entrance (code 2): entry 2 of group 0.
        {"start", -1, {{177, 20, 1, 2}}},
        {"name index 66 ends the run", 2, {{177, 20, 0, 1}}},
        // Floor 70 selects code 3; kind 23 steps to codes 1, 0, then 24:
        // group 6 x 24 + 24 is entry 168, one past the table.
        {"room kind past the table ends the run",
         -1,
         {{179, 70, 1, 70}, {177, 23, 1, 70}, {177, 23, 1, 70}, {177, 23, 0, 1}}},
    };
    for (const Case &c : cases) {
        // Each case starts with no run active, so its first opcode has to start one; the fixed
        // seed keeps the order the same each time.
        g_FontSelectionState = {0, 0, 0, 255, 0, 1234, nullptr};
        g_MapSelectIndexTable = {};
        if (c.bad_entry >= 0) g_MapSelectIndexTable[size_t(c.bad_entry)] = 66;
        for (const Step &s : c.steps) {
            // Cleared before each step, so a token left by the previous step can't pass for a new
            // one.
            g_SceneDispatchToken = 0;
            EXPECT_EQ(
                Run(s.opcode == 177 ? Scene_SelectMapById : Script_SetFloorByEntityRoll, s.operand),
                1)
                << c.name;
            EXPECT_EQ(g_FontSelectionState.active, s.active_after) << c.name << " " << s.opcode;
            EXPECT_EQ(g_SceneDispatchToken, known) << c.name;
            uint32_t floor = 0;
            uint32_t *ops[1] = {&floor};
            Script_GetFloorNumber(ops, 1);
            EXPECT_EQ(floor, s.floor_after) << c.name << " " << s.opcode;
        }
    }
}

TEST_F(FloorOps, TheRunningSceneIsEnteredAgain)
{
    g_FontSelectionState.seed = 1234;
    // With the zeroed index table the next map is the scene already running, so a changed token
    // alone could not show that a move took place; the two flags must.
    g_SceneDispatchCur = Text_ParseBase32Id("m0295i");
    g_GameStateBlock &= ~uint32_t(STATE_SCENE_CHANGE);
    g_GameState.flags &= ~uint32_t(GAME_FLAG_LEAVE_AT_ONCE);
    EXPECT_EQ(Run(Scene_SelectMapById, 20), 1);
    EXPECT_TRUE(g_GameStateBlock & STATE_SCENE_CHANGE);
    EXPECT_TRUE(g_GameState.flags & GAME_FLAG_LEAVE_AT_ONCE);
    // Lowered again so that later tests don't start with a scene change pending.
    g_GameStateBlock &= ~uint32_t(STATE_SCENE_CHANGE);
    g_GameState.flags &= ~uint32_t(GAME_FLAG_LEAVE_AT_ONCE);
}

} // namespace
