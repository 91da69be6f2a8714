// The key-item pocket on the real host: pocketing in free field and through
// the item-add hook, the story checks answered from the pocket, keys given
// back when the pocket is off, the record's check and legacy upgrade, the
// PKEY section of a save, and the release when the mod does not run.
#include <string.h>

#include <vq/bytes_le.h>
#include <vq/mod_save_format.h>

#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/qol/qol_keys.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/panel/vq_harness.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/services/vq_service.h"
#include "support/field_game.h"

namespace
{

namespace ms = vq::modsave;

// Fixture that starts and ends each test with an empty pocket and the feature switched on. Both
// are globals of the host, so a pocket or an off switch left behind would change the outcome of
// the next test.
class Keys : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        *vq_key_pocket() = VqKeyPocket{};
        g_vq_keys_on = 1;
    }
    void TearDown() override
    {
        *vq_key_pocket() = VqKeyPocket{};
        g_vq_keys_on = 1;
        FieldGame::TearDown();
    }
    // Replaces the whole pocket, writing the record directly and so bypassing the item-add hook.
    // Nothing is checked here: the caller must pass valid key codes, without duplicates, and at
    // most VQ_POCKET_MAX of them.
    static void pocket(std::initializer_list<int> keys)
    {
        VqKeyPocket *p = vq_key_pocket();
        *p = VqKeyPocket{};
        for (int k : keys)
            p->keys[p->count++] = uint16_t(k);
    }
    // Sends one item through the item-add hook and returns its answer: 1 when the pocket claimed
    // the item, 0 when the game goes on to handle it. The hook takes a pointer to a 32-bit code,
    // hence the local copy.
    static int add_hook(int item)
    {
        int32_t code = item;
        return vq_hook_dispatch(VQ_HOOK_ITEM_ADD, &code);
    }
};

TEST_F(Keys, PickUpsGoToThePocketUnlessFullOrAlreadyThere)
{
    struct Case {
        const char *name;
        int keys_held; // pocket filled with this many keys (56 first)
        int item;
        int claimed; // hook 9's answer: 1 the bag gets nothing
        int count_after;
    };
    // Each row differs from a plain pick-up in one respect. 200 is not among the filler keys, so
    // only the full pocket can turn it down. 256 + 56 has the low byte of key 56, so a check that
    // looked at one byte alone would wrongly claim it.
    const Case cases[] = {
        {"a new key", 0, 57, 1, 1},
        {"a key already pocketed is dropped", 1, 56, 1, 1},
        {"a full pocket leaves the 33rd key to the bag", VQ_POCKET_MAX, 200, 0, VQ_POCKET_MAX},
        {"not a key item", 0, 63, 0, 0},
        {"equipment codes never count", 0, 256 + 56, 0, 0},
    };
    for (const Case &c : cases) {
        *vq_key_pocket() = VqKeyPocket{};
        // The filler cycles through the seven codes 56 to 62, so a full pocket holds repeats. That
        // is enough here, since only the count and the presence of the tested item matter.
        for (int i = 0; i < c.keys_held; i++)
            vq_key_pocket()->keys[vq_key_pocket()->count++] = uint16_t(56 + i % 7);
        EXPECT_EQ(add_hook(c.item), c.claimed) << c.name;
        EXPECT_EQ(vq_keys_count(), c.count_after) << c.name;
    }
    // Off, the game keeps its own handling.
    *vq_key_pocket() = VqKeyPocket{};
    g_vq_keys_on = 0;
    EXPECT_EQ(add_hook(57), 0);
    EXPECT_EQ(vq_keys_count(), 0);
}

