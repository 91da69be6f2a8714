// Diraz's choice list (and Wexler's supplies menu) rewritten while its box
// shows it: a "Workshop" answer before the last one, the Junk balance and
// Diraz's counter after "Discard junk". The game still receives the answer
// indices of its own list: the last answer is shifted back and the confirm
// press on "Workshop" is swallowed.
#include <string.h>

#include "game/render/dialogue.h"
#include "game/runtime/pad.h"
#include "mods/builtin/shops/shops.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"

// Watches the text boxes, takes over one choice list and translates its input until the dialogue
// moves on. vq_on_textboxes drives it: qualifies finds a box, start_rewrite stores the game's text
// and rectangle in s_in, vq_show builds the replacement and run_rewrite handles the pad. Each
// rebuild starts from the stored copy, so additions do not pile up. Two page hooks remember the
// address of a page whose words were recognised before other handlers could replace it. Scene
// starts and save reads drop all of this state.
enum {
    T_NEWLINE = 0xF7,
    T_CONTROL = 0xFB,
    T_CHOICE = 0x09,
    T_END = 0xFF,
    SCAN_MAX = VQ_TEXT_BYTES - 1, /* the game's list must end within this */
    CONFIRM = 0x100,
    HIDDEN_Y = 496,
    SCREEN_RIGHT = 312,
};

static const char *const kDiscard = "Discard junk";
static const char *const kHold = "Hold equipment";

static struct {
    int active;
    TextboxEntry *box;
    const uint8_t *game_text;
    uint16_t y, width, height;
    int count;
    int hidden;
    uint16_t saved_y;
    uint8_t copy[VQ_TEXT_BYTES];
    int end; /* index of the copy's terminator */
    uint8_t text[VQ_TEXT_BYTES];
} s_in;
static int s_page_flag;
static const uint8_t *s_page_match;

static int text_end(const uint8_t *text)
{
    // A result is at most 766, so the text and its terminator fit the VQ_TEXT_BYTES copy.
    for (int i = 0; i < SCAN_MAX; i++)
        if (text[i] == T_END) return i;
    return -1;
}

static int diraz_words(const uint8_t *text, size_t length)
{
    return vq_contains(text, length, kDiscard) || vq_contains(text, length, kHold);
}

static void show_box(void)
{
    // The active test matters because clear_injection also runs when no box was taken and s_in.box
    // is null.
    if (s_in.active && s_in.hidden) s_in.box->rect[1] = s_in.saved_y;
    s_in.hidden = 0;
}

static void clear_injection(void)
{
    // The box goes back to its place first, since the memset erases the pointer and the saved
    // position.
    show_box();
    vq_shop_at_counter(0);
    memset(&s_in, 0, sizeof s_in);
}

/// The index of the choice control in the copy, or -1.
static int choice_at(void)
{
    for (int i = 0; i + 2 < s_in.end; i++)
        if (s_in.copy[i] == T_CONTROL && s_in.copy[i + 1] == T_CHOICE) return i;
    return -1;
}

