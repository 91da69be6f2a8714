// The "Economy/Requisition" page of the mods panel: goods chosen from a row,
// their details and the reason a purchase is blocked, "Buy" and "Spare
// Club" pressed twice, and the reminder toast when Ezu cannot attack.
#include <stdio.h>
#include <string.h>

#include "game/gameplay/inventory/inventory.h"
#include "mods/builtin/shops/shops.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

// Runs the purchase page as a two-press dialogue. The first press of a button stores what was
// asked for together with a copy of the bag, and the second acts only if nothing of that has
// changed. Both buttons share the one pending record, so pressing one drops the other's
// confirmation. Messages go to a toast and to a buffer that the Result row reads back, while a
// tick cancels old confirmations and watches for an Ezu without a usable weapon.
enum { PENDING_NONE = 0, PENDING_BUY = 1, PENDING_CLUB = 2, BAG_BYTES = 2 * INV_BAG_SLOTS };

static int s_goods;
static char s_label[80];
static struct {
    int kind;
    uint32_t code, price;
    uint8_t bag[BAG_BYTES];
} s_pending;
static char s_result[96];
static uint32_t s_ticks;
static int s_warned;

static void say(const char *text)
{
    snprintf(s_result, sizeof s_result, "%s", text);
    vq_toast(s_result);
}

// Stores the request with the whole bag, two bytes a slot, so that a slot changed between the
// presses is noticed.
static void arm(int kind, uint32_t code, uint32_t price)
{
    s_pending.kind = kind;
    s_pending.code = code;
    s_pending.price = price;
    memcpy(s_pending.bag, Inv_Bag(), BAG_BYTES);
}

static int bag_changed(void)
{
    return memcmp(s_pending.bag, Inv_Bag(), BAG_BYTES) != 0;
}

static uint32_t selected(void)
{
    return vq_shop_item(s_goods);
}

static void buy(void)
{
    const uint32_t code = selected();
    // A blocked purchase also cancels the confirmation, so two fresh presses are needed once the
    // block is gone.
    if (const char *why = vq_shop_blocked(code)) {
        s_pending.kind = PENDING_NONE;
        say(why);
        return;
    }
    const uint32_t price = vq_shop_price(code);
    // A different item, price or bag makes this a first press again: confirmed at 200 Junk and now
    // priced 250, it asks anew with 250 instead of buying.
    if (s_pending.kind != PENDING_BUY || s_pending.code != code || s_pending.price != price ||
        bag_changed()) {
        arm(PENDING_BUY, code, price);
        char text[sizeof s_result];
        snprintf(text, sizeof text, vq_l10n_ui("Press Buy again: %s for %u Junk"),
                 vq_shop_name(code), unsigned(price));
        say(text);
        return;
    }
    s_pending.kind = PENDING_NONE;
    // A local buffer is needed because say() prints into s_result, and printing a buffer into
    // itself is undefined.
    char text[sizeof s_result];
    vq_shop_buy(code, text, sizeof text);
    say(text);
}

static void spare_club(void)
{
    if (!vq_game_loaded() || !vq_shopw_enabled() || !vq_free_field()) {
        s_pending.kind = PENDING_NONE;
        say("Use Requisition in the field with Junk economy on");
    } else if (!vq_shop_rescue_needed()) {
        s_pending.kind = PENDING_NONE;
        say("Ezu can still fight: no spare Club");
    } else if (s_pending.kind != PENDING_CLUB || bag_changed()) {
        // The Club has no code or price to compare, so both are 0 and only the kind and the bag
        // decide.
        arm(PENDING_CLUB, 0, 0);
        say("Press Spare Club again to receive a free Club 1");
    } else {
        s_pending.kind = PENDING_NONE;
        char text[sizeof s_result];
        vq_shop_spare_club(text, sizeof text);
        say(text);
    }
}

static int your_junk(char *buf, size_t size)
{
    return snprintf(buf, size, "%u", unsigned(vq_shopw_junk()));
}

// The label lives in one static buffer, so the next call overwrites the text returned here.
static const char *goods_name(int n)
{
    const uint32_t code = vq_shop_item(n);
    snprintf(s_label, sizeof s_label, vq_l10n_ui("%s - %u Junk"), vq_shop_name(code),
             unsigned(vq_shop_price(code)));
    return s_label;
}

static int details(char *buf, size_t size)
{
    return vq_shop_details(selected(), buf, size);
}

static int status(char *buf, size_t size)
{
    const char *why = vq_shop_blocked(selected());
    return snprintf(buf, size, "%s", why != nullptr ? why : vq_l10n_ui("Ready to buy"));
}

static int result(char *buf, size_t size)
{
    return snprintf(buf, size, "%s",
                    s_result[0] != 0 ? s_result : vq_l10n_ui("Choose goods, then press Buy twice"));
}

static void tick(void)
{
    // The panel holds the game's frames, so a confirmation lives while it stays open.
    s_pending.kind = PENDING_NONE;
    // The weapon check runs on every 60th tick only, and s_ticks advances even while the other
    // conditions fail.
    if (++s_ticks % 60 != 0 || !vq_game_loaded() || !vq_shopw_enabled() || !vq_free_field()) return;
    if (!vq_shop_rescue_needed()) {
        s_warned = 0;
    } else if (!s_warned) {
        // One toast per emergency: the flag clears once a check finds that no rescue is needed, or
        // on a reset.
        s_warned = 1;
        vq_toast(vq_l10n_ui("Ezu cannot attack: F1 / Economy / Requisition has a spare Club"));
    }
}

// Runs on a save read, a scene start and a new game. The chosen goods row is kept; the emptied
// result brings back the hint to press Buy twice.
static int reset(void *, void *)
{
    s_pending.kind = PENDING_NONE;
    s_warned = 0;
    s_ticks = 0;
    s_result[0] = 0;
    return 0;
}

int vq_requisition_menu_register(const char *mod_id)
{
    static const char *const kPage = "Economy/Requisition";
    vq_menu_register_info(kPage, "Your Junk", "The live Junk balance.", your_junk);
    vq_menu_register_dynamic_choice(
        kPage, "Goods", "Tools disappear with a Tool Kit; effects disappear once unlocked.",
        &s_goods, 19, vq_shop_count, goods_name);
    vq_menu_register_info(kPage, "Details", "Price, carried amount and bag space.", details);
    vq_menu_register_info(kPage, "Status", "Why this purchase is available or blocked.", status);
    vq_menu_register_action(kPage, "Buy",
                            "Press twice. Rechecks goods, price, balance and bag space.", buy);
    vq_menu_register_action(
        kPage, "Spare Club",
        "Free Club 1 only if no usable weapon exists in bag or storage. Press twice.", spare_club);
    vq_menu_register_info(kPage, "Result", "The last action or pending confirmation.", result);
    vq_menu_register_tick(tick);
    vq_hook_add(VQ_HOOK_SAVE_READ, reset, nullptr, 0, mod_id);
    vq_hook_add(VQ_HOOK_SCENE_START, reset, nullptr, 0, mod_id);
    return vq_hook_add(VQ_HOOK_NEW_GAME, reset, nullptr, 0, mod_id);
}
