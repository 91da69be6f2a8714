// The shops mod on the real host and inventory: Requisition prices,
// refusals and purchases, the panel page's press-twice purchase, Mod Permit
// slots, the junk refund, the rewrite of Diraz's choice list, Wexler's
// supplies menu and the Workshop.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/dialogue.h"
#include "game/render/draw2d.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_threads.h"
#include "mods/builtin/catalog/catalog.h"
#include "mods/builtin/phone/phone.h"
#include "mods/builtin/shops/shops.h"
#include "mods/builtin/shops/shops_workshop.h"
#include "mods/builtin/stacks/stacks_model.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/services/vq_service.h"
#include "support/draw2d_support.h"
#include "support/field_game.h"
#include "support/wallet_reset.h"
#include "tests/gameplay/support/item_pack.h"

#include <vq/bytes_le.h>

namespace
{

// Ends in a slash because row_of and the tests join it straight to a row's label: the prefix plus
// "Goods" is the full path that the row lookup expects.
constexpr const char *kReq = "VI Zevovudadiri/Economy/Requisition/";
constexpr const char *kTuning = "VI Zevovudadiri/Debug/Loot tuning/";

// Game letters written out by hand: digits 0-9, A-Z 16-41, a-z 48-73, the
// blank 15, ',' 75, '/' 76; '|' stands for the new line 0xF7.
std::vector<uint8_t> Letters(const std::string &s)
{
    // "Ab" gives 16, 49. A character outside the listed ranges, such as a full stop, turns into
    // the blank 15, so texts that need the dot push 47 by hand. No 0xFF is added either: callers
    // that want a finished text append it themselves.
    std::vector<uint8_t> out;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            out.push_back(uint8_t(c - '0'));
        else if (c >= 'A' && c <= 'Z')
            out.push_back(uint8_t(16 + c - 'A'));
        else if (c >= 'a' && c <= 'z')
            out.push_back(uint8_t(48 + c - 'a'));
        else if (c == ',')
            out.push_back(75);
        else if (c == '/')
            out.push_back(76);
        else if (c == '|')
            out.push_back(0xF7);
        else
            out.push_back(15);
    }
    return out;
}

// A choice list: a head line, then the answers after 0xFB 0x09 n.
std::vector<uint8_t> ChoiceText(const std::string &head, const std::vector<std::string> &answers,
                                int count = -1)
{
    // With the head "Q" and the answers "Yes" and "No" the bytes are 32, F7, FB 09 02, 40 52 66,
    // F7, 29 62, FF. The new line stands between answers and not after the last one, so the number
    // of text lines is the number of answers plus one for the head.
    std::vector<uint8_t> t = Letters(head);
    t.push_back(0xF7);
    t.insert(t.end(), {0xFB, 0x09, uint8_t(count >= 0 ? count : int(answers.size()))});
    for (size_t i = 0; i < answers.size(); i++) {
        if (i > 0) t.push_back(0xF7);
        const std::vector<uint8_t> a = Letters(answers[i]);
        t.insert(t.end(), a.begin(), a.end());
    }
    t.push_back(0xFF);
    return t;
}

std::vector<uint8_t> UpToEnd(const uint8_t *t)
{
    // The end byte 0xFF is copied too, so the result compares equal to a whole ChoiceText. The
    // limit of 800 bytes ends the loop on a text that lost its end byte, and the comparison then
    // fails with the bytes in view.
    std::vector<uint8_t> out;
    for (size_t i = 0; i < 800; i++) {
        out.push_back(t[i]);
        if (t[i] == 0xFF) break;
    }
    return out;
}

// Fixture for the shop tests. Prices, wallet, catalog, permits and script variables live in
// globals that outlast a test, so SetUp puts them into a known state and TearDown undoes that. Ezu
// starts with a Club because bullets turn free when no weapon is usable, which would upset the
// ordinary price checks.
class Shops : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        MenuWidget_InitPool();
        // Bullets x15/x30 are ammunition of class 0 here, 63 the Club.
        std::vector<invtest::Item> items = invtest::DefaultItems();
        // Kind 8 is what the spare Club test reads back from the handed-out record, and the
        // default pack is changed here to agree with it.
        for (invtest::Item &it : items)
            if (it.id == 63) it.kind = 8;
        items.push_back({2, 16, 0, 0, 15});
        items.push_back({3, 16, 0, 0, 30});
        ASSERT_TRUE(invtest::LoadItems(items));
        ResetWallet();
        *vq_catalog_state() = VqCatalogState{};
        // Variable 48 carries the Junk handed to Diraz and variable 80 moves the price of Revive.
        // Tests write both directly, so the values from before the test are kept here.
        saved_var48_ = g_ScriptVariableBank[48];
        saved_var80_ = g_ScriptVariableBank[80];
        memset(g_InventoryItemWorkspace, 0, sizeof g_InventoryItemWorkspace);
        vq_set_tools_bought(0);
        // The values are stored in the order of kTuningRows, and TearDown walks the same array
        // with a running index. A row added to the array is saved and restored with no other
        // change.
        for (const char *label : kTuningRows)
            saved_tuning_.push_back(*row_of(kTuning, label)->value);
        give_weapon();
    }
    void TearDown() override
    {
        // A yes/no box, an open mode and the services list take one cancel each, three at the
        // deepest. The bound of four leaves one spare and keeps a Workshop that ignores cancel
        // from hanging the run.
        for (int i = 0; i < 4 && W().open; i++) // the Workshop closes from any mode
            offer(MENU_EVENT_CANCEL);
        // Comes after the cancels above, since offer walks the live nodes of this pool to reach
        // the Workshop's handlers.
        MenuWidget_InitPool();
        Menu_ClearCommandResult();
        // The boxes are emptied before the hook runs, so that it finds its box gone. A box still
        // on show would keep a pointer into the text that the Diraz fixture owns, which dies with
        // the fixture.
        memset(g_TextboxEntries, 0, sizeof g_TextboxEntries);
        vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr); // the rewrite lets go of its box
        vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);     // drops a pending confirmation
        size_t i = 0;
        for (const char *label : kTuningRows)
            *row_of(kTuning, label)->value = saved_tuning_[i++];
        *row_of(kReq, "Goods")->value = 0;
        g_vq_refund_on = 0;
        g_ScriptVariableBank[48] = saved_var48_;
        g_ScriptVariableBank[80] = saved_var80_;
        g_FieldPadPressed = 0;
        g_DialogueChoiceCursor = 0;
        memset(g_vq_stack_counts, 0, sizeof g_vq_stack_counts);
        memset(g_InventoryItemWorkspace, 0, sizeof g_InventoryItemWorkspace);
        vq_set_tools_bought(0);
        *vq_catalog_state() = VqCatalogState{};
        ResetWallet();
        // SetUp changed the item pack and WorkshopDrawing loads another one with glyphs, so the
        // plain pack goes back for whichever test runs next.
        ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems()));
        FieldGame::TearDown();
    }

    static VqWorkshop &W() { return g_vq_workshop; }
    /// Offers menu events to the focused widget and up its parents, as the
    /// game's menu input does.
    static void offer(uint32_t events)
    {
        // The first handler that returns non-zero takes the event and the walk stops there.
        // Returning at once matters: that handler may have closed its screen, and n->parent must
        // not be read afterwards.
        for (MenuWidgetNode *n = MenuWidget_GetCurrentNode(); n != nullptr; n = n->parent)
            if (n->step != nullptr && n->step(n, events)) return;
    }

    static constexpr const char *kTuningRows[] = {"Shop price %", "Tool price start",
                                                  "Tool price step", "Tool price cap"};
    static VqSettingsRow *row_of(const char *page, const char *label)
    {
        // Reports a wrong label together with its full path, which names the row better than a
        // failure at the place of use would.
        VqSettingsRow *r = row((std::string(page) + label).c_str());
        EXPECT_NE(r, nullptr) << page << label;
        return r;
    }
    // Writes the balance straight into the loot record, without going through a purchase or a
    // reward, so a test can start from an exact amount.
    static void set_junk(uint32_t v) { vq_loot_record()->balance = v; }
    static uint32_t junk() { return vq_loot_record()->balance; }

    /// Equipment record n in bag slot `slot`.
    static uint8_t *gear(int n, int slot, int item, int kind, int capacity = 0, int count = 0,
                         int loaded = 0)
    {
        // All 32 bytes are cleared first, so stats, bonuses and slots of an earlier case cannot
        // leak into the next. The bag then holds ITEM_ID_RECORD + n in place of a plain item
        // number. The returned pointer is the live record, so a test can read through it what a
        // later call changed.
        uint8_t *r = Inv_RecordData(n);
        memset(r, 0, 32);
        r[ITEM_ICON] = 1;
        r[ITEM_TAIL_CAPACITY] = uint8_t(capacity);
        r[ITEM_BASE_ID] = uint8_t(item);
        r[ITEM_KIND] = uint8_t(kind);
        vq::WriteU16(r + ITEM_AMMO, uint16_t(loaded));
        r[ITEM_TAIL_COUNT] = uint8_t(count);
        set_bag(slot, ITEM_ID_RECORD + n);
        return r;
    }
    /// A Club in the last bag slot: Ezu can fight.
    static void give_weapon() { gear(127, 19, 71, 8); }
    // Undoes both halves of gear: the bag slot no longer refers to record 127, and the zero icon
    // byte takes away the mark that gear sets on a record in use.
    static void take_weapon() { set_bag(19, 0), Inv_RecordData(127)[ITEM_ICON] = 0; }
    /// Ammunition pool c: count and base capacity.
    static void set_pool(int c, int count, int capacity)
    {
        // The pool records are 32 bytes each and start at byte 200 of the workspace. Capacity is
        // split: byte 9 holds up to 255 and the word at 18 holds the rest, so 999 is stored as 255
        // and 744, while 30 is stored as 30 and 0.
        uint8_t *r = g_InventoryItemWorkspace + 200 + 32 * c;
        vq::WriteU16(r + 10, uint16_t(count));
        r[9] = uint8_t(capacity > 255 ? 255 : capacity);
        vq::WriteU16(r + 18, uint16_t(capacity > 255 ? capacity - 255 : 0));
    }
    static int pool(int c) { return vq::ReadU16(g_InventoryItemWorkspace + 200 + 32 * c + 10); }
    static std::string buy(uint32_t code)
    {
        // The message is the result that tests compare, for a purchase as well as for a refusal.
        // It starts empty, so a call that wrote nothing gives an empty string and not leftover
        // bytes.
        char text[96] = "";
        vq_shop_buy(code, text, sizeof text);
        return text;
    }

  private:
    uint32_t saved_var48_ = 0, saved_var80_ = 0;
    std::vector<int> saved_tuning_;
};

