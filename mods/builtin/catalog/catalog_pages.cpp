// The catalog's pages of the mods panel: install and remove on the equipped
// gear, the Dismantle and Rebuild pages, and the debug actions. Every
// action speaks through the result line.
#include <stdio.h>
#include <string.h>

#include "mods/builtin/catalog/catalog.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/lifecycle/vq_mod.h"

// Wires the catalog, dismantle, rebuild and debug pages into the panel and turns presses into
// catalog calls. The menu and the callbacks share the static ints below: a choice changes an int,
// and the text callbacks work out their line from it and the equipped record each time they are
// asked. The tick watches side and effect, disarms Install when either changes and moves the slot
// to a fitting place. Actions turn a result number into a sentence for vq_cat_say, and the Result
// line shows it through vq_cat_last_said.
static int s_side;           /* the int of "Item" */
static int s_effect_pos;     /* the int of "Effect" */
static int s_slot;           /* the int of "Slot" */
// -1 means not armed. This is a board position and not an effect code, so it must be dropped when
// the side changes: the same position then belongs to the other side's board.
static int s_armed = -1;     /* the effect position "Install" is armed for */
static int s_seen_side = -1; /* side and effect position of the last tick */
static int s_seen_effect = -1;
static char s_side_label[2][32];
// One buffer serves all positions, so a name returned by effect_name holds only until the next
// call.
static char s_effect_label[40];
static char s_slot_label[VQ_CAT_SLOTS_MAX][32];

static const char *s_no_record[2] = {"NO GUN EQUIPPED", "NO ARMOR EQUIPPED"};

static int side_now(void)
{
    // Whatever the menu's int holds, the result is one of the two sides, so callers can use it as
    // an index.
    return s_side == VQ_CAT_ARMOR ? VQ_CAT_ARMOR : VQ_CAT_GUN;
}

static uint32_t effect_now(void)
{
    // The two boards can differ in length, so a position chosen for one side may lie past the end
    // of the other. Writing the 0 back also corrects the int the menu shares.
    if (s_effect_pos < 0 || s_effect_pos >= vq_cat_board_count(side_now())) s_effect_pos = 0;
    return vq_cat_board_effect(side_now(), s_effect_pos);
}

static int junk_text(char *buf, size_t size)
{
    snprintf(buf, size, "%u", unsigned(vq_catw_junk()));
    return 0;
}

static int result_text(char *buf, size_t size)
{
    snprintf(buf, size, "%s", vq_cat_last_said());
    return 0;
}

/* ---- "Item", "Effect", "Price", "Slot", "Replaces" ---- */

static int side_count(void)
{
    return 2;
}

static const char *side_name(int i)
{
    // The position indexes s_side_label, so it is checked before anything is looked up.
    if (i < 0 || i > 1) return "";
    const uint8_t *r = vq_cat_record(i);
    const char *what = vq_l10n_ui(i == VQ_CAT_ARMOR ? "ARMOR" : "GUN");
    char *label = s_side_label[i];
    if (r == nullptr)
        snprintf(label, sizeof s_side_label[i], "%s: %s", what, vq_l10n_ui("NONE EQUIPPED"));
    else
        snprintf(label, sizeof s_side_label[i], "%s: %s", what, vq_cat_item_name(r[VQ_REC_ITEM]));
    return label;
}

static int effect_count(void)
{
    return vq_cat_board_count(side_now());
}

static int on_equipped(int side, uint32_t code)
{
    const uint8_t *r = vq_cat_record(side);
    // The null test sits in the loop condition, so with nothing equipped the loop never runs and
    // the answer is 0.
    for (int i = 0; r != nullptr && i < vq_cat_mod_count(r); i++)
        if ((r[VQ_REC_TAIL + i] & 0x1F) == code) return 1;
    return 0;
}

// Some bag record of the side carries the effect.
static int in_bag(int side, uint32_t code)
{
    for (int s = 0; s < 50; s++) {
        const uint8_t *r = vq_cat_bag_record(s);
        // Gear of the other side is skipped because effect codes are numbered per side: the same
        // code on a gun and on armor are separate unlocks.
        if (vq_cat_record_type(r) != side) continue;
        for (int i = 0; i < vq_cat_mod_count(r); i++)
            if ((r[VQ_REC_TAIL + i] & 0x1F) == code) return 1;
    }
    return 0;
}

