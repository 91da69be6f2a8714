// Playstyle records: validation, the built-in playstyles, registered
// playstyles and the comparison that recognises a playstyle by what it pays.
#include <string.h>

#include <vq/bytes_le.h>

#include "mods/builtin/economy/economy_policy.h"

// Turns playstyles into VqEconomyPolicy records and judges them. A record is filled from the table
// of built-ins or from a 40-byte preset block, and both paths end in vq_econ_validate, which
// checks engine and key before it hands over to the settings rules. Failures travel as result
// codes, which vq_econ_reason turns into text. Recognition goes the other way: each built-in is
// rebuilt, copies of both records are reduced to what they pay, and the bytes are compared.
// Nothing is remembered between calls.
static const char *const kReasons[] = {
    "OK.",
    "Unknown reward engine.",
    "Unknown Junk routing.",
    "Unknown setting switched on.",
    "Base price must be 75, 100 or 125.",
    "A chance is above 100%.",
    "Super and Duper Junk chances add up to more than 100%.",
    "Extra income, empty-steal Junk and redemption need native Junk routed to the counter.",
    "Redemption needs a value above 0.",
    "Empty-steal Junk needs an amount above 0.",
    "The performance bonus needs extra income on.",
    "A reward is on but can never pay. Raise its amount or chance, or switch it off.",
    "These settings need a reward algorithm this version doesn't have.",
    "The preset key is malformed.",
    "This preset can't be used.",
    "The saved Economy settings are damaged.",
    "Settings can only change in free field.",
    "This save's companion can't hold the settings. Nothing changed.",
};
// Catches a missing or surplus text but not a wrong order: entry n has to stay the text of code n.
static_assert(sizeof kReasons / sizeof kReasons[0] == VQ_ECON_NO_ROOM + 1, "one text per code");

const char *vq_econ_reason(int code)
{
    return code >= 0 && code <= VQ_ECON_NO_ROOM ? kReasons[code] : "Unknown result.";
}

// Holds just the fields in which the built-ins differ; vq_econ_builtin fills in the rest. Order
// matters, because index 0 alone gets engine 0 and vq_econ_match_builtin returns the index. Light
// economy's 0x31 is extra income (0x01) plus both redemptions (0x10 and 0x20).
static const struct {
    const char *key, *name;
    uint16_t flags, income, boss_income, rare_chance, rare_guarantee;
} s_builtin[VQ_ECON_BUILTINS] = {
    {"vq.enhanced", "Enhanced", 0, 0, 0, 0, 0},
    {"vq.vanilla_drops", "Vanilla drops + inventory QoL", 0, 0, 0, 0, 0},
    {"vq.light", "Light economy", 0x31, 1, 3, 0, 0},
    {"vq.steady", "Steady Income", 0x01, 3, 10, 0, 0},
    {"vq.treasure", "Treasure Hunter", 0x02, 0, 0, 1000, 10},
};

static int key_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' ||
           c == '/';
}

// The key needs a NUL within its 48 bytes and zeros from there on, so one text has exactly one
// stored form. An empty key is accepted.
static int key_valid(const char *key)
{
    const char *nul = static_cast<const char *>(memchr(key, 0, VQ_ECON_KEY_BYTES));
    if (nul == nullptr) return 0;
    for (const char *p = nul; p < key + VQ_ECON_KEY_BYTES; p++)
        if (*p != 0) return 0;
    const size_t len = size_t(nul - key);
    if (len == 0) return 1;
    for (size_t i = 0; i < len; i++)
        if (!key_char(key[i])) return 0;
    // A slash takes precedence over a dot, and just its first occurrence is tested. "vq.light"
    // passes with its dot at index 2; "a.b/" fails, because the slash is judged and it is the last
    // character.
    const char *sep = static_cast<const char *>(memchr(key, '/', len));
    if (sep == nullptr) sep = static_cast<const char *>(memchr(key, '.', len));
    return sep != nullptr && sep != key && sep != key + len - 1;
}

static int price_valid(int price)
{
    return price == 75 || price == 100 || price == 125;
}

