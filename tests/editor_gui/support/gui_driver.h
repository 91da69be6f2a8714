// Drives the editor's window state frame by frame in a GUI context without a
// display: scripted pointer and keys, scripted native dialogs, and items
// found by their labels.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/front/gui/app.h"
#include "editor/front/gui/ui.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace guitest
{

namespace fs = std::filesystem;
using vqtest::CwdGuard;
using vqtest::EnvGuard;

/// The save button as the user sees it: it names this platform's shortcut.
#ifdef __APPLE__
inline constexpr const char *kSaveButton = "💾 Save Changes (Cmd+S)";
#else
inline constexpr const char *kSaveButton = "💾 Save Changes (Ctrl+S)";
#endif

/// Answers the editor's dialogs from queues and records every call.
class ScriptedDesktop final : public gui::Desktop
{
  public:
    struct Call {
        std::string kind; // "folder", "file", "save", "message", "reveal"
        std::string title;
        std::string text; // message text, or the suggested name
    };
    std::deque<std::optional<fs::path>> paths; // answers of the pickers, in order
    std::deque<bool> answers;                  // answers of the message boxes
    std::vector<Call> calls;
    bool broken = false; // dialogs cannot be shown at all

    editor::Result<std::optional<fs::path>> PickFolder(const std::string &title,
                                                       const std::optional<fs::path> &) override;
    editor::Result<std::optional<fs::path>> PickFile(const std::string &title,
                                                     const std::vector<gui::FileFilter> &) override;
    editor::Result<std::optional<fs::path>> SaveFile(const std::string &title,
                                                     const std::vector<gui::FileFilter> &,
                                                     const std::string &suggested) override;
    editor::Result<bool> Message(const std::string &title, const std::string &text,
                                 gui::MessageButtons) override;
    editor::Status Reveal(const fs::path &folder) override;

  private:
    editor::Result<std::optional<fs::path>>
    NextPath(const std::string &kind, const std::string &title, const std::string &text);
};

/// Hands out numbered handles and counts what is still held.
class CountingTextures final : public gui::TextureStore
{
  public:
    std::vector<std::string> uploaded; // names, in upload order
    int live = 0;
    ImTextureID Upload(const std::string &name, std::span<const uint8_t> rgba) override;
    void Release(ImTextureID texture) override;

  private:
    uintptr_t m_next = 1;
};

/// A settings folder (VQ_CONFIG_HOME) and an empty working folder in a
/// temporary folder, so no card or old folder is found by accident.
struct TestHome {
    vqtest::TempDir dir{"vq-gui"};
    fs::path settings = fs::path(dir.path()) / "settings";
    fs::path work = fs::path(dir.path()) / "work";
    fs::path bu00 = settings / "memory-cards/bu00";
    fs::path bu10 = settings / "memory-cards/bu10";
    EnvGuard env;
    std::optional<CwdGuard> cwd;
    TestHome()
    {
        fs::create_directories(work);
        env.Set("VQ_CONFIG_HOME", settings.string());
        cwd.emplace(work);
    }
};

/// No settings folder can be worked out: VQ_CONFIG_HOME, XDG_DATA_HOME and
/// HOME unset, in an empty working folder whose parent is ours too (the
/// editor looks for old card folders in ".." as well, and the system's
/// temporary folder may hold anything).
struct NoSettingsHome {
    vqtest::TempDir dir{"vq-gui"};
    fs::path work = fs::path(dir.path()) / "work";
    EnvGuard env;
    std::optional<CwdGuard> cwd;
    NoSettingsHome()
    {
        fs::create_directories(work);
        env.Unset("VQ_CONFIG_HOME").Unset("XDG_DATA_HOME").Unset("HOME");
        cwd.emplace(work);
    }
};

class GuiDriver
{
  public:
    static constexpr float kWidth = 1340, kHeight = 860;

    GuiDriver();
    ~GuiDriver();

    /// Creates the application (as the window's creation step does) and
    /// draws a few frames so the panels settle.
    void Start(const std::optional<fs::path> &start_path = std::nullopt);
    gui::SaveEditorApp &app() { return *m_app; }

    void Frame();
    void Frames(int count);
    /// The item drawn last frame under this label, or null.
    const gui::ui::TracedItem *Find(const std::string &label) const;
    /// Moves the pointer onto the item, presses and releases the primary
    /// button; false when no item of that label was drawn.
    bool Click(const std::string &label);
    /// Closes open menus (a click on empty space), then opens one by its button.
    bool OpenMenu(const std::string &menu);
    /// Opens a menu by its button, then clicks an entry of it.
    bool ClickInMenu(const std::string &menu, const std::string &entry);
    /// Holds the pointer over an item for a frame (for hover texts and looks).
    bool Hover(const std::string &label);
    /// The labels drawn last frame, one a line (for failure messages).
    std::string Labels() const;
    /// Captions drawn since the start that lost a character the atlas lacks.
    const std::set<std::string> &Dropped() const { return m_trace.dropped; }
    /// Turns the mouse wheel over an item (negative: down) for one frame.
    bool ScrollOver(const std::string &label, float lines);
    /// Ctrl+clicks a value widget (or clicks a text field) and types `text`
    /// into it, then Return; false when no item of that label was drawn.
    bool TypeInto(const std::string &label, const std::string &text, bool ctrl_click = true);
    /// Presses Ctrl (or the command key) with S for one frame.
    void PressCtrlS();

    ScriptedDesktop desktop;
    CountingTextures textures;

  private:
    ImGuiContext *m_context = nullptr;
    gui::ui::ItemTrace m_trace;
    std::unique_ptr<gui::SaveEditorApp> m_app;
};

} // namespace guitest
