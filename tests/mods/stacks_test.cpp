// Stacked items on the real host and inventory: the operations, the
// inventory hooks, the service, and the counts' way through a save.
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_change.h"
#include "game/gameplay/inventory/inventory_move.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/saves/save.h"
#include "mods/builtin/economy/economy_policy.h"
#include "mods/builtin/stacks/stacks_model.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/saves/vq_save.h"
#include "mods/host/services/vq_service.h"
#include "mods/host/saves/vq_save_internal.h"
#include "support/mods_fixture.h"

#include <vq/bytes_le.h>
#include <vq/mod_save_format.h>

namespace
{

namespace ms = vq::modsave;

// Counts here are extra copies: a stack of n copies is one occupied slot plus n - 1 in the count
// table, so the largest count, 98, means 99 copies. List 0 is the bag and list 1 the storage.
class Stacks : public ModsTest
{
  protected:
    // These globals outlive a test, so they go back to their defaults before the base fixture is
    // torn down. HooksCountMoveAndRefreshTools also calls this by hand between cases, so it has to
    // stand being run twice.
    void TearDown() override
    {
        g_vq_stacks_enabled = 1;
        g_InvActiveItemList = nullptr;
        g_InvTransferItemCount = 0;
        g_MenuLayoutLocked = 0;
        memset(g_StatBaseTable, 0, sizeof g_StatBaseTable);
        ModsTest::TearDown();
    }
    // Returns a reference into the table, so the tests use it both to arrange a count and to read
    // it. Writing through it skips the limits that the operations enforce.
    static uint8_t &count(int list, int code) { return g_vq_stack_counts[list][code]; }
    // The storage screen with bag rows 0..n-1 naming bag slots 0..n-1.
    static void storage_screen(int rows)
    {
        // Row i naming slot i keeps the panel row and the bag slot the same number in the cases.
        // The transfer count sets which rows are valid: with storage_screen(1), row 3 lies past
        // the list.
        g_InvActiveItemList = Inv_Storage();
        for (int i = 0; i < rows; i++)
            Inv_ListSet(g_InventoryItemWorkspace + 100, i, i);
        g_InvTransferItemCount = rows;
    }
    static int transfer(int from_panel, int from, int to_panel, int to, int *result)
    {
        // The fifth element is where the hook leaves its answer. It starts at 0, so a transfer the
        // hook does not claim reports 0, and the return value is needed to tell a refusal
        // (claimed, 0) from a transfer left to the game (not claimed, 0).
        int32_t p[5] = {from_panel, from, to_panel, to, 0};
        const int claimed = vq_hook_dispatch(VQ_HOOK_STORAGE_TRANSFER, p);
        *result = p[4];
        return claimed;
    }
    // 100 stacks in the special storage (codes 101..200): the budget is spent.
    static void spend_budget()
    {
        // One extra copy per code makes 100 separate stacks, because the budget counts stacks and
        // not copies.
        for (int code = 101; code <= 200; code++)
            count(VQ_LIST_SPECIAL, code) = 1;
    }
};

// One row of the table: arrange sets up a fresh game, act returns the operation's own answer, and
// check looks at the slots and counts afterwards. Operations that return nothing use a comma
// expression to report 0.
struct OpCase {
    const char *name;
    std::function<void()> arrange;
    std::function<int()> act;
    int result;
    std::function<void()> check;
};

TEST_F(Stacks, OperationsKeepTheModel)
{
    // Compares only the leading slots named in the vector; slots past its end are not looked at.
    const auto bag_is = [](std::vector<int> want) {
        for (size_t s = 0; s < want.size(); s++)
            EXPECT_EQ(bag(int(s)), want[s]) << "bag slot " << s;
    };
    // The limits can be worked out from the slot plus its count. Storing 12 copies onto a slot
    // with 90 extra would make 1 + 90 + 12 = 103 copies, over 99, and is refused whole; onto 86
    // extra it makes 99, so the count ends at 98. In the budget case one special stack is dropped
    // and bag code 6 takes its place, so 100 stacks exist: 6 may still grow from 1 to 2, while 7
    // may not start a stack, and the two joins add up to 1.
    const OpCase cases[] = {
        {"join onto 97 makes 98", [] { set_bag(3, 6), count(0, 6) = 97; },
         [] { return vq_join(0, 6); }, 1, [] { EXPECT_EQ(count(0, 6), 98); }},
        {"join onto a full stack is refused", [] { set_bag(3, 6), count(0, 6) = 98; },
         [] { return vq_join(0, 6); }, 0, [] { EXPECT_EQ(count(0, 6), 98); }},
        {"no new stack past 100", [] { set_bag(0, 6), spend_budget(); },
         [] { return vq_join(0, 6); }, 0, [] { EXPECT_EQ(count(0, 6), 0); }},
        {"an existing stack grows past the budget",
         [] { set_bag(0, 6), spend_budget(), count(VQ_LIST_SPECIAL, 101) = 0, count(0, 6) = 1; },
         [] { return vq_join(0, 6) + vq_join(0, 7); }, 1, [] { EXPECT_EQ(count(0, 6), 2); }},
        {"merge folds 1, 4, 7 onto slot 1", [] { set_bag(1, 6), set_bag(4, 6), set_bag(7, 6); },
         [] { return vq_merge_all(), 0; }, 0,
         [&] {
             // The first slot holding the code keeps it and each later one turns into an extra
             // copy: three slots become one slot and a count of 2.
             bag_is({0, 6, 0, 0, 0, 0, 0, 0});
             EXPECT_EQ(count(0, 6), 2);
         }},
        {"a full stack keeps its duplicate", [] { set_bag(1, 6), set_bag(4, 6), count(0, 6) = 98; },
         [] { return vq_merge_all(), 0; }, 0,
         [&] {
             // Folding slot 4 in would make 99 extra, so the duplicate stays a plain slot and no
             // copy is lost.
             bag_is({0, 6, 0, 0, 6});
             EXPECT_EQ(count(0, 6), 98);
         }},
        {"an orphan gets a slot", [] { set_storage(0, 1), count(1, 9) = 5; },
         [] { return vq_merge_all(), 0; }, 0,
         [] {
             // Five copies without a slot become one in the first empty slot, here 1 since 0 is
             // taken, and 4 extra. The total must stay 5.
             EXPECT_EQ(storage(1), 9);
             EXPECT_EQ(count(1, 9), 4);
         }},
        {"12 copies onto 90 are refused", [] { set_storage(2, 6), count(1, 6) = 90; },
         [] { return vq_store_copies(1, 6, 12, -1); }, 0, [] { EXPECT_EQ(count(1, 6), 90); }},
        {"12 copies onto 86 make 98", [] { set_storage(2, 6), count(1, 6) = 86; },
         [] { return vq_store_copies(1, 6, 12, -1); }, 1, [] { EXPECT_EQ(count(1, 6), 98); }},
        // An orphan count (copies whose slot was emptied) joins the copies
        // stored into a new slot instead of being written over.
        {"3 copies onto an orphan of 5", [] { set_storage(0, 1), count(1, 9) = 5; },
         [] { return vq_store_copies(1, 9, 3, -1); }, 1,
         [] {
             // 5 orphans and 3 new copies make 8: one shows in the slot and 7 are extra.
             EXPECT_EQ(storage(1), 9);
             EXPECT_EQ(count(1, 9), 7);
         }},
        {"1 copy onto an orphan of 5", [] { count(1, 9) = 5; },
         [] { return vq_store_copies(1, 9, 1, 4); }, 1,
         [] {
             // The last argument names the slot to use; -1 in the other cases lets the first empty
             // one be picked. 5 + 1 = 6 copies, one in slot 4 and 5 extra.
             EXPECT_EQ(storage(4), 9);
             EXPECT_EQ(count(1, 9), 5);
         }},
        {"10 copies onto an orphan of 90 are refused", [] { count(1, 9) = 90; },
         [] { return vq_store_copies(1, 9, 10, -1); }, 0,
         [] {
             // 90 + 10 = 100 copies is one over the limit even with a slot of its own. The refusal
             // must come before anything is written, so slot 0 stays empty.
             EXPECT_EQ(storage(0), 0);
             EXPECT_EQ(count(1, 9), 90);
         }},
        {"9 copies onto an orphan of 90 make 98", [] { count(1, 9) = 90; },
         [] { return vq_store_copies(1, 9, 9, -1); }, 1,
         [] {
             // 90 + 9 = 99 copies just fit, as one in the slot and 98 extra.
             EXPECT_EQ(storage(0), 9);
             EXPECT_EQ(count(1, 9), 98);
         }},
        {"take one of the bag's own code is refused",
         [] { set_storage(0, 6), count(1, 6) = 3, set_bag(0, 6); },
         [] { return vq_take_one(1, 0, 0); }, -1, [] { EXPECT_EQ(count(1, 6), 3); }},
        {"take one onto a later duplicate of a full stack",
         [] { set_storage(0, 7), count(1, 7) = 3, set_bag(0, 6), set_bag(2, 6), count(0, 6) = 98; },
         [] { return vq_take_one(1, 0, 2); }, 1,
         [&] {
             // The 7 from storage takes bag slot 2 and pushes out the duplicate 6. That 6 cannot
             // join the full bag stack, so it goes to the first empty storage slot as a single
             // copy. The bag's count for 6 must not drop, since the copy pushed out was a slot and
             // not an extra.
             bag_is({6, 0, 7});
             EXPECT_EQ(count(0, 6), 98);
             EXPECT_EQ(count(1, 7), 2);
             EXPECT_EQ(storage(1), 6);
             EXPECT_EQ(count(1, 6), 0);
         }},
        {"the tick off fills two empty slots of ten",
         [] {
             // With stacking off, leftover counts have to turn back into ordinary slots. A limit
             // of ten slots with eight filled leaves room for two.
             Inv_SetEzuSlotCount(10), g_vq_stacks_enabled = 0;
             for (int s = 0; s < 8; s++)
                 set_bag(s, 1);
             // Code 7 has no slot in the bag, so these five copies exist only in the count.
             count(0, 7) = 5;
         },
         [] { return vq_stacks_tick(), 0; }, 0,
         [] {
             // Two of the five copies get slots 8 and 9. The other three stay in the count, as
             // dropping them when the bag is full would lose items.
             EXPECT_EQ(bag(8), 7);
             EXPECT_EQ(bag(9), 7);
             EXPECT_EQ(count(0, 7), 3);
         }},
        {"Fill with 99 stacks fills the first new code only",
         [] {
             // 99 stacks leave room in the budget for exactly one more.
             for (int code = 101; code <= 199; code++)
                 count(VQ_LIST_SPECIAL, code) = 1;
             set_bag(0, 6), set_bag(1, 7);
         },
         [] { return vq_stacks_fill(), 0; }, 0,
         [] {
             // Slot 0 comes first, so code 6 becomes the 100th stack and is filled to 98. Code 7
             // would be the 101st and gets nothing.
             EXPECT_EQ(count(0, 6), 98);
             EXPECT_EQ(count(0, 7), 0);
         }},
    };
    for (const OpCase &c : cases) {
        SCOPED_TRACE(c.name);
        new_game();
        c.arrange();
        EXPECT_EQ(c.act(), c.result);
        c.check();
        // One case turns stacking off and several leave counts behind, so the switch and the table
        // are reset here before the next case begins.
        g_vq_stacks_enabled = 1;
        memset(g_vq_stack_counts, 0, sizeof g_vq_stack_counts);
    }
}

TEST_F(Stacks, HooksCountMoveAndRefreshTools)
{
    // These cases enter through the hooks, either dispatched directly or reached through the
    // game's inventory functions. Where a game function hides the hook's answer, act returns a
    // condition that holds only if the stack was used.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::function<int(int *)> act; // the hook's answer; *value: what it reports
        int claimed, value;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"script count of 6 at slots 0 and 3 with 10 extra",
         [] { set_bag(0, 6), set_bag(3, 6), count(0, 6) = 10; },
         [](int *v) {
             // The hook takes two pointers: the code to look for and the place for the total.
             // Slots 0 and 3 plus 10 extra give 12.
             uint32_t code = 6, out = 0;
             uint32_t *op[2] = {&code, &out};
             const int r = vq_hook_dispatch(VQ_HOOK_ITEM_COUNT, op);
             *v = int(out);
             return r;
         },
         1, 12, [] {}},
        {"a picked-up copy joins its stack in a full bag",
         [] {
             // The bag has no empty slot left, so the pickup can succeed only by raising the count
             // of the 6 in slot 5. A return of 0 from Inv_AddItem stands for success here.
             for (int s = 0; s < 20; s++)
                 set_bag(s, 1);
             set_bag(5, 6);
         },
         [](int *v) { return *v = Inv_AddItem(6), *v == 0; }, 1, 0,
         [] { EXPECT_EQ(count(0, 6), 1); }},
        {"removing the stack's slot takes one copy", [] { set_bag(2, 6), count(0, 6) = 3; },
         [](int *v) { return *v = Inv_RemoveActiveListItem(2), bag(2) == 6; }, 1, 6,
         [] { EXPECT_EQ(count(0, 6), 2); }},
        {"40 copies move into an empty storage slot",
         [] { set_bag(0, 6), count(0, 6) = 39, storage_screen(5); },
         [](int *v) { return transfer(INV_LIST_BAG_TRANSFER, 0, INV_LIST_STORAGE, 4, v); }, 1, 1,
         [] {
             // The stack moves as a whole: the visible copy and its 39 extras leave the bag
             // together, so no orphan count stays behind.
             EXPECT_EQ(bag(0), 0);
             EXPECT_EQ(count(0, 6), 0);
             EXPECT_EQ(storage(4), 6);
             EXPECT_EQ(count(1, 6), 39);
         }},
        {"40 copies onto 70 stored are refused and nothing swaps",
         [] {
             // 40 copies in the bag and 70 in storage would make 110, over the limit of 99. The
             // hook still claims the transfer and answers 0; leaving it to the game would let the
             // two slots swap.
             set_bag(0, 6), count(0, 6) = 39, set_storage(2, 6), count(1, 6) = 69,
                                     storage_screen(5);
         },
         [](int *v) { return transfer(INV_LIST_BAG_TRANSFER, 0, INV_LIST_STORAGE, 4, v); }, 1, 0,
         [] {
             EXPECT_EQ(bag(0), 6);
             EXPECT_EQ(count(0, 6), 39);
             EXPECT_EQ(storage(4), 0);
             EXPECT_EQ(count(1, 6), 69);
         }},
        {"a bag row past the transfer list is the game's",
         [] { set_bag(0, 6), count(0, 6) = 39, storage_screen(1); },
         [](int *v) { return transfer(INV_LIST_BAG_TRANSFER, 3, INV_LIST_STORAGE, 4, v); }, 0, 0,
         [] { EXPECT_EQ(count(0, 6), 39); }},
        {"tool counters 999 and 0 stay, 5 is counted again",
         [] {
             // The bag holds five each of 11 and 12, a slot plus 4 extra, so a recount would
             // overwrite 999 and 0. The case proves that these two values are left as they are
             // while the 5 is counted again. The hook returns 0, so the game's own rebuild still
             // runs.
             set_bag(0, 11), set_bag(1, 12), count(0, 11) = 4, count(0, 12) = 4;
             g_MenuLayoutLocked = 1;
             g_StatBaseTable[0] = 999, g_StatBaseTable[1] = 0, g_StatBaseTable[2] = 5;
         },
         [](int *v) { return *v = 0, vq_hook_dispatch(VQ_HOOK_INVENTORY_REBUILD, nullptr); }, 0, 0,
         [] {
             EXPECT_EQ(g_StatBaseTable[0], 999);
             EXPECT_EQ(g_StatBaseTable[1], 0);
             EXPECT_EQ(g_StatBaseTable[2], 0); // storage holds no item 11
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        new_game();
        c.arrange();
        // No case expects -1, so an act that never sets the value fails the comparison.
        int value = -1;
        EXPECT_EQ(c.act(&value), c.claimed);
        EXPECT_EQ(value, c.value);
        c.check();
        // Clears the screen state and the tool counters a case leaves behind, since they are
        // globals. The framework calls it once more after the last case.
        TearDown();
    }
}

TEST_F(Stacks, ToggleOffLeavesEveryHookToTheGame)
{
    // Two slots and 10 extra: with stacking on the total would be 12, so an answer that still used
    // the count would show.
    set_bag(0, 6), set_bag(3, 6), count(0, 6) = 10;
    g_vq_stacks_enabled = 0;
    uint32_t code = 6, out = 0;
    uint32_t *op[2] = {&code, &out};
    EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_ITEM_COUNT, op), 0);
    int32_t removed[2] = {0, 0};
    EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_ITEM_REMOVE, removed), 0);
    int32_t add = 6;
    EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_ITEM_ADD, &add), 0);
    uint32_t command[3] = {1102, 6, 0};
    EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_INVENTORY_COMMAND, command), 0);
    const VqStacksApi *api = static_cast<const VqStacksApi *>(vq_service_get("stacks", 1));
    ASSERT_NE(api, nullptr);
    // The service stays available with stacking off but counts slots only: 1 for slot 0 and 2 for
    // the code.
    EXPECT_EQ(api->count(0, 0), 1u);
    EXPECT_EQ(api->total(0, 6), 2u);
    // Turning stacking off hides the extras without discarding them.
    EXPECT_EQ(count(0, 6), 10);
}

