// The call flow: "Stay on the line?" in a dialogue box of the game's own,
// then the call box by box as the player confirms, with the pad taken from
// the game and the player held in place while either is up.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/saves/save.h"
#include "game/render/dialogue.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_threads.h"
#include "mods/builtin/phone/phone.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"

namespace
{

// Marks a text box as the phone's. our_box() checks it, because the game may close or reuse the
// slot at any time.
const int16_t kOurPage = 32513;
const uint32_t kConfirm = 0x100, kCancel = 0x400, kUpDown = 0x28;
// While either of these game state flags is set, the phone does not start.
const uint32_t kScreenFlags = 0x9000;

// The state of the one call that can be under way. call may be null even in state 2, when no call
// was found; the script is shown all the same. A request of -1 means the mode setting decides.
struct Flow {
    int state; // 0 idle, 1 question, 2 call
    int page;
    int hung_up;
    VqPhoneCall *call;
    VqPhoneSpot spot;
    int ready_frames;
    int request; // -1 none, 0 ask, 1 play
    char request_key[64];
    int checked;
    uint32_t token;
    int call_start, call_end; // event ids
} s_flow = {0, 0, 0, nullptr, {0, 0}, 0, -1, {}, 0, 0, -1, -1};

// The pad as the game read it, kept between on_frame(), which blanks the game's copy, and
// on_textboxes(), which hands part of it back.
struct Pad {
    int taken;
    uint32_t pressed, bits;
} s_pad;

// held is the player while their own script keeps them at the phone, posed is the player after
// hold_pose() and hold_tick() set the pose, and locked records that 254 was queued without its
// 255.
struct Hold {
    FieldActor *held, *posed;
    int countdown;
    int locked;
} s_hold;

TextboxEntry *s_box; // our box, or NULL
// Static because the box keeps a pointer to its text; step_question() also compares that pointer
// to recognise the question.
uint8_t s_question[64];

/* ---- boxes ---- */

TextboxEntry *our_box(void)
{
    if (s_box != nullptr && s_box->state == TEXTBOX_SHOWN && s_box->page == kOurPage) return s_box;
    return nullptr;
}

int box_any(void)
{
    for (const TextboxEntry &b : g_TextboxEntries)
        if (b.state != TEXTBOX_CLOSED) return 1;
    return 0;
}

// Closes the slot only if it is still ours, so a box the game has opened there since is left
// alone.
void box_close(void)
{
    if (TextboxEntry *b = our_box()) b->state = TEXTBOX_CLOSED;
    s_box = nullptr;
}

/* ---- pad ---- */

void pad_take(void)
{
    s_pad.pressed = g_FieldPadPressed;
    s_pad.bits = g_FieldPadBits;
    s_pad.taken = 1;
    g_FieldPadPressed = 0;
    g_FieldPadBits = 0;
}

// Normally returns what pad_take() saved. If the pad was not taken this frame, it reads the game's
// own presses and strips Confirm and Cancel, so one press does not act twice.
uint32_t pad_pressed(void)
{
    if (s_pad.taken) return s_pad.pressed;
    const uint32_t p = g_FieldPadPressed;
    g_FieldPadPressed &= ~(kConfirm | kCancel);
    return p;
}

// The held buttons all come back, but of the new presses only Up and Down do, and only during the
// question, so the game can move the choice cursor. A press of 0x108 there comes back as 0x08, and
// the press that ends a call does not reach the game.
void pad_give(int question)
{
    if (!s_pad.taken) return;
    g_FieldPadBits = s_pad.bits;
    g_FieldPadPressed = question ? (s_pad.pressed & kUpDown) : 0;
    s_pad.taken = 0;
}

/* ---- lock and hold ---- */

void lock_player(void)
{
    // The flag keeps the codes paired: one 254 to lock, one 255 to unlock, however often these two
    // are called.
    if (s_hold.locked || g_PlayerEntity == nullptr) return;
    Script_QueueFieldSfx(254, 0, 0, g_PlayerEntity->serial, 0);
    s_hold.locked = 1;
}

void unlock_player(void)
{
    if (!s_hold.locked) return;
    if (g_PlayerEntity != nullptr) Script_QueueFieldSfx(255, 0, 0, g_PlayerEntity->serial, 0);
    s_hold.locked = 0;
}

// Clears the lock without queueing 255, unlike unlock_player(). It serves abandon(), where the
// player that was locked may no longer exist.
void box_forget(void)
{
    box_close();
    s_hold.locked = 0;
    s_pad.taken = 0;
}

// Drops the actor pointers without touching the actors, which may be gone after a room change.
void hold_forget(void)
{
    s_hold.held = nullptr;
    s_hold.posed = nullptr;
    s_hold.countdown = 0;
}

// Applies in room 32, and not to a player already held or posed. The pose itself comes three ticks
// later, from hold_tick().
void hold_pose(int room)
{
    if (room != 32 || s_hold.held != nullptr || s_hold.posed != nullptr) return;
    s_hold.countdown = 3;
}

void hold_tick(void)
{
    // Counts 3, 2, 1 and goes on at 0, so the pose is set on the third tick.
    if (s_hold.countdown <= 0 || --s_hold.countdown > 0) return;
    FieldActor *p = g_PlayerEntity;
    if (p == nullptr || s_hold.held != nullptr || s_hold.posed != nullptr) return;
    Entity_SetActionMode(p, 30);
    // Stops at frame 14, or at the last frame of a shorter animation. The frame number sits in the
    // upper 16 bits, so 14 is stored as 0xE0000.
    const uint32_t frame = p->last_frame < 14 ? p->last_frame : 14;
    p->frame = int32_t(frame << 16);
    p->previous_frame = p->frame;
    p->flags = (p->flags & ~0x300u) | 0x200u;
    s_hold.posed = p;
    vq_log("phone_hold", "posed=%d frame=%u", 30, frame);
}

void hold_release(void)
{
    if (s_hold.held != nullptr) vq_log("phone_hold", "released=1");
    // Saved before hold_forget() clears it. The pose is undone only if that actor is still the
    // player.
    FieldActor *posed = s_hold.posed;
    hold_forget();
    if (posed != nullptr && posed == g_PlayerEntity) {
        Entity_SetActionMode(posed, 21);
        posed->flags &= ~0x100u;
        vq_log("phone_hold", "unposed=1");
    }
}

int on_actor_step(void *payload, void *user)
{
    (void)user;
    // Must match the layout of the payload the actor step hook passes.
    struct Step {
        FieldActor *actor;
        int32_t *value;
        int32_t *step;
    };
    const Step *s = static_cast<const Step *>(payload);
    // Zeroes the step value of the held player for as long as held is set; clearing held is all it
    // takes to let them go.
    if (s_hold.held != nullptr && s != nullptr && s->actor == s_hold.held && s->value != nullptr)
        *s->value = 0;
    return 0;
}

/* ---- the flow ---- */

void reset_idle(void)
{
    // Also clears the request, so a test from the panel counts for one call.
    s_flow.state = 0;
    s_flow.request = -1;
    s_flow.request_key[0] = 0;
    s_flow.call = nullptr;
    vq_phone_spot_quiet(0);
}

// The normal way out of a question or call. Only state 2 is recorded as played and emits the end
// event, which includes calls the player hung up on but not a "No" or a call whose first box
// failed. reset_idle() comes last because it clears the call used above it.
void end(const char *reason)
{
    box_close();
    hold_release();
    unlock_player();
    if (s_flow.state == 2 && s_flow.call != nullptr) {
        vq_phone_record_played(s_flow.call);
        vq_event_emit(s_flow.call_end, s_flow.call);
    }
    vq_log("phone_call", "end=%s key=%s", reason, s_flow.call != nullptr ? s_flow.call->key : "-");
    reset_idle();
}

// The way out when the room changes or a save is loaded. It forgets the player instead of
// releasing them, since the stored actors may be stale, and does not record the call as played.
void abandon(const char *reason)
{
    if (s_flow.state != 0) vq_log("phone_call", "call ended: %s", reason);
    vq_phone_sound_stop();
    hold_forget();
    box_forget();
    reset_idle();
}

bool show_page(int i)
{
    const VqPhoneScript *script = vq_phone_script();
    const int room = s_flow.spot.room;
    if (i == 0) {
        vq_phone_sound_play(0, room, s_hold.held != nullptr);
    } else if (i == script->hang_up) {
        // Read before hold_release() clears it, because the sound call still needs to know whether
        // the player was held. Letting go here frees the player as the hang-up page appears.
        const int held = s_hold.held != nullptr;
        hold_release();
        vq_phone_sound_play(1, room, held);
    } else {
        vq_phone_sound_stop();
    }
    const VqPhonePage &p = script->pages[i];
    s_flow.page = i;
    return vq_phone_box_show(p.codes, p.top, p.lines, p.width) != 0;
}

void start_call(void)
{
    VqPhoneSituation sit;
    sit.room = s_flow.spot.room;
    sit.story = s_flow.spot.story;
    sit.day = Save_ClassifyPlaytime(sit.story);
    static const uint32_t kTones[3] = {3, 1, 2};
    // Turns the setting into a bit mask: 0 gives 3 (both tones), 1 gives 1 and 2 gives 2. Any
    // value out of range counts as 0.
    sit.tones = kTones[g_vq_phone_tone >= 0 && g_vq_phone_tone < 3 ? g_vq_phone_tone : 0];
    // A requested key names the call directly, so room, story, day and tone are not considered;
    // without one, vq_phone_pick() chooses by them.
    s_flow.call =
        s_flow.request_key[0] != 0 ? vq_phone_find(s_flow.request_key) : vq_phone_pick(&sit);
    VqPhoneScript *script = vq_phone_script();
    vq_phone_script_build(script, s_flow.call, vq_phone_font_advance);
    s_flow.hung_up = 0;
    if (!show_page(0)) {
        end("no box free");
        return;
    }
    // Set only once the first box is up, so that end() above does not record a call that was not
    // shown.
    s_flow.state = 2;
    if (s_flow.call != nullptr) vq_event_emit(s_flow.call_start, s_flow.call);
    vq_log("phone_call", "key=%s room=%d story=0x%X day=%d boxes=%d",
           s_flow.call != nullptr ? s_flow.call->key : "-", sit.room, unsigned(sit.story), sit.day,
           script->page_count);
}

// "Stay on the line?" with the options "No" (0) and "Yes" (1).
void show_question(void)
{
    static const uint8_t kChoice[] = {VQ_CODE_BREAK, 251, 9, 2};
    int n = vq_phone_encode(s_question, 20, "Stay on the line?");
    memcpy(s_question + n, kChoice, sizeof kChoice);
    n += int(sizeof kChoice);
    n += vq_phone_encode(s_question + n, 8, "    No");
    s_question[n++] = VQ_CODE_BREAK;
    n += vq_phone_encode(s_question + n, 8, "    Yes");
    s_question[n] = VQ_CODE_END;
    if (!vq_phone_box_show(s_question, 0, 3, 0)) {
        end("no box free");
        return;
    }
    // The cursor starts on "No", as vq_phone_box_show() sets it to 0, so pressing Confirm straight
    // away declines.
    s_flow.state = 1;
}

// Confirm moves on one page; Cancel jumps to the hang-up page, and does nothing from there on.
// With hang_up 5 and 7 pages, Cancel on page 2 shows page 5, the next Confirm page 6, and one more
// ends the call as "hung up".
void step_call(uint32_t p)
{
    const VqPhoneScript *script = vq_phone_script();
    if (our_box() == nullptr) {
        end("box closed");
    } else if (p & kConfirm) {
        if (s_flow.page + 1 >= script->page_count)
            end(s_flow.hung_up ? "hung up" : "done");
        else if (!show_page(s_flow.page + 1))
            end("no box free");
    } else if ((p & kCancel) && s_flow.page < script->hang_up) {
        s_flow.hung_up = 1;
        if (!show_page(script->hang_up)) end("no box free");
    }
}

void step_question(uint32_t p)
{
    if (our_box() == nullptr || our_box()->text != s_question) {
        end("question closed");
    } else if (p & kConfirm) {
        // Read before start_call(), whose first box sets the cursor back to 0.
        const int choice = g_DialogueChoiceCursor;
        box_close();
        if (choice == 1)
            start_call();
        else
            end("no");
    } else if (p & kCancel) {
        end("no");
    }
}

// Waits for a phone spot that is ready at a free moment, then asks, plays or lets go. While a
// script holds the player, vq_free_field() is not consulted, only the boxes, the screen flags and
// the player.
void step_idle(void)
{
    const uint32_t flags = g_GameState.flags;
    int free_moment;
    if (s_hold.held != nullptr)
        free_moment = !box_any() && !(flags & kScreenFlags) && g_PlayerEntity != nullptr;
    else
        free_moment = vq_free_field() && !box_any() && !(flags & kScreenFlags);
    vq_phone_spot_tick(free_moment);
    VqPhoneSpot spot;
    if (!vq_phone_spot_ready(&spot) || !free_moment) {
        s_flow.ready_frames = 0;
        return;
    }
    // The spot has to be ready for 8 frames in a row; one frame that is not sets the count back to
    // 0.
    if (++s_flow.ready_frames <= 7) return;
    s_flow.ready_frames = 0;
    // A request from the panel wins over the setting, so testing works even with the phone off.
    const int mode = s_flow.request >= 0 ? s_flow.request : g_vq_phone_mode;
    vq_phone_spot_clear();
    s_flow.spot = spot;
    if (mode != 2 && g_PlayerEntity != nullptr) {
        vq_phone_spot_quiet(1);
        // A player held by their own script needs neither the lock nor the pose.
        if (s_hold.held == nullptr) {
            lock_player();
            hold_pose(spot.room);
        }
        if (mode == 1)
            start_call();
        else
            show_question();
    } else {
        // With the phone off, or no player, a held player is let go at once.
        hold_release();
        reset_idle();
    }
}

int on_frame(void *payload, void *user)
{
    (void)payload;
    (void)user;
    if (s_flow.state == 1 || s_flow.state == 2) pad_take();
    return 0;
}

int on_textboxes(void *payload, void *user)
{
    (void)payload;
    (void)user;
    if (!vq_game_loaded()) return 0;
    // Comes first, so that nothing below uses actors or boxes kept from the previous room.
    if (s_flow.token != g_SceneDispatchToken) {
        s_flow.token = g_SceneDispatchToken;
        abandon("room changed");
    }
    vq_phone_sound_tick();
    if (s_flow.state != 0) hold_tick();
    // Checks the calls once per run, at the first idle frame with the font ready, since measuring
    // needs it.
    if (!s_flow.checked && s_flow.state == 0 && vq_phone_font_ready()) {
        s_flow.checked = 1;
        vq_phone_flow_check_calls();
    }
    // Idle, the phone leaves the presses to the game and the other mods.
    const uint32_t p = s_flow.state != 0 ? pad_pressed() : 0;
    if (s_flow.state == 2)
        step_call(p);
    else if (s_flow.state == 1)
        step_question(p);
    else
        step_idle();
    // Uses the state after the step: when the question has just turned into a call, Up and Down
    // are held back too.
    pad_give(s_flow.state == 1);
    return 0;
}

int on_load(void *payload, void *user)
{
    (void)payload;
    (void)user;
    abandon("save loaded or new game");
    return 0;
}

} // namespace

