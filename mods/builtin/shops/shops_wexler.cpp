// Wexler's supplies menu: wherever Wexler stands guard, his talk ends in a
// dialogue box of ours offering the storage screen (and, through Diraz's
// rewrite, the Workshop). He is recognised by the bytes of his field
// script, so only that known script is ever paused or redirected: his lines
// play once per run of the program, later talks skip straight to the menu.
#include <stdint.h>
#include <string.h>

#include "game/gameplay/menus/menu_open.h"
#include "game/render/dialogue.h"
#include "game/render/field_background.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_threads.h"
#include "mods/builtin/shops/shops.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_service.h"

// Follows Wexler's talk from a hook on the text boxes and puts a storage menu behind it. The hook
// finds him, watches the script node that runs his talk, and opens the menu box once that node is
// gone. When the box closes, the answer goes into a pending mode, and the menu tick opens the
// storage screen as soon as the field is free. All of this shares the struct S, whose actor, node
// and box pointers belong to the game and are dropped when the scene token changes.
enum {
    // Byte offsets in Wexler's script, from its start.
    SCRIPT_AT = 340,
    TALK_FIRST = 600,
    TALK_LAST = 875,
    TAKE_FIRST = 628,
    TAKE_LAST = 827,
    PAUSE_AT = 808,
    END_AT = 868,
    PAGE_FIRST = 30, // his two talk pages
    PAGE_LAST = 31,
    MENU_PAGE = 0x7F00, // the mark of our menu box
    ACTORS_MAX = 40,
    NODES_MAX = 16,
    HOLD = 0x7FFF,
    EVENT_HOLD = 254,
    EVENT_RELEASE = 255,
    COOLDOWN = 10,
    OPEN_DELAY = 2,
    ANSWER_NONE = 255,
    SCREEN_FLAGS = 0x9000,
    T_NEWLINE = 0xF7,
};

static int s_on = 1;

// A pending_mode of -1 means that no screen is waiting to open. pending_releases counts the
// release events still owed to the player. heard_before is never cleared here, so it outlives
// scenes and loaded saves.
static struct {
    int menu_built;
    uint8_t menu[128];
    int condition_offered;
    uint8_t saved_cursor;
    int heard_before;
    int open_delay, pending_mode;
    int pending_releases;
    int cooldown;
    int lines;
    FieldActor *wexler;
    ScriptNode *held;
    TextboxEntry *menu_box;
    const uint8_t *last_text;
    int token_known;
    uint32_t token;
} S = {0, {}, 0, 0, 0, 0, -1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0};

// Null until the menu text has been built for the first time; afterwards the same address each
// time.
const uint8_t *vq_field_diraz_text(void)
{
    return S.menu_built ? S.menu : nullptr;
}

int vq_wexler_supplies(void)
{
    return s_on && vq_shopw_enabled() ? 1 : 0;
}

// Built once and kept in S, since the text box stores only a pointer to it. The text takes 71
// bytes with its end mark, well within the 128 copied.
static const uint8_t *menu_text(void)
{
    if (!S.menu_built) {
        VqTextBuilder b;
        vq_t_begin(&b);
        vq_t_ascii(&b, "Ocampo sent supplies.");
        const uint8_t choice[] = {T_NEWLINE, 0xFB, 0x09, 3};
        for (uint8_t c : choice)
            vq_t_byte(&b, c);
        vq_t_ascii(&b, "    Store equipment");
        vq_t_byte(&b, T_NEWLINE);
        vq_t_ascii(&b, "    Store item");
        vq_t_byte(&b, T_NEWLINE);
        vq_t_ascii(&b, "    Cancel");
        vq_t_end(&b);
        memcpy(S.menu, b.bytes, sizeof S.menu);
        S.menu_built = 1;
    }
    return S.menu;
}

/* ---- Wexler and his script ---- */