TEST_F(Shops, ToolPricesClimbToTheirCapAndTheCountStopsAt65535)
{
    // Enough for the whole run: the eight prices below add up to 590, so no purchase can fail for
    // want of Junk.
    set_junk(99999);
    std::vector<uint32_t> prices;
    for (int i = 0; i < 8; i++) {
        prices.push_back(vq_shop_price(22));
        ASSERT_EQ(buy(22).rfind("Bought Tool", 0), 0u) << "Tool " << i;
        // The bought Tool and its stacked copies are removed each round. Otherwise a full stack or
        // bag could refuse a later purchase, and the test would measure that limit instead of the
        // price.
        set_bag(0, 0), set_bag(1, 0);
        memset(g_vq_stack_counts, 0, sizeof g_vq_stack_counts);
    }
    // The price is 40 plus 10 for each Tool already bought, held at 100. The seventh reaches 100
    // by itself; the eighth would be 110 and is capped.
    EXPECT_EQ(prices, (std::vector<uint32_t>{40, 50, 60, 70, 80, 90, 100, 100}));
    EXPECT_EQ(vq_get_tools_bought(), 8);
    ASSERT_EQ(vq_set_tools_bought(65535), 1);
    EXPECT_EQ(vq_set_tools_bought(65536), 0) << "refused";
    EXPECT_EQ(vq_get_tools_bought(), 65535) << "a refused value keeps the old one";
    // One more purchase at the highest count still succeeds, and the counter stays put. If it
    // wrapped to 0, the price would fall back to 40.
    ASSERT_EQ(buy(22).rfind("Bought Tool", 0), 0u);
    EXPECT_EQ(vq_get_tools_bought(), 65535);
}

TEST_F(Shops, PricesFollowTheirRows)
{
    // The percentage rounds to the nearest whole Junk by adding 50 before dividing by 100. Cure-P
    // costs 5: at 100 % that is 550 / 100 = 5, at 10 % it is 100 / 100 = 1. Medicine 4 costs 80,
    // so 150 % gives 12050 / 100 = 120. Revive goes up once variable 80 is above 65536, not at it.
    // A price of 0 answers a code that is not on sale.
    struct Case {
        const char *name;
        int shop_percent;
        uint32_t var80, code, want;
    } cases[] = {
        {"Cure-P at 100 %", 100, 0, 13, 5},
        {"Cure-P at 10 %: 5 x 10 + 50 = 100", 10, 0, 13, 1},
        {"Medicine 4 at 150 %", 150, 0, 9, 120},
        {"Revive, variable 80 at 65536", 100, 65536, 18, 300},
        {"Revive, variable 80 at 65537", 100, 65537, 18, 500},
        {"Bargain mod", 100, 0, 0xF000, 125},
        {"no goods", 100, 0, 4, 0},
    };
    for (const Case &c : cases) {
        *row_of(kTuning, "Shop price %")->value = c.shop_percent;
        g_ScriptVariableBank[80] = c.var80;
        EXPECT_EQ(vq_shop_price(c.code), c.want) << c.name;
    }
}

TEST_F(Shops, TheListDropsToolsWithAToolKitAndEffectsOnceUnlocked)
{
    // Rows 0 to 13 are other goods, row 14 is the Tool and rows 15 to 18 are the effects 0xF000 to
    // 0xF003, 19 in all.
    EXPECT_EQ(vq_shop_count(), 19);
    EXPECT_EQ(vq_shop_item(14), 22u);
    EXPECT_EQ(vq_shop_item(15), 0xF000u);
    set_storage(3, 53);
    // Effect code 0xF000 + n belongs to armor number 17 + n, so unlocking 18 removes 0xF001.
    // Together with the Tool Kit in storage that takes two rows out, and the goods behind them
    // move up.
    vq_catalog_unlock_armor(18);
    EXPECT_EQ(vq_shop_count(), 17);
    EXPECT_EQ(vq_shop_item(14), 0xF000u) << "the Tool row is gone";
    EXPECT_EQ(vq_shop_item(15), 0xF002u) << "Scavenger mod is unlocked";
    // Index 17 is one past the shortened list. Out of range on either side answers 0, which is no
    // goods code.
    EXPECT_EQ(vq_shop_item(17), 0u);
    EXPECT_EQ(vq_shop_item(-1), 0u);
    EXPECT_STREQ(vq_shop_blocked(22), "A Tool Kit already covers Tools");
}

TEST_F(Shops, RefusalsComeInTheirOrder)
{
    // Ten Junk pays for Medicine 1 at 6 and Bullets x15 at 5 but not for Medicine 4 at 80, so one
    // balance serves the accepted cases as well as the one that is too dear.
    set_junk(10);
    // A want of nullptr means that nothing stands in the way, and EXPECT_STREQ accepts it only
    // against another null. The full bag comes from 19 filled slots plus the Club in slot 19.
    // Bullets need a bag slot just for their pool's item, so with item 512 already in the bag a
    // full bag does not refuse them.
    struct Case {
        const char *name;
        std::function<void()> setup;
        uint32_t code;
        const char *want;
    } cases[] = {
        {"ready", [] {}, 6, nullptr},
        {"in battle", [] { in_battle(true); }, 6,
         "Use Requisition in the field, outside battle and game menus"},
        {"at the counter in a menu", [] { in_battle(true), vq_shop_at_counter(1); }, 6, nullptr},
        {"economy off", [] { g_vq_loot_enabled = 0; }, 6, "Junk economy is off"},
        {"no such goods", [] {}, 4, "No such goods"},
        {"too dear", [] {}, 9, "Not enough Junk"},
        {"bag full", [] { fill_bag(19); }, 6, "Bag full"},
        {"ammo full", [] { set_pool(0, 30, 30); }, 2, "Ammo is full"},
        {"ammo with a full bag and no pool item", [] { fill_bag(19); }, 2, "Bag full"},
        {"ammo with a full bag and its pool item", [] { fill_bag(19), set_bag(4, 512); }, 2,
         nullptr},
        {"an unlocked effect", [] { vq_catalog_unlock_armor(20); }, 0xF003, "Already unlocked"},
    };
    for (const Case &c : cases) {
        // An empty pool with room for 999 is set before the case's own setup, so that "Ammo is
        // full" can come only from the case that fills it.
        set_pool(0, 0, 999);
        c.setup();
        const char *why = vq_shop_blocked(c.code);
        EXPECT_STREQ(why, c.want) << c.name;
        // The reason is compared before anything is put back. The lines from here undo whatever a
        // setup may have touched, whether this case touched it or not, so the order of the cases
        // does not matter.
        in_battle(false);
        vq_shop_at_counter(0);
        g_vq_loot_enabled = 1;
        fill_bag(19, 0);
        *vq_catalog_state() = VqCatalogState{};
    }
}

