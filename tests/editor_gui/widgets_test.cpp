// The value rules of the card widgets, the captions drawn through the font
// atlas and the side panels' width limits.
#include <gtest/gtest.h>

#include "editor/core/tables.h"
#include "editor/front/gui/app.h"
#include "editor/front/gui/layout.h"
#include "editor/front/gui/ui.h"
#include "editor/front/gui/widgets.h"
#include "support/gui_driver.h"

namespace
{

using editor::VqSaveSlot;
using gui::ui::Rgb;
namespace w = gui::widgets;

// Checks what the cards and side panels show: titles, looks, texts and widths are computed from
// given values and compared with tables of cases. SlotWithRecords supplies the save most tests
// start from, with 50 empty bag positions, 128 blank records numbered by position and ammunition
// counts of 999, 12 and 40; a test then fills in just the records it needs. The last two tests
// need an ImGui context: one builds its own with a plain font, the other takes the driver's and
// reads the drawn widgets back through an item trace.
VqSaveSlot SlotWithRecords()
{
    VqSaveSlot slot;
    slot.inventory_items.assign(50, 0);
    slot.equipment.resize(128);
    for (uint32_t i = 0; i < 128; ++i)
        slot.equipment[i].index = i;
    slot.category_counts = {999, 12, 40, 0, 0, 0};
    return slot;
}

// A bag value is sorted by range: 0 and below is empty, 256 to 383 is the equipment record at
// value - 256, 512 to 514 are the named pools, 515 to 520 are reserves numbered value - 512, and
// the remaining cases fall back to the hexadecimal code. The cases sit on the edges, so 383 is
// record 127 (7F) and 521 is the first code past the reserves.
TEST(GuiWidgets, ValueTitlesFromTheirRules)
{
    VqSaveSlot slot = SlotWithRecords();
    slot.equipment[44].icon_id = 0; // value 300: record 0x2C, not live
    // An item id alone does not make a record live: with icon 0 it still has to read as unlinked.
    slot.equipment[44].item_id = 20;
    struct Case {
        const char *name;
        int16_t value;
        const char *title;
        const char *subtitle;
        const char *icon;
    } cases[] = {
        {"zero", 0, "Empty Slot", "Click to place an item or weapon", "·"},
        {"negative", -1, "Empty Slot", "Click to place an item or weapon", "·"},
        {"unlinked record", 300, "Unlinked Gear (E#2C)", "Inactive equipment record", "❓"},
        {"record past the list", 383, "Unlinked Gear (E#7F)", "Inactive equipment record", "❓"},
        {"9mm pool", 512, "9mm Bullets Pool", "Reserve: 999 rounds", "弹"},
        {"rockets", 513, "Rockets Pool", "Reserve: 12 rockets", "弹"},
        {"DNA", 514, "DNA Bullets Pool", "Reserve: 40 rounds", "弹"},
        {"special reserve", 515, "Special Reserve #3", "Raw code 0x203", "弹"},
        {"last reserve", 520, "Special Reserve #8", "Raw code 0x208", "弹"},
        {"code", 400, "Code 0x0190", "Special value", "📦"},
        {"code above the reserves", 521, "Code 0x0209", "Special value", "📦"},
    };
    for (const Case &c : cases) {
        const w::ValueView v = w::SlotValueIconAndTitle(slot, c.value);
        EXPECT_EQ(v.title, c.title) << c.name;
        EXPECT_EQ(v.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(v.icon, c.icon) << c.name;
    }
    EXPECT_EQ(w::SlotValueIconAndTitle(slot, 512).tint, Rgb(245, 200, 95));
    EXPECT_EQ(w::SlotValueIconAndTitle(slot, 0).tint, Rgb(145, 168, 155));
}

// The gun carries flag 0x10 and its title gets a star; the suit has no flags and gets none.
TEST(GuiWidgets, LiveRecordsCountModsAndPickArmorByCategory)
{
    VqSaveSlot slot = SlotWithRecords();
    uint8_t armorItem = 0, gunItem = 0;
    // The first item of each category is looked up, so the test does not depend on fixed ids. Id 0
    // is skipped because 0 stands for "not found yet" here.
    for (int id = 1; id < 256; ++id) {
        const editor::ItemCategory cat =
            editor::tables::item_metadata(static_cast<uint8_t>(id)).category;
        if (!armorItem && cat == editor::ItemCategory::Armor) armorItem = static_cast<uint8_t>(id);
        if (!gunItem && cat == editor::ItemCategory::Handgun) gunItem = static_cast<uint8_t>(id);
    }
    ASSERT_TRUE(armorItem && gunItem);
    editor::EquipmentRecord &gun = slot.equipment[3];
    gun.icon_id = 1;
    gun.item_id = gunItem;
    gun.kind = 1;
    gun.flags = 0x10;
    gun.base_stats = {10, 20, 30};
    // Each shown stat is base plus bonus: 10 + 5 = 15, 20 - 5 = 15 and 30 + 0 = 30.
    gun.bonus_stats = {5, -5, 0};
    gun.ammo = 15;
    gun.tail_count = 12;
    gun.tail_data.fill(0x21); // every byte has low bits set; only ten are counted
    const w::ValueView g = w::SlotValueIconAndTitle(slot, 256 + 3);
    EXPECT_EQ(g.title, editor::tables::item_metadata(gunItem).name + " ★");
    EXPECT_EQ(g.subtitle, "Atk 15 • Rng 15 • Bul 30 • Ammo 15 (Mods 10/12)");
    EXPECT_EQ(g.icon, "🔫");

    editor::EquipmentRecord &suit = slot.equipment[4];
    suit.icon_id = 2;
    suit.item_id = armorItem;
    suit.kind = 3; // not 9: the item's category decides
    suit.base_stats = {7, 0, 1};
    suit.tail_count = 3;
    // 0x20 has no low bits set and is not counted as a mod, while 0x01 and 0x02 are, which gives 2
    // of 3.
    suit.tail_data = {0x20, 0x01, 0x02};
    const w::ValueView a = w::SlotValueIconAndTitle(slot, 256 + 4);
    EXPECT_EQ(a.title, editor::tables::item_metadata(armorItem).name);
    EXPECT_EQ(a.subtitle, "Def 7 • VQ 0 • Crit 1  (Mods 2/3)");
    EXPECT_EQ(a.icon, "🛡");
}

// Selection wins over hovering. A highlight replaces the outline colour but leaves width and fill
// alone, and on an idle card it is faded first.
TEST(GuiWidgets, CardLooks)
{
    const ImU32 amber = Rgb(245, 200, 95);
    // 245 * 0.45 + 0.5 = 110.75, 200 -> 90.5, 95 -> 43.25, 255 -> 115.25.
    EXPECT_EQ(w::Fade45(amber), IM_COL32(110, 90, 43, 115));
    struct Case {
        const char *name;
        bool selected, hovered;
        std::optional<ImU32> highlight;
        w::CardLook look;
    } cases[] = {
        {"selected", true, true, std::nullopt, {1.8f, Rgb(95, 230, 150), Rgb(28, 64, 45)}},
        {"selected, highlight", true, false, amber, {1.8f, amber, Rgb(28, 64, 45)}},
        {"hovered", false, true, std::nullopt, {1.0f, Rgb(70, 130, 95), Rgb(30, 46, 38)}},
        {"hovered, highlight", false, true, amber, {1.0f, amber, Rgb(30, 46, 38)}},
        {"idle", false, false, std::nullopt, {1.0f, Rgb(42, 62, 52), Rgb(22, 32, 27)}},
        {"idle, highlight",
         false,
         false,
         amber,
         {1.0f, IM_COL32(110, 90, 43, 115), Rgb(22, 32, 27)}},
    };
    for (const Case &c : cases) {
        const w::CardLook look = w::CardLookFor(c.selected, c.hovered, c.highlight);
        EXPECT_EQ(look.outline_width, c.look.outline_width) << c.name;
        EXPECT_EQ(look.outline, c.look.outline) << c.name;
        EXPECT_EQ(look.fill, c.look.fill) << c.name;
    }
    // The content is 20 narrower than the card but at least 40 wide: 300 gives 280, while 50 would
    // give 30 and 10 would go negative, so both are raised to 40.
    EXPECT_EQ(w::CardContentWidth(50), 40.0f);
    EXPECT_EQ(w::CardContentWidth(300), 280.0f);
    EXPECT_EQ(w::CardContentWidth(10), 40.0f);
}

TEST(GuiWidgets, PlayTimeAndLevelTexts)
{
    // 3725 seconds are 3600 + 2 * 60 + 5. Hours may grow past two digits, and a negative time
    // reads as zero.
    struct Case {
        int32_t seconds;
        const char *text;
    } times[] = {{3725, "01:02:05"}, {360000, "100:00:00"}, {-5, "00:00:00"}, {0, "00:00:00"}};
    for (const Case &c : times)
        EXPECT_EQ(gui::PlayTimeText(c.seconds), c.text) << c.seconds;
    // The stored level counts from 0, so the badge shows one more, capped at 99: 97 gives 98,
    // while 98 and 255 both give 99.
    struct Level {
        uint8_t level;
        const char *text;
    } levels[] = {{0, "Lv 1"}, {49, "Lv 50"}, {97, "Lv 98"}, {98, "Lv 99"}, {255, "Lv 99"}};
    // The cast makes a failure print a number; a uint8_t would be streamed as a character.
    for (const Level &c : levels)
        EXPECT_EQ(gui::LevelBadgeText(c.level), c.text) << int(c.level);
}

// A width inside the limits, or exactly on one, is kept; 100 is raised to 235 and 500 lowered to
// 340.
TEST(GuiWidgets, SidePanelWidthStaysWithinItsLimits)
{
    const gui::layout::SideWidth browser{270, 235, 340};
    struct Case {
        float asked, kept;
    } cases[] = {{270, 270}, {100, 235}, {500, 340}, {235, 235}, {340, 340}};
    for (const Case &c : cases)
        EXPECT_EQ(gui::layout::ClampWidth(browser, c.asked), c.kept) << c.asked;
}

// Symbols the font lacks go together with the space beside them, at either end of the caption, so
// a caption made of one such symbol becomes empty.
TEST(GuiWidgets, CaptionsDropWhatTheFontCannotShow)
{
    ImGuiContext *previous = ImGui::GetCurrentContext();
    ImGuiContext *context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGui::GetIO().Fonts->AddFontDefault(); // ASCII only
    // No backend is attached, so the test itself supplies the built atlas and the display size
    // that NewFrame needs; NewFrame then makes the font current.
    ImGui::GetIO().Fonts->Build();
    ImGui::GetIO().DisplaySize = ImVec2(100, 100);
    ImGui::NewFrame();
    struct Case {
        const char *caption, *shown;
    } cases[] = {
        {"💾 Save Changes (Cmd+S)", "Save Changes (Cmd+S)"},
        {"💿 Game Disc ✔", "Game Disc"},
        {"Mod Save Data", "Mod Save Data"},
        {"📋 Clone Slot 01 into Slot 04 (D)", "Clone Slot 01 into Slot 04 (D)"},
        {"🧬", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gui::ui::Drawable(c.caption), c.shown) << c.caption;
    // ImGui shows only what precedes "###" and takes the id from what follows, so the widget keeps
    // an id based on the full caption even when its symbol cannot be drawn.
    EXPECT_EQ(gui::ui::Label("🧬 VANTOR QEL"), "VANTOR QEL###🧬 VANTOR QEL");
    ImGui::EndFrame();
    ImGui::DestroyContext(context);
    // Destroying the current context leaves none current, so the earlier one is put back
    // afterwards.
    ImGui::SetCurrentContext(previous);
}

} // namespace

namespace
{

// An empty position draws nothing. Records and pools get the copies label without the move button,
// which is offered just for a base item in the bag (list 0), not for one already in storage (list
// 1).
TEST(GuiWidgets, StackControlsShowOnlyWhatAPositionAllows)
{
    guitest::GuiDriver driver; // a context with the editor's fonts
    VqSaveSlot slot = SlotWithRecords();
    slot.storage.assign(100, 0);
    slot.special_storage.assign(82, 0);
    slot.raw_bytes.assign(8192, 0);    // no stack-count store: no copy editor
    slot.inventory_items[0] = 0x20;    // a base item
    slot.inventory_items[1] = 256 + 3; // an equipment record
    slot.inventory_items[2] = 512;     // the 9mm pool
    slot.storage[0] = 0x20;
    const std::string move = "Move whole stack to Diraz's item storage";
    struct Case {
        const char *name;
        uint8_t list;
        size_t position;
        bool copies_label, move_button;
    } cases[] = {
        {"empty bag position", 0, 5, false, false},  {"base item in the bag", 0, 0, true, true},
        {"equipment record", 0, 1, true, false},     {"ammunition pool", 0, 2, true, false},
        {"base item in storage", 1, 0, true, false},
    };
    gui::ui::ItemTrace trace;
    gui::ui::SetTrace(&trace);
    for (const Case &c : cases) {
        // Without this, the move button traced for the base item would still be found in the cases
        // after it.
        trace.Clear();
        ImGui::NewFrame();
        ImGui::Begin("stack");
        const int before = ImGui::GetCurrentWindow()->DC.CursorPos.y;
        w::RenderStackControls(slot, c.list, c.position);
        const bool drew = ImGui::GetCurrentWindow()->DC.CursorPos.y != before;
        ImGui::End();
        ImGui::Render();
        EXPECT_EQ(drew, c.copies_label) << c.name;
        // The labels are joined only to show in a failure message what was drawn instead.
        std::string drawn;
        for (const auto &item : trace.items)
            drawn += item.label + ";";
        EXPECT_EQ(trace.Find(move) != nullptr, c.move_button) << c.name << ": " << drawn;
    }
    // The trace is a local, so its pointer is withdrawn before it goes out of scope.
    gui::ui::SetTrace(nullptr);
}

} // namespace
