// The "Bestiary" screen of the game's item menu: the creatures of one area,
// a preview stage with the selected creature's model, a four-line info panel,
// purchases through the yes/no box and a help line cycling through a summary
// and the controls.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "mods/builtin/collection/collection.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/previews/vq_stage.h"

// Runs a menu screen that pages through areas and lists the creatures of the current one. Drawing
// the list is what drives it: the draw callback reads the cursor, updates the selection, clears
// NEW marks after a short look and refreshes the model stage. Input changes the area, model slot,
// pause or view, or starts a purchase whose answer arrives later through a callback. A frame hook
// supplies the clock for these timings and hides the stage once the list stops being drawn. The
// state is static, so there is one such screen, and the area and cursors survive closing it.
enum { AREA_MAX = 32, LIST_ROWS = 6, HELP_FRAMES = 150, LOOK_FRAMES = 29 };
enum : uint32_t { COLOUR_NEW = 0x408080, COLOUR_NORMAL = 0x808080 };

static VqScreen s_screen;
static VqStage s_stage;
static const char *s_areas[AREA_MAX];
// s_cursor holds one cursor row per area, so paging away and back returns to the same creature.
static int s_area_count, s_area, s_cursor[AREA_MAX];
static int s_rows[VQ_CREATURE_MAX], s_row_count;
static int s_frame, s_drawn_frame = -100;
// What the stage was last given. Setting s_shown_creature to -1 forces the model to be requested
// again on the next draw.
static int s_shown_creature = -1, s_shown_slot, s_shown_mode = -1;
static int s_slot;
static int s_selected = -1, s_selected_frame, s_marked, s_highlight;
static char s_status[96];
// Starts far enough in the past that the empty status is not shown during the first HELP_FRAMES
// frames.
static int s_status_frame = -1000;
static int s_waiting = -1;
static int s_paused;

// Collects the distinct area names in registration order, with a null area counted as an empty
// name. That order matters beyond display, because vq_view_mode treats a higher area index as
// further on. Names past AREA_MAX are left out.
static void build_areas(void)
{
    s_area_count = 0;
    const int n = vq_creature_count() < VQ_CREATURE_MAX ? vq_creature_count() : VQ_CREATURE_MAX;
    for (int i = 0; i < n; i++) {
        const char *a = vq_creature(i)->area ? vq_creature(i)->area : "";
        bool seen = false;
        for (int j = 0; j < s_area_count && !seen; j++)
            seen = strcmp(s_areas[j], a) == 0;
        if (!seen && s_area_count < AREA_MAX) s_areas[s_area_count++] = a;
    }
}

// Lists the registry indices of the current area's creatures. The test on s_area_count keeps
// s_areas from being read when no area exists.
static void build_rows(void)
{
    s_row_count = 0;
    for (int i = 0; i < vq_creature_count() && s_area_count > 0; i++) {
        const char *a = vq_creature(i)->area ? vq_creature(i)->area : "";
        if (strcmp(a, s_areas[s_area]) == 0) s_rows[s_row_count++] = i;
    }
}

int vq_row_shown(void)
{
    const int n = vq_creature_count() < VQ_CREATURE_MAX ? vq_creature_count() : VQ_CREATURE_MAX;
    for (int i = 0; i < n; i++)
        if (vq_known_bits(i) & VQ_TIER_MET) return 1;
    return 0;
}

static const char *area_label(const VqCreature *c)
{
    return c->area ? c->area : "";
}

// Decides how much of a creature's model may be seen: 2 for a met creature, 1 for an unmet one
// that may be previewed, 0 for no model. The unmet case is judged by the area on screen, not by
// looking up the creature's own area, so c should be a row of the current list.
int vq_view_mode(int c)
{
    const VqCreature *cr = vq_creature(c);
    if (cr == nullptr) return 0;
    if (vq_known_bits(c) & VQ_TIER_MET) return 2;
    // An unmet boss gets no preview, whatever else has been met.
    if (cr->boss || s_area_count == 0) return 0;
    const int first = s_row_count > 0 ? s_rows[0] : -1;
    const bool first_ex = first >= 0 && vq_creature(first)->ex;
    int area_of_selected = s_area;
    for (int i = 0; i < vq_creature_count() && i < VQ_CREATURE_MAX; i++) {
        if (!(vq_known_bits(i) & VQ_TIER_MET)) continue;
        const VqCreature *m = vq_creature(i);
        int a = 0;
        while (a < s_area_count && strcmp(s_areas[a], area_label(m)) != 0)
            a++;
        // Having met one creature of this area is enough to preview its other non-boss creatures.
        if (a == area_of_selected) return 1;
        // A met creature from a later area also opens this one, unless it or this area's first row
        // is an EX creature. While viewing area 1, a normal creature met in area 2 gives 1, but
        // one met in area 0 does not.
        if (a > area_of_selected && !m->ex && !first_ex) return 1;
    }
    return 0;
}