/// The byte offset of p in the actor's script, or -1 outside it.
static long script_offset(const FieldActor *a, const uint8_t *p)
{
    if (a == nullptr || a->script_base == nullptr || p == nullptr) return -1;
    // Compared as integers because p may point into another block. The -1 for a foreign pointer
    // lies below each range used here, so in_range() then answers no.
    const uintptr_t at = uintptr_t(p), base = uintptr_t(a->script_base);
    return at >= base && at - base < 0x10000 ? long(at - base) : -1;
}

static int in_range(const FieldActor *a, const uint8_t *p, long first, long last)
{
    const long at = script_offset(a, p);
    return at >= first && at <= last;
}

static int is_wexler(const FieldActor *a)
{
    if (a->type != 4 || a->script_base == nullptr || g_ScriptBlockBase == nullptr) return 0;
    if (a->contact_script != a->script_base + SCRIPT_AT) return 0;
    // The compared bytes must lie in the room's script block.
    const uintptr_t base = uintptr_t(g_ScriptBlockBase), at = uintptr_t(a->script_base);
    // This bound must come before memcmp: a script that starts too near the end of the block would
    // otherwise be read past it.
    if (at < base || at - base + SCRIPT_AT + VQ_WEXLER_SCRIPT_BYTES > g_ScriptBlockBytes) return 0;
    return memcmp(a->script_base + SCRIPT_AT, g_vq_wexler_script, VQ_WEXLER_SCRIPT_BYTES) == 0;
}

static FieldActor *find_wexler(void)
{
    FieldActor *a = g_FieldActorListHead;
    // The count ends the walk after 40 actors, even if the list is longer or runs in a circle.
    for (int n = 0; a != nullptr && n < ACTORS_MAX; a = a->next, n++)
        if (is_wexler(a)) return a;
    return nullptr;
}

// Needs S.wexler to be set. Returns the first live node whose script position lies at bytes 600 to
// 875, which is how a running talk is recognised.
static ScriptNode *vq_talk_node(void)
{
    for (ScriptNode *head : S.wexler->queues) {
        int n = 0;
        for (ScriptNode *node = head; node != nullptr && n < NODES_MAX; node = node->next, n++)
            if (!(node->flags & SCRIPT_NODE_DEAD) &&
                in_range(S.wexler, node->ip, TALK_FIRST, TALK_LAST))
                return node;
    }
    return nullptr;
}

// Ends his talk early by closing his pages and moving the node to byte 868. Outside bytes 628 to
// 827 it does nothing and returns 0, and the hook tries again on a later call.
static int vq_take_over(ScriptNode *node)
{
    if (!in_range(S.wexler, node->ip, TAKE_FIRST, TAKE_LAST)) return 0;
    for (int page = PAGE_FIRST; page <= PAGE_LAST; page++)
        if (Draw_GetTextboxPageState(page) != 0) Draw_CloseTextboxPage(page);
    Entity_SetActionMode(S.wexler, 0);
    S.wexler->flags &= ~(ACTOR_NO_CONTACT | ACTOR_ANIM_FROZEN);
    // Byte 868 lies outside the range that may be taken over, so one talk is not cut twice and
    // owes one release. It still lies inside the talk range, so the talk counts as running until
    // the script itself is through.
    node->ip = S.wexler->script_base + END_AT;
    node->wait = 1;
    if (S.held == node) S.held = nullptr;
    S.pending_releases++;
    return 1;
}

static void vq_release(void)
{
    // Without Wexler there is no serial to name in the event, so the debt is dropped.
    if (S.wexler == nullptr) {
        S.pending_releases = 0;
        return;
    }
    // Event to the actors of type 0 and sub 0 (the player), naming Wexler.
    for (; S.pending_releases > 0; S.pending_releases--)
        Script_QueueFieldSfx(EVENT_RELEASE, 0, 0, S.wexler->serial, 0);
}

