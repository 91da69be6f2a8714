// Entry of the mod vq_stacks: a bag or storage slot holds up to 99 copies of
// a consumable. The extra copies are saved in the companion section
// "vq_stacks/counts", or in the host's tail record "vq_stacks.counts" for a
// save whose companion cannot take them.
#include <string.h>

#include <vq/mod_save_format.h>

#include "mods/builtin/stacks/stacks_model.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/saves/vq_save.h"
#include "mods/host/services/vq_service.h"

namespace ms = vq::modsave;

// Connects the stack-count table to saves, hooks and the panel. On a save or a scene start the
// live table is packed into the section image, and copied to the save tail as well when the counts
// live there. On a load the image is checked, perhaps filled from the tail record, unpacked into
// the table and then merged with the slots. Setup publishes the service, adds the hook handlers
// and registers the section and the panel rows.
static const char kModId[] = "vq_stacks";

// The section image the host fills at a load and writes at a save.
static uint8_t s_record[ms::kStackRecordSize];
// The host's tail record and its data.
static const VqSaveRecord *s_legacy;
static uint8_t *s_legacy_data;

VqExtensionSection g_vq_stacks_section = {
    ms::kStackSectionName, 1, 1, ms::kStackRecordSize, s_record, nullptr, vq_counts_bad, nullptr};

int vq_counts_bad(void *record)
{
    return ms::StackCountsReadable(static_cast<const uint8_t *>(record), 0) ? 0 : 1;
}

void vq_publish(void)
{
    // Pairs carry no list number: the first three bytes count each list's run, and the pairs
    // follow in list order. Two bag stacks and one storage stack give 2, 1, 0, with pairs 0 and 1
    // for the bag and pair 2 for storage. The counts are raised in place, so they have to start
    // from zero.
    memset(s_record, 0, sizeof s_record);
    int i = 0;
    unsigned lost = 0;
    for (int list = 0; list < VQ_LISTS; list++) {
        for (int code = 1; code < 256; code++) {
            const int n = g_vq_stack_counts[list][code];
            if (n == 0) continue;
            // The scan goes on past a full record so that the message can total the unsaved
            // copies; the live table still holds them.
            if (i == ms::kStackPairMax) {
                lost += unsigned(n);
                continue;
            }
            s_record[ms::kStackPairsAt + 2 * i] = uint8_t(code);
            s_record[ms::kStackPairsAt + 2 * i + 1] = uint8_t(n);
            s_record[list]++;
            i++;
        }
    }
    if (lost != 0) {
        vq_mod_log(kModId, "more than %d stacks: %u copies not saved", ms::kStackPairMax, lost);
        vq_toast("Too many item stacks to save them all: some copies were lost");
    }
    if (g_vq_stacks_in_tail) memcpy(s_legacy_data, s_record, sizeof s_record);
}

// vq_publish raises a run count for each pair it writes, so three zeros mean no stacks.
static int any_runs(const uint8_t *rec)
{
    return rec[0] != 0 || rec[1] != 0 || rec[2] != 0;
}

// A save whose tail holds the legacy record: its counts move to the
// companion, stay in the tail, or are dropped when the companion has its own.
static void adopt_legacy(void)
{
    // Counts already in the companion win over the tail's, and an empty tail has nothing to move;
    // both cases just retire the tail record.
    if (!any_runs(s_legacy_data) || any_runs(s_record)) {
        vq_save_retire_record(s_legacy);
        return;
    }
    vq_save_retire_record(s_legacy);
    memcpy(s_record, s_legacy_data, sizeof s_record);
    if (vq_extension_enable(&g_vq_stacks_section) == 0) {
        vq_mod_log(kModId, "save: stack counts moved from the save tail to the companion");
    } else if (vq_save_enable_record(s_legacy) == 0) {
        g_vq_stacks_in_tail = 1;
        vq_mod_log(kModId, "save: companion refused, stack counts stay in the save tail");
    } else {
        // The counts are still in s_record, so vq_on_load puts them in the table and they work in
        // this session.
        vq_mod_log(kModId, "save: stack counts can't be saved in the companion or the tail");
        vq_toast("Stacked items can't be saved with this save: its extra copies may be lost");
    }
}