TEST_F(Shops, AmmunitionFillsItsPoolUpToTheCapacity)
{
    set_junk(100);
    // Only 4 of the 30 rounds fit: 995 + 30 would be 1025, and the pool stops at 999. The full
    // price of 9 is paid all the same, which leaves 91 of the 100 Junk.
    set_pool(0, 995, 999);
    ASSERT_EQ(buy(3), "Bought Bullets x30: 9 Junk");
    EXPECT_EQ(pool(0), 999);
    EXPECT_EQ(bag(0), 512) << "the pool's item went into the bag";
    EXPECT_EQ(junk(), 91u);
}

TEST_F(Shops, WithoutAUsableWeaponTheFirstBulletsAreFreeAndAClubIsHandedOut)
{
    take_weapon();
    // Kind 1 with no loaded rounds. The gun alone does not count as a usable weapon; it needs
    // rounds in itself or in its pool, and so the price of bullets drops to 0 here.
    gear(5, 2, 68, 1); // a gun without rounds, its pool empty
    set_pool(0, 0, 999);
    set_junk(0);
    EXPECT_EQ(vq_shop_rescue_needed(), 1);
    EXPECT_EQ(vq_shop_price(2), 0u);
    mark_play();
    EXPECT_EQ(buy(2), "Bought Bullets x15: 0 Junk");
    EXPECT_EQ(pool(0), 15);
    EXPECT_EQ(vq_shop_rescue_needed(), 0) << "the gun has rounds now";
    EXPECT_NE(play_since().find("buy item=Bullets x15 price=0"), std::string::npos);

    // The rounds are taken away again, which brings back the state in which Ezu cannot fight.
    // Without this the spare Club would be refused at once.
    set_pool(0, 0, 999);
    char text[96];
    ASSERT_EQ(vq_shop_spare_club(text, sizeof text), 1) << text;
    EXPECT_STREQ(text, "Spare Club issued");
    const int club = bag(1); // slot 0 holds the pool's item
    ASSERT_TRUE(Inv_IsRecordId(club));
    EXPECT_EQ(Inv_RecordData(club - ITEM_ID_RECORD)[ITEM_KIND], 8);
    // The second request fails because the first Club is in the bag. The call returns 0 but still
    // writes its reason into the text.
    EXPECT_EQ(vq_shop_spare_club(text, sizeof text), 0);
    EXPECT_STREQ(text, "Ezu can still fight: no spare Club");
}

TEST_F(Shops, AnEffectUnlockedMeanwhileIsRefusedAndTheJunkStays)
{
    set_junk(500);
    // The goods were free to buy at this check. The purchase has to check again by itself, because
    // the unlock on the next line comes between the two.
    ASSERT_EQ(vq_shop_blocked(0xF001), nullptr);
    vq_catalog_unlock_armor(18);
    EXPECT_EQ(buy(0xF001), "Already unlocked");
    EXPECT_EQ(junk(), 500u);
    // The neighbouring effect is still for sale and unlocks armor 17. Taking its 125 from the
    // untouched 500 leaves 375.
    EXPECT_EQ(buy(0xF000), "Bought Bargain mod: 125 Junk");
    EXPECT_EQ(vq_catalog_armor_unlocked(17), 1);
    EXPECT_EQ(junk(), 375u);
}

TEST_F(Shops, BuyOnThePanelTakesTwoPressesAndAThirdArmsAgain)
{
    set_junk(100);
    VqSettingsRow *goods = row_of(kReq, "Goods");
    row_text((std::string(kReq) + "Goods").c_str());
    *goods->value = 0; // Medicine 1
    VqSettingsRow *buy_row = row_of(kReq, "Buy");
    const std::string result = std::string(kReq) + "Result";
    // The first press only arms the purchase and names goods and price; the bag stays empty until
    // a second press finds the same offer still armed.
    vq_menu_row_accept(buy_row);
    EXPECT_EQ(row_text(result.c_str()), "Press Buy again: Medicine 1 for 6 Junk");
    EXPECT_EQ(bag(0), 0);
    vq_menu_row_accept(buy_row);
    EXPECT_EQ(row_text(result.c_str()), "Bought Medicine 1: 6 Junk");
    EXPECT_EQ(bag(0), 6);
    vq_menu_row_accept(buy_row);
    EXPECT_EQ(row_text(result.c_str()), "Press Buy again: Medicine 1 for 6 Junk");
    // A price change between the presses arms anew; so does a game frame.
    *row_of(kTuning, "Shop price %")->value = 200;
    // The third press had armed at 6 Junk. At 200 % the offer costs 12, so this press does not buy
    // at a price that was never announced; it arms again with the new one.
    vq_menu_row_accept(buy_row);
    EXPECT_EQ(row_text(result.c_str()), "Press Buy again: Medicine 1 for 12 Junk");
    vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
    vq_menu_row_accept(buy_row);
    EXPECT_EQ(row_text(result.c_str()), "Press Buy again: Medicine 1 for 12 Junk");
    // Five presses made one purchase: 100 - 6 = 94.
    EXPECT_EQ(junk(), 94u);
}

TEST_F(Shops, PermitsAddSlotsUpToTenAndSpendOneCopy)
{
    // The slot limit is the smaller of the gear's capacity and 10. extra_copies counts the permits
    // stacked on top of the one in the bag, so a stack of 3 is one bag item and 2 extras. Spending
    // one takes an extra first, and the bag slot empties only when there are none.
    struct Case {
        const char *name;
        int capacity, count, permits_in_bag, extra_copies;
        const char *want;
        int slots_after, permit_slot_after, copies_after;
    } cases[] = {
        {"capacity 12 stops at 10", 12, 10, 1, 0, "It has all its slots", 10, 55, 0},
        {"capacity 12 takes the tenth", 12, 9, 1, 0, "Slot added, now 10", 10, 0, 0},
        {"capacity 0 never", 0, 0, 1, 0, "It has all its slots", 0, 55, 0},
        {"a stack of 3 leaves 2", 4, 1, 1, 2, "Slot added, now 2", 2, 55, 1},
        {"no permit", 4, 1, 0, 0, "No Mod Permit", 1, 0, 0},
    };
    for (const Case &c : cases) {
        // r points at the live record, so the slot count read further down is what the permit call
        // wrote.
        uint8_t *r = gear(3, 0, 68, 1, c.capacity, c.count);
        set_bag(7, c.permits_in_bag ? 55 : 0);
        g_vq_stack_counts[0][55] = uint8_t(c.extra_copies);
        char text[64] = "";
        vq_permit_add_slot(0, text, sizeof text);
        EXPECT_STREQ(text, c.want) << c.name;
        EXPECT_EQ(r[ITEM_TAIL_COUNT], c.slots_after) << c.name;
        EXPECT_EQ(bag(7), c.permit_slot_after) << c.name;
        EXPECT_EQ(g_vq_stack_counts[0][55], c.copies_after) << c.name;
    }
    // Beyond the bag limit a permit still counts before one in storage.
    set_bag(7, 0);
    // The last case left no extra copies, so the permit spent here has to come out of a slot. Bag
    // slot 30 empties and the one in storage stays.
    set_bag(30, 55);
    set_storage(0, 55);
    gear(3, 0, 150, 9, 4, 0);
    char text[64];
    ASSERT_EQ(vq_permit_add_slot(0, text, sizeof text), 1);
    EXPECT_EQ(bag(30), 0);
    EXPECT_EQ(storage(0), 55);
    // Nothing was put into slot 12, and an empty slot gets the same refusal as an item of the
    // wrong kind.
    EXPECT_STREQ(vq_permit_blocked(12), "Not a gun or armor");
    int list[50];
    // Kinds 8 and 9 both qualify: the armor in slot 0 and the Club in slot 19, although the Club
    // takes no rounds.
    EXPECT_EQ(vq_permit_gear(list), 2) << "the armor and the Club";
}

