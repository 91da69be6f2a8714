// The wardrobe's rows in the mods panel: browse costumes by group, buy and
// wear them on "Collection/Wardrobe", and the testing rows that unlock or
// lock every costume on "Debug/Collection".
#include <stdio.h>
#include <string.h>

#include "mods/builtin/wardrobe/wardrobe_core.h"
#include "mods/host/panel/vq_menu.h"

// Turns the costume registry and the profile into rows of the mods panel. The group and costume
// rows browse by index: each count callback rebuilds the shared static lists and the name callback
// only reads them, so a count has to run before names are asked for. The action rows work on the
// chosen index, change the worn costume or the owned keys, and leave a message that the result row
// repeats.
enum { GROUPS_MAX = 16 };

int g_vq_ward_group_choice;
int g_vq_ward_costume_choice;

static const char *s_groups[GROUPS_MAX];
static int s_group_count;
static int s_members[VQ_COSTUME_MAX];
static int s_member_count;
// Shared by successive costume_name calls: the returned text holds only until the next one, and
// longer text is cut at 79 bytes.
static char s_option[80];

static const char *group_of(const VqCostume *c)
{
    return c->group != nullptr ? c->group : "Other";
}

// Collects the distinct groups of the listed costumes in registry order. The entries point at the
// descriptors' own strings, which is sound because a registered costume must live until the
// program ends.
static void build_groups(void)
{
    s_group_count = 0;
    for (int i = 0; i < vq_costume_count(); i++) {
        const VqCostume *c = vq_costume_at(i);
        if (!vq_costume_listed(c)) continue;
        const char *g = group_of(c);
        int known = 0;
        for (int k = 0; k < s_group_count && !known; k++)
            known = strcmp(s_groups[k], g) == 0;
        // Once 16 groups are known, a further one is left out, so the index stays inside s_groups.
        if (!known && s_group_count < GROUPS_MAX) s_groups[s_group_count++] = g;
    }
}

// Fills s_members with registry indices, not list positions: if registry entries 4 and 9 make up
// the chosen group, row 1 leads to costume 9. The array cannot overflow, as it has a slot for each
// costume the registry can hold.
static void build_members(void)
{
    build_groups();
    s_member_count = 0;
    const int g = g_vq_ward_group_choice;
    if (g >= 0 && g < s_group_count) {
        for (int i = 0; i < vq_costume_count(); i++) {
            const VqCostume *c = vq_costume_at(i);
            if (vq_costume_listed(c) && strcmp(group_of(c), s_groups[g]) == 0)
                s_members[s_member_count++] = i;
        }
    }
    // A change of group can leave the old choice past the end of a shorter list, so it falls back
    // to the first row.
    if (g_vq_ward_costume_choice >= s_member_count) g_vq_ward_costume_choice = 0;
}

static int group_count(void)
{
    build_groups();
    // An empty list still counts as one row, which group_name then shows as "None".
    return s_group_count > 0 ? s_group_count : 1;
}

static const char *group_name(int i)
{
    return i >= 0 && i < s_group_count ? s_groups[i] : "None";
}

static int costume_count(void)
{
    build_members();
    return s_member_count > 0 ? s_member_count : 1;
}

static const char *costume_name(int row)
{
    if (s_member_count == 0) return vq_l10n_ui("None");
    if (row < 0 || row >= s_member_count) row = 0;
    const VqCostume *c = vq_costume_at(s_members[row]);
    // A free costume counts as owned, so "free to wear" below is left for priced, unowned costumes
    // while the rules are off.
    const int owned = c->price == 0 || vq_ward_profile_owned(c->key);
    const int rules = vq_ward_rules();
    // With rules on, an unowned costume priced 500 on row 2 of 12 reads "500 Junk  (3/12)" after
    // its label.
    if (c != vq_wardrobe_worn() && !owned && rules) {
        snprintf(s_option, sizeof s_option, "%s  %u Junk  (%u/%d)", vq_l10n_ui(c->label),
                 unsigned(c->price), unsigned(row + 1), s_member_count);
    } else {
        const char *tag = c == vq_wardrobe_worn() ? "worn" : owned ? "owned" : "free to wear";
        snprintf(s_option, sizeof s_option, "%s  [%s]  (%u/%d)", vq_l10n_ui(c->label), tag,
                 unsigned(row + 1), s_member_count);
    }
    return s_option;
}

