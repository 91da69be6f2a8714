// The mods' screens through the game's own draw pass: each window of a screen
// (its frame, its panels, the yes/no box) is drawn once a pass, at its own
// place on the screen, as the game's windows are, whatever window the screen
// was opened from.
#include <stdint.h>

#include <vector>

#include <gtest/gtest.h>

#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "support/draw2d_support.h"
#include "support/field_game.h"
#include "support/menu_widgets.h"

namespace
{

struct At {
    int x, y;
    bool operator==(const At &o) const { return x == o.x && y == o.y; }
};
std::vector<At> s_list, s_panel, s_options;

void ListDraw(MenuWidgetNode *)
{
    s_list.push_back({g_TextCursorX, g_TextCursorY});
}
void PanelDraw(MenuWidgetNode *)
{
    s_panel.push_back({g_TextCursorX, g_TextCursorY});
}
int NoInput(MenuWidgetNode *, uint32_t)
{
    return 0;
}

class ScreenWindows : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        s_list.clear();
        s_panel.clear();
        Widgets::grid(32, 1, 4, 4);
        Widgets::grid(41, 2, 1, 2); // yes / no
    }
    // One pass of the game's menu drawing into a test arena.
    static void DrawPass()
    {
        uint8_t *const base = g_DrawPacketArenaBase, *const cursor = g_DrawPacketCursor;
        PrimTag *const entry = g_DrawOrderingTableEntry;
        d2dtest::SelectArena();
        MenuWidget_UpdateAndDraw();
        g_DrawPacketArenaBase = base, g_DrawPacketCursor = cursor;
        g_DrawOrderingTableEntry = entry;
    }
    Widgets widgets_;
};

TEST_F(ScreenWindows, EachWindowOfAScreenIsDrawnOnceAtItsOwnPlace)
{
    // The item menu's window and list, as the game opens them.
    MenuWidgetNode *menu = MenuWidget_CreateSimpleNode(11, nullptr, nullptr, 0);
    ASSERT_NE(menu, nullptr);
    menu->x = 40, menu->y = 50;
    MenuWidgetNode *items = MenuWidget_CreateNode(11, menu, menu);
    ASSERT_NE(items, nullptr);
    items->x = 6, items->y = 7;
    MenuWidget_SetCurrentNode(items);

    VqScreen screen;
    ASSERT_EQ(vq_screen_open(&screen, items, 170, 32, 142, 4, ListDraw, NoInput), 0);
    MenuWidgetNode *panel = vq_screen_panel(&screen, 30, 154, 136, 2, PanelDraw);
    ASSERT_NE(panel, nullptr);
    DrawPass();
    // Each list sits at its window's place plus the list's own offset.
    const At list_at = {170 + screen.list->x, 32 + screen.list->y};
    const At panel_at = {30 + panel->x, 154 + panel->y};
    EXPECT_EQ(s_list, std::vector<At>{list_at}) << "the screen's list, once";
    EXPECT_EQ(s_panel, std::vector<At>{panel_at}) << "the panel, once";

    // The yes/no box over the screen: its label once, at its own place.
    vq_confirm("Install effect?", 0, nullptr);
    MenuWidgetNode *box = Widgets::focus() != nullptr ? Widgets::focus()->parent : nullptr;
    ASSERT_NE(box, nullptr);
    s_list.clear();
    s_panel.clear();
    int boxes = 0;
    for (MenuWidgetNode *n = g_MenuWidgetActiveListHead; n != nullptr; n = n->next)
        boxes += n == box;
    EXPECT_EQ(boxes, 1);
    for (MenuWidgetNode *n : {menu, items, screen.frame, screen.list, panel})
        for (MenuWidgetNode *child : n->children)
            EXPECT_NE(child, box) << "the box is no other node's child";
    DrawPass();
    EXPECT_EQ(s_list, std::vector<At>{list_at}) << "the list, still once under the box";
    EXPECT_EQ(s_panel, std::vector<At>{panel_at});
    Widgets::press(MENU_EVENT_CANCEL); // the box answers no and closes
    EXPECT_FALSE(vq_confirm_open());
    vq_screen_close(&screen);
}

} // namespace
