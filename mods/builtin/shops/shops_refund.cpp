// Diraz junk refund: with the Junk economy off, a craft that takes 300 from
// Diraz's counter and leaves a new item 11 or 12 (a failed craft) gets the
// 300 back.
#include "game/gameplay/inventory/inventory.h"
#include "mods/builtin/shops/shops.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/services/vq_service.h"

// Compares Diraz's counter from one tick to the next, taking a rise as a hand-in and a fall of 300
// or more as a craft. The first rise stores how many items 11 and 12 are held; the fall is
// refunded only if that number has grown since. Hooks disarm the watch on a scene start, a save
// read and a new game, so the next tick only records the counter and judges nothing.
enum { CRAFT_COST = 300, BAD_ROLL_A = 11, BAD_ROLL_B = 12 };

int g_vq_refund_on;
static int s_armed, s_pending;
static uint32_t s_last, s_baseline;

uint32_t vq_bad_roll_count(void)
{
    const VqStacksApi *st = static_cast<const VqStacksApi *>(vq_service_get("stacks", 1));
    if (st != nullptr && st->total != nullptr)
        return st->total(0, BAD_ROLL_A) + st->total(0, BAD_ROLL_B) + st->total(1, BAD_ROLL_A) +
               st->total(1, BAD_ROLL_B);
    // Without the stacks service each slot holding item 11 or 12 counts as one.
    uint32_t n = 0;
    for (int s = 0; s < INV_BAG_SLOTS; s++) {
        const int v = Inv_ListGet(Inv_Bag(), s);
        n += v == BAD_ROLL_A || v == BAD_ROLL_B;
    }
    for (int s = 0; s < INV_STORAGE_SLOTS; s++) {
        const int v = Inv_ListGet(Inv_Storage(), s);
        n += v == BAD_ROLL_A || v == BAD_ROLL_B;
    }
    return n;
}

static void refund_tick(void)
{
    if (!g_vq_refund_on || !vq_game_loaded() || vq_shopw_enabled()) {
        s_armed = s_pending = 0;
        return;
    }
    const uint32_t now = uint32_t(vq_diraz_count());
    if (!s_armed) {
        s_armed = 1;
        s_pending = 0;
    } else if (now > s_last) {
        // Junk was handed in: the oldest baseline stands until a drop is judged.
        if (!s_pending) s_baseline = vq_bad_roll_count();
        s_pending = 1;
    } else if (s_pending && s_last >= now + CRAFT_COST) {
        // Written as a sum because the counters are unsigned. With 2 bad items as baseline, a fall
        // from 300 to 0 that leaves 3 sets the counter back to 300; with still 2 it stays 0.
        s_pending = 0;
        if (vq_bad_roll_count() > s_baseline) {
            vq_set_diraz_count(now + CRAFT_COST);
            vq_log("diraz_refund", "back=%u", unsigned(CRAFT_COST));
            // Remembering the refunded value keeps the next tick from taking the refund for a new
            // hand-in.
            s_last = now + CRAFT_COST;
            return;
        }
    }
    s_last = now;
}

static int refund_reset(void *, void *)
{
    s_armed = s_pending = 0;
    return 0;
}

int vq_diraz_refund_register(const char *mod_id)
{
    vq_menu_register_toggle("Economy", "Diraz junk refund",
                            "Failed craft refunds 300 Junk when Junk economy is off.",
                            &g_vq_refund_on, refund_tick);
    vq_hook_add(VQ_HOOK_SCENE_START, refund_reset, nullptr, 0, mod_id);
    vq_hook_add(VQ_HOOK_SAVE_READ, refund_reset, nullptr, 0, mod_id);
    return vq_hook_add(VQ_HOOK_NEW_GAME, refund_reset, nullptr, 0, mod_id);
}
