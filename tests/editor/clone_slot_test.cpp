// Cloning a slot only into positions that saving may write.
#include <gtest/gtest.h>

#include "editor/core/container.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

namespace
{

using editor::MemoryCardContainer;
using editor_test::ReadFile;
using editor_test::RunTool;
namespace fs = std::filesystem;

// The card is opened anew for each case, so edits held in memory never reach the next one, while
// what an allowed case saved stays on the card. slot_writable and clone_slot have to give the same
// answer for every target.
TEST(CloneSlot, OnlyIntoPositionsTheWriterMayUse)
{
    vqtest::TempDir dir("vq-clone");
    const fs::path card = dir.file("card.srm");
    // Another game's save at position 4 (slot D), a two-block save at 6 and 7.
    RunTool("save_fixture.py", "card '" + card.string() + "' --slots A --foreign 4 --chain 6");
    struct Case {
        const char *name;
        // Counts from zero: position 4 on the card is target 3, and the two-block save at 6 and 7
        // takes targets 5 and 6.
        size_t target;
        bool allowed;
    } cases[] = {
        {"free position", 1, true},
        {"another game's save", 3, false},
        {"first block of a longer save", 5, false},
        {"continuation block", 6, false},
        {"free position after them", 8, true},
    };
    for (const Case &c : cases) {
        editor::Result<MemoryCardContainer> opened = MemoryCardContainer::open(card);
        ASSERT_TRUE(opened) << opened.error().full();
        MemoryCardContainer &container = *opened;
        EXPECT_EQ(static_cast<bool>(container.slot_writable(c.target)), c.allowed) << c.name;
        const editor::Status cloned = container.clone_slot(0, c.target);
        EXPECT_EQ(static_cast<bool>(cloned), c.allowed) << c.name;
        // An empty slot does not mean a free position: targets 3, 5 and 6 are taken on the card,
        // yet have no loaded save here.
        EXPECT_EQ(container.slots[c.target].has_value(), c.allowed) << c.name;
        if (c.allowed) {
            // The clone is one that saving then writes.
            const std::vector<uint8_t> before = ReadFile(card);
            const editor::Status saved = container.save();
            EXPECT_TRUE(saved) << c.name << ": " << saved.error().full();
            // A save that reported success without writing the clone would leave the bytes equal.
            EXPECT_NE(ReadFile(card), before) << c.name;
        }
    }
}

TEST(CloneSlot, SingleSaveFileTakesNoSecondSlot)
{
    vqtest::TempDir dir("vq-clone");
    const fs::path file = dir.file("one.bin");
    RunTool("save_fixture.py", "save '" + file.string() + "' --slot 0");
    editor::Result<MemoryCardContainer> opened = MemoryCardContainer::open(file);
    ASSERT_TRUE(opened) << opened.error().full();
    // The refusal must also leave slot 2 empty in memory.
    EXPECT_FALSE(opened->clone_slot(0, 2));
    EXPECT_FALSE(opened->slots[2]);
}

} // namespace
