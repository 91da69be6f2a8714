// The per-save economy state: its validation, the section "vq_economy/policy"
// (encode and decode), previewing and applying a playstyle, seeding the
// random words, and the store that follows the save's life.
#include <string.h>
#include <time.h>

#include <vq/bytes_le.h>
#include <vq/mod_save_format.h>

#include "mods/builtin/economy/economy_policy.h"
#include "mods/host/saves/vq_extension.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"

namespace ms = vq::modsave;

// Keeps the economy state of the current save and its byte image in step. A save read decodes and
// validates the section into s_store.state; a bad section leaves the state reset and its bytes
// untouched. vq_econ_store_apply checks a candidate policy, enables the section when the engine is
// switched on, seeds the random words on first use and encodes the result. vq_econ_store_commit
// does the same encoding for new progress. Code that changes the state directly must have it
// encoded again, or the section keeps the old values.
enum : uint32_t { kCarryMax = 99999999u, kHeldJunkMax = 99999u };
enum { kHeldItemMax = 3, kBundleKind = 4, kJunkKind = 5 };

// All zero is the valid inactive state: it passes vq_econ_state_validate and encodes to an
// all-zero section.
void vq_econ_state_reset(VqEconomyState *state)
{
    memset(state, 0, sizeof *state);
}

static int all_zero(const void *p, size_t n)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; i++)
        if (b[i] != 0) return 0;
    return 1;
}

// A held reward: kind in range with its zero fields and an event number
// already given out; or no kind and nothing else.
static int held_valid(const VqEconomyHeld *h, int kind_ok, uint32_t next_event)
{
    // Checks each byte after kind, which relies on kind being the first byte of the struct and
    // zero the second.
    if (h->kind == 0) return all_zero(&h->zero, sizeof *h - 1);
    // With next_event 5, events 1 to 4 are accepted; with next_event 1 nothing has been given out
    // yet, so no held reward can be valid.
    return kind_ok && h->zero_a == 0 && h->zero_b == 0 && h->event > 0 && h->event < next_event;
}

int vq_econ_state_validate(const VqEconomyState *s)
{
    if (s == nullptr || s->active >= 2) return VQ_ECON_DAMAGED;
    // The comparison is bytewise and includes any padding, so an inactive state should come from
    // vq_econ_state_reset rather than from clearing single fields.
    if (s->active == 0)
        return all_zero(&s->policy, sizeof s->policy) && all_zero(&s->progress, sizeof s->progress)
                   ? VQ_ECON_OK
                   : VQ_ECON_DAMAGED;
    int code = vq_econ_validate(&s->policy);
    // Switching the engine off keeps the other settings, so they must remain valid for a later
    // save read.
    if (code == VQ_ECON_OK) code = vq_econ_settings_valid(&s->policy); // also for Enhanced
    if (code != VQ_ECON_OK) return code;
    const VqEconomyProgress *p = &s->progress;
    // Zero is refused for the random words because vq_econ_seed never produces it, and for
    // next_event because numbering starts at 1.
    if (p->carry > kCarryMax || p->next_event == 0 || p->payment_word == 0 || p->rare_word == 0 ||
        p->bundle_word == 0)
        return VQ_ECON_DAMAGED;
    // held_valid deals with kind 0 itself, so these conditions matter only for an occupied place:
    // item takes kinds 1 to 3, bundle only 4, and junk only 5 with a count of 1 to 99999.
    if (!held_valid(&p->item, p->item.kind <= kHeldItemMax, p->next_event) ||
        !held_valid(&p->bundle, p->bundle.kind == kBundleKind, p->next_event) ||
        !held_valid(&p->junk,
                    p->junk.kind == kJunkKind && p->junk.count >= 1 &&
                        p->junk.count <= kHeldJunkMax,
                    p->next_event))
        return VQ_ECON_DAMAGED;
    return VQ_ECON_OK;
}

/* ---- section bytes ---- */

static const size_t kSettingsAt = 2; // 13 u16 from flags to steal Junk
static uint16_t *settings_field(VqEconomyPolicy *p, int i)
{
    // This order is the saved byte order: entry i sits at byte 2 + 2 * i, so payment_chance (4) is
    // at byte 10 and steal_junk (12) at byte 26. Reordering the list would misread existing saves.
    // The index must be 0 to 12.
    uint16_t *const fields[13] = {
        &p->flags,       &p->price,          &p->income,       &p->boss_income,  &p->payment_chance,
        &p->rare_chance, &p->rare_guarantee, &p->super_chance, &p->duper_chance, &p->super_value,
        &p->duper_value, &p->performance,    &p->steal_junk};
    return fields[i];
}

