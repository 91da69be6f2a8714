// The content ledger as a save's companion file may bring it: the first 2048
// bytes become the section "vq_host/content", the next 4096 the 128
// equipment records of the inventory (and of the card being loaded). Then the
// load checks, the load marks, inspection, adoption, destruction and the
// guards run on it. A damaged ledger is never changed and blocks every
// operation; a well-formed one stays well-formed.
#include <string.h>

#include <cstdlib>

#include "mods/host/saves/vq_extension.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/services/vq_inventory_api.h"
#include "mods/host/services/vq_ledger.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/services/vq_service.h"
#include "fuzz_game.h"
#include "fuzz_host.h"

namespace
{

uint8_t s_inventory[4612];
uint8_t *const s_runtime = g_FuzzGame.runtime, *const s_card = g_FuzzGame.card;

const uint8_t *NoBase(uint32_t)
{
    return nullptr;
}
int TwentyOf(const VqNativeApi *)
{
    return 20;
}
int Yes(void)
{
    return 1;
}
int No(void)
{
    return 0;
}

const VqInventoryActions *Start(void)
{
    int *ints = g_FuzzGame.ints;
    const VqNativeApi native = {s_inventory, Yes,      No,
                                TwentyOf,    NoBase,   ints,
                                ints + 2,    ints + 4, &g_FuzzGame.override_list};
    if (!FuzzBindGame() || !vq_api_native_bind(&native)) std::abort();
    FuzzStartHost("ledger");
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
    return (const VqInventoryActions *)vq_service_get("inventory_actions", 1);
}

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const VqInventoryActions *actions = Start();
    Check(actions != nullptr);
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
    uint8_t *ledger = vq_inventory_ledger();
    memcpy(ledger, data, size < 2048 ? size : 2048);
    memset(s_inventory, 0, sizeof s_inventory);
    s_inventory[0] = s_inventory[2] = 0xFF;
    if (size > 2048)
        memcpy(s_inventory + 140, data + 2048, size - 2048 < 4096 ? size - 2048 : 4096);
    memcpy(s_card + 460, s_inventory + 140, 4096);
    const uint8_t op = size > 6144 ? data[6144] : 0;
    const int record = op & 0x7F;
    s_inventory[40] = uint8_t(record); // its code stands in the bag
    s_inventory[41] = 1;

    const VqExtensionSection *section = vq_inventory_section();
    const bool formed = vq_ledger_well_formed(ledger) != 0;
    Check((section->check(ledger) == 0) == formed);
    if (!formed) Check(section->validate(ledger, s_card) != 0);
    uint8_t before[2048];
    memcpy(before, ledger, sizeof before);

    vq_inventory_api_loaded();
    Check(vq_ledger_well_formed(ledger) == formed);
    uint8_t snapshot[2048];
    Check((vq_inventory_snapshot_ledger(snapshot, 2048, s_runtime, 4836) == 0) == formed);
    const int items = ledger[0] ? (ledger[13] < 32 ? ledger[13] : 32) : 0;
    for (int i = 0; i < items; i++) {
        VqItemReport r;
        const uint32_t serial = vq_ledger_u32(ledger + 640 + 16 * i);
        const int rc = actions->inspect(serial, &r);
        // Serial 0 is refused as an argument before the ledger is looked at.
        Check(serial == 0 ? rc == 7 : formed ? rc == 0 : rc == 13);
        if (rc == 0) Check(r.state >= 1 && r.state <= 4 && r.record < 128);
    }
    Check(vq_mod_equipment_record_guard(s_inventory + 140 + 32 * record) == 0 ||
          (formed && vq_ledger_find_record(ledger, record) < 0));

    uint32_t serial = 0;
    int rc = actions->adopt(256 + uint32_t(record), &serial);
    if (!formed) Check(rc == 13);
    rc = actions->destroy(op & 0x80 ? serial : 1);
    if (!formed) Check(rc == 13 && memcmp(before, ledger, sizeof before) == 0);
    Check(vq_ledger_well_formed(ledger) == formed);
    vq_inventory_api_before_save();
    Check(vq_ledger_well_formed(ledger) == formed);
    return 0;
}