TEST_F(Shops, AFailedCraftIsRefundedOnlyAfterAFallOf300WithANewBadRoll)
{
    // The Junk economy is switched off to show that the refund depends on its own switch.
    g_vq_loot_enabled = 0;
    g_vq_refund_on = 1;
    // Variable 48 rises from 0 to 400 when Junk is handed in and drops by 300 when Diraz crafts. A
    // refund needs that exact fall and a new item 11 or 12 in the bag in the same frame: 400 to
    // 100 goes back to 400, while 400 to 101 is a fall of 299 and stays.
    struct Case {
        const char *name;
        uint32_t after;
        int bad_roll;
        bool load_between;
        uint32_t want;
    } cases[] = {
        {"a failed craft", 100, 11, false, 400},
        {"a fall of 299", 101, 11, false, 101},
        {"no new item", 100, 0, false, 100},
        {"a load between hand-in and craft", 100, 12, true, 100},
    };
    for (const Case &c : cases) {
        // The variable returns to 0 and a scene start is sent before each case, so the watcher
        // forgets the hand-in of the case before and takes a fresh starting value.
        g_ScriptVariableBank[48] = 0;
        set_bag(5, 0);
        vq_hook_dispatch(VQ_HOOK_SCENE_START, nullptr);
        vq_hook_dispatch(VQ_HOOK_FRAME, nullptr); // armed at 0
        g_ScriptVariableBank[48] = 400;
        vq_hook_dispatch(VQ_HOOK_FRAME, nullptr); // handed in
        if (c.load_between) {
            // The scene start drops the remembered hand-in, and the frame after it takes 400 as
            // the new starting value. The later fall to 100 then has no hand-in before it and is
            // not refunded.
            vq_hook_dispatch(VQ_HOOK_SCENE_START, nullptr);
            vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
        }
        g_ScriptVariableBank[48] = c.after;
        set_bag(5, c.bad_roll);
        mark_play();
        vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
        EXPECT_EQ(g_ScriptVariableBank[48], c.want) << c.name;
        const std::string play = play_since();
        // The log line is tied to the refund in both directions: present in the one case that ends
        // at 400, absent in the others.
        EXPECT_EQ(play.find("diraz_refund back=300") != std::string::npos, c.want == 400) << c.name;
    }
}

TEST_F(Shops, ALegacyShopBlockGivesItsToolsBoughtOnlyWhenWhole)
{
    // The block as the independent tool writes it into a card's tail.
    const std::string layout = dir_path("vqsh.json"), save = dir_path("vqsh.sav");
    FILE *f = fopen(layout.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f,
            "{\"save\": \"%s\", \"blocks\": [{\"kind\": \"VQSH\", \"offset\": 448, "
            "\"hex\": \"07000000\"}]}",
            save.c_str());
    fclose(f);
    const std::string cmd =
        "python3 '" VQ_SOURCE_DIR "/tools/fixtures/save_modtail.py' '" + layout + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    const Bytes card = read_file(save);
    ASSERT_EQ(card.size(), 8192u);
    // The tail begins at byte 7312 of the 8192-byte card and the block at 448 within it, so at
    // 7760. Its length is 20: four words of four bytes in front and four bytes of data, where 07
    // 00 00 00 is 7 in little-endian order.
    const Bytes good(card.begin() + 7312 + 448, card.begin() + 7312 + 448 + 20);
    // Magic, block version 1, data size 4, check word, then the data.
    EXPECT_EQ(memcmp(good.data(), "VQSH", 4), 0);
    EXPECT_EQ(vq::ReadU32(good.data() + 4), 1u);
    EXPECT_EQ(vq::ReadU32(good.data() + 8), 4u);
    EXPECT_EQ(vq::ReadU32(good.data() + 16), 7u);
    // One byte at `at` is changed by XOR with `flip`; a flip of 0 leaves the block as written. The
    // offsets pick the parts: 3 is the last letter of the magic, 12 the check word and 16 the
    // data. A want of 0 means accepted and 1 refused. Only stored version 0 is taken as a legacy
    // block.
    struct Case {
        const char *name;
        size_t at;
        uint8_t flip;
        uint32_t length, version;
        int want;
    } cases[] = {
        {"as written", 0, 0, 20, 0, 0},
        {"check word off", 12, 1, 20, 0, 1},
        {"a payload byte changed", 16, 2, 20, 0, 1},
        {"other magic", 3, 1, 20, 0, 1},
        {"19 bytes", 0, 0, 19, 0, 1},
        {"stored version 1", 0, 0, 20, 1, 1},
    };
    for (const Case &c : cases) {
        Bytes b = good;
        b[c.at] ^= c.flip;
        // Filled with 0xAA, so that a refused block can be seen to have left the destination alone
        // and not to have written part of it.
        uint8_t data[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(vq_shop_upgrade(data, b.data(), c.length, c.version), c.want) << c.name;
        EXPECT_EQ(vq::ReadU32(data), c.want == 0 ? 7u : 0xAAAAAAAAu) << c.name;
    }
}

// Puts Diraz's choice lists into a text box as the game would, so that the textbox hook can find
// and rewrite them. Each test sends the hook itself, one dispatch for each game frame it wants.
class Diraz : public Shops
{
  protected:
    TextboxEntry &show(const std::vector<uint8_t> &text, int x = 20, int y = 150, int w = 200,
                       int h = 58)
    {
        // The box stores a pointer and no copy, so the bytes must live in the fixture. They are
        // assigned before data() is taken, because assigning may move them. Tests later compare
        // box.text with text_.data() to tell whether the list was rewritten.
        text_ = text;
        TextboxEntry &box = g_TextboxEntries[1];
        box.state = TEXTBOX_SHOWN;
        box.text = text_.data();
        box.rect[0] = uint16_t(x), box.rect[1] = uint16_t(y);
        box.rect[2] = uint16_t(w), box.rect[3] = uint16_t(h);
        return box;
    }
    std::vector<uint8_t> text_;
};

TEST_F(Diraz, ThreeAnswersBecomeFourWithTheCountsAndTheWorkshop)
{
    // These two amounts appear in the second answer as "120, 45/300".
    set_junk(120);
    g_ScriptVariableBank[48] = 45;
    TextboxEntry &box =
        show(ChoiceText("What now", {"    Hold equipment", "    Discard junk", "    Leave"}));
    vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr);
    EXPECT_EQ(UpToEnd(box.text),
              ChoiceText("What now", {"    Hold equipment", "    Discard junk 120, 45/300",
                                      "    Workshop", "    Leave"}));
    // Five lines of 12 pixels and 10 more; the bottom edge stays; 28 letters wide.
    EXPECT_EQ(box.rect[3], 70);
    EXPECT_EQ(box.rect[1], 138);
    EXPECT_EQ(box.rect[2], 28 * 9 + 16);

    // Confirming the last answer hands the game its own index 2.
    g_DialogueChoiceCursor = 3;
    // The Workshop was put in as answer 2, which pushed Leave from 2 to 3. The game still counts
    // three answers, so the cursor is turned back to 2 while the press is left for the game to act
    // on.
    g_FieldPadPressed = 0x100;
    vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr);
    EXPECT_EQ(g_DialogueChoiceCursor, 2);
    EXPECT_EQ(g_FieldPadPressed, 0x100u);
    // "Workshop" swallows the press.
    g_DialogueChoiceCursor = 2;
    // The press from the step above is still set. This time index 2 means the added answer, so the
    // press must be cleared, or the game would take it as its own third answer, Leave.
    vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr);
    EXPECT_EQ(g_FieldPadPressed, 0u);
    EXPECT_EQ(g_DialogueChoiceCursor, 2);
    ASSERT_TRUE(W().open) << "the Workshop opened";
    // While it is open the box is out of sight and the buttons are held back.
    g_FieldPadPressed = 0x100;
    vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr);
    EXPECT_EQ(box.rect[1], 496);
    EXPECT_EQ(g_FieldPadPressed, 0u);
    offer(MENU_EVENT_CANCEL);
    ASSERT_FALSE(W().open);
    // No game loop runs in the test, so the flags that the game's menu set have to be cleared by
    // hand before the hook can bring the box back.
    g_GameState.flags &= ~0x9000u; // the game's menu has ended
    vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr);
    EXPECT_EQ(box.rect[1], 138) << "back at its rewritten place";
}

