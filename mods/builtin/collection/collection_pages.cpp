// The bestiary's mods-panel rows: browsing and buying on "Collection/
// Bestiary", the test rows of "Debug/Collection" and the collection reset.
// Every action reports through the last-result message.
#include <stdio.h>
#include <string.h>

#include "mods/builtin/collection/collection.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/services/vq_service.h"
#include "mods/builtin/vq_services.h"

// The panel rows registered here draw their text from callbacks and act on creature entries. The
// browse rows share one filtered list, rebuilt from the area and show settings whenever a callback
// needs it, and a position in that list is turned into a creature index by selected(). The debug
// rows skip the filter and use their own creature index. Actions that write the profile finish
// with vq_profile_save_said, so a failed save replaces the success message.
enum { AREA_MAX = 32, NAME_BYTES = 96 };

// A position in s_list, not a creature index: the same value can point at another creature once
// the filters or the known tiers change.
int g_vq_panel_creature;
// s_area indexes s_areas, where 0 means no area filter. s_show is 0 for all, 1 for met, 2 for not
// complete. s_test is a plain creature index that no filter touches.
static int s_area, s_show, s_test;
static int s_list[VQ_CREATURE_MAX], s_list_count;
// One slot more than AREA_MAX because slot 0 holds "All areas". The other slots borrow the
// creatures' own strings.
static const char *s_areas[AREA_MAX + 1];
static int s_area_count;
// One buffer per list position, so names returned for different positions don't overwrite each
// other.
static char s_names[VQ_CREATURE_MAX][NAME_BYTES];
static char s_test_names[VQ_CREATURE_MAX][NAME_BYTES];
static const char kBestiary[] = "Collection/Bestiary";
static const char kDebug[] = "Debug/Collection";

// Both the area list and the filter go through here, so creatures with a null area gather under
// "Other" and strcmp never gets a null.
static const char *area_of(const VqCreature *c)
{
    return c->area ? c->area : "Other";
}

// Lists each area text once, in the order creatures first use it. Areas beyond the 32nd get no
// entry, but their creatures still appear under "All areas".
static void build_areas(void)
{
    s_areas[0] = "All areas";
    s_area_count = 1;
    for (int i = 0; i < vq_creature_count(); i++) {
        const char *a = area_of(vq_creature(i));
        bool seen = false;
        for (int j = 1; j < s_area_count && !seen; j++)
            seen = strcmp(s_areas[j], a) == 0;
        // With 32 entries the next one goes to slot 32, the last in the array; the count is then
        // 33 and further areas are dropped.
        if (!seen && s_area_count <= AREA_MAX) s_areas[s_area_count++] = a;
    }
}

int vq_panel_area_count(void)
{
    build_areas();
    return s_area_count;
}

// Translates only on the way out. s_areas keeps the raw text, which build_list compares with the
// creatures' own areas.
const char *vq_panel_area_name(int i)
{
    build_areas();
    return i >= 0 && i < s_area_count ? vq_l10n_ui(s_areas[i]) : "";
}

// Collects the indexes of the creatures that pass both filters, in registration order. The areas
// are rebuilt first because s_area has to be checked against the current count before it is used
// as an index.
static void build_list(void)
{
    build_areas();
    if (s_area >= s_area_count) s_area = 0;
    s_list_count = 0;
    for (int i = 0; i < vq_creature_count(); i++) {
        const VqCreature *c = vq_creature(i);
        if (s_area != 0 && strcmp(area_of(c), s_areas[s_area]) != 0) continue;
        const int known = vq_known_bits(i);
        if (s_show == 1 && !(known & VQ_TIER_MET)) continue;
        // 6 is the weakness bit (2) plus the loot bit (4). Known bits 7 give 6 and the creature is
        // left out; known bits 3 give 2 and it stays.
        if (s_show == 2 && (known & 6) == 6) continue;
        s_list[s_list_count++] = i;
    }
    // The list can shrink under the cursor, for example when a creature becomes complete while
    // "Not complete" is shown. Position 5 in a list of 5 goes back to 0, so that selected() reads
    // a filled slot.
    if (g_vq_panel_creature >= s_list_count) g_vq_panel_creature = 0;
}

// Gives the creature index at the browse position, or -1 when the filters leave nothing. The text
// callbacks pass that on to vq_creature and show "-" for a null result.
static int selected(void)
{
    build_list();
    return s_list_count > 0 ? s_list[g_vq_panel_creature] : -1;
}

