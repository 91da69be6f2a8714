/*
 * Cuts the display into panels by shrinking one free rectangle. BeginFrame resets that rectangle,
 * each bar or side panel takes a strip off one edge, and the central panel gets the remainder, so
 * the order of calls decides which panel owns the corners. Heights, widths and rectangles are kept
 * between frames by id, so an id must be stable and unique. Only one panel is open at a time, and
 * each Begin needs its End before the next, because End works from the single current record.
 */
#include "editor/front/gui/layout.h"

#include <algorithm>

namespace gui::layout
{

namespace
{

// The layout sets position and size itself each frame, so the user may not move, resize or
// collapse a panel and nothing is saved for it. Panels also stay behind other windows when
// clicked.
constexpr ImGuiWindowFlags kPanelFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;

// The grip of a side panel's edge, in points either side of it.
constexpr float kGrip = 4.0f;

} // namespace

// Needs min no greater than max, as std::clamp is undefined otherwise. With limits 200 to 400, 150
// gives 200 and 450 gives 400.
float ClampWidth(const SideWidth &limits, float width)
{
    return std::clamp(width, limits.min, limits.max);
}

void Layout::BeginFrame(ImVec2 size)
{
    m_free = ImRect(ImVec2(0, 0), size);
}

// Records the rectangle and style, then opens the window. The two colours and three style
// variables pushed here stay in force for the panel's contents and are popped by End, so the
// counts there must change with these.
void Layout::Open(const char *id, const ImRect &rect, const PanelStyle &style)
{
    m_rects[id] = rect;
    m_current.id = id;
    m_current.style = style;
    ImGui::SetNextWindowPos(rect.Min);
    ImGui::SetNextWindowSize(rect.GetSize());
    ImGui::PushStyleColor(ImGuiCol_WindowBg, style.fill);
    ImGui::PushStyleColor(ImGuiCol_Border, style.outline);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(style.margin.left, style.margin.top));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, style.outline_width);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGuiWindowFlags flags = kPanelFlags;
    if (!style.scroll) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin(id, nullptr, flags);
    // The right margin: the toolkit pads both sides alike, so narrow the work
    // area by the difference.
    const float extra = style.margin.right - style.margin.left;
    // With margins of 12 left and 20 right, the work area ends 8 points earlier.
    if (extra != 0.0f) ImGui::GetCurrentWindow()->WorkRect.Max.x -= extra;
}

void Layout::BeginTop(const char *id, const PanelStyle &style)
{
    const float guess = ImGui::GetFrameHeight() + style.margin.top + style.margin.bottom;
    // The first time an id is drawn there is no measured height, so one row of widgets plus
    // margins stands in. A measured height takes over on the next frame, which makes a change in
    // contents show one frame late. The height never exceeds what is free.
    const float height = std::min(m_heights.count(id) ? m_heights[id] : guess, m_free.GetHeight());
    const ImRect rect(m_free.Min, ImVec2(m_free.Max.x, m_free.Min.y + height));
    m_free.Min.y += height;
    m_current.kind = Kind::Top;
    Open(id, rect, style);
}

void Layout::BeginBottom(const char *id, const PanelStyle &style)
{
    const float guess = ImGui::GetFrameHeight() + style.margin.top + style.margin.bottom;
    const float height = std::min(m_heights.count(id) ? m_heights[id] : guess, m_free.GetHeight());
    const ImRect rect(ImVec2(m_free.Min.x, m_free.Max.y - height), m_free.Max);
    m_free.Max.y -= height;
    m_current.kind = Kind::Bottom;
    Open(id, rect, style);
}

void Layout::BeginSide(const char *id, Side side, const PanelStyle &style, const SideWidth &limits)
{
    auto found = m_widths.find(id);
    float width = ClampWidth(limits, found == m_widths.end() ? limits.initial : found->second);

    // The splitter: the panel's inner edge follows a drag, within the limits.
    const ImGuiIO &io = ImGui::GetIO();
    // The inner edge faces the centre. For a left panel starting at x 0 and 260 wide it is at 260,
    // and the grip spans 256 to 264.
    const float edge = side == Side::Left ? m_free.Min.x + width : m_free.Max.x - width;
    const ImRect grip(ImVec2(edge - kGrip, m_free.Min.y), ImVec2(edge + kGrip, m_free.Max.y));
    const bool over = grip.Contains(io.MousePos);
    if (over || m_dragging == id) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (over && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) m_dragging = id;
    // A drag goes on while the button is held even if the pointer leaves the grip. A right panel
    // grows when the mouse moves left, hence the negated delta.
    if (m_dragging == id) {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left))
            width = ClampWidth(limits,
                               width + (side == Side::Left ? io.MouseDelta.x : -io.MouseDelta.x));
        else
            m_dragging.clear();
    }
    // Applied after the limits, so in a narrow window the panel may be thinner than its minimum.
    // This drawn width is also the one remembered.
    width = std::min(width, m_free.GetWidth());
    m_widths[id] = width;

    ImRect rect = m_free;
    if (side == Side::Left) {
        rect.Max.x = m_free.Min.x + width;
        m_free.Min.x += width;
    } else {
        rect.Min.x = m_free.Max.x - width;
        m_free.Max.x -= width;
    }
    m_current.kind = Kind::Side;
    Open(id, rect, style);
}

// Leaves the free area untouched, so it belongs after the other panels; one begun later would
// overlap it.
void Layout::BeginCentral(const char *id, const PanelStyle &style)
{
    m_current.kind = Kind::Central;
    Open(id, m_free, style);
}

void Layout::End()
{
    if (m_current.kind == Kind::Top || m_current.kind == Kind::Bottom) {
        // Height from the contents: the last line's bottom plus the margin.
        const ImGuiWindow *window = ImGui::GetCurrentWindow();
        // Must be read before ImGui::End, while this panel is still the current window. The top
        // margin is already included, as the contents start below it.
        const float used = window->DC.CursorMaxPos.y - window->Pos.y;
        m_heights[m_current.id] = used + m_current.style.margin.bottom;
    }
    ImGui::End();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
}

std::optional<ImRect> Layout::RegionRect(const std::string &id) const
{
    auto it = m_rects.find(id);
    if (it == m_rects.end()) return std::nullopt;
    return it->second;
}

// Gives 0 for a side panel that has not been drawn yet.
float Layout::SideWidthOf(const std::string &id) const
{
    auto it = m_widths.find(id);
    return it == m_widths.end() ? 0.0f : it->second;
}

} // namespace gui::layout
