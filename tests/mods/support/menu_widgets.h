// The game's menu widgets for tests that open real menus: the pool, the
// focus and the list layouts are set aside and put back afterwards.
#pragma once

#include <stdint.h>
#include <string.h>

#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/runtime/loading/resident.h"

#include <vq/bytes_le.h>

class Widgets
{
  public:
    Widgets()
    {
        memcpy(pool_, g_MenuWidgetNodePool, sizeof pool_);
        free_ = g_MenuWidgetFreeListHead;
        live_ = g_MenuWidgetActiveListHead;
        focus_ = g_MenuWidgetCurrentNode;
        memcpy(grids_, g_MenuWidgetGridDescriptors, sizeof grids_);
        callback_ = g_MenuConfirmCallback;
        memcpy(label_, g_MenuItemLabelBuffer, sizeof label_);
        MenuWidget_InitPool();
    }
    ~Widgets()
    {
        memcpy(g_MenuWidgetNodePool, pool_, sizeof pool_);
        g_MenuWidgetFreeListHead = free_;
        g_MenuWidgetActiveListHead = live_;
        g_MenuWidgetCurrentNode = focus_;
        memcpy(g_MenuWidgetGridDescriptors, grids_, sizeof grids_);
        g_MenuConfirmCallback = callback_;
        memcpy(g_MenuItemLabelBuffer, label_, sizeof label_);
    }
    /// A list layout: columns, visible rows and rows.
    static void grid(int id, int columns, int visible, int total)
    {
        const int32_t fields[8] = {0, 0, columns, visible, total, 100, 16, 0};
        for (int i = 0; i < 8; i++)
            vq::WriteU32(g_MenuWidgetGridDescriptors[id].bytes + 4 * i, uint32_t(fields[i]));
    }
    static MenuWidgetNode *focus()
    {
        return static_cast<MenuWidgetNode *>(g_MenuWidgetCurrentNode);
    }
    /// Input offered as the menu's input pass does: to the focused widget,
    /// then up its parents until a step takes it.
    static void press(uint32_t events)
    {
        for (MenuWidgetNode *n = focus(); n != nullptr; n = n->parent) {
            if (n->step == nullptr) continue;
            if (n->step(n, events) || !MenuWidget_IsLive(n)) return;
        }
    }

  private:
    MenuWidgetNode pool_[MENU_WIDGET_POOL];
    MenuWidgetNode *free_, *live_;
    void *focus_;
    MenuWidgetGridDescriptor grids_[65];
    void (*callback_)(MenuWidgetNode *, int);
    uint8_t label_[sizeof g_MenuItemLabelBuffer];
};