static const char *effect_name(int position)
{
    const int side = side_now();
    const uint32_t code = vq_cat_board_effect(side, position);
    const char *tool = vq_cat_needs_tool(side, code) ? vq_l10n_ui(" +TOOL") : "";
    const char *star = on_equipped(side, code) ? " *" : "";
    // An unlocked effect shows its short name. A locked one shows it only while some bag item of
    // this side carries it, which means it can be had by dismantling; otherwise the row reads "?".
    // The star for the equipped item is added in both named cases.
    if (vq_cat_unlocked(side, code))
        snprintf(s_effect_label, sizeof s_effect_label, "%s%s%s", vq_cat_effect_short(side, code),
                 tool, star);
    else if (vq_game_loaded() && in_bag(side, code))
        snprintf(s_effect_label, sizeof s_effect_label, "%s%s%s%s", vq_cat_effect_short(side, code),
                 vq_l10n_ui(" (locked)"), tool, star);
    else
        snprintf(s_effect_label, sizeof s_effect_label, "?");
    return s_effect_label;
}

static int price_text(char *buf, size_t size)
{
    const int side = side_now();
    const uint32_t code = effect_now();
    // Code 0 leaves the line blank. The other cases follow the same order as effect_name, so the
    // Price line and the Effect row agree on what is unlocked, obtainable or still unknown.
    if (code == 0)
        snprintf(buf, size, "%s", "");
    else if (vq_cat_unlocked(side, code))
        snprintf(buf, size, "%s %d%s", vq_cat_effect_name(side, code),
                 int(vq_cat_price(side, code)),
                 vq_cat_needs_tool(side, code) ? vq_l10n_ui("+TOOL") : "");
    else if (vq_game_loaded() && in_bag(side, code))
        snprintf(buf, size, vq_l10n_ui("%s: DISMANTLE"), vq_cat_effect_name(side, code));
    else
        snprintf(buf, size, "%s", vq_l10n_ui("NOT FOUND YET"));
    return 0;
}

static int slot_count(void)
{
    const int n = vq_cat_slots(side_now());
    // At least one row is reported even without slots, so that slot_name can use row 0 to say why
    // there is nothing to pick.
    return n > 0 ? n : 1;
}

static const char *slot_name(int i)
{
    const int side = side_now();
    const uint8_t *r = vq_cat_record(side);
    if (r == nullptr) return s_no_record[side];
    const int n = vq_cat_mod_count(r);
    // This must come before the range test: with n at 0, row 0 would fail that test and show an
    // empty name instead of the reason.
    if (n == 0) return vq_l10n_ui("NO MOD SLOTS");
    if (i < 0 || i >= n) return "";
    // The game's own effect name is preferred and translated; if there is none, the catalog's name
    // is used. The label counts from 1, so index 0 starts with "1".
    const char *name = vq_mod_effect_name(side == VQ_CAT_ARMOR, r[VQ_REC_TAIL + i] & 0x1F);
    snprintf(s_slot_label[i], sizeof s_slot_label[i], "%d %s", i + 1,
             name != nullptr ? vq_l10n_ui(name)
                             : vq_cat_effect_name(side, r[VQ_REC_TAIL + i] & 0x1F));
    return s_slot_label[i];
}

static int replaces_text(char *buf, size_t size)
{
    const int side = side_now();
    const int n = vq_cat_slots(side);
    // s_slot may still hold a position from another item with more slots, so it is checked against
    // the present count before the slot is read.
    if (vq_cat_record(side) == nullptr || n == 0 || s_slot < 0 || s_slot >= n) {
        snprintf(buf, size, "-");
        return 0;
    }
    const uint32_t code = effect_now();
    // Tested first because vq_cat_replaces leaves out an effect equal to the new one; the count
    // could then be 0 and the line would call a filled slot empty.
    if (vq_cat_slot_effect(side, s_slot) == code) {
        snprintf(buf, size, "%s", vq_l10n_ui("ALREADY THERE"));
        return 0;
    }
    // Room for the slot's own effect and one group member from another slot. The size is passed as
    // max, so the list can't run past it.
    uint32_t out[2];
    const int count = vq_cat_replaces(side, s_slot, code, out, 2);
    if (count == 0)
        snprintf(buf, size, "%s", vq_l10n_ui("NOTHING (EMPTY SLOT)"));
    else if (count == 1)
        snprintf(buf, size, "%s", vq_cat_effect_name(side, out[0]));
    else
        snprintf(buf, size, "%s, %s", vq_cat_effect_name(side, out[0]),
                 vq_cat_effect_name(side, out[1]));
    return 0;
}

