// Card saves through the whole program: the host's test save of a new game on
// the plain boot disc (also changed by the save editor and loaded from the
// title), and the save dialog a room script opens (fixture
// "save"), driven with the console pad, including a run killed while it
// overwrites a save. Every file is checked by the fixture builder's CRC and
// read by the save editor.
#include "title_pass.h"
#include "support/controlled_run.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using nlohmann::json;

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";
const std::string kEditor = VQ_BINARY_DIR "/vq_save_editor";
const std::string kSaveName = "VEDEZO-049130000000A";

// Console pad bits of the automation.
constexpr uint32_t kLeft = 0x80;
constexpr uint32_t kConfirm = 0x4000;

// The environment of a headless run in folder `d`: the card folders bu00 and
// bu10 are made in the working folder; a fresh configuration keeps mods off.
std::string RunEnv(const std::string &d)
{
    return "cd '" + d + "' && exec env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
           "/home' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy ";
}

// The play time (seconds at 0x108) as the title shows it.
std::string PlayTime(const std::string &save)
{
    const auto *b = reinterpret_cast<const unsigned char *>(save.data()) + 0x108;
    const unsigned s = b[0] | b[1] << 8 | b[2] << 16 | unsigned(b[3]) << 24;
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
    return text;
}

// A card save of the new game: its size, magic and CRC, and what the editor
// reads from card folder bu00 of `d` (title with the play time, name, level,
// HP and map).
void ExpectNewGameSave(const std::string &d,
                       const std::string &level_line = "Lv  1 | HP  45 /  45 |")
{
    const std::string save = d + "/bu00/" + kSaveName;
    const std::string bytes = vqtest::ReadFile(save);
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x53\x43\x11\x01", 4));
    EXPECT_EQ(vqtest::Run("python3 '" VQ_SOURCE_DIR "/tools/save_fixture.py' check '" + save + "'"),
              0);
    std::string out, err;
    ASSERT_EQ(vqtest::Run("cd '" + d + "' && env -u DISPLAY VQ_CONFIG_HOME='" + d +
                              "/home' timeout 60 '" + kEditor + "' inspect bu00",
                          &out, &err),
              0)
        << err;
    EXPECT_NE(out.find("Header Title : VQ-01/" + PlayTime(bytes) + "/DAY1 NORTH\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Ezu Name     : \"EZU\""), std::string::npos) << out;
    // The builder's level row 0 gives the new game 45 HP.
    EXPECT_NE(out.find(level_line), std::string::npos) << out;
    EXPECT_NE(out.find("Map 431"), std::string::npos) << out;
}

TEST(TestSave, ANewGameSavedAtFrame200)
{
    const std::string d = vqtest::NewTempDir("test-save");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    std::string out, err;
    const int rc = vqtest::Run(RunEnv(d) + "timeout 120 '" + kProgram + "' --headless --disc '" +
                                   disc + "' " + vqtest::PassTitleArgs() + "--test-save-after " +
                                   vqtest::After(200) + " --frame-limit " + vqtest::After(300),
                               &out, &err);
    ASSERT_EQ(rc, 0) << err;
    EXPECT_NE(err.find("Test save: wrote"), std::string::npos) << err;
    ExpectNewGameSave(d);
}

TEST(TestSave, AnEditedSaveLoadsFromTheTitle)
{
    const std::string d = vqtest::NewTempDir("title-load");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    ASSERT_EQ(vqtest::Run(RunEnv(d) + "timeout 120 '" + kProgram + "' --headless --disc '" + disc +
                          "' " + vqtest::PassTitleArgs() + "--test-save-after " +
                          vqtest::After(200) + " --frame-limit " + vqtest::After(210) +
                          " > /dev/null 2>&1"),
              0);
    ASSERT_EQ(vqtest::Run("cd '" + d + "' && env -u DISPLAY VQ_CONFIG_HOME='" + d +
                          "/home' timeout 60 '" + kEditor +
                          "' edit bu00 --slot 1 --hp 30 > /dev/null"),
              0);

    // The title: Start while the prompt shows, Down to the load row (y 180)
    // and confirm; then the card list (36), the slot list (37) on slot A and
    // the notification (40), each confirmed once it has had the focus for 20
    // vblanks.
    vqtest::ControlledRun run(RunEnv(d) + "'" + kProgram + "' --headless --disc '" + disc +
                                  "' --pad-at 1:0 --control-at 500 --frame-limit 2000",
                              d + "/err.txt");
    ASSERT_TRUE(run.Started());
    json line;
    std::vector<int> shown;
    ASSERT_TRUE(run.Next(&line));
    const json loaded = vqtest::LoadSlotAFromTitle(run, line, &shown);
    run.Kill();
    run.Wait();
    EXPECT_EQ(shown, (std::vector<int>{36, 37, 39, 40}));
    ASSERT_FALSE(loaded.is_null()) << vqtest::ReadFile(d + "/err.txt");
    EXPECT_EQ(loaded["scene"], 2819109064u); // M0431I
    EXPECT_EQ(loaded["character"]["saved_hp"], 30);
}

// One press of the pad: the widget whose "menu" selection (and cursor row,
// when not -1) calls for it, and the button.
struct Press {
    int selection, column, row;
    uint32_t buttons;
};