static void set_status(const char *text)
{
    snprintf(s_status, sizeof s_status, "%s", text);
    s_status_frame = s_frame;
}

static void print(const char *text, uint32_t colour, int dim)
{
    uint8_t letters[96];
    vq_tr_ascii(letters, sizeof letters, vq_l10n_ui(text));
    Draw_SetColor(colour);
    Draw_SetTextDimmed(dim);
    Draw_PrintRawText(letters);
    // Dimming and colour are global drawing state, so both are put back for whatever is printed
    // next.
    Draw_SetTextDimmed(0);
    Draw_SetColor(COLOUR_NORMAL);
}

void vq_row(int index)
{
    // An area without rows still has one list cell (see fill_rows), and this check leaves it
    // blank.
    if (index < 0 || index >= s_row_count) return;
    const int c = s_rows[index];
    if (!(vq_known_bits(c) & VQ_TIER_MET)) {
        print("???", COLOUR_NORMAL, 1);
        return;
    }
    char name[64];
    snprintf(name, sizeof name, "%s%s", vq_creature(c)->ex ? "EX " : "",
             vq_l10n_ui(vq_creature(c)->name));
    print(name, vq_bestiary_new(c) ? COLOUR_NEW : COLOUR_NORMAL, 0);
}

static void row_cell(MenuWidgetNode *, int cell)
{
    vq_row(cell);
}

static void elements(char *buf, size_t size, unsigned bits)
{
    static const char *const names[] = {"heat", "frost", "cyanide", "acid", "tranq"};
    vq_col_element_names(buf, size, bits, names, 47);
}

void vq_info_row(int line)
{
    const int c = s_selected;
    const VqCreature *cr = vq_creature(c);
    if (cr == nullptr) return;
    const int known = vq_known_bits(c);
    char text[160] = "";
    if (!(known & VQ_TIER_MET)) {
        if (line == 0) snprintf(text, sizeof text, "???");
        if (line == 1)
            snprintf(
                text, sizeof text, "%s",
                vq_l10n_ui(cr->boss ? "Not met yet" : "Not met yet: defeat one to learn about it"));
        print(text, COLOUR_NORMAL, 0);
        return;
    }
    // Maps the four lines to the tier that reveals them. Drop and steal both belong to the loot
    // tier.
    static const int tier_of[4] = {VQ_TIER_MET, VQ_TIER_WEAK, VQ_TIER_LOOT, VQ_TIER_LOOT};
    const int tier = tier_of[line & 3];
    const bool has = (known & tier) != 0;
    unsigned kills = 0;
    vq_profile_creature(cr->key, &kills);
    if (line == 0) {
        snprintf(text, sizeof text, "%s  HP %u  Def %u  Kills %u", vq_l10n_ui(cr->name),
                 unsigned(cr->hp), unsigned(cr->defence), kills);
    } else if (line == 1 && has) {
        char weak[48], strong[48];
        elements(weak, sizeof weak, cr->weak);
        elements(strong, sizeof strong, cr->strong);
        snprintf(text, sizeof text, "Weak: %s   Strong: %s", weak, strong);
    } else if (line == 1) {
        // The kill counts in this hint and the loot hint are fixed text; nothing here applies
        // them.
        snprintf(text, sizeof text, "Weaknesses: Scan, %s or %u Junk",
                 cr->boss ? "defeat" : "5 kills", unsigned(cr->weak_price));
    } else if (line == 2 && has) {
        snprintf(text, sizeof text, "Drop: %s", cr->drop ? cr->drop : "-");
    } else if (line == 2) {
        if (cr->boss)
            snprintf(text, sizeof text, "Loot: %u Junk", unsigned(cr->loot_price));
        else
            snprintf(text, sizeof text, "Loot: 15 kills or %u Junk", unsigned(cr->loot_price));
    } else if (line == 3 && has) {
        snprintf(text, sizeof text, "Steal: %s", cr->steal ? cr->steal : "-");
    }
    // Uses the highlight captured when the creature was selected. The NEW mark itself is cleared
    // after a short look, so asking for it here would make the colour vanish while the player is
    // still reading.
    print(text, (s_highlight & tier) ? COLOUR_NEW : COLOUR_NORMAL, !has);
}