/* ---- the tick: a new side or effect disarms and moves the slot ---- */

static void vq_grid_tick(void)
{
    const int side = side_now();
    // Work is done only on a change. A slot the player then picks by hand stays put until the side
    // or effect changes again.
    if (side == s_seen_side && s_effect_pos == s_seen_effect) return;
    s_seen_side = side;
    s_seen_effect = s_effect_pos;
    // Disarming comes before the early return below, so a changed choice needs two presses again
    // even when no game or record is there.
    s_armed = -1;
    const uint8_t *r = vq_cat_record(side);
    if (!vq_game_loaded() || r == nullptr) return;
    const int n = vq_cat_mod_count(r);
    const int g = vq_mod_effect_group(side == VQ_CAT_ARMOR, int(effect_now()));
    // A slot that already holds an effect of the same group is the first choice, since an install
    // would empty it anyway. Choosing it means no second mod is lost.
    if (g != 0)
        for (int i = 0; i < n; i++)
            if ((r[VQ_REC_TAIL + i] & 0x1F) != 0 && (r[VQ_REC_TAIL + i] >> 5) == g) {
                s_slot = i;
                return;
            }
    if (s_slot < 0 || s_slot >= n) s_slot = 0;
    // The slot moves only if it is occupied, and then to the first empty one. With mods in slots 0
    // and 1 of four and s_slot at 0, it ends at 2. If all are full it stays where it was.
    if (n > 0 && (r[VQ_REC_TAIL + s_slot] & 0x1F) != 0)
        for (int i = 0; i < n; i++)
            if ((r[VQ_REC_TAIL + i] & 0x1F) == 0) {
                s_slot = i;
                break;
            }
}

/* ---- "Install" and "Remove" ---- */

static const char *equip_first(int side)
{
    return vq_l10n_ui(side == VQ_CAT_ARMOR ? "Equip armor first" : "Equip a gun first");
}

static void vq_install(void)
{
    const int side = side_now();
    const uint32_t code = effect_now();
    const uint8_t *r = vq_cat_record(side);
    // Price and balance are read before the install, because a successful one spends Junk. The
    // message then shows what was charged, or for result 8 what was there at the time.
    const uint32_t price = vq_cat_price(side, code);
    const uint32_t balance = vq_catw_junk();
    const int result = vq_cat_install(side, uint32_t(s_slot), code, 0);
    char text[128];
    switch (result) {
    // Without a record the install returns 3, so r can be read here.
    case 0:
        // The translated text is itself the format string, so a translation has to keep the same
        // placeholders in the same order.
        snprintf(text, sizeof text, vq_l10n_ui("%s: installed %s (-%u Junk%s)%s"),
                 vq_cat_item_name(r[VQ_REC_ITEM]), vq_cat_effect_name(side, code), unsigned(price),
                 vq_cat_needs_tool(side, code) ? vq_l10n_ui(", Tool") : "",
                 vq_cat_is_bag_mod(side, code) ? vq_l10n_ui(". Re-equip to grow the bag") : "");
        break;
    case 3:
        snprintf(text, sizeof text, "%s", equip_first(side));
        break;
    case 4:
        snprintf(text, sizeof text, "%s", vq_l10n_ui("This item has no mod slots"));
        break;
    case 5:
        snprintf(text, sizeof text, "%s", vq_l10n_ui("Locked: dismantle an item with this effect"));
        break;
    case 6:
        snprintf(text, sizeof text, "%s", vq_l10n_ui("Already installed there"));
        break;
    case 7:
        snprintf(text, sizeof text, "%s", vq_l10n_ui("Bag mods can't be replaced here"));
        break;
    case 8:
        snprintf(text, sizeof text, vq_l10n_ui("Need %u Junk (have %u)"), unsigned(price),
                 unsigned(balance));
        break;
    case 9:
        snprintf(text, sizeof text, "%s", vq_l10n_ui("Needs a Tool (or a Tool Kit)"));
        break;
    // Results 1 and 2, no game loaded and economy off, end here.
    default:
        snprintf(text, sizeof text, "%s", vq_l10n_ui("Can't install now"));
        break;
    }
    vq_cat_say(text);
}