/// Rebuilds the rewritten text and the box around it; 0 when the rewrite
/// would not fit or not lie on screen, so the game's list stays.
static int vq_show(int cursor)
{
    // Expects a copy that passed qualifies, which made the same search and found a choice control.
    const int at = choice_at();
    VqTextBuilder b;
    vq_t_begin(&b);
    for (int i = 0; i < at; i++)
        vq_t_byte(&b, s_in.copy[i]);
    vq_t_byte(&b, T_CONTROL);
    vq_t_byte(&b, T_CHOICE);
    vq_t_byte(&b, uint8_t(s_in.count + 1));
    int start = at + 3;
    for (int answer = 0; answer < s_in.count; answer++) {
        int stop = start;
        while (stop < s_in.end && s_in.copy[stop] != T_NEWLINE)
            stop++;
        // With 3 game answers, "Workshop" becomes index 2 and the last answer moves to index 3;
        // run_rewrite relies on exactly this order.
        if (answer == s_in.count - 1) {
            vq_t_ascii(&b, "    Workshop");
            vq_t_byte(&b, T_NEWLINE);
        }
        for (int i = start; i < stop; i++)
            vq_t_byte(&b, s_in.copy[i]);
        if (vq_contains(s_in.copy + start, size_t(stop - start), kDiscard)) {
            vq_t_byte(&b, 15);
            vq_t_num(&b, vq_shopw_junk());
            vq_t_ascii(&b, ", ");
            vq_t_num(&b, uint32_t(vq_diraz_count()));
            vq_t_ascii(&b, "/300");
            if (vq_shopw_handin_blocked())
                vq_t_ascii(&b, " bag full");
            else if (vq_shopw_diraz_waiting())
                vq_t_ascii(&b, " Day 4");
        }
        if (stop < s_in.end) vq_t_byte(&b, T_NEWLINE);
        start = stop + 1;
        if (stop >= s_in.end) break;
    }
    // The box is not touched until the size checks have passed, so a return of 0 leaves it as it
    // was.
    if (!vq_t_end(&b)) return 0;
    // Four lines give 4 * 12 + 10 = 58. A widest line of 20 gives 196, which at x = 200 is cut to
    // 112 to end at SCREEN_RIGHT.
    const int height = b.lines * 12 + 10;
    const int x = s_in.box->rect[0];
    int width = b.widest * 9 + 16;
    if (width < s_in.width) width = s_in.width;
    // Signed: a box that starts right of the screen edge is left as the game drew it.
    if (x + width > SCREEN_RIGHT) width = SCREEN_RIGHT - x;
    if (width <= 0) return 0;
    // Keeps the bottom edge where the game had it and grows upwards: y 150 and height 46 with a
    // new height of 58 give y 138.
    int y = int(s_in.y) + int(s_in.height) - height;
    if (y < 0) y = 0;
    memcpy(s_in.text, b.bytes, sizeof s_in.text);
    TextboxEntry *box = s_in.box;
    box->text = s_in.text;
    box->rect[2] = uint16_t(width);
    box->rect[3] = uint16_t(height);
    // A box parked off screen stays there; the new position is only noted for show_box.
    if (s_in.hidden)
        s_in.saved_y = uint16_t(y);
    else
        box->rect[1] = uint16_t(y);
    s_in.active = 1;
    g_DialogueChoiceCursor = int8_t(cursor);
    return 1;
}

static int qualifies(TextboxEntry *box, int *count)
{
    const uint8_t *t = box->text;
    // Excluding s_in.text keeps a rewritten list from being taken as a new one and extended again.
    if (box->state != TEXTBOX_SHOWN || t == nullptr || t == s_in.text) return 0;
    if (t[0] == T_END || t[1] == T_END) return 0;
    const int end = text_end(t);
    if (end < 0) return 0;
    int at = -1;
    for (int i = 0; i + 2 < end && at < 0; i++)
        if (t[i] == T_CONTROL && t[i + 1] == T_CHOICE) at = i;
    if (at < 0) return 0;
    const uint8_t *menu = vq_field_diraz_text();
    // Three ways to qualify: the supplies menu by address, a page remembered by the page hooks by
    // address, or Diraz's own words in the text.
    if (!(menu != nullptr && t == menu) && t != s_page_match && !diraz_words(t, size_t(end)))
        return 0;
    *count = t[at + 2] & 7;
    // With at most 6 answers, the added one makes 7, which still fits the three bits read above.
    return *count >= 2 && *count <= 6;
}

static int start_rewrite(TextboxEntry *box, int count)
{
    const int end = text_end(box->text);
    memset(&s_in, 0, sizeof s_in);
    memcpy(s_in.copy, box->text, size_t(end) + 1);
    s_in.end = end;
    s_in.count = count;
    s_in.box = box;
    s_in.game_text = box->text;
    s_in.y = box->rect[1];
    s_in.width = box->rect[2];
    s_in.height = box->rect[3];
    if (vq_show(g_DialogueChoiceCursor)) return 1;
    memset(&s_in, 0, sizeof s_in);
    return 0;
}

