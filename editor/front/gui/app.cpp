// The application state and the operations on the container as a whole.
#include "editor/front/gui/app.h"

#include <cstdio>

#include "editor/core/card_location.h"
#include "editor/core/disc.h"
#include "editor/front/gui/ui.h"

namespace gui
{

namespace fs = std::filesystem;
namespace cl = editor::card_location;
using editor::MemoryCardContainer;
using ui::Rgb;

// Holds the open container for the window and draws one frame at a time. The constructor opens the
// given path or chooses a card, and update then handles the save shortcut, draws the bars and
// shows one of three views, depending on whether a container is open and the selected slot is
// occupied. The operations share the container, the selected slot, the icon textures and one
// status line, where a new report replaces the last. Code that changes which saves the slots hold
// must also call rebuild_icon_textures, as load_path and the clone button do.
const std::array<const char *, kEditorTabCount> kTabCaptions = {
    "🎒 Inventory & Loadout", "👩 Character & Stats",   "🧬 Vantor Energy", "🔫 All Equipment (128)",
    "🏛 Diraz's Storage",  "🗺 Story & Teleport", "Mod Save Data",
};

namespace
{

// The S key as the window shell numbers it (the key's ASCII code).
constexpr int kKeyS = 'S';

// Pads to at least two digits: 3 gives "03" and 15 gives "15".
std::string TwoDigits(size_t n)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02zu", n);
    return buffer;
}

// Takes the 0-based index, so 0 is A and 2 is C; callers add 1 only for the number.
char Letter(size_t index)
{
    return static_cast<char>('A' + index);
}

} // namespace

// [SECTION] Creation

SaveEditorApp::SaveEditorApp(Desktop &desktop_, TextureStore &textures_,
                             const std::optional<fs::path> &start_path)
    : desktop(desktop_), textures(textures_)
{
    configure_rozi_theme();
    editor::disc::load_configured_disc(); // silent: the disc button can load one later
    if (start_path) {
        // There is no fallback: if this path fails to open, the error stays on the status line and
        // no other card is tried.
        load_path(*start_path);
        return;
    }
    start_without_path();
}

SaveEditorApp::~SaveEditorApp()
{
    // A null handle means the slot has no icon. The store is used here by reference, so it must
    // outlive the application object.
    for (ImTextureID &texture : icon_textures)
        if (texture) textures.Release(texture);
}

void SaveEditorApp::start_without_path()
{
    const std::optional<fs::path> settings = cl::settings_dir();
    std::optional<cl::Cards> cards;
    // Without a settings folder this stays empty, and the choice is made with the old card folders
    // alone.
    if (settings) cards = cl::cards_in(*settings);
    const cl::StartChoice choice = cl::start_card(cards, cl::legacy_cards());

    if (const auto *game = std::get_if<cl::GameCard>(&choice)) {
        load_path(game->folder);
        // load_path has already reported, and it sets the error mark for warnings too. Writing
        // over that would hide a failed opening or a save that was passed over.
        if (!status_is_error)
            report("Opened the game's card " + std::string(game->second ? "2" : "1") + " (" +
                       std::to_string(cl::save_count(game->folder)) + " save(s)) at " +
                       game->folder.string() + ".",
                   false);
        return;
    }
    if (const auto *old = std::get_if<cl::OldCard>(&choice)) {
        load_path(old->folder);
        if (!status_is_error)
            report("Opened old saves in " + old->folder.string() +
                       ". The game now keeps its cards in " +
                       (cards ? cards->first.string() : std::string("its settings folder")) +
                       "; use Convert / Export → Import Old Saves to copy them there.",
                   false);
        return;
    }
    if (cards) {
        // The folder holding the cards is named rather than the first card itself. A path with no
        // parent part is shown as it is, since its parent would be an empty text.
        const fs::path holder =
            cards->first.has_parent_path() ? cards->first.parent_path() : cards->first;
        report("No saves yet. The game keeps its memory cards in " + holder.string() +
                   " (created at its first start).",
               false);
        return;
    }
    report("Open a Lumo folder (bu00/bu10) or a Console Memory Card (.srm/.mcr/.gme).", false);
}

