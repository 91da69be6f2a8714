// The "Wardrobe" screen of the game's item menu: the outfits the player may
// wear now, grouped, with a turning preview of the one under the cursor, an
// information panel and a help line. Wearing from here shows once the menu
// closes; buying is done elsewhere.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "mods/builtin/wardrobe/wardrobe_core.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/previews/vq_stage.h"

// Opening the screen collects the groups and the wearable outfits, then builds a list, a preview
// panel and an information panel around one shared stage. s_members ties list rows to outfits, so
// it is rebuilt before the row count whenever the group changes. Drawing the list also picks the
// model on the stage, and the panels read the same cursor and s_model_shown. Buttons arrive in
// vq_input, which changes group, turns or pauses the model, or hands the outfit to the wearing
// code. Two hooks count frames, hide a stage no longer drawn, and supply the help line.
enum { GROUPS_MAX = 258, MEMBERS_MAX = 257, LIST_WIDTH = 124, ROWS = 6, ROW_HEIGHT = 12 };
enum { HELP_FRAMES = 150, COLOUR_WORN = 0x408080, COLOUR_NORMAL = 0x808080 };
enum : uint32_t {
    PAD_X = 0x10000,
    PAD_CIRCLE = 0x40,
    PAD_TRIANGLE = 0x10,
    PAD_SQUARE = 0x80,
    PAD_L1 = 0x4,
    PAD_R1 = 0x8,
    PAD_LEFT = 0x8000,
    PAD_RIGHT = 0x2000,
    PAD_IGNORED = 0x20,
};

static const char *const kAll = "All outfits";
static const char *const kOutfits = "Ezu's outfits";
static const char *const kOwn = "Ezu's own clothes";

static VqScreen s_screen;
static VqStage s_stage;
static MenuWidgetNode *s_preview_panel, *s_info_panel;
static const char *s_groups[GROUPS_MAX];
static int s_group_count, s_group;
// The row last left in each group, so that coming back to a group while the screen is open returns
// to it.
static int s_cursor[GROUPS_MAX];
// Member numbers by list row: 0 stands for her own clothes, k for vq_wardrobe_owned(k - 1).
static int s_members[MEMBERS_MAX];
static int s_member_count;
static int s_frame, s_drawn_frame = -1000;
// The member and story bank the stage was last asked to show; member -1 makes the next drawing
// with a valid row ask again.
static int s_stage_member = -1, s_stage_bank = -1, s_model_shown, s_paused;
static char s_status[96];
// -1000 is further back than HELP_FRAMES, so no status counts as fresh at frame 0.
static int s_status_frame = -1000;
static uint8_t s_letters[160];

// Looks the number up anew on each call, so a member can mean another costume, or none, once what
// is wearable changes. Null also stands for her own clothes.
static const VqCostume *member_costume(int member)
{
    return member >= 1 ? vq_wardrobe_owned(member - 1) : nullptr;
}

static const char *group_of(const VqCostume *c)
{
    return c != nullptr && c->group != nullptr && c->group[0] != '\0' ? c->group : kOutfits;
}

// Her own clothes lead both "All outfits" and "Ezu's outfits" and are left out of the other
// groups.
static void vq_build_members(void)
{
    s_member_count = 0;
    const char *name = s_groups[s_group];
    if (s_group == 0 || strcmp(name, kOutfits) == 0) s_members[s_member_count++] = 0;
    const int n = vq_wardrobe_owned_count();
    for (int k = 1; k <= n && k <= VQ_COSTUME_MAX; k++)
        if (s_group == 0 || strcmp(group_of(member_costume(k)), name) == 0)
            s_members[s_member_count++] = k;
}

// Groups after the two fixed ones follow the order of their first wearable costume. Names are
// compared as text, since costumes of one group may hold different pointers, and are borrowed from
// the costumes, not copied.
static void build_groups(void)
{
    s_group_count = 0;
    s_groups[s_group_count++] = kAll;
    s_groups[s_group_count++] = kOutfits;
    const int n = vq_wardrobe_owned_count();
    for (int k = 1; k <= n && s_group_count < GROUPS_MAX; k++) {
        const char *g = group_of(member_costume(k));
        int known = 0;
        for (int i = 1; i < s_group_count && !known; i++)
            known = strcmp(s_groups[i], g) == 0;
        if (!known) s_groups[s_group_count++] = g;
    }
}

// The member under the list's cursor, -1 off the list.
static int cursor_member(void)
{
    if (s_screen.list == nullptr) return -1;
    const int row = s_screen.list->list.cursor_row;
    return row >= 0 && row < s_member_count ? s_members[row] : -1;
}