TEST_F(Stacks, ServiceSlots)
{
    const VqStacksApi *api = static_cast<const VqStacksApi *>(vq_service_get("stacks", 1));
    ASSERT_NE(api, nullptr);
    // The extras belong to the first slot with the code: slot 0 reports 1 + 4 = 5, the duplicate
    // in slot 5 reports 1, and the total is 6.
    set_bag(0, 6), set_bag(5, 6), count(0, 6) = 4;
    EXPECT_EQ(api->count(0, 0), 5u);
    EXPECT_EQ(api->count(0, 5), 1u);
    EXPECT_EQ(api->total(0, 6), 6u);
    EXPECT_EQ(api->add(0, 6, -1), 1u);
    EXPECT_EQ(count(0, 6), 5);
    // A refused join puts the code into the first empty slot.
    set_bag(3, 7), count(0, 7) = 98;
    // Slot 3 is asked for but holds the full stack itself. The copy lands in slot 1, the first
    // empty one, and the call still reports one copy added.
    EXPECT_EQ(api->add(0, 7, 3), 1u);
    EXPECT_EQ(bag(1), 7);
    // Two copies need two takes: the first lowers the count to 0 and leaves the slot, the second
    // empties the slot.
    set_bag(8, 9), count(0, 9) = 1;
    EXPECT_EQ(api->take(0, 8), 1u);
    EXPECT_EQ(bag(8), 9);
    EXPECT_EQ(api->take(0, 8), 1u);
    EXPECT_EQ(bag(8), 0);
    // A full storage whose only stack of 9 is also full has no way to accept another 9. Emptying
    // slot 50 is enough to change the answer, as a refused join can fall back to a slot.
    for (int s = 0; s < 100; s++)
        set_storage(s, 1);
    set_storage(0, 9), count(1, 9) = 98;
    EXPECT_EQ(api->can_add(1, 9), 0u);
    set_storage(50, 0);
    EXPECT_EQ(api->can_add(1, 9), 1u);
    // List 3 does not exist, so each call must answer 0 without touching the tables. Summing the
    // unsigned answers checks all five at once.
    EXPECT_EQ(api->count(3, 0) + api->total(3, 6) + api->can_add(3, 6) + api->add(3, 6, 0) +
                  api->take(3, 0),
              0u);
}