static void vq_open_menu(void)
{
    TextboxEntry *box = nullptr;
    for (TextboxEntry &b : g_TextboxEntries)
        if (box == nullptr && b.state == TEXTBOX_CLOSED) box = &b;
    // With no closed box to borrow, this talk gets no menu.
    if (box == nullptr) return;
    const uint8_t *text = menu_text();
    box->style = 1;
    box->free_movement = 0;
    box->flags &= ~0x3FFFFFu;
    box->page = int16_t(MENU_PAGE);
    box->rect[0] = 56;
    box->rect[1] = 80;
    box->rect[2] = 208;
    box->rect[3] = 82;
    box->text = text;
    box->state = TEXTBOX_SHOWN;
    g_DialogueChoiceCursor = 0;
    // Cleared beforehand so that an old value cannot pass for an answer to this menu.
    g_MenuEquipSlotIndex = ANSWER_NONE;
    S.saved_cursor = 0;
    S.menu_box = box;
    // A talk that was cut short already owes a release, which then serves for the menu too.
    // Otherwise a hold is sent now and its release is noted as owed.
    if (S.pending_releases == 0) {
        Script_QueueFieldSfx(EVENT_HOLD, 0, 0, S.wexler->serial, 0);
        S.pending_releases++;
    }
    vq_log("field_diraz", "menu shown");
}

static void forget_talk(void)
{
    S.lines = 0;
    S.menu_box = nullptr;
    S.last_text = nullptr;
    S.held = nullptr;
}

static int page_shown(int page)
{
    return Draw_GetTextboxPageState(page) != 0;
}

/// Logs the first open box showing a text not logged yet as the next line.
static void log_new_line(void)
{
    for (const TextboxEntry &b : g_TextboxEntries) {
        // Texts are told apart by address, and the menu's own text is not counted as one of his
        // lines.
        if (b.state == TEXTBOX_CLOSED || b.text == nullptr || b.text == S.menu ||
            b.text == S.last_text)
            continue;
        S.last_text = b.text;
        S.lines++;
        char line[256] = "";
        vq_ascii_of(b.text, 512, line, sizeof line);
        vq_log("field_diraz", "line %d: %s", S.lines, line);
        return;
    }
}

static void menu_closed_or_kept(void)
{
    TextboxEntry *box = S.menu_box;
    // The page mark is checked as well as the state, because the game may have reused the box for
    // a page of its own.
    if (box->state != TEXTBOX_SHOWN || box->page != int16_t(MENU_PAGE)) {
        const uint8_t answer = g_MenuEquipSlotIndex;
        // Rows 0 and 1 are the storage choices, so row 0 gives mode 1 and row 1 gives mode 0.
        // Cancel or no answer opens nothing.
        if (answer == 0 || answer == 1) {
            S.pending_mode = answer ^ 1; // "Store equipment" is mode 1
            S.open_delay = OPEN_DELAY;
        }
        S.menu_box = nullptr;
        S.cooldown = COOLDOWN;
        if (S.wexler != nullptr && S.pending_releases > 0) vq_release();
    } else if (page_shown(PAGE_FIRST) || page_shown(PAGE_LAST)) {
        // His talk pages must not move or answer the menu.
        g_DialogueChoiceCursor = int8_t(S.saved_cursor);
        g_MenuEquipSlotIndex = ANSWER_NONE;
    } else {
        // Remembers the player's cursor while no talk page is up; the branch above puts it back
        // when one is.
        S.saved_cursor = uint8_t(g_DialogueChoiceCursor);
    }
}

