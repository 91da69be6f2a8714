// The Workshop: a screen on the game's menu widgets opened from Diraz's (or
// Wexler's) menu, gathering Requisition, Rebuild, Wardrobe and Mod Permit
// Card. Every purchase is asked in the game's yes/no box and checked again
// when the answer comes.
#include <stdio.h>
#include <string.h>
#include <algorithm>

#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/field_background.h"
#include "game/runtime/game_state.h"
#include "mods/builtin/catalog/catalog.h"
#include "mods/builtin/shops/shops.h"
#include "mods/builtin/shops/shops_workshop.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_service.h"

// Runs a menu screen with five modes: a service list and four lists of things to get. One state
// struct, shared with the painting code, holds it all. vq_workshop_screen_register must run first,
// as it prepares the stage and the -1 markers. A confirm press goes from vq_input through vq_cross
// to a check for the mode, which refuses, asks a yes/no question or, for an owned outfit, goes
// straight on. vq_answer then does the work, rebuilds the rows and writes the status line. Drawing
// the wardrobe list also loads and paints the model preview.
enum { MENU_UP_FLAGS = 0x9000, VIEW_ROWS = 6, TURN = 96, FULL_VIEW_SOUND = 0 };

VqWorkshop g_vq_workshop;
static VqWorkshop &W = g_vq_workshop;

// Indexed by service id, which is the mode number minus one, so the order must follow
// WS_REQUISITION to WS_PERMITS.
static const char *const s_name[4] = {"Requisition", "Rebuild", "Wardrobe", "Mod Permit Card"};
static const char *const s_help[4] = {"Medicine, ammo, Tools and Mod Catalog effects for Junk",
                                      "Buy back dismantled guns and armor",
                                      "Outfits to buy or wear", "Add a mod slot to a gun or armor"};
// Rows of the info panel, indexed by mode. info_text fills these row indexes, for a rebuild 0 to
// 3: three stat rows and the slots line. A further line there needs a larger number here.
static const int s_info_rows[WS_MODES] = {2, 2, 4, 3, 4};
static uint32_t s_asked_code; /* the goods a Requisition question names */

/* ---- service adapters ---- */

const VqWardrobeApi *vq_ws_wardrobe(void)
{
    return static_cast<const VqWardrobeApi *>(vq_service_get("wardrobe", 1));
}

// The service is looked up on each call and not kept, so callers must test for null each time.
static const VqRebuildApi *rebuild(void)
{
    return static_cast<const VqRebuildApi *>(vq_service_get("rebuild", 1));
}

// Fills list with the service ids on offer and returns their number. Id 2 is there only while the
// wardrobe service is found, so a row is not an id: without it the list is 0, 1, 3 and row 2 means
// id 3.
int vq_ws_services(int list[4])
{
    int n = 0;
    list[n++] = 0;
    list[n++] = 1;
    if (vq_ws_wardrobe() != nullptr) list[n++] = 2;
    list[n++] = 3;
    return n;
}

const char *vq_ws_service_name(int id)
{
    return id >= 0 && id <= 3 ? s_name[id] : "";
}

const char *vq_ws_service_help(int id)
{
    return id >= 0 && id <= 3 ? s_help[id] : "";
}

// Returns 0 with a zeroed record when the row is out of range or holds no code. vq_answer relies
// on that zero code to see that the goods are gone.
int vq_ws_goods(int row, VqWsGoods *record)
{
    memset(record, 0, sizeof *record);
    if (row < 0 || row >= vq_shop_count()) return 0;
    const uint32_t code = vq_shop_item(row);
    if (code == 0) return 0;
    record->code = code;
    // The name stays null for codes below VQ_SHOP_EFFECT; the row painter then takes the game's
    // item text, and the question falls back on vq_shop_name.
    if (code >= VQ_SHOP_EFFECT) record->name = vq_shop_name(code);
    record->price = vq_shop_price(code);
    record->refusal = vq_shop_blocked(code);
    // Ownership is read from the wording of the refusal, so this string must stay equal to the one
    // vq_shop_blocked gives.
    record->owned = record->refusal != nullptr && strcmp(record->refusal, "Already unlocked") == 0;
    return 1;
}

int vq_ws_rebuild_count(void)
{
    const VqRebuildApi *r = rebuild();
    return r != nullptr ? r->count() : 0;
}

