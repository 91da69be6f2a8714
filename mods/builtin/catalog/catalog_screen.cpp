// The "Mod Catalog" screen of the game's item menu: a side selector, the
// equipped item's stats, its mod slots, the board of effects and a detail
// panel; a change is reviewed and confirmed in the game's yes/no box and
// applied only when nothing moved in between. Also the effect icons with
// the economy badges and the help line of armor economy effects.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/catalog/catalog.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

// Indexes into s_panel. The board is not among them: it is the screen's own list, s_screen.list,
// so a check of the whole screen covers five nodes. Selector, slots and board all take input
// through cat_input, while stats and detail are only drawn. The focus moves selector, slots,
// board; confirming on the board starts cat_review, confirming again opens the yes/no box, and
// cat_answer applies or drops the change.
enum { PANEL_SELECTOR, PANEL_SLOTS, PANEL_STATS, PANEL_DETAIL, PANELS };
// WIDGETS_MAX bounds the widgets already active when the screen opens; see open_widgets.
enum { ROW_HEIGHT = 14, WIDGETS_MAX = 10 };

// Cursor row and first visible row of the slots and the board, kept for one side so that switching
// sides or reopening the screen returns to the same place.
struct CatCursor {
    int slot, slot_top, board, board_top;
};

static VqScreen s_screen;
static MenuWidgetNode *s_panel[PANELS];
// Indexed by s_side. The code relies on VQ_CAT_GUN being 0 and VQ_CAT_ARMOR being 1, as 1 - s_side
// and the label tables do too.
static CatCursor s_cursor[2];
static int s_side;
static int s_review;
// Effects the reviewed change takes away, allocated by cat_review and owned here until end_review
// frees it.
static uint32_t *s_review_list;
static int s_review_count;
// Set while a review waits for its answer. cat_answer clears it first, so a second answer, or one
// arriving after end_review, does nothing.
static int s_pending;
// The s_rv_ values are a snapshot taken when the review starts. Drawing and applying use them, and
// cat_answer compares record, balance and price with the live values before it changes anything.
static int s_rv_side, s_rv_slot;
static uint32_t s_rv_effect, s_rv_price, s_rv_balance;
static uint8_t s_rv_record[VQ_REC_SIZE];
// Result or error for the help line; an empty string lets cat_help choose its usual text. focus()
// clears it, so it has to be set after a focus change or saved across it.
static char s_status[96];

/* ---- texts ---- */

static const char *const kProblems[11] = {
    "Cannot do that now",       "Load a game first",          "Junk economy is off",
    "Equip it first",           "This item has no mod slots", "Effect not unlocked",
    "Already in this slot",     "Bag effects are protected",  "Not enough Junk",
    "Needs a Tool or Tool Kit", "This slot is empty"};

// Codes 1 to 10 pick their own text; 0, negative and larger codes fall back to the first entry, so
// the index stays inside the table.
const char *vq_catalog_view_problem(int code)
{
    return vq_l10n_ui(kProblems[code >= 1 && code <= 10 ? code : 0]);
}

// Prints text in game letters, cut to width pixels with dots when shortened.
static void vq_catalog_view_text(const char *text, int dx, int width)
{
    // Text in game letters ends with 0xFF, not with 0, so lengths are counted up to that byte.
    static uint8_t letters[96];
    vq_tr_ascii(letters, sizeof letters, text);
    size_t n = 0;
    while (n < sizeof letters && letters[n] != 0xFF)
        n++;
    // A width of 0 or less means no limit.
    if (width > 0 && Draw_MeasureTextWidth(letters) > width) {
        uint8_t dots[4];
        vq_tr_ascii(dots, sizeof dots, "..");
        const int dots_w = Draw_MeasureTextWidth(dots);
        // Moves the end mark back one letter at a time until the rest plus the dots fits. If
        // nothing fits, n reaches 0 and the dots stand alone.
        while (n > 0) {
            letters[--n] = 0xFF;
            if (Draw_MeasureTextWidth(letters) + dots_w <= width) break;
        }
        // The bound keeps one byte free for the end mark.
        for (int i = 0; i < 2 && n + 1 < sizeof letters; i++)
            letters[n++] = dots[i];
        letters[n] = 0xFF;
    }
    Draw_OffsetCursor(dx, 0);
    Draw_PrintRawText(letters);
    // The cursor is put back so that the caller's next offset starts from the same place.
    Draw_OffsetCursor(-dx, 0);
}

/* ---- effect icons and badges ---- */

static const char *const kBadges[4] = {"BRG", "SCV", "LCK", "SLV"};

