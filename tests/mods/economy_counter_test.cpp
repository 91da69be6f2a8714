// The Junk counter in the bag's header row: the label at the bag list's left
// edge and the balance's digits right-aligned against the header, a row
// lower while the list scrolls onto its last row, and nothing at all with the
// economy or the toggle off or too little room before the header.
#include <algorithm>
#include <string>
#include <vector>

#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "mods/builtin/economy/economy_extras.h"
#include "mods/builtin/economy/economy_loot.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "support/draw2d_support.h"
#include "support/field_game.h"

namespace
{

constexpr int kBagX = 30, kListX = 8, kColumn = 136, kHeaderY = 90;
constexpr int kLeft = kBagX + kListX; // the list's left edge

// Builds a small menu by hand, a bag window followed by its list, and passes a separate header
// widget to the ammo header hook. The tests then read the resulting packets back from the drawing
// arena. The drawing globals are shared with other tests, so they are saved before and put back
// after.
class Counter : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        // The values fill Saved by position, so this order must match the order of its members.
        saved_ = {g_DrawPacketArenaBase,
                  g_DrawPacketCursor,
                  g_DrawOrderingTableEntry,
                  g_MenuWidgetActiveListHead,
                  g_TextCursorX,
                  g_TextCursorY,
                  g_DrawTextDimmed};
        bag_.kind = MENU_WIDGET_WINDOW, bag_.id = 1, bag_.x = kBagX, bag_.y = 8;
        // The list's x is relative to its parent, which puts its left edge on screen at 30 + 8 =
        // 38, the value of kLeft.
        list_.kind = MENU_WIDGET_LIST, list_.id = 1, list_.parent = &bag_, list_.x = kListX;
        list_.list.columns = 2, list_.list.column_width = kColumn;
        bag_.next = &list_;
        // Ten rows with four visible make 6 the highest first row; the scrolling cases depend on
        // that.
        list_.list.visible_rows = 4, list_.list.total_rows = 10;
        header_.kind = MENU_WIDGET_WINDOW, header_.id = 27, header_.window.width = 118;
        header_.y = kHeaderY, header_.window.height = 24;
        g_MenuWidgetActiveListHead = &bag_;
    }
    void TearDown() override
    {
        // The widget list head points into this fixture, so it must be restored before the object
        // goes away. The balance and the two switches are not saved but set to fixed values.
        g_DrawPacketArenaBase = saved_.base, g_DrawPacketCursor = saved_.cursor;
        g_DrawOrderingTableEntry = saved_.entry;
        g_MenuWidgetActiveListHead = saved_.widgets;
        g_TextCursorX = saved_.x, g_TextCursorY = saved_.y, g_DrawTextDimmed = saved_.dimmed;
        vq_loot_record()->balance = 0;
        g_vq_loot_enabled = 1;
        g_vq_junk_counter = 1;
        FieldGame::TearDown();
    }
    struct Digit {
        int x, y, value;
    };
    // The small digits drawn, left to right.
    static std::vector<Digit> digits()
    {
        std::vector<Digit> out;
        // Masking the low two bits accepts codes 0x2C to 0x2F. The exact digit size then separates
        // the digits from the label's letters. The value comes from the texture column: three
        // digit widths past the font's base is a 3.
        for (const d2dtest::Packet &p : d2dtest::Walk())
            if ((p.code & 0xFC) == 0x2C && p.x(1) - p.x(0) == DRAW_DIGIT_W &&
                p.y(2) - p.y(0) == DRAW_DIGIT_H)
                out.push_back({p.x(0), p.y(0), (p.u(0) - g_DrawDigitFontBaseTexU) / DRAW_DIGIT_W});
        // Sorted by x because the number is read as text from left to right, whatever order the
        // packets were walked in.
        std::sort(out.begin(), out.end(), [](const Digit &a, const Digit &b) { return a.x < b.x; });
        return out;
    }

    // The first letter's left edge (the menu font's letters), or -1.
    static int label_x()
    {
        int x = -1;
        // Keeps the smallest x among the quads that use the menu font's palette; -1 means no
        // letter was found.
        for (const d2dtest::Packet &p : d2dtest::Walk())
            if ((p.code & 0xFC) == 0x2C && p.clut() == DRAW_MENU_FONT_CLUT && (x < 0 || p.x(0) < x))
                x = p.x(0);
        return x;
    }

    MenuWidgetNode bag_{}, list_{}, header_{};

  private:
    struct Saved {
        uint8_t *base, *cursor;
        PrimTag *entry;
        MenuWidgetNode *widgets;
        int32_t x, y, dimmed;
    } saved_{};
};

