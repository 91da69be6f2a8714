/*
 * Turns values of the save into titles, icons and controls, and draws the framed cards and badges
 * that hold them. InteractiveCard runs its content first, measures it, and then paints the frame
 * behind it, choosing its look from the hover state stored a frame earlier. While the content
 * runs, its right edge lies on a stack that CardTextLimit reads. SlotValueIconAndTitle sorts a
 * value by number range and takes its text from the equipment records, the item table or the
 * reserve counts. RenderStackControls changes the slot through the slot's own methods and prints a
 * refusal beside the control.
 */
#include "editor/front/gui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "editor/core/save_slot.h"
#include "editor/core/stacks.h"
#include "editor/core/tables.h"
#include "editor/front/gui/ui.h"

namespace gui::widgets
{

using editor::EquipmentRecord;
using editor::ItemCategory;
using ui::Rgb;

namespace
{

// Right edges that text inside the cards being drawn may reach.
std::vector<float> s_textLimits;

// Pads with zeros to at least `digits` and prints a wider value in full: Hex(5, 2) gives "05",
// Hex(0x1FF, 2) gives "1FF".
std::string Hex(unsigned value, int digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
    return buffer;
}

// The toolkit blends straight alpha; a faded outline is premultiplied.
ImU32 Straight(ImU32 premultiplied)
{
    const unsigned a = (premultiplied >> IM_COL32_A_SHIFT) & 0xFF;
    // Alpha 0 would divide by zero below, and at alpha 255 both forms are equal, so neither is
    // converted.
    if (a == 0 || a == 255) return premultiplied;
    const auto channel = [&](int shift) {
        const unsigned c = (premultiplied >> shift) & 0xFF;
        // Adding a / 2 rounds to nearest: a channel of 90 at alpha 115 gives (22950 + 57) / 115 =
        // 200. The cap holds a channel that is larger than its alpha at 255.
        return std::min(255u, (c * 255 + a / 2) / a);
    };
    return IM_COL32(channel(IM_COL32_R_SHIFT), channel(IM_COL32_G_SHIFT), channel(IM_COL32_B_SHIFT),
                    a);
}

} // namespace

// [SECTION] Cards

ImU32 Fade45(ImU32 colour)
{
    // An opaque colour is its own premultiplied form.
    ImU32 out = 0;
    for (int shift : {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT, IM_COL32_A_SHIFT}) {
        const unsigned c = (colour >> shift) & 0xFF;
        // 255 becomes 114.75, then 115.25 with the half added, and is cut to 115. Alpha is scaled
        // too, so an opaque colour comes out with alpha 115.
        const unsigned faded = std::min(255u, static_cast<unsigned>(c * 0.45f + 0.5f));
        out |= faded << shift;
    }
    return out;
}

CardLook CardLookFor(bool selected, bool hovered_before, std::optional<ImU32> highlight)
{
    if (selected) return {1.8f, highlight.value_or(Rgb(95, 230, 150)), Rgb(28, 64, 45)};
    if (hovered_before) return {1.0f, highlight.value_or(Rgb(70, 130, 95)), Rgb(30, 46, 38)};
    // The faded highlight is premultiplied, while the looks above pass the highlight on as given.
    // Straight leaves opaque colours alone, so the card can send every outline through it.
    return {1.0f, highlight ? Fade45(*highlight) : Rgb(42, 62, 52), Rgb(22, 32, 27)};
}

float CardContentWidth(float available)
{
    // The 20 is the 10 points of inset on each side. A region of 300 gives 280; at 60 or less the
    // width stays at 40.
    return std::max(std::max(available, 60.0f) - 20.0f, 40.0f);
}

float CardTextLimit()
{
    // A screen x position: the innermost card's edge while its content runs, otherwise the
    // window's content edge, which is window-relative and so needs the window position added.
    return s_textLimits.empty() ? ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x
                                : s_textLimits.back();
}

// The hit test comes after the content, so a button inside the card has already claimed the
// pointer and a click on it does not also click the card.
CardResult InteractiveCard(std::string_view key, int index, bool selected,
                           std::optional<ImU32> highlight, const std::function<void()> &content)
{
    // The key is passed as a begin and end pair because a string_view need not end in a null. Both
    // ids are popped before the content runs, so widgets with equal labels in two cards need an id
    // pushed by the content itself.
    ImGui::PushID(key.data(), key.data() + key.size());
    ImGui::PushID(index);
    const ImGuiID id = ImGui::GetID("card");
    ImGui::PopID();
    ImGui::PopID();
    ImGuiStorage *storage = ImGui::GetStateStorage();
    // The look is needed before the hit test because its outline width sets the insets, so hover
    // comes from the last frame and is false the first time.
    const CardLook look = CardLookFor(selected, storage->GetBool(id, false), highlight);

    const float w = CardContentWidth(ImGui::GetContentRegionAvail().x);
    const ImVec2 inset(10.0f + look.outline_width, 7.0f + look.outline_width);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImDrawList *draw = ImGui::GetWindowDrawList();
    // Content goes to channel 1 now and the frame to channel 0 once the height is known; merging
    // puts the frame underneath. The content must not split this draw list again, as splits do not
    // nest.
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    const ImVec2 inner(start.x + inset.x, start.y + inset.y);
    ImGui::SetCursorScreenPos(inner);
    // Limits the content's width; the 10000 leaves the still unknown height open. Passing true
    // intersects with the current clip, so a card stays inside its scrolled panel.
    ImGui::PushClipRect(inner, ImVec2(inner.x + w, inner.y + 10000.0f), true);
    s_textLimits.push_back(inner.x + w);
    ImGui::BeginGroup();
    ImGui::PushItemWidth(w);
    content();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    s_textLimits.pop_back();
    ImGui::PopClipRect();
    // Reads the rectangle of the group just ended, so no other item may be submitted in between.
    const float bottom = std::max(ImGui::GetItemRectMax().y, inner.y);
    const ImRect frame(start, ImVec2(inner.x + w + inset.x, bottom + inset.y));

    draw->ChannelsSetCurrent(0);
    draw->AddRectFilled(frame.Min, frame.Max, look.fill, 7.0f);
    const float half = look.outline_width * 0.5f;
    // A stroke is centred on its path, so moving it in by half its width, 0.9 for a selected card,
    // keeps it within the frame.
    draw->AddRect(ImVec2(frame.Min.x + half, frame.Min.y + half),
                  ImVec2(frame.Max.x - half, frame.Max.y - half), Straight(look.outline), 7.0f, 0,
                  look.outline_width);
    draw->ChannelsMerge();

    // The content moved the cursor, so it returns to the start and then advances by the whole
    // frame, insets included.
    ImGui::SetCursorScreenPos(start);
    ImGui::ItemSize(frame.GetSize());
    CardResult result;
    // Fails when the frame is clipped away; the result then stays false and the stored hover is
    // cleared below.
    if (ImGui::ItemAdd(frame, id)) {
        bool held = false;
        result.clicked = ImGui::ButtonBehavior(frame, id, &result.hovered, &held);
    }
    storage->SetBool(id, result.hovered);
    if (result.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ui::Trace(std::string(key) + "#" + std::to_string(index));
    return result;
}

// Padding is 6 points on each side and 2 above and below. Draw list calls take no layout space, so
// the Dummy claims it. BadgeWidth repeats the text size and the 12, and the two must change
// together.
void Badge(std::string_view text, ImU32 fill, ImU32 text_colour)
{
    ui::FontSize small(ui::kSmallText);
    const std::string shown = ui::Drawable(text);
    const ImVec2 size = ImGui::CalcTextSize(shown.c_str());
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 max(pos.x + size.x + 12.0f, pos.y + size.y + 4.0f);
    ImDrawList *draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(pos, max, fill, 4.0f);
    draw->AddText(ImVec2(pos.x + 6.0f, pos.y + 2.0f), text_colour, shown.c_str());
    ImGui::Dummy(ImVec2(max.x - pos.x, max.y - pos.y));
}

float BadgeWidth(std::string_view text)
{
    ui::FontSize small(ui::kSmallText);
    return ImGui::CalcTextSize(ui::Drawable(text).c_str()).x + 12.0f;
}

// [SECTION] List values

namespace
{

ValueView EquipmentView(const editor::VqSaveSlot &slot, int n)
{
    const bool exists = static_cast<size_t>(n) < slot.equipment.size();
    const EquipmentRecord *record = exists ? &slot.equipment[n] : nullptr;
    // A position past the end and a record without an icon or item id look the same here. Value
    // 266 arrives as n = 10 and shows "E#0A".
    if (!record || record->icon_id == 0 || record->item_id == 0)
        return {"Unlinked Gear (E#" + Hex(n, 2) + ")", "Inactive equipment record", "❓",
                ui::kAmber};

    const editor::ItemMetadata &item = editor::tables::item_metadata(record->item_id);
    // Either sign is enough, so a record whose kind and item category disagree is still shown with
    // armor figures.
    const bool armor =
        record->kind == EquipmentRecord::kArmorKind || item.category == ItemCategory::Armor;
    std::string title = item.name + ((record->flags & 0x10) ? " ★" : "");
    int stat[3];
    for (int k = 0; k < 3; ++k)
        stat[k] = record->base_stats[k] + record->bonus_stats[k];
    int mods = 0;
    // Reads at most ten entries, whatever tail_count says. An entry counts when its low five bits
    // are not all zero, so 0xE0 is skipped.
    const size_t counted = std::min<size_t>(record->tail_count, 10);
    for (size_t k = 0; k < counted; ++k)
        if (record->tail_data[k] & 0x1F) ++mods;
    char subtitle[160];
    if (armor) {
        std::snprintf(subtitle, sizeof subtitle, "Def %d • VQ %d • Crit %d  (Mods %d/%d)", stat[0],
                      stat[1], stat[2], mods, record->tail_count);
        return {title, subtitle, "🛡", ui::kBlue};
    }
    std::snprintf(subtitle, sizeof subtitle, "Atk %d • Rng %d • Bul %d • Ammo %d (Mods %d/%d)",
                  stat[0], stat[1], stat[2], record->ammo, mods, record->tail_count);
    return {title, subtitle, "🔫", ui::kAccent};
}

struct CategoryLook {
    std::string_view icon;
    ImU32 tint;
};

CategoryLook LookOf(ItemCategory category)
{
    switch (category) {
    case ItemCategory::Ammo:
    case ItemCategory::Crate:
        return {"弹", ui::kAmber};
    case ItemCategory::Consumable:
        return {"💊", Rgb(130, 235, 165)};
    case ItemCategory::StatUpgrade:
    case ItemCategory::Tool:
        return {"🔧", ui::kBlue};
    case ItemCategory::KeyItem:
        return {"🔑", ui::kAmber};
    case ItemCategory::TradingCard:
        return {"🃏", Rgb(215, 165, 250)};
    case ItemCategory::VantorEnergy:
        return {"🧬", ui::kAccent};
    default: // the equipment categories, Empty and anything else
        return {"📦", Rgb(255, 255, 255)};
    }
}

} // namespace

// The test for zero and below must come first, because the item range checks just its upper end
// before the cast to uint8_t.
ValueView SlotValueIconAndTitle(const editor::VqSaveSlot &slot, int16_t value)
{
    if (value <= 0) return {"Empty Slot", "Click to place an item or weapon", "·", ui::kMuted};
    // 256 is equipment position 0 and 383 is position 127.
    if (value >= 256 && value <= 383) return EquipmentView(slot, value - 256);
    if (value <= 255) {
        const editor::ItemMetadata &item =
            editor::tables::item_metadata(static_cast<uint8_t>(value));
        const CategoryLook look = LookOf(item.category);
        return {item.name, item.description, look.icon, look.tint};
    }
    // 512 to 514 read the count at value minus 512. The rest show their code: 517 gives "Special
    // Reserve #5" and "Raw code 0x205".
    if (value >= 512 && value <= 520) {
        const auto &counts = slot.category_counts;
        switch (value) {
        case 512:
            return {"9mm Bullets Pool", "Reserve: " + std::to_string(counts[0]) + " rounds", "弹",
                    ui::kAmber};
        case 513:
            return {"Rockets Pool", "Reserve: " + std::to_string(counts[1]) + " rockets", "弹",
                    ui::kAmber};
        case 514:
            return {"DNA Bullets Pool", "Reserve: " + std::to_string(counts[2]) + " rounds", "弹",
                    ui::kAmber};
        default:
            return {"Special Reserve #" + std::to_string(value - 512),
                    "Raw code 0x" + Hex(value, 3), "弹", ui::kAmber};
        }
    }
    // Reached by 384 to 511 and by values above 520; 400 shows as "Code 0x0190".
    return {"Code 0x" + Hex(static_cast<uint16_t>(value), 4), "Special value", "📦", ui::kMuted};
}

void RenderStackControls(editor::VqSaveSlot &slot, uint8_t list, size_t position)
{
    const editor::Result<uint8_t> quantity = slot.stack_quantity(list, position);
    if (!quantity) {
        ui::Text(quantity.error().full(), 0.0f, ui::kFailureText);
        return;
    }
    const int q = *quantity;
    if (q == 0) return;

    // The early returns lie above these three pushes, so every path that pushes also reaches the
    // three pops. List and position keep the controls of different entries apart.
    ImGui::PushID("stack");
    ImGui::PushID(list);
    ImGui::PushID(static_cast<int>(position));
    ui::Text("Copies in this slot: " + std::to_string(q));
    const editor::Result<editor::stacks::Counts> counts = editor::stacks::read(slot);
    // Without readable, present counts the quantity stays plain text.
    if (counts && counts->present) {
        ImGui::SameLine();
        // The drag edits a local copy, and the slot is asked when it differs. The range of 1 to 99
        // fits the uint8_t cast and keeps a drag from emptying the position.
        int copy = q;
        ImGui::SetNextItemWidth(120.0f);
        ImGui::DragInt("##copies", &copy, 0.25f, 1, 99, "%d", ImGuiSliderFlags_AlwaysClamp);
        ui::Trace("copies");
        if (copy != q) {
            if (editor::Status s =
                    slot.set_stack_quantity(list, position, static_cast<uint8_t>(copy));
                !s) {
                ImGui::SameLine();
                ui::Text(s.error().full(), 0.0f, ui::kFailureText);
            }
        }
    }
    // Offered for bag positions holding an item value; equipment from 256 and the reserve pools
    // from 512 get no button.
    if (list == 0 && position < slot.inventory_items.size() &&
        slot.inventory_items[position] >= 1 && slot.inventory_items[position] <= 255) {
        if (ui::Button("Move whole stack to Diraz's item storage")) {
            if (editor::Status s = slot.move_inventory_slot(0, position, 1); !s) {
                ImGui::SameLine();
                ui::Text(s.error().full(), 0.0f, ui::kFailureText);
            }
        }
    }
    ImGui::PopID();
    ImGui::PopID();
    ImGui::PopID();
}

} // namespace gui::widgets