// Reuses our box if it is still up, otherwise takes the first closed slot; returns 0 if there is
// none. The text is not copied, so it must stay valid while the box shows.
int vq_phone_box_show(const uint8_t *text, int top, int lines, int width)
{
    TextboxEntry *b = our_box();
    for (int i = 0; b == nullptr && i < TEXTBOX_COUNT; i++)
        if (g_TextboxEntries[i].state == TEXTBOX_CLOSED) b = &g_TextboxEntries[i];
    if (b == nullptr) return 0;
    s_box = b;
    b->page = kOurPage;
    b->style = uint8_t(top);
    b->free_movement = uint8_t(!top);
    if (top) {
        // Centres the box on x = 160. A width of 200 gives x = 56 and a box 208 wide; 296 is the
        // widest text, giving x = 8 and 304. Three lines make it 3 * 12 + 10 = 46 high.
        const int w = width < 296 ? width : 296;
        b->rect[0] = uint16_t((312 - w) / 2);
        b->rect[1] = 28;
        b->rect[2] = uint16_t(w + 8);
        b->rect[3] = uint16_t(lines * 12 + 10);
    } else {
        b->rect[0] = 20;
        b->rect[1] = 174;
        b->rect[2] = 280;
        b->rect[3] = 54;
    }
    b->flags &= 0xFC000000u;
    b->text = text;
    b->state = TEXTBOX_SHOWN;
    g_DialogueChoiceCursor = 0;
    g_MenuEquipSlotIndex = 255;
    return 1;
}