// The first broken rule decides the code, so reordering the checks changes which problem gets
// reported. The pointer must not be null; vq_econ_validate tests that before calling.
int vq_econ_settings_valid(const VqEconomyPolicy *p)
{
    if (p->algorithm != 1 || p->reserved != 0) return VQ_ECON_ALGORITHM;
    if (p->route > 1) return VQ_ECON_ROUTE;
    if (p->flags > 255) return VQ_ECON_FLAGS;
    if (!price_valid(p->price)) return VQ_ECON_PRICE;
    if (p->payment_chance > 10000 || p->rare_chance > 10000 || p->super_chance > 10000 ||
        p->duper_chance > 10000)
        return VQ_ECON_CHANCE;
    // Both chances are at most 10000 here and add up as int, so nothing wraps: 6000 and 5000 give
    // 11000 and are refused, even with both drop flags off.
    if (p->super_chance + p->duper_chance > 10000) return VQ_ECON_CHANCE_SUM;
    const unsigned f = p->flags;
    const unsigned counter_only = VQ_ECON_EXTRA_INCOME | VQ_ECON_REDEEM_SUPER |
                                  VQ_ECON_REDEEM_DUPER | VQ_ECON_FEW_HITS | VQ_ECON_EMPTY_STEAL;
    if (p->route == 1 && (f & counter_only)) return VQ_ECON_NEEDS_COUNTER;
    if (((f & VQ_ECON_REDEEM_SUPER) && p->super_value == 0) ||
        ((f & VQ_ECON_REDEEM_DUPER) && p->duper_value == 0))
        return VQ_ECON_REDEEM_VALUE;
    if ((f & VQ_ECON_EMPTY_STEAL) && p->steal_junk == 0) return VQ_ECON_STEAL_AMOUNT;
    if ((f & VQ_ECON_FEW_HITS) && !(f & VQ_ECON_EXTRA_INCOME)) return VQ_ECON_BONUS_NEEDS_INCOME;
    // Extra income needs a chance and at least one of its two amounts. For bonus rares the
    // guarantee alone is enough, so a rare_chance of 0 with a rare_guarantee of 10 passes.
    const bool never =
        ((f & VQ_ECON_EXTRA_INCOME) &&
         (p->payment_chance == 0 || (p->income == 0 && p->boss_income == 0))) ||
        ((f & VQ_ECON_BONUS_RARES) && p->rare_chance == 0 && p->rare_guarantee == 0) ||
        ((f & VQ_ECON_SUPER_DROPS) && p->super_chance == 0) ||
        ((f & VQ_ECON_DUPER_DROPS) && p->duper_chance == 0) ||
        ((f & VQ_ECON_FEW_HITS) && p->performance == 0);
    return never ? VQ_ECON_NEVER_PAYS : VQ_ECON_OK;
}

int vq_econ_validate(const VqEconomyPolicy *p)
{
    if (p == nullptr || p->engine >= 2) return VQ_ECON_ENGINE;
    if (!key_valid(p->key)) return VQ_ECON_KEY;
    // With engine 0 the settings fields go unchecked, just as normalise ignores them.
    if (p->engine == 0) return VQ_ECON_OK;
    return vq_econ_settings_valid(p);
}

int vq_econ_builtin_count(void)
{
    return VQ_ECON_BUILTINS;
}

const char *vq_econ_builtin_name(int index)
{
    return index >= 0 && index < VQ_ECON_BUILTINS ? s_builtin[index].name : nullptr;
}

// Clearing first gives the zero tail that key_valid demands, and copying at most 47 bytes leaves
// room for the NUL.
static void copy_key(char *to, const char *key)
{
    memset(to, 0, VQ_ECON_KEY_BYTES);
    strncpy(to, key, VQ_ECON_KEY_BYTES - 1);
}

// Index and price are checked before out is touched, so a refusal at that point leaves the
// caller's record as it was.
int vq_econ_builtin(int index, int price, VqEconomyPolicy *out)
{
    if (index < 0 || index >= VQ_ECON_BUILTINS || out == nullptr) return VQ_ECON_UNUSABLE;
    if (!price_valid(price)) return VQ_ECON_PRICE;
    memset(out, 0, sizeof *out);
    out->engine = index == 0 ? 0 : 1;
    out->algorithm = 1;
    out->flags = s_builtin[index].flags;
    out->price = uint16_t(price);
    out->income = s_builtin[index].income;
    out->boss_income = s_builtin[index].boss_income;
    out->payment_chance = 10000;
    out->rare_chance = s_builtin[index].rare_chance;
    out->rare_guarantee = s_builtin[index].rare_guarantee;
    // Set for each built-in, though only Light economy has the redeem flags on; for the others
    // normalise drops these values before a comparison.
    out->super_value = 10;
    out->duper_value = 20;
    copy_key(out->key, s_builtin[index].key);
    return vq_econ_validate(out);
}