// Returns 0 for a row with nothing to rebuild. A refusal does not make it fail: the row is still
// listed, with the reason in the record. The preview buffer may be null when only the price is
// wanted.
int vq_ws_rebuild(int row, VqWsRebuild *record, uint8_t preview[32])
{
    memset(record, 0, sizeof *record);
    const VqRebuildApi *r = rebuild();
    if (r == nullptr || row < 0 || row >= r->count() || r->item(row) == 0) return 0;
    record->item = r->item(row);
    record->price = r->price_index(row);
    record->bought_slots = r->bought_slots(row);
    if (!vq_shopw_enabled())
        record->refusal = "Junk economy is off";
    else if (vq_shopw_junk() < record->price)
        record->refusal = "Not enough Junk";
    // A zeroed record tells info_text, through its first byte, to draw no stat rows.
    if (preview != nullptr && !r->preview(row, preview)) memset(preview, 0, 32);
    return 1;
}

static int rebuild_do(int row, char *text, size_t size)
{
    const VqRebuildApi *r = rebuild();
    if (r == nullptr) {
        snprintf(text, size, "Mod Catalog is off");
        return 0;
    }
    return r->index(row, text, size);
}

const char *vq_ws_item_name(uint32_t id)
{
    // Item ids start at 1 and the name table at 0, so id 1 reads entry 0 and id 235 entry 234.
    return id >= 1 && id <= 235 ? vq_item_names[id - 1] : "it";
}

int vq_ws_cursor(void)
{
    const int cell = W.screen.list != nullptr ? MenuWidget_GridCellIndex(W.screen.list) : 0;
    return cell < 0 ? 0 : cell;
}

/* ---- the preview ---- */

static void preview_off(void)
{
    vq_stage_hide(&W.stage);
    // No cell equals -1, so the next draw of the wardrobe list asks for its model again.
    W.previewed = -1;
    W.preview_shown = 0;
}

// Paints the rows in each mode. In the wardrobe it also keeps the model in step with the cursor,
// asking for a new one only when the cell has changed and not on each frame.
static void draw_list(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, vq_row);
    if (W.mode != WS_WARDROBE) return;
    // vq_on_frame compares this stamp with the frame counter to notice that the list is no longer
    // drawn.
    W.drawn_at = W.frames;
    // The model is hidden while the question stands. As previewed is then -1, it is loaded anew
    // once the box has closed.
    if (vq_confirm_open()) {
        preview_off();
        return;
    }
    const int cell = vq_ws_cursor();
    if (cell != W.previewed) {
        W.previewed = cell;
        VqModelRequest request;
        memset(&request, 0, sizeof request);
        const VqWardrobeApi *ward = vq_ws_wardrobe();
        // With no preview to show, the stage is still called, with a null request, and the zero
        // factor keeps preview_shown at 0 whatever the call returns.
        if (ward != nullptr && ward->preview(cell, &request))
            W.preview_shown = vq_stage_show(&W.stage, &request, 0);
        else
            W.preview_shown = 0 * vq_stage_show(&W.stage, nullptr, 0);
    }
    vq_stage_pause(&W.stage, W.paused);
    vq_stage_draw(&W.stage);
}

static void draw_info(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, vq_info_row);
}

static void draw_frame(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, vq_frame_row);
}

/* ---- modes ---- */

static int mode_rows(int mode)
{
    switch (mode) {
    case WS_SERVICES:
        return W.service_count;
    case WS_REQUISITION:
        return vq_shop_count();
    case WS_REBUILD:
        return vq_ws_rebuild_count();
    case WS_PERMITS:
        // Counting has a side effect here: it refills W.gear, which the permit rows, the info
        // panel and vq_answer index by row.
        return W.gear_count = vq_permit_gear(W.gear);
    default: {
        const VqWardrobeApi *ward = vq_ws_wardrobe();
        return ward != nullptr ? ward->count() : 0;
    }
    }
}

// Recounts the rows and pulls the cursor back onto the list. After the last of five rows is gone,
// cursor 4 becomes 3. An empty list still gets one row, so that vq_row can print its "nothing
// here" text.
static void set_rows(int cursor)
{
    const int count = mode_rows(W.mode);
    if (cursor >= count) cursor = count < 2 ? 0 : count - 1;
    vq_screen_rows(&W.screen, count > 0 ? count : 1, cursor);
}

