// The title scene with its neighbours stubbed: the attract cycle, the intro
// movie's skip, the card-driven bottom row, the clear-data row, the rows'
// results, hook 49 and the load dialog.
#include "game/runtime/game_state.h"
#include "game/title/title_images.h"
#include "game/title/title_screen.h"
#include "lumo/libgpu.h"
#include "support/title_block.h"
#include "support/title_stubs.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using title_test::S;

// Each test runs MenuCard_RunListScreen to its end against the stub state in S(): a pad hook
// supplies the buttons for a frame, and a stop hook can end the scene with result 2. Player steers
// by reading the live image nodes, so its presses follow what the scene shows and not fixed frame
// numbers. The checks then read the return value, the stubs' counters and the traces the hooks
// recorded. Frames count from 0, so a stop at frame n leaves n + 1 frames.
constexpr uint32_t kCircle = 0x20, kStart = 0x800, kUp = 0x1000, kDown = 0x4000;

// The -1 for a missing node lets a hook record a trace from frame 0, before the menu has its rows
// and cursor.
int NodeY(int kind)
{
    const TitleImageNode *n = MenuCard_FindActiveNode(kind);
    return n ? n->y : -1;
}

// Plays the title like a player: Start once the prompt shows, then the
// cursor to `row` and confirm; every press is released the next frame.
struct Player {
    // Target y of the cursor. Screen y grows downward, so a cursor at 160 with a target of 180
    // needs Down.
    int row = 160;
    // False parks the cursor on the row without confirming, for tests that only watch the menu.
    bool confirm = true;
    uint32_t last = 0;
    uint32_t operator()(int)
    {
        const uint32_t word = Next();
        // Three frames that all want Down give Down, 0, Down, so each step reaches the scene as a
        // new press.
        last = last ? 0 : word;
        return last;
    }
    uint32_t Next() const
    {
        const TitleImageNode *prompt = MenuCard_FindActiveNode(2);
        const TitleImageNode *art = MenuCard_FindActiveNode(1);
        if (prompt && art && prompt->intensity > 128 && art->step == 0) return kStart;
        const TitleImageNode *bottom = MenuCard_FindActiveNode(5);
        const TitleImageNode *cursor = MenuCard_FindActiveNode(7);
        // While the bottom row still has an update set, or before there is a cursor, no button
        // goes out.
        if (!bottom || bottom->update || !cursor) return 0;
        if (cursor->y > row) return kUp;
        if (cursor->y < row) return kDown;
        return confirm ? kCircle : 0;
    }
};

class TitleScreen : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetGraph(0);
        title_test::Reset();
        block_ = title_test::BuildBlock(title_test::DefaultPictures());
        title_test::LoadBlock(block_);
        g_GameState.disc = GAME_DISC_1;
        // Marks the logo as already shown; a test that wants its 480 vblanks clears the flag
        // first.
        g_LogoFadePlayed = 1;
    }
    // A member, so the picture block lives as long as the test and can be altered before the scene
    // runs.
    std::vector<uint8_t> block_;
};

TEST_F(TitleScreen, NewGameRowAndTheLogoOnlyOnce)
{
    g_LogoFadePlayed = 0;
    S().pad = Player{};
    EXPECT_EQ(MenuCard_RunListScreen(), 1);
    EXPECT_EQ(S().counter0, 1);
    EXPECT_EQ(S().counter2, 1);
    ASSERT_EQ(S().movies, 1);
    EXPECT_GE(S().movie_vblanks[0], 480u) << "the logo's 480 vblanks come first";
    EXPECT_EQ(g_LogoFadePlayed, 1);

    // The stub counts start over, so one movie is expected again, while g_LogoFadePlayed must keep
    // the 1 that the first run set.
    title_test::Reset();
    S().pad = Player{};
    EXPECT_EQ(MenuCard_RunListScreen(), 1);
    ASSERT_EQ(S().movies, 1);
    EXPECT_LT(S().movie_vblanks[0], 20u) << "no logo the second time";
}

TEST_F(TitleScreen, DiscTwoHasNoMovieAndNeverTimesOut)
{
    g_GameState.disc = GAME_DISC_2;
    // 1500 frames is well past the 999 after which disc 1 begins a new cycle.
    S().stop = [](int frame) {
        EXPECT_EQ(g_MemcardScreenTimer, 0) << "frame " << frame;
        return frame >= 1500;
    };
    EXPECT_EQ(MenuCard_RunListScreen(), 2);
    EXPECT_EQ(S().movies, 0);
    EXPECT_EQ(S().frames, 1501) << "one cycle, never timed out";

    // A row still ends the loop.
    title_test::Reset();
    S().pad = Player{};
    EXPECT_EQ(MenuCard_RunListScreen(), 1);
    EXPECT_EQ(S().movies, 0);
}

