// The small pieces every screen of the editor is made of: clickable cards,
// badges, the title and icon of a bag or storage value, and the copy-count
// controls of one list position.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace editor
{
struct VqSaveSlot;
}

namespace gui::widgets
{

// [SECTION] Cards

struct CardLook {
    float outline_width = 1.0f;
    ImU32 outline = 0;
    ImU32 fill = 0;
};

/// The look of a card, first match wins: selected, hovered in the previous
/// frame, idle (a highlight is faded to 45 % when idle).
CardLook CardLookFor(bool selected, bool hovered_before, std::optional<ImU32> highlight);
/// Each of the four premultiplied channels times 0.45, rounded to nearest.
ImU32 Fade45(ImU32 colour);
/// The width of a card's content in a region this wide.
float CardContentWidth(float available);

struct CardResult {
    bool clicked = false; // primary click this frame
    bool hovered = false;
};

/// A framed, clickable card; `content` draws its inside, once, during the
/// call. `key` and `index` make its identity within the current region.
CardResult InteractiveCard(std::string_view key, int index, bool selected,
                           std::optional<ImU32> highlight, const std::function<void()> &content);

/// The right edge text inside the current card may reach (ellipsis past it).
float CardTextLimit();

/// A small filled label.
void Badge(std::string_view text, ImU32 fill, ImU32 text_colour);
/// The width a badge of this text takes.
float BadgeWidth(std::string_view text);

// [SECTION] List values

struct ValueView {
    std::string title;
    std::string subtitle;
    std::string_view icon;
    ImU32 tint = 0;
};

/// How one bag or storage value (an `ItemId`) is shown.
ValueView SlotValueIconAndTitle(const editor::VqSaveSlot &slot, int16_t value);

/// The copy-count controls of one position of a list (0 bag, 1 storage,
/// 2 vault); may change the slot.
void RenderStackControls(editor::VqSaveSlot &slot, uint8_t list, size_t position);

} // namespace gui::widgets
