// Wearing and buying costumes: which costume is worn and may be worn, how a
// purchase spends Junk, how a change reaches the game (a room reload, after
// the menu, or at the next room), the player-bank handler that puts a bank
// costume on, and the service "wardrobe".
#include <stdio.h>
#include <string.h>

#include "game/runtime/game_state.h"
#include "game/runtime/loading/player_model.h"
#include "mods/builtin/vq_services.h"
#include "mods/builtin/wardrobe/skin_swap.h"
#include "mods/builtin/wardrobe/wardrobe_core.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/previews/vq_preview.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/services/vq_service.h"

// The profile holds the key of the worn costume, and everything here works from that key.
// vq_set_worn stores it and at most asks for a room reload; the costume reaches the game when the
// player-bank handler next runs, reads the key back and changes the requested bank or calls apply.
// The rules are cached at that moment, so a change of rules between rooms is announced by the tick
// but takes effect only at the next request. Buying goes through the profile transactions if they
// exist, else through a direct spend with a refund. The service offers the same steps by list
// number.
static const char *const kOwnClothes = "Ezu's own clothes";

// The rules as last read by the player-bank handler, -1 when not read yet; vq_wardrobe_worn judges
// by these, not by the current ones.
static int s_cached_rules = -1;
// The bank the game itself asked for, before a costume replaced it; -1 until the first request.
static int s_story_bank = -1;
static int s_reload_after_menu;
static uint8_t s_buying;
// The costume whose apply(1) has run and still needs its apply(0).
static const VqCostume *s_applied;
static int s_tick_rules = -1;
// Stays -1, and no event is sent, until vq_ward_event_init has run.
static int s_worn_event = -1;
static char s_said[96];

void vq_ward_wear_reset(void)
{
    s_cached_rules = s_story_bank = s_tick_rules = -1;
    s_reload_after_menu = 0;
    s_buying = 0;
    s_applied = nullptr;
}

/* ---- rules, listing and wearability ---- */

int vq_ward_rules(void)
{
    // Names only the function read here, which therefore has to be the first member of the
    // published table.
    struct Rules {
        int (*active)(void);
    };
    const auto *r = static_cast<const Rules *>(vq_service_get("costume_rules", 1));
    // Without the service the rules are off, and prices and ownership do not matter for wearing.
    return r != nullptr && r->active != nullptr && r->active() != 0 ? 1 : 0;
}

// True for a costume that consists of a skin alone, with neither a bank nor an apply function.
int vq_costume_file_skin(const VqCostume *c)
{
    return c != nullptr && c->bank < 0 && c->apply == nullptr;
}

int vq_costume_listed(const VqCostume *c)
{
    if (c == nullptr) return 0;
    if (c->available != nullptr && c->available() == 0) return 0;
    // Only a costume that is a skin alone depends on its skin being available; a bank costume is
    // listed without that check.
    return !vq_costume_file_skin(c) || vq_skin_available(c->skin_key) == 1;
}

// Wearable under the given rules.
static int wearable_under(const VqCostume *c, int rules)
{
    // With the rules on, "Mirelle" at 400 Junk must be owned; with them off, being listed is
    // enough.
    return vq_costume_listed(c) && (!rules || c->price == 0 || vq_ward_profile_owned(c->key));
}

int vq_ward_wearable(const VqCostume *c)
{
    return wearable_under(c, vq_ward_rules());
}

// The registered, listed costume the profile names as worn; ownership is
// not looked at.
static const VqCostume *wanted(void)
{
    const VqCostume *c = vq_costume_find(vq_ward_profile_worn());
    return vq_costume_listed(c) ? c : nullptr;
}

const VqCostume *vq_wardrobe_worn(void)
{
    const VqCostume *c = wanted();
    if (c == nullptr) return nullptr;
    // Filled here only if no bank request has come yet; afterwards the handler refreshes it.
    if (s_cached_rules < 0) s_cached_rules = vq_ward_rules();
    return wearable_under(c, s_cached_rules) ? c : nullptr;
}

int vq_wardrobe_owned_count(void)
{
    int n = 0;
    for (int i = 0; i < vq_costume_count(); i++)
        n += vq_ward_wearable(vq_costume_at(i));
    return n;
}

const VqCostume *vq_wardrobe_owned(int n)
{
    // n drops only at wearable costumes: if the first and third of three are wearable, n = 1 skips
    // the first, passes over the second and returns the third. The order matches
    // vq_wardrobe_owned_count.
    for (int i = 0; i < vq_costume_count() && n >= 0; i++)
        if (vq_ward_wearable(vq_costume_at(i)) && n-- == 0) return vq_costume_at(i);
    return nullptr;
}

