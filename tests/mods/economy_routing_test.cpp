// Junk routing, the Diraz hand-in and Smoke Grenades on the real host: the
// reward list's Junk entry and its three ways of being credited, redemption
// in free field, the steal message mark, the row text, the lent Junk of the
// hand-in, and buying and using grenades.
#include <stdio.h>
#include <string.h>

#include <functional>
#include <vector>

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/gameplay/inventory/inventory_rows.h"
#include "mods/builtin/economy/economy_extras.h"
#include "mods/builtin/economy/economy_loot.h"
#include "mods/builtin/economy/economy_routing.h"
#include "mods/builtin/rewards/rewards.h"
#include "mods/builtin/stacks/stacks_model.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "support/field_game.h"
#include "support/item_pack.h"
#include "support/wallet_reset.h"

namespace
{

// Extends the field fixture with a full reset of the wallet, the routing settings and the rewards
// tuning, all of which are global. Tests also call reset() between the cases of a table, where
// SetUp does not run again.
class Routing : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        reset();
    }
    void TearDown() override
    {
        reset();
        // reset() leaves the rewards tuned down, so the original tuning has to be restored after
        // it.
        g_vq_rw_tuning = s_rewards_tuning;
        memset(g_BattleEnemySlots, 0, sizeof g_BattleEnemySlots);
        memset(g_InvItemMessageBuffer, 0, INV_ITEM_MESSAGE_BYTES);
        // One test points this at the message buffer, and the pointer must not outlive it.
        g_CurItemEffectData = nullptr;
        g_BattleModeState = 0;
        FieldGame::TearDown();
    }
    static void reset()
    {
        ResetWallet();
        g_vq_handin_choice = 0;
        // The amount an empty steal adds while these tests run.
        g_vq_steal_debug = 2;
        vq_set_diraz_count(0);
        // The rewards mod's own Junk and rares tuned to nothing, so that the
        // reward lists hold only what these tests put there.
        g_vq_rw_tuning = s_rewards_tuning;
        g_vq_rw_tuning.junk_floor = g_vq_rw_tuning.battle_cap = g_vq_rw_tuning.boss_cap = 0;
        g_vq_rw_tuning.no_hit_bonus = g_vq_rw_tuning.rare_base = g_vq_rw_tuning.rare_step = 0;
        // The guarantee goes up instead of down to 0, so that these few battles do not reach it.
        g_vq_rw_tuning.rare_guarantee = 200;
    }
    // Copied once, before a test changes the global. Each reset starts from this copy, and
    // TearDown writes it back.
    static inline const VqRwTuning s_rewards_tuning = g_vq_rw_tuning;
    // The hook receives an untyped pointer, so the order and widths of these fields must fit what
    // its listeners read. They change the caller's slots through the pointer.
    struct RewardsPayload {
        int32_t exp;
        uint32_t zero;
        BattleRewardSlot *slots;
    };
    static void rewards(BattleRewardSlot *slots)
    {
        RewardsPayload p = {100, 0, slots};
        vq_hook_dispatch(VQ_HOOK_BATTLE_REWARDS, &p);
    }
    static uint32_t balance() { return vq_loot_junk(); }
};

TEST_F(Routing, TwoJunkDropsBecomeOneEntryLastInTheList)
{
    BattleRewardSlot slots[BATTLE_REWARD_SLOTS];
    for (auto &s : slots)
        s = {0, -1};
    // Item 20 is Junk. Its two drops are taken out, item 5 moves up to slot 0, and a single Junk
    // entry follows it. The amount is 1 + 1 + 3 + 2 = 7, kept in pending.
    slots[0] = {20, -1}, slots[1] = {5, -1}, slots[2] = {20, -1};
    g_vq_wallet.battle_junk = 3;
    g_vq_wallet.steal_junk = 2;
    rewards(slots);
    EXPECT_EQ(slots[0].item, 5);
    EXPECT_EQ(slots[1].item, 20);
    EXPECT_EQ(slots[2].item, 0);
    EXPECT_EQ(slots[2].extra, -1);
    EXPECT_EQ(g_vq_routing.pending, 7u) << "two drops, battle Junk 3, steals 2";
    // Nothing is credited yet: the Junk stays pending until the player takes the entry or leaves
    // the list.
    EXPECT_EQ(balance(), 0u);

    // The player moved the entry to the front: the tick puts it back last.
    show_list({20, 5, 7});
    vq_loot_tick();
    EXPECT_EQ(Inv_ListGet(g_InvActiveListItems, 0), 5);
    EXPECT_EQ(Inv_ListGet(g_InvActiveListItems, 1), 7);
    EXPECT_EQ(Inv_ListGet(g_InvActiveListItems, 2), 20);
}

