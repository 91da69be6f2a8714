// Entry of the mod vq_shops: places to spend Junk (Requisition, Mod Permits,
// the Workshop, Diraz's and Wexler's menus) and the refund of failed crafts,
// all reaching the wallet of vq_economy through the bridges below.
#include "mods/builtin/shops/shops.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/services/vq_service.h"

/* ---- the Junk bridges: neutral answers while the wallet is absent ---- */

static const VqJunkApi *wallet(void)
{
    return static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
}

int vq_shopw_enabled(void)
{
    const VqJunkApi *j = wallet();
    return j != nullptr && j->enabled() != 0 ? 1 : 0;
}

uint32_t vq_shopw_junk(void)
{
    const VqJunkApi *j = wallet();
    return j != nullptr ? j->junk() : 0;
}

int vq_shopw_spend_junk(uint32_t price)
{
    const VqJunkApi *j = wallet();
    return j != nullptr && j->spend_junk(price) != 0 ? 1 : 0;
}

void vq_shopw_give_junk(uint32_t amount)
{
    if (const VqJunkApi *j = wallet()) j->give_junk(amount);
}

uint32_t vq_shopw_price(uint32_t value)
{
    const VqJunkApi *j = wallet();
    return j != nullptr ? j->price(value) : value;
}

int vq_shopw_diraz_waiting(void)
{
    const VqJunkApi *j = wallet();
    return j != nullptr && j->diraz_waiting() != 0 ? 1 : 0;
}

int vq_shopw_handin_blocked(void)
{
    const VqJunkApi *j = wallet();
    return j != nullptr && j->handin_blocked() != 0 ? 1 : 0;
}

/* ---- entry ---- */

static const char *const s_requires[] = {"vq_economy", nullptr};

int shops_init(const char *id)
{
    vq_requisition_register(id);
    vq_requisition_menu_register(id);
    vq_diraz_refund_register(id);
    vq_workshop_screen_register(id);
    vq_diraz_menu_register(id);
    vq_field_diraz_register(id);
    return 0;
}

const VqModDescriptor vq_mod_vq_shops = {
    "vq_shops", "VI Zevovudadiri: shops", "0.10.0", s_requires, shops_init, nullptr};