static int is_worn(int member)
{
    const VqCostume *worn = vq_wardrobe_worn();
    // A member whose costume is gone gives null, so worn is tested too: otherwise it would count
    // as worn whenever she has her own clothes on.
    return member == 0 ? worn == nullptr : member_costume(member) == worn && worn != nullptr;
}

// Prints text in game letters within width pixels and at most letters
// letters; a shortened text ends in three dots.
static void vq_print(const char *text, int width, int letters)
{
    uint8_t whole[sizeof s_letters];
    vq_tr_ascii(whole, sizeof whole, text); // translates on the way
    size_t total = 0;
    while (total < sizeof whole && whole[total] != 0xFF)
        total++;
    // One place of s_letters stays free for the closing 0xFF.
    const size_t cap =
        size_t(letters) < sizeof s_letters - 1 ? size_t(letters) : sizeof s_letters - 1;
    size_t n = total < cap ? total : cap;
    memcpy(s_letters, whole, n);
    s_letters[n] = 0xFF;
    // With a limit of 16 letters, "Police officer (light uniform)" is cut to "Police officer ("
    // and then shown as "Police office...", if it is not translated and fits the width.
    if (n < total || Draw_MeasureTextWidth(s_letters) > width) {
        while (n > 0 && Draw_MeasureTextWidth(s_letters) > width)
            s_letters[--n] = 0xFF;
        uint8_t dot[4];
        vq_tr_ascii(dot, sizeof dot, ".");
        if (n >= 3) memset(s_letters + n - 3, dot[0], 3);
        // The dots may be wider than the letters they replaced, so the width is checked once more.
        while (n > 0 && Draw_MeasureTextWidth(s_letters) > width)
            s_letters[--n] = 0xFF;
    }
    Draw_PrintRawText(s_letters);
}

static void vq_row(MenuWidgetNode *, int index)
{
    // An empty group still gets one list row from rows_with_cursor; that row has no member and
    // stays blank.
    if (index < 0 || index >= s_member_count) return;
    const int member = s_members[index];
    const VqCostume *c = member_costume(member);
    Draw_SetColor(is_worn(member) ? COLOUR_WORN : COLOUR_NORMAL);
    vq_print(c != nullptr ? c->label : kOwn, LIST_WIDTH - 4, 16);
    Draw_SetColor(COLOUR_NORMAL);
}

static void stage_off(void)
{
    vq_stage_fullscreen(&s_stage, 0);
    vq_stage_hide(&s_stage);
    s_stage_member = -1;
}

// Runs on each drawing of the list but asks for a model only when the cursor's member or the story
// bank has changed. s_drawn_frame tells vq_on_frame that the screen is still being drawn.
static void vq_draw_list(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, vq_row);
    const int member = cursor_member();
    const int bank = vq_wardrobe_story_bank();
    s_drawn_frame = s_frame;
    // The stage gives way to an open confirm box; forgetting the member brings the model back once
    // the box closes.
    if (vq_confirm_open()) {
        vq_stage_hide(&s_stage);
        s_stage_member = -1;
        return;
    }
    if (member != s_stage_member || bank != s_stage_bank) {
        s_stage_member = member;
        s_stage_bank = bank;
        s_model_shown = 0;
        const VqCostume *c = member_costume(member);
        VqModelRequest request = {};
        request.source = VQ_MODEL_PLAYER;
        int show = member >= 0;
        if (c != nullptr && c->bank >= 0) {
            // A bank costume is previewed by its bank alone, even if it has a skin key: the
            // T-shirt asks for room 13 and no name.
            request.room = uint16_t(c->bank);
        } else {
            // Without a bank of its own the costume is shown in the story bank. "Mirelle" asks for
            // the name "mirelle" there, while a costume that works through apply has nothing to
            // preview.
            request.room = uint16_t(bank);
            if (c != nullptr) {
                show = c->apply == nullptr && c->skin_key != nullptr && c->skin_key[0] != '\0';
                request.name = c->skin_key;
            }
        }
        s_model_shown = vq_stage_show(&s_stage, show ? &request : nullptr, 0) && show;
    }
    vq_stage_pause(&s_stage, s_paused);
    vq_stage_draw(&s_stage);
}

static void vq_preview_row(MenuWidgetNode *, int line)
{
    if (line == 2 && !s_model_shown) vq_print("No preview", LIST_WIDTH, 20);
}

static void vq_draw_preview(MenuWidgetNode *node)
{
    MenuWidget_DrawList(node, vq_preview_row);
}

