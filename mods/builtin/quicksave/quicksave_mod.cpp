// Entry of the mod vq_quicksave: ten quick-save slots, saved and loaded from
// the panel or with F10 (save), F11 (load) and F12 (next slot), in the field
// or on the title's card screen. A slot is a checkpoint file holding the card
// image with the mods' companion data; older slots were bare card images.
#include <stdio.h>

#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/runtime/boot.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_game_ops.h"
#include "mods/builtin/quicksave/quicksave.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/host/saves/vq_checkpoint.h"
#include "mods/host/saves/vq_extension.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/gameapi/vq_keys.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

// Turns key presses and panel actions into one pending request and carries it out from a hook.
// vq_on_frame serves saves and loads once the scene is settled, and vq_on_title serves loads only.
// Both directions pass through g_MemCardFileBuffer: a save builds the card image there and then
// writes the checkpoint, and a load fills and validates it before committing. The slot's state is
// checked first in each case, because it decides whether a file may be read or replaced.
int g_vq_quick_slot;
int g_vq_quick_hotkeys = 1;
int g_vq_quick_request;
// Key states from the last poll, shared by the field and title hooks, so a key held across both
// counts as one press.
static uint8_t s_was_down[VQ_KEY_COUNT];

static const char *const kCardName = "VEDEZO-04913VQQUICKS";
enum : uint32_t {
    kNoScene = 0,
    kSceneM0000 = 0xA8000048u,
    kSceneM0431 = 0xA80830C8u,
    kSceneM8888 = 0xAA108448u,
};
enum { kSlots = 10 };

int vq_quick_path(char *buf, size_t size, int slot, int legacy)
{
    char name[32];
    snprintf(name, sizeof name, legacy ? "quicksave_%d.mcd" : "quicksave_%d.vqc", slot);
    return vq_mod_path(buf, size, name);
}

// A path that does not fit is reported as 0, the same as an empty slot.
int vq_quick_slot_state(int slot)
{
    char path[1024], legacy[1024];
    if (vq_quick_path(path, sizeof path, slot, 0) != 0 ||
        vq_quick_path(legacy, sizeof legacy, slot, 1) != 0)
        return 0;
    return vq_checkpoint_slot_state(path, legacy);
}

static void toast_slot(const char *format, int slot)
{
    char text[80];
    snprintf(text, sizeof text, format, slot);
    vq_toast(text);
}

// The slot's state; a file there that cannot be read is logged by name.
static int slot_check(int slot, const char *path, const char *legacy)
{
    const char *file = nullptr, *why = nullptr;
    const int state = vq_checkpoint_slot_check(path, legacy, &file, &why);
    if (state == 3)
        vq_mod_log("vq_quicksave", "slot %d: %s cannot be read (%s), left as it is", slot, file,
                   why);
    return state;
}

void vq_quick_keys(void)
{
    // One entry per key in index order: 1 asks for a save, 2 for a load, and 0 moves to the next
    // slot.
    static const int request[VQ_KEY_COUNT] = {1, 2, 0};
    for (int k = 0; k < VQ_KEY_COUNT; k++) {
        const uint8_t down = uint8_t(vq_key_down(k));
        if (down && !s_was_down[k] && g_vq_quick_hotkeys) {
            if (request[k] != 0) {
                g_vq_quick_request = request[k];
            } else {
                // Wraps within 0..9, so slot 9 is followed by slot 0.
                g_vq_quick_slot = (g_vq_quick_slot + 1) % kSlots;
                toast_slot("Quick save slot %d", g_vq_quick_slot);
            }
        }
        // Updated even while hotkeys are off, so turning them on with a key held down does not
        // trigger it.
        s_was_down[k] = down;
    }
}