TEST_F(Routing, PendingJunkIsCreditedOnceByEachWayOut)
{
    enum Way { TAKEN_INTO_BAG, ITEM_ADD, BAG_FULL, LIST_CLOSED };
    struct Case {
        const char *name;
        Way way;
        const char *line;
    };
    const Case cases[] = {
        {"moved into the bag", TAKEN_INTO_BAG, "junk_take n=4\n"},
        {"taken through the item add", ITEM_ADD, "junk_take n=4\n"},
        {"bag full", BAG_FULL, "junk_take n=4 no_room=1\n"},
        {"list closed", LIST_CLOSED, "junk_left n=4 paid=1\n"},
    };
    for (const Case &c : cases) {
        reset();
        for (int s = 0; s < 20; s++)
            set_bag(s, 0);
        // Pending is set directly, without a battle, so each case tests only the way out.
        g_vq_routing.pending = 4;
        g_vq_routing.bag_junk = 0;
        show_list({5, 20});
        mark_play();
        switch (c.way) {
        case TAKEN_INTO_BAG:
            // Plays the player's move by hand: one Junk appears in the bag and its entry leaves
            // the list. The tick must take the item back out of the bag and credit all 4 pending
            // Junk, not 1.
            set_bag(3, 20);
            Inv_ListSet(g_InvActiveListItems, 1, 0);
            vq_loot_tick();
            EXPECT_EQ(bag(3), 0) << c.name;
            break;
        case ITEM_ADD: {
            int32_t code = 20;
            vq_hook_dispatch(VQ_HOOK_ITEM_ADD, &code);
            // A code of 0 tells the rest of the item add that nothing is left to put in the bag.
            EXPECT_EQ(code, 0) << c.name;
            break;
        }
        case BAG_FULL:
            // Junk needs no slot, so a full bag does not lose it: the amount is credited and the
            // entry is removed.
            fill_bag(20);
            vq_loot_tick();
            EXPECT_EQ(Inv_ListGet(g_InvActiveListItems, 1), 0) << c.name;
            break;
        case LIST_CLOSED:
            // Two ticks are needed, because the second can notice the closing only if the first
            // saw the list open.
            vq_loot_tick(); // seen with the entry still in it
            close_list();
            vq_loot_tick();
            break;
        }
        EXPECT_EQ(balance(), 4u) << c.name;
        EXPECT_EQ(g_vq_routing.pending, 0u) << c.name;
        EXPECT_EQ(play_since(), std::string(c.line)) << c.name;
        // One more tick with pending at 0 must not pay again.
        vq_loot_tick();
        EXPECT_EQ(balance(), 4u) << c.name << ": credited once";
    }
}