TEST_F(Diraz, ListsTheRewriteCannotServeAreLeftAlone)
{
    // This list is 762 bytes before its end byte. The Workshop line and its new line add 13, which
    // makes 775 even without the counts, more than the 766 that the text builder holds.
    std::vector<uint8_t> long_head = ChoiceText(std::string(740, 'a'), {"Discard junk", "Leave"});
    struct Case {
        const char *name;
        std::vector<uint8_t> text;
        int x;
    } cases[] = {
        {"one answer", ChoiceText("Q", {"Discard junk"}), 20},
        {"seven answers", ChoiceText("Q", {"Discard junk", "b", "c", "d", "e", "f", "g"}), 20},
        {"no Diraz words", ChoiceText("Q", {"Yes", "No"}), 20},
        {"a page whose rewrite runs past the buffer", long_head, 20},
        {"a box right of the screen edge", ChoiceText("Q", {"Discard junk", "Leave"}), 320},
    };
    for (const Case &c : cases) {
        TextboxEntry &box = show(c.text, c.x);
        vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr);
        // An unchanged pointer shows that the game still reads its own text, and the width of 200
        // shows that the box was not resized either.
        EXPECT_EQ(box.text, text_.data()) << c.name;
        EXPECT_EQ(box.rect[2], 200) << c.name;
        // Closing the box and sending one more frame lets the hook drop whatever it remembers of
        // this box, so the next case starts as a newly opened list.
        box.state = 0;
        vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr);
    }
    // The right edge lies at 312. The words "Discard junk" alone would need 12 x 9 + 16 = 124
    // pixels, so the width is held to the 112 that remain. The list is still rewritten, unlike the
    // one at x 320 that starts beyond the edge.
    TextboxEntry &box = show(ChoiceText("Q", {"Discard junk", "Leave"}), 200, 150, 100);
    vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr);
    EXPECT_NE(box.text, text_.data());
    EXPECT_EQ(box.rect[2], 112) << "x 200 leaves 112 before the edge";
}

TEST_F(Diraz, TheCountsSayBagFullOrDayFour)
{
    set_junk(7);
    // The full amount of 300 is reached in both cases, and Diraz is waiting in both. Only the bag
    // differs, which shows that "bag full" takes the place of "Day 4" and is not added to it.
    g_ScriptVariableBank[48] = 300;
    g_vq_wallet.diraz_waiting = 1;
    struct Case {
        const char *name;
        int filled;
        const char *want;
    } cases[] = {
        {"Diraz waits", 0, "Discard junk 7, 300/300 Day 4"},
        {"the bag is full", 20, "Discard junk 7, 300/300 bag full"},
    };
    for (const Case &c : cases) {
        fill_bag(c.filled);
        TextboxEntry &box = show(ChoiceText("Q", {"Discard junk", "Leave"}));
        vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr);
        EXPECT_EQ(UpToEnd(box.text), ChoiceText("Q", {c.want, "    Workshop", "Leave"})) << c.name;
        box.state = 0;
        vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr);
    }
}

TEST(ShopsText, TheBuilderKeepsItsTerminatorAndMeasuresWhatItCut)
{
    // The builder holds 766 bytes of text and puts the end byte after them, at index 766 at the
    // latest. A text of 767 bytes loses its last byte, but its end byte stays in place.
    struct Case {
        const char *name;
        int bytes;
        int whole, end_at;
    } cases[] = {
        {"765 bytes", 765, 1, 765},
        {"766 bytes", 766, 1, 766},
        {"767 bytes: cut", 767, 0, 766},
        {"900 bytes: cut", 900, 0, 766},
    };
    for (const Case &c : cases) {
        VqTextBuilder b;
        vq_t_begin(&b);
        for (int i = 0; i < c.bytes; i++)
            vq_t_byte(&b, i == 10 ? 0xF7 : 16);
        // vq_t_end is called first because it places the end byte checked on the next line. Its
        // result is 1 for a whole text and 0 for a cut one.
        EXPECT_EQ(vq_t_end(&b), c.whole) << c.name;
        EXPECT_EQ(b.bytes[c.end_at], 0xFF) << c.name;
        EXPECT_EQ(b.lines, 2) << c.name;
        // The new line at index 10 leaves 10 letters before it and all but 11 bytes after it. For
        // 900 bytes that is 889, well beyond what was stored.
        EXPECT_EQ(b.widest, c.bytes - 11) << c.name << ": the lost part is measured";
    }
    const std::vector<uint8_t> t = Letters("say Discard junk now");
    // The search tells capitals from small letters and stays within the given length: in the first
    // 5 letters the 12-letter phrase cannot occur.
    EXPECT_EQ(vq_contains(t.data(), t.size(), "Discard junk"), 1);
    EXPECT_EQ(vq_contains(t.data(), t.size(), "discard junk"), 0);
    EXPECT_EQ(vq_contains(t.data(), 5, "Discard junk"), 0);
    EXPECT_EQ(vq_contains(t.data(), 0, ""), 1);
}

} // namespace

namespace
{

// Drives the Workshop screen through menu events. It has 1000 Junk from the start, so that no
// goods are refused for their price unless a test lowers the balance.
class Workshop : public Shops
{
  protected:
    void SetUp() override
    {
        Shops::SetUp();
        set_junk(1000);
    }
    // Sets the row directly instead of sending up and down events, so a test reaches a row without
    // depending on scrolling.
    static void cursor_to(int row) { W().screen.list->list.cursor_row = row; }
    static int cursor() { return W().screen.list->list.cursor_row; }
};

TEST_F(Workshop, TheServicesListFollowsTheWardrobeServiceAndBackFindsItsRow)
{
    mark_play();
    ASSERT_EQ(vq_workshop_screen_open(), 1);
    ASSERT_TRUE(W().open);
    EXPECT_NE(play_since().find("workshop screen opened from Diraz's menu"), std::string::npos);
    // The wardrobe is an optional service and may be absent from the build under test, so the
    // expected list is worked out at run time. Without it, row 2 stands for service 3: a row
    // number is not a service number.
    const bool wardrobe = vq_service_get("wardrobe", 1) != nullptr;
    const std::vector<int> want =
        wardrobe ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{0, 1, 3};
    EXPECT_EQ(std::vector<int>(W().services, W().services + W().service_count), want);
    EXPECT_EQ(W().screen.list->list.total_rows, int(want.size()));
    const int permits_row = int(want.size()) - 1;
    cursor_to(permits_row);
    offer(MENU_EVENT_CONFIRM);
    // The mode is the service number plus one, with 0 kept for the services list itself. Service 3
    // is mode 4 whatever row it was chosen from.
    EXPECT_EQ(W().mode, 4) << "Mod Permit Card";
    offer(MENU_EVENT_CANCEL);
    EXPECT_EQ(W().mode, 0);
    EXPECT_EQ(cursor(), permits_row);
    offer(MENU_EVENT_CANCEL);
    EXPECT_FALSE(W().open);
    EXPECT_EQ(Menu_GetCommandResult(), -1) << "the game menu ends with the cancel result";
    EXPECT_NE(play_since().find("workshop screen closed"), std::string::npos);
}

TEST_F(Workshop, EachModeRemembersItsCursorUntilItsListGetsShorter)
{
    ASSERT_EQ(vq_workshop_screen_open(), 1);
    cursor_to(0);
    offer(MENU_EVENT_CONFIRM);
    ASSERT_EQ(W().mode, 1) << "Requisition";
    cursor_to(5);
    offer(MENU_EVENT_CANCEL);
    EXPECT_EQ(cursor(), 0) << "on the Requisition row";
    offer(MENU_EVENT_CONFIRM);
    EXPECT_EQ(cursor(), 5);
    // Row 18 is the last of 19. The Tool Kit then shortens the list to 18 rows, so the remembered
    // row would lie past the end and is pulled back to 17.
    cursor_to(18);
    offer(MENU_EVENT_CANCEL);
    set_storage(0, 53); // a Tool Kit: the list loses its Tool row
    offer(MENU_EVENT_CONFIRM);
    EXPECT_EQ(W().screen.list->list.total_rows, 18);
    EXPECT_EQ(cursor(), 17) << "the last row";
}

TEST_F(Workshop, AnAnswerForGoodsThatChangedMeanwhileBuysNothing)
{
    ASSERT_EQ(vq_workshop_screen_open(), 1);
    offer(MENU_EVENT_CONFIRM);
    ASSERT_EQ(W().mode, 1);
    // The yes/no box is opened for one piece of goods, and `meanwhile` changes the world before
    // the answer. In the second case the next effect slides into row 15, so an answer looked up by
    // row would buy the wrong effect; it has to be tied to the goods that were asked about.
    struct Case {
        const char *name;
        int row;
        std::function<void()> meanwhile;
        const char *status;
    } cases[] = {
        {"the last effect left the list", 18, [] { vq_catalog_unlock_armor(20); }, "Gone"},
        {"an effect got unlocked, the next one took its row", 15,
         [] { vq_catalog_unlock_armor(17); }, "Gone"},
        {"the Junk ran short", 0, [] { set_junk(5); }, "Not enough Junk"},
    };
    for (const Case &c : cases) {
        *vq_catalog_state() = VqCatalogState{};
        set_junk(1000);
        cursor_to(c.row);
        offer(MENU_EVENT_CONFIRM);
        ASSERT_TRUE(vq_confirm_open()) << c.name;
        c.meanwhile();
        // Read after the change, since the third case lowers the balance itself. What matters is
        // that the answer takes nothing more.
        const uint32_t before = junk();
        // Yes stands to the left of the answer the box starts on, so a confirm without this step
        // would decline.
        offer(MENU_EVENT_LEFT); // yes
        offer(MENU_EVENT_CONFIRM);
        EXPECT_FALSE(vq_confirm_open()) << c.name;
        EXPECT_STREQ(W().status, c.status) << c.name;
        EXPECT_EQ(junk(), before) << c.name;
    }
    set_junk(1000);
    // Goods still on sale are bought on yes.
    cursor_to(0);
    offer(MENU_EVENT_CONFIRM);
    offer(MENU_EVENT_LEFT);
    offer(MENU_EVENT_CONFIRM);
    EXPECT_STREQ(W().status, "Bought Medicine 1: 6 Junk");
    EXPECT_EQ(junk(), 994u);
}

} // namespace

