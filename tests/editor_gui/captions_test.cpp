// Every caption of the window draws whole: the pictographs the text fonts
// lack come from glyphs of their own in the font atlas.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/front/gui/pictographs.h"
#include "support/gui_driver.h"
#include "support/tab_fixture.h"

namespace
{

namespace fs = std::filesystem;

std::string Utf8(char32_t cp)
{
    char out[5];
    return ImTextCharToUtf8(out, static_cast<unsigned>(cp));
}

std::string Joined(const std::set<std::string> &captions)
{
    std::string out;
    for (const std::string &c : captions)
        out += "  " + c + "\n";
    return out;
}

// Each character outside ASCII in the window's sources (captions, icons,
// hover texts) is drawn, not dropped: new pictographs need a glyph too.
TEST(GuiCaptions, EveryCharacterOfTheWindowsSourcesIsDrawn)
{
    guitest::GuiDriver gui; // a context with the editor's fonts
    ImGui::NewFrame();
    std::set<std::string> dropped;
    for (const auto &entry : fs::directory_iterator(VQ_SOURCE_DIR "/editor/front/gui")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        for (size_t i = 0; i < text.size();) {
            unsigned cp = 0;
            const int length = ImTextCharFromUtf8(&cp, text.data() + i, text.data() + text.size());
            const std::string character = text.substr(i, static_cast<size_t>(length));
            i += static_cast<size_t>(length);
            if (cp >= 0x80 && gui::ui::Drawable(character).empty())
                dropped.insert(character + " in " + entry.path().filename().string());
        }
    }
    ImGui::EndFrame();
    EXPECT_TRUE(dropped.empty()) << Joined(dropped);
}

TEST(GuiCaptions, PictographsGetPrivateGlyphsOfTheirOwn)
{
    guitest::GuiDriver gui;
    ImGui::NewFrame();
    std::set<uint32_t> seen;
    for (char32_t p : gui::pictographs::All()) {
        const uint32_t drawn = gui::pictographs::AtlasCodePoint(p);
        EXPECT_TRUE(drawn >= 0xE000 && drawn <= 0xF8FF) << Utf8(p);
        EXPECT_TRUE(seen.insert(drawn).second) << Utf8(p) << " shares a glyph";
        const ImFontGlyph *glyph =
            ImGui::GetFont()->FindGlyphNoFallback(static_cast<ImWchar>(drawn));
        ASSERT_TRUE(glyph) << Utf8(p);
        // Painted: the glyph's pixels in the atlas are not all blank.
        unsigned char *pixels = nullptr;
        int width = 0, height = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        int inked = 0;
        for (int y = static_cast<int>(glyph->V0 * height); y < static_cast<int>(glyph->V1 * height);
             ++y)
            for (int x = static_cast<int>(glyph->U0 * width);
                 x < static_cast<int>(glyph->U1 * width); ++x)
                inked += pixels[(y * width + x) * 4 + 3] > 0;
        EXPECT_GT(inked, 8) << Utf8(p);
    }
    EXPECT_EQ(gui::ui::Drawable("🎒 Inventory & Loadout"),
              Utf8(gui::pictographs::AtlasCodePoint(U'🎒')) + " Inventory & Loadout");
    EXPECT_EQ(gui::pictographs::AtlasCodePoint('A'), uint32_t('A'));
    ImGui::EndFrame();
}

// The window walked through every tab, sub-tab, menu and view: no caption it
// draws loses a character.
TEST(GuiCaptions, NoCaptionOfAnyViewLosesACharacter)
{
    guitest::TabFixture f(gui::EditorTab::Inventory);
    f.slot().equipment[0] = editor::EquipmentRecord::from_item_template(0, 148); // a handgun
    f.slot().equipment[1] = editor::EquipmentRecord::from_item_template(1, 150); // armour
    f.slot().inventory_items[0] = 256 + 0;
    f.slot().inventory_items[1] = 0x20;
    f.slot().equipment[0].flags = 0x10;
    gui::SaveEditorApp &app = f.gui.app();
    for (int t = 0; t < gui::kEditorTabCount; ++t) {
        app.active_tab = static_cast<gui::EditorTab>(t);
        f.gui.Frames(2);
    }
    app.active_tab = gui::EditorTab::Diraz;
    app.diraz_sub_tab = gui::DirazSubTab::RegularStorage;
    f.gui.Frames(2);
    app.active_tab = gui::EditorTab::Inventory;
    app.bag_picker_open = true; // the item catalogue, every item with its icon
    f.gui.Frames(2);
    app.bag_picker_open = false;
    app.show_locked_bag_slots = true;
    f.gui.Frames(2);
    for (const char *menu : {"⚡ Quick Open", "⇄ Convert / Export", "⚡ Quick Cheats & Presets"})
        EXPECT_TRUE(f.gui.OpenMenu(menu)) << menu;
    app.selected_slot = 3; // an empty slot, with the clone offer
    f.gui.Frames(2);
    EXPECT_TRUE(f.gui.Find("📋 Clone Slot 01 into Slot 04 (D)")) << f.gui.Labels();
    EXPECT_TRUE(f.gui.Dropped().empty()) << Joined(f.gui.Dropped());
}

} // namespace
