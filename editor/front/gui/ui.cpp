/*
 * Wraps ImGui's text, button, checkbox and text field calls so that captions contain only
 * characters the current font can draw. Captions pass through Drawable, which swaps or drops
 * characters, while Label keeps the original caption as the widget's identity. When a trace is
 * set, the widgets record their caption and rectangle in it, and Drawable records captions that
 * lost characters. The trace pointer is shared by the whole file, and Trace must directly follow
 * the item it describes. FontSize changes the text size for one scope, and WrapRow breaks a line
 * of widgets before they pass the right edge.
 */
#include "editor/front/gui/ui.h"

#include <algorithm>

#include "editor/front/gui/pictographs.h"

namespace gui::ui
{

namespace
{

// Borrowed, not owned: the object must live until SetTrace replaces it. Null turns tracing off.
ItemTrace *s_trace = nullptr;
float s_baseSize = 0.0f;

// Decodes one UTF-8 sequence; malformed bytes come back as U+FFFD.
uint32_t NextCodePoint(std::string_view text, size_t &i)
{
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    // The top bits of the first byte give the sequence length. A continuation byte in first place,
    // or a lead of 0xF8 and above, gives 0 and is treated as malformed.
    size_t length = lead < 0x80         ? 1
                    : (lead >> 5) == 6  ? 2
                    : (lead >> 4) == 14 ? 3
                    : (lead >> 3) == 30 ? 4
                                        : 0;
    if (length == 0 || i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte. For the bytes C3 A9 it is 0x1F, leaving 3,
    // and the loop then makes 3 << 6 | 0x29 = 0xE9.
    uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Skips just the lead byte, so decoding resumes at the next byte and a valid character
            // after a broken sequence is not lost.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return cp;
}

} // namespace

ImVec4 ToVec4(ImU32 colour)
{
    return ImGui::ColorConvertU32ToFloat4(colour);
}

std::string Drawable(std::string_view caption)
{
    const ImFont *font = ImGui::GetFont();
    std::string out;
    bool dropped = false;
    for (size_t i = 0; i < caption.size();) {
        const size_t start = i;
        const uint32_t cp = NextCodePoint(caption, i);
        const uint32_t drawn = pictographs::AtlasCodePoint(cp);
        // Beyond 16-bit characters, malformed, or missing from the atlas.
        if (drawn > 0xFFFF || cp == 0xFFFD ||
            (drawn >= 0x20 && font && !font->FindGlyphNoFallback(static_cast<ImWchar>(drawn)))) {
            dropped = true;
            continue;
        }
        // An unchanged character keeps its original bytes; a replaced one is encoded again from
        // its new code point.
        if (drawn == cp) {
            out.append(caption.substr(start, i - start));
        } else {
            char utf8[5];
            out += ImTextCharToUtf8(utf8, drawn);
        }
    }
    if (dropped && s_trace) s_trace->dropped.emplace(caption);
    // Dropping a leading pictograph leaves the space that followed it, so " Clear" becomes
    // "Clear". A caption with nothing but spaces left comes back empty.
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string Label(std::string_view caption)
{
    // ImGui hashes only from "###" on, so the identity rests on the full caption and does not
    // depend on which glyphs the font has.
    return Drawable(caption) + "###" + std::string(caption);
}

const TracedItem *ItemTrace::Find(std::string_view label) const
{
    // Searches from the end, so the item traced last wins when a label occurs more than once.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->label == label) return &*it;
    return nullptr;
}

void SetTrace(ItemTrace *trace)
{
    s_trace = trace;
}

void Trace(std::string_view label, bool enabled)
{
    if (!s_trace) return;
    s_trace->items.push_back(
        {std::string(label), ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()), enabled});
}

void SetBaseTextSize(float size)
{
    s_baseSize = size;
    ImFont *font = ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
    if (font && size > 0.0f) font->Scale = size / font->FontSize;
}

FontSize::FontSize(float size)
{
    if (size <= 0.0f) return;
    m_font = ImGui::GetFont();
    m_scale = m_font->Scale;
    // PushFont works out the text size from the scale at that moment, so the scale is set just for
    // the call: size 14 on a 20-point font needs 0.7.
    m_font->Scale = size / m_font->FontSize;
    ImGui::PushFont(m_font);
    m_font->Scale = m_scale; // only the pushed size changes
}

FontSize::~FontSize()
{
    // Pops only what the constructor pushed. Font sizes must end in reverse order of their start,
    // which nested scopes ensure.
    if (m_font) ImGui::PopFont();
}

void Text(std::string_view text, float size, ImU32 colour)
{
    FontSize scaled(size);
    const std::string shown = Drawable(text);
    if (colour) ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // Takes the text as it is, so a percent sign in a save's data is not read as a format.
    ImGui::TextUnformatted(shown.c_str());
    if (colour) ImGui::PopStyleColor();
}

void Strong(std::string_view text, float size, ImU32 colour)
{
    Text(text, size, colour ? colour : Rgb(255, 255, 255));
}

void TextEllipsis(std::string_view text, float max_width, float size, ImU32 colour)
{
    FontSize scaled(size);
    const std::string shown = Drawable(text);
    const ImVec2 textSize = ImGui::CalcTextSize(shown.c_str());
    const float width = std::min(textSize.x, std::max(max_width, 1.0f));
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // Reserves the space in the layout, as the text itself goes straight to the draw list and
    // would not move the cursor.
    ImGui::Dummy(ImVec2(width, textSize.y));
    if (colour) ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), pos,
                              ImVec2(pos.x + width, pos.y + textSize.y), pos.x + width,
                              pos.x + width, shown.c_str(), nullptr, &textSize);
    if (colour) ImGui::PopStyleColor();
}

bool Button(std::string_view caption, bool enabled, ImVec2 size)
{
    if (!enabled) ImGui::BeginDisabled();
    const bool clicked = ImGui::Button(Label(caption).c_str(), size);
    if (!enabled) ImGui::EndDisabled();
    Trace(caption, enabled);
    return clicked && enabled;
}

bool Checkbox(std::string_view caption, bool *value)
{
    const bool toggled = ImGui::Checkbox(Label(caption).c_str(), value);
    Trace(caption);
    return toggled;
}

bool TextField(const char *id, std::string &text)
{
    char buffer[256] = {};
    // The zeroed buffer supplies the terminator that copy does not write. The field holds at most
    // 255 bytes, and the string is replaced only after an edit.
    text.copy(buffer, sizeof buffer - 1);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, kBarFill);
    const bool changed = ImGui::InputText(id, buffer, sizeof buffer);
    ImGui::PopStyleColor();
    Trace(id);
    if (changed) text = buffer;
    return changed;
}

float ButtonWidth(std::string_view caption)
{
    return ImGui::CalcTextSize(Drawable(caption).c_str()).x + ImGui::GetStyle().FramePadding.x * 2;
}

void VerticalSeparator()
{
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
}

void Tooltip(std::string_view text)
{
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", Drawable(text).c_str());
}

void WrapRow::Next(float width)
{
    if (m_first) {
        m_first = false;
        return;
    }
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    // Compares where the next item would end with the right edge of the content. After an item
    // ending at 300 with spacing 8 and an edge at 420, a width of 100 stays on the line and 120
    // wraps. It reads the previous item's rectangle, so Next must come before the new item is
    // drawn.
    if (ImGui::GetItemRectMax().x + spacing + width <= right) ImGui::SameLine();
}

} // namespace gui::ui