static void vq_info_row(MenuWidgetNode *node, int line)
{
    const int member = cursor_member();
    if (member < 0) return;
    int x, y, w, h;
    vq_screen_inside(node, &x, &y, &w, &h);
    const VqCostume *c = member_costume(member);
    if (line == 0) vq_print(c != nullptr ? c->label : kOwn, w - 4, 28);
    if (line == 1) vq_print(is_worn(member) ? "Worn" : "X: Wear this outfit", w - 4, 24);
    if (line == 2)
        vq_print(s_model_shown ? "Triangle: Full view" : "Preview unavailable", w - 4, 20);
}

static void vq_draw_info(MenuWidgetNode *node)
{
    MenuWidget_DrawList(node, vq_info_row);
}

// Keeps at least one row in the list, even when the group has no members.
static void rows_with_cursor(int cursor)
{
    vq_screen_rows(&s_screen, s_member_count > 0 ? s_member_count : 1, cursor);
}

// Wraps at both ends: with 5 groups, -1 becomes (-1 + 5) % 5 = 4 and 5 becomes 0.
static void vq_set_group(int g)
{
    // The row must be saved before s_group changes, or it would be stored under the new group.
    if (s_screen.list != nullptr) s_cursor[s_group] = s_screen.list->list.cursor_row;
    s_group = ((g % s_group_count) + s_group_count) % s_group_count;
    vq_build_members();
    rows_with_cursor(s_cursor[s_group]);
}

static void close_screen(void)
{
    stage_off();
    vq_screen_close(&s_screen);
    s_preview_panel = s_info_panel = nullptr;
}

// Returns 1 for a button it has dealt with and 0 for the rest. The order of the tests matters,
// since several buttons can be down at once.
static int vq_input(MenuWidgetNode *node, uint32_t buttons)
{
    if (node != s_screen.frame && node != s_screen.list) return 0;
    // In full view these three buttons only leave it, so X cannot wear an outfit and Circle cannot
    // close the screen by the same press.
    if ((buttons & (PAD_X | PAD_CIRCLE | PAD_TRIANGLE)) && s_stage.full_screen) {
        vq_stage_fullscreen(&s_stage, 0);
        Menu_PlayCancelSound();
        return 1;
    }
    if (buttons & PAD_CIRCLE) {
        close_screen();
        Menu_PlayCancelSound();
        return 1;
    }
    // Tested before X, so a press that includes this bit wears nothing.
    if (buttons & PAD_IGNORED) return 1;
    if (buttons & PAD_X) {
        const int member = cursor_member();
        // The middle test catches a costume that stopped being wearable after the rows were built;
        // its null would otherwise be taken as a wish for her own clothes.
        if (member < 0 || (member > 0 && member_costume(member) == nullptr) || is_worn(member)) {
            Menu_PlayErrorSound();
            return 1;
        }
        // Member 0 passes null, which means her own clothes.
        vq_wardrobe_wear_later(member_costume(member));
        snprintf(s_status, sizeof s_status, vq_l10n_ui("%s when you close the menu"),
                 vq_l10n_ui(member > 0 ? "Wearing it" : "Back to her own clothes"));
        s_status_frame = s_frame;
        Menu_PlayConfirmSound();
        return 1;
    }
    if (buttons & PAD_TRIANGLE) {
        // The stage may still hold the model of an earlier row until the list is drawn again, so
        // full view needs both to agree.
        if (s_model_shown && s_stage_member == cursor_member()) {
            vq_stage_fullscreen(&s_stage, 1);
            Menu_PlayConfirmSound();
        } else {
            Menu_PlayErrorSound();
        }
        return 1;
    }
    if (buttons & (PAD_L1 | PAD_R1)) {
        vq_set_group(s_group + (buttons & PAD_L1 ? -1 : 1));
        Menu_PlayMoveSound();
        return 1;
    }
    if (buttons & (PAD_LEFT | PAD_RIGHT)) {
        vq_stage_turn(&s_stage, buttons & PAD_LEFT ? -96 : 96);
        return 1;
    }
    // Square counts only while bit 0x20000 is clear.
    if ((buttons & 0x20080u) == PAD_SQUARE) {
        s_paused = !s_paused;
        Menu_PlayMoveSound();
        return 1;
    }
    return 0;
}