namespace
{

// The Workshop's rows and info lines as drawn: the 2D packets read back, the
// menu-font letters by their cell and the sprites as 1000 + descriptor.
class WorkshopDrawing : public Workshop
{
  protected:
    void SetUp() override
    {
        // The base fixture loads a pack of its own, so this one has to be loaded after it or it
        // would be replaced.
        Workshop::SetUp();
        // The glyphs and menu-font metrics of the drawing tests, and a name
        // for item 2 (Shops puts the plain pack back).
        invtest::PackExtras extras;
        extras.glyphs = true;
        // Becomes the name of item 3, the Bullets x30. The four bytes in its middle make one
        // letter, which gives the shortening code a place where a cut between two bytes would
        // split a letter.
        std::vector<uint8_t> escaped = Letters("Ab");
        for (uint8_t b : {0xF1, 0xC5, 0x00, 0x05}) // one letter of four bytes
            escaped.push_back(b);
        for (uint8_t b : Letters("cdefghijklm"))
            escaped.push_back(b);
        extras.item_names = {Letters("Aa"), Letters("Ammo"), escaped};
        ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems(), 235, extras));
        // Drawing moves the cursor, the dimming, the row width and the packet arena, all of them
        // globals that other tests share. They are kept here and put back in TearDown.
        saved_ = {g_DrawPacketArenaBase, g_DrawPacketCursor, g_DrawOrderingTableEntry,
                  g_TextCursorX,         g_TextCursorY,      g_DrawTextDimmed,
                  g_DrawTextPosX};
    }
    void TearDown() override
    {
        g_DrawPacketArenaBase = saved_.base, g_DrawPacketCursor = saved_.cursor;
        g_DrawOrderingTableEntry = saved_.entry;
        g_TextCursorX = saved_.x, g_TextCursorY = saved_.y, g_DrawTextDimmed = saved_.dimmed;
        g_DrawTextPosX = saved_.row_width;
        Workshop::TearDown();
    }
    struct Drawn {
        int cell, x;
    };
    /// What one painter call drew, in the order it was printed.
    template <typename Paint> static std::vector<Drawn> drawn(Paint paint)
    {
        d2dtest::SelectArena();
        // The left edge of 20 is the base for the width checks in the tests: a row of width w has
        // to end before 20 + w.
        Draw_SetCursor(20, 40);
        paint();
        const std::vector<d2dtest::Packet> p = d2dtest::Walk();
        std::vector<Drawn> out;
        // The packets are walked newest first, so going through them backwards restores the order
        // of printing.
        for (auto it = p.rbegin(); it != p.rend(); ++it) {
            // The mask drops the two low bits of the packet code, which only choose blending and
            // shading: 0x2C is a textured quad and 0x64 a textured sprite. The font sheet has 21
            // cells of 12 pixels in a row, so u 36, v 24 is cell 2 x 21 + 3 = 45. Cells stay below
            // 1000, so letters and sprites cannot be confused.
            if ((it->code & 0xFC) == 0x2C && it->clut() == DRAW_MENU_FONT_CLUT)
                out.push_back({it->v(0) / 12 * 21 + it->u(0) / 12, it->x(0)});
            else if ((it->code & 0xFC) == 0x64)
                out.push_back({it->clut(), it->x(0)});
        }
        return out;
    }
    static std::vector<int> cells(const std::vector<Drawn> &d)
    {
        std::vector<int> out;
        for (const Drawn &x : d)
            out.push_back(x.cell);
        return out;
    }
    /// Mode n of the services list opened.
    static void enter(int service)
    {
        // Looks up the service's row in the current list, because rows move when the wardrobe is
        // missing.
        int list[4];
        const int n = vq_ws_services(list);
        for (int i = 0; i < n; i++)
            if (list[i] == service) cursor_to(i);
        offer(MENU_EVENT_CONFIRM);
    }

  private:
    struct {
        uint8_t *base, *cursor;
        PrimTag *entry;
        int32_t x, y, dimmed, row_width;
    } saved_{};
};

TEST_F(WorkshopDrawing, ANameWiderThanItsRowEndsInDotsBeforeThePrice)
{
    ASSERT_EQ(vq_workshop_screen_open(), 1);
    enter(0); // Requisition
    ASSERT_EQ(W().mode, 1);
    const std::vector<int> price = {3, 0, 0};
    const std::vector<uint8_t> letters = Letters("Scavenger mod");
    const std::vector<int> name(letters.begin(), letters.end());
    const int row = 16; // the second effect, 300 Junk
    // Despite its name, this global gives the width available to the row. At 280 the name and
    // price fit side by side, which sets the uncut result that the narrower widths are compared
    // with.
    g_DrawTextPosX = 280;
    std::vector<Drawn> d = drawn([&] { vq_row(W().screen.list, row); });
    std::vector<int> c = cells(d);
    ASSERT_EQ(c.size(), name.size() + price.size());
    EXPECT_EQ(std::vector<int>(c.begin(), c.begin() + long(name.size())), name) << "whole";
    for (int width : {120, 100, 90}) {
        g_DrawTextPosX = width;
        d = drawn([&] { vq_row(W().screen.list, row); });
        c = cells(d);
        // Guards the arithmetic below: with at least one letter, three dots and the price, neither
        // subtraction can fall below zero.
        ASSERT_GT(c.size(), price.size() + 3) << width;
        const size_t n = c.size() - price.size();
        EXPECT_EQ(std::vector<int>(c.begin() + long(n), c.end()), price) << width;
        EXPECT_LT(n, name.size()) << width << ": cut";
        EXPECT_EQ(std::vector<int>(c.begin() + long(n) - 3, c.begin() + long(n)),
                  (std::vector<int>{47, 47, 47}))
            << width << ": three dots";
        // What stands before the dots must be an unchanged beginning of the name, so shortening
        // takes letters from the end only.
        EXPECT_EQ(std::vector<int>(c.begin(), c.begin() + long(n) - 3),
                  std::vector<int>(name.begin(), name.begin() + long(n) - 3))
            << width;
        EXPECT_LT(d[n - 1].x + 8, d[n].x) << width << ": the dots end before the price";
        EXPECT_EQ(d.back().x < 20 + width, true) << width;
    }
    // The game's own name of Bullets x15 gets " x15" after it.
    g_DrawTextPosX = 280;
    c = cells(drawn([&] { vq_row(W().screen.list, 9); }));
    const std::vector<uint8_t> bullets = Letters("Ammo x15");
    std::vector<int> want(bullets.begin(), bullets.end());
    want.push_back(5); // the price
    EXPECT_EQ(c, want) << "the game's name with x15 after it";
    // A name with a letter of four bytes: wherever it is cut, it ends in
    // three dots, the long letter kept whole or left out.
    int cuts = 0;
    // Steps of 3 pixels are finer than a letter is wide, so the cut falls at one letter after
    // another, including on both sides of the four-byte one.
    for (int width = 30; width <= 200; width += 3) {
        g_DrawTextPosX = width;
        c = cells(drawn([&] { vq_row(W().screen.list, 10); }));
        ASSERT_GE(c.size(), 1u) << width;
        c.pop_back();                                        // the price 9
        if (c.size() < 3 || c[c.size() - 1] != 47) continue; // whole, or too narrow for dots
        cuts++;
        EXPECT_EQ(std::vector<int>(c.end() - 3, c.end()), (std::vector<int>{47, 47, 47})) << width;
    }
    // Keeps the loop from passing without having tested anything: widths with a whole name or no
    // room for dots are skipped above, and at least six must remain.
    EXPECT_GT(cuts, 5);
}