// An empty list still counts as one value, for which list_name returns "None".
static int list_count(void)
{
    build_list();
    return s_list_count > 0 ? s_list_count : 1;
}

static const char *list_name(int i)
{
    build_list();
    if (s_list_count == 0) return vq_l10n_ui("None");
    if (i < 0 || i >= s_list_count) return "";
    const int index = s_list[i];
    const VqCreature *c = vq_creature(index);
    const int known = vq_known_bits(index);
    if (!(known & VQ_TIER_MET))
        snprintf(s_names[i], NAME_BYTES, "???  (%u/%d)", unsigned(i + 1), s_list_count);
    else
        snprintf(s_names[i], NAME_BYTES, "%s%s%s  (%u/%d)", c->ex ? "EX " : "", vq_l10n_ui(c->name),
                 (known & 6) == 6 ? " *" : (c->boss ? " (boss)" : ""), unsigned(i + 1),
                 s_list_count);
    return s_names[i];
}

// Joins the names of the set bits 0 to 4 with commas: bits 5 pick names 0 and 2. limit is the
// longest text allowed, not counting the terminator, so it must be below size for names to stay
// whole.
void vq_col_element_names(char *buf, size_t size, unsigned bits, const char *const names[5],
                          size_t limit)
{
    buf[0] = '\0';
    for (int b = 0; b < 5; b++)
        if (bits & (1u << b)) {
            const size_t n = strlen(buf);
            const char *w = vq_l10n_ui(names[b]);
            // The 2 is for the comma and space before every name but the first. With "Heat"
            // written and "Cyanide" next, 4 + 7 + 2 = 13 characters are needed, so a limit of 12
            // ends the list at "Heat". Later names are not tried, even if shorter.
            if (n + strlen(w) + (n ? 2 : 0) > limit) break;
            snprintf(buf + n, size - n, "%s%s", n ? ", " : "", w);
        }
    // Reached when none of the five bits is set, and also when the first name alone exceeds limit.
    if (buf[0] == '\0') snprintf(buf, size, "%s", vq_l10n_ui("none"));
}

static void element_names(char *buf, size_t size, unsigned bits)
{
    static const char *const names[] = {"Heat", "Frost", "Cyanide", "Acid", "Tranq"};
    vq_col_element_names(buf, size, bits, names, size - 1);
}

// Shows figures only once the creature is met; before that it gives away the area alone.
static int info_text(char *buf, size_t size)
{
    const int i = selected();
    const VqCreature *c = vq_creature(i);
    if (c == nullptr) {
        snprintf(buf, size, "-");
    } else if (!(vq_known_bits(i) & VQ_TIER_MET)) {
        snprintf(buf, size, "Not met yet  (%s)", vq_l10n_ui(area_of(c)));
    } else {
        unsigned kills = 0;
        vq_profile_creature(c->key, &kills);
        snprintf(buf, size, "HP %u  Def %u  %s  kills %u", unsigned(c->hp), unsigned(c->defence),
                 vq_l10n_ui(area_of(c)), kills);
    }
    return 0;
}

static int elements_text(char *buf, size_t size)
{
    const int i = selected();
    const VqCreature *c = vq_creature(i);
    if (c == nullptr) {
        snprintf(buf, size, "-");
    } else if (vq_known_bits(i) & VQ_TIER_WEAK) {
        char weak[64], strong[64];
        element_names(weak, sizeof weak, c->weak);
        element_names(strong, sizeof strong, c->strong);
        snprintf(buf, size, "Weak: %s  Strong: %s", weak, strong);
    } else {
        // While the weaknesses are locked, the row tells how to get them: a boss asks for a
        // defeat, other creatures for 5 kills, and both can be bought at the weakness price.
        snprintf(buf, size, "Scan, %s or %u Junk", c->boss ? "defeat" : "5 kills",
                 unsigned(c->weak_price));
    }
    return 0;
}

// Locked loot shows its price, with the 15-kill route offered only for creatures that aren't
// bosses: a loot price of 3 reads "15 kills or 3 Junk". Once unlocked, a null drop reads
// "nothing".
static int drop_text(char *buf, size_t size)
{
    const int i = selected();
    const VqCreature *c = vq_creature(i);
    if (c == nullptr)
        snprintf(buf, size, "-");
    else if (vq_known_bits(i) & VQ_TIER_LOOT)
        snprintf(buf, size, "%s", c->drop ? c->drop : "nothing");
    else
        snprintf(buf, size, "%s%u Junk", c->boss ? "" : "15 kills or ", unsigned(c->loot_price));
    return 0;
}

