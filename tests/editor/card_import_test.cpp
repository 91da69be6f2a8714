// Importing an old card folder: the plan, and runs that never replace a save.
#include <gtest/gtest.h>

#include "editor/core/card_location.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

namespace
{

using namespace editor;
using namespace editor_test;
namespace loc = editor::card_location;

// Builds two card folders with the fixture tool, asks for an import plan from the old one to the
// other, then runs that plan twice. Planning sorts the saves into copies, ones already present and
// skipped ones with a reason. Running the plan writes only the copies, so the test keeps the bytes
// of the save both folders hold and compares them afterwards.
TEST(OldSaveImport, PlanSkipsAndNeverReplaces)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    const fs::path old = dir / "old", card = dir / "card";
    RunTool("save_fixture.py", "folder '" + old.string() + "' --slots ABC");
    RunTool("save_fixture.py", "folder '" + card.string() + "' --slots B");
    WriteFile(old / "VEDEZO-049130000000D", std::vector<uint8_t>(8191)); // wrong size
    WriteFile(old / "VEDEZO-04913", std::vector<uint8_t>(8192));         // name too short
    // Empty files are enough here, because these two are told apart by their extension, whatever
    // its letter case. notes.txt gets no entry in the plan at all.
    WriteFile(old / "card.SRM", {});
    WriteFile(old / "dump.Mc", {});
    WriteFile(old / "notes.txt", {});
    const std::vector<uint8_t> cardB = ReadFile(card / "VEDEZO-049130000000B");

    Result<loc::ImportPlan> plan = loc::plan_import(old, card);
    ASSERT_TRUE(plan.ok()) << plan.error().full();
    ASSERT_EQ(plan->copies.size(), 2u);
    EXPECT_EQ(plan->copies[0].second, card / "VEDEZO-049130000000A");
    EXPECT_EQ(plan->copies[1].second, card / "VEDEZO-049130000000C");
    EXPECT_EQ(plan->present, (std::vector<std::string>{"VEDEZO-049130000000B"}));
    const std::string image = "a whole memory card image: open it, then export to the card";
    // A wrong name gets this reason too, even at 8192 bytes. In byte order '0' comes before 'A',
    // so "0000000D" sorts ahead of "000000A", and capitals come before "card.SRM".
    const std::string size = "not an 8192-byte Lumo save";
    // Sorted by name bytes; the builder's look-alikes (an 8191-byte "0N" and
    // a 19-character name) are skipped with the size reason too.
    EXPECT_EQ(plan->skipped,
              (std::vector<std::pair<std::string, std::string>>{{"VEDEZO-04913", size},
                                                                {"VEDEZO-049130000000D", size},
                                                                {"VEDEZO-049130000000N", size},
                                                                {"VEDEZO-04913000000A", size},
                                                                {"card.SRM", image},
                                                                {"dump.Mc", image}}));

    Result<size_t> copied = loc::run_import(*plan);
    ASSERT_TRUE(copied.ok()) << copied.error().full();
    EXPECT_EQ(*copied, 2u);
    EXPECT_EQ(ReadFile(card / "VEDEZO-049130000000A"), ReadFile(old / "VEDEZO-049130000000A"));
    EXPECT_EQ(ReadFile(card / "VEDEZO-049130000000B"), cardB);
    // The plan still lists two copies, but both targets now exist, so the count is 0 and not an
    // error.
    copied = loc::run_import(*plan);
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(*copied, 0u);
}

} // namespace
