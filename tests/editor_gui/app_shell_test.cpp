// The window's shell: what it opens at start, opening, saving with Ctrl+S,
// a failed save, and cloning into an empty slot.
#include <gtest/gtest.h>

#include "editor/core/card_location.h"

#include "editor_fixtures.h"
#include "support/gui_driver.h"
#include "temp_dir.h"

namespace
{

using editor_test::ReadFile;
using editor_test::RunTool;
using guitest::GuiDriver;
namespace fs = std::filesystem;

using Home = guitest::TestHome;

// Each case prepares the folders, starts the window without a path, and compares the whole status
// line. The cases differ only in which folders exist and which of them hold saves, since that
// decides what start picks.
TEST(GuiShell, StartChoicesAndTheirStatusLines)
{
    // The expected text is a function because the paths in it exist only once the case's Home has
    // been made. The lambdas capture nothing, which lets them convert to plain function pointers.
    struct Case {
        const char *name;
        void (*setup)(Home &home);
        bool opens;
        std::string (*expected)(const Home &home);
    } cases[] = {
        {"the game's card 2 when card 1 is empty",
         [](Home &h) {
             // Card 1 exists but is empty, so start must pass over it to card 2, where slots B and
             // C give the count of 2.
             fs::create_directories(h.bu00);
             RunTool("save_fixture.py", "folder '" + h.bu10.string() + "' --slots BC");
         },
         true,
         [](const Home &h) {
             return "Opened the game's card 2 (2 save(s)) at " + h.bu10.string() + ".";
         }},
        {"an old folder when the cards hold nothing",
         [](Home &h) {
             // This bu00 lies directly in the work folder, not where the game keeps its cards, so
             // it can only be found as an old folder.
             RunTool("save_fixture.py", "folder '" + (h.work / "bu00").string() + "' --slots A");
         },
         true,
         [](const Home &h) {
             return "Opened old saves in " +
                    editor::card_location::legacy_cards().front().string() +
                    ". The game now keeps its cards in " + h.bu00.string() +
                    "; use Convert / Export → Import Old Saves to copy them there.";
         }},
        {"nothing yet: the folder that will hold the cards", [](Home &) {}, false,
         [](const Home &h) {
             return "No saves yet. The game keeps its memory cards in " +
                    (h.settings / "memory-cards").string() + " (created at its first start).";
         }},
        {"an empty card 1 opens with 0 saves", [](Home &h) { fs::create_directories(h.bu00); },
         true,
         [](const Home &h) {
             return "Opened the game's card 1 (0 save(s)) at " + h.bu00.string() + ".";
         }},
    };
    // A new Home and driver for each case keep one case's folders from deciding the next one's
    // start. Setup must run before Start, which is when the choice is made.
    for (const Case &c : cases) {
        Home home;
        c.setup(home);
        GuiDriver gui;
        gui.Start();
        EXPECT_EQ(gui.app().status, c.expected(home)) << c.name;
        EXPECT_FALSE(gui.app().status_is_error) << c.name;
        // An existing but empty card 1 counts as opened, while a missing one leaves no container.
        // The status text alone would not prove that difference.
        EXPECT_EQ(gui.app().container.has_value(), c.opens) << c.name;
    }
}

// With no settings folder known there is no card to look for, so the window shows a prompt. That
// is a normal state and not an error, and the Save button is drawn but disabled.
TEST(GuiShell, UnknownSettingsFolderAsksForAPath)
{
    guitest::NoSettingsHome home;
    GuiDriver gui;
    gui.Start();
    EXPECT_EQ(gui.app().status,
              "Open a Lumo folder (bu00/bu10) or a Console Memory Card (.srm/.mcr/.gme).");
    EXPECT_FALSE(gui.app().status_is_error);
    EXPECT_FALSE(gui.app().container);
    EXPECT_TRUE(gui.Find(guitest::kSaveButton));
    EXPECT_FALSE(gui.Find(guitest::kSaveButton)->enabled);
}

// Opens a good folder, then a bad file on top of it. The failed load must leave the container, the
// selection and the icon textures as they were.
TEST(GuiShell, OpenFailureKeepsThePreviousContainer)
{
    Home home;
    RunTool("save_fixture.py", "folder '" + home.bu00.string() + "' --slots CE");
    GuiDriver gui;
    gui.Start(home.bu00);
    ASSERT_TRUE(gui.app().container);
    EXPECT_EQ(gui.app().selected_slot, 2u); // the first occupied slot
    EXPECT_EQ(gui.app().status, "Loaded " + home.bu00.string() +
                                    " (Lumo Directory (bu00 / bu10), 2 active slot(s)).");
    // One texture is held for each occupied slot. The names carry zero-based indices, so C and E
    // become 2 and 4.
    EXPECT_EQ(gui.textures.live, 2);
    EXPECT_EQ(gui.textures.uploaded,
              (std::vector<std::string>{"vq_slot_icon_2", "vq_slot_icon_4"}));

    const fs::path bad = home.work / "short.bin";
    editor_test::WriteFile(bad, std::vector<uint8_t>(100, 1));
    // Moves the selection off slot 2, where opening put it. If the failed load reset it to the
    // first occupied slot, the later check for 4 would notice.
    gui.app().selected_slot = 4;
    gui.app().load_path(bad);
    gui.Frame();
    EXPECT_TRUE(gui.app().status_is_error);
    // rfind with position 0 can match only at the start, so this is a prefix test. The reason
    // after the colon is left open and printed on failure.
    EXPECT_EQ(gui.app().status.rfind("Error opening " + bad.string() + ": ", 0), 0u)
        << gui.app().status;
    ASSERT_TRUE(gui.app().container);
    EXPECT_EQ(gui.app().container->path, home.bu00);
    EXPECT_EQ(gui.app().selected_slot, 4u);
    EXPECT_EQ(gui.textures.live, 2);

    // A start path that cannot be opened: no container and the error.
    GuiDriver fresh;
    fresh.Start(bad);
    EXPECT_FALSE(fresh.app().container);
    EXPECT_TRUE(fresh.app().status_is_error);
}

// The first driver has nothing open and its status must survive the shortcut. The second edits a
// save in memory and writes it out.
TEST(GuiShell, CtrlSSavesTheContainerAndDoesNothingWithout)
{
    Home home;
    GuiDriver empty;
    empty.Start();
    const std::string before = empty.app().status;
    empty.PressCtrlS();
    EXPECT_EQ(empty.app().status, before);

    // The card is made only after the first driver has started, otherwise that start would have
    // opened it.
    RunTool("save_fixture.py", "folder '" + home.bu00.string() + "' --slots A");
    GuiDriver gui;
    gui.Start(home.bu00);
    const fs::path file = home.bu00 / gui.app().container->slots[0]->filename;
    const std::vector<uint8_t> original = ReadFile(file);
    gui.app().container->slots[0]->bonus_points = 4321;
    gui.PressCtrlS();
    EXPECT_EQ(gui.app().status,
              "✔ Saved all slots & recalculated CRC-16 to " + home.bu00.string() + ".");
    EXPECT_FALSE(gui.app().status_is_error);
    // Different bytes show that the edit reached the disk. The tool's check then examines the
    // written file independently of the editor's own code.
    EXPECT_NE(ReadFile(file), original);
    RunTool("save_fixture.py", "check '" + file.string() + "'");
}

// A refused save must lose nothing on either side: the file keeps its old bytes, and the unsaved
// edits stay in memory for another try.
TEST(GuiShell, FailedSaveIsAnErrorAndChangesNothing)
{
    Home home;
    const fs::path single = home.work / "one.bin";
    RunTool("save_fixture.py", "save '" + single.string() + "' --slot 0");
    const std::vector<uint8_t> original = ReadFile(single);
    GuiDriver gui;
    gui.Start(single);
    ASSERT_TRUE(gui.app().container);
    // A second save in a single-save file: the writer refuses the whole save.
    auto &slots = gui.app().container->slots;
    // The container now holds two saves while its file has room for one, which is what makes the
    // writer refuse.
    slots[5] = slots[0];
    slots[0]->bonus_points = 777;
    gui.Click(guitest::kSaveButton);
    EXPECT_TRUE(gui.app().status_is_error);
    EXPECT_EQ(gui.app().status.rfind("Save failed: ", 0), 0u) << gui.app().status;
    EXPECT_EQ(ReadFile(single), original);
    EXPECT_TRUE(slots[5]);
    EXPECT_EQ(slots[0]->bonus_points, 777u);
}

// Slots are zero-based in the code and one-based in captions, so index 3 reads as Slot 04 (D). The
// target is selected first, because the clone offer belongs to the selected empty slot.
TEST(GuiShell, CloneIntoAnEmptySlot)
{
    Home home;
    RunTool("save_fixture.py", "folder '" + home.bu00.string() + "' --slots A");
    GuiDriver gui;
    gui.Start(home.bu00);
    ASSERT_TRUE(gui.Click("empty-slot#3"));
    EXPECT_EQ(gui.app().selected_slot, 3u);
    ASSERT_TRUE(gui.Click("📋 Clone Slot 01 into Slot 04 (D)"));
    EXPECT_EQ(gui.app().status, "Cloned Slot 01 into Slot 04.");
    ASSERT_TRUE(gui.app().container->slots[3]);
    // The source's index was 0, so a plain copy would still claim to be slot 0. The copy must
    // carry the index of its new place.
    EXPECT_EQ(gui.app().container->slots[3]->slot_index, 3u);
    EXPECT_EQ(gui.app().selected_slot, 3u);
    EXPECT_EQ(gui.textures.live, 2);
    EXPECT_TRUE(gui.Find("🎒 Inventory & Loadout")); // the workspace of the copy
}

// A place without an editable save is not necessarily free. Blocks used by other games are drawn
// like empty slots, but must not offer the clone, which would overwrite them.
TEST(GuiShell, NoCloneOntoAnotherGamesSave)
{
    Home home;
    const fs::path card = home.work / "card.srm";
    RunTool("save_fixture.py", "card '" + card.string() + "' --slots A --foreign 4 --chain 6");
    GuiDriver gui;
    gui.Start(card);
    ASSERT_TRUE(gui.app().container);
    for (int slot : {3, 5, 6}) {
        const std::string label = "empty-slot#" + std::to_string(slot);
        ASSERT_TRUE(gui.Click(label)) << label;
        // For slot 3 this builds "Slot 04 (D)". The fixed leading 0 is enough because the numbers
        // tried here stay below 10.
        EXPECT_FALSE(gui.Find("📋 Clone Slot 01 into Slot 0" + std::to_string(slot + 1) + " (" +
                              static_cast<char>('A' + slot) + ")"))
            << label;
        EXPECT_FALSE(gui.app().container->slots[slot]) << label;
    }
    // Slot 1 is really free and does get the offer, which shows that the offer was missing above
    // because of those slots and not because of a wrong caption.
    ASSERT_TRUE(gui.Click("empty-slot#1"));
    EXPECT_TRUE(gui.Find("📋 Clone Slot 01 into Slot 02 (B)"));
}

} // namespace