static int vq_input(MenuWidgetNode *node, uint32_t flags);

// Replaces the whole screen by that of another mode. The old one is closed before the current node
// is read as the new parent, and the panel pointers are cleared because they belonged to it. This
// also wipes the status line and the pause.
static void vq_show_mode(int mode, int cursor)
{
    int x, y, width;
    vq_screen_game_place(&x, &y, &width);
    preview_off();
    if (W.screen.frame != nullptr) vq_screen_close(&W.screen);
    W.info = W.frame = nullptr;
    W.mode = mode;
    W.status[0] = 0;
    W.paused = 0;
    MenuWidgetNode *parent = MenuWidget_GetCurrentNode();
    if (mode == WS_WARDROBE) {
        if (vq_screen_open(&W.screen, parent, x, y, 124, VIEW_ROWS, draw_list, vq_input) != 0)
            return;
        W.screen.list->step = vq_screen_preview_input;
        // The list is 124 wide and the frame starts at 128, which leaves a gap of 4.
        W.frame = vq_screen_panel(&W.screen, x + 128, y, width - 128, VIEW_ROWS, draw_frame);
        int fx, fy, fw, fh;
        vq_screen_inside(W.frame, &fx, &fy, &fw, &fh);
        // The model gets a centred square, as large as the frame allows but at most 128. An inside
        // of 150 by 100 gives side 100, moved 25 right and 0 down.
        const int side = fw < fh ? (fw < 128 ? fw : 128) : (fh < 128 ? fh : 128);
        vq_stage_place(&W.stage, fx + (fw - side) / 2, fy + (fh - side) / 2, side, side);
    } else {
        if (mode == WS_SERVICES) W.service_count = vq_ws_services(W.services);
        if (vq_screen_open(&W.screen, parent, x, y, width, VIEW_ROWS, draw_list, vq_input) != 0)
            return;
    }
    W.screen.list->list.columns = 1; // the cursor cell is its row
    int lx, ly, lw, lh;
    vq_screen_inside(W.screen.list, &lx, &ly, &lw, &lh);
    W.info = vq_screen_panel(&W.screen, x, ly + lh + 12, width, s_info_rows[mode], draw_info);
    if (W.info != nullptr) Draw_SetPrimCallback(W.info, s_info_rows[mode]);
    if (W.frame != nullptr) Draw_SetPrimCallback(W.frame, VIEW_ROWS);
    set_rows(cursor);
}

static void vq_close(void)
{
    preview_off();
    vq_stage_fullscreen(&W.stage, 0);
    if (W.screen.frame != nullptr) vq_screen_close(&W.screen);
    W.info = W.frame = nullptr;
    W.open = 0;
    vq_shop_at_counter(0);
    Inv_SetActiveList(9, nullptr);
    vq_log("workshop", "screen closed");
}

/* ---- asking and answering ---- */

static void refuse(const char *why)
{
    Menu_PlayErrorSound();
    snprintf(W.status, sizeof W.status, "%s", why);
}

static void vq_answer(int yes);

// Keeps the row for vq_answer, which is told only yes or no. It is stored before the box opens, so
// it is in place whenever the answer comes.
static void ask(int row, const char *question)
{
    W.pending_row = row;
    vq_confirm(question, 0, vq_answer);
}

static void goods_cross(int row)
{
    VqWsGoods g;
    char text[96];
    // Owned goods carry a refusal too, so ownership is tested first to give the player the plainer
    // words.
    if (!vq_ws_goods(row, &g))
        refuse("Nothing to buy there");
    else if (g.owned)
        refuse("Already owned");
    else if (g.refusal != nullptr)
        refuse(g.refusal);
    else {
        snprintf(text, sizeof text, "Buy %s for %u Junk?",
                 g.name != nullptr ? g.name : vq_shop_name(g.code), unsigned(g.price));
        s_asked_code = g.code;
        ask(row, text);
    }
}

static void rebuild_cross(int row)
{
    const VqRebuildApi *r = rebuild();
    char text[96];
    if (r == nullptr || row < 0 || row >= r->count() || r->item(row) == 0)
        refuse("Nothing to rebuild");
    else if (!vq_shopw_enabled())
        refuse("Junk economy is off");
    else if (vq_shopw_junk() < r->price_index(row))
        refuse("Not enough Junk");
    else {
        snprintf(text, sizeof text, "Rebuild %s for %u Junk?", vq_ws_item_name(r->item(row)),
                 unsigned(r->price_index(row)));
        ask(row, text);
    }
}