static int vq_on_textboxes(void *, void *)
{
    if (!vq_game_loaded()) return 0;
    // Comes before any use of the stored pointers, which belong to the scene that has just ended.
    if (!S.token_known || S.token != g_SceneDispatchToken) {
        S.token_known = 1;
        S.token = g_SceneDispatchToken;
        forget_talk();
        S.pending_mode = -1;
        S.pending_releases = 0;
        S.wexler = nullptr;
    } else if (S.menu_box != nullptr) {
        menu_closed_or_kept();
    }
    if (!s_on || !vq_shopw_enabled()) {
        if (S.menu_box != nullptr) return 0; // it stays until the player closes it
        // A node paused at his last page would otherwise sit out the long hold, so it is let go
        // when the feature is switched off.
        if (S.held != nullptr && !(S.held->flags & SCRIPT_NODE_DEAD)) S.held->wait = 1;
        S.held = nullptr;
        vq_release();
        S.wexler = nullptr;
        forget_talk();
        return 0;
    }
    // Checked on each call, since the actor may have been given another script within the same
    // scene.
    if (S.wexler != nullptr && !is_wexler(S.wexler)) {
        S.wexler = nullptr;
        S.pending_releases = 0;
        forget_talk();
    }
    if (S.wexler == nullptr) {
        S.wexler = find_wexler();
        if (S.wexler == nullptr) return 0;
        vq_mod_log("vq_economy", "Wexler found in room %d: storage and Workshop offered",
                   vq_room_number());
    }
    ScriptNode *node = vq_talk_node();
    if (node == nullptr) {
        if (S.lines > 0) { // a talk just ended
            // Only a talk with at least two logged lines counts as heard; one broken off after the
            // first plays in full next time.
            if (S.lines >= 2) S.heard_before = 1;
            S.lines = 0;
            S.last_text = nullptr;
            if (S.menu_box == nullptr) vq_open_menu();
        } else {
            if (S.cooldown > 0) S.cooldown--;
            if (S.menu_box == nullptr) vq_release();
        }
        return 0;
    }
    // No line is counted for such a talk, so its end does not open the menu again. The cooldown of
    // 10 runs down only on calls without a talk.
    if (S.lines == 0 && (S.cooldown > 0 || S.menu_box != nullptr)) {
        // The button that closed the menu started a new talk.
        if (vq_take_over(node)) vq_log("field_diraz", "talk from the menu's Cross ended");
        return 0;
    }
    if (S.heard_before) {
        if (vq_take_over(node)) {
            vq_log("field_diraz", "lines skipped (heard before)");
            // A skipped talk shows no line, so one is entered by hand; the end of the talk is then
            // noticed and opens the menu.
            if (S.lines == 0) S.lines = 1; // the menu opens next frame
        }
        return 0;
    }
    log_new_line();
    // At byte 808 the wait is renewed on each call while page 31 is up. Once the page closes the
    // talk is taken over, which works because 808 lies within 628 to 827.
    if (script_offset(S.wexler, node->ip) == PAUSE_AT) {
        if (page_shown(PAGE_LAST)) {
            node->wait = HOLD; // his last page is still being read
            S.held = node;
        } else {
            vq_take_over(node);
        }
    }
    return 0;
}

void vq_field_diraz_tick(void)
{
    // Tried on each tick until the phonecalls service is there, then offered just once.
    if (!S.condition_offered) {
        const VqPhoneCallsApi *phone =
            static_cast<const VqPhoneCallsApi *>(vq_service_get("phonecalls", 1));
        if (phone != nullptr) {
            phone->add_condition("wexler.supplies", vq_wexler_supplies);
            S.condition_offered = 1;
        }
    }
    // A chosen mode is kept, not lost, while his talk still runs or the field is not free.
    if (!vq_game_loaded() || S.wexler == nullptr || S.pending_mode < 0 || vq_talk_node() != nullptr)
        return;
    // With a delay of 2, two ticks count down and the third is the first that can open the screen.
    if (S.open_delay > 0) {
        S.open_delay--;
        return;
    }
    if (!vq_free_field()) return;
    // The screen keeps no pointer to the mode; a static serves anyway.
    static uint32_t mode;
    mode = uint32_t(S.pending_mode);
    // Cleared before the screen opens, so one answer opens it once.
    S.pending_mode = -1;
    Render_BeginSceneLoad();
    Menu_OpenEquipScreen(&mode);
    g_GameState.flags |= SCREEN_FLAGS;
    g_GameStateBlock |= STATE_FIELD_MENU;
    vq_log("field_diraz", "storage mode=%d", int(mode));
}

int vq_field_diraz_register(const char *mod_id)
{
    vq_menu_register_toggle("Economy", "Wexler helps out",
                            "Wexler offers storage and the Workshop wherever he stands guard.",
                            &s_on, vq_field_diraz_tick);
    return vq_hook_add(VQ_HOOK_TEXTBOXES, vq_on_textboxes, nullptr, -100, mod_id);
}