TEST_F(Stacks, SaveRoundTripKeepsTheCounts)
{
    // Before the first stack a save writes no section.
    set_bag(0, 6);
    ASSERT_EQ(save_game("bu00:BASLUS-STACK0"), 0);
    EXPECT_EQ(g_vq_stacks_section.data != nullptr, true);
    // Two slots of the same code in each list give the rebuild below something to merge.
    set_bag(2, 6);
    set_storage(9, 40), set_storage(3, 40);
    vq_hook_dispatch(VQ_HOOK_INVENTORY_REBUILD, nullptr); // merges: bag 6 x2, storage 40 x2
    EXPECT_EQ(count(0, 6), 1);
    EXPECT_EQ(count(1, 40), 1);
    // The highest count allowed, so the round trip covers the upper limit.
    count(0, 6) = 98;
    ASSERT_EQ(save_game("bu00:BASLUS-STACK1"), 0);
    const uint8_t *rec = static_cast<const uint8_t *>(g_vq_stacks_section.data);
    // The record starts with the number of pairs for each list (bag 1, storage 1, special 0) and a
    // reserved byte. The pairs of code and count follow in list order: 6 with 98, then 40 with 1.
    const uint8_t want[] = {1, 1, 0, 0, 6, 98, 40, 1};
    EXPECT_EQ(memcmp(rec, want, sizeof want), 0);
    new_game();
    // A new game must clear the counts; otherwise the values read after loading could be left over
    // from before.
    EXPECT_EQ(count(0, 6), 0);
    ASSERT_EQ(load_game("bu00:BASLUS-STACK1"), 0);
    EXPECT_EQ(count(0, 6), 98);
    EXPECT_EQ(count(1, 40), 1);
    EXPECT_EQ(bag(0), 6);
    // The panel shows copies and not extras: 98 + 1 = 99.
    EXPECT_EQ(row_text("VI Zevovudadiri/Inventory/Stacked copies"), "99");
}

