// The phone rooms' own sounds, and the save phone the player just used:
// recognised from the text pages drawn, made ready by a committed save or,
// optionally, by walking away without saving.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/saves/save.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/game_state.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "mods/builtin/phone/phone.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"

namespace
{

// Follows drawn text pages and keeps one small state in s_spot. A phone page moves it from 0 to 1,
// and a committed save or enough free ticks moves it to 2, where the ready call reports it until
// it is cleared. The tick drops the state when the scene token changes, and a load or new game
// resets it. Separately, s_sound walks through short step tables: play starts a sequence, and the
// sound tick has to run each frame to advance and end it.
struct PhoneRoom {
    uint16_t room, base;
};
// Each room appears once, since the lookup returns the first match. A base of 0 is its answer for
// a room without a phone, so no entry may use it.
const PhoneRoom k_phones[] = {
    {20, 2021},  {42, 2174},  {59, 2174},  {97, 2174},  {99, 2174},  {112, 2174},
    {154, 2496}, {266, 2667}, {64, 2308},  {75, 2312},  {87, 2312},  {126, 2490},
    {138, 2467}, {163, 2467}, {325, 2467}, {276, 2636}, {176, 2554}, {184, 2573},
    {195, 2252}, {196, 2693}, {237, 2693}, {238, 2693}, {340, 2693},
};
static_assert(sizeof k_phones / sizeof k_phones[0] == 23, "23 phone rooms");

struct SoundStep {
    int32_t offset; // from the room's base; -1 silence
    int32_t frames;
};
// For room 20, base 2021, this plays 2021, 2022, silence and 2022 again, 30 frames each, 120 in
// all.
const SoundStep k_dial[] = {{0, 30}, {1, 30}, {-1, 30}, {1, 30}};
// For the same room this is 2024 for 35 frames, then 2023 for 20.
const SoundStep k_hang_up[] = {{3, 35}, {2, 20}};

// A null steps means idle: a zeroed Sound is ignored by the tick.
struct Sound {
    int handle;
    const SoundStep *steps;
    int step, count, frames_left, base;
} s_sound;

struct Spot {
    int state; // 0 none, 1 phone page seen, 2 ready
    int room, story, kind, counter;
    uint32_t token;
    int quiet;
    // The last recognised page, phone or not, kept for the status line; a last_room of -1 means
    // none yet.
    int last_room, last_story;
} s_spot = {0, 0, 0, 0, 0, 0, 0, -1, 0};

const char *const kQuestion = "Will you save your progress?";

void start_step(void)
{
    const SoundStep &st = s_sound.steps[s_sound.step];
    // Set before the early return, so a silent step or one without a player entity still lasts its
    // full time.
    s_sound.frames_left = st.frames;
    s_sound.handle = 0;
    FieldActor *p = g_PlayerEntity;
    if (st.offset < 0 || p == nullptr) return;
    const int id = s_sound.base + st.offset;
    const int handle = Asset_Find08w(id, 0, p->position.vx, p->position.vy, p->position.vz);
    s_sound.handle = handle > 0 ? handle : 0;
    vq_log("phone_sound", "id=0x%X handle=%d", id, handle);
}

// The end code of a page of at most 380 codes, or -1.
int page_end(const uint8_t *page)
{
    // Without an end code in range both recognisers refuse the page, so later scans stay within a
    // known length.
    for (int i = 0; i < 380; i++)
        if (page[i] == 249 || page[i] == 255) return i;
    return -1;
}

// The text of codes [from, to) for matching.
void text_of(char *out, const uint8_t *page, int from, int to)
{
    uint8_t codes[400];
    // Needs from <= to, as a negative length would turn into a huge size_t. At most 399 codes are
    // copied, which leaves codes[399] for the end code.
    const int n = to - from < 399 ? to - from : 399;
    memcpy(codes, page + from, size_t(n));
    codes[n] = VQ_CODE_END;
    vq_text_to_ascii(out, codes);
}

// Where the choice codes 251, 9 begin, or -1.
int choice_at(const uint8_t *page, int end)
{
    for (int i = 0; i + 1 < end; i++)
        if (page[i] == 251 && page[i + 1] == 9) return i;
    return -1;
}

int on_page(void *payload, void *user)
{
    (void)user;
    struct TextPage {
        const uint8_t *block;
        int32_t page;
        int32_t zero;
        const uint8_t **text;
    };
    const TextPage *tp = static_cast<const TextPage *>(payload);
    if (s_spot.quiet || !vq_game_loaded() || tp == nullptr || tp->text == nullptr ||
        *tp->text == nullptr)
        return 0;
    const uint8_t *page = *tp->text;
    // Kind 1 is a save question, 2 a save question on a page that starts with the name code, 3 a
    // page with the phone option, tried only when the question doesn't match.
    int kind = vq_phone_save_question(page);
    if (kind == 0) {
        if (vq_phone_use_option(page) < 0) return 0;
        kind = 3;
    }
    const int room = vq_room_number();
    const int story = vq_phone_story();
    s_spot.last_room = room;
    s_spot.last_story = story;
    // Kind 3 counts in whatever room it appears, kind 1 only in a room of the table. Kind 2 is
    // logged but never arms the state.
    const bool phone = kind == 3 || (kind == 1 && vq_phone_sound_base(room) != 0);
    vq_log("phone", "room=%d story=0x%X day=%d page=%u%s", room, story,
           Save_ClassifyPlaytime(story), unsigned(tp->page),
           kind == 3   ? " use_phone=1"
           : kind == 2 ? " story_save=1"
           : !phone    ? " not_phone=1"
                       : "");
    // The first phone page wins: later pages leave the room, kind and counter alone until the
    // state is back at 0.
    if (phone && s_spot.state == 0) {
        s_spot.room = room;
        s_spot.story = story;
        s_spot.kind = kind;
        s_spot.state = 1;
        s_spot.counter = 0;
        s_spot.token = g_SceneDispatchToken;
    }
    return 0;
}

int on_committed(void *payload, void *user)
{
    (void)payload;
    (void)user;
    // A save committed with no phone page pending came from somewhere else and must not make a
    // phone ready.
    if (s_spot.state != 1) return 0;
    vq_log("phone", "room=%d saved=1", s_spot.room);
    if (g_vq_phone_mode != 2) vq_phone_hold_begin();
    s_spot.state = 2;
    return 0;
}

int on_reset(void *payload, void *user)
{
    (void)payload;
    (void)user;
    s_spot.state = 0;
    return 0;
}

} // namespace