TEST_F(Keys, FreeFieldPocketsBagKeysAndTheFullPocketLeavesThem)
{
    // Item 1 is no key and must stay in the bag. Pocket order follows slot order, so 56 from slot
    // 1 comes before 201 from slot 2, and the second 56 in slot 3 adds no entry.
    set_bag(0, 1), set_bag(1, 56), set_bag(2, 201), set_bag(3, 56);
    mark_play();
    vq_key_tick();
    EXPECT_EQ(vq_keys_count(), 2);
    EXPECT_EQ(vq_keys_item(0), 56);
    EXPECT_EQ(vq_keys_item(1), 201);
    EXPECT_EQ(bag(0), 1);
    EXPECT_EQ(bag(1), 0);
    EXPECT_EQ(bag(2), 0);
    EXPECT_EQ(bag(3), 0) << "a second copy of a pocketed key leaves the bag too";
    EXPECT_NE(play_since().find("key_add item=0x38 pocket=1"), std::string::npos) << play_since();

    // Outside free field nothing moves.
    set_bag(4, 202);
    // The menu flag alone takes the game out of free field, so the new key in slot 4 must survive
    // the tick. The flag is cleared again afterwards, which leaves the full pocket as the only
    // obstacle in the last part.
    g_GameStateBlock |= STATE_FIELD_MENU;
    vq_key_tick();
    EXPECT_EQ(bag(4), 202);
    g_GameStateBlock = 0;

    // A full pocket keeps the key where it is.
    for (int i = vq_keys_count(); i < VQ_POCKET_MAX; i++)
        vq_key_pocket()->keys[vq_key_pocket()->count++] = 57;
    vq_key_tick();
    EXPECT_EQ(bag(4), 202);
}

TEST_F(Keys, StoryChecksAreAnsweredFromThePocket)
{
    pocket({56, 201});
    struct Case {
        const char *name;
        int bag_copies;
        uint32_t item;
        int answered;
        uint32_t count;
    };
    // The count answered is the number of bag copies, but at least 1 for a pocketed key: none in
    // the bag gives 1, two in the bag give 2 and not 3. For a key that is not pocketed the hook
    // answers 0 and leaves the output alone.
    const Case cases[] = {
        {"pocketed, not in the bag", 0, 56, 1, 1},
        {"pocketed and twice in the bag", 2, 56, 1, 2},
        {"not pocketed: the game counts", 0, 57, 0, 0},
    };
    for (const Case &c : cases) {
        // Rewrites all 20 slots for each case, so copies from the previous case cannot add to the
        // count.
        for (int s = 0; s < 20; s++)
            set_bag(s, s < c.bag_copies ? int(c.item) : 0);
        uint32_t item = c.item, out = 0;
        // The hook's payload is a pair of pointers: the item asked about, then the place for the
        // count. Setting the output to 0 beforehand shows that an unanswered request did not write
        // to it.
        uint32_t *request[2] = {&item, &out};
        EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_ITEM_COUNT, request), c.answered) << c.name;
        EXPECT_EQ(out, c.count) << c.name;
        // The game's own command 1102 must report the same number as the hook. The check is
        // limited to answered cases, because otherwise the result comes from the game's own count.
        if (c.answered) {
            EXPECT_EQ(Inv_DispatchCommand(1102, int(c.item), 0, nullptr), int(c.count)) << c.name;
        }
    }
    // 1112 empties the pocket entry and every bag copy.
    set_bag(3, 56), set_bag(9, 56);
    mark_play();
    EXPECT_EQ(Inv_DispatchCommand(1112, 56, 0, nullptr), 0);
    // Removing the first entry closes the gap: 201 moves from index 1 to index 0, and the place it
    // left is set back to 0.
    EXPECT_EQ(vq_keys_count(), 1);
    EXPECT_EQ(vq_keys_item(0), 201);
    EXPECT_EQ(vq_key_pocket()->keys[1], 0);
    EXPECT_EQ(bag(3), 0);
    EXPECT_EQ(bag(9), 0);
    EXPECT_NE(play_since().find("key_remove item=0x38"), std::string::npos);
}