TEST_F(Routing, PickedUpJunkJoinsTheBalanceUnlessRoutedOff)
{
    int32_t code = 20;
    // The balance takes the single Junk and the code becomes 0, so the item does not also land in
    // the bag.
    EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_ITEM_ADD, &code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(balance(), 1u);
    g_vq_loot_enabled = 0;
    code = 20;
    vq_hook_dispatch(VQ_HOOK_ITEM_ADD, &code);
    EXPECT_EQ(code, 20) << "economy off: the bag gets it";
    EXPECT_EQ(balance(), 1u);
    // An empty steal counts the debug amount.
    g_vq_loot_enabled = 1;
    // The steal hook comes first and marks the next item add as its result. Code 0 there means
    // nothing was stolen, and the debug amount of 2 is counted instead.
    vq_hook_dispatch(VQ_HOOK_STEAL, nullptr);
    code = 0;
    vq_hook_dispatch(VQ_HOOK_ITEM_ADD, &code);
    EXPECT_EQ(g_vq_wallet.steal_junk, 2u);
}

TEST_F(Routing, BundlesAndLooseJunkAreRedeemedInFreeField)
{
    set_storage(0, 11), set_storage(5, 11), set_storage(99, 11);
    set_bag(2, 20), set_bag(4, 12);
    mark_play();
    vq_loot_tick();
    // Three Super Junk at 75, one loose Junk and one Duper Junk at 150 make 376. The trunk slots
    // 0, 5 and 99 lie far apart to show that the whole trunk is searched.
    EXPECT_EQ(balance(), 3u * 75 + 1 + 150);
    EXPECT_EQ(storage(0), 0);
    EXPECT_EQ(storage(99), 0);
    EXPECT_EQ(bag(2), 0);
    EXPECT_EQ(bag(4), 0);
    EXPECT_NE(play_since().find("bundle item=0x0B junk=75"), std::string::npos) << play_since();

    // Not in free field: nothing moves.
    set_bag(4, 12);
    g_GameStateBlock |= STATE_FIELD_MENU;
    vq_loot_tick();
    EXPECT_EQ(bag(4), 12);
    g_GameStateBlock = 0;

    // Near the cap the balance stops at 99,999.
    vq_loot_record()->balance = 99990;
    // The Duper Junk refused in the menu is still in bag slot 4. It is redeemed now: 99990 + 150
    // would be 100140, cut to 99999.
    vq_loot_tick();
    EXPECT_EQ(balance(), 99999u);
}

TEST_F(Routing, ASettingsPlaystyleRedeemsSuperJunkOnlyWithItsSwitch)
{
    struct Case {
        const char *name;
        int builtin;
    };
    for (const Case &c : {Case{"Steady Income", 3}, Case{"Light economy", 2}}) {
        new_game();
        reset();
        VqEconomyPolicy p;
        ASSERT_EQ(vq_econ_builtin(c.builtin, 100, &p), 0) << c.name;
        ASSERT_EQ(vq_econ_store_apply(&p), 0) << c.name;
        set_storage(0, 11), set_storage(5, 11), set_storage(99, 11);
        vq_loot_tick();
        // The expectation comes from the policy's own switch. With it on, the playstyle's value
        // counts instead of 75; with it off, the items stay in the trunk.
        const bool redeems = (p.flags & VQ_ECON_REDEEM_SUPER) != 0;
        EXPECT_EQ(balance(), redeems ? 3u * p.super_value : 0u) << c.name;
        EXPECT_EQ(storage(5), redeems ? 0 : 11) << c.name;
        // Items that were not redeemed are still in the trunk and would count in the next case.
        set_storage(0, 0), set_storage(5, 0), set_storage(99, 0);
    }
    new_game(); // back to Enhanced
}