// Once the key has passed the first two checks, out is overwritten even if validation then refuses
// the result, so callers must look at the code before using it.
int vq_econ_from_preset(const char *key, const uint8_t *b, int price, VqEconomyPolicy *out)
{
    if (key == nullptr || b == nullptr || out == nullptr || strlen(key) >= VQ_ECON_KEY_BYTES)
        return VQ_ECON_UNUSABLE;
    if (strncmp(key, "vq.", 3) == 0) return VQ_ECON_KEY; // the built-ins' prefix
    memset(out, 0, sizeof *out);
    out->engine = 1;
    out->income = vq::ReadU16(b + 8);
    out->boss_income = vq::ReadU16(b + 10);
    out->super_value = vq::ReadU16(b + 12);
    out->duper_value = vq::ReadU16(b + 14);
    out->rare_chance = vq::ReadU16(b + 16);
    out->rare_guarantee = vq::ReadU16(b + 18);
    out->payment_chance = vq::ReadU16(b + 20);
    out->super_chance = vq::ReadU16(b + 22);
    out->duper_chance = vq::ReadU16(b + 24);
    out->performance = vq::ReadU16(b + 26);
    out->steal_junk = vq::ReadU16(b + 28);
    // Bytes 30 and 31 switch bits 1 and 0; bytes 32..37 bits 2..7.
    unsigned flags = (b[30] ? unsigned(VQ_ECON_BONUS_RARES) : 0u) |
                     (b[31] ? unsigned(VQ_ECON_EXTRA_INCOME) : 0u);
    // Byte 32 + i switches bit 2 + i: with bytes 31 and 36 set, i = 4 adds 0x40 to 0x01 and flags
    // becomes 0x41.
    for (int i = 0; i < 6; i++)
        if (b[32 + i]) flags |= 1u << (2 + i);
    out->flags = uint16_t(flags);
    // The block's byte has the opposite sense to the field: nonzero means Counter, which is route
    // 0.
    out->route = b[38] ? 0 : 1;
    out->algorithm = b[39];
    out->price = uint16_t(price);
    copy_key(out->key, key);
    return vq_econ_validate(out);
}

// What a record pays: Enhanced is all zeros; a settings record without its
// key and price and without the values its flags switch off.
static void normalise(VqEconomyPolicy *p)
{
    if (p->engine == 0) {
        memset(p, 0, sizeof *p);
        return;
    }
    memset(p->key, 0, sizeof p->key);
    p->price = 0;
    const unsigned f = p->flags;
    if (!(f & VQ_ECON_EXTRA_INCOME)) p->income = p->boss_income = p->payment_chance = 0;
    if (!(f & VQ_ECON_BONUS_RARES)) p->rare_chance = p->rare_guarantee = 0;
    if (!(f & VQ_ECON_SUPER_DROPS)) p->super_chance = 0;
    if (!(f & VQ_ECON_DUPER_DROPS)) p->duper_chance = 0;
    if (!(f & VQ_ECON_REDEEM_SUPER)) p->super_value = 0;
    if (!(f & VQ_ECON_REDEEM_DUPER)) p->duper_value = 0;
    if (!(f & VQ_ECON_FEW_HITS)) p->performance = 0;
    if (!(f & VQ_ECON_EMPTY_STEAL)) p->steal_junk = 0;
}

int vq_econ_same_settings(const VqEconomyPolicy *a, const VqEconomyPolicy *b)
{
    VqEconomyPolicy x = *a, y = *b;
    normalise(&x);
    normalise(&y);
    // Comparing raw bytes works because the fields fill all 78 bytes of the record without
    // padding; a field added with padding would break this.
    return memcmp(&x, &y, sizeof x) == 0;
}

int vq_econ_match_builtin(const VqEconomyPolicy *policy)
{
    for (int i = 0; i < VQ_ECON_BUILTINS; i++) {
        VqEconomyPolicy b;
        // The price is just a valid placeholder, since normalise clears it on both sides. A Light
        // economy record at price 125 still matches index 2.
        if (vq_econ_builtin(i, 100, &b) == VQ_ECON_OK && vq_econ_same_settings(&b, policy))
            return i;
    }
    return -1;
}