int vq_wardrobe_story_bank(void)
{
    // Bank 12 stands in for an unknown story bank and for banks that costumes do not replace.
    return s_story_bank == 10 || s_story_bank == 12 || s_story_bank == 13 ? s_story_bank : 12;
}

/* ---- wearing ---- */

int vq_wardrobe_reload_need(const VqCostume *c)
{
    // Compares c with what is worn now, so it must be asked before the profile changes.
    const int loaded = g_GameState.entity_bank_loaded;
    // Putting a skin on and taking one off both count, hence the look at the old costume as well
    // as the new one.
    if (vq_costume_file_skin(c) || vq_costume_file_skin(vq_wardrobe_worn()))
        return vq_skin_instant() ? 0 : 1;
    // A costume with only an apply function has no bank to compare and needs the reload in each
    // case.
    if (c != nullptr) return c->bank < 0 || c->bank != loaded;
    // Going back from bank 10 to her own clothes in story bank 12 needs a reload, since 12 is not
    // the loaded bank.
    return s_story_bank == -1 || s_story_bank != loaded;
}

void vq_ward_say(const char *msg)
{
    // The toast gets this lasting copy, as callers pass local buffers.
    snprintf(s_said, sizeof s_said, "%s", msg);
    vq_toast(s_said);
}

const char *vq_ward_last_said(void)
{
    return s_said[0] != '\0' ? s_said : "-";
}

static const char *label_of(const VqCostume *c)
{
    return vq_l10n_ui(c != nullptr ? c->label : kOwnClothes);
}

// Null means her own clothes. With now set to 0 it neither reloads nor shows a message; the caller
// sees to both.
void vq_set_worn(const VqCostume *c, int now)
{
    // Has to come before the profile is written, while vq_wardrobe_worn still gives the old
    // costume.
    const int need = vq_wardrobe_reload_need(c);
    vq_ward_profile_set_worn(c != nullptr ? c->key : "");
    vq_ward_profile_save();
    vq_log("wardrobe", "wear=%s reload=%d", c != nullptr ? c->key : "own", need);
    if (s_worn_event >= 0) vq_event_emit(s_worn_event, const_cast<VqCostume *>(c));
    if (!now) return;
    // vq_costume_reload runs only when a reload is needed; if it declines, for example in battle,
    // the message speaks of the next room.
    const char *format =
        need && !vq_costume_reload() ? "Wearing %s from the next room" : "Wearing %s";
    char msg[96];
    snprintf(msg, sizeof msg, vq_l10n_ui(format), label_of(c));
    vq_ward_say(msg);
}

void vq_wardrobe_wear_later(const VqCostume *c)
{
    // Taken before vq_set_worn for the same reason as there; vq_reload_tick acts on it later.
    s_reload_after_menu = vq_wardrobe_reload_need(c);
    vq_set_worn(c, 0);
}

/* ---- the Junk wallet ---- */

static const VqJunkApi *junk_api(void)
{
    return static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
}

int vq_ward_junk_ready(char *msg, size_t size)
{
    const VqJunkApi *j = junk_api();
    if (vq_save_loaded() && j != nullptr && j->enabled != nullptr && j->enabled()) return 1;
    snprintf(msg, size, "%s",
             vq_save_loaded() ? "Turn on Junk economy to buy"
                              : "Load a game first (Junk comes from it)");
    return 0;
}

uint32_t vq_ward_junk(void)
{
    const VqJunkApi *j = junk_api();
    return j != nullptr && j->junk != nullptr && vq_save_loaded() ? j->junk() : 0;
}

int vq_ward_spend(uint32_t n)
{
    const VqJunkApi *j = junk_api();
    if (j == nullptr || j->enabled == nullptr || !j->enabled() || j->spend_junk == nullptr)
        return 0;
    return j->spend_junk(n) ? 1 : 0;
}

int vq_ward_refund(uint32_t n)
{
    const VqJunkApi *j = junk_api();
    if (j == nullptr || j->junk == nullptr || j->give_junk == nullptr) return 0;
    const uint32_t before = j->junk();
    j->give_junk(n);
    const uint32_t after = j->junk();
    // Trusts the balance, not the call: 70 before and 120 after proves a refund of 50, while a
    // wallet that stopped at 99 gives 29 and reports failure. The first test rules out a wrapped
    // difference.
    return after >= before && after - before == n ? 1 : 0;
}

/* ---- buying ---- */

static const VqProfileTransactions *transactions(void)
{
    const auto *t =
        static_cast<const VqProfileTransactions *>(vq_service_get("profile_transactions", 1));
    // A table that reports fewer than 32 bytes counts as absent, and buying then takes the direct
    // way.
    return t != nullptr && t->size >= 32 ? t : nullptr;
}