TEST(StackRecord, SectionCheckReadsOnlyTheRuns)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> head; // run counts, reserved byte, pairs
        int bad;
    };
    // The first three bytes are run lengths whose sum may not pass 100, so 60 + 41 fails before
    // any pair matters. Within the runs a pair needs a nonzero code and at most 98 extra. With a
    // run length of 3, the fourth pair (0, 200) would break both rules but lies outside and is
    // ignored.
    const Case cases[] = {
        {"sum 101", {60, 41, 0, 0}, 1},
        {"third pair with 99 extra", {3, 0, 0, 0, 1, 5, 2, 5, 3, 99}, 1},
        {"third pair with 98 extra", {3, 0, 0, 0, 1, 5, 2, 5, 3, 98}, 0},
        {"a fourth pair past the runs is not read", {3, 0, 0, 0, 1, 5, 2, 5, 3, 98, 0, 200}, 0},
        {"a pair without item", {1, 0, 0, 0, 0, 5}, 1},
        {"a repeated code passes the section check", {2, 0, 0, 0, 7, 5, 7, 6}, 0},
        {"an empty record", {}, 0},
    };
    for (const Case &c : cases) {
        // 204 bytes are the 4-byte head and 100 pairs of 2 bytes. Zero filling makes the bytes a
        // case leaves out read as empty.
        uint8_t rec[204] = {};
        // An empty vector may return a null pointer from data(), which memcpy must not be given
        // even for zero bytes.
        if (!c.head.empty()) memcpy(rec, c.head.data(), c.head.size());
        EXPECT_EQ(vq_counts_bad(rec), c.bad) << c.name;
    }
}

} // namespace