TEST_F(Counter, TheBalanceIsRightAlignedOrNothingIsDrawn)
{
    struct Case {
        const char *name;
        uint32_t balance;
        int economy, toggle, header_x;
        const char *shown; // nullptr: nothing drawn
        int scroll_offset = 0, first_row = 0;
        int dy = 0; // below the header's y
    };
    // The header needs to start at least 98 pixels right of the list's edge: 136 draws, 135 does
    // not. A balance above 99999 shows as 99999. The counter drops 16 pixels only when the scroll
    // offset is non-zero and the first row is 6; either one alone leaves it in place.
    const Case cases[] = {
        {"nothing yet", 0, 1, 1, 196, "0"},
        {"the largest balance", 99999, 1, 1, 196, "99999"},
        {"more than can be held", 123456, 1, 1, 196, "99999"},
        {"just room enough", 407, 1, 1, kLeft + 98, "407"},
        {"a narrow header", 407, 1, 1, kLeft + 97, nullptr},
        {"a header at the list's edge", 407, 1, 1, kBagX, nullptr},
        {"the economy off", 407, 0, 1, 196, nullptr},
        {"the counter off", 407, 1, 0, 196, nullptr},
        {"scrolling onto the last row", 407, 1, 1, 196, "407", 8, 6, 16},
        {"scrolling onto another row", 407, 1, 1, 196, "407", 8, 5, 0},
        {"resting on the last row", 407, 1, 1, 196, "407", 0, 6, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty arena, as packets left from the previous one would be read as
        // its digits and would break the check for zero use.
        d2dtest::SelectArena();
        vq_loot_record()->balance = c.balance;
        g_vq_loot_enabled = c.economy;
        g_vq_junk_counter = c.toggle;
        header_.x = c.header_x;
        list_.list.scroll_offset = c.scroll_offset;
        list_.list.first_visible_row = c.first_row;
        // Sets a known cursor and dimming so the checks after the hook can tell that it leaves
        // both as it found them, drawn or not.
        Draw_SetCursor(header_.x, header_.y);
        Draw_SetTextDimmed(1);
        vq_hook_dispatch(VQ_HOOK_AMMO_HEADER, &header_);
        EXPECT_EQ(g_TextCursorX, header_.x);
        EXPECT_EQ(g_TextCursorY, header_.y);
        EXPECT_EQ(g_DrawTextDimmed, 1);
        if (c.shown == nullptr) {
            EXPECT_EQ(d2dtest::ArenaUsed(), 0);
            continue;
        }
        const std::vector<Digit> got = digits();
        std::string text;
        for (const Digit &d : got)
            text += char('0' + d.value);
        EXPECT_EQ(text, c.shown);
        EXPECT_EQ(label_x(), kLeft + 10);
        // A failed EXPECT does not stop the test, and calling front() on an empty vector is
        // undefined.
        if (got.empty()) continue;
        // The last digit ends 18 pixels before the header whatever the length: with the header at
        // 196, both "0" and "99999" end at 178.
        EXPECT_EQ(got.front().x, c.header_x - DRAW_DIGIT_W * int(got.size()) - 18);
        EXPECT_EQ(got.front().y, kHeaderY + c.dy + 6);
    }
}

TEST_F(Counter, WithoutTheBagListNothingIsDrawn)
{
    d2dtest::SelectArena();
    vq_loot_record()->balance = 5;
    header_.x = 196;
    // Balance and header position would allow drawing, so the missing widget list is what keeps
    // the arena empty.
    g_MenuWidgetActiveListHead = nullptr;
    vq_hook_dispatch(VQ_HOOK_AMMO_HEADER, &header_);
    EXPECT_EQ(d2dtest::ArenaUsed(), 0);
}

} // namespace