// Ownership is prepared first, so that a profile that cannot take it costs no Junk; then the price
// is spent, and only then is ownership committed.
int vq_ward_buy_direct(const VqCostume *c, char *reason, size_t size)
{
    if (!vq_ward_profile_prepare_owned(c->key)) {
        snprintf(reason, size, "%s", "Cannot save costume ownership; no Junk spent");
        return 0;
    }
    if (!vq_ward_spend(c->price)) {
        // Nothing was spent, so the prepared ownership is withdrawn.
        vq_ward_profile_cancel_owned();
        snprintf(reason, size, vq_l10n_ui("Need %u Junk (have %u)"), unsigned(c->price),
                 unsigned(vq_ward_junk()));
        return 0;
    }
    if (vq_ward_profile_commit_owned()) {
        vq_log("wardrobe", "bought=%s price=%u", c->key, unsigned(c->price));
        return 1;
    }
    snprintf(reason, size, "%s",
             vq_ward_refund(c->price) ? "Cannot save costume; Junk returned"
                                      : "Cannot save costume; wallet refund failed");
    return 0;
}

static int buy_now(const VqCostume *c, char *reason, size_t size)
{
    // Succeeds without charging or recording ownership when the rules are off, the costume is
    // owned or it is free.
    if (!vq_ward_rules() || vq_ward_profile_owned(c->key) || c->price == 0) return 1;
    if (!vq_ward_junk_ready(reason, size)) return 0;
    const VqProfileTransactions *t = transactions();
    if (t == nullptr || t->buy == nullptr) return vq_ward_buy_direct(c, reason, size);
    if (t->buy(VQ_WARD_DOMAIN, c->key, 1, c->price)) {
        snprintf(reason, size, "%s", "Costume available; save the game to keep this purchase");
        return 1;
    }
    snprintf(reason, size, "%s", "Cannot buy costume now; no Junk spent");
    return 0;
}

// The flag stops a second purchase from starting inside the first, while the services it calls are
// running. The refused call leaves the flag as it is.
int vq_buy(const VqCostume *c, char *reason, size_t size)
{
    if (s_buying) {
        snprintf(reason, size, "%s", "A costume purchase is already in progress");
        return 0;
    }
    s_buying = 1;
    const int ok = buy_now(c, reason, size);
    s_buying = 0;
    return ok;
}

/* ---- the rules tick and the player-bank handler ---- */

void vq_reload_tick(void)
{
    const int rules = vq_ward_rules();
    const VqCostume *c = wanted();
    // The first tick after a reset only records the rules, so nothing is announced at the start.
    if (rules != s_tick_rules) {
        if (s_tick_rules != -1 && c != nullptr) {
            // Only a change that matters to the worn costume is announced: if it is priced and not
            // owned, rules going from 0 to 1 turn before = 1 into now = 0.
            const int before = wearable_under(c, s_tick_rules), now = wearable_under(c, rules);
            if (before != now) {
                char msg[96];
                snprintf(msg, sizeof msg,
                         vq_l10n_ui(rules ? "%s isn't unlocked: Ezu changes back at the next room"
                                          : "%s can be worn again from the next room"),
                         vq_l10n_ui(c->label));
                vq_ward_say(msg);
                vq_log("wardrobe", "rules=%d worn=%s eligible=%d", rules, c->key, now);
            }
        }
        s_tick_rules = rules;
    }
    // The reload waits until the player is free in the field; the request is cleared first, so it
    // is made once.
    if (s_reload_after_menu && vq_game_loaded() && vq_free_field()) {
        s_reload_after_menu = 0;
        vq_costume_reload();
    }
}

static int vq_on_player_bank(void *payload, void *user)
{
    (void)payload;
    (void)user;
    GameState &g = g_GameState;
    // Does nothing without a loaded save, or while the entity texture loader is in a state other
    // than 0.
    if (!vq_save_loaded() || g.loader_states[LOADER_ENTITY_TEXTURE] != 0) return 0;
    // Must precede vq_wardrobe_worn, which judges by the cached rules.
    s_cached_rules = vq_ward_rules();
    const VqCostume *c = vq_wardrobe_worn();
    const int bank = g.requested_entity_bank;
    // Recorded before the request is overwritten below; this is the bank her own clothes go back
    // to.
    s_story_bank = bank;
    // The old costume's effect is undone before the new one is put on, and also when the requested
    // bank takes no costume.
    if (s_applied != nullptr && s_applied != c) {
        s_applied->apply(0);
        s_applied = nullptr;
    }
    if (c == nullptr || (bank != 10 && bank != 12 && bank != 13)) return 0;
    if (c->bank < 0) {
        if (c->apply != nullptr) {
            // Runs at each request that reaches this point, so an apply function must bear being
            // called with 1 repeatedly.
            c->apply(1);
            s_applied = c;
        }
        return 0;
    }
    if (c->bank != bank) {
        g.requested_entity_bank = uint8_t(c->bank);
        // With the T-shirt worn, a request for 12 becomes 13; the change flag is needed only if 13
        // is not the loaded bank.
        if (c->bank != g.entity_bank_loaded) g.flags |= GAME_FLAG_BANK_CHANGE;
        g.story_day_flags |= STORY_DAY_APPLY;
        vq_log("skin", "costume=%s bank=%d", c->key, c->bank);
    }
    return 0;
}