static void permit_cross(int row)
{
    const uint8_t *record = row < W.gear_count ? vq_permit_record(W.gear[row]) : nullptr;
    char text[96];
    if (record == nullptr) {
        refuse("No guns or armor in the bag");
    } else if (const char *why = vq_permit_blocked(W.gear[row])) {
        refuse(why);
    } else {
        // Byte 4 of a gear record is its item id.
        snprintf(text, sizeof text, "Add a slot to %s?", vq_ws_item_name(record[4]));
        ask(row, text);
    }
}

// State 1 is owned, 2 is worn, and other values are treated as for sale.
static void wardrobe_cross(int row)
{
    const VqWardrobeApi *ward = vq_ws_wardrobe();
    if (ward == nullptr || row >= ward->count()) return;
    const int state = ward->state(row);
    char text[96];
    // Wearing an owned outfit costs nothing, so no question is asked. vq_answer is called directly
    // and still needs pending_row set, or it would return at once.
    if (state == 1) {
        W.pending_row = row;
        vq_answer(1);
    } else if (state == 2) {
        refuse("Already wearing it");
    } else if (vq_shopw_junk() < ward->price(row)) {
        refuse("Not enough Junk");
    } else {
        snprintf(text, sizeof text, "Buy %s for %u Junk?", ward->name(row),
                 unsigned(ward->price(row)));
        ask(row, text);
    }
}

static void vq_cross(void)
{
    if (W.screen.list == nullptr) return;
    const int row = vq_ws_cursor();
    switch (W.mode) {
    case WS_SERVICES:
        Menu_PlayConfirmSound();
        W.cursor[WS_SERVICES] = row;
        if (row < W.service_count) {
            // Mode is service id plus one: id 3 opens WS_PERMITS, at the row where its cursor was
            // last left.
            const int mode = W.services[row] + 1;
            vq_show_mode(mode, W.cursor[mode]);
        }
        return;
    case WS_REQUISITION:
        goods_cross(row);
        return;
    case WS_REBUILD:
        rebuild_cross(row);
        return;
    case WS_PERMITS:
        permit_cross(row);
        return;
    default:
        wardrobe_cross(row);
    }
}

static void vq_answer(int yes)
{
    const int row = W.pending_row;
    // Cleared before anything else, so one question can be answered only once.
    W.pending_row = -1;
    if (!W.open || row < 0) return;
    if (!yes) {
        Menu_PlayCancelSound();
        return;
    }
    char text[96] = "";
    int done = 0;
    switch (W.mode) {
    case WS_PERMITS:
        if (row < W.gear_count) done = vq_permit_add_slot(W.gear[row], text, sizeof text);
        break;
    case WS_REBUILD:
        done = rebuild_do(row, text, sizeof text);
        break;
    case WS_REQUISITION: {
        // The goods are checked again: the question may have stood a while.
        // A row whose goods changed (an effect left the list) is gone: the
        // answer was given for the goods the question named.
        VqWsGoods g;
        // A vanished row has code 0 and reads "Gone"; the same goods, now blocked, show their
        // refusal. Testing the code first matters, since a changed row may have a null refusal.
        if (!vq_ws_goods(row, &g) || g.code != s_asked_code || g.refusal != nullptr) {
            refuse(g.code != s_asked_code || g.code == 0 ? "Gone" : g.refusal);
            return;
        }
        done = vq_shop_buy(g.code, text, sizeof text);
        break;
    }
    default: {
        const VqWardrobeApi *ward = vq_ws_wardrobe();
        if (ward != nullptr) done = ward->pick(row, text, sizeof text);
        // The pick may change what is worn, so the preview is asked for again at the next draw.
        W.previewed = -1;
    }
    }
    if (done)
        Menu_PlayConfirmSound();
    else
        Menu_PlayErrorSound();
    // The purchase may have shortened the list or changed the gear, so rows are counted again
    // before the next paint.
    set_rows(row);
    // The status line keeps what fits of a long answer.
    const char *said = text[0] != 0 ? text : done ? "Done" : "Couldn't do that";
    // At most 63 bytes are kept, leaving one for the end mark: an answer of 80 letters loses its
    // last 17.
    const size_t n = std::min(strlen(said), sizeof W.status - 1);
    memcpy(W.status, said, n);
    W.status[n] = 0;
}