static void vq_install_press(void)
{
    if (!vq_cat_ready()) return;
    const int side = side_now();
    const uint32_t code = effect_now();
    // Only an unlocked effect is armed on the first press. A locked one goes straight to
    // vq_install, so its refusal appears at once and not after a pointless confirmation.
    if (vq_cat_unlocked(side, code) && s_armed != s_effect_pos) {
        s_armed = s_effect_pos;
        char text[96];
        // The slot is shown counting from 1, as in the Slot row: s_slot 2 reads "Slot 3".
        snprintf(text, sizeof text, vq_l10n_ui("Slot %d, %d Junk%s: press again"), s_slot + 1,
                 int(vq_cat_price(side, code)),
                 vq_cat_needs_tool(side, code) ? vq_l10n_ui(" + Tool") : "");
        vq_cat_say(text);
        return;
    }
    // Disarmed before the attempt, so whether it succeeds or is refused, the next install of an
    // unlocked effect asks again.
    s_armed = -1;
    vq_install();
}

static void vq_remove(void)
{
    if (!vq_cat_ready()) return;
    const int side = side_now();
    const uint8_t *r = vq_cat_record(side);
    // Remembered before the removal, since the slot byte is 0 afterwards and the message needs the
    // effect's name.
    const uint32_t was = vq_cat_slot_effect(side, s_slot);
    char text[128];
    switch (vq_cat_remove(side, s_slot, 0)) {
    case 0:
        snprintf(text, sizeof text, vq_l10n_ui("%s: removed %s (stays unlocked)"),
                 vq_cat_item_name(r[VQ_REC_ITEM]), vq_cat_effect_name(side, was));
        break;
    case 3:
        snprintf(text, sizeof text, "%s", equip_first(side));
        break;
    case 7:
        snprintf(text, sizeof text, "%s", vq_l10n_ui("Bag mods can't be removed here"));
        break;
    case 10:
        snprintf(text, sizeof text, "%s", vq_l10n_ui("That slot is empty"));
        break;
    // Other refusals, such as no game loaded or a slot out of range, say nothing and leave the
    // previous result line standing.
    default:
        return;
    }
    vq_cat_say(text);
}

/* ---- debug actions ---- */

static void unlock_all(void)
{
    VqCatalogState *s = vq_catalog_state();
    // Bit n of a side's mask stands for effect code n, so code 9 sets 1 << 9 = 512. The bits are
    // ORed in, and effects already unlocked stay.
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < vq_cat_board_count(side); i++)
            s->unlocked[side] |= 1u << vq_cat_board_effect(side, i);
    vq_cat_say("Mod Catalog: all effects unlocked");
}

static void clear_catalog(void)
{
    // The unlock masks and the rebuild list live in one state, so one memset empties both and sets
    // the rebuild count to 0.
    memset(vq_catalog_state(), 0, sizeof(VqCatalogState));
    vq_cat_say("Mod Catalog and Rebuild list cleared");
}

static void give_test(uint32_t item, uint32_t slots, int16_t plus, const uint8_t mods[4],
                      const char *done)
{
    if (!vq_game_loaded()) {
        vq_cat_say(vq_l10n_ui("Load a game first"));
        return;
    }
    // Only the first of the three bonuses is set; the others stay 0.
    const int16_t bonus[3] = {plus, 0, 0};
    // No else is needed: when vq_create_item refuses, it has already said why.
    if (vq_create_item(item, slots, bonus, mods, 4)) vq_cat_say(done);
}

