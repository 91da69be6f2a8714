// The playstyle rows of "Economy" and its four sub-pages: a draft that the
// player browses and edits, previewed against the save, and applied only by
// "Apply playstyle".
#include <stdio.h>
#include <string.h>

#include "mods/builtin/economy/economy_extras.h"
#include "mods/builtin/economy/economy_loot.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/registry/vq_records.h"

// At most 16 options: the built-ins, the first registered playstyles, and
// "Custom" always last.
enum { OPTIONS_MAX = 16, REGISTERED_MAX = OPTIONS_MAX - VQ_ECON_BUILTINS - 1 };

static const char *s_mod = "vq_economy";
// The draft is what the rows show and Apply uses. The custom copy remembers the last edited values
// while the player browses other playstyles; it is kept at engine 1 with an empty key.
static VqEconomyPolicy s_draft, s_custom;
// Set when the player picks "Custom" itself. Without it, custom values equal to a built-in's would
// make the row jump to that built-in.
static int s_custom_picked;
// Menu rows ask for the count again and again; this keeps the message below to one log line per
// run.
static int s_logged_extra;

// The level before Bargain, chosen as in vq_loot_price: the active playstyle's, or else the
// preset's. vq_wallet_preset returns 0 to 2, so the index is in range.
static int price_level(void)
{
    if (const VqEconomyState *s = vq_econ_store_active()) return s->policy.price;
    static const int kLevels[3] = {75, 100, 125};
    return kLevels[vq_wallet_preset()];
}

// A negative count is taken as none, and a large one is cut so that the built-ins, these and
// "Custom" together fit in OPTIONS_MAX.
static int registered_count(void)
{
    int n = vq_economy_policy_count(VQ_POLICY_PRESET);
    if (n < 0) n = 0;
    if (n > REGISTERED_MAX) {
        if (!s_logged_extra)
            vq_mod_log(s_mod, "%d registered playstyles, only the first %d are listed", n,
                       REGISTERED_MAX);
        s_logged_extra = 1;
        n = REGISTERED_MAX;
    }
    return n;
}

// Worked out on each call, because it moves when playstyles are registered. An index for "Custom"
// must not be stored across such a change.
static int custom_index(void)
{
    return VQ_ECON_BUILTINS + registered_count();
}

// An empty key marks a policy as not tied to a registered playstyle; pick_of then goes by its
// values.
static void clear_key(VqEconomyPolicy *p)
{
    memset(p->key, 0, sizeof p->key);
}

// Finds the option for a policy: engine 0 is the first option, then a listed key, then a built-in
// with matching values, then "Custom". A key that is no longer listed falls through to the
// comparison by values.
static int pick_of(const VqEconomyPolicy *p)
{
    if (p->engine == 0) return 0;
    if (p->key[0] != 0) {
        for (int n = 0; n < registered_count(); n++) {
            const VqEconomyPolicyEntry *e = vq_economy_policy_at(VQ_POLICY_PRESET, n);
            // The comparison is bounded by the key field's size, so it can't run past the field if
            // no zero byte ends it.
            if (e != nullptr && strncmp(e->key, p->key, VQ_ECON_KEY_BYTES) == 0)
                return VQ_ECON_BUILTINS + n;
        }
    }
    const int b = vq_econ_match_builtin(p);
    return b >= 0 ? b : custom_index();
}

static const char *option_name(int i)
{
    if (i < VQ_ECON_BUILTINS) return vq_econ_builtin_name(i);
    if (i < custom_index()) {
        const VqEconomyPolicyEntry *e =
            vq_economy_policy_at(VQ_POLICY_PRESET, i - VQ_ECON_BUILTINS);
        return e != nullptr ? e->name : "?";
    }
    return "Custom";
}