/* ---- input ---- */

static int vq_input(MenuWidgetNode *node, uint32_t flags)
{
    // Input is ignored while the yes/no box is up, so a press meant for it can't also act on the
    // list below.
    if (node != W.screen.frame || vq_confirm_open()) return 0;
    // In full view these buttons only leave it. Left, right and square fall through, so the model
    // can still be turned and paused.
    if (W.stage.full_screen &&
        (flags & (MENU_EVENT_CONFIRM | MENU_EVENT_CANCEL | MENU_EVENT_TRIANGLE))) {
        vq_stage_fullscreen(&W.stage, 0);
        Menu_PlayCancelSound();
        return 1;
    }
    if (flags & MENU_EVENT_CANCEL) {
        Menu_PlayCancelSound();
        if (W.mode == WS_SERVICES) {
            vq_close();
            return 1;
        }
        W.cursor[W.mode] = vq_ws_cursor();
        const int service = W.mode - 1;
        int back = W.cursor[WS_SERVICES];
        const int count = vq_ws_services(W.services);
        // The list may have gained or lost the wardrobe since it was left, so the row is searched
        // by service id. The remembered row serves only if the id is gone.
        for (int i = 0; i < count; i++)
            if (W.services[i] == service) back = i;
        vq_show_mode(WS_SERVICES, back);
        return 1;
    }
    if (flags & MENU_EVENT_CONFIRM) {
        vq_cross();
        return 1;
    }
    if (W.mode != WS_WARDROBE) return 0;
    if (flags & MENU_EVENT_TRIANGLE) {
        if (W.preview_shown) {
            vq_stage_fullscreen(&W.stage, 1);
            Menu_PlayConfirmSound();
        } else {
            Menu_PlayErrorSound();
        }
        return 1;
    }
    if (flags & (MENU_EVENT_RIGHT | MENU_EVENT_LEFT)) {
        vq_stage_turn(&W.stage, flags & MENU_EVENT_RIGHT ? TURN : -TURN);
        return 1;
    }
    // Repeats are skipped, or holding the button would flip the pause over and over.
    if ((flags & MENU_EVENT_SQUARE) && !(flags & MENU_EVENT_REPEAT)) {
        W.paused = !W.paused;
        Menu_PlayMoveSound();
        return 1;
    }
    return 0;
}

/* ---- opening, the frame counter ---- */

int vq_workshop_screen_open(void)
{
    if (W.open) return 1;
    // Each opening starts at the top of the lists; cursors are remembered only while the screen
    // stays open.
    memset(W.cursor, 0, sizeof W.cursor);
    W.pending_row = -1;
    Render_BeginSceneLoad();
    g_GameStateBlock |= STATE_FIELD_MENU;
    g_GameState.flags |= MENU_UP_FLAGS;
    g_MenuInputActive = 0;
    g_MenuInputHeldStatusMask = 0;
    vq_shop_at_counter(1);
    W.open = 1;
    vq_show_mode(WS_SERVICES, 0);
    vq_log("workshop", "screen opened from Diraz's menu");
    return 1;
}

int vq_workshop_screen_busy(void)
{
    // One of the two flag bits is enough, so this can also report busy when W.open is 0.
    return W.open || (g_GameState.flags & MENU_UP_FLAGS) != 0;
}

// The unsigned difference stays right when the counter wraps. With a last draw at frame 100, the
// preview goes at frame 103.
static int vq_on_frame(void *, void *)
{
    W.frames++;
    // A screen the game tore down without closing it loses its model.
    if (W.previewed >= 0 && W.frames - W.drawn_at > 2) preview_off();
    return 0;
}

int vq_workshop_screen_register(const char *mod_id)
{
    vq_stage_init(&W.stage, 1, 0x101828);
    // Zero would be a real row for both markers, so the zeroed static state can't serve as "none".
    W.previewed = -1;
    W.pending_row = -1;
    vq_hook_add(VQ_HOOK_HELP_TEXT, vq_help, nullptr, 0, mod_id);
    return vq_hook_add(VQ_HOOK_FRAME, vq_on_frame, nullptr, 0, mod_id);
}
