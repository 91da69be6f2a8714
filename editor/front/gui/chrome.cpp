// The application bar across the top of the window: title, the open
// commands, Quick Open, Convert / Export, the game-disc button and Save.
#include <array>

#include "editor/core/card_location.h"
#include "editor/core/disc.h"
#include "editor/front/gui/app.h"
#include "editor/front/gui/ui.h"

namespace gui
{

namespace cl = editor::card_location;
using ui::Rgb;

namespace
{

// Where a copy of the synthetic sample card may sit: the working folder
// first, then beside the program.
std::vector<fs::path> SampleCandidates()
{
    // Nothing here checks that a path exists. quick_open_menu walks the list and stops at the
    // first entry that is a file, so the order of the entries is their priority.
    std::vector<fs::path> out = {"samples/Vantor_Qel_Console_Sample_Card.srm",
                                 "save-editor/samples/Vantor_Qel_Console_Sample_Card.srm"};
    // When the program's own folder can't be found, the list simply keeps the two relative paths,
    // which resolve against the working folder.
    if (std::optional<fs::path> exe = cl::executable_dir())
        out.push_back(*exe / "samples/Vantor_Qel_Console_Sample_Card.srm");
    return out;
}

// Uses the overload with an error code, so a path that is missing or can't be read gives false
// instead of throwing. That matters because the menu calls it while a popup is open, in the middle
// of a frame.
bool IsFolder(const fs::path &path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Like IsFolder, it doesn't throw. A folder that happens to carry the sample's name gives false
// and is skipped.
bool IsFile(const fs::path &path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A menu button: opens its popup right below itself.
bool MenuButton(ui::WrapRow &row, const char *caption, const char *popup)
{
    // A true result means the popup has begun, so the caller must draw its entries and then call
    // ImGui::EndPopup. After false, EndPopup must not be called.
    row.Next(ui::ButtonWidth(caption));
    if (ui::Button(caption)) ImGui::OpenPopup(popup);
    // The rectangle is that of the last item, so this has to follow the button directly. The
    // position goes to the next window, which is the popup, and applies just when it appears. With
    // the popup closed, BeginPopup drops the pending position, so no other window picks it up.
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y),
                            ImGuiCond_Appearing);
    return ImGui::BeginPopup(popup);
}

// One entry of a menu: a full-width button that closes the menu when clicked.
bool MenuEntry(std::string_view caption, bool enabled = true)
{
    // CloseCurrentPopup acts on the popup being built, so this may be called only between a true
    // MenuButton and its EndPopup. The entries after a clicked one are still drawn in the same
    // frame.
    const bool clicked = ui::Button(caption, enabled);
    if (clicked) ImGui::CloseCurrentPopup();
    return clicked;
}

} // namespace

void SaveEditorApp::show_application_bar()
{
    ui::WrapRow row;
    {
        // The title is measured at 16.5, the size it is drawn in below. Measured in another size,
        // the row would get the wrong width and could wrap in the wrong place.
        ui::FontSize big(16.5f);
        row.Next(ImGui::CalcTextSize(ui::Drawable("🧬 VANTOR QEL").c_str()).x);
    }
    ui::Strong("🧬 VANTOR QEL", 16.5f, ui::kAccent);
    {
        ui::FontSize small(12.5f);
        row.Next(ImGui::CalcTextSize("SAVE EDITOR").x);
    }
    ui::Text("SAVE EDITOR", 12.5f, ui::kMuted);
    row.Next(1.0f);
    ui::VerticalSeparator();

    row.Next(ui::ButtonWidth("📂 Open Lumo (bu00)"));
    if (ui::Button("📂 Open Lumo (bu00)")) {
        // The result has two layers: an error means the dialog could not be shown and is reported,
        // while an empty optional is a cancel and leaves the status line as it was. Hence the
        // double dereference to reach the path.
        auto picked =
            desktop.PickFolder("Select Lumo Memory Card Folder (bu00 or bu10)", std::nullopt);
        if (!picked)
            report(picked.error().full(), true);
        else if (*picked)
            load_path(**picked);
    }
    row.Next(ui::ButtonWidth("💾 Open Console Card (.srm/.mcr)"));
    if (ui::Button("💾 Open Console Card (.srm/.mcr)")) {
        auto picked =
            desktop.PickFile("Open Console Memory Card or Save Slot",
                             {{"Console & Lumo Saves", {"srm", "mcr", "mcd", "gme", "mcs", "bin"}},
                              {"All Files", {"*"}}});
        if (!picked)
            report(picked.error().full(), true);
        else if (*picked)
            load_path(**picked);
    }
    if (MenuButton(row, "⚡ Quick Open", "##quick_open")) {
        quick_open_menu();
        ImGui::EndPopup();
    }
    if (MenuButton(row, "⇄ Convert / Export", "##convert_export")) {
        convert_menu();
        ImGui::EndPopup();
    }
    disc_button_in(row);
    row.Next(1.0f);
    ui::VerticalSeparator();

    const char *save = kSaveCaption;
    row.Next(ui::ButtonWidth(save));
    // Four colours and one style variable are pushed for this button and popped by count below, so
    // adding a push means changing the pop too. Hovered and active use the same accent as the
    // resting state.
    ImGui::PushStyleColor(ImGuiCol_Text, Rgb(10, 20, 14));
    ImGui::PushStyleColor(ImGuiCol_Button, ui::kAccent);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::kAccent);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ui::kAccent);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6.0f);
    // The click is kept until the styles are popped, so the save runs with the style stack
    // balanced. Without an open container the button is drawn disabled.
    const bool clicked = ui::Button(save, container.has_value());
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    if (clicked) save_current_container();
}