// Throws away browsing and edits and starts again from the save's policy. The store must be
// registered before this runs, and it is called again whenever the save or the applied policy
// changes.
static void draft_sync(void)
{
    s_custom_picked = 0;
    const int level = price_level();
    s_draft = s_custom = vq_econ_store_state()->policy;
    // Without an active playstyle there are no values to edit, so "Custom" starts from built-in 1
    // at the current price level.
    if (!vq_econ_store_state()->active || s_custom.algorithm == 0)
        vq_econ_builtin(1, level, &s_custom);
    s_custom.engine = 1;
    clear_key(&s_custom);
    // Engine 0 is replaced by the whole built-in 0, so the draft has that option's values and not
    // whatever the stored policy carried.
    if (s_draft.engine == 0) vq_econ_builtin(0, level, &s_draft);
}

/* ---- "Choose playstyle" ---- */

static int choice_count(void)
{
    // Options run from 0 to the index of "Custom", so the count is one more.
    return custom_index() + 1;
}

static int choice_get(void)
{
    return s_custom_picked ? custom_index() : pick_of(&s_draft);
}

// Changes the draft and nothing in the save. An index out of range, a failed built-in or a missing
// entry leaves both the draft and the picked flag as they were.
static void choice_set(int i)
{
    if (i < 0 || i > custom_index()) return;
    const int level = price_level();
    if (i < VQ_ECON_BUILTINS) {
        // Built in a local first, so a failure can't leave the draft half written.
        VqEconomyPolicy p;
        if (vq_econ_builtin(i, level, &p) != VQ_ECON_OK) return;
        s_draft = p;
    } else if (i < custom_index()) {
        const VqEconomyPolicyEntry *e =
            vq_economy_policy_at(VQ_POLICY_PRESET, i - VQ_ECON_BUILTINS);
        if (e == nullptr) return;
        // Starts zeroed because the result of filling it isn't tested.
        VqEconomyPolicy p{};
        // Taken even when it fails validation: its preview then says why.
        vq_econ_from_preset(e->key, reinterpret_cast<const uint8_t *>(&e->preset), level, &p);
        s_draft = p;
    } else {
        // Brings back the last edits: choosing a built-in or registered playstyle in between
        // doesn't touch the custom copy.
        s_draft = s_custom;
    }
    s_custom_picked = i == custom_index();
}

/* ---- the sub-pages' rows: one getter and setter per field ---- */

enum FieldKind { FLAG, CHANCE, PLAIN, ROUTE };
// Describes one row of the sub-pages, so that a single getter and setter template can serve them.
// Members a kind doesn't use stay 0.
struct Field {
    FieldKind kind;
    uint16_t bit;  // FLAG
    size_t offset; // CHANCE, PLAIN
};

// A row's position here is the number in get_field and set_field at registration: 4 is the payment
// chance, 11 the rare guarantee. Inserting a row in the middle shifts the later ones, and their
// menu rows must follow.
static const Field kFields[] = {
    {ROUTE, 0, 0},
    {FLAG, VQ_ECON_EXTRA_INCOME, 0},
    {PLAIN, 0, offsetof(VqEconomyPolicy, income)},
    {PLAIN, 0, offsetof(VqEconomyPolicy, boss_income)},
    {CHANCE, 0, offsetof(VqEconomyPolicy, payment_chance)},
    {FLAG, VQ_ECON_FEW_HITS, 0},
    {PLAIN, 0, offsetof(VqEconomyPolicy, performance)},
    {FLAG, VQ_ECON_EMPTY_STEAL, 0},
    {PLAIN, 0, offsetof(VqEconomyPolicy, steal_junk)},
    {FLAG, VQ_ECON_BONUS_RARES, 0},
    {CHANCE, 0, offsetof(VqEconomyPolicy, rare_chance)},
    {PLAIN, 0, offsetof(VqEconomyPolicy, rare_guarantee)},
    {FLAG, VQ_ECON_SUPER_DROPS, 0},
    {CHANCE, 0, offsetof(VqEconomyPolicy, super_chance)},
    {FLAG, VQ_ECON_DUPER_DROPS, 0},
    {CHANCE, 0, offsetof(VqEconomyPolicy, duper_chance)},
    {FLAG, VQ_ECON_REDEEM_SUPER, 0},
    {PLAIN, 0, offsetof(VqEconomyPolicy, super_value)},
    {FLAG, VQ_ECON_REDEEM_DUPER, 0},
    {PLAIN, 0, offsetof(VqEconomyPolicy, duper_value)},
};