TEST_F(Routing, AStackOfBundlesIsRedeemedWhole)
{
    // With stacked items every copy in the slot pays, with or without a
    // playstyle, and the stack's count leaves with the slot.
    struct Case {
        const char *name;
        int builtin; // 0: no playstyle
        int list, slot, code, copies;
        uint32_t each; // Junk per copy without a playstyle
    };
    // Without a playstyle 3 * 75 = 225 and 4 * 150 = 600. The 0 in the last row is a placeholder,
    // replaced by the policy's value inside the loop.
    const Case cases[] = {
        {"no playstyle, 3 Super Junk in a trunk slot", 0, 1, 4, 11, 3, 75},
        {"no playstyle, 4 Duper Junk in a bag slot", 0, 0, 3, 12, 4, 150},
        {"Light economy, 3 Super Junk in a trunk slot", 2, 1, 4, 11, 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        new_game();
        reset();
        uint32_t each = c.each;
        if (c.builtin != 0) {
            VqEconomyPolicy p;
            ASSERT_EQ(vq_econ_builtin(c.builtin, 100, &p), 0);
            ASSERT_EQ(vq_econ_store_apply(&p), 0);
            ASSERT_NE(p.flags & VQ_ECON_REDEEM_SUPER, 0);
            each = p.super_value;
        }
        (c.list == 0 ? set_bag : set_storage)(c.slot, c.code);
        // The table holds the copies beyond the one in the slot, so 3 copies are stored as 2.
        g_vq_stack_counts[c.list][c.code] = uint8_t(c.copies - 1);
        mark_play();
        vq_loot_tick();
        EXPECT_EQ(balance(), each * uint32_t(c.copies));
        EXPECT_EQ((c.list == 0 ? bag : storage)(c.slot), 0);
        // A count left behind would turn the next such item in this list into a stack.
        EXPECT_EQ(g_vq_stack_counts[c.list][c.code], 0);
        char line[64];
        snprintf(line, sizeof line, "bundle item=0x%02X junk=%u", unsigned(c.code),
                 unsigned(each * uint32_t(c.copies)));
        EXPECT_NE(play_since().find(line), std::string::npos) << play_since();
    }
    new_game(); // back to Enhanced
}

TEST_F(Routing, TheRewardRowShowsTheNameAndTheAmount)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> text;
        uint32_t amount;
        std::vector<uint8_t> want;
    };
    // The name ends at its 0xFF or after 16 bytes, then come two fixed bytes, the amount with one
    // byte per digit, and a closing 0xFF. An amount of 0 still shows one digit. In the last case
    // the pair starting with 0xFB would occupy bytes 16 and 17, so both are dropped and 15 remain.
    const Case cases[] = {
        {"a four-letter name",
         {1, 2, 3, 4, 0xFF, 9, 9, 9},
         12,
         {1, 2, 3, 4, 0x0F, 0x47, 1, 2, 0xFF}},
        {"a long name is cut at 16 bytes",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0xFF},
         0,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x0F, 0x47, 0, 0xFF}},
        {"a two-byte letter is not split",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0xFB, 0x10, 0xFF},
         99999,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x0F, 0x47, 9, 9, 9, 9, 9, 0xFF}},
    };
    for (const Case &c : cases) {
        uint8_t out[32];
        memset(out, 0xAA, sizeof out);
        const int n = vq_junk_row_text(out, sizeof out, c.text.data(), c.amount);
        // The returned length leaves out the closing 0xFF, hence the + 1.
        EXPECT_EQ(n + 1, int(c.want.size())) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(out, out + c.want.size()), c.want) << c.name;
    }
}

TEST_F(Routing, AShortStealMessageGetsItsNameMarked)
{
    // Item 5's name is empty in the test pack, so mark item names through
    // the message text itself: the name is looked up from text table 2.
    ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems(), 235,
                                   {.item_names = {{}, {}, {}, {}, {21, 22}}}));
    struct Case {
        const char *name;
        size_t length;
        bool marked;
    };
    const Case cases[] = {{"20 bytes", 20, true}, {"40 bytes", 40, false}};
    for (const Case &c : cases) {
        uint8_t *m = g_InvItemMessageBuffer;
        std::vector<uint8_t> text(c.length, 30);
        // The two bytes of item 5's name are placed at offset 3, between filler bytes of 30.
        text[3] = 21, text[4] = 22;
        // Filling with 0xFF ends the message wherever the copied text stops.
        memset(m, 0xFF, INV_ITEM_MESSAGE_BYTES);
        memcpy(m, text.data(), std::min<size_t>(text.size(), INV_ITEM_MESSAGE_BYTES - 1));
        g_CurItemEffectData = g_InvItemMessageBuffer;
        // The order matters: the steal hook, the stolen item's code, and then the tick, after
        // which the message is compared.
        vq_hook_dispatch(VQ_HOOK_STEAL, nullptr);
        int32_t code = 5;
        vq_hook_dispatch(VQ_HOOK_ITEM_ADD, &code);
        vq_loot_tick();
        const uint8_t want[] = {30, 30, 30, 0xFB, 0x04, 21, 22, 0xFB, 0x05, 30};
        EXPECT_EQ(memcmp(m, want, sizeof want) == 0, c.marked) << c.name;
        if (c.marked) {
            // Marking puts two bytes before the name and two after it, so the end moves back by 4.
            EXPECT_EQ(m[c.length + 4], 0xFF) << c.name;
        }
    }
}