// Reads either format into the shared card buffer and stops at the first refusal. It does not
// touch g_vq_quick_request; the calling hook clears that.
int vq_quick_load(int slot, int from_title)
{
    char path[1024], legacy[1024];
    // A path that does not fit the mod data folder is refused: a quick load
    // never reads a file from another folder.
    if (vq_quick_path(path, sizeof path, slot, 0) != 0 ||
        vq_quick_path(legacy, sizeof legacy, slot, 1) != 0) {
        toast_slot("Slot %d is damaged", slot);
        return 0;
    }
    const int state = slot_check(slot, path, legacy);
    if (state == 3) {
        toast_slot("Slot %d can't be read: its file is left as it is (vq_mods.log)", slot);
        return 0;
    }
    if (state == 1 && vq_checkpoint_read(path, kCardName, g_MemCardFileBuffer) != 0) {
        vq_toast("Quick load refused: checkpoint is damaged or incompatible");
        return 0;
    }
    if (state == 0) {
        toast_slot("Slot %d is empty", slot);
        return 0;
    }
    // The older format is read here, and then both formats must pass the same check of the card
    // image.
    if ((state == 2 && vq_checkpoint_read_legacy(legacy, g_MemCardFileBuffer) != 0) ||
        !vq_checkpoint_native_valid(g_MemCardFileBuffer)) {
        toast_slot("Slot %d is damaged", slot);
        return 0;
    }
    // Reached only after the image has passed its check, so the refusals above leave the running
    // movie and menus alone. From the title, neither is touched.
    if (!from_title) {
        if (Draw_CheckDrawStatus() != 0) {
            g_GameAreas.MenuCardFirst_StopVideo();
            Script_StopMovieMusic();
        }
        MenuWidget_InitPool();
    }
    // Only a bare card image goes through this step, with its own path, and it must be admitted
    // before the commit below.
    if (state == 2 && vq_mod_load_admit(legacy, g_MemCardFileBuffer) != 0) {
        vq_toast("Older quick save can't be loaded: its mod data was refused");
        return 0;
    }
    if (vq_checkpoint_commit_portable() != 0) return 0;
    toast_slot("Quick loaded slot %d", slot);
    vq_log("quickload", "slot=%d token=%08X", slot, g_SceneDispatchToken);
    return 1;
}

// Always writes to the checkpoint path, whichever format the slot held. State 3 is refused before
// the card is built, so such a file is left in place.
static void quick_save(int slot)
{
    char path[1024], legacy[1024];
    // A slot whose file cannot be read is the user's: never saved over.
    if (vq_quick_path(path, sizeof path, slot, 0) == 0 &&
        vq_quick_path(legacy, sizeof legacy, slot, 1) == 0 && slot_check(slot, path, legacy) == 3) {
        toast_slot("Quick save refused: slot %d can't be read, its file is kept", slot);
        return;
    }
    // From here on each way out calls vq_mod_save_cancelled, after a successful write as well as
    // after a failure. A new early return below must keep that pairing.
    if (vq_checkpoint_build_card() < 0) {
        vq_mod_save_cancelled();
        vq_toast("Quick save failed: the game can't be saved right now");
        return;
    }
    // A path that does not fit the mod data folder is refused: a quick save
    // never writes into another folder.
    const int written = vq_quick_path(path, sizeof path, slot, 0) == 0 &&
                        vq_checkpoint_write(path, g_MemCardFileBuffer) == 0;
    vq_mod_save_cancelled();
    if (!written) {
        vq_toast("Quick save failed: the previous checkpoint was kept");
        return;
    }
    toast_slot("Quick saved to slot %d", slot);
    vq_log("quicksave", "slot=%d room=%d", slot, vq_room_number());
}