// Reads the bytes at the offset as a 16-bit value, so a CHANCE or PLAIN row may name only uint16_t
// members of the policy.
static uint16_t *field_of(VqEconomyPolicy *p, const Field &f)
{
    return reinterpret_cast<uint16_t *>(reinterpret_cast<uint8_t *>(p) + f.offset);
}

// The menu takes plain functions without an argument to tell rows apart, so each row gets its own
// instance, with the number built in.
template <int F> static int get_field(void)
{
    const Field &f = kFields[F];
    // With engine 0 in the draft, the rows show the custom values, which are the ones an edit
    // would start from.
    VqEconomyPolicy *p = s_draft.engine == 1 ? &s_draft : &s_custom;
    switch (f.kind) {
    case ROUTE:
        return p->route;
    case FLAG:
        return (p->flags & f.bit) ? 1 : 0;
    case CHANCE:
        // Chances are stored in hundredths of a percent: 2500 shows as 25, and 2550 also shows as
        // 25 because the division drops the rest.
        return *field_of(p, f) / 100;
    case PLAIN:
        return *field_of(p, f);
    }
    return 0;
}

// An edit turns the draft into a custom playstyle and copies it to s_custom. The value isn't
// checked here; the limits are those given to the menu rows.
template <int F> static void set_field(int v)
{
    const Field &f = kFields[F];
    // Must come before the field is written: the edit then lands on the values the rows were
    // showing, and the other fields keep them.
    if (s_draft.engine == 0) s_draft = s_custom;
    switch (f.kind) {
    case ROUTE:
        s_draft.route = uint8_t(v);
        break;
    case FLAG:
        s_draft.flags = uint16_t(v ? (s_draft.flags | f.bit) : (s_draft.flags & ~f.bit));
        break;
    // Whole percents go back to hundredths: 25 becomes 2500, and the rows' top of 100 becomes
    // 10,000, which fits in 16 bits.
    case CHANCE:
        *field_of(&s_draft, f) = uint16_t(v * 100);
        break;
    case PLAIN:
        *field_of(&s_draft, f) = uint16_t(v);
        break;
    }
    // Lets pick_of judge the new values, so an edit that arrives at a built-in's exact settings
    // shows that built-in's name.
    s_custom_picked = 0;
    // The draft may have come from a registered playstyle. With the key left in place, pick_of
    // would still show that name for changed values.
    clear_key(&s_draft);
    s_custom = s_draft;
    s_custom.engine = 1;
    clear_key(&s_custom);
}

/* ---- previews and info rows ---- */

static VqEconomyPolicy candidate(void)
{
    VqEconomyPolicy c = s_draft;
    // The draft may be older than the last change of difficulty. Taking the level again here means
    // Apply keeps today's prices for an engine 1 playstyle.
    if (c.engine == 1) c.price = uint16_t(price_level());
    return c;
}

// Fills pv for the draft: 0 without a loaded game.
static int preview(VqEconomyPreview *pv)
{
    // On 0 the preview is left unfilled, so callers test the result or make sure beforehand that a
    // save is loaded.
    if (!vq_save_loaded()) return 0;
    const VqEconomyPolicy c = candidate();
    VqEconomyContext ctx;
    vq_loot_econ_context(&ctx);
    // Cleared first, so a field the preview doesn't set reads as 0.
    memset(pv, 0, sizeof *pv);
    vq_econ_preview(vq_econ_store_state(), &c, &ctx, pv);
    return 1;
}

static int current_text(char *buf, size_t size)
{
    // The comma drops the text's length, so the row returns 0 on this path as on the others.
    if (!vq_save_loaded()) return snprintf(buf, size, "load a game"), 0;
    // Tested before the policy is named: for a damaged or locked save the row reports that state
    // instead of a playstyle.
    const int status = vq_econ_store_status();
    if (status == 2) return snprintf(buf, size, "Enhanced (locked)"), 0;
    if (status == 1) return snprintf(buf, size, "Enhanced (damaged)"), 0;
    const VqEconomyState *s = vq_econ_store_state();
    snprintf(buf, size, "%s%s", option_name(pick_of(&s->policy)),
             vq_econ_store_active() && !vq_loot_enabled() ? " (paused)" : "");
    return 0;
}