static void run_rewrite(void)
{
    vq_shop_at_counter(1);
    if (vq_workshop_screen_busy()) {
        // The position is saved only on the first pass; a second save would store HIDDEN_Y and the
        // box would never return.
        if (!s_in.hidden) {
            s_in.saved_y = s_in.box->rect[1];
            s_in.box->rect[1] = HIDDEN_Y;
            s_in.hidden = 1;
        }
        // Cleared on every pass so that presses meant for the Workshop screen do not also work the
        // list behind it.
        g_FieldPadPressed = 0;
        return;
    }
    show_box();
    if ((g_FieldPadPressed & CONFIRM) == 0) return;
    if (g_DialogueChoiceCursor == s_in.count - 1) {
        vq_workshop_screen_open();
        // The Workshop's index equals that of the last answer in the game's own list, so a confirm
        // that got through would choose that answer.
        g_FieldPadPressed &= ~uint32_t(CONFIRM);
    } else if (g_DialogueChoiceCursor == s_in.count) {
        // The confirm bit is kept here: the game gets the press together with its own index for
        // the last answer.
        g_DialogueChoiceCursor = int8_t(s_in.count - 1);
    }
}

static int vq_on_textboxes(void *, void *)
{
    if (!vq_game_loaded()) return 0;
    if (s_in.active) {
        TextboxEntry *box = s_in.box;
        // A box showing neither the rewritten nor the original text now belongs to other dialogue.
        // After the clearing, control falls through to the search, so a new list can be taken in
        // the same call.
        if (box->state != TEXTBOX_SHOWN ||
            (box->text != s_in.text && box->text != s_in.game_text)) {
            clear_injection(); // the dialogue moved on
        } else {
            // The game has put its own text back, so the rewrite is built again with the current
            // cursor.
            if (box->text == s_in.game_text && !vq_show(g_DialogueChoiceCursor)) {
                clear_injection();
                return 0;
            }
            run_rewrite();
            return 0;
        }
    }
    if (!vq_shopw_enabled()) return 0;
    for (TextboxEntry &box : g_TextboxEntries) {
        int count = 0;
        if (!qualifies(&box, &count)) continue;
        if (start_rewrite(&box, count)) run_rewrite();
        return 0;
    }
    return 0;
}

// Payload of the page hook. Both handlers read the page through *text, so the later one sees any
// replacement made in between.
struct TextPage {
    const uint8_t *bank;
    int32_t page, zero;
    const uint8_t **text;
};

static int vq_on_page_game(void *payload, void *)
{
    const TextPage *p = static_cast<const TextPage *>(payload);
    const uint8_t *t = p != nullptr && p->text != nullptr ? *p->text : nullptr;
    int n = 0;
    while (t != nullptr && n < SCAN_MAX && t[n] != T_END)
        n++;
    s_page_flag = t != nullptr && diraz_words(t, size_t(n));
    return 0;
}

static int vq_on_page_drawn(void *payload, void *)
{
    const TextPage *p = static_cast<const TextPage *>(payload);
    const uint8_t *t = p != nullptr && p->text != nullptr ? *p->text : nullptr;
    // Remembers the address finally drawn when the page had the words at first. If that address
    // later holds a page without them, the match is dropped, so reused memory is not mistaken for
    // Diraz's list.
    if (s_page_flag)
        s_page_match = t;
    else if (t != nullptr && t == s_page_match)
        s_page_match = nullptr;
    s_page_flag = 0;
    return 0;
}

static int vq_on_reset(void *, void *)
{
    clear_injection();
    s_page_match = nullptr;
    return 0;
}

int vq_diraz_menu_register(const char *mod_id)
{
    vq_hook_add(VQ_HOOK_TEXTBOXES, vq_on_textboxes, nullptr, 0, mod_id);
    // vq_on_page_game must set s_page_flag before vq_on_page_drawn uses and clears it; the
    // priorities -200 and 200 put them on either side of other handlers.
    vq_hook_add(VQ_HOOK_TEXT_PAGE, vq_on_page_game, nullptr, -200, mod_id);
    vq_hook_add(VQ_HOOK_TEXT_PAGE, vq_on_page_drawn, nullptr, 200, mod_id);
    vq_hook_add(VQ_HOOK_SCENE_START, vq_on_reset, nullptr, 0, mod_id);
    return vq_hook_add(VQ_HOOK_SAVE_READ, vq_on_reset, nullptr, 0, mod_id);
}
