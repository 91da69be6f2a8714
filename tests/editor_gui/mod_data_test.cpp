// The Mod Save Data tab on a zero tail, a legacy tail, a container with
// records and a paired companion, and a write the core refuses.
#include <gtest/gtest.h>

#include "editor/core/companion.h"
#include "editor/core/junk_counter.h"
#include "editor/core/mod_save.h"
#include "editor/core/tables.h"
#include "editor/front/gui/tabs.h"
#include "editor_fixtures.h"
#include "support/tab_fixture.h"

namespace
{

using Fixture = guitest::TabFixture;
namespace fs = std::filesystem;

// Puts the tail of a save built by the fixture tool into the open slot.
void UseTail(Fixture &f, const std::string &layout)
{
    // Only the bytes from 7312 on are replaced, so everything the fixture put in front of the tail
    // stays as it was. std::copy does not grow its target: raw_bytes must already be at least as
    // long as the built save.
    const std::vector<uint8_t> save = editor_test::BuildModSave(f.dir.path(), layout);
    std::copy(save.begin() + 7312, save.end(), f.slot().raw_bytes.begin() + 7312);
    f.gui.Frame();
}

// Flattens two levels: a failed read and a tail without a balance both come back as nullopt, so a
// nullopt here does not tell the two apart.
std::optional<uint32_t> Junk(Fixture &f)
{
    auto junk = editor::junk_counter::read(f.slot().raw_bytes);
    return junk ? *junk : std::nullopt;
}

TEST(GuiModData, ZeroTailTakesAJunkBalance)
{
    Fixture f(gui::EditorTab::ModData);
    EXPECT_TRUE(f.gui.Find("##no_records"));
    EXPECT_TRUE(f.gui.Find("##no_junk"));
    EXPECT_TRUE(f.gui.Find("##junk"));
    EXPECT_EQ(Junk(f), std::nullopt);
    ASSERT_TRUE(f.gui.TypeInto("##junk", "500"));
    EXPECT_EQ(Junk(f), 500u);
    EXPECT_FALSE(f.gui.Find("##no_junk"));
    EXPECT_FALSE(f.gui.app().status_is_error);
}

TEST(GuiModData, LegacyTailShowsItsBalanceAndPocketsAKey)
{
    Fixture f(gui::EditorTab::ModData);
    UseTail(f, R"({"container": false, "blocks": [{"kind": "VQLT", "offset": 0, "balance": 500,
                   "data": [0, 65536]}]})");
    EXPECT_EQ(Junk(f), 500u);
    EXPECT_FALSE(f.gui.Find("##no_junk"));
    ASSERT_TRUE(f.gui.Click("##pocket"));
    // The entry's label carries the id in hex: 56 is 0x38.
    const std::string key = editor::tables::item_metadata(56).name + " (0x38)";
    ASSERT_TRUE(f.gui.Click(key)) << f.gui.Labels();
    const auto data = editor::mod_save::ModData::inspect(f.slot().raw_bytes);
    ASSERT_TRUE(data);
    const auto keys = data->keys();
    // The outer level says whether the read worked, the inner one whether a key list is there.
    // Both must hold before the double dereference below.
    ASSERT_TRUE(keys && *keys);
    EXPECT_EQ(**keys, std::vector<uint16_t>{56});
    EXPECT_EQ(Junk(f), 500u); // the other record stays
}

TEST(GuiModData, ContainerRecordsAndPairedCompanion)
{
    Fixture f(gui::EditorTab::ModData);
    const fs::path ext = fs::path(f.dir.path()) / "ext";
    const std::vector<uint8_t> save = editor_test::BuildModSave(
        f.dir.path(),
        R"({"container": true, "records": [{"id": 305419896, "size": 8, "fill": 1}],
            "companion": {"folder": ")" +
            ext.string() + R"(", "base": "VEDEZO-049130000000A", "generation": 3,
            "sections": [{"name": "vq_stacks/counts", "size": 204}]}})");
    // The companion is loaded against the complete built save, not the open slot, with the same
    // folder and base name that the layout gave to the fixture tool.
    auto companion = editor::companion::load(save, ext, "VEDEZO-049130000000A");
    ASSERT_TRUE(companion && *companion);
    std::copy(save.begin() + 7312, save.end(), f.slot().raw_bytes.begin() + 7312);
    f.slot().companion = **companion;
    f.gui.Frame();
    // The layout has to write the id in decimal, as JSON knows no hex: 305419896 is 0x12345678,
    // which is how the label shows it.
    EXPECT_TRUE(f.gui.Find("record Unknown record 12345678")) << f.gui.Labels();
    EXPECT_TRUE(f.gui.Find("section vq_stacks/counts"));
    // Adding a balance changes the container around the unknown record, which is what puts that
    // record's eight bytes at risk.
    ASSERT_TRUE(f.gui.TypeInto("##junk", "42"));
    EXPECT_EQ(Junk(f), 42u);
    // The unknown record is kept byte for byte.
    const auto data = editor::mod_save::ModData::inspect(f.slot().raw_bytes);
    ASSERT_TRUE(data);
    const editor::mod_save::Record *kept = data->find(uint32_t{0x12345678});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->payload, std::vector<uint8_t>(8, 1));
}

TEST(GuiModData, RefusedWriteIsReportedAndChangesNothing)
{
    Fixture f(gui::EditorTab::ModData);
    // One record filling the container: a Junk record no longer fits.
    UseTail(f, R"({"container": true, "records": [{"id": 305419896, "size": 712, "fill": 7}]})");
    // Taken after the full container is in place, so the comparison at the end sees the refused
    // write alone.
    const std::vector<uint8_t> before = f.slot().raw_bytes;
    // TypeInto is true because the field was found and typed into. The refusal shows only in the
    // status.
    ASSERT_TRUE(f.gui.TypeInto("##junk", "500"));
    EXPECT_TRUE(f.gui.app().status_is_error);
    EXPECT_EQ(f.gui.app().status, "Mod records do not fit; nothing was changed");
    EXPECT_EQ(f.slot().raw_bytes, before);
}

TEST(GuiModData, PocketRules)
{
    std::vector<uint16_t> list;
    // The 28 pocketable keys go in first and leave four places. Of the ten tries with 200 below,
    // four fit and six are dropped, which also shows that a repeated id is accepted.
    for (uint16_t k : gui::mod_data::PocketableKeys())
        gui::mod_data::ToggleKey(list, k, true);
    EXPECT_EQ(gui::mod_data::PocketableKeys().size(), 28u);
    for (uint16_t k = 0; k < 10; ++k)
        gui::mod_data::ToggleKey(list, 200, true);
    EXPECT_EQ(list.size(), 32u); // at most 32 ids
    // Switching an id off takes out all its copies, here four, and so makes room for 57 at the end
    // of the list.
    gui::mod_data::ToggleKey(list, 200, false);
    EXPECT_EQ(std::count(list.begin(), list.end(), 200), 0);
    gui::mod_data::ToggleKey(list, 57, true);
    EXPECT_EQ(list.back(), 57);
    EXPECT_EQ(gui::mod_data::RankCaption(0x80092428), "Rank preset 3");
    // Values such as 5 and 0 still get a caption, but the two functions fall on different ones:
    // preset 1 for a rank, preset 2 for a category.
    EXPECT_EQ(gui::mod_data::RankCaption(5), "Rank preset 1");
    EXPECT_EQ(gui::mod_data::CategoryCaption(0x80092458), "Category preset 1");
    EXPECT_EQ(gui::mod_data::CategoryCaption(0), "Category preset 2");
}

} // namespace
