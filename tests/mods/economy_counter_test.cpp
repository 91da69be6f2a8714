// The Junk counter in the bag's header: the label and the balance's digits
// right-aligned in a frame over the bag's right-hand column, and nothing at
// all with the economy or the toggle off or a header too narrow for it.
#include <algorithm>
#include <string>
#include <vector>

#include "game/gameplay/menu_widget.h"
#include "game/render/draw2d.h"
#include "mods/builtin/economy/economy_extras.h"
#include "mods/builtin/economy/economy_loot.h"
#include "mods/host/vq_hook.h"
#include "support/draw2d_support.h"
#include "support/field_game.h"

namespace
{

constexpr int kBagX = 30, kListX = 8, kColumn = 136, kHeaderY = 90;
constexpr int kLeft = kBagX + kListX + kColumn; // the right-hand column

class Counter : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        saved_ = {g_DrawPacketArenaBase,
                  g_DrawPacketCursor,
                  g_DrawOrderingTableEntry,
                  g_MenuWidgetActiveListHead,
                  g_TextCursorX,
                  g_TextCursorY,
                  g_DrawTextDimmed};
        bag_.kind = MENU_WIDGET_WINDOW, bag_.id = 1, bag_.x = kBagX, bag_.y = 8;
        list_.kind = MENU_WIDGET_LIST, list_.id = 1, list_.parent = &bag_, list_.x = kListX;
        list_.list.columns = 2, list_.list.column_width = kColumn;
        bag_.next = &list_;
        header_.kind = MENU_WIDGET_WINDOW, header_.id = 27, header_.x = kBagX;
        header_.y = kHeaderY, header_.window.height = 24;
        g_MenuWidgetActiveListHead = &bag_;
    }
    void TearDown() override
    {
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
        for (const d2dtest::Packet &p : d2dtest::Walk())
            if ((p.code & 0xFC) == 0x2C && p.x(1) - p.x(0) == DRAW_DIGIT_W &&
                p.y(2) - p.y(0) == DRAW_DIGIT_H)
                out.push_back({p.x(0), p.y(0), (p.u(0) - g_DrawDigitFontBaseTexU) / DRAW_DIGIT_W});
        std::sort(out.begin(), out.end(), [](const Digit &a, const Digit &b) { return a.x < b.x; });
        return out;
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
        int economy, toggle, header_width;
        const char *shown; // nullptr: nothing drawn
    };
    const Case cases[] = {
        {"nothing yet", 0, 1, 1, 284, "0"},
        {"the largest balance", 99999, 1, 1, 284, "99999"},
        {"more than can be held", 123456, 1, 1, 284, "99999"},
        {"just room enough", 407, 1, 1, kLeft + 98 - kBagX, "407"},
        {"a narrow header", 407, 1, 1, kLeft + 97 - kBagX, nullptr},
        {"the economy off", 407, 0, 1, 284, nullptr},
        {"the counter off", 407, 1, 0, 284, nullptr},
    };
    for (const Case &c : cases) {
        d2dtest::SelectArena();
        vq_loot_record()->balance = c.balance;
        g_vq_loot_enabled = c.economy;
        g_vq_junk_counter = c.toggle;
        header_.window.width = c.header_width;
        Draw_SetCursor(header_.x, header_.y);
        Draw_SetTextDimmed(1);
        vq_hook_dispatch(VQ_HOOK_AMMO_HEADER, &header_);
        EXPECT_EQ(g_TextCursorX, header_.x) << c.name;
        EXPECT_EQ(g_TextCursorY, header_.y) << c.name;
        EXPECT_EQ(g_DrawTextDimmed, 1) << c.name;
        if (c.shown == nullptr) {
            EXPECT_EQ(d2dtest::ArenaUsed(), 0) << c.name;
            continue;
        }
        const std::vector<Digit> got = digits();
        std::string text;
        for (const Digit &d : got)
            text += char('0' + d.value);
        EXPECT_EQ(text, c.shown) << c.name;
        if (got.empty()) continue;
        const int right = header_.x + c.header_width;
        EXPECT_EQ(got.front().x, right - DRAW_DIGIT_W * int(got.size()) - 18) << c.name;
        EXPECT_EQ(got.front().y, kHeaderY + 6) << c.name;
    }
}

TEST_F(Counter, WithoutTheBagListNothingIsDrawn)
{
    d2dtest::SelectArena();
    vq_loot_record()->balance = 5;
    header_.window.width = 284;
    g_MenuWidgetActiveListHead = nullptr;
    vq_hook_dispatch(VQ_HOOK_AMMO_HEADER, &header_);
    EXPECT_EQ(d2dtest::ArenaUsed(), 0);
}

} // namespace
