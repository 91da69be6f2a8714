// Small drawing helpers every panel of the editor's window shares: captions
// drawn through the font atlas, text at a given size and colour, rows that
// wrap, and a record of the items drawn so tests can find them by label.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace gui::ui
{

/// An opaque RGB colour as the GUI's palette writes it.
constexpr ImU32 Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return IM_COL32(r, g, b, 255);
}
ImVec4 ToVec4(ImU32 colour);

inline constexpr ImU32 kMuted = Rgb(145, 168, 155);
inline constexpr ImU32 kAccent = Rgb(105, 240, 160);
inline constexpr ImU32 kErrorText = Rgb(255, 110, 110);
inline constexpr ImU32 kFailureText = Rgb(255, 128, 128); // a refused edit, beside its field
inline constexpr ImU32 kBarFill = Rgb(11, 16, 14);        // also the text fields' background
inline constexpr ImU32 kCentralFill = Rgb(16, 23, 20);
inline constexpr ImU32 kOutline = Rgb(42, 62, 52);
inline constexpr ImU32 kAmber = Rgb(245, 200, 95);
inline constexpr ImU32 kBlue = Rgb(110, 210, 245);

/// Text sizes in points; 0 is the theme's default size.
inline constexpr float kSmallText = 11.0f;

/// The caption as the font atlas can draw it: each pictograph becomes the
/// private-use character of its atlas glyph; characters the atlas still
/// lacks are dropped, and the space they leave at either end is trimmed.
std::string Drawable(std::string_view caption);

/// "shown###caption": the visible text with the verbatim caption as the id,
/// so an item keeps its identity whatever the font can show.
std::string Label(std::string_view caption);

// [SECTION] Item record (tests)

struct TracedItem {
    std::string label; // the verbatim caption or card identity
    ImRect rect;
    bool enabled = true;
};

/// Items drawn in the frames since the last Clear (only while tracing is on).
struct ItemTrace {
    std::vector<TracedItem> items;
    /// Captions that lost a character the atlas cannot draw, since tracing
    /// began (Clear keeps them).
    std::set<std::string> dropped;
    void Clear() { items.clear(); }
    /// The last item whose label equals `label`, or null.
    const TracedItem *Find(std::string_view label) const;
};

/// Starts recording into `trace` (null stops). UI thread only.
void SetTrace(ItemTrace *trace);
/// Records the last item under a label.
void Trace(std::string_view label, bool enabled = true);

// [SECTION] Text and widgets

/// Text at a size (0 = default) and colour (0 = the theme's text colour).
void Text(std::string_view text, float size = 0.0f, ImU32 colour = 0);
/// Strong text: the theme's emphasised colour unless one is given.
void Strong(std::string_view text, float size = 0.0f, ImU32 colour = 0);
/// Text that ends with an ellipsis when it runs past `max_width`.
void TextEllipsis(std::string_view text, float max_width, float size = 0.0f, ImU32 colour = 0);
/// A button drawn through `Drawable`, recorded under its caption.
bool Button(std::string_view caption, bool enabled = true, ImVec2 size = ImVec2(0, 0));
/// A checkbox drawn through `Drawable`, recorded under its caption;
/// true when it was toggled this frame.
bool Checkbox(std::string_view caption, bool *value);
/// A one-line text field over `text`, on the theme's extreme background,
/// recorded under its id; true when the user changed the text.
bool TextField(const char *id, std::string &text);
/// The width a button of this caption takes.
float ButtonWidth(std::string_view caption);
/// A vertical separator line inside a row.
void VerticalSeparator();
/// Hover text for the last item (also while it is disabled).
void Tooltip(std::string_view text);

/// Lays items out left to right, starting a new line when the next one would
/// not fit into the region's width.
class WrapRow
{
  public:
    /// Call before each item with the width it will take.
    void Next(float width);

  private:
    bool m_first = true;
};

/// Pushes a font scale for text of the given size (0 keeps the default).
class FontSize
{
  public:
    explicit FontSize(float size);
    ~FontSize();
    FontSize(const FontSize &) = delete;
    FontSize &operator=(const FontSize &) = delete;

  private:
    ImFont *m_font = nullptr;
    float m_scale = 1.0f;
};

/// Installs the size the loaded font is drawn at by default.
void SetBaseTextSize(float size);

} // namespace gui::ui