void SaveEditorApp::report(std::string text, bool error)
{
    status = std::move(text);
    status_is_error = error;
}

// [SECTION] Container operations

void SaveEditorApp::load_path(const fs::path &path)
{
    // Opened into a local first, so a failure leaves the previous container, selection and icons
    // in place.
    editor::Result<MemoryCardContainer> opened = MemoryCardContainer::open(path);
    if (!opened) {
        report("Error opening " + path.string() + ": " + opened.error().full(), true);
        return;
    }
    container = std::move(*opened);
    const std::vector<size_t> active = container->active_slot_indices();
    // With no active slot the selection falls back to 0, which update then shows as an empty slot.
    selected_slot = active.empty() ? 0 : active.front();
    selected_bag_index = 0;
    // Must follow the assignment above, because the icons are decoded from the new container.
    rebuild_icon_textures();
    std::string text = "Loaded " + path.string() + " (" +
                       std::string(editor::container_kind_label(container->kind)) + ", " +
                       std::to_string(active.size()) + " active slot(s)).";
    // What was passed over (a save that cannot be read) stays on the status
    // line as an error, so that no later message hides it.
    for (const std::string &w : container->warnings)
        text += " Warning: " + w + ".";
    report(std::move(text), !container->warnings.empty());
}

void SaveEditorApp::save_current_container()
{
    // Without a container the shortcut does nothing and the status line keeps its text.
    if (!container) return;
    if (editor::Status s = container->save(); !s) {
        report("Save failed: " + s.error().full(), true);
        return;
    }
    report("✔ Saved all slots & recalculated CRC-16 to " + container->path.string() + ".", false);
}

void SaveEditorApp::rebuild_icon_textures()
{
    // The old textures go before the container is checked, so no icon of a former card is left
    // behind. Clearing each handle also keeps the destructor from releasing it twice.
    for (ImTextureID &texture : icon_textures) {
        if (texture) textures.Release(texture);
        texture = nullptr;
    }
    if (!container) return;
    for (size_t i = 0; i < icon_textures.size(); ++i) {
        // Empty slots keep the null handle set above.
        if (!container->slots[i]) continue;
        const std::vector<uint8_t> rgba = container->slots[i]->decode_icon_rgba();
        icon_textures[i] = textures.Upload("vq_slot_icon_" + std::to_string(i), rgba);
    }
}