// Draws an effect in three attempts: hook handlers first, then the font glyph for the code, then a
// question mark. Code 0 means an empty slot and has a glyph of its own; a negative code goes
// straight to the question mark. dx is relative to the current cursor, and a max_width below 1
// draws nothing.
void vq_catalog_effect_icon(int side, int code, int dx, int max_width)
{
    if (max_width < 1) return;
    if (code < 0) {
        vq_catalog_view_text("?", dx, max_width);
        return;
    }
    // Cancels the 2 pixels by which vq_draw_effect lowers its badge, so here armor codes 17 to 20
    // sit on the same line as other text.
    const int lift = side == VQ_CAT_ARMOR && code >= 17 && code <= 20 ? -2 : 0;
    // Each exit after the state push pops the state and sets this dimming again, so a handler that
    // changes it cannot affect the rest of the row.
    const int saved_dim = g_DrawTextDimmed;
    Draw_StatePush();
    Draw_OffsetCursor(dx, lift);
    // Handlers read this as two 32-bit integers, code first and side second, as vq_draw_effect
    // does; the order is part of the contract.
    struct {
        int32_t code, side;
    } payload = {code, side};
    // A nonzero result means a handler has drawn the effect, so the glyph is skipped. Code 0 is
    // not offered to the handlers.
    if (code != 0 && vq_hook_dispatch(VQ_HOOK_ACTION_CODE_ITEM, &payload) != 0) {
        Draw_StatePop();
        Draw_SetTextDimmed(saved_dim);
        return;
    }
    // Gun codes 1 to 20 map to glyphs 35 to 54 and armor codes 1 to 15 to glyphs 55 to 69. Armor
    // codes from 16 up have none and end as a question mark unless a handler drew them.
    int glyph = -1;
    if (code == 0)
        glyph = 70;
    else if (side == VQ_CAT_GUN && code <= 20)
        glyph = code + 34;
    else if (side == VQ_CAT_ARMOR && code <= 15)
        glyph = code + 54;
    const GlyphDescriptor *g = glyph >= 0 ? Draw_LookupGlyphDescriptor(glyph) : nullptr;
    if (g == nullptr) {
        Draw_StatePop();
        Draw_SetTextDimmed(saved_dim);
        vq_catalog_view_text("?", dx, max_width);
        return;
    }
    int w = g->w, h = g->h;
    // Shrinks to 12 pixels high, then to max_width, keeping the proportions. A 24x16 glyph becomes
    // 18x12, and with max_width 10 it becomes 10x6. In both steps the other dimension is computed
    // before the divisor is overwritten.
    if (h > 12) w = w * 12 / h, h = 12;
    if (w > max_width) h = h * max_width / w, w = max_width;
    if (w == g->w && h == g->h)
        vq_icon_sprite(glyph, 0, 0);
    else
        vq_icon_part(glyph, 0, 0, g->w, g->h, 0, 0, w, h);
    Draw_StatePop();
    Draw_SetTextDimmed(saved_dim);
}

// Handler for the effect icon hook: draws a three-letter badge for armor codes 17 to 20 and
// returns 1 to claim the icon. For everything else it returns 0, which leaves the icon to the next
// handler or the caller's glyph.
static int vq_draw_effect(void *payload, void *)
{
    const int32_t *p = static_cast<const int32_t *>(payload);
    if (p == nullptr || p[1] != VQ_CAT_ARMOR || p[0] < 17 || p[0] > 20) return 0;
    uint8_t letters[8];
    vq_tr_ascii(letters, sizeof letters, kBadges[p[0] - 17]);
    Draw_OffsetCursor(2, 2);
    Draw_PrintRawText(letters);
    Draw_OffsetCursor(-2, -2);
    return 1;
}

// The help line of an armor economy effect in the game's item views.
static int vq_effect_help(void *payload, void *)
{
    const uint8_t **line = static_cast<const uint8_t **>(payload);
    MenuWidgetNode *focus = MenuWidget_GetCurrentNode();
    // Does nothing without a line to fill or a focused widget, or while g_InvItemUsableFlag is
    // set.
    if (line == nullptr || focus == nullptr || g_InvItemUsableFlag != 0) return 0;
    // The game's item list shows the record of the restored selection; the
    // equipment screen's mod-slot list the record it drew last.
    const uint8_t *record = nullptr;
    if (focus->id == 11) {
        // Restoring the selection switches lists: the game's list stays active.
        const int active = Inv_IsActiveListOverrideSelected();
        record = Inv_LookupActiveListData(Inv_RestoreSelection(0));
        Inv_SelectActiveList(active);
    } else if (focus->id == MENU_EQUIP_MODS_ID) {
        record = g_MenuActionItemData;
    }
    // Kind 9 is armor, the only kind whose codes 17 to 20 are the economy effects.
    if (record == nullptr || record[VQ_REC_KIND] != 9) return 0;
    // The cursor's cell as the game's own help line takes it (these lists
    // test no cell for being selectable).
    const int cell = MenuWidget_GridCellIndex(static_cast<const MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, focus->id)));
    if (cell < 0 || cell >= vq_cat_mod_count(record)) return 0;
    // The low five bits of a slot byte hold the effect code.
    const uint32_t code = record[VQ_REC_TAIL + cell] & 0x1F;
    if (code < 17 || code > 20) return 0;
    // Static because the caller keeps using the pointer stored in *line after this function
    // returns.
    static uint8_t text[16];
    char plain[16];
    const char *name = vq_cat_effect_name(VQ_CAT_ARMOR, code);
    size_t n = 0;
    // Keeps only the letters A to Z in both cases and turns every other byte into a space.
    // Stopping at 15 leaves room for the closing zero.
    for (; name[n] != 0 && n < 15; n++)
        plain[n] = (name[n] >= 'A' && name[n] <= 'Z') || (name[n] >= 'a' && name[n] <= 'z')
                       ? name[n]
                       : ' ';
    plain[n] = 0;
    *line = vq_tr_ascii(text, sizeof text, plain);
    // Returns 0 even when it has replaced the line; the result is passed through the payload.
    return 0;
}