// Locked loot is just "-" here, since the Drop row already says how to unlock it; both rows depend
// on the same tier bit.
static int steal_text(char *buf, size_t size)
{
    const int i = selected();
    const VqCreature *c = vq_creature(i);
    if (c != nullptr && (vq_known_bits(i) & VQ_TIER_LOOT))
        snprintf(buf, size, "%s", c->steal ? c->steal : "nothing");
    else
        snprintf(buf, size, "-");
    return 0;
}

static int next_tier_text(char *buf, size_t size)
{
    // Starts at 0, which the test below shows as "Complete", so the row offers a price only if the
    // call names a tier.
    int tier = 0;
    const uint32_t price = vq_bestiary_next_price(selected(), &tier);
    if (tier == 0)
        snprintf(buf, size, "Complete");
    else
        snprintf(buf, size, "%s for %u Junk (have %u)",
                 tier == VQ_TIER_WEAK ? "Weaknesses" : vq_l10n_ui("Loot"), unsigned(price),
                 unsigned(vq_col_junk()));
    return 0;
}

// Looks the selection up again rather than storing it, so the purchase applies to the creature at
// the current browse position.
static void buy_next(void)
{
    vq_bestiary_buy(selected());
}

// Counts over all registered creatures, whatever the filters are. A creature counts as complete
// when both its weakness and loot bits are set.
static int progress_text(char *buf, size_t size)
{
    int met = 0, complete = 0;
    for (int i = 0; i < vq_creature_count(); i++) {
        const int k = vq_known_bits(i);
        met += (k & VQ_TIER_MET) != 0;
        complete += (k & 6) == 6;
    }
    snprintf(buf, size, "Met %d/%d  Complete %d", met, vq_creature_count(), complete);
    return 0;
}

static int result_text(char *buf, size_t size)
{
    snprintf(buf, size, "%s", vq_col_last_said());
    return 0;
}

/* ---- Debug/Collection ---- */

static int junk_get(void)
{
    return int(vq_col_junk());
}

// The Junk service is used through give and spend, so the wanted total becomes a difference: from
// 250, a value of 300 gives 50 and a value of 200 spends 50. An equal value does nothing.
static void junk_set(int value)
{
    const VqJunkApi *j = static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
    // Negative values must go before the casts below, which would turn -1 into 4294967295.
    if (value < 0 || j == nullptr || !vq_game_loaded()) return;
    const uint32_t have = j->junk();
    if (uint32_t(value) > have)
        j->give_junk(uint32_t(value) - have);
    else if (uint32_t(value) < have)
        j->spend_junk(have - uint32_t(value));
}

static void give_1000(void)
{
    char why[96];
    if (!vq_col_junk_ready(why, sizeof why)) {
        vq_col_say(why);
        return;
    }
    // The balance is read back after giving, so the message shows the actual total instead of an
    // assumed sum.
    vq_col_give(1000);
    char text[96];
    snprintf(text, sizeof text, "Junk %u", unsigned(vq_col_junk()));
    vq_col_say(text);
}

// Writes the tiers straight into the profile and sends the unlock events itself, so the whole run
// needs a single save at the end. Creatures already complete send no event and aren't counted.
static void unlock_all(void)
{
    int n = 0;
    for (int i = 0; i < vq_creature_count(); i++) {
        const int known = vq_known_bits(i);
        if (known == VQ_TIER_ALL) continue;
        const VqCreature *c = vq_creature(i);
        unsigned kills = 0;
        // vq_profile_set_creature replaces tiers and kills together, so the old kill count has to
        // be read first or it would be lost.
        vq_profile_creature(c->key, &kills);
        vq_profile_set_creature(c->key, VQ_TIER_ALL, kills);
        // The exclusive or leaves just the tiers that were missing: known bits 1 report 6, the
        // weakness and loot bits.
        VqUnlockEvent ev = {i, VQ_TIER_ALL ^ known, "debug"};
        if (g_vq_unlock_event >= 0) vq_event_emit(g_vq_unlock_event, &ev);
        n++;
    }
    char text[96];
    snprintf(text, sizeof text, "Unlocked %d Bestiary entries", n);
    vq_profile_save_said(text);
}