TEST_F(Routing, DirazIsLentJunkFromTheBalance)
{
    struct Case {
        const char *name;
        int counter, choice;
        uint32_t balance;
        int lent;
    };
    // A counter at 250 needs 50 more for 300, so 50 are lent from 80, but only 30 from 30. The
    // choice of all Junk is limited to 999 of the 5000. Past 300 a single Junk is lent, whatever
    // the balance holds.
    const Case cases[] = {
        {"next gun", 250, 0, 80, 50},
        {"less than needed", 250, 0, 30, 30},
        {"all Junk, at most 999", 0, 1, 5000, 999},
        {"past 300", 305, 0, 10, 1},
        {"no balance", 250, 0, 0, 0},
    };
    for (const Case &c : cases) {
        reset();
        Inv_SelectBag();
        vq_set_diraz_count(uint32_t(c.counter));
        g_vq_handin_choice = c.choice;
        vq_loot_record()->balance = c.balance;
        g_vq_routing.frame = 1000;
        uint32_t item = 20, out = 0;
        uint32_t *request[2] = {&item, &out};
        EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_ITEM_COUNT, request), 0) << c.name;
        // The count goes through the current item pointer, which the hook has turned to a lent
        // list; the real bag holds none of this Junk.
        EXPECT_EQ(Inv_CountByValue(20), c.lent) << c.name;
        if (c.lent > 0) {
            // Each discard moves one Junk from the balance into the real bag.
            Inv_DispatchCommand(1112, 20, 0, nullptr);
            EXPECT_EQ(balance(), c.balance - 1) << c.name;
            // After the discard the game must see the real bag again, or it would go on working on
            // the lent one.
            EXPECT_EQ(g_InvItemPtr, Inv_Bag()) << c.name;
        }
        Inv_SelectBag();
        // Ends the loan by hand, and the loop below removes the Junk that was moved into the real
        // bag, so the next case starts with nothing lent.
        g_vq_routing.swapped = 0;
        for (int s = 0; s < 20; s++)
            set_bag(s, 0);
    }
}

TEST_F(Routing, AFullBagOrARealJunkLendsNothing)
{
    vq_loot_record()->balance = 100;
    vq_set_diraz_count(250);
    Inv_SelectBag();
    // Handing in moves a Junk into a real slot. With all slots taken there is no place for it, so
    // nothing is lent and the hand-in reports itself blocked.
    fill_bag(20);
    uint32_t item = 20, out = 0;
    uint32_t *request[2] = {&item, &out};
    vq_hook_dispatch(VQ_HOOK_ITEM_COUNT, request);
    EXPECT_EQ(g_InvItemPtr, Inv_Bag());
    EXPECT_EQ(vq_loot_handin_blocked(), 1);

    g_vq_routing = VqRouting{};
    g_vq_routing.last_toggle = 1;
    // A Junk really in the bag is used first: the count is 1 and not the 50 the balance could
    // lend. Slot 1 is freed as well, and the block is gone.
    set_bag(0, 20), set_bag(1, 0);
    vq_hook_dispatch(VQ_HOOK_ITEM_COUNT, request);
    EXPECT_EQ(g_InvItemPtr, Inv_Bag());
    EXPECT_EQ(Inv_CountByValue(20), 1);
    EXPECT_EQ(vq_loot_handin_blocked(), 0);
}