static void vq_open(MenuWidgetNode *parent)
{
    int x, y, width;
    vq_screen_game_place(&x, &y, &width);
    build_groups();
    memset(s_cursor, 0, sizeof s_cursor);
    s_group = 0;
    vq_build_members();
    int cursor = 0;
    // The cursor starts on the worn costume; if none is worn it stays on row 0, her own clothes.
    const VqCostume *worn = vq_wardrobe_worn();
    for (int i = 0; i < s_member_count && worn != nullptr; i++)
        if (member_costume(s_members[i]) == worn) cursor = i;
    s_status_frame = -1000;
    s_stage_member = -1;
    s_paused = 0;
    vq_stage_fullscreen(&s_stage, 0);
    // The members must be ready by now, because the callbacks passed here read them.
    if (vq_screen_open(&s_screen, parent, x, y, LIST_WIDTH, ROWS, vq_draw_list, vq_input) != 0)
        return;
    s_screen.list->step = vq_screen_preview_input;
    s_preview_panel = vq_screen_panel(&s_screen, x + 128, y, width - 128, ROWS, vq_draw_preview);
    const int row_height =
        s_screen.list->list.row_height > 0 ? s_screen.list->list.row_height : ROW_HEIGHT;
    const int list_bottom = y + s_screen.list->y + ROWS * row_height;
    s_info_panel = vq_screen_panel(&s_screen, x, list_bottom + 12, width, 3, vq_draw_info);
    // The screen is of use only with both panels, so a failure of either closes what was already
    // opened.
    if (s_preview_panel == nullptr || s_info_panel == nullptr) {
        close_screen();
        return;
    }
    int px, py, pw, ph;
    vq_screen_inside(s_preview_panel, &px, &py, &pw, &ph);
    // The stage takes at most 128 by 128 pixels, centred in the panel: an inner width of 148 gives
    // sw = 128 and a left margin of 10.
    const int sw = pw < 128 ? pw : 128, sh = ph < 128 ? ph : 128;
    vq_stage_place(&s_stage, px + (pw - sw) / 2, py + (ph - sh) / 2, sw, sh);
    Draw_SetPrimCallback(s_preview_panel, ROWS);
    Draw_SetPrimCallback(s_info_panel, 3);
    rows_with_cursor(cursor);
}

// Replaces the help line only while our list is the current node, so other menus keep theirs.
static int vq_on_help_text(void *payload, void *)
{
    const uint8_t **line = static_cast<const uint8_t **>(payload);
    if (line == nullptr || s_screen.list == nullptr || MenuWidget_GetCurrentNode() != s_screen.list)
        return 0;
    char text[160];
    if (s_frame - s_status_frame < HELP_FRAMES) {
        snprintf(text, sizeof text, "%s", s_status);
    } else {
        // Each hint stays for 150 frames: frames 0 to 149 show the group, 150 to 299 the second
        // hint, 300 to 449 the third, then the group again.
        switch ((s_frame / HELP_FRAMES) % 3) {
        case 0:
            snprintf(text, sizeof text, vq_l10n_ui("%s   %d outfits   X: Wear"),
                     vq_l10n_ui(s_groups[s_group]), s_member_count);
            break;
        case 1:
            snprintf(text, sizeof text, "%s", vq_l10n_ui("L1 R1: Group   Left Right: Turn"));
            break;
        default:
            snprintf(text, sizeof text, "%s", vq_l10n_ui("X: Wear   Square: Pause   Circle: Back"));
            break;
        }
    }
    vq_tr_ascii(s_letters, sizeof s_letters, text);
    size_t n = 0;
    while (n < sizeof s_letters && s_letters[n] != 0xFF)
        n++;
    // Letters are dropped from the end, without dots, until the line is narrower than 279 pixels.
    while (n > 0 && Draw_MeasureTextWidth(s_letters) >= 279)
        s_letters[--n] = 0xFF;
    *line = s_letters;
    return 0;
}

static int vq_on_frame(void *, void *)
{
    s_frame++;
    // The menu can go away without close_screen being called. A stage last drawn at frame 100 is
    // hidden at frame 103, and the forgotten member lets a later drawing show it again.
    if (s_stage_member >= 0 && s_frame - s_drawn_frame > 2) {
        vq_stage_hide(&s_stage);
        s_stage_member = -1;
    }
    return 0;
}

// Her own clothes are not counted, so with no wearable costume the entry's test gives 0.
static int vq_row_shown(void)
{
    return vq_wardrobe_owned_count() > 0;
}

static int vq_icon(void *payload)
{
    vq_icon_sprite(89, 2, -1);
    vq_icon_sprite(89, -1, 1);
    static_cast<VqMainMenuIconPayload *>(payload)->icon = -1; // no item icon over ours
    return 1;
}

static const VqMainMenuEntry s_entry = {"Wardrobe", 0, vq_row_shown, vq_open, vq_icon};

void vq_wardrobe_menu_register(const char *mod)
{
    // The stage is set up once here; vq_open only places it anew each time.
    vq_stage_init(&s_stage, 3, 0x101828);
    vq_main_menu_add(&s_entry, 30);
    vq_hook_add(VQ_HOOK_HELP_TEXT, vq_on_help_text, nullptr, 100, mod);
    vq_hook_add(VQ_HOOK_FRAME, vq_on_frame, nullptr, 0, mod);
}