TEST_F(TitleScreen, IdleOnDiscOnePlaysTheMovieAgainAfterAThousandFrames)
{
    static uint64_t last_frame_vblanks;
    S().stop = [](int frame) {
        // Frame 998 is the last title frame of the first cycle. A second movie within 20 vblanks
        // of it leaves no room for the logo's 480.
        if (frame == 998) last_frame_vblanks = S().vblanks;
        return frame >= 1100;
    };
    EXPECT_EQ(MenuCard_RunListScreen(), 2);
    ASSERT_EQ(S().movies, 2);
    EXPECT_LT(S().movie_vblanks[1] - last_frame_vblanks, 20u) << "no logo before the movie";
    // Frames 0 to 998 make 999; the numbering runs on through the new cycle, so 999 to 1100 make
    // the other 102.
    EXPECT_EQ(S().frames, 999 + 102) << "999 title frames (timer 1 to 999), then a new cycle";
}

TEST_F(TitleScreen, SkippingTheMovieBefore1400AddsSixtyPollingVblanks)
{
    // Result 1 is the skipped movie: 60 extra polls plus the single one that both cases make
    // before the first frame.
    const struct {
        int movie_result;
        uint64_t polls;
    } cases[] = {{1, 61}, {0, 1}};
    for (const auto &c : cases) {
        title_test::Reset();
        S().movie_result = c.movie_result;
        static uint64_t polls_at_first_frame;
        S().stop = [](int frame) {
            if (frame == 0) polls_at_first_frame = S().polls;
            return true;
        };
        EXPECT_EQ(MenuCard_RunListScreen(), 2);
        ASSERT_EQ(S().polls_after_movie.size(), 1u);
        EXPECT_EQ(polls_at_first_frame - S().polls_after_movie[0], c.polls)
            << "movie result " << c.movie_result;
    }
}

TEST_F(TitleScreen, CardsSlideTheBottomRowAndTheLastRowGivesThree)
{
    // Into the menu with no card; a card from frame 100 to 160; then Down to
    // the last row and confirm.
    static std::vector<int> bottom, load_row, cursor;
    // The vectors are static so the hook can reach them without a capture; they outlive the test
    // and must be emptied for a repeated run.
    bottom.clear(), load_row.clear(), cursor.clear();
    S().pad = [](int frame) -> uint32_t {
        static Player player;
        if (frame == 0) player = Player{}, player.row = 200, player.confirm = false;
        // The scene acts on the card only after this hook returns, so index 100 still records the
        // old position and 101 the first step.
        S().card[0] = frame >= 100 && frame < 160;
        bottom.push_back(NodeY(5));
        const TitleImageNode *load = MenuCard_FindActiveNode(4);
        load_row.push_back(load ? load->intensity : -1);
        cursor.push_back(NodeY(7));
        // The card left at frame 160 and the bottom row is back on 180, so this target now means
        // the last row, not the load row.
        if (frame >= 200) player.row = 180, player.confirm = true;
        return player(frame);
    };
    EXPECT_EQ(MenuCard_RunListScreen(), 3);
    EXPECT_EQ(S().dialogs, 0) << "row 180 without a card is the last row";
    ASSERT_GT(bottom.size(), 200u);
    // The slide takes 20 steps of 1: 180 at index 100, 181 at 101, 200 at 120.
    EXPECT_EQ(bottom[100], 180);
    for (int f = 101; f <= 120; ++f)
        EXPECT_EQ(bottom[size_t(f)], bottom[size_t(f) - 1] + 1) << f;
    EXPECT_EQ(bottom[159], 200);
    // Going up by 16 from 0 at index 101 gives 16 at 102 and, after 16 steps, 256 at 117.
    EXPECT_EQ(load_row[117], 256) << "the load row has faded in by 16 a frame";
    EXPECT_EQ(load_row[102] - load_row[101], 16);
    EXPECT_EQ(cursor[159], 200) << "the player went down to the last row";
    // The card is gone from frame 160, so the way back mirrors the slide: 199 at index 161, 180 at
    // index 180.
    for (int f = 161; f <= 180; ++f)
        EXPECT_EQ(bottom[size_t(f)], bottom[size_t(f) - 1] - 1) << f;
    EXPECT_EQ(bottom[185], 180);
    EXPECT_EQ(cursor[185], 180) << "the cursor followed the bottom row up";
    EXPECT_EQ(load_row[199], 0);
}