static void give_test_gun(void)
{
    // Raw mod bytes, copied unchanged into the record, so the group bits must already be in them.
    // give_test passes a count of 4, which this array has to match.
    static const uint8_t kMods[4] = {34, 9, 116, 145};
    give_test(69, 6, 5, kMods, "Test gun added: M9 +5 with 4 mods");
}

static void give_test_armor(void)
{
    static const uint8_t kMods[4] = {1, 6, 168, 11};
    give_test(151, 4, 0, kMods, "Test armor added: N Protector with 4 mods");
}

/* ---- registration ---- */

void vq_catalog_pages_register(void)
{
    static const char *const kResult = "What the last action did.";
    static const char *const kJunk = "Junk you have now.";
    // The page variable is reassigned before each block below, so a row belongs to whichever page
    // was set last.
    const char *page = "Economy/Mod Catalog";
    vq_menu_register_info(page, "Your Junk", kJunk, junk_text);
    vq_menu_register_dynamic_choice(page, "Item",
                                    "Work on your equipped gun or your equipped armor.", &s_side, 2,
                                    side_count, side_name);
    vq_menu_register_dynamic_choice(
        page, "Effect", "Locked: dismantle gear with it to unlock. * = already on the item.",
        &s_effect_pos, 24, effect_count, effect_name);
    vq_menu_register_info(page, "Price", "The effect's full name and what installing it costs.",
                          price_text);
    vq_menu_register_dynamic_choice(page, "Slot", "The mod slot to fill or clear.", &s_slot, 10,
                                    slot_count, slot_name);
    vq_menu_register_info(page, "Replaces", "What installing takes out of the item.",
                          replaces_text);
    vq_menu_register_action(page, "Install", "Press twice: put the effect in the slot.",
                            vq_install_press);
    vq_menu_register_action(page, "Remove", "Empty the slot. The effect stays unlocked.",
                            vq_remove);
    vq_menu_register_info(page, "Result", kResult, result_text);

    page = "Economy/Dismantle";
    vq_menu_register_info(page, "Your Junk", kJunk, junk_text);
    // The choice int is owned by the dismantling code and only its address is handed to the menu,
    // so the rows and the action there work on the same pick.
    vq_menu_register_dynamic_choice(page, "Item", "A gun or armor you aren't wearing.",
                                    vq_dismantle_choice(), 50, vq_dismantle_list_count,
                                    vq_dismantle_list_name);
    vq_menu_register_info(page, "Gives", "Junk and new Mod Catalog effects for this item.",
                          vq_gives_text);
    vq_menu_register_action(page, "Dismantle", "Press twice. Its effects go to the Mod Catalog.",
                            vq_dismantle_run);
    vq_menu_register_info(page, "Result", kResult, result_text);

    page = "Economy/Rebuild";
    vq_menu_register_info(page, "Your Junk", kJunk, junk_text);
    // The int behind this choice lives in catalog_rebuild.cpp, where vq_cost_text and
    // vq_rebuild_run read it too. Cost and Rebuild therefore always refer to the entry shown here.
    vq_menu_register_dynamic_choice(page, "Item", "Dismantled gear, newest first.",
                                    vq_rebuild_choice(), 30, vq_rebuild_list_count,
                                    vq_rebuild_list_name);
    vq_menu_register_info(page, "Cost", "Price to rebuild this item.", vq_cost_text);
    vq_menu_register_action(page, "Rebuild", "Buy it back, with empty mod slots.", vq_rebuild_run);
    vq_menu_register_info(page, "Result", kResult, result_text);

    page = "Debug/Mod Catalog";
    vq_menu_register_action(page, "Unlock all effects", "Debug: fill the Mod Catalog.", unlock_all);
    vq_menu_register_action(page, "Clear catalog", "Debug: empty the Catalog and Rebuild list.",
                            clear_catalog);
    vq_menu_register_action(page, "Give test gun", "Debug: M9 +5, ROF3 Heat 3Cmd Steal.",
                            give_test_gun);
    vq_menu_register_action(page, "Give test armor", "Debug: N Protector, 4 armor mods.",
                            give_test_armor);
    // Without this tick Install would stay armed after a change of side or effect, and the slot
    // would no longer follow the choice.
    vq_menu_register_tick(vq_grid_tick);
}
