// The editor's window around one open save container: its state, the
// operations that change the container as a whole (open, save, clone,
// import of old saves) and the frame that lays out every region.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "editor/core/container.h"
#include "editor/front/gui/desktop.h"
#include "editor/front/gui/layout.h"
#include "editor/front/gui/ui.h"

namespace gui
{

enum class EditorTab : uint8_t {
    Inventory = 0,
    Character = 1,
    VantorEnergy = 2,
    AllEquipment = 3,
    Diraz = 4,
    Story = 5,
    ModData = 6,
};
inline constexpr int kEditorTabCount = 7;
/// The caption of each tab's button, by value.
extern const std::array<const char *, kEditorTabCount> kTabCaptions;

enum class DirazSubTab : uint8_t { EquipmentVault = 0, RegularStorage = 1 };

/// The save button names the platform's save shortcut.
#ifdef __APPLE__
inline constexpr const char *kSaveCaption = "💾 Save Changes (Cmd+S)";
#else
inline constexpr const char *kSaveCaption = "💾 Save Changes (Ctrl+S)";
#endif

/// The window's title and inner sizes.
inline constexpr const char *kWindowTitle = "Vantor Qel (VEDZ-049.13 / Lumo PC) Save Editor";
inline constexpr int kWindowWidth = 1340, kWindowHeight = 860;
inline constexpr int kWindowMinWidth = 1024, kWindowMinHeight = 680;

struct SaveEditorApp {
    /// Builds the state (theme, game data, the start container) in the
    /// current GUI context.
    SaveEditorApp(Desktop &desktop, TextureStore &textures,
                  const std::optional<fs::path> &start_path);
    ~SaveEditorApp();
    SaveEditorApp(const SaveEditorApp &) = delete;
    SaveEditorApp &operator=(const SaveEditorApp &) = delete;

    /// Opens a folder or file as the container; reports in the status line.
    void load_path(const fs::path &path);
    /// Saves the open container in its own form; reports in the status line.
    void save_current_container();
    /// Replaces the 15 slot textures from the open container.
    void rebuild_icon_textures();
    /// Copies saves of an old card folder into the game's card, after asking.
    void import_old_saves();
    /// Draws one frame over a display of `size` points.
    void update(ImVec2 size);

    // Regions, each drawn by `update` inside its panel.
    void show_application_bar();
    void show_status_bar();
    void show_slot_browser();
    /// Returns the status message of a cheat run this frame, if any.
    std::optional<std::string> show_workspace_header();
    void show_active_tab();
    void show_tab_story_and_teleport();
    void show_tab_armory();
    void show_tab_inventory();
    void show_tab_diraz();
    void show_tab_character();
    void show_tab_mod_data();

    Desktop &desktop;
    TextureStore &textures;
    layout::Layout layout;

    std::array<ImTextureID, editor::MemoryCardContainer::kSlots> icon_textures{};
    std::string status;
    bool status_is_error = false;
    std::string catalog_search;
    std::optional<editor::MemoryCardContainer> container;
    size_t selected_slot = 0;
    size_t selected_bag_index = 0;
    size_t selected_record = 0;
    size_t selected_storage_slot = 0;
    size_t selected_vault_slot = 0;
    size_t script_bank_offset = 0;
    bool show_locked_bag_slots = false;
    bool bag_picker_open = false;
    bool show_only_active_records = true;
    DirazSubTab diraz_sub_tab = DirazSubTab::EquipmentVault;
    bool show_dummy_spells = false;
    bool show_hex_inspector = false;
    EditorTab active_tab = EditorTab::Inventory;
    uint8_t catalog_filter = 0;
    /// Set by the window when the save shortcut was typed faster than a
    /// frame (the toolkit only sees keys held at a frame's start).
    bool save_shortcut_typed = false;

    /// Puts a line into the status bar (in the error colour when `error`).
    void report(std::string text, bool error);

  private:
    void start_without_path();
    void show_no_container_view();
    void show_empty_slot_view();
    void quick_open_menu();
    void convert_menu();
    void disc_button_in(ui::WrapRow &row);
    void export_to_card_image();
};

/// Play time as hours:minutes:seconds, two digits at least each (negative is 0).
std::string PlayTimeText(int32_t seconds);
/// "Lv N" with the level shown 1-based, 99 at most.
std::string LevelBadgeText(uint8_t level);

/// Installs the editor's colours and spacing in the current context.
void configure_rozi_theme();

/// Loads the window's fonts (DejaVu Sans with Droid Sans Fallback for the
/// Japanese names) into the current context; the toolkit's own font when
/// they are not installed.
void load_fonts();

/// Opens the window and runs it until it is closed.
editor::Status run_gui(const std::optional<fs::path> &start_path);

} // namespace gui
