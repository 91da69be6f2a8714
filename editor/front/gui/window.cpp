// The window: GLFW with an OpenGL 3 context, the toolkit's GLFW and OpenGL 3
// backends, the fonts, and the slot icon textures.
#define GL_GLEXT_PROTOTYPES
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "editor/front/gui/app.h"
#include "editor/front/gui/pictographs.h"
#include "editor/front/gui/ui.h"

namespace gui
{

namespace
{

// The font is rasterised at this size and drawn smaller or larger by scale.
constexpr float kAtlasSize = 18.0f;
constexpr float kDefaultTextSize = 13.0f;

const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const kDroidFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

std::string s_glfwError;
bool s_saveTyped = false;

// Sees Ctrl+S (Cmd+S on macOS) however briefly it is pressed; the toolkit's
// own key callback is chained after this one.
void OnKey(GLFWwindow *, int key, int, int action, int mods)
{
#ifdef __APPLE__
    const int command = GLFW_MOD_SUPER | GLFW_MOD_CONTROL;
#else
    const int command = GLFW_MOD_CONTROL;
#endif
    if (key == GLFW_KEY_S && action == GLFW_PRESS && (mods & command)) s_saveTyped = true;
}

void OnGlfwError(int, const char *description)
{
    s_glfwError = description ? description : "unknown window error";
}

class GlTextures final : public TextureStore
{
  public:
    ImTextureID Upload(const std::string &, std::span<const uint8_t> rgba) override
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(texture));
    }

    void Release(ImTextureID texture) override
    {
        const GLuint name = static_cast<GLuint>(reinterpret_cast<uintptr_t>(texture));
        glDeleteTextures(1, &name);
    }
};

// With VQ_EDITOR_ITEM_LOG naming a file, every frame that draws something
// new rewrites it: the status line, then one line per item (label, rectangle
// in window points, enabled), so scripts driving the window find controls.
class ItemLog
{
  public:
    ItemLog()
    {
        if (const char *path = std::getenv("VQ_EDITOR_ITEM_LOG"); path && *path) {
            m_path = path;
            ui::SetTrace(&m_trace);
        }
    }
    ~ItemLog()
    {
        if (!m_path.empty()) ui::SetTrace(nullptr);
    }
    void BeginFrame() { m_trace.Clear(); }
    void EndFrame(const SaveEditorApp &app)
    {
        if (m_path.empty()) return;
        std::string text = std::string("status\t") + (app.status_is_error ? "error" : "ok") + "\t" +
                           app.status + "\n";
        char line[128];
        for (const ui::TracedItem &item : m_trace.items) {
            std::snprintf(line, sizeof line, "\t%.0f\t%.0f\t%.0f\t%.0f\t%d\n", item.rect.Min.x,
                          item.rect.Min.y, item.rect.Max.x, item.rect.Max.y, item.enabled ? 1 : 0);
            text += "item\t" + item.label + line;
        }
        if (text == m_last) return;
        m_last = text;
        const std::string temp = m_path + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << text;
        }
        std::rename(temp.c_str(), m_path.c_str());
    }

  private:
    std::string m_path, m_last;
    ui::ItemTrace m_trace;
};

struct TextFont {
    ImFont *font;
    float size; // pixels (the font records its size only when the atlas is built)
};

// The text fonts: DejaVu Sans with Droid Sans Fallback merged in, or the
// toolkit's own font when DejaVu is not installed.
TextFont AddTextFonts(ImFontAtlas &atlas)
{
    std::error_code ec;
    if (!fs::exists(kDejaVu, ec)) return {atlas.AddFontDefault(), 13.0f}; // its fixed size
    // Latin, punctuation, arrows, geometric shapes, symbols and dingbats.
    static const ImWchar kLatinRanges[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x2190,
                                           0x21FF, 0x2500, 0x27BF, 0};
    ImFont *font = atlas.AddFontFromFileTTF(kDejaVu, kAtlasSize, nullptr, kLatinRanges);
    if (fs::exists(kDroidFallback, ec)) {
        // Japanese save names, and the one Chinese character of the ammunition icon.
        static ImVector<ImWchar> ranges;
        if (ranges.empty()) {
            ImFontGlyphRangesBuilder builder;
            builder.AddRanges(atlas.GetGlyphRangesJapanese());
            builder.AddText("弹");
            builder.BuildRanges(&ranges);
        }
        ImFontConfig merge;
        merge.MergeMode = true;
        atlas.AddFontFromFileTTF(kDroidFallback, kAtlasSize, &merge, ranges.Data);
    }
    return {font, kAtlasSize};
}

} // namespace

void load_fonts()
{
    ImFontAtlas &atlas = *ImGui::GetIO().Fonts;
    const TextFont text = AddTextFonts(atlas);
    pictographs::AtlasGlyphs glyphs;
    glyphs.Reserve(atlas, text.font, text.size);
    atlas.Build();
    glyphs.Paint(atlas);
    if (text.size == kAtlasSize) ui::SetBaseTextSize(kDefaultTextSize);
}

editor::Status run_gui(const std::optional<fs::path> &start_path)
{
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit()) return editor::Error("GUI error: " + s_glfwError);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "Vantor Qel Save Editor");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "Vantor Qel Save Editor");
    GLFWwindow *window =
        glfwCreateWindow(kWindowWidth, kWindowHeight, kWindowTitle, nullptr, nullptr);
    if (!window) {
        const std::string message = s_glfwError;
        glfwTerminate();
        return editor::Error("GUI error: " + message);
    }
    glfwSetWindowSizeLimits(window, kWindowMinWidth, kWindowMinHeight, GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr; // nothing of the window is kept between runs
    load_fonts();
    glfwSetKeyCallback(window, OnKey);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 330 core");

    {
        GlTextures textures;
        ItemLog log;
        SaveEditorApp app(NativeDesktop(), textures, start_path);
        while (!glfwWindowShouldClose(window)) {
            glfwPollEvents();
            log.BeginFrame();
            app.save_shortcut_typed = s_saveTyped;
            s_saveTyped = false;
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplGlfw_NewFrame();
            ImGui::NewFrame();
            app.update(ImGui::GetIO().DisplaySize);
            ImGui::Render();
            int width = 0, height = 0;
            glfwGetFramebufferSize(window, &width, &height);
            glViewport(0, 0, width, height);
            glClearColor(12 / 255.0f, 12 / 255.0f, 12 / 255.0f, 180 / 255.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            glfwSwapBuffers(window);
            log.EndFrame(app);
        }
    }
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return editor::Ok{};
}

} // namespace gui