static int vq_on_save(void *, void *)
{
    vq_publish();
    return 0;
}

static int vq_on_load(void *, void *)
{
    // A zeroed image counts as having no stacks, which lets adopt_legacy fill it from the tail.
    if (vq_counts_bad(s_record)) {
        vq_mod_log(kModId, "save: the companion's stack counts didn't pass their checks, reset");
        memset(s_record, 0, sizeof s_record);
    }
    // Cleared for each load, since the game loaded before may have set it; adopt_legacy sets it
    // again if needed.
    g_vq_stacks_in_tail = 0;
    VqRecordQuery state;
    if (vq_save_query_record(ms::kStackRecordName, &state) == 0 && (state.flags & 4) != 0)
        adopt_legacy();
    // Comes after adopt_legacy, which may have just filled s_record, and before the merge, which
    // works on the table.
    ms::StackCountsToTable(s_record, g_vq_stack_counts);
    vq_merge_all();
    return 0;
}

static int vq_on_scene(void *, void *)
{
    if (vq_save_loaded()) vq_publish();
    return 0;
}

static int vq_on_new_game(void *, void *)
{
    // s_record keeps its old bytes here; the next vq_publish rebuilds it from the emptied table.
    memset(g_vq_stack_counts, 0, sizeof g_vq_stack_counts);
    g_vq_stacks_in_tail = 0;
    return 0;
}

int stacks_init(const char *id)
{
    vq_service_publish("stacks", 1, vq_stacks_api(), id);
    static const struct {
        int hook;
        VqHookFn fn;
    } kHandlers[] = {
        {VQ_HOOK_ITEM_ADD, vq_on_add},
        {VQ_HOOK_ITEM_REMOVE, vq_on_remove},
        {VQ_HOOK_ITEM_COUNT, vq_on_count},
        {VQ_HOOK_INVENTORY_COMMAND, vq_on_command},
        {VQ_HOOK_INVENTORY_REBUILD, vq_on_rebuild},
        {VQ_HOOK_STORAGE_TRANSFER, vq_on_transfer},
        {VQ_HOOK_SLOT_DRAWN, vq_on_slot_drawn},
        {VQ_HOOK_SAVE_WRITE, vq_on_save},
        {VQ_HOOK_SAVE_READ, vq_on_load},
        {VQ_HOOK_SCENE_START, vq_on_scene},
        {VQ_HOOK_NEW_GAME, vq_on_new_game},
    };
    for (const auto &h : kHandlers)
        vq_hook_add(h.hook, h.fn, nullptr, 0, id);
    s_legacy = vq_save_host_stack_record();
    if (s_legacy == nullptr) return -1;
    s_legacy_data = static_cast<uint8_t *>(s_legacy->data);
    vq_extension_register(&g_vq_stacks_section);
    // The tick handed over here does the unstacking, and does nothing while the toggle is on.
    vq_menu_register_toggle("Inventory", "Stacked items",
                            "Up to 99 of a consumable per bag or storage slot. Off unstacks as "
                            "space allows.",
                            &g_vq_stacks_enabled, vq_stacks_tick);
    vq_menu_register_info("Inventory", "Stacked copies",
                          "Copies held in stacks beyond each slot's own.", vq_stacks_total);
    vq_menu_register_action("Debug", "Fill bag stacks", "Every stack in Ezu's bag to 99.",
                            vq_stacks_fill);
    return 0;
}

const VqModDescriptor vq_mod_vq_stacks = {
    "vq_stacks", "VI Zevovudadiri: stacked items", "0.10.0", nullptr, stacks_init, nullptr};
