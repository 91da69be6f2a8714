// Entry of the mod vq_phone: after a save at a phone, Ezu can stay on the
// line for a short call. Wires the record, the service, the call files, the
// save-phone detection, the call flow and the panel rows together.
#include <stdio.h>

#include "mods/builtin/phone/phone.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

// An index into kModes, which step_idle() also compares by number: 0 asks, 1 plays at once, 2 does
// nothing. A request from the panel overrides it for one call.
int g_vq_phone_mode = 0;
int g_vq_phone_ask_nosave = 1;
// An index into kTones. start_call() turns it into a mask through a table in the same order.
int g_vq_phone_tone = 0;
int g_vq_phone_sounds = 1;

namespace
{

int s_try; // the "Try call" index: 0 any, i the call at list index i - 1

// The order is fixed by the numbers the call flow tests; a new mode belongs at the end.
const char *const kModes[] = {"Ask after saving", "Always call", "Off"};
// Must keep the order of the mask table in start_call(), where 1 and 2 each pick a single tone.
const char *const kTones[] = {"Mixed", "Serious only", "Funny only"};
// Names the second panel page; rows registered with it land there, those with a null page on the
// main one.
const char kWriting[] = "Writing calls";

void forget_heard(void)
{
    vq_phone_reset();
    vq_toast("Phone: this save's heard calls forgotten (kept at the next save)");
}

int last_phone(char *buf, size_t size)
{
    return vq_phone_spot_status(buf, size);
}

// Built anew on each request, so the row follows a reload. The problem count is that of the latest
// load, while the one-time count belongs to the current save.
int calls_info(char *buf, size_t size)
{
    return snprintf(buf, size, "%d calls, %d problem(s), %u one-time heard", vq_phone_count(),
                    vq_phone_packs_problems(), unsigned(vq_phone_once_count()));
}

void open_folder(void)
{
    if (!vq_phone_packs_open_folder()) vq_toast("Phone: couldn't open the vq_calls folder");
}

// Reads the call files again and shows the result.
void reload(void)
{
    // The load drops the file calls and refills their store, which would leave a running call with
    // a pointer to replaced data.
    if (vq_phone_flow_busy()) {
        vq_toast("Phone: not during a call");
        return;
    }
    const int problems = vq_phone_packs_load();
    // The choice is a position in the list, and after a reload the same position may hold another
    // call.
    s_try = 0;
    char text[128];
    if (problems > 0)
        snprintf(text, sizeof text, "Phone: %d calls, %d problem(s): see vq_mods.log",
                 vq_phone_count(), problems);
    else
        snprintf(text, sizeof text, "Phone: %d calls loaded", vq_phone_count());
    vq_toast(text);
}

// One more than the calls, for the "Any" entry: 12 calls give the choices 0 to 12, and choice 12
// is vq_phone_at(11).
int try_count(void)
{
    return vq_phone_count() + 1;
}

const char *try_name(int i)
{
    if (i == 0) return "Any (picked as usual)";
    const VqPhoneCall *call = vq_phone_at(i - 1);
    // The list may be shorter than the index or a call may lack a key, so both are checked before
    // the name is shown.
    return call != nullptr && call->key != nullptr ? call->key : "?";
}

// Fakes a phone spot and leaves a request; the call flow acts on the two together at the next free
// moment, as after a real save. While a question or call is up it does nothing.
void test_request(int mode)
{
    if (!vq_game_loaded()) {
        vq_toast("Phone: only in a game");
        return;
    }
    if (vq_phone_flow_busy()) return;
    // Choice 0 leaves the call null, which passes on a null key and lets the flow pick as usual.
    const VqPhoneCall *call = s_try > 0 ? vq_phone_at(s_try - 1) : nullptr;
    vq_phone_spot_inject();
    vq_phone_flow_request(mode, call != nullptr ? call->key : nullptr);
}

void play_now(void)
{
    // Mode 1 goes straight to the call and 0, below, asks first, whatever the panel setting says.
    test_request(1);
}

void ask_now(void)
{
    test_request(0);
}

void check_calls(void)
{
    const int bad = vq_phone_flow_check_calls();
    // A negative result means that the check could not run, not a number of bad calls.
    if (bad < 0) {
        vq_toast("Phone: not now (no font yet, or a call is up)");
        return;
    }
    char text[96];
    snprintf(text, sizeof text, "Phone: %d call(s) need a look (vq_mods.log)", bad);
    vq_toast(text);
}

void register_rows(void)
{
    // The rows up to the closing vq_menu_begin(nullptr) belong to this section. They keep pointers
    // to the settings above, so those have to be globals.
    vq_menu_begin("Phone Calls");
    vq_menu_top_page("Phone Calls",
                     "After saving at a phone, Ezu can stay on the line for a short call.", 50);
    // The 3 is the number of entries in kModes and has to change with it; the same goes for kTones
    // below.
    vq_menu_register_choice(nullptr, "Phone calls",
                            "Ask after saving: \"Stay on the line?\" (No first). Always call: no "
                            "question. Off: nothing.",
                            &g_vq_phone_mode, kModes, 3);
    vq_menu_register_toggle(nullptr, "Ask without saving too",
                            "Also ask after using a phone without saving (No to saving, or "
                            "backing out of the save screen).",
                            &g_vq_phone_ask_nosave, nullptr);
    vq_menu_register_choice(nullptr, "Call tone",
                            "Which calls can come up: the sensible ones, the silly ones, or both.",
                            &g_vq_phone_tone, kTones, 3);
    vq_menu_register_toggle(nullptr, "Phone sounds",
                            "The phone's own sounds: picking up and dialling, then putting it "
                            "down.",
                            &g_vq_phone_sounds, nullptr);
    vq_menu_register_action(nullptr, "Forget heard calls",
                            "This save forgets the calls it heard: one-time calls can come back.",
                            forget_heard);
    vq_menu_register_info(nullptr, "Last phone",
                          "The last save phone seen: room, story value and day.", last_phone);
    vq_menu_register_info(nullptr, "Calls",
                          "Calls loaded, mistakes in the call files, one-time calls this save "
                          "heard.",
                          calls_info);
    vq_menu_page(kWriting, "Your own calls: edit the text files in vq_calls, reload, try one.", 80);
    vq_menu_register_action(kWriting, "Open calls folder",
                            "The vq_calls folder beside your preferences: vq1.txt is the game's "
                            "calls, add your own .txt.",
                            open_folder);
    vq_menu_register_action(kWriting, "Reload calls",
                            "Read the call files again (no restart). Mistakes: vq_mods.log.",
                            reload);
    // The list is asked for through try_count() and try_name() because a reload can change its
    // length and order.
    vq_menu_register_dynamic_choice(kWriting, "Try call",
                                    "The call Play it now plays (Any: picked as usual).", &s_try,
                                    256, try_count, try_name);
    vq_menu_register_action(kWriting, "Play it now",
                            "At the next free field moment, without saving: the call chosen "
                            "above.",
                            play_now);
    vq_menu_register_action(kWriting, "Ask now",
                            "At the next free field moment: \"Stay on the line?\", then the call "
                            "chosen above.",
                            ask_now);
    vq_menu_register_action(kWriting, "Check calls",
                            "Measure every call with the game's font; problems go to vq_mods.log.",
                            check_calls);
    vq_menu_begin(nullptr);
}

} // namespace

// The registry is set up before the load, which adds calls to it, and the hooks come after, so the
// flow starts with its calls in place. The number of problems is ignored: a faulty call file does
// not keep the mod from starting.
int vq_phone_init(const char *id)
{
    vq_phone_registry_register(id);
    vq_phone_packs_load();
    vq_phone_spot_register(id);
    vq_phone_flow_register(id);
    vq_phone_hold_register(id);
    register_rows();
    return 0;
}

// The entry the mod host uses to find vq_phone_init(). The id is the same text as kMod in the call
// file code, so log lines carry the mod's id.
const VqModDescriptor vq_mod_vq_phone = {"vq_phone", "Phone Calls", "0.2",
                                         nullptr,    vq_phone_init, nullptr};