TEST_F(WorkshopDrawing, AServiceTextWiderThanTheInfoPanelEndsInDotsInsideIt)
{
    ASSERT_EQ(vq_workshop_screen_open(), 1);
    ASSERT_EQ(W().mode, 0);
    cursor_to(0); // Requisition, whose help text is the longest
    const std::vector<uint8_t> letters =
        Letters("Medicine, ammo, Tools and Mod Catalog effects for Junk");
    const std::vector<int> text(letters.begin(), letters.end());
    // At 600 pixels all 54 characters are drawn, blanks included, since a blank prints its own
    // cell 15.
    g_DrawTextPosX = 600;
    EXPECT_EQ(cells(drawn([] { vq_info_row(W().info, 1); })), text) << "whole where it fits";
    for (int width : {276, 150}) {
        g_DrawTextPosX = width;
        const std::vector<Drawn> d = drawn([] { vq_info_row(W().info, 1); });
        const std::vector<int> c = cells(d);
        ASSERT_GT(c.size(), 3u) << width;
        EXPECT_LT(c.size(), text.size()) << width << ": cut";
        EXPECT_EQ(std::vector<int>(c.end() - 3, c.end()), (std::vector<int>{47, 47, 47}))
            << width << ": three dots";
        EXPECT_EQ(std::vector<int>(c.begin(), c.end() - 3),
                  std::vector<int>(text.begin(), text.begin() + long(c.size()) - 3))
            << width;
        // No price follows on this line, so the limit is the right edge of the row itself: at
        // width 276 the last dot has to end before 296.
        EXPECT_LT(d.back().x + 6, 20 + width) << width << ": the dots end inside the row";
    }
}

TEST_F(WorkshopDrawing, StatLinesShowGunIconsOrArmorIconsAndOnlyNonZeroBonuses)
{
    struct Case {
        const char *name;
        int kind, first_icon;
    } cases[] = {{"a gun", 8, 124}, {"armor", 9, 127}};
    for (const Case &c : cases) {
        // Reuses the Club's record and slot, so this piece is the only gear and stands in row 0 of
        // the permit list.
        uint8_t *r = gear(127, 19, 71, c.kind);
        r[7] = 10, r[8] = 20, r[9] = 30;
        vq::WriteU16(r + 16, 5); // a bonus on the second stat only
        ASSERT_EQ(vq_workshop_screen_open(), 1) << c.name;
        enter(3); // Mod Permit Card
        ASSERT_EQ(W().mode, 4) << c.name;
        cursor_to(0);
        for (int i = 0; i < 3; i++) {
            const std::vector<int> got = cells(drawn([&] { vq_info_row(W().screen.list, i); }));
            ASSERT_FALSE(got.empty()) << c.name << " " << i;
            // Three icons in a row belong to each kind: 124 to 126 for kind 8, 127 to 129 for kind
            // 9.
            EXPECT_EQ(got.front(), 1000 + c.first_icon + i) << c.name << " stat " << i;
            // 1137 is sprite 137, the plus sign before a bonus. Stats without a bonus must not
            // draw it, so it may show up for index 1 alone.
            const bool plus = std::find(got.begin(), got.end(), 1137) != got.end();
            EXPECT_EQ(plus, i == 1) << c.name << " stat " << i << ": the signed bonus";
        }
        // One cancel leaves the permit mode and the second closes the services list, so the next
        // case opens the Workshop anew and reads its own gear.
        offer(MENU_EVENT_CANCEL);
        offer(MENU_EVENT_CANCEL);
        ASSERT_FALSE(W().open);
    }
}

} // namespace

namespace
{

// Wexler in a room of his own: his script block with the known bytes at
// 340, one talk thread whose position the tests set, and a text of his.
class Wexler : public Shops
{
  protected:
    // The page number that marks the supplies menu among the text boxes. His own pages use small
    // numbers such as 30.
    enum { MENU_PAGE = 0x7F00 };
    void SetUp() override
    {
        Shops::SetUp();
        // The script block, the actor list and the room are pointed at members of this fixture
        // below. The former values have to return before the fixture is destroyed.
        saved_ = {g_ScriptBlockBase, g_ScriptBlockBytes, g_FieldActorListHead,
                  g_SceneDispatchToken};
        memset(block_, 0, sizeof block_);
        memcpy(block_ + 340, g_vq_wexler_script, VQ_WEXLER_SCRIPT_BYTES);
        g_ScriptBlockBase = block_;
        g_ScriptBlockBytes = sizeof block_;
        actor_ = FieldActor{};
        actor_.type = 4;
        actor_.serial = 9;
        actor_.script_base = block_;
        // The actor is recognised by its type together with the script bytes, so both must match
        // for the takeover to happen. The serial 9 is what the sound queue entries carry, which
        // lets the tests count those meant for him.
        actor_.contact_script = block_ + 340;
        g_FieldActorListHead = &actor_;
        g_FieldSfxQueueCount = 0;
        g_SceneDispatchToken = 0xA80830C8; // a room of its own: the talk state starts empty
        for (int i = 0; i < 12; i++)
            frame(); // and an earlier menu's cooldown runs out
    }
    void TearDown() override
    {
        // Another room: the next test finds no talk state of this one.
        g_SceneDispatchToken = saved_.token;
        memset(g_TextboxEntries, 0, sizeof g_TextboxEntries);
        frame();
        g_FieldActorListHead = saved_.actors;
        g_ScriptBlockBase = saved_.base;
        g_ScriptBlockBytes = saved_.bytes;
        g_FieldSfxQueueCount = 0;
        g_MenuEquipSlotIndex = 255;
        Shops::TearDown();
    }
    static void frame() { vq_hook_dispatch(VQ_HOOK_TEXTBOXES, nullptr); }
    /// The talk thread at byte `at` of his script.
    void talk_at(int at)
    {
        // Starts from a blank node, so a hold left in `wait` by an earlier talk does not carry
        // over. Queue 2 is where the hook looks for his talk.
        node_ = ScriptNode{};
        node_.ip = block_ + at;
        node_.wait = 1;
        actor_.queues[2] = &node_;
    }
    /// The thread ran to its end and was collected.
    void talk_ended() { actor_.queues[2] = nullptr; }
    int talk_pos() const { return int(node_.ip - block_); }
    /// A page of his shown in box 0.
    void page(int page, const char *text)
    {
        // Odd and even pages use separate buffers, so showing page 31 after page 30 does not
        // overwrite the bytes of the earlier page.
        texts_[page & 1] = Letters(text);
        texts_[page & 1].push_back(0xFF);
        g_TextboxEntries[0].state = TEXTBOX_SHOWN;
        g_TextboxEntries[0].page = int16_t(page);
        g_TextboxEntries[0].text = texts_[page & 1].data();
    }
    static void close(int box) { g_TextboxEntries[box].state = TEXTBOX_CLOSED; }
    static TextboxEntry *menu()
    {
        for (TextboxEntry &b : g_TextboxEntries)
            if (b.state == TEXTBOX_SHOWN && b.page == MENU_PAGE) return &b;
        return nullptr;
    }
    /// One talk that shows one line of his and ends at the pause: its menu
    /// opens, whether his lines were heard before or not.
    void talk_to_the_menu()
    {
        // Byte 808 is the pause at the end of his lines, and 868 is where a talk is sent once it
        // has been taken over. The order matters: the takeover waits for his page to close, and
        // the menu waits for the thread to be gone.
        talk_at(808);
        page(30, "Halt");
        frame();
        close(0);
        frame();
        ASSERT_EQ(talk_pos(), 868) << "taken over";
        talk_ended();
        frame();
        ASSERT_NE(menu(), nullptr);
    }
    /// The menu answered: `answer` taken, the box closed by the game.
    static void answer(int answer)
    {
        // The answer is written before the box closes, because the next frame reads it once it
        // sees the menu closed.
        g_MenuEquipSlotIndex = uint8_t(answer);
        menu()->state = TEXTBOX_CLOSED;
        frame();
    }
    int events(int code) const
    {
        int n = 0;
        for (int i = 0; i < g_FieldSfxQueueCount; i++)
            if (g_FieldSfxQueue[i].code == code && g_FieldSfxQueue[i].value == actor_.serial) n++;
        return n;
    }