TEST_F(Routing, DirazCountsCloseTogetherLendNoMoreJunk)
{
    // A count in the scene lends 50; a later count lends again only when
    // nothing is left to lend and the last activity is over 120 frames old.
    // Each count is activity.
    struct Case {
        const char *name;
        std::vector<uint32_t> later; // frames of the later counts
        uint32_t lendable;           // Junk still lendable after the first
        bool lent;                   // the last count lends
    };
    // The first count happens at frame 1000. Frame 1120 is exactly 120 later and still too early,
    // 1121 is enough. A count at 1100 moves the stamp even though it lends nothing, so 1220 is
    // again only 120 later and 1221 lends.
    const Case cases[] = {
        {"still lendable", {1500}, 1, false},
        {"120 frames on", {1120}, 0, false},
        {"121 frames on", {1121}, 0, true},
        {"each count moves the stamp", {1100, 1220}, 0, false},
        {"121 frames after the last count", {1100, 1221}, 0, true},
    };
    uint32_t item = 20, out = 0;
    uint32_t *request[2] = {&item, &out};
    for (const Case &c : cases) {
        reset();
        Inv_SelectBag();
        vq_set_diraz_count(250);
        vq_loot_record()->balance = 80;
        g_vq_routing.frame = 1000;
        vq_hook_dispatch(VQ_HOOK_ITEM_COUNT, request);
        ASSERT_EQ(Inv_CountByValue(20), 50) << c.name;
        for (uint32_t frame : c.later) {
            // Puts the real bag back as if the loan were over and sets by hand what is left to
            // lend, so that only the frame and this number decide.
            Inv_SelectBag();
            g_vq_routing.swapped = 0;
            g_vq_routing.virtual_count = c.lendable;
            g_vq_routing.frame = frame;
            vq_hook_dispatch(VQ_HOOK_ITEM_COUNT, request);
        }
        EXPECT_EQ(g_InvItemPtr != Inv_Bag(), c.lent) << c.name;
        Inv_SelectBag();
        g_vq_routing.swapped = 0;
    }
}

TEST_F(Routing, DirazWaitsAfterSixtyFreeFramesAtThreeHundred)
{
    vq_set_diraz_count(300);
    // Sets the state as it is just after the scene, with the counter already seen at 300.
    g_vq_routing.after_scene = 1;
    g_vq_routing.last_counter = 300;
    for (int f = 0; f < 60; f++)
        vq_loot_tick();
    EXPECT_EQ(vq_loot_diraz_waiting(), 0);
    // The 61st free frame is the first one past sixty. Once the counter drops below 300, a single
    // tick ends the waiting.
    vq_loot_tick();
    EXPECT_EQ(vq_loot_diraz_waiting(), 1);
    vq_set_diraz_count(299);
    vq_loot_tick();
    EXPECT_EQ(vq_loot_diraz_waiting(), 0);
}