void SaveEditorApp::disc_button_in(ui::WrapRow &row)
{
    // Fetched once, so the caption and the tooltip describe the same state within a frame. An
    // empty reference means no disc data is loaded.
    const editor::disc::GameDataRef data = editor::disc::game_data();
    const char *caption = data ? "💿 Game Disc ✔" : "💿 Game Disc…";
    row.Next(ui::ButtonWidth(caption));
    const bool clicked = ui::Button(caption);
    ui::Tooltip(
        data ? "Item records and the bag table come from " + data->source_path.string() + "."
             : std::string("Verified USA equipment templates are available without a disc. Pick "
                           "a USA disc for exact HP growth calculations."));
    // The tooltip comes before this return because it has to be set on every frame, not just on
    // the one with the click.
    if (!clicked) return;
    auto picked =
        desktop.PickFile("Select Vantor Qel (USA) Disc Image",
                         {{"Disc Images", {"cue", "bin", "iso", "img"}}, {"All Files", {"*"}}});
    if (!picked) {
        report(picked.error().full(), true);
        return;
    }
    // A cancelled dialog ends here without a message, so the earlier status text stays.
    if (!*picked) return;
    editor::Result<editor::disc::GameDataRef> loaded = editor::disc::load_disc(**picked);
    if (!loaded) {
        report(loaded.error().full(), true);
        return;
    }
    report("Game data loaded from " + (*loaded)->source_path.string() + ".", false);
}