// What the save dialog run saw.
struct DialogRun {
    std::vector<int> selections;     // each change of the "menu" selection (-1 null)
    bool temp_while_writing = false; // a ".vq-save-" file while window 39 had the focus
    bool killed = false;
    int status = -1;
};

bool TempFileIn(const std::string &folder)
{
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(".vq-save-", 0) == 0) return true;
    return false;
}

// Plays a new game on the fixture's disc from vblank 40 in steps of two
// vblanks, pressing `presses` in order, each once its widget has had the focus
// for 20 vblanks (the card scan and previews run meanwhile). The run ends
// after the notification (window 40) or, with `kill_on_temp`, is killed with
// SIGKILL at the first pause at which a ".vq-save-" file exists.
DialogRun PlayDialog(const std::string &d, const std::string &disc,
                     const std::vector<Press> &presses, bool kill_on_temp)
{
    DialogRun r;
    vqtest::ControlledRun run(RunEnv(d) + "'" + kProgram + "' --headless --disc '" + disc + "' " +
                                  vqtest::PassTitleArgs() + "--control-at " + vqtest::After(40) +
                                  " --frame-limit " + vqtest::After(3000),
                              d + "/err.txt");
    EXPECT_TRUE(run.Started());
    size_t next = 0;
    int held = 0, since_notice = -1;
    json line;
    while (run.Next(&line) && line["event"] == "control") {
        const json &menu = line["menu"];
        const int selection = menu.is_null() ? -1 : menu["selection"].get<int>();
        const int row = menu.is_null() ? -1 : menu["cursor"][1].get<int>();
        const int column = menu.is_null() ? -1 : menu["cursor"][0].get<int>();
        if (r.selections.empty() || r.selections.back() != selection) {
            r.selections.push_back(selection);
            held = 0;
        }
        const bool temp = TempFileIn(d + "/bu00");
        if (temp && selection == 39) r.temp_while_writing = true;
        if (temp && kill_on_temp) {
            run.Kill();
            r.killed = true;
            return r;
        }
        if (selection == 40 && ++since_notice == 10) break;
        uint32_t buttons = 0;
        if (next < presses.size() && selection == presses[next].selection &&
            (presses[next].row < 0 ||
             (row == presses[next].row && column == presses[next].column)) &&
            (held += 2) > 20) {
            buttons = presses[next++].buttons;
            held = 0;
        }
        run.Advance(2, buttons);
    }
    r.status = run.Wait();
    return r;
}

TEST(SaveDialog, ARoomScriptOpensTheSaveDialogAndAnOverwriteKilledMidWriteKeepsTheOldSave)
{
    const std::string d = vqtest::NewTempDir("save-dialog");
    const std::string disc = vqtest::BuildDisc(d + "/s", "--boot --format iso --fixture save");
    ASSERT_FALSE(disc.empty());
    const json facts = json::parse(vqtest::ReadFile(d + "/s.fixture.json"));
    const int port_list = facts["port_list"], slot_list = facts["slot_list"];
    const int question = facts["question"], progress = facts["progress"], notice = facts["notice"];
    ASSERT_EQ(facts["file"], kSaveName);

    // Card 1 on the port list, slot A on the empty card: the progress window
    // while the file is written, then the notification.
    {
        const DialogRun r =
            PlayDialog(d, disc, {{port_list, 0, 0, kConfirm}, {slot_list, 0, 0, kConfirm}}, false);
        EXPECT_EQ(r.status, 0) << vqtest::ReadFile(d + "/err.txt");
        std::vector<int> shown;
        for (int s : r.selections)
            if (s >= 0) shown.push_back(s);
        EXPECT_EQ(shown, (std::vector<int>{port_list, slot_list, progress, notice}));
        EXPECT_TRUE(r.temp_while_writing);
        ExpectNewGameSave(d);
        if (HasFailure()) return;
    }

    // The editor's change marks the old save apart from the one the game
    // would write; the second run answers Yes to the overwrite question and
    // is killed while its temporary file exists.
    ASSERT_EQ(vqtest::Run("cd '" + d + "' && env -u DISPLAY VQ_CONFIG_HOME='" + d +
                          "/home' timeout 60 '" + kEditor +
                          "' edit bu00 --slot 1 --level 50 > /dev/null"),
              0);
    const std::string old_bytes = vqtest::ReadFile(d + "/bu00/" + kSaveName);
    const DialogRun r = PlayDialog(d, disc,
                                   {{port_list, 0, 0, kConfirm},
                                    {slot_list, 0, 0, kConfirm},
                                    {question, 1, 0, kLeft}, // from no, side by side
                                    {question, 0, 0, kConfirm}},
                                   true);
    ASSERT_TRUE(r.killed);
    std::vector<int> shown;
    for (int s : r.selections)
        if (s >= 0) shown.push_back(s);
    EXPECT_EQ(shown, (std::vector<int>{port_list, slot_list, question, progress}));
    EXPECT_EQ(vqtest::ReadFile(d + "/bu00/" + kSaveName), old_bytes) << "the old save unchanged";
    ExpectNewGameSave(d, "Lv 50 |");
}

} // namespace