int vq_phone_flow_busy(void)
{
    return s_flow.state == 1 || s_flow.state == 2;
}

int vq_phone_flow_state(void)
{
    return s_flow.state;
}

// Only notes the request; step_idle() acts on it at the next ready spot. The key is copied and
// looked up again then, so the call it came from may be reloaded meanwhile. A null key means the
// usual pick.
void vq_phone_flow_request(int mode, const char *key)
{
    s_flow.request = mode;
    snprintf(s_flow.request_key, sizeof s_flow.request_key, "%s", key != nullptr ? key : "");
}

// Finds out whether the player's script is holding them, by looking through their three script
// queues for an instruction whose low 13 bits are 48. A word of 0x6030 matches, as 0x6030 & 0x1FFF
// = 0x30 = 48.
void vq_phone_hold_begin(void)
{
    FieldActor *p = g_PlayerEntity;
    int held = 0;
    for (int q = 0; p != nullptr && p->script_base != nullptr && q < 3 && !held; q++)
        for (const ScriptNode *n = p->queues[q]; n != nullptr && !held; n = n->next) {
            if (n->flags & 0x10) continue;
            const uintptr_t at = uintptr_t(n->ip), base = uintptr_t(p->script_base);
            // Reads only whole, aligned words within 64 KB of the script's start: the last offset
            // allowed is 0xFFFC. A null ip falls below the base and is skipped.
            if (at < base || at + 4 > base + 0x10000 || ((at - base) & 3) != 0) continue;
            uint32_t word;
            memcpy(&word, n->ip, 4);
            if ((word & 0x1FFF) == 48) held = 1;
        }
    s_hold.held = held ? p : nullptr;
    vq_log("phone_hold", "held=%d", held);
}

void vq_phone_flow_register(const char *mod_id)
{
    // Fetched before the hooks are added, so a call cannot start with the ids still at -1.
    s_flow.call_start = vq_event_id("phone.call_start");
    s_flow.call_end = vq_event_id("phone.call_end");
    vq_hook_add(VQ_HOOK_FRAME, on_frame, nullptr, 100, mod_id);
    vq_hook_add(VQ_HOOK_TEXTBOXES, on_textboxes, nullptr, 0, mod_id);
    vq_hook_add(VQ_HOOK_SAVE_READ, on_load, nullptr, 0, mod_id);
    vq_hook_add(VQ_HOOK_NEW_GAME, on_load, nullptr, 0, mod_id);
}

void vq_phone_hold_register(const char *mod_id)
{
    vq_hook_add(VQ_HOOK_ACTOR_STEP, on_actor_step, nullptr, 100, mod_id);
}
