// The "Key Items" entry of the game's item menu: a list of the pocketed keys
// with their icons and names; the help line describes the key under the
// cursor.
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/qol/qol_keys.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"

// Draws the pocket as a game menu screen. Opening it sizes the list from the pocket's count, the
// row callback draws each key, the input callback closes the screen, and the help hook supplies
// text while the list is the current menu node. All of them work on this one screen object.
static VqScreen key_screen;
// Static, so a pointer into it is still valid after the help hook has returned.
static uint8_t s_text[64];

static void vq_key_row(MenuWidgetNode *, int i)
{
    // Item 0 means no key at this index, which is how the single row of an empty pocket gets its
    // message.
    const int item = vq_keys_item(i);
    if (item == 0) {
        Draw_SetTextDimmed(1);
        Draw_PrintRawText(vq_tr_ascii(s_text, sizeof s_text, "No key items"));
        Draw_SetTextDimmed(0);
        return;
    }
    Draw_StatePush();
    // Base items, bag equipment records and category records keep their
    // icon in byte 0.
    const uint8_t *data = Inv_LookupData(item);
    const int icon = data != nullptr ? data[ITEM_ICON] : 0;
    // Icon numbers start at 1, with 0 for none. The cursor moves on either way, so the names line
    // up.
    if (icon != 0) Draw_AllocSprite(icon - 1);
    Draw_OffsetCursor(18, 0);
    if (const uint8_t *name = Text_LookupTable8(item - 1)) Draw_PrintRawText(name);
    Draw_StatePop();
}

static void vq_draw_list(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, vq_key_row);
}

static int vq_input(MenuWidgetNode *widget, uint32_t flags)
{
    if ((flags & 0x10040u) == 0 || widget != key_screen.frame) return 0;
    vq_screen_close(&key_screen);
    Menu_PlayCancelSound();
    return 1;
}

static void vq_open(MenuWidgetNode *parent)
{
    // A nonzero result means the screen didn't open, so there is no list to give rows to.
    if (vq_screen_open_game(&key_screen, parent, 8, vq_draw_list, vq_input) != 0) return;
    const int count = vq_keys_count();
    // An empty pocket still gets one row, for the message.
    vq_screen_rows(&key_screen, count > 1 ? count : 1, 0);
}

static int vq_on_help_text(void *payload, void *)
{
    const uint8_t **text = static_cast<const uint8_t **>(payload);
    // The null test matters when no node is current: two null pointers would compare equal and the
    // index would be asked of no list.
    if (text == nullptr || key_screen.list == nullptr ||
        g_MenuWidgetCurrentNode != static_cast<void *>(key_screen.list))
        return 0;
    const int item = vq_keys_item(MenuWidget_GridCellIndex(key_screen.list));
    if (item != 0)
        *text = Text_LookupTableC(item - 1);
    else
        *text = vq_tr_ascii(s_text, sizeof s_text, "The key item pocket is empty");
    return 0;
}

static const VqMainMenuEntry s_row = {"Key Items", 200, vq_keys_enabled, vq_open, nullptr};

int vq_key_menu_register(const char *owner)
{
    vq_main_menu_add(&s_row, 20);
    return vq_hook_add(VQ_HOOK_HELP_TEXT, vq_on_help_text, nullptr, 100, owner);
}