/* ---- the screen's state ---- */

static int open_widgets(void)
{
    // Stops counting at WIDGETS_MAX + 1, which is enough for the comparison in cat_open and bounds
    // the walk over the list.
    int n = 0;
    for (MenuWidgetNode *w = g_MenuWidgetActiveListHead; w != nullptr && n <= WIDGETS_MAX;
         w = w->next)
        n++;
    return n;
}

// True only while the board and all four panels exist and are live. Callers use it before they
// touch the nodes, because the stored pointers can outlast the widgets.
static int panels_up(void)
{
    if (s_screen.list == nullptr) return 0;
    for (MenuWidgetNode *p : s_panel)
        if (p == nullptr || !MenuWidget_IsLive(p)) return 0;
    return MenuWidget_IsLive(s_screen.list);
}

// The one place that drops a review. It may be called when none is running, since freeing a null
// pointer does nothing. It leaves the board's row count alone, so callers that keep the screen
// open follow it with cat_refresh.
static void end_review(void)
{
    free(s_review_list);
    s_review_list = nullptr;
    s_review_count = 0;
    s_review = 0;
    s_pending = 0;
}

// Brings a remembered cursor and scroll position back into a list whose length may have changed.
// rows must be at least 1, otherwise the cursor would become -1. With 6 rows, 4 visible, cursor 5
// and top 0, top becomes 5 - 4 + 1 = 2.
static void clamp(MenuWidgetNode *list, int rows, int *cursor, int *top)
{
    const int visible =
        list->list.descriptor_visible_rows > 0 ? list->list.descriptor_visible_rows : 1;
    if (*cursor < 0) *cursor = 0;
    if (*cursor >= rows) *cursor = rows - 1;
    if (*top > *cursor) *top = *cursor;
    if (*cursor >= *top + visible) *top = *cursor - visible + 1;
    if (*top < 0) *top = 0;
}

// Writes a complete list position, including a cleared scroll offset, so nothing of the previous
// contents' scrolling carries over.
static void set_rows(MenuWidgetNode *list, int rows, int cursor, int top)
{
    list->list.cursor_column = 0;
    list->list.cursor_row = cursor;
    list->list.first_visible_row = top;
    list->list.scroll_offset = 0;
    Draw_SetPrimCallback(list, rows);
}

// Saves the widgets' positions under the current side, so it must run before s_side changes.
static void remember(void)
{
    CatCursor *c = &s_cursor[s_side];
    if (s_panel[PANEL_SLOTS] != nullptr) {
        c->slot = s_panel[PANEL_SLOTS]->list.cursor_row;
        c->slot_top = s_panel[PANEL_SLOTS]->list.first_visible_row;
    }
    // During a review the board list shows the review's rows, and its cursor must not replace the
    // remembered board position.
    if (s_screen.list != nullptr && !s_review) {
        c->board = s_screen.list->list.cursor_row;
        c->board_top = s_screen.list->list.first_visible_row;
    }
}

// Board rows are the effects plus the Remove row at 0. A review has five fixed rows, one row for
// each removed effect and a closing hint; with no removed effect a "Nothing" row takes the place,
// so 0 and 1 both give 7 rows and 3 gives 9.
static int board_rows(void)
{
    if (!s_review) return vq_cat_board_count(s_side) + 1;
    return s_review_count <= 1 ? 7 : s_review_count + 6;
}

// Copies the remembered position into the widgets, clamped to the present row counts. Run it after
// s_side, s_review or the record's slot count has changed. It needs the slot panel and the board
// to exist.
static void cat_refresh(void)
{
    CatCursor *c = &s_cursor[s_side];
    // An item without slots still gets one row, which carries the "No mod slots" text and keeps
    // clamp's minimum of one row.
    const int slots = vq_cat_slots(s_side) > 0 ? vq_cat_slots(s_side) : 1;
    clamp(s_panel[PANEL_SLOTS], slots, &c->slot, &c->slot_top);
    set_rows(s_panel[PANEL_SLOTS], slots, c->slot, c->slot_top);
    const int board = vq_cat_board_count(s_side) + 1;
    clamp(s_screen.list, board, &c->board, &c->board_top);
    if (s_review)
        set_rows(s_screen.list, board_rows(), 0, 0);
    else
        set_rows(s_screen.list, board, c->board, c->board_top);
}

static int cur_slot(void)
{
    return s_panel[PANEL_SLOTS] != nullptr ? s_panel[PANEL_SLOTS]->list.cursor_row : 0;
}

// Row 0 is Remove and yields 0, which the review code takes as "remove"; effect rows start at 1,
// hence the shift by one.
static uint32_t board_effect_at(int row)
{
    return row <= 0 ? 0 : vq_cat_board_effect(s_side, row - 1);
}