TEST_F(TitleScreen, ClearDataSaveShowsRow140AndLoadsWithTheAlternateStyle)
{
    S().card[1] = true;
    S().clear_data_file = true;
    static int up_blocked_at;
    up_blocked_at = -1;
    S().pad = [](int frame) -> uint32_t {
        static Player player;
        if (frame == 0) player = Player{}, player.row = 140;
        const TitleImageNode *row = MenuCard_FindActiveNode(6);
        // Keeps the first frame in which the row is only partly faded in and the cursor still sits
        // on 160, although the player wants to go up.
        if (row && row->intensity > 0 && row->intensity < 256 && NodeY(7) == 160 &&
            up_blocked_at < 0)
            up_blocked_at = frame;
        return player(frame);
    };
    EXPECT_EQ(MenuCard_RunListScreen(), 2);
    EXPECT_GE(up_blocked_at, 0) << "the row was rolling in while the cursor waited on 160";
    EXPECT_EQ(S().dialogs, 1);
    EXPECT_EQ(S().title_styles, std::vector<int>{1});
    EXPECT_EQ(S().counter2, 1) << "a clear-data load restarts the play time";
}

TEST_F(TitleScreen, ClearDataRowFadesWhenTheSaveGoesAndTheCursorDrops)
{
    S().card[0] = true;
    S().clear_data_file = true;
    static std::vector<int> cursor, intensity;
    cursor.clear(), intensity.clear();
    S().pad = [](int frame) -> uint32_t {
        static Player player;
        if (frame == 0) player = Player{}, player.row = 140, player.confirm = false;
        cursor.push_back(NodeY(7));
        const TitleImageNode *row = MenuCard_FindActiveNode(6);
        intensity.push_back(row ? row->intensity : -1);
        // Cleared after this frame's values are recorded, so index 250 still shows the full row
        // and the cursor on it.
        if (frame == 250) S().clear_data_file = false;
        return player(frame);
    };
    // The player never confirms here, so this hook is what ends the run.
    S().stop = [](int frame) { return frame >= 300; };
    EXPECT_EQ(MenuCard_RunListScreen(), 2);
    EXPECT_EQ(cursor[250], 140);
    EXPECT_EQ(intensity[250], 256);
    EXPECT_EQ(cursor[252], 160) << "the cursor leaves the fading row";
    EXPECT_EQ(intensity[299], 0);
}

TEST_F(TitleScreen, Hook49EndsTheTitleWithTwoWhileItAnimates)
{
    S().stop = [](int frame) { return frame == 5; };
    EXPECT_EQ(MenuCard_RunListScreen(), 2);
    EXPECT_EQ(S().frames, 6);
    EXPECT_EQ(S().counter0, 0);
}

TEST_F(TitleScreen, BackingOutOfTheLoadDialogStartsANewCycle)
{
    S().card[0] = true;
    // The first dialog gives -1 and sends the scene round again; the second gives 2, which becomes
    // the scene's result.
    S().dialog_results = {-1, 2};
    S().pad = [](int frame) -> uint32_t {
        static Player player;
        // With a card present, 180 is the load row. The player is set up only at frame 0, so it
        // carries on into the second cycle unchanged.
        if (frame == 0) player = Player{}, player.row = 180;
        return player(frame);
    };
    EXPECT_EQ(MenuCard_RunListScreen(), 2);
    EXPECT_EQ(S().dialogs, 2);
    EXPECT_EQ(S().movies, 2) << "the movie plays again in the new cycle";
    EXPECT_EQ(S().title_styles, (std::vector<int>{0, 0}));
    EXPECT_EQ(S().counter2, 0) << "a normal load keeps the play time";
}

// The block is altered after SetUp loaded it and is not loaded again, so the scene has to see this
// same vector. In a TIM, byte 18 is the low byte of the first block's height, and 0xF0 makes that
// at least 240 rows.
TEST_F(TitleScreen, PicturesThatDoNotFitLeaveTheSceneRunning)
{
    // The prompt's TIM claims more rows than the block holds: no prompt, so
    // Start never counts; the scene still runs until the hook ends it.
    block_[title_test::TimOffset(block_, 2) + 18] = 0xF0;
    S().pad = Player{};
    S().stop = [](int frame) { return frame >= 200; };
    EXPECT_EQ(MenuCard_RunListScreen(), 2);
    EXPECT_EQ(S().frames, 201);
}

} // namespace