namespace
{

bool holds(const Bytes &bytes, const char *text)
{
    // A plain byte search, without parsing the companion. The text's terminating zero is not part
    // of the match.
    return std::search(bytes.begin(), bytes.end(), text, text + strlen(text)) != bytes.end();
}

// Puts a stack-count record into the host's tail record for the next save.
void stage_legacy(std::vector<uint8_t> head)
{
    const VqSaveRecord *legacy = vq_save_host_stack_record();
    ASSERT_NE(legacy, nullptr);
    ASSERT_EQ(vq_save_enable_record(legacy), 0);
    // Clears the whole record first so that no pairs from an earlier use remain behind the new
    // head.
    memset(legacy->data, 0, legacy->size);
    memcpy(legacy->data, head.data(), head.size());
}

// Puts a stack-count record in a saved card's tail as an older build wrote
// it, without the bag sort, shop and phone records that came later: beside a
// companion link the records of every mod leave no room for it.
void put_legacy(const char *name, const std::vector<uint8_t> &head)
{
    const std::string path = ModsTest::card_path(name);
    Bytes card = read_file(path);
    ASSERT_EQ(card.size(), 8192u);
    uint8_t *tail = card.data() + ms::kCardTail;
    // The tail is unpacked into one continuous container that can be edited. The window's bytes
    // are kept aside because ContainerToTail needs them again to rebuild the tail.
    uint8_t c[ms::kContainerSize], window[ms::kWindowSize];
    ms::TailToContainer(tail, c);
    memcpy(window, tail + ms::kWindowOffset, ms::kWindowSize);
    const size_t used = vq::ReadU16(c + ms::kTailUsedAt);
    Bytes records;
    // The used size includes the tail header. The condition asks for a complete record header
    // before its length is read, and each step skips the header plus that length.
    for (size_t at = ms::kTailHeaderSize; at + ms::kRecordHeaderSize <= used;) {
        const size_t n = ms::kRecordHeaderSize + vq::ReadU16(c + at + ms::kRecordLengthAt);
        const uint32_t id = vq::ReadU32(c + at);
        if (id != ref_fnv("vq_qol.sort") && id != ref_fnv("vq_economy.shop") &&
            id != ref_fnv("vq_phone.heard"))
            records.insert(records.end(), c + at, c + at + n);
        at += n;
    }
    uint8_t rec[ms::kRecordHeaderSize + 204] = {};
    vq::WriteU32(rec, ref_fnv("vq_stacks.counts"));
    vq::WriteU16(rec + ms::kRecordVersionAt, 1);
    vq::WriteU16(rec + ms::kRecordLengthAt, 204);
    memcpy(rec + ms::kRecordHeaderSize, head.data(), head.size());
    // The checksum takes in the record's header as well as its data, so the id, version, length
    // and pairs must be in place first.
    vq::WriteU32(rec + ms::kRecordCrcAt, ms::RecordCrc(rec, rec + ms::kRecordHeaderSize, 204));
    records.insert(records.end(), rec, rec + sizeof rec);
    const size_t now = ms::kTailHeaderSize + records.size();
    ASSERT_LE(now, ms::kContainerSize);
    // Zeroes the old record area, so that when the new set is shorter nothing of the dropped
    // records stays behind its end.
    memset(c + ms::kTailHeaderSize, 0, ms::kContainerSize - ms::kTailHeaderSize);
    memcpy(c + ms::kTailHeaderSize, records.data(), records.size());
    vq::WriteU16(c + ms::kTailUsedAt, uint16_t(now));
    // The checksum covers the bytes that contain its own field, so that field is zeroed before the
    // calculation. The used size must already be written, as it is covered too.
    vq::WriteU32(c + ms::kTailHeaderCrcAt, 0);
    vq::WriteU32(c + ms::kTailHeaderCrcAt, ref_crc32(c, now));
    ms::ContainerToTail(c, window, tail);
    // Has to come last, after the rebuilt tail is back in the card.
    vq::WriteU32(card.data() + ms::kCardChecksum, ms::CardChecksum(card.data()));
    write_file(path, card);
}

TEST_F(Stacks, NoSectionBeforeTheFirstStack)
{
    set_bag(0, 6);
    ASSERT_EQ(save_game("bu00:BASLUS-NOSTACK"), 0);
    EXPECT_FALSE(holds(read_file(companion_path(card_path("BASLUS-NOSTACK"))), "vq_stacks/counts"));
    // A second 6 is not a stack until the rebuild merges it; the count of 1 is what makes the next
    // save write the section.
    set_bag(1, 6);
    vq_hook_dispatch(VQ_HOOK_INVENTORY_REBUILD, nullptr);
    ASSERT_EQ(save_game("bu00:BASLUS-ONESTACK"), 0);
    EXPECT_TRUE(holds(read_file(companion_path(card_path("BASLUS-ONESTACK"))), "vq_stacks/counts"));
}

TEST_F(Stacks, LegacyCountsMoveToTheCompanion)
{
    // A save whose companion holds another section and whose tail holds the
    // legacy record.
    VqEconomyPolicy steady;
    ASSERT_EQ(vq_econ_builtin(3, 100, &steady), 0);
    ASSERT_EQ(vq_econ_store_apply(&steady), 0);
    ASSERT_EQ(save_game("bu00:BASLUS-LEGACY"), 0);
    // One bag pair: code 6 with 5 extra. The bag in this save holds no 6, so they load as orphans.
    put_legacy("BASLUS-LEGACY", {1, 0, 0, 0, 6, 5});
    new_game();
    ASSERT_EQ(load_game("bu00:BASLUS-LEGACY"), 0);
    EXPECT_NE(log().find("vq_stacks: save: stack counts moved from the save tail to the companion"),
              std::string::npos);
    EXPECT_EQ(bag(0), 6); // the orphan count got a slot
    EXPECT_EQ(count(0, 6), 4);
    // Saving again shows that the move lasts: the counts are in the new companion, and the tail no
    // longer carries a second copy that could disagree.
    ASSERT_EQ(save_game("bu00:BASLUS-MOVED"), 0);
    const Bytes card = read_file(card_path("BASLUS-MOVED"));
    EXPECT_TRUE(tail_record(card.data() + 7312, ref_fnv("vq_stacks.counts")).empty());
    EXPECT_TRUE(holds(read_file(companion_path(card_path("BASLUS-MOVED"))), "vq_stacks/counts"));
}

TEST_F(Stacks, CompanionEntriesWinOverALegacyRecord)
{
    set_storage(0, 1);
    Inv_ListSet(Inv_SpecialStorage(), 0, 9);
    count(VQ_LIST_SPECIAL, 9) = 3;
    // The count above was set directly and not through an operation, so the gate is called by hand
    // and must pass before saving.
    ASSERT_TRUE(vq_save_gate());
    ASSERT_EQ(save_game("bu00:BASLUS-SPECIAL"), 0);
    put_legacy("BASLUS-SPECIAL", {1, 0, 0, 0, 6, 5});
    new_game();
    ASSERT_EQ(load_game("bu00:BASLUS-SPECIAL"), 0);
    // The two sources are not merged. The companion lists only special item 9, and the legacy pair
    // for bag code 6 is dropped although nothing in the companion conflicts with it.
    EXPECT_EQ(count(VQ_LIST_SPECIAL, 9), 3);
    EXPECT_EQ(count(0, 6), 0);
    EXPECT_EQ(bag(0), 0);
}

// With every mod on, the records they keep leave the stack record no room
// (see below): these two run in a process of their own that starts without
// the shops and the phone calls (tests/mods/CMakeLists.txt).
TEST_F(Stacks, DISABLED_WithoutACompanionTheCountsStayInTheTail)
{
    // A card whose tail holds only the legacy record, read without its
    // companion: the section cannot be enabled, the tail record carries on.
    stage_legacy({1, 0, 0, 0, 6, 5});
    ASSERT_EQ(save_game("bu00:BASLUS-TAIL"), 0);
    Bytes card = read_file(card_path("BASLUS-TAIL"));
    ASSERT_EQ(card.size(), 8192u);
    new_game();
    // Feeding the card bytes straight to the read hook, instead of using load_game, is what leaves
    // the save without its companion.
    memcpy(g_MemCardFileBuffer, card.data(), card.size());
    vq_hook_dispatch(VQ_HOOK_SAVE_READ, g_MemCardFileBuffer);
    EXPECT_NE(log().find("vq_stacks: save: companion refused, stack counts stay in the save tail"),
              std::string::npos);
    EXPECT_EQ(g_vq_stacks_in_tail, 1);
    EXPECT_EQ(count(0, 6), 4);
    // A copy joins the stack; the save gate passes in tail mode.
    EXPECT_EQ(vq_join(0, 6), 1);
    vq_publish();
    const uint8_t *legacy = static_cast<const uint8_t *>(vq_save_host_stack_record()->data);
    // This 5 is the 4 extras left after slot 0 took one, plus the copy just joined.
    const uint8_t want[] = {1, 0, 0, 0, 6, 5};
    EXPECT_EQ(memcmp(legacy, want, sizeof want), 0);
    new_game();
    // Tail mode belongs to the save that was read and must not carry over into a new game.
    EXPECT_EQ(g_vq_stacks_in_tail, 0);
}

// Registers records of other mods, as their inits would, until the records
// the running mods keep fill `others` bytes of the container (its header
// included) in `records` records; false when they cannot. For a child
// process only: records cannot be taken back.
bool add_other_records(size_t others, int records)
{
    // Static, because the registered records point to this data and these names after the function
    // returns. Both vectors get their full size before the loop, since growing them later would
    // move the elements already pointed to.
    static std::vector<uint8_t> s_data(ms::kContainerSize, 0x5A);
    static std::vector<std::string> s_names;
    static std::vector<VqSaveRecord> s_records;
    VqRecordPlan plan;
    vq_record_plan(-1, &plan);
    size_t bytes = plan.used;
    const int add = records - plan.count;
    s_names.resize(size_t(std::max(add, 0)));
    s_records.resize(s_names.size());
    for (int k = 0; k < add; k++) {
        // Splits the bytes still missing evenly over the records still to add, header included, so
        // the last one takes up the rounding. 100 bytes over three records would go as 33, 33 and
        // 34.
        const size_t size = (others - bytes) / size_t(add - k) - ms::kRecordHeaderSize;
        s_names[k] = "other_mod" + std::to_string(k) + ".data";
        s_records[k] = VqSaveRecord{s_names[k].c_str(),
                                    1,
                                    s_data.data(),
                                    uint32_t(size),
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr};
        if (vq_save_register(&s_records[k]) != 0) return false;
        bytes += ms::kRecordHeaderSize + size;
    }
    return add > 0 && bytes == others;
}

// Read without its companion, a save keeps its counts in the tail only
// while the stack record's 216 bytes still fit beside the records of the
// running mods: with the six records every mod keeps (584 of the 744 bytes)
// they never do. Each read runs in a child process, which registers the
// other records for good.
TEST_F(Stacks, DISABLED_CountsTheTailHasNoRoomForAreLostWithAToast)
{
    const struct {
        const char *name;
        size_t others; // container bytes beside the stack record, header included
        int records;
        bool in_tail;
    } cases[] = {
        {"the record just fits", ms::kContainerSize - 216, 5, true},
        {"one byte too many", ms::kContainerSize - 215, 5, false},
        {"the six records of every mod", 584, 6, false},
    };
    stage_legacy({1, 0, 0, 0, 6, 5});
    ASSERT_EQ(save_game("bu00:BASLUS-ROOM"), 0);
    const Bytes card = read_file(card_path("BASLUS-ROOM"));
    ASSERT_EQ(card.size(), 8192u);
    new_game();
    for (const auto &c : cases) {
        // The exit code carries the result out of the child: 3 if the container could not be
        // filled as asked, 1 for a wrong state after the read, 0 for success.
        const auto read_card = [&] {
            if (!add_other_records(c.others, c.records)) _exit(3);
            new_game();
            memcpy(g_MemCardFileBuffer, card.data(), card.size());
            vq_hook_dispatch(VQ_HOOK_SAVE_READ, g_MemCardFileBuffer);
            // The copies stay in this run either way.
            _exit(g_vq_stacks_in_tail == c.in_tail && count(0, 6) == 4 ? 0 : 1);
        };
        // Each case runs in its own child, so the records registered there do not reach the parent
        // or the next case. Besides the exit code, the child's error output must match the
        // expected message.
        EXPECT_EXIT(read_card(), testing::ExitedWithCode(0),
                    c.in_tail ? "vq_stacks: save: companion refused, stack counts stay in the "
                                "save tail"
                              : "host: toast: Stacked items can't be saved with this save: its "
                                "extra copies may be lost")
            << c.name;
    }
}

} // namespace