static void info_cell(MenuWidgetNode *, int cell)
{
    vq_info_row(cell);
}

static void show_stage(void)
{
    // The stage gives way to the yes/no box. Forgetting the shown creature brings the model back
    // once the box is closed.
    if (vq_confirm_open()) {
        vq_stage_hide(&s_stage);
        s_shown_creature = -1;
        return;
    }
    const int mode = vq_view_mode(s_selected);
    // A model is requested just when the creature, slot or mode changes, not on every draw. Mode
    // is part of the test because meeting a creature can change it while the selection stays the
    // same.
    if (s_selected != s_shown_creature || s_slot != s_shown_slot || mode != s_shown_mode) {
        VqModelRequest req;
        const bool has = mode != 0 && g_vq_bestiary_api.model(s_selected, uint32_t(s_slot), &req);
        vq_stage_show(&s_stage, has ? &req : nullptr, mode == 1);
        s_shown_creature = s_selected;
        s_shown_slot = s_slot;
        s_shown_mode = mode;
    }
    vq_stage_pause(&s_stage, s_paused);
    vq_stage_draw(&s_stage);
}

// Draws the list and then acts on its cursor, so moving the cursor needs no separate selection
// event. A changed row resets the slot and the look timer before show_stage uses them.
void vq_draw_list(MenuWidgetNode *node)
{
    s_drawn_frame = s_frame;
    MenuWidget_DrawList(node, row_cell);
    const int row = node->list.cursor_row;
    const int c = row >= 0 && row < s_row_count ? s_rows[row] : -1;
    if (c != s_selected) {
        s_selected = c;
        s_highlight = vq_bestiary_new(c);
        s_selected_frame = s_frame;
        s_marked = 0;
        s_slot = 0;
    } else if (!s_marked && s_frame - s_selected_frame > LOOK_FRAMES) {
        s_marked = 1;
        if (vq_bestiary_new(c)) vq_bestiary_seen(c);
    }
    show_stage();
}

void vq_draw_info(MenuWidgetNode *node)
{
    MenuWidget_DrawList(node, info_cell);
}

static void fill_rows(void)
{
    build_rows();
    // The list gets at least one row even when the area has none.
    vq_screen_rows(&s_screen, s_row_count > 0 ? s_row_count : 1, s_cursor[s_area]);
}

void vq_set_area(int a)
{
    if (s_area_count == 0) return;
    // The old area's cursor must be saved before s_area changes, or it would be stored under the
    // new area.
    if (s_screen.list) s_cursor[s_area] = s_screen.list->list.cursor_row;
    // Wraps both ways. With 5 areas, -1 gives (-1 + 5) % 5 = 4, and 5 gives 0.
    s_area = ((a % s_area_count) + s_area_count) % s_area_count;
    fill_rows();
}

// Completes the purchase that buy() asked about. It works on s_waiting and not on the current
// selection, and clears it first so that a repeated answer does nothing.
void vq_buy_answer(int answer)
{
    const int c = s_waiting;
    s_waiting = -1;
    if (!answer || c < 0) return;
    int tier = 0;
    // The tier has to be read before buying; afterwards the same call would name the next one.
    vq_bestiary_next_price(c, &tier);
    if (vq_bestiary_buy(c)) {
        if (c == s_selected) s_highlight |= tier;
        char text[96];
        // The translated text is used as the format, so a translation must keep %s before %u.
        snprintf(text, sizeof text, vq_l10n_ui("Learned its %s   Junk %u"),
                 vq_l10n_ui(tier == VQ_TIER_WEAK ? "weaknesses" : "loot"), unsigned(vq_col_junk()));
        set_status(text);
    } else {
        // vq_bestiary_buy leaves its reason through vq_col_say, and this repeats it in the help
        // line.
        set_status(vq_col_last_said());
        Menu_PlayErrorSound();
    }
}