static void put_held(uint8_t *b, const VqEconomyHeld *h)
{
    // Each record takes 16 bytes, which is why put_progress places the three at 24, 40 and 56.
    b[0] = h->kind;
    b[1] = h->zero;
    vq::WriteU16(b + 2, h->zero_a);
    vq::WriteU16(b + 4, h->code);
    vq::WriteU16(b + 6, h->zero_b);
    vq::WriteU32(b + 8, h->count);
    vq::WriteU32(b + 12, h->event);
}

static void get_held(const uint8_t *b, VqEconomyHeld *h)
{
    h->kind = b[0];
    // The zero fields are read rather than skipped so that held_valid can refuse a record where
    // they are set.
    h->zero = b[1];
    h->zero_a = vq::ReadU16(b + 2);
    h->code = vq::ReadU16(b + 4);
    h->zero_b = vq::ReadU16(b + 6);
    h->count = vq::ReadU32(b + 8);
    h->event = vq::ReadU32(b + 12);
}

static void put_progress(uint8_t *b, const VqEconomyProgress *p)
{
    vq::WriteU32(b + 0, p->payment_word);
    vq::WriteU32(b + 4, p->rare_word);
    vq::WriteU32(b + 8, p->bundle_word);
    vq::WriteU16(b + 12, p->dry_battles);
    b[14] = p->economy_pity;
    b[15] = p->permit_pity;
    vq::WriteU32(b + 16, p->carry);
    vq::WriteU32(b + 20, p->next_event);
    put_held(b + 24, &p->item);
    put_held(b + 40, &p->bundle);
    put_held(b + 56, &p->junk);
}

static void get_progress(const uint8_t *b, VqEconomyProgress *p)
{
    p->payment_word = vq::ReadU32(b + 0);
    p->rare_word = vq::ReadU32(b + 4);
    p->bundle_word = vq::ReadU32(b + 8);
    p->dry_battles = vq::ReadU16(b + 12);
    p->economy_pity = b[14];
    p->permit_pity = b[15];
    p->carry = vq::ReadU32(b + 16);
    p->next_event = vq::ReadU32(b + 20);
    get_held(b + 24, &p->item);
    get_held(b + 40, &p->bundle);
    get_held(b + 56, &p->junk);
}

void vq_econ_encode(const VqEconomyState *s, uint8_t *b)
{
    memset(b, 0, ms::kPolicySectionSize);
    // An inactive state stays all zero, which vq_econ_decode takes as a save with no economy
    // settings.
    if (s->active == 0) return;
    // A copy is needed because settings_field returns writable pointers and s is const.
    VqEconomyPolicy p = s->policy;
    b[0] = p.engine;
    b[1] = p.route;
    for (int i = 0; i < 13; i++)
        vq::WriteU16(b + kSettingsAt + 2 * i, *settings_field(&p, i));
    // strnlen stops at the field size, so a key that fills the field needs no terminator.
    b[ms::kPolicyKeyLengthAt] = uint8_t(strnlen(p.key, VQ_ECON_KEY_BYTES));
    b[ms::kPolicyAlgorithmAt] = p.algorithm;
    memcpy(b + ms::kPolicyKeyAt, p.key, VQ_ECON_KEY_BYTES);
    put_progress(b + ms::kPolicyProgressAt, &s->progress);
    // The in-use mark keeps an active section from ever being all zero, even if its other bytes
    // were.
    vq::WriteU32(b + ms::kPolicyInUseAt, 1);
}