static uint32_t cursor_effect(void)
{
    return board_effect_at(s_screen.list != nullptr ? s_screen.list->list.cursor_row : 0);
}

// Moves the focus within the screen, clearing the status and storing the positions. The widgets
// must already show the rows that match s_review, or remember() would store a review cursor as the
// board's.
static void focus(MenuWidgetNode *node)
{
    s_status[0] = 0;
    remember();
    MenuWidget_SetCurrentNode(node);
}

/* ---- rows ---- */

static void cat_selector_row(MenuWidgetNode *, int cell)
{
    vq_catalog_view_text(vq_l10n_ui(cell == 0 ? "Weapon" : "Armor"), 0, 60);
}

// Shows the slot number counted from 1 and the effect's icon; an empty slot has code 0 and gets
// the glyph for that.
static void cat_slot_row(MenuWidgetNode *, int cell)
{
    if (vq_cat_slots(s_side) == 0) {
        vq_catalog_view_text(vq_l10n_ui("No mod slots"), 0, 120);
        return;
    }
    char number[16];
    snprintf(number, sizeof number, "%d", cell + 1);
    vq_catalog_view_text(number, 0, 16);
    vq_catalog_effect_icon(s_side, int(vq_cat_slot_effect(s_side, cell)), 20, 100);
}

// Text of the review rows that are plain words, shared by the board and the help line. Rows it
// does not handle, such as row 0 and the removed effects, give an empty string.
static void cat_review_text(int row, char *buf, size_t size)
{
    buf[0] = 0;
    // The hint is in the last row, whose number depends on how many effects are removed.
    const int last = board_rows() - 1;
    if (row == 1)
        snprintf(buf, size, vq_l10n_ui("Junk: %u"), unsigned(s_rv_price));
    else if (row == 2)
        snprintf(buf, size, "%s",
                 vq_l10n_ui(s_rv_effect != 0 && vq_cat_needs_tool(s_rv_side, s_rv_effect)
                                ? "Tool / Kit needed"
                                : "No Tool needed"));
    else if (row == 3)
        snprintf(buf, size, vq_l10n_ui("After: %u"), unsigned(s_rv_balance - s_rv_price));
    else if (row == 4)
        snprintf(buf, size, "%s", vq_l10n_ui("Removes:"));
    else if (row == last)
        snprintf(buf, size, "%s", vq_l10n_ui("X yes/no  O back"));
    else if (row == 5 && s_review_count == 0)
        snprintf(buf, size, "%s", vq_l10n_ui("Nothing"));
}

static void cat_review_row(MenuWidgetNode *, int row)
{
    if (row == 0) {
        if (s_rv_effect == 0)
            vq_catalog_view_text(vq_l10n_ui("Remove effect"), 0, 130);
        else
            vq_catalog_effect_icon(s_rv_side, int(s_rv_effect), 0, 130);
        return;
    }
    // Removed effects begin at row 5, so row 5 is numbered 1 and shows s_review_list[0].
    if (row >= 5 && row - 5 < s_review_count && row != board_rows() - 1) {
        char number[16];
        snprintf(number, sizeof number, "%d", row - 4);
        vq_catalog_view_text(number, 0, 16);
        vq_catalog_effect_icon(s_rv_side, int(s_review_list[row - 5]), 20, 110);
        return;
    }
    char text[64];
    cat_review_text(row, text, sizeof text);
    vq_catalog_view_text(text, 0, 130);
}

// One callback for both uses of the board list: review rows while a review is on, otherwise Remove
// and the effects. Rows are dimmed when the change would be refused for the current slot, so
// moving the slot cursor changes the dimming.
static void cat_board_row(MenuWidgetNode *, int row)
{
    if (s_review) {
        cat_review_row(nullptr, row);
        return;
    }
    const int slot = cur_slot();
    if (row == 0) {
        // With a last argument of 1 the call only asks whether the change is possible; cat_answer
        // passes 0 to carry it out. Zero means yes, other values are codes for
        // vq_catalog_view_problem.
        Draw_SetTextDimmed(vq_cat_remove(s_side, slot, 1) != 0);
        vq_catalog_view_text(vq_l10n_ui("Remove"), 0, 130);
        Draw_SetTextDimmed(0);
        return;
    }
    const uint32_t code = board_effect_at(row);
    // An effect that is not unlocked shows neither icon nor price. The detail panel, the help line
    // and the review hide it in the same way.
    if (!vq_cat_unlocked(s_side, code)) {
        Draw_SetTextDimmed(1);
        vq_catalog_view_text("????", 0, 130);
        Draw_SetTextDimmed(0);
        return;
    }
    Draw_SetTextDimmed(vq_cat_install(s_side, uint32_t(slot), code, 1) != 0);
    vq_catalog_effect_icon(s_side, int(code), 0, 80);
    char price[16];
    // "+T" marks an effect that also needs a tool.
    snprintf(price, sizeof price, "%u%s", unsigned(vq_cat_price(s_side, code)),
             vq_cat_needs_tool(s_side, code) ? "+T" : "");
    uint8_t letters[16];
    vq_tr_ascii(letters, sizeof letters, price);
    // Right-aligns the price at pixel 130 by measuring it first: a price 40 pixels wide starts at
    // 90. The icon is limited to 80 pixels to leave this room.
    vq_catalog_view_text(price, 130 - Draw_MeasureTextWidth(letters), 50);
    Draw_SetTextDimmed(0);
}

