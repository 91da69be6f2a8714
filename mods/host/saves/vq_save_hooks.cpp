// The host's own work around the frame, save-write, save-read and new-game
// hooks that keeps the mods' save data in step with the game.
#include "mods/host/saves/vq_extension.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_save.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/services/vq_inventory_api.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/saves/vq_save_internal.h"
#include "mods/host/services/vq_shop.h"

// Offsets in the native inventory block of the three item lists.
#define VQ_INV_BAG 40
// The storage list spans 4448 - 4248 = 200 bytes, room for 100 two-byte items, which matches the
// capacity of 100 that refill_stacks passes for it.
#define VQ_INV_STORAGE 4248
#define VQ_INV_SPECIAL 4448

static void refill_stacks(void)
{
    const VqNativeApi *api = vq_api_native();
    if (!vq_free_field() || api->inventory == nullptr || api->slot_limit == nullptr) return;
    uint8_t *inv = (uint8_t *)api->inventory;
    int bag = api->slot_limit(api);
    // The limit is forced into 0..50, so -1 gives an empty bag and 60 gives 50 slots.
    bag = bag < 0 ? 0 : bag > 50 ? 50 : bag;
    uint16_t *const lists[3] = {(uint16_t *)(inv + VQ_INV_BAG), (uint16_t *)(inv + VQ_INV_STORAGE),
                                (uint16_t *)(inv + VQ_INV_SPECIAL)};
    const int capacities[3] = {bag, 100, 82};
    vq_extension_refill_stacks(lists, capacities);
    if (!vq_mod_is_running("vq_stacks")) vq_save_refill_legacy_stacks(lists, capacities);
}

int vq_save_hook_before(int id, void *payload)
{
    switch (id) {
    case VQ_HOOK_FRAME:
        refill_stacks();
        return 0;
    case VQ_HOOK_SAVE_WRITE: {
        if (payload == nullptr) return 0;
        // On 0 the writing flag stays set until vq_save_hook_after ends the write through finish
        // or abort.
        int rc = vq_save_begin_write();
        if (rc < 0) vq_save_report_refusal(rc);
        return rc;
    }
    case VQ_HOOK_SAVE_READ:
        if (payload == nullptr) return 0;
        // Runs first, so the carried tail and the live records already belong to this card when
        // the later calls run.
        vq_save_on_read((const uint8_t *)payload);
        vq_extension_apply_load();
        vq_inventory_api_loaded();
        vq_shop_api_loaded();
        vq_profile_transactions_loaded();
        return 0;
    case VQ_HOOK_NEW_GAME:
        vq_save_new_game();
        vq_extension_new_game();
        vq_shop_api_loaded();
        return 0;
    default:
        return 0;
    }
}

int vq_save_hook_after(int id, void *payload)
{
    if (id != VQ_HOOK_SAVE_WRITE || payload == nullptr) return 0;
    vq_inventory_api_before_save();
    if (vq_extension_stage() != 0) {
        // This path never reaches vq_save_finish_write, so the flag has to be cleared here; left
        // set, the next vq_save_check_write would return -3.
        vq_save_abort_write(-1);
        vq_toast("Cannot save mod extension data; previous save kept");
        return -1;
    }
    int rc = vq_save_finish_write((uint8_t *)payload);
    if (rc < 0) {
        // The finish call has already cleared the writing flag, so no abort is needed on this
        // path.
        vq_extension_cancel(rc);
        vq_save_report_refusal(rc);
    }
    return rc;
}
