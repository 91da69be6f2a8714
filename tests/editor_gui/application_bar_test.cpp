// The application bar: enable states, Quick Open, exports (never over the
// open card, asking before replacing another file) and the old-save import.
#include <gtest/gtest.h>

#include "editor/core/card_location.h"

#include "editor_fixtures.h"
#include "support/gui_driver.h"
#include "temp_dir.h"

namespace
{

using editor_test::RunTool;
using guitest::GuiDriver;
using Home = guitest::TestHome;
using editor_test::ReadFile;
namespace fs = std::filesystem;

// These captions are also the keys by which the driver finds items, so they must match the
// window's text exactly, icons and the ellipsis character included.
const char *const kSave = guitest::kSaveButton;
const char *const kQuickOpen = "⚡ Quick Open";
const char *const kConvert = "⇄ Convert / Export";
const char *const kExportFolder = "📤 Export All Slots to Lumo Folder (bu00/)";
const char *const kExportCard = "💿 Export All Slots to Console Card (.srm / .mcr)";
const char *const kImport = "📥 Import Old Saves into the Game's Card…";
const char *const kReveal = "📁 Show the Game's Card Folder";

// Builds a Quick Open caption, for example "Game Card 1 (3 saves) — " and the folder. The card
// number is one-based, and the word stays "saves" for every count.
std::string CardEntry(int n, int saves, const fs::path &folder)
{
    return "Game Card " + std::to_string(n) + " (" + std::to_string(saves) + " saves) — " +
           folder.string();
}

// Nothing exists yet, so whatever needs an open container or an existing card folder must be
// disabled or absent, while opening and importing stay available.
TEST(GuiBar, EnableStatesBeforeTheGamesFirstStart)
{
    Home home;
    GuiDriver gui;
    gui.Start();
    struct Case {
        const char *label;
        bool enabled;
    } bar[] = {{kSave, false},
               {"📂 Open Lumo (bu00)", true},
               {"💾 Open Console Card (.srm/.mcr)", true},
               {kQuickOpen, true},
               {kConvert, true},
               {"💿 Game Disc…", true}};
    for (const Case &c : bar) {
        const auto *item = gui.Find(c.label);
        ASSERT_TRUE(item) << c.label;
        EXPECT_EQ(item->enabled, c.enabled) << c.label;
    }
    ASSERT_TRUE(gui.OpenMenu(kQuickOpen));
    for (int n : {1, 2}) {
        const auto *entry = gui.Find(CardEntry(n, 0, n == 1 ? home.bu00 : home.bu10));
        ASSERT_TRUE(entry) << n;
        // The two cards are listed even though their folders do not exist, but cannot be chosen.
        // An existing empty folder is different: its entry also says 0 saves, yet is enabled.
        EXPECT_FALSE(entry->enabled) << n;
    }
    EXPECT_FALSE(gui.Find(kReveal));
    EXPECT_FALSE(gui.Find("Sample Console Card (7 saves, not yours)"));
    ASSERT_TRUE(gui.OpenMenu(kConvert));
    ASSERT_TRUE(gui.Find(kImport)) << gui.Labels();
    EXPECT_TRUE(gui.Find(kImport)->enabled);
    // Both exports need a loaded container. The import reads from a folder the user picks, so it
    // is enabled without one.
    EXPECT_FALSE(gui.Find(kExportFolder)->enabled);
    EXPECT_FALSE(gui.Find(kExportCard)->enabled);
}

// Lays out one of each kind of entry: a card with three saves, an empty card, an old folder and
// the sample card. Then it opens some of them through the menu.
TEST(GuiBar, QuickOpenListsTheCardsOldFoldersAndTheSample)
{
    Home home;
    RunTool("save_fixture.py", "folder '" + home.bu00.string() + "' --slots ACE");
    // Only the folder is made, without saves, so that card 2 is a valid but empty choice.
    fs::create_directories(home.bu10);
    RunTool("save_fixture.py", "folder '" + (home.work / "bu10").string() + "' --slots B");
    fs::create_directories(home.work / "samples");
    RunTool("save_fixture.py",
            "card '" + (home.work / "samples/Vantor_Qel_Console_Sample_Card.srm").string() +
                "' --slots A,B,C,D,E,F,G");
    GuiDriver gui;
    gui.Start();
    EXPECT_TRUE(gui.Find(kSave)->enabled);
    ASSERT_TRUE(gui.OpenMenu(kQuickOpen));
    EXPECT_TRUE(gui.Find(CardEntry(1, 3, home.bu00))->enabled);
    EXPECT_TRUE(gui.Find(CardEntry(2, 0, home.bu10))->enabled);
    EXPECT_TRUE(gui.Find(kReveal));
    // The path comes from legacy_cards() so that the expected caption spells the folder as the
    // editor does.
    const std::string old =
        "Old Folder (1 saves) — " + editor::card_location::legacy_cards().front().string();
    EXPECT_TRUE(gui.Find(old)) << old;

    ASSERT_TRUE(gui.Click("Sample Console Card (7 saves, not yours)"));
    ASSERT_TRUE(gui.app().container);
    EXPECT_EQ(gui.app().container->active_slot_indices().size(), 7u);

    // The click on the sample used the menu opened above. From here each step opens the menu again
    // before clicking.
    ASSERT_TRUE(gui.ClickInMenu(kQuickOpen, CardEntry(2, 0, home.bu10)));
    EXPECT_EQ(gui.app().container->path, home.bu10);
    ASSERT_TRUE(gui.ClickInMenu(kQuickOpen, kReveal));
    ASSERT_FALSE(gui.desktop.calls.empty());
    EXPECT_EQ(gui.desktop.calls.back().kind, "reveal");
    // What is shown is the folder above bu00 and bu10, not a single card. For a reveal call the
    // recorded title holds the path.
    EXPECT_EQ(gui.desktop.calls.back().title, (home.settings / "memory-cards").string());
}

// Without a settings folder there is nothing to reveal, so that entry is absent. The import can
// still be clicked, but ends in an error because it has no destination card.
TEST(GuiBar, UnknownSettingsFolderInQuickOpen)
{
    guitest::NoSettingsHome home;
    GuiDriver gui;
    gui.Start();
    ASSERT_TRUE(gui.OpenMenu(kQuickOpen));
    EXPECT_FALSE(gui.Find(kReveal));
    ASSERT_TRUE(gui.OpenMenu(kConvert));
    ASSERT_TRUE(gui.Click(kImport));
    EXPECT_EQ(gui.app().status, "The game's card folder could not be worked out on this system.");
    EXPECT_TRUE(gui.app().status_is_error);
}

TEST(GuiBar, OpenButtonsGoThroughThePickers)
{
    Home home;
    const fs::path card = home.work / "card.srm";
    RunTool("save_fixture.py", "card '" + card.string() + "' --slots A,D");
    GuiDriver gui;
    gui.Start();
    const std::string status = gui.app().status;
    // An empty answer means the user cancelled, which must leave even the status line alone.
    gui.desktop.paths.push_back(std::nullopt); // cancelled
    ASSERT_TRUE(gui.Click("💾 Open Console Card (.srm/.mcr)"));
    EXPECT_EQ(gui.app().status, status);
    gui.desktop.paths.push_back(card);
    ASSERT_TRUE(gui.Click("💾 Open Console Card (.srm/.mcr)"));
    ASSERT_TRUE(gui.app().container);
    EXPECT_EQ(gui.desktop.calls.back().title, "Open Console Memory Card or Save Slot");
    EXPECT_EQ(gui.app().status,
              "Loaded " + card.string() +
                  " (Console Memory Card Image (.srm / .mcr / .mcd), 2 active slot(s)).");

    gui.desktop.broken = true; // GTK could not start
    ASSERT_TRUE(gui.Click("📂 Open Lumo (bu00)"));
    EXPECT_TRUE(gui.app().status_is_error);
    EXPECT_EQ(gui.app().status, "Cannot show the dialog: GTK could not start on this display");
    // A dialog that fails to show reports an error, but the card opened before stays open.
    EXPECT_EQ(gui.app().container->path, card);
}

// Four exports in a row on one window: onto the open card, onto another file with No and then Yes,
// and to a new name. A folder export ends the test. The order matters, since later steps compare
// with the state left by earlier ones.
TEST(GuiBar, ExportCardRefusesTheOpenCardAndAsksBeforeReplacing)
{
    Home home;
    const fs::path card = home.work / "card.srm";
    const fs::path other = home.work / "other.srm";
    RunTool("save_fixture.py", "card '" + card.string() + "' --slots A,D");
    RunTool("save_fixture.py", "card '" + other.string() + "' --slots B");
    const std::vector<uint8_t> cardBytes = ReadFile(card), otherBytes = ReadFile(other);
    GuiDriver gui;
    gui.Start(card);

    // The open card itself: refused without a question, nothing written.
    gui.desktop.paths.push_back(card);
    ASSERT_TRUE(gui.ClickInMenu(kConvert, kExportCard));
    // The last recorded call is still the file picker, so no question followed it. The open card
    // is refused outright and not offered for replacement.
    EXPECT_EQ(gui.desktop.calls.back().kind, "save");
    EXPECT_EQ(gui.desktop.calls.back().text, "VantorQel_Card.srm");
    EXPECT_TRUE(gui.app().status_is_error);
    EXPECT_EQ(gui.app().status.rfind("Export error: ", 0), 0u) << gui.app().status;
    EXPECT_EQ(ReadFile(card), cardBytes);

    // Another existing file: asked first; "No" keeps it.
    gui.desktop.paths.push_back(other);
    gui.desktop.answers.push_back(false);
    // This still holds the error from the refused export. Finding it unchanged afterwards shows
    // that answering No reports nothing.
    const std::string status = gui.app().status;
    ASSERT_TRUE(gui.ClickInMenu(kConvert, kExportCard));
    EXPECT_EQ(gui.desktop.calls.back().kind, "message");
    EXPECT_EQ(ReadFile(other), otherBytes);
    EXPECT_EQ(gui.app().status, status);

    // "Yes" replaces it with the export.
    gui.desktop.paths.push_back(other);
    gui.desktop.answers.push_back(true);
    ASSERT_TRUE(gui.ClickInMenu(kConvert, kExportCard));
    EXPECT_EQ(gui.app().status, "Exported Console card image to " + other.string() + ".");
    EXPECT_NE(ReadFile(other), otherBytes);
    // Exporting writes a copy elsewhere. The open container must keep its own path, or the next
    // save would go to the exported file.
    EXPECT_EQ(gui.app().container->path, card);

    // A new file needs no question.
    const fs::path fresh = home.work / "VantorQel_Card.srm";
    gui.desktop.paths.push_back(fresh);
    // Exactly one more call means the picker alone was shown. A replace question would have made
    // it two.
    const size_t calls = gui.desktop.calls.size();
    ASSERT_TRUE(gui.ClickInMenu(kConvert, kExportCard));
    EXPECT_EQ(gui.desktop.calls.size(), calls + 1);
    EXPECT_EQ(gui.app().status, "Exported Console card image to " + fresh.string() + ".");

    const fs::path folder = home.work / "out";
    fs::create_directories(folder);
    gui.desktop.paths.push_back(folder);
    ASSERT_TRUE(gui.ClickInMenu(kConvert, kExportFolder));
    EXPECT_EQ(gui.app().status, "Exported 2 slot(s) to Lumo folder " + folder.string() + ".");
}

// Runs the same import three times: declined, confirmed, and once more with nothing left to copy.
// The old folder has slots A and B and card 2 already has B, so one save is copied and one is
// kept.
TEST(GuiBar, ImportOldSavesShowsThePlanAndReportsTheResult)
{
    Home home;
    // The upper-case name must still be taken for bu10, as the plan's "card 2" shows.
    const fs::path old = home.work / "BU10";
    RunTool("save_fixture.py", "folder '" + old.string() + "' --slots AB");
    RunTool("save_fixture.py", "folder '" + home.bu10.string() + "' --slots B");
    GuiDriver gui;
    // Starts on a path the test never creates, so that card 2 being open later is the work of the
    // import and not of the start.
    gui.Start(home.bu00.parent_path().parent_path() / "none");
    const std::string status = gui.app().status;

    // Cancelled confirmation: nothing changes.
    gui.desktop.paths.push_back(old);
    gui.desktop.answers.push_back(false);
    ASSERT_TRUE(gui.ClickInMenu(kConvert, kImport));
    EXPECT_EQ(gui.app().status, status);
    EXPECT_EQ(editor::card_location::save_count(home.bu10), 1u);
    ASSERT_GE(gui.desktop.calls.size(), 2u);
    // The folder picker comes before the confirmation box, so it is the second to last call. The
    // size check above keeps this index from wrapping below zero.
    const auto &folder = gui.desktop.calls[gui.desktop.calls.size() - 2];
    EXPECT_EQ(folder.title, "Select the folder with your old saves (bu00 or bu10)");
    const auto &box = gui.desktop.calls.back();
    EXPECT_EQ(box.title, "Import old saves");
    // Compares the plan only up to the word "Keep". If that word were missing, the whole text
    // would be compared and the test would fail.
    EXPECT_EQ(box.text.substr(0, box.text.find("Keep")),
              "From: " + old.string() + "\nTo the game's card 2: " + home.bu10.string() +
                  "\n\nCopy 1 save(s).\n");
    // 37 is the length of the expected ending: two line breaks and 35 characters.
    EXPECT_EQ(box.text.substr(box.text.size() - 37), "\n\nYour old files stay where they are.");

    // Confirmed: the copy, then the game's card is opened.
    gui.desktop.paths.push_back(old);
    gui.desktop.answers.push_back(true);
    ASSERT_TRUE(gui.ClickInMenu(kConvert, kImport));
    EXPECT_EQ(gui.app().status, "Imported 1 save(s) into the game's card 2 (" + home.bu10.string() +
                                    "); kept 1 existing.");
    EXPECT_FALSE(gui.app().status_is_error);
    EXPECT_EQ(gui.app().container->path, home.bu10);
    // The B that was there plus the copied A.
    EXPECT_EQ(editor::card_location::save_count(home.bu10), 2u);

    // Nothing left to copy: a plain notice, nothing else.
    gui.desktop.paths.push_back(old);
    // No yes or no answer is queued this time, because with A and B both present only a notice
    // should appear.
    const std::string after = gui.app().status;
    ASSERT_TRUE(gui.ClickInMenu(kConvert, kImport));
    EXPECT_EQ(gui.desktop.calls.back().title, "Nothing to import");
    EXPECT_EQ(gui.app().status, after);
}

} // namespace