static int added_text(char *buf, size_t size)
{
    const VqEconomyState *s = vq_econ_store_active();
    if (s == nullptr) return snprintf(buf, size, "Battle Junk + rares"), 0;
    if (!vq_loot_enabled()) return snprintf(buf, size, "Paused"), 0;
    const uint16_t f = s->policy.flags;
    if (!(f & 0x0F)) return snprintf(buf, size, "Normal drops only"), 0;
    // Each word brings its own leading space only when another stands before it: income with
    // bundles reads "Junk Bundles", bundles alone "Bundles".
    snprintf(buf, size, "%s%s%s", (f & VQ_ECON_EXTRA_INCOME) ? "Junk" : "",
             (f & VQ_ECON_BONUS_RARES) ? ((f & VQ_ECON_EXTRA_INCOME) ? " Rares" : "Rares") : "",
             (f & (VQ_ECON_SUPER_DROPS | VQ_ECON_DUPER_DROPS))
                 ? ((f & (VQ_ECON_EXTRA_INCOME | VQ_ECON_BONUS_RARES)) ? " Bundles" : "Bundles")
                 : "");
    return 0;
}

static int apply_would_text(char *buf, size_t size)
{
    VqEconomyPreview pv;
    if (!preview(&pv)) return snprintf(buf, size, "-"), 0;
    static const char *const kChanges[4] = {"No change", "Leaves Enhanced", "Progress kept",
                                            "Back to Enhanced"};
    // Mirrors the refusals of apply_now, so the row doesn't promise a change that Apply would turn
    // down. The test against 3 also keeps the index inside kChanges.
    if (pv.result != VQ_ECON_OK || (pv.change != 0 && !vq_loot_enabled()) || pv.change > 3)
        return snprintf(buf, size, "Can't apply"), 0;
    snprintf(buf, size, "%s", kChanges[pv.change]);
    return 0;
}

static int bundles_text(char *buf, size_t size)
{
    VqEconomyPreview pv;
    if (!preview(&pv)) return snprintf(buf, size, "-"), 0;
    // Super and Duper are counted together: 2 Super and 1 Duper show as 3, followed by their joint
    // Junk value.
    const unsigned n = pv.super_redeemed + pv.duper_redeemed;
    if (n == 0) return snprintf(buf, size, "None"), 0;
    snprintf(buf, size, "%u for %u Junk", n, unsigned(pv.redeemed_junk));
    return 0;
}

static int prices_text(char *buf, size_t size)
{
    VqEconomyPreview pv;
    if (!preview(&pv)) return snprintf(buf, size, "-"), 0;
    // An unchanged level shows once, as "100%"; a change shows both, as "125% to 100%".
    if (pv.price_now == pv.price_after)
        snprintf(buf, size, "%u%%", unsigned(pv.price_now));
    else
        snprintf(buf, size, "%u%% to %u%%", unsigned(pv.price_now), unsigned(pv.price_after));
    return 0;
}

static int held_rare_text(char *buf, size_t size)
{
    VqEconomyPreview pv;
    if (!preview(&pv)) return snprintf(buf, size, "-"), 0;
    snprintf(buf, size, "%s", pv.held_rare_waits ? "Waits for Enhanced" : "Not affected");
    return 0;
}