TEST_F(Keys, OffWithAFullBagKeepsKeysAndEachFreedSlotTakesTheNext)
{
    pocket({56, 57, 201});
    // With all 20 slots taken there is nowhere to put a key, so the first tick must keep all three
    // in the pocket.
    fill_bag(20);
    g_vq_keys_on = 0;
    vq_key_tick();
    EXPECT_EQ(vq_keys_count(), 3);
    set_bag(7, 0);
    vq_key_tick();
    EXPECT_EQ(bag(7), 56);
    EXPECT_EQ(vq_keys_count(), 2);
    // Two slots open at once and one tick fills both, lowest slot first and in pocket order: 57
    // goes to slot 2 and 201 to slot 11.
    set_bag(2, 0), set_bag(11, 0);
    vq_key_tick();
    EXPECT_EQ(bag(2), 57);
    EXPECT_EQ(bag(11), 201);
    EXPECT_EQ(vq_keys_count(), 0);
    // A key the bag already holds just leaves the pocket.
    pocket({56});
    // The bag is full again, yet 56 leaves the pocket, because slot 7 already holds it and no
    // second copy is needed.
    vq_key_tick();
    EXPECT_EQ(vq_keys_count(), 0);
}

TEST_F(Keys, TheServiceTakesKeysOnlyWhileOnAndLoaded)
{
    const VqKeysApi *keys = static_cast<const VqKeysApi *>(vq_service_get("keys", 1));
    ASSERT_NE(keys, nullptr);
    // Item 1 is not a key, so it is refused even though the pocket is on and has room.
    EXPECT_EQ(keys->take(1), 0);
    EXPECT_EQ(keys->take(58), 1);
    EXPECT_EQ(keys->take(58), 1) << "already pocketed";
    EXPECT_EQ(vq_keys_count(), 1);
    g_vq_keys_on = 0;
    EXPECT_EQ(keys->take(59), 0);
    g_vq_keys_on = 1;
    // Without a player entity no game counts as loaded. The switch was turned on again just
    // before, so this refusal comes from the missing player alone.
    g_PlayerEntity = nullptr;
    EXPECT_EQ(keys->take(59), 0);
}

TEST_F(Keys, RecordCheckAndLegacyUpgrade)
{
    struct Check {
        const char *name;
        uint16_t count;
        std::vector<uint16_t> keys;
        int bad;
    };
    // The check returns 0 for a good record and 1 for a bad one. Only the first `count` entries
    // are examined: {56, 56} is bad with count 2 and good with count 1.
    const Check checks[] = {
        {"empty", 0, {}, 0},
        {"two keys", 2, {56, 220}, 0},
        {"count 33", 33, {}, 1},
        {"a non-key code", 2, {56, 63}, 1},
        {"a duplicate", 2, {56, 56}, 1},
        {"entries past count are not checked", 1, {56, 56}, 0},
    };
    for (const Check &c : checks) {
        VqKeyPocket p{};
        p.count = c.count;
        for (size_t i = 0; i < c.keys.size(); i++)
            p.keys[i] = c.keys[i];
        EXPECT_EQ(vq_key_check(&p), c.bad) << c.name;
    }

    // The legacy section: magic, version 1, length 68, check word, record.
    auto section = [](uint32_t length_field) {
        // 84 bytes are a 16-byte header and a 68-byte record. The count sits at offset 16 and the
        // first key at offset 20, which leaves 64 bytes for 32 two-byte keys.
        Bytes b(84, 0);
        memcpy(b.data(), "PKEY", 4);
        vq::WriteU32(b.data() + 4, 1);
        vq::WriteU32(b.data() + 8, length_field);
        b[16] = 1, b[20] = 56;
        // Computed last, because it covers the record filled in above. It spans 68 bytes whatever
        // the length field says, so section(67) has a matching check word and can be refused only
        // for its length.
        vq::WriteU32(b.data() + 12, ms::LegacyHash(ms::kPkeyCheck, b.data() + 16, 68));
        return b;
    };
    struct Upgrade {
        const char *name;
        Bytes old;
        uint32_t length, version;
        int failed;
    };
    Bytes wrong_magic = section(68), wrong_word = section(68), wrong_version = section(68);
    wrong_magic[0] = 'Q';
    // One flipped bit is enough to make the stored word differ from the computed one. The magic
    // and version lie before offset 16, outside the bytes it covers, so those two blocks must be
    // refused by tests of their own.
    wrong_word[12] ^= 1;
    vq::WriteU32(wrong_version.data() + 4, 2);
    const Upgrade upgrades[] = {
        {"valid", section(68), 84, 0, 0},           {"stored version 1", section(68), 84, 1, 1},
        {"length 83", section(68), 83, 0, 1},       {"magic", wrong_magic, 84, 0, 1},
        {"block version", wrong_version, 84, 0, 1}, {"data length", section(67), 84, 0, 1},
        {"check word", wrong_word, 84, 0, 1},
    };
    for (const Upgrade &u : upgrades) {
        VqKeyPocket p{};
        EXPECT_EQ(vq_key_upgrade(&p, u.old.data(), u.length, u.version), u.failed) << u.name;
        // A refused upgrade must leave the zeroed record as it was, not a half-copied pocket.
        EXPECT_EQ(p.count, u.failed ? 0 : 1) << u.name;
        EXPECT_EQ(p.keys[0], u.failed ? 0 : 56) << u.name;
    }
}

