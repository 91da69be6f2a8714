// The built-in page tree of the mods panel and the translation of interface
// texts.
#include <string.h>

#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/services/vq_service.h"

// Declares the panel's built-in pages and passes interface texts through an optional translation
// service. The page table is registered under one top page in a single pass, by setting the
// prefix, adding the entries and resetting the prefix. For texts, vq_l10n_ui asks the service and
// accepts its answer when both strings hold the same printf conversions in the same order;
// otherwise the caller gets its own text back.
typedef struct VqPageDecl {
    const char *path; /* below the top page */
    const char *help;
    int order;
} VqPageDecl;

static const VqPageDecl k_pages[] = {
    {"Movement", "Always run and how fast Ezu moves.", 10},
    {"Combat", "Damage rules, gun mods and Vantor Energy.", 20},
    {"Combat/Mod effects", "How gun and armor mods behave in battle.", 10},
    {"Combat/Vantor Energy", "Heals and Vantor Energy costs.", 20},
    {"Combat/Vantor Energy/Quick powers", "Choose which VQ powers cost half a turn bar.", 10},
    {"Combat/Combine items", "Combine carried medicines before a battle.", 30},
    {"Combat/Smoke Grenades", "Buy an escape item for ordinary battles.", 40},
    {"Economy", "Junk, difficulty, and Daduv'u Zazeriri services.", 30},
    {"Economy/Requisition", "Buy supplies and economy effects with Junk.", 5},
    {"Economy/Mod Catalog", "Install unlocked effects on your equipped gun or armor.", 10},
    {"Economy/Dismantle", "Break down spare gear for Junk and new effects.", 20},
    {"Economy/Rebuild", "Buy dismantled gear back.", 30},
    {"Economy/Junk Storage", "Custom playstyle: where normal Junk goes.", 40},
    {"Economy/Battle Income", "Custom playstyle: extra Junk for won battles.", 50},
    {"Economy/Bonus Drops", "Custom playstyle: bonus rare items and bundles.", 60},
    {"Economy/Bundle Redemption", "Custom playstyle: turning bundles into Junk.", 70},
    {"Economy/Advanced Legacy", "Enhanced's Difficulty. The other playstyles ignore it.", 80},
    {"Inventory", "Key-item pocket, remembered bag sorting and inventory counters.", 40},
    {"Inventory/Key items", "Browse pocketed keys and story items.", 10},
    {"Collection", "Bestiary and Wardrobe, kept across every game.", 50},
    {"Collection/Bestiary", "Creatures you've met: weaknesses and loot.", 10},
    {"Collection/Wardrobe", "Ezu's outfits, bought once with Junk.", 20},
    {"Debug", "Tuning and test tools. Changes the balance.", 90},
    {"Debug/Loot tuning", "Junk amounts, rare drop chances, debug Junk.", 10},
    {"Debug/Mod Catalog", "Prices, unlock-all and test gear.", 20},
    {"Debug/Collection", "Reset Bestiary and Wardrobe unlocks.", 30},
};
// Adding or removing a page stops the build until this number is changed too.
static_assert(sizeof k_pages / sizeof k_pages[0] == 26, "the built-in pages");

void vq_pages_describe(void)
{
    vq_menu_top_page("VI Zevovudadiri",
                     "Version 0.10.0. Quality of life, rebalance, economy and collection, by "
                     "topic.",
                     10);
    // The entries below get this prefix, so "Combat" becomes "VI Zevovudadiri/Combat". The name
    // equals the default top page in vq_menu_rows.cpp; if they differed, rows registered without
    // their own vq_menu_begin would land under another path, and their saved keys with them.
    vq_menu_begin("VI Zevovudadiri");
    for (const VqPageDecl &page : k_pages)
        vq_menu_page(page.path, page.help, page.order);
    vq_menu_begin(nullptr);
}

/* The next printf conversion of *p ("%%" skipped) into out; 0 at the end. */
static int next_conversion(const char **p, char *out, size_t size)
{
    // From "%-5.2f of 100%%" the first call copies "%-5.2f" and moves *p behind it; the second
    // skips "%%", sets *p to null and returns 0. A result of -1 means the conversion does not fit
    // in out, and *p then stays where it was.
    const char *s = *p;
    while ((s = strchr(s, '%')) != nullptr) {
        if (s[1] == '%') {
            s += 2;
            continue;
        }
        const char *e = s + 1;
        // Parts are skipped in printf's order: flags, width, precision, length. A space is a flag,
        // so "50% done" holds the conversion "% d".
        e += strspn(e, " #+-0");
        e += strspn(e, "0123456789*");
        if (*e == '.') e += 1 + strspn(e + 1, "0123456789*");
        e += strspn(e, "hljztL");
        if (*e != '\0' && strchr("diuoxXfFeEgGaAcspn", *e) != nullptr) {
            const size_t n = (size_t)(e + 1 - s);
            if (n >= size) return -1;
            memcpy(out, s, n);
            out[n] = '\0';
            *p = e + 1;
            return 1;
        }
        s += 1; /* a lone '%' is not a conversion */
    }
    *p = nullptr;
    return 0;
}

static int same_conversions(const char *a, const char *b)
{
    char sa[64], sb[64];
    for (;;) {
        // A finished string has a null pointer and keeps giving 0, so a string with more
        // conversions than the other shows up as ra != rb.
        const int ra = a ? next_conversion(&a, sa, sizeof sa) : 0;
        const int rb = b ? next_conversion(&b, sb, sizeof sb) : 0;
        if (ra < 0 || rb < 0 || ra != rb) return 0;
        if (ra == 0) return 1;
        // The spelling must match exactly: "%5d" against "%d" is refused, and so is "%s %d"
        // against "%d %s", since the arguments keep their order.
        if (strcmp(sa, sb) != 0) return 0;
    }
}

const char *vq_l10n_ui(const char *text)
{
    if (text == nullptr) return text;
    // Looked up on each call, so a service that is registered later is picked up without a
    // restart.
    const VqInterfaceText *service = (const VqInterfaceText *)vq_service_get("interface_text", 1);
    if (service == nullptr || service->interface_text == nullptr) return text;
    const char *translated = service->interface_text(text);
    // The text may serve as a printf format, where a changed conversion would read arguments that
    // are missing or of another type.
    if (translated == nullptr || !same_conversions(text, translated)) return text;
    return translated;
}