TEST_F(Routing, SmokeGrenadesCostFifteenAndNeedTwoPressesWithoutAFrame)
{
    struct Case {
        const char *name;
        uint8_t preset;
        uint32_t price;
    };
    for (const Case &c : {Case{"Normal", 1, 15}, Case{"Grind", 2, 19}, Case{"Relaxed", 0, 11}}) {
        vq_loot_record()->preset = c.preset;
        EXPECT_EQ(vq_smoke_price(), c.price) << c.name;
    }
    vq_loot_record()->preset = 1;
    vq_loot_record()->balance = 100;
    mark_play();
    vq_buy_smoke();
    EXPECT_EQ(row_text("VI Zevovudadiri/Combat/Smoke Grenades/Result"),
              "Press Buy again to spend Junk");
    vq_smoke_tick(); // a frame of play disarms
    // The tick has cancelled the first press, so this one only arms again and the balance stays at
    // 100. The next press buys: 100 - 15 = 85.
    vq_buy_smoke();
    EXPECT_EQ(balance(), 100u);
    vq_buy_smoke();
    EXPECT_EQ(balance(), 85u);
    EXPECT_EQ(Inv_CountByValue(24), 1);
    EXPECT_EQ(row_text("VI Zevovudadiri/Combat/Smoke Grenades/Result"), "Bought Smoke Grenade");
    EXPECT_NE(play_since().find("shop item=0x18 price=15"), std::string::npos);

    struct Refusal {
        const char *name;
        std::function<void()> set;
        const char *result;
    };
    // Each entry spoils one condition of a purchase that would otherwise succeed with 100 Junk and
    // an empty bag. The 14 is one short of the Normal price.
    const Refusal refusals[] = {
        {"in battle", [] { in_battle(true); }, "Buy in the field, outside battle and game menus"},
        {"economy off", [] { g_vq_loot_enabled = 0; }, "Turn on Junk economy first"},
        {"bag full", [] { fill_bag(20); }, "Bag full"},
        {"poor", [] { vq_loot_record()->balance = 14; }, "Not enough Junk"},
    };
    for (const Refusal &r : refusals) {
        reset();
        // The battle state of the first case would otherwise refuse the later ones for the wrong
        // reason.
        g_GameStateBlock = 0;
        for (int s = 0; s < 20; s++)
            set_bag(s, 0);
        vq_loot_record()->balance = 100;
        r.set();
        // Two presses, because the first alone never buys and would hide a missing refusal.
        vq_buy_smoke();
        vq_buy_smoke();
        EXPECT_EQ(row_text("VI Zevovudadiri/Combat/Smoke Grenades/Result"), r.result) << r.name;
        EXPECT_EQ(Inv_CountByValue(24), 0) << r.name;
    }
    g_GameStateBlock = 0;
}

TEST_F(Routing, ASmokeGrenadeEscapesOrComesBack)
{
    in_battle(true);
    g_BattleModeState = 0;
    int item = 24;
    vq_hook_dispatch(VQ_HOOK_BATTLE_ITEM_USE, &item);
    // Mode 4 is the escape; it stays 0 when the grenade fails.
    EXPECT_EQ(g_BattleModeState, 4);

    g_BattleModeState = 0;
    // An enemy that is in use, has hit points and carries this flag blocks the escape. The used
    // grenade then returns to the bag, or the toast reports that there is no room for it.
    g_BattleEnemySlots[2].in_use = 1;
    g_BattleEnemySlots[2].record.hp = 10;
    g_BattleEnemySlots[2].record.flags = 4;
    vq_hook_dispatch(VQ_HOOK_BATTLE_ITEM_USE, &item);
    EXPECT_EQ(g_BattleModeState, 0);
    EXPECT_EQ(bag(0), 24);
    fill_bag(20);
    vq_hook_dispatch(VQ_HOOK_BATTLE_ITEM_USE, &item);
    EXPECT_NE(log().find("toast: Cannot escape. No room to return Smoke Grenade"),
              std::string::npos);

    // The flag byte: 0 while escape is blocked, 2 otherwise, the game's own
    // byte back at shutdown.
    uint8_t *rec = const_cast<uint8_t *>(vq_base_item(24));
    ASSERT_NE(rec, nullptr);
    // Read before the ticks below rewrite it, since shutdown must bring back the entire byte and
    // not only its two low bits.
    const uint8_t own = rec[5];
    // The blocking enemy from above is still there and the battle goes on, so the low bits become
    // 0. Leaving the battle makes them 2 on the next tick.
    vq_smoke_tick();
    EXPECT_EQ(rec[5] & 3, 0);
    in_battle(false);
    vq_smoke_tick();
    EXPECT_EQ(rec[5] & 3, 2);
    vq_smoke_shutdown();
    EXPECT_EQ(rec[5], own);
    in_battle(false);
}

} // namespace