// Draws font glyph n at dx when the font has it (an empty glyph counts as
// missing) and it is narrower than width and lower than 15; 0 when the
// words must stand in for it.
static int stats_glyph(int glyph, int dx, int width)
{
    const GlyphDescriptor *g = Draw_LookupGlyphDescriptor(glyph);
    if (g == nullptr || g->w == 0 || g->h == 0 || g->w >= width || g->h >= 15) return 0;
    vq_icon_sprite(glyph, dx, 0);
    return 1;
}

// Six rows: item name, column heads, three values with base and bonus, and the range of visible
// slots. Without an equipped item of this side the record is null, and the values print as 0 and
// +0.
static void stats_row(MenuWidgetNode *, int row)
{
    const uint8_t *r = vq_cat_record(s_side);
    char text[64];
    if (row == 0) {
        snprintf(text, sizeof text, "%s: %s", vq_l10n_ui(s_side ? "Armor" : "Gun"),
                 r != nullptr ? vq_cat_item_name(r[VQ_REC_ITEM]) : vq_l10n_ui("None"));
        vq_catalog_view_text(text, 0, 130);
        return;
    }
    if (row == 1) {
        if (!stats_glyph(135, 54, 34)) vq_catalog_view_text(vq_l10n_ui("BASE"), 54, 34);
        if (!stats_glyph(136, 90, 35)) vq_catalog_view_text(vq_l10n_ui("PLUS"), 90, 35);
        return;
    }
    if (row >= 2 && row <= 4) {
        static const char *const kLabels[2][3] = {{"Attack", "Range", "Bullets"},
                                                  {"Defense", "VEnergy", "Critical"}};
        const int i = row - 2;
        // Three glyphs per side: 124 to 126 for the gun, 127 to 129 for armor.
        if (!stats_glyph(124 + 3 * s_side + i, 0, 52))
            vq_catalog_view_text(vq_l10n_ui(kLabels[s_side][i]), 0, 52);
        snprintf(text, sizeof text, "%d", r != nullptr ? r[VQ_REC_BASE + i] : 0);
        vq_catalog_view_text(text, 54, 34);
        snprintf(text, sizeof text, "%+d", r != nullptr ? vq_cat_bonus(r, i) : 0);
        vq_catalog_view_text(text, 90, 40);
        return;
    }
    const int n = vq_cat_slots(s_side);
    const MenuWidgetNode *slots = s_panel[PANEL_SLOTS];
    // Range counted from 1, cut to the slot count. With 6 slots, 4 visible and the list scrolled
    // by one it reads 2-5/6; an item without slots reads 0-0/0.
    const int first = n > 0 && slots != nullptr ? slots->list.first_visible_row + 1 : 0;
    int last = first == 0 ? 0 : first + slots->list.descriptor_visible_rows - 1;
    if (last > n) last = n;
    snprintf(text, sizeof text, vq_l10n_ui("Effects %d-%d/%d"), first, last, n);
    vq_catalog_view_text(text, 0, 130);
}

// Describes what the board cursor points at, or the reviewed change. The test for a locked effect
// comes first so that no later branch can print its name or price.
static void detail_row(MenuWidgetNode *, int row)
{
    char text[64] = "";
    const uint32_t code = s_review ? s_rv_effect : cursor_effect();
    const int board_row = s_screen.list != nullptr ? s_screen.list->list.cursor_row : 0;
    const int slot = cur_slot();
    if (code != 0 && !vq_cat_unlocked(s_side, code)) {
        if (row == 0) snprintf(text, sizeof text, "????");
    } else if (s_review) {
        static const char *const kRows[4] = {"Review changes", "X: Yes / No", "O: back", ""};
        // The mask keeps the index within the four texts.
        snprintf(text, sizeof text, "%s", vq_l10n_ui(kRows[row & 3]));
    } else if (board_row > 0) {
        if (row == 0) snprintf(text, sizeof text, "%s", vq_cat_effect_name(s_side, code));
        if (row == 1)
            snprintf(text, sizeof text, vq_l10n_ui("%u Junk%s"),
                     unsigned(vq_cat_price(s_side, code)),
                     vq_cat_needs_tool(s_side, code) ? vq_l10n_ui(" +Tool") : "");
        if (row == 2) {
            const int result = vq_cat_install(s_side, uint32_t(slot), code, 1);
            snprintf(text, sizeof text, "%s",
                     result == 0 ? vq_l10n_ui("X: review changes")
                                 : vq_catalog_view_problem(result));
        }
        if (row == 3) snprintf(text, sizeof text, "%s", vq_l10n_ui("O: slots"));
    } else {
        const int result = vq_cat_remove(s_side, slot, 1);
        // Only row 2 varies: when removal is refused it gives the reason in place of the normal
        // text.
        const char *rows[4] = {"Remove effect", "No Junk cost", "Stays unlocked",
                               "X: review removal"};
        if (row == 2 && result != 0)
            snprintf(text, sizeof text, "%s", vq_catalog_view_problem(result));
        else
            snprintf(text, sizeof text, "%s", vq_l10n_ui(rows[row & 3]));
    }
    vq_catalog_view_text(text, 0, 134);
}

