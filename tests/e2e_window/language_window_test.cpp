// The language mod talking to the player in the game window: a first start
// with a translation installed and no choice saved asks for the language
// (Down, Return picks the pack and saves it), then F1 > Language > "Add a
// translation" with the scripted file dialog (titled so) copies a chosen file whose
// extension is in capitals into lang/ under the lower-case extension, and
// toasts the restart. Each step waits for what the program leaves on the
// screen or on disk, never for a fixed time.
#include "support/fixtures.h"
#include "support/window_support.h"
#include "windowed_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using namespace windowtest;

TEST(LanguageWindow, FirstStartPicksAPackAndThePanelAddsATranslation)
{
    const char *fbdir = std::getenv("VQ_XVFB_FBDIR");
    if (!fbdir) return RunInsideXvfb(400);
    const std::string d = vqtest::NewTempDir("language_window");
    const std::string disc = vqtest::BuildDisc(d + "/f", "--boot --format iso --fixture dialogue");
    ASSERT_FALSE(disc.empty());
    const std::string home = d + "/home";
    std::filesystem::create_directories(home + "/lang");
    vqtest::WriteFile(home + "/vantor-qel.toml", "[keyboard]\n"); // no first-start setup
    std::ofstream(d + "/packs.json")
        << R"([{"code":"fr","name":"Fran\u00e7ais","texts":{"sys/000":"53ff"}},)"
           R"({"code":"de","name":"Deutsch","texts":{"sys/000":"52ff"},"zip":true}])";
    ASSERT_EQ(vqtest::Run("'" + Python() + "' " VQ_SOURCE_DIR "/tools/vqlang_build.py '" + d +
                          "/packs.json' '" + d + "/packs'"),
              0);
    std::filesystem::rename(d + "/packs/0.vqlang", home + "/lang/fr.vqlang");
    std::filesystem::rename(d + "/packs/1.vqlang", d + "/X.VQLANG");
    vqtest::WriteFile(d + "/dialog.txt", d + "/X.VQLANG\n");

    const WindowScript w(fbdir, d, "language");
    const std::string log = home + "/vq_mods.log", selection = home + "/vq_lang_selection.dat";
    std::string script = vqtest::WindowedGameStart(
        VQ_BINARY_DIR "/VantorQel", d, "--disc '" + disc + "' --frame-limit 30000", 0,
        "SDL3L_FILE_DIALOG_SCRIPT='" + d + "/dialog.txt' SDL3L_FILE_DIALOG_LOG='" + d +
            "/dialog.log' timeout 380 ");
    // The question comes before the game shows anything: its first option
    // lights the middle of a black screen.
    script += w.WaitWindow(60, 80) +
              w.Screen("question.rgb", "lit=440-460 black=0-200 still=1", 81) +
              w.Capture("question") + w.Keys("Down") + w.Keys("Return") +
              PollLines("[ \"$(stat -c %s '" + selection + "' 2>/dev/null)\" = 52 ]", 82) + "cp '" +
              selection + "' '" + d + "/picked.dat'\n";
    // Into a new game (toasts show over the running game).
    script += IntoRoomLines(d + "/err.txt", kModsWindow, 88);
    // F1 opens the panel on its first page link, Language; its third row
    // is "Add a translation", answered by the dialog script. The paused
    // panel is the first picture after F1 that holds still for a second.
    script +=
        w.Grab("game.rgb") + "\n" + w.Keys("F1") +
        w.Screen("panel.rgb", "differs='" + d + "/game.rgb' still=1", 83) + w.Capture("panel") +
        w.Keys("Return") + w.Screen("page.rgb", "differs='" + d + "/panel.rgb'", 84) +
        w.Capture("page") + w.Keys("Down", 2) + w.Keys("Return") +
        PollLines("grep -q 'host: toast: Added' '" + log + "'", 85) + w.Grab("row.rgb") + "\n";
    // The toast shows once the panel has closed (which writes vq_mods.ini).
    // Its four seconds run behind the panel too, so on a slow machine it may
    // be gone: its picture is kept for looking at, its text checked in the log.
    script += w.Keys("F1") + PollLines("[ -f '" + home + "/vq_mods.ini' ]", 86) +
              w.Capture("toast") + "'" + Python() +
              "' " VQ_SOURCE_DIR "/tools/frame_png.py write '" + d + "/row.rgb' 1280 960 '" +
              Screens() + "/language_row.png'\n" + WindowScript::Stop();
    vqtest::WriteFile(d + "/run.sh", script);
    std::string out, run_err;
    const int rc = vqtest::Run("sh '" + d + "/run.sh'", &out, &run_err);
    const std::string game_err = vqtest::ReadFile(d + "/err.txt"), mods = vqtest::ReadFile(log);
    ASSERT_EQ(rc, 0) << run_err << game_err << mods;

    // Down, Return chose the pack: its code and name, saved for the next start.
    std::string fr("VLS1fr", 6);
    fr += std::string(14, '\0') +
          "Fran\xc3\xa7"
          "ais" +
          std::string(23, '\0');
    EXPECT_EQ(vqtest::ReadFile(d + "/picked.dat"), fr);
    EXPECT_NE(mods.find("language: Fran\xc3\xa7"
                        "ais (fr) (picked at the first start)"),
              std::string::npos)
        << mods;
    EXPECT_EQ(vqtest::ReadFile(d + "/dialog.log"), "Add a translation\n")
        << "the file dialog's title";
    // The copy keeps the name with the extension the pack list reads, and
    // is the choice for the next start.
    EXPECT_EQ(vqtest::ReadFile(home + "/lang/X.vqlang"), vqtest::ReadFile(d + "/X.VQLANG"));
    EXPECT_NE(mods.find("host: toast: Added Deutsch (de). Restart the game to use it."),
              std::string::npos)
        << mods;
    EXPECT_EQ(vqtest::ReadFile(selection).substr(0, 6), std::string("VLS1de", 6));
}

} // namespace