// Checks everything that can be refused before opening the box, so the player is not asked about a
// purchase that cannot go through. vq_bestiary_buy checks again on the answer, as things may have
// changed by then.
static void buy(void)
{
    const int c = s_selected;
    if (!(vq_known_bits(c) & VQ_TIER_MET)) {
        set_status(vq_l10n_ui("Meet it first"));
        Menu_PlayErrorSound();
        return;
    }
    int tier = 0;
    const uint32_t price = vq_bestiary_next_price(c, &tier);
    if (tier == 0) {
        set_status(vq_l10n_ui("Everything about it is known"));
        Menu_PlayErrorSound();
        return;
    }
    char text[96];
    if (!vq_col_junk_ready(text, sizeof text)) {
        set_status(text);
        Menu_PlayErrorSound();
        return;
    }
    if (vq_col_junk() < price) {
        snprintf(text, sizeof text, vq_l10n_ui("Need %u Junk (have %u)"), unsigned(price),
                 unsigned(vq_col_junk()));
        set_status(text);
        Menu_PlayErrorSound();
        return;
    }
    snprintf(text, sizeof text, vq_l10n_ui("Learn its %s for %u Junk?"),
             vq_l10n_ui(tier == VQ_TIER_WEAK ? "weaknesses" : "loot"), unsigned(price ? price : 1));
    // Set before the box opens because vq_buy_answer reads it.
    s_waiting = c;
    Menu_PlayConfirmSound();
    vq_confirm(text, 1, vq_buy_answer);
}

// Returns nonzero when the buttons were used up here. The tests run in order of priority and the
// first match ends the call, so buttons pressed together do not trigger two actions.
int vq_input(MenuWidgetNode *node, uint32_t b)
{
    if (node != s_screen.list) return 0;
    // Tested first, so that Cancel leaves the full-screen view instead of closing the whole
    // screen, and Confirm does not start a purchase behind it.
    if (s_stage.full_screen &&
        (b & (MENU_EVENT_CONFIRM | MENU_EVENT_CANCEL | MENU_EVENT_TRIANGLE))) {
        vq_stage_fullscreen(&s_stage, 0);
        Menu_PlayCancelSound();
        return 1;
    }
    const int mode = vq_view_mode(s_selected);
    if (b & MENU_EVENT_CANCEL) {
        vq_stage_hide(&s_stage);
        s_shown_creature = -1;
        // The cursor is saved before closing, so the next opening starts on the same row.
        s_cursor[s_area] = node->list.cursor_row;
        vq_screen_close(&s_screen);
        Menu_PlayCancelSound();
        return 1;
    }
    if (b & MENU_EVENT_CIRCLE) return 1;
    if (b & MENU_EVENT_CONFIRM) {
        buy();
        return 1;
    }
    if (b & MENU_EVENT_TRIANGLE) {
        if (mode != 0) {
            vq_stage_fullscreen(&s_stage, 1);
            Menu_PlayConfirmSound();
        } else {
            Menu_PlayErrorSound();
        }
        return 1;
    }
    if (b & (MENU_EVENT_PAGE_UP | MENU_EVENT_PAGE_DOWN)) {
        vq_set_area(s_area + ((b & MENU_EVENT_PAGE_UP) ? -1 : 1));
        Menu_PlayMoveSound();
        return 1;
    }
    if (b & (MENU_EVENT_LEFT | MENU_EVENT_RIGHT)) {
        vq_stage_turn(&s_stage, (b & MENU_EVENT_LEFT) ? -96 : 96);
        return 1;
    }
    // Requires Square without the repeat flag, otherwise holding the button would keep toggling
    // the pause.
    if ((b & (MENU_EVENT_SQUARE | MENU_EVENT_REPEAT)) == MENU_EVENT_SQUARE) {
        s_paused = !s_paused;
        Menu_PlayMoveSound();
        return 1;
    }
    if (b & MENU_EVENT_SELECT) {
        VqModelRequest next;
        // Moves to the next slot if it is filled, else back to 0, so the first empty slot ends the
        // cycle. With slots 0 and 1 filled it goes 0, 1, 0; with slot 0 alone it plays the error
        // sound.
        if (mode != 0 && g_vq_bestiary_api.model(s_selected, uint32_t(s_slot + 1), &next)) {
            s_slot++;
        } else if (s_slot != 0) {
            s_slot = 0;
        } else {
            Menu_PlayErrorSound();
            return 1;
        }
        Menu_PlayMoveSound();
        return 1;
    }
    // Up and down step the list as beside any model preview.
    const int stepped = vq_screen_preview_input(node, b);
    if (stepped) return stepped;
    if (b & 0xFFFC5E83u) vq_log("bestiary", "screen buttons=0x%X (unhandled)", unsigned(b));
    return 0;
}