static void cat_draw_selector(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, cat_selector_row);
}

static void cat_draw_slots(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, cat_slot_row);
}

static void cat_draw_stats(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, stats_row);
}

static void cat_draw_detail(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, detail_row);
}

// Checks the state before drawing, because equipment and unlocks can change while the screen is
// open.
static void cat_draw_board(MenuWidgetNode *list)
{
    // A review of an effect that is no longer unlocked is dropped. Removal has effect 0, which
    // never counts as unlocked, so it is exempted.
    if (s_review && !vq_cat_unlocked(s_rv_side, s_rv_effect) && s_rv_effect != 0) end_review();
    if (!s_review) {
        const int slots = vq_cat_slots(s_side) > 0 ? vq_cat_slots(s_side) : 1;
        // A different slot or board row count means the item or the contents changed; the lists
        // are set up again before they are drawn.
        if (s_panel[PANEL_SLOTS]->list.total_rows != slots ||
            list->list.total_rows != vq_cat_board_count(s_side) + 1)
            cat_refresh();
    }
    MenuWidget_DrawList(list, cat_board_row);
}

/* ---- review and answer ---- */

static void fail(const char *text)
{
    snprintf(s_status, sizeof s_status, "%s", text);
    Menu_PlayErrorSound();
}

// Starts a review of installing effect in the current slot, or of emptying the slot when effect is
// 0. It checks the change without applying it, lists what would be lost and takes the snapshot
// that cat_answer later compares. A refusal leaves the old state and puts the reason in the help
// line.
static void cat_review(uint32_t effect)
{
    if (effect != 0 && !vq_cat_unlocked(s_side, effect)) {
        fail("????");
        return;
    }
    const int slot = cur_slot();
    const int result = effect != 0 ? vq_cat_install(s_side, uint32_t(slot), effect, 1)
                                   : vq_cat_remove(s_side, slot, 1);
    if (result != 0) {
        fail(vq_catalog_view_problem(result));
        return;
    }
    const int n = vq_cat_slots(s_side);
    const uint8_t *record = vq_cat_record(s_side);
    // One entry per slot, since a change cannot remove more effects than the item has slots.
    // Zeroed, and null for an item without slots.
    uint32_t *list = n > 0 ? static_cast<uint32_t *>(calloc(size_t(n), sizeof(uint32_t))) : nullptr;
    if (list == nullptr || record == nullptr) {
        free(list);
        fail(vq_l10n_ui("Cannot prepare review"));
        return;
    }
    // Frees the list of any earlier review, so it must come before the new list is stored.
    end_review();
    s_review_list = list;
    if (effect == 0) {
        list[0] = vq_cat_slot_effect(s_side, slot);
        s_review_count = 1;
    } else {
        s_review_count = vq_cat_replaces(s_side, slot, effect, list, n);
    }
    s_rv_side = s_side;
    s_rv_slot = slot;
    s_rv_effect = effect;
    s_rv_price = effect != 0 ? vq_cat_price(s_side, effect) : 0;
    s_rv_balance = vq_catw_junk();
    memcpy(s_rv_record, record, VQ_REC_SIZE);
    // Must run before s_review is set, while the list still holds the board's own cursor;
    // afterwards remember() leaves the board position alone.
    remember();
    s_review = 1;
    s_pending = 1;
    cat_refresh();
    focus(s_screen.list);
    Menu_PlayConfirmSound();
}

// Callback of the yes/no box. On yes it applies the change only if the equipped record, the Junk
// balance and the price still equal the snapshot. Whatever the answer, the review ends and the
// board returns to its remembered row.
static void cat_answer(int yes)
{
    if (!s_pending || !panels_up()) return;
    s_pending = 0;
    if (yes) {
        const uint8_t *record = vq_cat_record(s_rv_side);
        // The whole record is compared, so any difference in the equipped item's bytes calls for a
        // new review, even one outside the chosen slot.
        if (record == nullptr || memcmp(record, s_rv_record, VQ_REC_SIZE) != 0 ||
            vq_catw_junk() != s_rv_balance ||
            (s_rv_effect != 0 && vq_cat_price(s_rv_side, s_rv_effect) != s_rv_price)) {
            fail(vq_l10n_ui("Equipment or price changed. Review again"));
        } else {
            const int result = s_rv_effect != 0
                                   ? vq_cat_install(s_rv_side, uint32_t(s_rv_slot), s_rv_effect, 0)
                                   : vq_cat_remove(s_rv_side, s_rv_slot, 0);
            if (result != 0) {
                fail(vq_catalog_view_problem(result));
            } else {
                snprintf(s_status, sizeof s_status, "%s",
                         vq_l10n_ui(s_rv_effect != 0 ? "Installed. Effects stay unlocked"
                                                     : "Removed. Effect stays unlocked"));
                Menu_PlayConfirmSound();
                vq_log("catalog_menu", "which=%d slot=%d effect=%d", s_rv_side, s_rv_slot,
                       int(s_rv_effect));
            }
        }
    }
    char keep[sizeof s_status];
    // focus() clears the status, so the message is set aside and put back afterwards. The review
    // has to end before cat_refresh, and cat_refresh has to run before focus() stores the cursor.
    memcpy(keep, s_status, sizeof keep);
    end_review();
    cat_refresh();
    focus(s_screen.list);
    memcpy(s_status, keep, sizeof keep);
}