// Each refusal shows its own message and leaves the save alone. The tests go from the save's state
// to the draft, so the player hears of a damaged or full store before any problem with the chosen
// playstyle.
static void apply_now(void)
{
    if (!vq_save_loaded()) return vq_toast(vq_l10n_ui("Load a game first"));
    const int status = vq_econ_store_status();
    if (status == 1) return vq_toast(vq_l10n_ui(vq_econ_reason(VQ_ECON_DAMAGED)));
    if (status == 2) return vq_toast(vq_l10n_ui(vq_econ_reason(VQ_ECON_NO_ROOM)));
    VqEconomyPreview pv;
    // The result can be ignored, since a loaded save was made sure of above.
    preview(&pv);
    if (pv.result != VQ_ECON_OK) return vq_toast(vq_l10n_ui(vq_econ_reason(int(pv.result))));
    // Comes before the test of the switch: reapplying the current playstyle says so even with the
    // economy off.
    if (pv.change == 0) return vq_toast(vq_l10n_ui("Already in use"));
    if (!vq_loot_enabled()) return vq_toast(vq_l10n_ui("Turn Junk economy on first"));
    const VqEconomyPolicy c = candidate();
    const int code = vq_econ_store_apply(&c);
    if (code != VQ_ECON_OK) return vq_toast(vq_l10n_ui(vq_econ_reason(code)));
    // Logged before the resync, which clears the picked flag and could change the name to a
    // matching built-in.
    vq_mod_log(s_mod, "applied %s", option_name(choice_get()));
    // The draft is read back from the store, so the rows show what was really applied. The message
    // below uses c, which this doesn't touch.
    draft_sync();
    if (c.engine == 1 && (c.flags & 0x0F) && !vq_mod_is_running("vq_rewards"))
        vq_toast(vq_l10n_ui("Applied. Battle rewards need the rewards mod, which is off."));
    else
        vq_toast(vq_l10n_ui("Economy settings applied. Save your game to keep them."));
}

static int on_save_changed(void *, void *)
{
    // A draft made for the previous save is dropped, since its values and price level belong to
    // that save.
    draft_sync();
    if (vq_econ_store_active() && !vq_loot_enabled())
        vq_toast(vq_l10n_ui("Junk economy is off, so this playstyle's rewards are paused."));
    return 0;
}

// The position is the stored value: 0 and 1 for a flag here, and 0 Counter, 1 Bag for the route
// below.
static const char *const s_off_on[2] = {"Off", "On"};
static const char *const s_routes[2] = {"Counter", "Bag"};