void vq_open(MenuWidgetNode *parent)
{
    int x, y, width;
    vq_screen_game_place(&x, &y, &width);
    build_areas();
    if (s_area_count == 0) return;
    // The area is remembered between openings, but the list was just rebuilt and may be shorter.
    if (s_area >= s_area_count) s_area = 0;
    if (vq_screen_open(&s_screen, parent, x, y, 124, LIST_ROWS, vq_draw_list, vq_input) != 0)
        return;
    s_screen.list->step = vq_input;
    // The list is 124 wide, so starting at 128 leaves a gap of 4. This panel has no draw callback:
    // it frames the stage.
    MenuWidgetNode *box = vq_screen_panel(&s_screen, x + 128, y, width - 128, LIST_ROWS, nullptr);
    int lx, ly, lw, lh;
    vq_screen_inside(s_screen.list, &lx, &ly, &lw, &lh);
    vq_screen_panel(&s_screen, x, ly + lh + 12, width, 4, vq_draw_info);
    int bx = 0, by = 0, bw = 0, bh = 0;
    vq_screen_inside(box, &bx, &by, &bw, &bh);
    // The stage is at most 128 on a side and centred. A box of 180 by 100 gives a stage of 128 by
    // 100, moved 26 to the right.
    const int sw = bw < 128 ? bw : 128, sh = bh < 128 ? bh : 128;
    vq_stage_place(&s_stage, bx + (bw - sw) / 2, by + (bh - sh) / 2, sw, sh);
    vq_log("bestiary", "screen: list %d,%d %dx%d  model box %d,%d %dx%d", lx, ly, lw, lh, bx, by,
           bw, bh);
    // With no selection, the first draw treats its row as newly chosen and sets up the highlight,
    // slot and timer.
    s_selected = -1;
    s_shown_creature = -1;
    fill_rows();
}

int vq_on_help_text(void *payload, void *)
{
    const uint8_t **line = static_cast<const uint8_t **>(payload);
    // The hook is called for other menus too, so the line is replaced just while this list is the
    // current node and still draws through vq_draw_list.
    if (line == nullptr || s_screen.list == nullptr ||
        MenuWidget_GetCurrentNode() != s_screen.list || s_screen.list->draw != vq_draw_list)
        return 0;
    char text[128];
    if (s_frame - s_status_frame < HELP_FRAMES) {
        snprintf(text, sizeof text, "%s", s_status);
    } else {
        // Each text stays for 150 frames: frames 0 to 149 show the summary, 150 to 299 the first
        // controls, 300 to 449 the second, then it starts over.
        switch (s_frame / HELP_FRAMES % 3) {
        case 0: {
            int met = 0;
            for (int i = 0; i < s_row_count; i++)
                met += (vq_known_bits(s_rows[i]) & VQ_TIER_MET) != 0;
            snprintf(text, sizeof text, vq_l10n_ui("%s   %d / %d   Junk %u"),
                     vq_l10n_ui(s_area_count ? s_areas[s_area] : ""), met, s_row_count,
                     unsigned(vq_col_junk()));
            break;
        }
        case 1:
            snprintf(text, sizeof text, "%s", vq_l10n_ui("L1 R1: Area   Left Right: Turn"));
            break;
        default:
            snprintf(text, sizeof text, "%s",
                     vq_l10n_ui("X: Buy   Triangle: View   Square: Pause"));
        }
    }
    // Static because the caller reads it through *line after this function has returned.
    static uint8_t letters[96];
    vq_tr_ascii(letters, sizeof letters, text);
    *line = letters;
    return 0;
}

int vq_on_frame(void *, void *)
{
    s_frame++;
    // A list drawn in each frame is one frame behind here. A gap of two means a frame passed
    // without it, for instance because the menu was left another way, and the stage must not stay
    // on screen.
    if (s_stage.shown && s_frame - s_drawn_frame >= 2) {
        vq_stage_hide(&s_stage);
        s_shown_creature = -1;
    }
    return 0;
}

static int vq_icon(void *payload)
{
    vq_icon_part(94, 2, 1, 6, 8, 3, 2, 9, 12);
    static_cast<VqMainMenuIconPayload *>(payload)->icon = -1;
    return 1;
}

static const VqMainMenuEntry s_entry = {"Bestiary", 0, vq_row_shown, vq_open, vq_icon};

void vq_bestiary_menu_register(void)
{
    vq_stage_init(&s_stage, 2, 0x101828);
    vq_main_menu_add(&s_entry, 25);
    vq_hook_add(VQ_HOOK_HELP_TEXT, vq_on_help_text, nullptr, 100, g_vq_col_mod);
    vq_hook_add(VQ_HOOK_FRAME, vq_on_frame, nullptr, 0, g_vq_col_mod);
}