/* ---- the service "wardrobe": 0 the own clothes, i the i-th listed costume ---- */

static const VqCostume *listed_at(int i)
{
    if (i < 1) return nullptr;
    // Counts listed costumes from 1, so the numbers shift when a costume's availability changes.
    for (int k = 0; k < vq_costume_count(); k++)
        if (vq_costume_listed(vq_costume_at(k)) && --i == 0) return vq_costume_at(k);
    return nullptr;
}

static int vq_ward_count(void)
{
    int n = 1;
    for (int k = 0; k < vq_costume_count(); k++)
        n += vq_costume_listed(vq_costume_at(k));
    return n;
}

static const char *vq_ward_name(int i)
{
    if (i == 0) return kOwnClothes;
    const VqCostume *c = listed_at(i);
    return c != nullptr ? vq_l10n_ui(c->label) : "";
}

static uint32_t vq_ward_price(int i)
{
    const VqCostume *c = listed_at(i);
    return c != nullptr ? c->price : 0;
}

// 0 is not wearable, 1 wearable and 2 worn; her own clothes are 1 or 2.
static int vq_ward_state(int i)
{
    const VqCostume *worn = vq_wardrobe_worn();
    if (i == 0) return worn == nullptr ? 2 : 1;
    const VqCostume *c = listed_at(i);
    if (c == nullptr || !vq_ward_wearable(c)) return 0;
    return c == worn ? 2 : 1;
}

static int vq_ward_pick(int i, char *msg, size_t size)
{
    const VqCostume *c = i == 0 ? nullptr : listed_at(i);
    if (i != 0 && c == nullptr) return 0;
    // A failed purchase leaves its reason in msg and the worn costume unchanged.
    if (c != nullptr && !vq_buy(c, msg, size)) return 0;
    vq_set_worn(c, 0);
    const VqProfileTransactions *t = transactions();
    // The message written below replaces the one from buying, so pending purchases are asked about
    // again to keep the reminder to save.
    const int pending = c != nullptr && t != nullptr && t->pending != nullptr &&
                        t->pending(VQ_WARD_DOMAIN, c->key) != 0;
    snprintf(msg, size,
             pending ? "Wearing %s; save the game to keep this purchase"
                     : vq_l10n_ui("Wearing %s when you leave"),
             label_of(c));
    return 1;
}

static int vq_ward_preview(int i, VqModelRequest *out)
{
    const VqCostume *c = i == 0 ? nullptr : listed_at(i);
    if (i != 0 && c == nullptr) return 0;
    // A costume that works through apply, or has no skin to name, is refused before out is
    // touched.
    if (c != nullptr && c->bank < 0 &&
        (c->apply != nullptr || c->skin_key == nullptr || c->skin_key[0] == '\0'))
        return 0;
    *out = VqModelRequest{};
    out->source = VQ_MODEL_PLAYER;
    out->room = uint16_t(c != nullptr && c->bank >= 0 ? c->bank : vq_wardrobe_story_bank());
    if (c != nullptr && c->bank < 0) out->name = c->skin_key;
    return 1;
}

// Filled by position, so the functions must keep the order of the members of VqWardrobeApi.
static const VqWardrobeApi s_wardrobe_api = {vq_ward_count, vq_ward_name, vq_ward_price,
                                             vq_ward_state, vq_ward_pick, vq_ward_preview};

void vq_ward_wear_register(const char *mod)
{
    vq_menu_register_tick(vq_reload_tick);
    vq_service_publish("wardrobe", 1, &s_wardrobe_api, mod);
    vq_hook_add(VQ_HOOK_PLAYER_BANK, vq_on_player_bank, nullptr, 0, mod);
}

void vq_ward_event_init(void)
{
    s_worn_event = vq_event_id("wardrobe.worn");
}