int vq_phone_story(void)
{
    return vq_save_loaded() ? int(g_ScriptVariableBank[74]) : 0;
}

int vq_phone_sound_base(int room)
{
    for (const PhoneRoom &p : k_phones)
        if (p.room == room) return p.base;
    return 0;
}

void vq_phone_sound_stop(void)
{
    if (s_sound.handle != 0) Orvo_Cmd_21(uint32_t(s_sound.handle), 0);
    s_sound = Sound{};
}

void vq_phone_sound_play(int hang_up, int room, int held)
{
    // Stopping first zeroes step, which the hang-up branch relies on to begin at its first entry.
    // A call that then plays nothing still ends the previous sequence.
    vq_phone_sound_stop();
    const int base = vq_phone_sound_base(room);
    if (!g_vq_phone_sounds || base == 0 || g_PlayerEntity == nullptr) return;
    if (!hang_up) {
        s_sound.steps = k_dial;
        s_sound.count = 4;
        // With held set, dialling skips its first sound and lasts 90 frames instead of 120.
        s_sound.step = held ? 1 : 0;
    } else if (!held) {
        s_sound.steps = k_hang_up;
        s_sound.count = 2;
    } else {
        return;
    }
    s_sound.base = base;
    start_step();
}

void vq_phone_sound_tick(void)
{
    if (s_sound.steps == nullptr) return;
    // A 30-frame step ends on its 30th tick, when the count reaches 0.
    if (--s_sound.frames_left > 0) return;
    if (s_sound.handle != 0) Orvo_Cmd_21(uint32_t(s_sound.handle), 0);
    s_sound.handle = 0;
    if (++s_sound.step >= s_sound.count) {
        s_sound = Sound{};
        return;
    }
    start_step();
}