void SaveEditorApp::quick_open_menu()
{
    const std::optional<fs::path> settings = cl::settings_dir();
    if (settings) {
        const cl::Cards cards = cl::cards_in(*settings);
        const std::array<fs::path, 2> folders = {cards.first, cards.second};
        for (size_t n = 0; n < folders.size(); ++n) {
            const bool exists = IsFolder(folders[n]);
            const std::string caption = "Game Card " + std::to_string(n + 1) + " (" +
                                        std::to_string(cl::save_count(folders[n])) + " saves) — " +
                                        folders[n].string();
            // The click is held back so that the tooltip can follow its entry directly; loading
            // starts after both are drawn. The entry is disabled while the folder is missing.
            const bool clicked = MenuEntry(caption, exists);
            if (!exists) ui::Tooltip("The game creates this folder the first time it starts.");
            if (clicked) load_path(folders[n]);
        }
        const fs::path holder = cards.first.parent_path();
        // The folder test comes first, so without the folder the entry isn't drawn at all, unlike
        // the card entries above, which stay visible but disabled.
        if (IsFolder(holder) && MenuEntry("📁 Show the Game's Card Folder")) {
            if (editor::Status s = desktop.Reveal(holder); !s) report(s.error().full(), true);
        }
    } else {
        ui::Text("The game's card folder is unknown on this system.", 0.0f, ui::kMuted);
    }

    const std::vector<fs::path> old = cl::legacy_cards();
    if (!old.empty()) {
        ImGui::Separator();
        ui::Text("Old folders (before 0.7)", 0.0f, ui::kMuted);
        for (const fs::path &folder : old) {
            if (MenuEntry("Old Folder (" + std::to_string(cl::save_count(folder)) + " saves) — " +
                          folder.string()))
                load_path(folder);
        }
    }

    for (const fs::path &candidate : SampleCandidates()) {
        if (!IsFile(candidate)) continue;
        ImGui::Separator();
        if (MenuEntry("Sample Console Card (7 saves, not yours)")) load_path(candidate);
        // Ends the search at the first sample found, so the menu shows one sample entry at most,
        // and no separator when there is none.
        break;
    }
}

void SaveEditorApp::convert_menu()
{
    // Clicks are collected first and acted on after the whole menu is drawn, because the dialogs
    // block and would otherwise interrupt the frame between two entries.
    const bool clickedImport = MenuEntry("📥 Import Old Saves into the Game's Card…");
    ui::Tooltip(
        "Copy saves from an old bu00/bu10 folder into the card the game uses. Saves already on "
        "the card are never replaced.");
    ImGui::Separator();
    const bool clickedFolder =
        MenuEntry("📤 Export All Slots to Lumo Folder (bu00/)", container.has_value());
    const bool clickedCard =
        MenuEntry("💿 Export All Slots to Console Card (.srm / .mcr)", container.has_value());

    if (clickedImport) import_old_saves();
    if (clickedFolder) {
        auto picked = desktop.PickFolder("Select Target Lumo Directory (e.g. bu00)", std::nullopt);
        if (!picked) {
            report(picked.error().full(), true);
        } else if (*picked && container) {
            auto written = container->export_to_lumo_dir(**picked);
            if (written)
                report("Exported " + std::to_string(written->size()) + " slot(s) to Lumo folder " +
                           (*picked)->string() + ".",
                       false);
            else
                report("Export error: " + written.error().full(), true);
        }
    }
    if (clickedCard) export_to_card_image();
}

// Works in a fixed order: choose the target, ask about replacing, write, report. Each failure or
// cancel returns before the write, so nothing is exported until the last step.
void SaveEditorApp::export_to_card_image()
{
    auto picked =
        desktop.SaveFile("Export 128 KB Console Memory Card (.srm / .mcr)",
                         {{"Console Memory Card", {"srm", "mcr", "mcd"}}}, "VantorQel_Card.srm");
    if (!picked) {
        report(picked.error().full(), true);
        return;
    }
    if (!*picked || !container) return;
    const fs::path target = **picked;
    // The open container itself is refused outright (the export says why);
    // any other existing file is replaced only when the user says so.
    std::error_code ec;
    if (!container->holds_file(target) && fs::exists(target, ec)) {
        auto answer =
            desktop.Message("Replace file?",
                            target.string() + " already exists. Replace it with the exported card?",
                            MessageButtons::YesNo);
        if (!answer) {
            report(answer.error().full(), true);
            return;
        }
        // Answering No ends the export silently; just a message box that could not be shown counts
        // as an error.
        if (!*answer) return;
    }
    if (editor::Status s = container->export_to_console_card_image(target); !s) {
        report("Export error: " + s.error().full(), true);
        return;
    }
    report("Exported Console card image to " + target.string() + ".", false);
}

} // namespace gui