static int vq_on_frame(void *, void *)
{
    vq_quick_keys();
    if (g_vq_quick_request == 0) return 0;
    const uint32_t t = g_SceneDispatchToken;
    const int save = g_vq_quick_request == 1;
    // Neither request works without a scene or in kSceneM0000. A save also needs a loaded game and
    // is refused in two more scenes where a load may go ahead.
    if (t == kNoScene || t == kSceneM0000 ||
        (save && (!vq_game_loaded() || t == kSceneM0431 || t == kSceneM8888))) {
        g_vq_quick_request = 0;
        vq_toast(save ? "Quick save: start or load a game first"
                      : "Quick load: after the title screen appears");
        return 0;
    }
    // The dispatched scene differs from the current one, so the request is kept and tried again on
    // a later frame.
    if (t != g_SceneDispatchCur) return 0;
    if (save)
        quick_save(g_vq_quick_slot);
    else
        vq_quick_load(g_vq_quick_slot, 0);
    // Cleared whether the step worked or not, so a refused save or load is not repeated with a
    // toast on every frame.
    g_vq_quick_request = 0;
    return 0;
}

// Sets the payload to 1 only after a successful load; a refused one leaves the value as it was. A
// save request gets a toast here, and any request is dropped by the end of the call.
static int vq_on_title(void *payload, void *)
{
    vq_quick_keys();
    if (g_vq_quick_request == 2) {
        if (vq_quick_load(g_vq_quick_slot, 1) && payload != nullptr)
            *static_cast<int *>(payload) = 1;
    } else if (g_vq_quick_request == 1) {
        vq_toast("Quick save: start or load a game first");
    }
    g_vq_quick_request = 0;
    return 0;
}

// A request still waiting for a scene change must not carry over into the new game.
static int vq_on_new_game(void *, void *)
{
    g_vq_quick_request = 0;
    return 0;
}

static int slot_text(char *buf, size_t size)
{
    static const char *const text[] = {"Empty", "Saved", "Saved, older format", "Can't be read"};
    const int state = vq_quick_slot_state(g_vq_quick_slot);
    // The table follows the state numbers 0..3, and a number outside them shows as Empty.
    snprintf(buf, size, "%s", vq_l10n_ui(text[state >= 0 && state <= 3 ? state : 0]));
    return 0;
}

// Only records the request and closes the panel; the save itself runs later from the frame hook,
// which checks the scene first.
static void ask_save(void)
{
    g_vq_quick_request = 1;
    vq_mod_panel_close();
}

static void ask_load(void)
{
    g_vq_quick_request = 2;
    vq_mod_panel_close();
}

// The rows are registered between the two vq_menu_begin calls, so a new row belongs before the one
// with nullptr. The Slot row is limited to 0..kSlots - 1, the same range the F12 key keeps.
int quicksave_init(const char *id)
{
    vq_hook_add(VQ_HOOK_FRAME, vq_on_frame, nullptr, 100, id);
    vq_hook_add(VQ_HOOK_TITLE_FRAME, vq_on_title, nullptr, 0, id);
    vq_hook_add(VQ_HOOK_NEW_GAME, vq_on_new_game, nullptr, 0, id);
    vq_menu_begin("Quick save");
    vq_menu_top_page("Quick save", "Save and load at any moment, 10 slots.", 40);
    vq_menu_register_int(nullptr, "Slot", "Which of the 10 slots F10 / F11 and the rows below use.",
                         &g_vq_quick_slot, 0, kSlots - 1, 1);
    vq_menu_register_info(nullptr, "This slot", "Whether the slot holds a quick save.", slot_text);
    vq_menu_register_action(nullptr, "Save", "Save to the slot and return to the game.", ask_save);
    vq_menu_register_action(nullptr, "Load",
                            "Load the slot: the saved room starts again, as a loaded save does.",
                            ask_load);
    vq_menu_register_toggle(nullptr, "Hotkeys", "F10 saves, F11 loads, F12 picks the next slot.",
                            &g_vq_quick_hotkeys, nullptr);
    vq_menu_begin(nullptr);
    return 0;
}

const VqModDescriptor vq_mod_vq_quicksave = {"vq_quicksave", "Quick save",   "0.1",
                                             nullptr,        quicksave_init, nullptr};