/* ---- input ---- */

static void cat_choose(int side)
{
    // Stores the old side's cursors before s_side changes.
    remember();
    s_side = side;
    end_review();
    cat_refresh();
    s_status[0] = 0;
    Menu_PlayMoveSound();
}

// Shared by selector, slots and board; node tells which one has the focus. The tests run in a
// fixed order, so with several flags set paging wins over cancel, cancel over left and right, and
// those over confirm. It returns 1 when the input was used.
static int cat_input(MenuWidgetNode *node, uint32_t flags)
{
    // While the yes/no box is open the input belongs to it.
    if (vq_confirm_open()) return 0;
    MenuWidgetNode *selector = s_panel[PANEL_SELECTOR], *slots = s_panel[PANEL_SLOTS];
    MenuWidgetNode *board = s_screen.list;
    if (flags & (MENU_EVENT_PAGE_UP | MENU_EVENT_PAGE_DOWN)) {
        // The side stays fixed during a review, so s_side and s_rv_side agree until it ends.
        if (s_review) return 1;
        cat_choose(1 - s_side);
        selector->list.cursor_column = s_side;
        if (node != selector) focus(slots);
        return 1;
    }
    if (flags & MENU_EVENT_CANCEL) {
        Menu_PlayCancelSound();
        // Cancel goes back one step at a time: review to board, board to slots, slots to selector,
        // and from there it closes the screen.
        if (s_review) {
            end_review();
            cat_refresh();
            focus(board);
        } else if (node == board) {
            focus(slots);
        } else if (node == slots) {
            focus(selector);
        } else {
            // Stores the cursors while the nodes still exist, then clears the panel pointers so
            // that panels_up() fails once the screen is closed.
            remember();
            for (MenuWidgetNode *&p : s_panel)
                p = nullptr;
            vq_screen_close(&s_screen);
        }
        return 1;
    }
    if ((flags & (MENU_EVENT_LEFT | MENU_EVENT_RIGHT)) && !s_review) {
        if (node == selector) {
            cat_choose(flags & MENU_EVENT_LEFT ? VQ_CAT_GUN : VQ_CAT_ARMOR);
            selector->list.cursor_column = s_side;
        } else {
            // Left steps from board to slots to selector; right goes straight to the board.
            focus(flags & MENU_EVENT_LEFT ? (node == slots ? selector : slots) : board);
            Menu_PlayMoveSound();
        }
        return 1;
    }
    if (node == selector && (flags & (MENU_EVENT_CONFIRM | MENU_EVENT_DOWN))) {
        focus(slots);
        Menu_PlayConfirmSound();
        return 1;
    }
    if (flags & MENU_EVENT_CONFIRM) {
        if (node == slots) {
            if (vq_cat_slots(s_side) == 0) {
                fail(vq_l10n_ui("No mod slots"));
            } else {
                focus(board);
                Menu_PlayConfirmSound();
            }
        } else if (node == board && !s_review) {
            cat_review(cursor_effect());
        } else if (node == board) {
            // The change is not made here: cat_answer receives the choice and does the work.
            vq_confirm(s_rv_effect != 0 ? "Install effect?" : "Remove effect?", 0, cat_answer);
        }
        return 1;
    }
    if (flags & (MENU_EVENT_UP | MENU_EVENT_DOWN)) {
        const int result = Menu_StepScrollCursor(node, flags & (MENU_EVENT_UP | MENU_EVENT_DOWN));
        s_status[0] = 0;
        remember();
        return result;
    }
    return 0;
}

/* ---- opening, the help line and the frame ---- */