int vq_econ_decode(const uint8_t *b, VqEconomyState *state)
{
    if (all_zero(b, ms::kPolicySectionSize)) {
        vq_econ_state_reset(state);
        return VQ_ECON_OK;
    }
    if (vq::ReadU32(b + ms::kPolicyInUseAt) != 1 || b[30] != 0 || b[31] != 0 ||
        vq::ReadU32(b + ms::kPolicyTrailAt) != 0)
        return VQ_ECON_DAMAGED;
    // Decoding goes into a local copy, so a refused section leaves the caller's state as it was.
    VqEconomyState s;
    vq_econ_state_reset(&s);
    s.active = 1;
    s.policy.engine = b[0];
    s.policy.route = b[1];
    for (int i = 0; i < 13; i++)
        *settings_field(&s.policy, i) = vq::ReadU16(b + kSettingsAt + 2 * i);
    s.policy.algorithm = b[ms::kPolicyAlgorithmAt];
    memcpy(s.policy.key, b + ms::kPolicyKeyAt, VQ_ECON_KEY_BYTES);
    const void *nul = memchr(s.policy.key, 0, VQ_ECON_KEY_BYTES);
    const size_t len =
        nul ? size_t(static_cast<const char *>(nul) - s.policy.key) : size_t(VQ_ECON_KEY_BYTES);
    // The stored length must agree with the key bytes: a key whose first zero is at index 2 with a
    // length byte of 3 is refused.
    if (b[ms::kPolicyKeyLengthAt] != len) return VQ_ECON_KEY;
    get_progress(b + ms::kPolicyProgressAt, &s.progress);
    const int code = vq_econ_state_validate(&s);
    if (code != VQ_ECON_OK) return code;
    *state = s;
    return VQ_ECON_OK;
}

/* ---- preview and apply ---- */

static uint32_t change_of(const VqEconomyState *s, const VqEconomyPolicy *c)
{
    // Results are 0 for no change, 1 for switching on, 2 for changed settings while on, and 3 for
    // switching off. While the engine is off, a candidate that is also off counts as no change
    // even if its settings differ.
    if (s->policy.engine == 1) {
        if (c->engine == 0) return 3;
        return memcmp(&s->policy, c, sizeof *c) != 0 ? 2 : 0;
    }
    return c->engine == 1 ? 1 : 0;
}

int vq_econ_preview(const VqEconomyState *s, const VqEconomyPolicy *c, const VqEconomyContext *ctx,
                    VqEconomyPreview *out)
{
    // Clearing first means a refused candidate reports its code with all other fields zero.
    memset(out, 0, sizeof *out);
    out->result = uint32_t(vq_econ_validate(c));
    if (out->result != VQ_ECON_OK) return int(out->result);
    out->change = change_of(s, c);
    out->price_now = s->policy.engine == 1 ? s->policy.price : ctx->price_level;
    out->price_after = c->engine == 1 ? c->price : ctx->price_level;
    // Covers switching on and changing settings, but not switching off. A count whose flag is
    // unset stays 0 and drops out of the sum: 3 at 500 plus 2 at 1000 gives 3500.
    if (out->change != 0 && c->engine == 1) {
        if (c->flags & VQ_ECON_REDEEM_SUPER) out->super_redeemed = ctx->super_count;
        if (c->flags & VQ_ECON_REDEEM_DUPER) out->duper_redeemed = ctx->duper_count;
        out->redeemed_junk =
            out->super_redeemed * c->super_value + out->duper_redeemed * c->duper_value;
    }
    if (out->change == 1) {
        out->held_rare_waits = ctx->held_rare != 0;
        out->first_use = s->active == 0;
    }
    return VQ_ECON_OK;
}

int vq_econ_apply(VqEconomyState *s, const VqEconomyPolicy *c, int in_free_field,
                  int (*enable)(void))
{
    const int code = vq_econ_validate(c);
    if (code != VQ_ECON_OK) return code;
    const uint32_t change = change_of(s, c);
    // A request that changes nothing succeeds here, even outside the free field.
    if (change == 0) return VQ_ECON_OK;
    if (!in_free_field) return VQ_ECON_NOT_FREE;
    if (change == 3) {
        s->policy.engine = 0; // the rest of the policy and the progress stay
        return VQ_ECON_OK;
    }
    // enable runs last, after the other checks, and the state is written only once it succeeds, so
    // each refusal leaves the state unchanged.
    if (change == 1 && (enable == nullptr || !enable())) return VQ_ECON_NO_ROOM;
    s->policy = *c;
    // Must run before active is set. Only first use starts the numbering; switching on again
    // carries on with the kept progress and event numbers.
    if (s->active == 0) s->progress.next_event = 1;
    s->active = 1;
    return VQ_ECON_OK;
}