// Works in two stages: a plan is made and shown, and copying starts only once the user agrees.
// Leaving at an earlier point copies nothing.
void SaveEditorApp::import_old_saves()
{
    const std::optional<fs::path> settings = cl::settings_dir();
    if (!settings) {
        report("The game's card folder could not be worked out on this system.", true);
        return;
    }
    const cl::Cards cards = cl::cards_in(*settings);
    const std::vector<fs::path> old = cl::legacy_cards();
    // The first old folder found is only where the dialog starts; the user may pick another.
    const std::optional<fs::path> start = old.empty() ? std::nullopt : std::optional(old.front());
    auto picked = desktop.PickFolder("Select the folder with your old saves (bu00 or bu10)", start);
    if (!picked) {
        report(picked.error().full(), true);
        return;
    }
    // Two levels are told apart: a failed dialog was reported above, while an empty choice ends
    // the import without a message.
    if (!*picked) return;
    const fs::path source = **picked;

    std::string name = source.filename().string();
    // A path with a trailing separator has an empty last part: for "/old/bu10/" the parent is
    // "/old/bu10", whose last part gives the name "bu10".
    if (name.empty()) name = source.parent_path().filename().string();
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only a folder named bu10, in upper or lower case, goes to the second card; any other name,
    // such as "backup", goes to the first.
    const bool second = name == "bu10";
    const fs::path target = second ? cards.second : cards.first;
    const std::string cardNumber = second ? "2" : "1";

    editor::Result<cl::ImportPlan> plan = cl::plan_import(source, target);
    if (!plan) {
        report("Import error: " + plan.error().full(), true);
        return;
    }
    std::string text = "From: " + source.string() + "\nTo the game's card " + cardNumber + ": " +
                       target.string() + "\n\nCopy " + std::to_string(plan->copies.size()) +
                       " save(s).";
    if (!plan->present.empty()) {
        std::string names;
        for (const std::string &n : plan->present)
            names += (names.empty() ? "" : ", ") + n;
        text += "\nKeep " + std::to_string(plan->present.size()) +
                " save(s) already on the card (same name, not replaced): " + names;
    }
    for (const auto &[file, reason] : plan->skipped)
        text += "\nSkip " + file + ": " + reason + ".";
    text += "\n\nYour old files stay where they are.";

    // With nothing to copy the same text is still shown, so the user can read which saves were
    // kept or skipped. Only a dialog failure changes the status line.
    if (plan->copies.empty()) {
        if (auto shown = desktop.Message("Nothing to import", text, MessageButtons::Ok); !shown)
            report(shown.error().full(), true);
        return;
    }
    auto answer = desktop.Message("Import old saves", text, MessageButtons::OkCancel);
    if (!answer) {
        report(answer.error().full(), true);
        return;
    }
    if (!*answer) return;
    // Carries out the same plan that the user was shown, rather than working out a new one.
    editor::Result<size_t> copied = cl::run_import(*plan);
    if (!copied) {
        report("Import error: " + copied.error().full(), true);
        return;
    }
    // Opens the card just written, so that the imported saves take the place of whatever was on
    // screen.
    load_path(target);
    report("Imported " + std::to_string(*copied) + " save(s) into the game's card " + cardNumber +
               " (" + target.string() + "); kept " + std::to_string(plan->present.size()) +
               " existing.",
           false);
}

// [SECTION] Frame

namespace
{

layout::PanelStyle BarStyle(layout::Margins margin)
{
    return {ui::kBarFill, 1.0f, ui::kOutline, margin, false};
}

layout::PanelStyle CentralStyle(float margin)
{
    return {ui::kCentralFill, 0.0f, 0, {margin, margin, margin, margin}, true};
}

void CentredText(std::string_view text, float size, ImU32 colour)
{
    // The size has to be set before measuring, or the width would belong to the normal font and
    // larger text would sit off centre.
    ui::FontSize scaled(size);
    const float width = ImGui::CalcTextSize(ui::Drawable(text).c_str()).x;
    const float avail = ImGui::GetContentRegionAvail().x;
    // Half of the spare room goes to the left: text 100 wide in a space of 400 moves by 150. Text
    // wider than the space starts at the left edge.
    if (width < avail) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - width) * 0.5f);
    ui::Text(text, 0.0f, colour);
}

} // namespace