TEST_F(Keys, ASaveWritesThePkeySectionAndLoadsThePocket)
{
    pocket({56, 203});
    ASSERT_EQ(save_game("bu00:BASLUS-KEYS"), 0);
    const Bytes card = read_file(card_path("BASLUS-KEYS"));
    ASSERT_EQ(card.size(), 8192u);
    // The section has a fixed place in the 8192-byte save. The offsets below are relative to it:
    // the header takes 16 bytes, the count is at 16 and the second key at 22.
    const uint8_t *at = card.data() + 7824;
    EXPECT_EQ(memcmp(at, "PKEY", 4), 0);
    EXPECT_EQ(vq::ReadU32(at + 4), 1u);
    EXPECT_EQ(vq::ReadU32(at + 8), 68u);
    EXPECT_EQ(vq::ReadU32(at + 12), ms::LegacyHash(ms::kPkeyCheck, at + 16, 68));
    EXPECT_EQ(vq::ReadU16(at + 16), 2u);
    EXPECT_EQ(vq::ReadU16(at + 22), 203u);
    *vq_key_pocket() = VqKeyPocket{};
    // The pocket was emptied and a new game started first, so the two keys found after loading can
    // only have come from the save.
    new_game();
    ASSERT_EQ(load_game("bu00:BASLUS-KEYS"), 0);
    EXPECT_EQ(vq_keys_count(), 2);
    EXPECT_EQ(vq_keys_item(1), 203);
}

TEST_F(Keys, ReleaseReturnsKeysAndSaysWhenSomeAreLeft)
{
    pocket({56, 57});
    // Slots 0 to 18 are filled, which leaves slot 19 as the single free one. Key 56 gets it and 57
    // stays in the pocket, which is the "1 left" in the log line.
    fill_bag(19);
    vq_key_release(nullptr);
    EXPECT_EQ(bag(19), 56);
    EXPECT_EQ(vq_keys_count(), 1);
    const std::string l = log();
    EXPECT_NE(l.find("vq_qol: mod off: pocketed keys returned to the bag, 1 left (bag full)"),
              std::string::npos);
    EXPECT_NE(l.find("toast: Key items didn't fit in the bag: turn quality of life back on to "
                     "use them"),
              std::string::npos);
}

} // namespace