static uint32_t finalise(uint32_t x)
{
    // Each step can be undone (xor with a right shift, multiplication by an odd number), so
    // different inputs give different results and only 0 yields 0.
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

void vq_econ_seed(VqEconomyProgress *p, uint32_t seed)
{
    uint32_t *const words[3] = {&p->payment_word, &p->rare_word, &p->bundle_word};
    for (uint32_t k = 1; k <= 3; k++) {
        // The sum wraps at 32 bits and can reach 0, for example with seed 0x61C88647 and k = 1.
        // The fixed replacement then keeps the word nonzero, as validation requires.
        const uint32_t x = seed + k * 0x9E3779B9u;
        *words[k - 1] = x == 0 ? 0x6D2B79F5u : finalise(x);
    }
}

/* ---- the store ---- */

// The state with the section image right behind it.
static struct {
    VqEconomyState state;
    uint8_t section[ms::kPolicySectionSize];
} s_store;
// 0 means usable, 1 a section that could not be decoded, 2 a section that is not available.
static int s_status;
static const char *s_mod = "vq_economy";

static VqExtensionSection s_section = {
    ms::kPolicySectionName, 1,       1,       ms::kPolicySectionSize,
    s_store.section,        nullptr, nullptr, nullptr};

static int enable_section(void)
{
    // Turns the extension's 0 for success into the nonzero that vq_econ_apply expects.
    return vq_extension_enable(&s_section) == 0;
}

static int on_save_read(void *, void *)
{
    // Resetting first matters because a failed decode doesn't touch the state; without it the
    // previous save's economy would stay active. The section bytes must already be those of the
    // save being read.
    vq_econ_state_reset(&s_store.state);
    s_status = 0;
    const int code = vq_econ_decode(s_store.section, &s_store.state);
    if (code != VQ_ECON_OK) {
        // The section bytes stay, so the next save keeps them.
        s_status = 1;
        vq_mod_log(s_mod, "save: policy section refused (%s); staying on Enhanced, section kept",
                   vq_econ_reason(code));
        vq_toast("This save's Economy settings can't be read. Using Enhanced; they're kept "
                 "unchanged.");
    } else if (!vq_extension_available(&s_section)) {
        s_status = 2;
        vq_mod_log(s_mod, "save: policy section unavailable (newer build or unusable companion); "
                          "staying on Enhanced");
    }
    return 0;
}

static int on_new_game(void *, void *)
{
    vq_econ_state_reset(&s_store.state);
    s_status = 0;
    return 0;
}

int vq_econ_store_register(const char *mod_id)
{
    s_mod = mod_id;
    vq_econ_state_reset(&s_store.state);
    s_status = 0;
    // Failure here doesn't stop the registration: the hooks are still added and 0 is returned, so
    // callers learn of it through vq_econ_store_status.
    if (vq_extension_register(&s_section) != 0) {
        s_status = 2;
        vq_mod_log(mod_id, "policy section not registered: the new Economy path is unavailable");
    }
    vq_hook_add(VQ_HOOK_SAVE_READ, on_save_read, nullptr, 0, mod_id);
    vq_hook_add(VQ_HOOK_NEW_GAME, on_new_game, nullptr, 0, mod_id);
    return 0;
}

VqEconomyState *vq_econ_store_state(void)
{
    return &s_store.state;
}

int vq_econ_store_status(void)
{
    return s_status;
}

VqEconomyState *vq_econ_store_active(void)
{
    // Tests the engine and not the active field, which stays 1 after the engine is switched off.
    return s_store.state.policy.engine == 1 ? &s_store.state : nullptr;
}

int vq_econ_store_apply(const VqEconomyPolicy *candidate)
{
    // Without this refusal, the encode below would overwrite the unreadable bytes that are being
    // kept for the save.
    if (s_status == 1) return VQ_ECON_DAMAGED;
    // Read before vq_econ_apply sets the field, so that seeding happens only on first use and
    // switching on again continues the same random words.
    const int was_active = s_store.state.active;
    const int code = vq_econ_apply(&s_store.state, candidate, vq_free_field(), enable_section);
    if (code != VQ_ECON_OK) return code;
    if (!was_active && s_store.state.active)
        vq_econ_seed(&s_store.state.progress, uint32_t(time(nullptr)) ^ uint32_t(clock()));
    vq_econ_encode(&s_store.state, s_store.section);
    return VQ_ECON_OK;
}

void vq_econ_store_commit(const void *progress)
{
    // progress must point to a complete VqEconomyProgress that vq_econ_state_validate would
    // accept, because the next save read refuses the whole section otherwise.
    if (s_store.state.policy.engine != 1 || progress == nullptr) return;
    memcpy(&s_store.state.progress, progress, sizeof s_store.state.progress);
    vq_econ_encode(&s_store.state, s_store.section);
}
