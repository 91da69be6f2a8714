// Panels of the editor's window. The toolkit has no docking, so the window
// is cut into regions each frame: top and bottom bars take their height from
// what they held last frame, side panels keep a width the user drags within
// limits, and the central area takes what is left. Each region is one
// borderless toolkit window placed exactly.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <optional>
#include <string>

namespace gui::layout
{

struct Margins {
    float left = 0, right = 0, top = 0, bottom = 0;
};

struct PanelStyle {
    ImU32 fill = 0;
    float outline_width = 0.0f; // 0: no outline
    ImU32 outline = 0;
    Margins margin;
    bool scroll = false; // the panel scrolls when its contents are taller
};

enum class Side { Left, Right };

/// Width limits of a resizable side panel.
struct SideWidth {
    float initial = 0, min = 0, max = 0;
};

/// The side panel's width after a drag of `delta` points: clamped to its limits.
float ClampWidth(const SideWidth &limits, float width);

class Layout
{
  public:
    /// Starts a frame over the whole display.
    void BeginFrame(ImVec2 size);

    /// Each Begin* opens a region cut from the free area; End closes it.
    void BeginTop(const char *id, const PanelStyle &style);
    void BeginBottom(const char *id, const PanelStyle &style);
    void BeginSide(const char *id, Side side, const PanelStyle &style, const SideWidth &width);
    void BeginCentral(const char *id, const PanelStyle &style);
    void End();

    /// What is still free in this frame.
    ImRect Free() const { return m_free; }
    /// The rectangle of a region drawn this frame (or last), for tests.
    std::optional<ImRect> RegionRect(const std::string &id) const;
    /// The current width of a side panel.
    float SideWidthOf(const std::string &id) const;

  private:
    enum class Kind { Top, Bottom, Side, Central };
    void Open(const char *id, const ImRect &rect, const PanelStyle &style);

    ImRect m_free;
    std::map<std::string, float> m_heights;
    std::map<std::string, float> m_widths;
    std::map<std::string, ImRect> m_rects;
    std::string m_dragging;
    struct Current {
        std::string id;
        Kind kind = Kind::Central;
        PanelStyle style;
        int colours = 0, vars = 0;
    } m_current;
};

} // namespace gui::layout