static void buy_wear(void)
{
    // Rebuilt here because the listed costumes may differ from those last drawn; this also pulls a
    // choice past the end back to 0 before it is used as an index.
    build_members();
    if (s_member_count == 0) return;
    const VqCostume *c = vq_costume_at(s_members[g_vq_ward_costume_choice]);
    if (c == vq_wardrobe_worn()) {
        vq_ward_say("Already wearing it");
        return;
    }
    char reason[96];
    // vq_buy also succeeds for a costume that is already owned or free, so this one path serves
    // both buying and wearing again.
    if (vq_buy(c, reason, sizeof reason))
        vq_set_worn(c, 1);
    else
        vq_ward_say(reason);
}

static void wear_own(void)
{
    if (vq_wardrobe_worn() != nullptr)
        vq_set_worn(nullptr, 1);
    else
        vq_ward_say("Already wearing Ezu's own clothes");
}

static int status_info(char *buf, size_t size)
{
    const VqCostume *c = vq_wardrobe_worn();
    // The format string itself is translated, so a translation must keep %s and %u in this order.
    snprintf(buf, size, vq_l10n_ui("Wearing %s   Junk %u"),
             vq_l10n_ui(c != nullptr ? c->label : "Ezu's own"), unsigned(vq_ward_junk()));
    return 0;
}

static int result_info(char *buf, size_t size)
{
    snprintf(buf, size, "%s", vq_ward_last_said());
    return 0;
}

static void unlock_all(void)
{
    int n = 0;
    for (int i = 0; i < vq_costume_count(); i++) {
        const char *key = vq_costume_at(i)->key;
        if (vq_ward_profile_owned(key)) continue;
        vq_ward_profile_own(key);
        // Asks again instead of adding 1, because a full owned list refuses the key and the
        // message must count only real unlocks.
        n += vq_ward_profile_owned(key);
    }
    vq_ward_profile_save();
    char msg[96];
    snprintf(msg, sizeof msg, "Unlocked %d costumes", n);
    vq_ward_say(msg);
}

static void lock_all(void)
{
    // Undressing comes first, so that the save below writes the cleared worn key together with the
    // shortened list.
    if (vq_costume_find(vq_ward_profile_worn()) != nullptr) vq_set_worn(nullptr, 1);
    int n = 0;
    // Only keys of registered costumes are forgotten; an owned key whose costume is not registered
    // now stays in the profile.
    for (int i = 0; i < vq_costume_count(); i++)
        n += vq_ward_profile_forget(vq_costume_at(i)->key);
    vq_ward_profile_save();
    char msg[96];
    snprintf(msg, sizeof msg, "Cleared %d costume unlocks; free outfits remain available", n);
    vq_ward_say(msg);
}

void vq_wardrobe_register(const char *mod)
{
    static const char *const kPage = "Collection/Wardrobe";
    vq_ward_event_init();
    vq_menu_register_action("Debug/Collection", "Unlock all costumes",
                            "Testing: own every registered costume for free, saved across games.",
                            unlock_all);
    vq_menu_register_action("Debug/Collection", "Lock all costumes",
                            "Testing: clear costume unlocks and return to story clothes. Free "
                            "outfits stay available.",
                            lock_all);
    vq_menu_register_dynamic_choice(kPage, "Group", "Which costumes to browse.",
                                    &g_vq_ward_group_choice, GROUPS_MAX, group_count, group_name);
    vq_menu_register_dynamic_choice(kPage, "Costume", "Left / right to browse.",
                                    &g_vq_ward_costume_choice, VQ_COSTUME_MAX, costume_count,
                                    costume_name);
    vq_menu_register_action(kPage, "Buy / wear",
                            "Buy once (every game), wear now: the room reloads.", buy_wear);
    vq_menu_register_action(kPage, "Wear Ezu's own", "Back to the clothes the story gives her.",
                            wear_own);
    vq_menu_register_info(kPage, "Status", "What Ezu wears, and your Junk.", status_info);
    vq_menu_register_info(kPage, "Result", "What the last action did.", result_info);
    vq_ward_wear_register(mod);
}
