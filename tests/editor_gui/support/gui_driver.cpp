/*
 * Runs the editor's window code in an ImGui context and plays the user: each input is written into
 * ImGui's IO state and takes effect when Frame draws the next frame. Drawing fills the item trace,
 * Find looks labels up in it, and the pointer methods aim at the rectangle found there, so an item
 * must have been drawn in the last frame before it can be used. Start has to come before any
 * frame, because the application is created there. The desktop and texture doubles stand in for
 * native dialogs and the graphics side, and keep a record of what the application asked for.
 */
#include "gui_driver.h"

#include <cstdlib>

namespace guitest
{

// [SECTION] Scripted desktop

editor::Result<std::optional<fs::path>> ScriptedDesktop::NextPath(const std::string &kind,
                                                                  const std::string &title,
                                                                  const std::string &text)
{
    // Recorded before the broken check, so a test can see that a dialog was asked for even when it
    // could not be shown.
    calls.push_back({kind, title, text});
    if (broken) return editor::Error("Cannot show the dialog: GTK could not start on this display");
    // With no answer queued the picker succeeds without a path, just as if an empty answer had
    // been queued.
    if (paths.empty()) return std::optional<fs::path>();
    std::optional<fs::path> answer = paths.front();
    paths.pop_front();
    return answer;
}

editor::Result<std::optional<fs::path>> ScriptedDesktop::PickFolder(const std::string &title,
                                                                    const std::optional<fs::path> &)
{
    return NextPath("folder", title, "");
}

editor::Result<std::optional<fs::path>>
ScriptedDesktop::PickFile(const std::string &title, const std::vector<gui::FileFilter> &)
{
    return NextPath("file", title, "");
}

editor::Result<std::optional<fs::path>>
ScriptedDesktop::SaveFile(const std::string &title, const std::vector<gui::FileFilter> &,
                          const std::string &suggested)
{
    return NextPath("save", title, suggested);
}

editor::Result<bool> ScriptedDesktop::Message(const std::string &title, const std::string &text,
                                              gui::MessageButtons)
{
    calls.push_back({"message", title, text});
    if (broken) return editor::Error("Cannot show the dialog: GTK could not start on this display");
    // An unscripted question is answered with false, so a test must queue true for whatever it
    // wants confirmed.
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

editor::Status ScriptedDesktop::Reveal(const fs::path &folder)
{
    // The folder goes into the title field. The broken flag has no effect here.
    calls.push_back({"reveal", folder.string(), ""});
    return editor::Ok{};
}

// [SECTION] Textures

ImTextureID CountingTextures::Upload(const std::string &name, std::span<const uint8_t> rgba)
{
    uploaded.push_back(name);
    // Wants exactly 16 x 16 pixels of four bytes, 1024 in all. Any other size gets a null handle:
    // its name is still listed in uploaded, but live does not count it.
    if (rgba.size() != 16 * 16 * 4) return nullptr;
    ++live;
    // Numbering starts at 1, so a good handle is never null.
    return reinterpret_cast<ImTextureID>(m_next++);
}

void CountingTextures::Release(ImTextureID)
{
    // The handle is not looked at: live is back at 0 when there were as many releases as
    // successful uploads.
    --live;
}

// [SECTION] Driver

// The first context owns the shared font atlas and lives as long as the program.
ImGuiContext *g_atlas_owner = nullptr;

GuiDriver::GuiDriver()
{
    // The fonts are built once and shared: the Japanese glyphs take a while.
    static ImFontAtlas *atlas = [] {
        // ImGui makes a new context current when there is none, so the font calls below work on
        // this one.
        g_atlas_owner = ImGui::CreateContext();
        gui::load_fonts();
        unsigned char *pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels is what builds the atlas, and ImGui needs it built before the
        // first NewFrame. The pixels themselves are not used.
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImFontAtlas *built = ImGui::GetIO().Fonts;
        return built;
    }();
    // A context that is handed an atlas does not own it, so destroying this one leaves the fonts
    // for the next driver.
    m_context = ImGui::CreateContext(atlas);
    ImGui::SetCurrentContext(m_context);
    ImGuiIO &io = ImGui::GetIO();
    // Without a settings file, no window layout is carried from one test to the next.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(kWidth, kHeight);
    io.DeltaTime = 1.0f / 60.0f;
    gui::ui::SetTrace(&m_trace);
}

GuiDriver::~GuiDriver()
{
    // The application goes first, while its context still exists. The trace pointer is cleared
    // next, because m_trace dies with this object.
    m_app.reset();
    gui::ui::SetTrace(nullptr);
    ImGui::DestroyContext(m_context);
}

void GuiDriver::Start(const std::optional<fs::path> &start_path)
{
    m_app = std::make_unique<gui::SaveEditorApp>(desktop, textures, start_path);
    Frames(3);
}

void GuiDriver::Frame()
{
    // Find then sees this frame's items only. A pointer it returned must not be used after another
    // frame.
    m_trace.Clear();
    ImGui::NewFrame();
    m_app->update(ImGui::GetIO().DisplaySize);
    ImGui::Render();
}

void GuiDriver::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

const gui::ui::TracedItem *GuiDriver::Find(const std::string &label) const
{
    return m_trace.Find(label);
}

std::string GuiDriverDump(const gui::ui::ItemTrace &trace);

std::string GuiDriver::Labels() const
{
    return GuiDriverDump(m_trace);
}

bool GuiDriver::Hover(const std::string &label)
{
    const gui::ui::TracedItem *item = Find(label);
    if (!item) return false;
    // The centre is read before the frames run, since they refill the trace that item points into.
    ImGui::GetIO().MousePos = item->rect.GetCenter();
    Frames(2);
    return true;
}

bool GuiDriver::Click(const std::string &label)
{
    if (!Hover(label)) return false;
    ImGuiIO &io = ImGui::GetIO();
    // ImGui's buttons react to a release that follows a press, so the two need a frame each.
    io.MouseDown[0] = true;
    Frame();
    io.MouseDown[0] = false;
    Frame();
    // Away from everything, so the next click is not a double click.
    io.MousePos = ImVec2(-1000, -1000);
    // Half a second in one frame is longer than ImGui's default double click time of 0.3 s. The
    // normal step is put back afterwards.
    io.DeltaTime = 0.5f;
    Frame();
    io.DeltaTime = 1.0f / 60.0f;
    return true;
}

bool GuiDriver::OpenMenu(const std::string &menu)
{
    // The bottom right corner of the status bar holds nothing.
    ImGuiIO &io = ImGui::GetIO();
    io.MousePos = ImVec2(kWidth - 3, kHeight - 3);
    Frame();
    io.MouseDown[0] = true;
    Frame();
    io.MouseDown[0] = false;
    Frame();
    return Click(menu);
}

bool GuiDriver::ClickInMenu(const std::string &menu, const std::string &entry)
{
    if (!OpenMenu(menu)) return false;
    return Click(entry);
}

bool GuiDriver::ScrollOver(const std::string &label, float lines)
{
    if (!Hover(label)) return false;
    ImGui::GetIO().MouseWheel = lines;
    Frame();
    ImGui::GetIO().MouseWheel = 0.0f;
    // The new scroll position reaches the item rectangles with the next layout, so a following
    // Click aims at the moved place.
    Frames(2);
    return true;
}

bool GuiDriver::TypeInto(const std::string &label, const std::string &text, bool ctrl_click)
{
    if (!Hover(label)) return false;
    ImGuiIO &io = ImGui::GetIO();
    constexpr int kEnter = 300; // any free key slot; the toolkit reads the map
    io.KeyMap[ImGuiKey_Enter] = kEnter;
    // Ctrl+click turns a slider or drag widget into a text field.
    io.KeyCtrl = ctrl_click;
    io.MouseDown[0] = true;
    Frame();
    io.MouseDown[0] = false;
    io.KeyCtrl = false;
    Frame();
    // A field entered by a click keeps its text: select it all first.
    constexpr int kA = 'A';
    io.KeyMap[ImGuiKey_A] = kA;
    io.KeyCtrl = true;
    io.KeysDown[kA] = true;
    Frame();
    io.KeysDown[kA] = false;
    // Ctrl must be up before the text arrives, as ImGui's text field ignores characters while it
    // is held.
    io.KeyCtrl = false;
    io.AddInputCharactersUTF8(text.c_str());
    Frame();
    // Return comes a frame after the characters, so the text is in the field when it is committed.
    io.KeysDown[kEnter] = true;
    Frame();
    io.KeysDown[kEnter] = false;
    io.MousePos = ImVec2(-1000, -1000);
    Frames(2);
    return true;
}

void GuiDriver::PressCtrlS()
{
    ImGuiIO &io = ImGui::GetIO();
    io.KeyCtrl = true;
    constexpr int kS = 'S'; // the key slot the editor reads for Ctrl+S
    io.KeysDown[kS] = true;
    Frame();
    // The release gets its own frame, so that a later call counts as a new press.
    io.KeysDown[kS] = false;
    io.KeyCtrl = false;
    Frame();
}

} // namespace guitest
namespace guitest
{
// Marks disabled items, because Click returns true for them too: it checks only that the label was
// drawn.
std::string GuiDriverDump(const gui::ui::ItemTrace &trace)
{
    std::string out;
    for (const auto &item : trace.items)
        out += item.label + (item.enabled ? "" : " (disabled)") + "\n";
    return out;
}
} // namespace guitest