// Clears registered creatures only. Profile entries for creatures not registered now survive,
// unlike in reset_collection.
static void reset_bestiary(void)
{
    for (int i = 0; i < vq_creature_count(); i++) {
        const VqCreature *c = vq_creature(i);
        unsigned kills = 0;
        // Creatures with no tiers and no kills are skipped, which also avoids adding blank entries
        // to the table. Setting the tiers to 0 drops the looked-at bits too.
        if (vq_profile_creature(c->key, &kills) != 0 || kills != 0)
            vq_profile_set_creature(c->key, 0, 0);
    }
    vq_bestiary_reset();
    vq_profile_save_said("Bestiary reset: discoveries, kill counts and NEW marks cleared");
}

static int test_count(void)
{
    return vq_creature_count() > 0 ? vq_creature_count() : 1;
}

static const char *test_name(int i)
{
    const VqCreature *c = vq_creature(i);
    // Comes before the null check because test_count reports 1 for an empty registry, and that one
    // value should read "None".
    if (vq_creature_count() == 0) return vq_l10n_ui("None");
    if (c == nullptr) return "";
    snprintf(s_test_names[i], NAME_BYTES, "%s%s  (%u/%d)", c->ex ? "EX " : "", vq_l10n_ui(c->name),
             unsigned(i + 1), vq_creature_count());
    return s_test_names[i];
}

// Each word but the last carries its own trailing space; bits 3 give "met weak ".
static void tier_words(char *buf, size_t size, int bits)
{
    snprintf(buf, size, "%s%s%s", (bits & 1) ? "met " : "", (bits & 2) ? "weak " : "",
             (bits & 4) ? vq_l10n_ui("loot") : "");
    if (buf[0] == '\0') snprintf(buf, size, "%s", vq_l10n_ui("none"));
}

static int test_state_text(char *buf, size_t size)
{
    const VqCreature *c = vq_creature(s_test);
    if (c == nullptr) {
        snprintf(buf, size, "-");
        return 0;
    }
    unsigned kills = 0;
    vq_profile_creature(c->key, &kills);
    char known[48], fresh[48];
    tier_words(known, sizeof known, vq_known_bits(s_test));
    tier_words(fresh, sizeof fresh, vq_bestiary_new(s_test));
    snprintf(buf, size, "Known: %s  Kills %u  NEW: %s", known, kills, fresh);
    return 0;
}

// Unlocks one tier of the test creature through vq_unlock_why, with no price asked.
static void unlock_next(void)
{
    const int known = vq_known_bits(s_test);
    if (vq_creature(s_test) == nullptr) return;
    if (known == VQ_TIER_ALL) {
        vq_col_say("Already complete");
        return;
    }
    // Picks the lowest missing bit, so gaps are filled first: known bits 5 (met and loot) give 2.
    const int bit = !(known & 1) ? 1 : !(known & 2) ? 2 : 4;
    vq_unlock_why(s_test, bit, "debug");
    // Null means a successful save adds no message of its own; a failed one is still reported.
    vq_profile_save_said(nullptr);
}

// Goes through vq_credit_kill instead of raising the number here, then reads the stored count back
// for the message.
static void add_kill(void)
{
    const VqCreature *c = vq_creature(s_test);
    if (c == nullptr) return;
    vq_credit_kill(s_test);
    unsigned kills = 0;
    vq_profile_creature(c->key, &kills);
    char text[96];
    snprintf(text, sizeof text, "%s: %u kills", c->name, kills);
    vq_profile_save_said(text);
}

static void reset_creature(void)
{
    const VqCreature *c = vq_creature(s_test);
    if (c == nullptr) return;
    // The looked-at bits are cleared with the tiers, because vq_profile_set_creature masks them
    // with the new tiers.
    vq_profile_set_creature(c->key, 0, 0);
    char text[96];
    snprintf(text, sizeof text, "%s: back to never met", c->name);
    vq_profile_save_said(text);
}

static void mark_new(void)
{
    const VqCreature *c = vq_creature(s_test);
    if (c == nullptr) return;
    if (vq_known_bits(s_test) == 0) {
        vq_col_say("Nothing known to mark NEW");
        return;
    }
    // NEW marks come from known tiers that haven't been looked at, so clearing the looked-at bits
    // brings them all back.
    vq_profile_set_creature_seen(c->key, 0);
    vq_profile_save_said("Marked NEW");
}

// With seen set, each creature's looked-at bits become its known bits; otherwise they become 0.
// Creatures without a profile entry are left alone by the setter.
static void mark_all(int seen, const char *done)
{
    for (int i = 0; i < vq_creature_count(); i++)
        vq_profile_set_creature_seen(vq_creature(i)->key, seen ? unsigned(vq_known_bits(i)) : 0);
    vq_profile_save_said(done);
}

