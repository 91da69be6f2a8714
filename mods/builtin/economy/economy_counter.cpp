// The Junk counter: "Junk" and the balance in the bag's header row, in a
// frame of their own from the bag list's left edge to the header, the
// digits right-aligned against the header.
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "mods/builtin/economy/economy_extras.h"
#include "mods/builtin/economy/economy_loot.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"

enum {
    MIN_ROOM = 98, // the least room from the list's edge to the header
    LABEL_DX = 10, // the label's place in the frame
    LABEL_DY = 2,
    DIGITS_DY = 6,     // the digits' line, as the game's own count
    DIGITS_RIGHT = 18, // room kept after the last digit
    FRAME_GAP = 8,     // the frame ends this far before the header
    SCROLL_DY = 16,    // one bag row
};

static const uint32_t MAX_SHOWN = 99999;

int g_vq_junk_counter = 1;

static int digit_count(uint32_t v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        n++;
    }
    return n;
}

static int vq_draw_junk(void *payload, void *)
{
    MenuWidgetNode *header = static_cast<MenuWidgetNode *>(payload);
    if (header == nullptr || header->kind != MENU_WIDGET_WINDOW || !g_vq_junk_counter ||
        !vq_game_loaded() || !vq_loot_enabled())
        return 0;
    const MenuWidgetNode *list = static_cast<const MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, MENU_BAG_ID));
    if (list == nullptr || list->parent == nullptr) return 0;
    const int left = list->parent->x + list->x; // the list's left edge on the screen
    const int right = header->x;
    if (right - left < MIN_ROOM) return 0;
    // While the list is still sliding onto its last row (the case in which
    // the game moves the header with the list), the counter sits a row lower.
    const MenuWidgetList &l = list->list;
    int y = header->y;
    if (l.scroll_offset != 0 && l.first_visible_row + l.visible_rows == l.total_rows)
        y += SCROLL_DY;

    Draw_StatePush();
    const int32_t dimmed = g_DrawTextDimmed;
    Draw_SetTextDimmed(0);

    uint8_t label[32];
    Draw_SetCursor(left + LABEL_DX, y + LABEL_DY);
    Draw_PrintRawText(vq_tr_ascii(label, sizeof label, "Junk"));

    const uint32_t balance = vq_loot_junk();
    const uint32_t shown = balance > MAX_SHOWN ? MAX_SHOWN : balance;
    const int n = digit_count(shown);
    uint32_t place = 1;
    for (int i = 1; i < n; i++)
        place *= 10;
    int x = right - DRAW_DIGIT_W * n - DIGITS_RIGHT;
    for (; place > 0; place /= 10, x += DRAW_DIGIT_W) {
        Draw_SetCursor(x, y + DIGITS_DY);
        Draw_EmitDigitSprite(int(shown / place % 10));
    }

    Draw_SetCursor(left, y);
    Draw_SetTextDimmed(header->window.dimmed);
    Draw_AllocColorGradient(right - left - FRAME_GAP, header->window.height, header->window.outline,
                            header->window.modal);

    Draw_SetTextDimmed(dimmed);
    Draw_StatePop();
    return 0;
}

int vq_junk_counter_register(const char *mod_id)
{
    vq_menu_register_toggle("Inventory", "Junk counter",
                            "Show Junk beside Quantity in Ezu's inventory.", &g_vq_junk_counter,
                            nullptr);
    return vq_hook_add(VQ_HOOK_AMMO_HEADER, vq_draw_junk, nullptr, 0, mod_id) < 0 ? -1 : 0;
}
