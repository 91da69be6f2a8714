// The title's movie loop on a long silent movie (fixture "movie-long"):
// Start held from a chosen frame on skips it, and only a skip before frame
// 1400 counts as skipped.
#include "game/runtime/game_areas.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/title/movie_player.h"
#include "held_buttons.h"
#include "host/disc/disc_image.h"
#include "lumo/libgpu.h"
#include "platform/sdl3_common.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

int s_skip_at;
int s_skipped_at;

void NoSaveBackground() {}
void NoWidescreen(int, int) {}

// Start from the read before the step that shows frame s_skip_at.
uint32_t HoldStart()
{
    if (g_GameState.movie_frame + 1 < s_skip_at) return 0;
    if (!s_skipped_at) s_skipped_at = g_GameState.movie_frame + 1;
    return GAME_BUTTON_START;
}

TEST(TitleMovie, OnlyASkipBeforeFrame1400CountsAsSkipped)
{
    const std::string dir = vqtest::NewTempDir("movielong");
    const std::string cmd = "python3 '" VQ_SOURCE_DIR "/tools/disc_build.py' '" + dir +
                            "/d' --format cue --fixture movie-long > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    DiscImage image{};
    ASSERT_EQ(vq_disc_open(&image, (dir + "/d.cue").c_str()), 1) << image.error;
    ResetGraph(0);
    Platform_ForgetStart();
    ASSERT_EQ(InitPlatform(), 1);
    g_CdImage = &image;
    // The frame end's calls into the menus and the widescreen view.
    const GameAreas areas = g_GameAreas;
    g_GameAreas.Menu_DrawSaveBg = NoSaveBackground;
    g_GameAreas.Render_CommitWidescreenPicture = NoWidescreen;
    const struct {
        int frame, result;
    } cases[] = {{1399, 1}, {1400, 0}};
    for (const auto &c : cases) {
        g_GameState.video_state = 0;
        g_GameState.flags = 0;
        s_skip_at = c.frame;
        s_skipped_at = 0;
        titletest::g_ExtraHeld = HoldStart;
        EXPECT_EQ(MenuCard_PlayVideo(1), c.result) << c.frame;
        titletest::g_ExtraHeld = nullptr;
        EXPECT_EQ(s_skipped_at, c.frame);
        EXPECT_EQ(g_GameState.video_state, 0) << c.frame;
        EXPECT_EQ(g_GameState.flags & GAME_FLAG_MOVIE_MODE, 0u) << c.frame;
    }
    g_GameAreas = areas;
    g_CdImage = nullptr;
    vq_disc_close(&image);
}

} // namespace