namespace
{

// Looks the entry up by its label among the visible ones, nullptr when it is not shown. Callers
// ask again after each change of g_vq_keys_on, since the switch decides whether the entry is
// visible.
const VqMainMenuEntry *KeyItemsEntry()
{
    for (int i = 0; i < vq_main_menu_visible_count(); i++)
        if (strcmp(vq_main_menu_visible(i)->label, "Key Items") == 0)
            return vq_main_menu_visible(i);
    return nullptr;
}

TEST_F(Keys, TheKeyItemsScreenListsThePocketAndBackCloses)
{
    // The game's widget pool as it was, put back at the end.
    static MenuWidgetNode pool[MENU_WIDGET_POOL];
    // The cases below reset the pool, so the nodes, both list heads and the focused node are saved
    // together. Restoring only some of them would leave links into widgets that no longer match.
    memcpy(pool, g_MenuWidgetNodePool, sizeof pool);
    MenuWidgetNode *free_head = g_MenuWidgetFreeListHead, *live_head = g_MenuWidgetActiveListHead;
    void *focus = g_MenuWidgetCurrentNode;
    ASSERT_NE(KeyItemsEntry(), nullptr);
    EXPECT_EQ(KeyItemsEntry()->icon, 200u);
    g_vq_keys_on = 0;
    EXPECT_EQ(KeyItemsEntry(), nullptr) << "hidden while the pocket is off";
    g_vq_keys_on = 1;

    struct Case {
        const char *name;
        std::initializer_list<int> keys;
        int rows;
    };
    for (const Case &c : {Case{"empty pocket", {}, 1}, Case{"three keys", {56, 57, 201}, 3}}) {
        // Each case opens its screen in a fresh pool, so no widget of the previous case is left to
        // be described or focused.
        MenuWidget_InitPool();
        pocket(c.keys);
        KeyItemsEntry()->open(nullptr);
        const char *mod = nullptr;
        int rows = 0, cursor = -1;
        ASSERT_EQ(vq_screen_describe(&mod, &rows, &cursor), 1) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_EQ(cursor, 0) << c.name;
        // The help line: the pocket's empty text under the one dimmed row,
        // else the description of the key under the cursor.
        static const uint8_t kUnset[] = {0xFF};
        // Starts at a line of the test's own, so a hook that leaves the pointer alone fails both
        // comparisons below.
        const uint8_t *line = kUnset;
        vq_hook_dispatch(VQ_HOOK_HELP_TEXT, &line);
        uint8_t empty[64];
        vq_tr_ascii(empty, sizeof empty, "The key item pocket is empty");
        if (vq_keys_count() == 0) {
            ASSERT_NE(line, nullptr) << c.name;
            // The text has 28 characters; the 29th byte compared is the end mark, so a longer line
            // with the same beginning would fail.
            EXPECT_EQ(memcmp(line, empty, 29), 0) << c.name;
        } else {
            // The table index is the item code less one. The cursor is on row 0, which holds key
            // 56, so the description is entry 55.
            EXPECT_EQ(line, Text_LookupTableC(56 - 1)) << c.name;
        }
        // Back on the screen's window closes it.
        auto *frame = static_cast<MenuWidgetNode *>(g_MenuWidgetCurrentNode)->parent;
        ASSERT_NE(frame, nullptr);
        // 0x40 is the Back press. It goes to the window that is the parent of the focused node,
        // and a result of 1 together with a screen that can no longer be described means it
        // closed.
        EXPECT_EQ(frame->step(frame, 0x40), 1) << c.name;
        EXPECT_EQ(vq_screen_describe(&mod, &rows, &cursor), 0) << c.name;
    }
    // The nodes go back to the same addresses they were copied from, so the saved head and focus
    // pointers are valid again.
    memcpy(g_MenuWidgetNodePool, pool, sizeof pool);
    g_MenuWidgetFreeListHead = free_head;
    g_MenuWidgetActiveListHead = live_head;
    g_MenuWidgetCurrentNode = focus;
}

} // namespace