int vq_phone_save_question(const uint8_t *page)
{
    if (page == nullptr) return 0;
    const int end = page_end(page);
    if (end < 0) return 0;
    const int choice = choice_at(page, end);
    // With the choice codes at 40 and 41, the count byte at 42 must lie before the end code and be
    // 2, a two-way choice.
    if (choice < 0 || choice + 2 >= end || page[choice + 2] != 2) return 0;
    char text[400];
    text_of(text, page, 0, end);
    if (strstr(text, kQuestion) == nullptr) return 0;
    return page[0] == VQ_CODE_NAME ? 2 : 1;
}

int vq_phone_use_option(const uint8_t *page)
{
    if (page == nullptr) return -1;
    const int end = page_end(page);
    const int choice = end < 0 ? -1 : choice_at(page, end);
    if (choice < 0) return -1;
    // The count byte follows the choice codes; options follow it.
    int at = choice + 3;
    // With the choice codes at 40 and 41 and the count at 42, the first option begins at 43. The
    // index starts at 0.
    for (int index = 0; at < end; index++) {
        int stop = at;
        while (stop < end && page[stop] != VQ_CODE_BREAK)
            stop++;
        // A longer option isn't searched but still takes up its index, so the result stays the
        // position in the list.
        if (stop - at <= 62) {
            char text[400];
            text_of(text, page, at, stop);
            if (strstr(text, "Use the phone") != nullptr) return index;
        }
        at = stop + 1;
    }
    return -1;
}

void vq_phone_spot_register(const char *mod_id)
{
    vq_hook_add(VQ_HOOK_TEXT_PAGE, on_page, nullptr, -200, mod_id);
    vq_hook_add(vq_event_id("save.committed"), on_committed, nullptr, 0, mod_id);
    vq_hook_add(VQ_HOOK_SAVE_READ, on_reset, nullptr, 0, mod_id);
    vq_hook_add(VQ_HOOK_NEW_GAME, on_reset, nullptr, 0, mod_id);
}

int vq_phone_spot_ready(VqPhoneSpot *spot)
{
    // Reading doesn't use the state up, and spot is written only when the answer is 1.
    if (s_spot.state != 2) return 0;
    spot->room = s_spot.room;
    spot->story = s_spot.story;
    return 1;
}

void vq_phone_spot_clear(void)
{
    s_spot.state = 0;
    s_spot.counter = 0;
}

void vq_phone_spot_quiet(int on)
{
    s_spot.quiet = on;
}

void vq_phone_spot_inject(void)
{
    s_spot.room = vq_room_number();
    s_spot.story = vq_phone_story();
    s_spot.state = 2;
    // Taking the current token keeps the next tick from dropping the state as one from another
    // scene.
    s_spot.token = g_SceneDispatchToken;
}

int vq_phone_spot_status(char *buf, size_t size)
{
    if (s_spot.last_room < 0) return snprintf(buf, size, "none yet");
    return snprintf(buf, size, "M%03d, story 0x%X, Day %d", s_spot.last_room, s_spot.last_story,
                    Save_ClassifyPlaytime(s_spot.last_story));
}

void vq_phone_spot_tick(int free_moment)
{
    // Comes before the state test, so a phone that is already ready is dropped on a scene change
    // too.
    if (s_spot.token != g_SceneDispatchToken) {
        s_spot.token = g_SceneDispatchToken;
        s_spot.state = 0;
        s_spot.counter = 0;
    }
    if (s_spot.state != 1) return;
    if (!free_moment) {
        // The free ticks must be consecutive: one busy tick starts the count again.
        s_spot.counter = 0;
        return;
    }
    s_spot.counter++;
    if (s_spot.kind == 1 && g_vq_phone_ask_nosave && g_vq_phone_mode != 2) {
        // An unsaved question becomes ready on the 10th free tick in a row when asking without a
        // save is on; in the other cases the 30th drops it.
        if (s_spot.counter == 10) {
            vq_log("phone", "room=%d saved=0 ask=1", s_spot.room);
            s_spot.state = 2;
        }
    } else if (s_spot.counter == 30) {
        vq_log("phone", "room=%d saved=0", s_spot.room);
        s_spot.state = 0;
    }
}