static void cat_open(MenuWidgetNode *parent)
{
    if (open_widgets() > WIDGETS_MAX) {
        vq_toast(vq_l10n_ui("Close other screens before opening the Catalog"));
        Menu_PlayErrorSound();
        return;
    }
    // Clears a review left over from a screen that went away without a cancel.
    end_review();
    if (vq_screen_open(&s_screen, parent, 170, 32, 142, 8, cat_draw_board, nullptr) != 0) return;
    s_panel[PANEL_SELECTOR] = vq_screen_panel(&s_screen, 30, 32, 136, 1, cat_draw_selector);
    s_panel[PANEL_SLOTS] = vq_screen_panel(&s_screen, 30, 154, 136, 4, cat_draw_slots);
    s_panel[PANEL_STATS] = vq_screen_panel(&s_screen, 30, 58, 136, 6, cat_draw_stats);
    s_panel[PANEL_DETAIL] = vq_screen_panel(&s_screen, 170, 158, 142, 4, cat_draw_detail);
    if (!panels_up()) {
        for (MenuWidgetNode *&p : s_panel)
            p = nullptr;
        vq_screen_close(&s_screen);
        return;
    }
    MenuWidgetNode *selector = s_panel[PANEL_SELECTOR];
    // The selector is one row of two cells; its cursor column is the side, so it is written again
    // wherever s_side changes.
    selector->list.columns = 2;
    selector->list.column_width = 64;
    Draw_SetPrimCallback(selector, 2);
    selector->list.cursor_row = 0;
    selector->list.cursor_column = s_side;
    for (MenuWidgetNode *list : {s_screen.list, s_panel[PANEL_SLOTS], s_panel[PANEL_STATS],
                                 s_panel[PANEL_DETAIL], selector})
        list->list.row_height = ROW_HEIGHT;
    s_screen.list->step = cat_input;
    selector->step = cat_input;
    s_panel[PANEL_SLOTS]->step = cat_input;
    Draw_SetPrimCallback(s_panel[PANEL_STATS], 6);
    Draw_SetPrimCallback(s_panel[PANEL_DETAIL], 4);
    // Comes after all panels exist, since it writes to the slot panel and the board.
    cat_refresh();
    s_status[0] = 0;
    MenuWidget_SetCurrentNode(selector);
    vq_log("catalog_menu", "open native panels slots=%d board=%d",
           s_panel[PANEL_SLOTS]->list.total_rows, s_screen.list->list.total_rows);
}

// Supplies the help line while one of this screen's three input lists has the focus. A locked
// effect comes first, then a status message, then the text for the focused list, so a message
// cannot reveal a hidden effect.
static int cat_help(void *payload, void *)
{
    const uint8_t **line = static_cast<const uint8_t **>(payload);
    // Comparing the draw functions makes sure the live nodes are still this screen's lists and not
    // ones reused by another menu.
    if (line == nullptr || !panels_up() || s_screen.list->draw != cat_draw_board ||
        s_panel[PANEL_SLOTS]->draw != cat_draw_slots)
        return 0;
    MenuWidgetNode *node = MenuWidget_GetCurrentNode();
    const int on_board = node == s_screen.list;
    if (node != s_panel[PANEL_SELECTOR] && node != s_panel[PANEL_SLOTS] && !on_board) return 0;
    char text[128];
    const uint32_t code = s_review ? s_rv_effect : cursor_effect();
    if ((s_review || on_board) && code != 0 &&
        !vq_cat_unlocked(s_review ? s_rv_side : s_side, code))
        snprintf(text, sizeof text, "????");
    else if (s_status[0] != 0)
        snprintf(text, sizeof text, "%s", s_status);
    else if (s_review)
        cat_review_text(s_screen.list->list.cursor_row, text, sizeof text);
    else if (node == s_panel[PANEL_SELECTOR])
        snprintf(text, sizeof text, "%s", vq_l10n_ui("Choose Weapon or Armor / X select"));
    else if (node == s_panel[PANEL_SLOTS])
        snprintf(text, sizeof text, vq_l10n_ui("Slot %d: %s"), cur_slot() + 1,
                 vq_cat_effect_name(s_side, vq_cat_slot_effect(s_side, cur_slot())));
    else
        snprintf(text, sizeof text, vq_l10n_ui("%s / Junk %u"),
                 code != 0 ? vq_cat_effect_name(s_side, code) : vq_l10n_ui("Remove effect"),
                 unsigned(vq_catw_junk()));
    static uint8_t letters[64];
    // At most 48 letters and the end mark. The loop below then drops letters until the line is no
    // wider than 278 pixels.
    vq_tr_ascii(letters, 49, text);
    size_t n = 0;
    while (n < 48 && letters[n] != 0xFF)
        n++;
    while (n > 0 && Draw_MeasureTextWidth(letters) > 278)
        letters[--n] = 0xFF;
    *line = letters;
    return 0;
}

// Frees a review whose widgets were closed from outside, where cat_input had no chance to do it.
static int cat_frame(void *, void *)
{
    if (s_review_list != nullptr && !panels_up()) end_review();
    return 0;
}

// The menu row depends on the Junk service, since prices and payment run through it.
static int cat_shown(void)
{
    return vq_catw_enabled();
}

static const VqMainMenuEntry s_row = {"Mod Catalog", 0, cat_shown, cat_open, nullptr};

int vq_catalog_menu_register(const char *mod_id)
{
    vq_main_menu_add(&s_row, 10);
    vq_hook_add(VQ_HOOK_FRAME, cat_frame, nullptr, 0, mod_id);
    return vq_hook_add(VQ_HOOK_HELP_TEXT, cat_help, nullptr, 100, mod_id);
}

// The icon handler is what lets vq_catalog_effect_icon show armor codes 17 to 20, which have no
// glyph in its mapping.
int vq_armor_effect_display_register(const char *mod_id)
{
    vq_hook_add(VQ_HOOK_ACTION_CODE_ITEM, vq_draw_effect, nullptr, 0, mod_id);
    return vq_hook_add(VQ_HOOK_HELP_TEXT, vq_effect_help, nullptr, 0, mod_id);
}