int vq_econ_menu_register(const char *mod_id)
{
    s_mod = mod_id;
    vq_menu_register_info("Economy", "Current playstyle",
                          "What this save uses. Its rewards pause while Junk economy is off.",
                          current_text);
    vq_menu_register_info("Economy", "Added rewards",
                          "The rewards this playstyle adds. Normal enemy drops are never removed.",
                          added_text);
    // The number of options is asked for while the menu runs, because playstyles can be registered
    // later; OPTIONS_MAX is the upper limit.
    vq_menu_register_live_dynamic_choice("Economy", "Choose playstyle",
                                         "Browse freely. Nothing changes until Apply.", OPTIONS_MAX,
                                         choice_count, option_name, choice_get, choice_set);
    vq_menu_register_info("Economy", "Apply would",
                          "What Apply does to this save's reward progress.", apply_would_text);
    vq_menu_register_info(
        "Economy", "Bundles redeemed",
        "Held Super and Duper Junk, in the bag and trunk, that become Junk after Apply.",
        bundles_text);
    vq_menu_register_info("Economy", "Shop prices",
                          "Base price level. Bargain still applies on top.", prices_text);
    vq_menu_register_info(
        "Economy", "Enhanced's held rare",
        "A rare drop that didn't fit waits for Enhanced. It isn't lost or paid here.",
        held_rare_text);
    vq_menu_register_action("Economy", "Apply playstyle",
                            "Use the playstyle chosen above. Only works in free field.", apply_now);
    vq_menu_register_live_choice(
        "Economy/Junk Storage", "Normal Junk goes to",
        "Bag keeps Junk as items. Extra income and redemption need Counter.", s_routes, 2,
        get_field<0>, set_field<0>);
    const char *const income = "Economy/Battle Income";
    vq_menu_register_live_choice(income, "Extra battle Junk",
                                 "Junk on top of normal drops for won battles.", s_off_on, 2,
                                 get_field<1>, set_field<1>);
    // The limits here and in the rows below are what keeps set_field's cast to 16 bits from losing
    // anything.
    vq_menu_register_live_int(income, "Junk per battle", "Paid for an ordinary won battle.", 0, 100,
                              1, get_field<2>, set_field<2>);
    vq_menu_register_live_int(income, "Junk per boss", "Paid for a won boss battle.", 0, 200, 1,
                              get_field<3>, set_field<3>);
    vq_menu_register_live_int(income, "Payment chance %",
                              "Chance per won battle of getting that payment.", 0, 100, 1,
                              get_field<4>, set_field<4>);
    vq_menu_register_live_choice(income, "Few-hits bonus",
                                 "Pays more when Ezu took fewer than 4 hits.", s_off_on, 2,
                                 get_field<5>, set_field<5>);
    vq_menu_register_live_int(income, "Bonus per hit avoided (%)",
                              "Added to the payment for each hit under 4.", 0, 100, 5, get_field<6>,
                              set_field<6>);
    vq_menu_register_live_choice(income, "Empty steal Junk",
                                 "Pays when stealing from an enemy with nothing to steal.",
                                 s_off_on, 2, get_field<7>, set_field<7>);
    vq_menu_register_live_int(income, "Empty steal amount", "Junk for each empty steal.", 0, 20, 1,
                              get_field<8>, set_field<8>);
    const char *const drops = "Economy/Bonus Drops";
    vq_menu_register_live_choice(drops, "Bonus rare items",
                                 "Extra rewards. Off doesn't remove normal enemy drops.", s_off_on,
                                 2, get_field<9>, set_field<9>);
    vq_menu_register_live_int(drops, "Rare chance %", "Chance per won battle.", 0, 100, 1,
                              get_field<10>, set_field<10>);
    vq_menu_register_live_int(drops, "Rare guarantee",
                              "Won battles until one is certain. 0: never guaranteed.", 0, 200, 1,
                              get_field<11>, set_field<11>);
    vq_menu_register_live_choice(drops, "Super Junk drops", "Separate from rare items.", s_off_on,
                                 2, get_field<12>, set_field<12>);
    vq_menu_register_live_int(drops, "Super Junk chance %",
                              "Chance per won battle. With Duper, at most 100%.", 0, 100, 1,
                              get_field<13>, set_field<13>);
    vq_menu_register_live_choice(drops, "Duper Junk drops", "Separate from rare items.", s_off_on,
                                 2, get_field<14>, set_field<14>);
    vq_menu_register_live_int(drops, "Duper Junk chance %",
                              "Chance per won battle. With Super, at most 100%.", 0, 100, 1,
                              get_field<15>, set_field<15>);
    const char *const redeem = "Economy/Bundle Redemption";
    const char *const redeem_help =
        "Bundles in the bag and trunk, Diraz's too, become Junk. Off keeps the item.";
    vq_menu_register_live_choice(redeem, "Redeem Super Junk", redeem_help, s_off_on, 2,
                                 get_field<16>, set_field<16>);
    vq_menu_register_live_int(redeem, "Super Junk value", "Kept while redemption is off.", 0, 500,
                              5, get_field<17>, set_field<17>);
    vq_menu_register_live_choice(redeem, "Redeem Duper Junk", redeem_help, s_off_on, 2,
                                 get_field<18>, set_field<18>);
    vq_menu_register_live_int(redeem, "Duper Junk value", "Kept while redemption is off.", 0, 500,
                              5, get_field<19>, set_field<19>);
    // Gives the rows a valid draft before a save is loaded. It reads the store, which economy_init
    // registers before this menu.
    draft_sync();
    // The handler reads the economy switch to decide on the paused message, so it has to run after
    // the wallet's handler has restored it from the save.
    vq_hook_add(VQ_HOOK_SAVE_READ, on_save_changed, nullptr, 100, mod_id);
    vq_hook_add(VQ_HOOK_NEW_GAME, on_save_changed, nullptr, 100, mod_id);
    return 0;
}