static void clear_all_new(void)
{
    mark_all(1, "NEW marks cleared");
}

static void make_all_new(void)
{
    mark_all(0, "Everything known is NEW again");
}

// Removes every creature entry from the profile, registered or not, while costume entries stay in
// the table.
static void reset_collection(void)
{
    vq_profile_clear();
    vq_bestiary_reset();
    vq_profile_save_said("Collection reset");
}

void vq_collection_junk_rows(void)
{
    vq_menu_register_live_int(kDebug, "Junk", "Testing: Junk for buying Bestiary tiers.", 0, 99999,
                              100, junk_get, junk_set);
    vq_menu_register_action(kDebug, "Give 1000 Junk", "Testing: add 1000 Junk (Junk economy on).",
                            give_1000);
}

// The choice rows receive the addresses of this file's static variables, so a change in the panel
// is seen by the next callback that rebuilds the list.
void vq_bestiary_rows(void)
{
    // The order must match the s_show values tested in build_list: 1 is met, 2 is not complete.
    static const char *const shows[] = {"All", "Met", "Not complete"};
    static const char kResult[] = "What the last action did.";
    vq_menu_register_action(kDebug, "Unlock all Bestiary",
                            "Testing: reveal every registered creature, weakness and loot entry. "
                            "Keep kill counts.",
                            unlock_all);
    vq_menu_register_action(
        kDebug, "Reset Bestiary",
        "Testing: clear discoveries, kill counts and NEW marks. Keep costumes and Junk.",
        reset_bestiary);
    // The upper bound equals the number of buffers in s_test_names, which test_name indexes
    // directly.
    vq_menu_register_dynamic_choice(kDebug, "Test creature",
                                    "Testing: the creature the actions below change. Left / right.",
                                    &s_test, VQ_CREATURE_MAX, test_count, test_name);
    vq_menu_register_info(kDebug, "Test state", "Its tiers, kills and NEW marks.", test_state_text);
    vq_menu_register_action(kDebug, "Unlock next tier",
                            "Testing: met, then weaknesses, then loot. Free.", unlock_next);
    vq_menu_register_action(
        kDebug, "Add a kill",
        "Testing: count a kill as a battle would (5 kills: weaknesses, 15: loot).", add_kill);
    vq_menu_register_action(kDebug, "Reset creature",
                            "Testing: this creature back to never met: tiers, kills, NEW.",
                            reset_creature);
    vq_menu_register_action(kDebug, "Mark creature NEW",
                            "Testing: show what is known about it as NEW again.", mark_new);
    vq_menu_register_action(kDebug, "Clear all NEW", "Testing: mark everything known as looked at.",
                            clear_all_new);
    vq_menu_register_action(kDebug, "Make all NEW", "Testing: mark everything known as NEW.",
                            make_all_new);
    vq_menu_register_info(kDebug, "Result", kResult, result_text);

    // The extra one is for "All areas", matching the size of s_areas.
    vq_menu_register_dynamic_choice(kBestiary, "Area", "Which creatures to browse.", &s_area,
                                    AREA_MAX + 1, vq_panel_area_count, vq_panel_area_name);
    vq_menu_register_choice(kBestiary, "Show", "All, met only, or not complete.", &s_show, shows,
                            3);
    vq_menu_register_dynamic_choice(kBestiary, "Creature", "Left / right to browse. * = complete.",
                                    &g_vq_panel_creature, VQ_CREATURE_MAX, list_count, list_name);
    vq_menu_register_info(kBestiary, "Info", "HP, defense, where, kills.", info_text);
    vq_menu_register_info(kBestiary, "Elements", "Weak and strong elements.", elements_text);
    vq_menu_register_info(kBestiary, "Drop", "What it drops (odds).", drop_text);
    vq_menu_register_info(kBestiary, "Steal", "What can be stolen (odds).", steal_text);
    vq_menu_register_info(kBestiary, "Next tier", "What Buy unlocks: weaknesses, then loot.",
                          next_tier_text);
    vq_menu_register_action(kBestiary, "Buy next tier",
                            "Spend Junk on the next tier. Kept in every game.", buy_next);
    vq_menu_register_info(kBestiary, "Progress", "Bestiary totals.", progress_text);
    vq_menu_register_info(kBestiary, "Result", kResult, result_text);
}

void vq_collection_reset_row(void)
{
    vq_menu_register_action(kDebug, "Reset collection",
                            "Forget all Bestiary unlocks (the Wardrobe has its own reset).",
                            reset_collection);
}