void SaveEditorApp::update(ImVec2 size)
{
    const ImGuiIO &io = ImGui::GetIO();
#ifdef __APPLE__
    // Either modifier works on a Mac; elsewhere only Ctrl does.
    const bool command = io.KeySuper || io.KeyCtrl;
#else
    const bool command = io.KeyCtrl;
#endif
    // The false argument turns off key repeat, so holding the keys saves once. The flag is a
    // second source of the same request and is cleared in each frame, so one request does not save
    // again in the next.
    const bool shortcut = (command && ImGui::IsKeyPressed(kKeyS, false)) || save_shortcut_typed;
    save_shortcut_typed = false;
    // Done before the status bar is drawn, so the result shows in the same frame.
    if (shortcut) save_current_container();

    layout.BeginFrame(size);
    layout.BeginTop("##application_bar", BarStyle({14, 14, 8, 8}));
    show_application_bar();
    layout.End();

    layout.BeginBottom("##status_bar", BarStyle({14, 14, 5, 5}));
    show_status_bar();
    layout.End();

    layout.BeginSide("##slot_browser", layout::Side::Left, BarStyle({10, 10, 10, 10}),
                     {270, 235, 340});
    show_slot_browser();
    layout.End();

    // Tested after the bars and the slot browser, so a container or slot changed by them counts at
    // once.
    if (!container) {
        layout.BeginCentral("##central", CentralStyle(20));
        show_no_container_view();
        layout.End();
        return;
    }
    // The range test must come first, as it protects the indexing. The header and tabs below are
    // therefore started only with an occupied slot.
    if (selected_slot >= container->slots.size() || !container->slots[selected_slot]) {
        layout.BeginCentral("##central", CentralStyle(20));
        show_empty_slot_view();
        layout.End();
        return;
    }

    layout.BeginTop("##workspace_header",
                    {ui::kCentralFill, 1.0f, ui::kOutline, {14, 14, 10, 10}, false});
    const std::optional<std::string> message = show_workspace_header();
    layout.End();
    // The status bar has already been drawn by now, so this message appears in the next frame.
    if (message) report(*message, false);

    show_active_tab();
}

void SaveEditorApp::show_status_bar()
{
    ui::Text(status, 0.0f, status_is_error ? ui::kErrorText : ui::kAccent);
    // The kind and path after the separator need a container; without one, only the message is
    // shown.
    if (!container) return;
    ImGui::SameLine();
    ui::VerticalSeparator();
    ImGui::SameLine();
    ui::Text(std::string(editor::container_kind_label(container->kind)) + " • " +
                 container->path.string(),
             0.0f, ui::kMuted);
}

void SaveEditorApp::show_no_container_view()
{
    ImGui::Dummy(ImVec2(0, 100));
    CentredText("No Save Container Loaded", 20.0f, 0);
    CentredText(
        "Use the top bar to open a Lumo directory (bu00) or Console Memory Card (.srm/.mcr).", 0.0f,
        ui::kMuted);
}

// Uses the container unchecked: update calls this only when one is open. Each early return leaves
// out the clone button.
void SaveEditorApp::show_empty_slot_view()
{
    const size_t target = selected_slot;
    ImGui::Dummy(ImVec2(0, 80));
    CentredText("Slot " + TwoDigits(target + 1) + " (" + Letter(target) + ") is Empty", 20.0f, 0);
    ImGui::Dummy(ImVec2(0, 8));
    const std::vector<size_t> active = container->active_slot_indices();
    // With no occupied slot at all there is nothing to clone from.
    if (active.empty()) return;
    // The source is the lowest occupied slot, which the user cannot change here.
    const size_t source = active.front();
    // Offer only what saving could write: a card image keeps another game's
    // save and the blocks of a longer save where they are.
    if (editor::Status writable = container->slot_writable(target); !writable) {
        CentredText(writable.error().full() + ", so no save can go here.", 0.0f, ui::kMuted);
        return;
    }
    CentredText("You can clone Slot " + TwoDigits(source + 1) +
                    " into this empty slot to create a backup or experimental build.",
                0.0f, ui::kMuted);
    ImGui::Dummy(ImVec2(0, 12));
    const std::string caption = "📋 Clone Slot " + TwoDigits(source + 1) + " into Slot " +
                                TwoDigits(target + 1) + " (" + Letter(target) + ")";
    const float width = ui::ButtonWidth(caption);
    const float avail = ImGui::GetContentRegionAvail().x;
    if (width < avail) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - width) * 0.5f);
    // True only in the frame of the click; in other frames the view ends here.
    if (!ui::Button(caption)) return;
    if (!container->clone_slot(source, target)) return;
    // The target now holds a save, so its icon has to be made before the slot can show one.
    rebuild_icon_textures();
    report("Cloned Slot " + TwoDigits(source + 1) + " into Slot " + TwoDigits(target + 1) + ".",
           false);
}

} // namespace gui