    alignas(8) uint8_t block_[1024];
    FieldActor actor_{};
    ScriptNode node_{};
    std::vector<uint8_t> texts_[2];
    struct {
        uint8_t *base;
        uint32_t bytes;
        FieldActor *actors;
        uint32_t token;
    } saved_{};
};

TEST_F(Wexler, HisLinesPlayOnceAndLaterTalksGoStraightToTheMenu)
{
    mark_play();
    // A talk that shows a single line ends in the menu but leaves his lines
    // to be heard next time.
    talk_to_the_menu();
    // The menu is not tied to a fixed box, so it is found by its page number.
    const TextboxEntry *m = menu();
    EXPECT_EQ(m->rect[0], 56);
    answer(2); // Cancel
    for (int i = 0; i < 12; i++)
        frame(); // past the cooldown
    talk_at(628);
    page(30, "Halt");
    frame();
    EXPECT_EQ(talk_pos(), 628) << "his lines play";
    // The second page: the talk waits at the pause while it is read.
    close(0);
    page(31, "Who goes there");
    // The thread is at the pause but page 31 has just appeared. The hook puts a long wait on it,
    // so the talk cannot move on before the line is read, and sets the wait back to 1 once the
    // page closes.
    node_.ip = block_ + 808;
    frame();
    EXPECT_EQ(node_.wait, 0x7FFF) << "held while his last page shows";
    close(0);
    frame();
    EXPECT_EQ(talk_pos(), 868);
    EXPECT_EQ(node_.wait, 1);
    talk_ended();
    frame();
    ASSERT_NE(menu(), nullptr);
    // The supplies menu: three answers in the game's letters (Diraz's rewrite
    // adds the Workshop to the box's copy).
    const uint8_t *text = vq_field_diraz_text();
    ASSERT_NE(text, nullptr);
    std::vector<uint8_t> want = Letters("Ocampo sent supplies");
    // 47 is the full stop, which Letters would have turned into a blank.
    want.push_back(47);
    for (uint8_t b : {0xF7, 0xFB, 0x09, 3})
        want.push_back(b);
    for (const char *a : {"    Store equipment|", "    Store item|", "    Cancel"})
        for (uint8_t b : Letters(a))
            want.push_back(b);
    want.push_back(0xFF);
    EXPECT_EQ(std::vector<uint8_t>(text, text + want.size()), want);
    answer(2);
    for (int i = 0; i < 12; i++)
        frame();
    // Heard before: the next talk is taken over before any line.
    talk_at(628);
    page(30, "Halt");
    frame();
    // The thread goes from 628 straight to 868 in the first frame, unlike the talk before, which
    // stayed at 628 to play its lines.
    EXPECT_EQ(talk_pos(), 868);
    EXPECT_EQ(g_TextboxEntries[0].state, TEXTBOX_CLOSED) << "his page closed";
    talk_ended();
    frame();
    EXPECT_NE(menu(), nullptr);
    const std::string play = play_since();
    EXPECT_NE(play.find("line 1: Halt"), std::string::npos) << play;
    EXPECT_NE(play.find("line 2: Who goes there"), std::string::npos) << play;
    EXPECT_NE(play.find("lines skipped (heard before)"), std::string::npos) << play;
    // Two pages were shown in the longest talk, and the skipped talk adds no line of its own to
    // the log.
    EXPECT_EQ(play.find("line 3"), std::string::npos) << play;
}

TEST_F(Wexler, TheItemAnswerOpensStorageOnTheThirdFreeFrameAndCancelNothing)
{
    // The answers do not follow the storage modes: answer 0, equipment, opens mode 1; answer 1,
    // items, opens mode 0; answer 2 cancels.
    struct Case {
        int answer;
        int mode; // -1: nothing opens
    } cases[] = {{1, 0}, {0, 1}, {2, -1}};
    for (const Case &c : cases) {
        talk_to_the_menu();
        answer(c.answer);
        EXPECT_EQ(events(255), 1) << "the take-over's release, sent as the menu closed";
        g_FieldSfxQueueCount = 0;
        mark_play();
        vq_field_diraz_tick();
        vq_field_diraz_tick();
        // This tick does not count towards the three. After two free ticks and this one storage
        // must still be closed, and the next free tick opens it.
        g_GameState.flags |= 0x8000; // not free to roam
        vq_field_diraz_tick();
        EXPECT_EQ(play_since().find("storage"), std::string::npos) << c.answer;
        g_GameState.flags = 0;
        vq_field_diraz_tick();
        char want[32];
        snprintf(want, sizeof want, "storage mode=%d", c.mode);
        EXPECT_EQ(play_since().find(want) != std::string::npos, c.mode >= 0) << c.answer;
        EXPECT_EQ((g_GameStateBlock & STATE_FIELD_MENU) != 0, c.mode >= 0) << c.answer;
        // Storage was really opened, so its state bit, flags and widgets are cleared by hand. The
        // frames after that run out the cooldown, or the next case's talk would be ended without a
        // menu.
        g_GameStateBlock = 0;
        g_GameState.flags = 0;
        MenuWidget_InitPool();
        for (int i = 0; i < 12; i++)
            frame();
    }
}

TEST_F(Wexler, TheCrossThatClosesTheMenuStartsNoSecondMenu)
{
    talk_to_the_menu();
    answer(2);
    mark_play();
    // The same press starts his talk again: it is ended before any line.
    frame();
    // Only two frames have passed since the answer, so the cooldown is still running. The talk is
    // sent to its end as in a normal takeover, but this time no menu follows.
    talk_at(628);
    page(30, "Halt");
    frame();
    EXPECT_EQ(talk_pos(), 868);
    EXPECT_EQ(g_TextboxEntries[0].state, TEXTBOX_CLOSED);
    talk_ended();
    for (int i = 0; i < 3; i++)
        frame();
    EXPECT_EQ(menu(), nullptr) << "no menu after that talk";
    const std::string play = play_since();
    EXPECT_NE(play.find("talk from the menu's Cross ended"), std::string::npos) << play;
    EXPECT_EQ(play.find("menu shown"), std::string::npos) << play;
}

TEST_F(Wexler, ARoomChangeForgetsThePendingStorage)
{
    talk_to_the_menu();
    answer(1);
    // The answer is waiting for its three free ticks when the room changes. Four ticks in the new
    // room would have been enough to open storage if it had been remembered.
    g_SceneDispatchToken = 0xAA108448;
    frame();
    mark_play();
    for (int i = 0; i < 4; i++)
        vq_field_diraz_tick();
    EXPECT_EQ(play_since().find("storage"), std::string::npos);
}

TEST_F(Wexler, WithEveryBoxBusyNoMenuOpensAndTheReleaseFollows)
{
    // Page 3 with no text is not one of his lines, so the talk is not held for it, yet no box is
    // left for the menu.
    for (TextboxEntry &b : g_TextboxEntries) {
        b.state = TEXTBOX_SHOWN;
        b.page = 3;
        b.text = nullptr;
    }
    talk_at(808);
    frame(); // taken over at once: no page of his shows
    EXPECT_EQ(talk_pos(), 868);
    talk_ended();
    // Emptied here, so the counts below cover only what is sent after the menu failed to open.
    g_FieldSfxQueueCount = 0;
    frame();
    EXPECT_EQ(menu(), nullptr);
    frame();
    EXPECT_EQ(events(254), 0);
    EXPECT_EQ(events(255), 1) << "the talk's hold is let go";
}

TEST_F(Wexler, OnlyHisKnownScriptIsTouched)
{
    // One changed bit is enough to make the script unknown, and the thread keeps both its place
    // and its wait. The same XOR further down restores the byte, so the second half fails on the
    // actor's type alone.
    block_[340 + 100] ^= 1;
    talk_at(808);
    page(30, "Halt");
    frame();
    EXPECT_EQ(talk_pos(), 808);
    EXPECT_EQ(node_.wait, 1);
    block_[340 + 100] ^= 1;
    actor_.type = 3;
    frame();
    EXPECT_EQ(talk_pos(), 808) << "not of his type";
}

TEST_F(Wexler, TheSuppliesConditionFollowsTheToggleAndTheEconomy)
{
    vq_field_diraz_tick();
    // The phone is an optional service, so its condition is checked only where it is present.
    if (vq_service_get("phonecalls", 1) != nullptr) {
        EXPECT_TRUE(vq_phone_condition_known("wexler.supplies"));
    }
    VqSettingsRow *toggle = row("VI Zevovudadiri/Economy/Wexler helps out");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(vq_wexler_supplies(), 1);
    *toggle->value = 0;
    // The answer follows the row at once, with no frame or tick in between.
    EXPECT_EQ(vq_wexler_supplies(), 0);
    talk_at(808);
    page(30, "Halt");
    frame();
    EXPECT_EQ(talk_pos(), 808) << "the toggle off leaves his talk alone";
    *toggle->value = 1;
}

} // namespace
