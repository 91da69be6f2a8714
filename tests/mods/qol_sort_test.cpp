// The bag sort memory and the encounter settings on the real host: the sort
// captured from the game's Sort and re-applied in free field, manual moves
// switching it off, the record's check and legacy upgrade, the SORT section
// of a save; the encounter check over script bytes, the battle frequency and
// the no-encounter flag.
#include <string.h>

#include <vq/bytes_le.h>
#include <vq/mod_save_format.h>

#include "game/gameplay/inventory/inventory_sort.h"
#include "game/runtime/loading/archive.h"
#include "game/runtime/scene_token.h"
#include "mods/builtin/qol/qol.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "support/field_game.h"

namespace
{

namespace ms = vq::modsave;

// Tables are named by offset from the first one. Rank tables are 24 bytes apart, so D, the fourth,
// is at 72; type tables are 16 bytes apart, so B is at 16.
enum : uint32_t { kRankD = VQ_SORT_RANK_A + 72, kTypeB = VQ_SORT_TYPE_A + 16 };

// Fixture that clears the mod's sort record before and after each test and restores the game's two
// table pointers. The weapon and armor stat indexes are simply set back to 0.
class BagSort : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        *vq_sort_record() = VqSortRecord{};
        rank_ = g_InvSortRankTable, type_ = g_InvSortTypeRankTable;
    }
    void TearDown() override
    {
        *vq_sort_record() = VqSortRecord{};
        g_InvSortRankTable = rank_, g_InvSortTypeRankTable = type_;
        g_InvWeaponSortStatIndex = g_InvAmmoSortStatIndex = 0;
        FieldGame::TearDown();
    }
    // Armor, a usable item, the weapon (equipped): the game's Sort with
    // usable items first leaves item 1, the weapon, the armor.
    static void sorted_bag()
    {
        // The weapon starts in slot 2 and is equipped before the sort, so the game moves the
        // equipped slot along with it: afterwards the bag reads 1, 68, 150 with the weapon in slot
        // 1.
        set_bag(0, 150), set_bag(1, 1), set_bag(2, 68);
        Inv_SetWeaponSlot(2);
        Inv_SortInventoryByMode(2, 1);
    }

  private:
    const uint8_t *rank_ = nullptr, *type_ = nullptr;
};

TEST_F(BagSort, TheGamesSortIsCapturedAndReappliedInFreeField)
{
    // Marked before the sort, so that the capture line is among what play_since() returns.
    mark_play();
    sorted_bag();
    EXPECT_EQ(bag(0), 1);
    EXPECT_EQ(bag(1), 68);
    EXPECT_EQ(bag(2), 150);
    const VqSortRecord *r = vq_sort_record();
    EXPECT_EQ(r->on, 1u);
    EXPECT_EQ(r->rank, 0x80092440u) << "table D";
    EXPECT_EQ(r->category, 0x80092458u) << "type table A";
    EXPECT_NE(play_since().find("bag_sort auto rank=0x80092440 type=0x80092458 weapon=0 armor=0"),
              std::string::npos)
        << play_since();

    // Another screen's sort changes the game's tables; a picked-up tool
    // (kind 12, ranked with the usable items by table D) lands at the end.
    g_InvSortRankTable = g_InvSortRankTableA;
    // The tool goes to the first free slot after the three sorted items. The tick must move it to
    // slot 1, which pushes the weapon to slot 2 and the equipped slot with it.
    set_bag(3, 63);
    mark_play();
    // Sorts with the tables kept in the record, not with the game's current ones: table A was just
    // set, yet the order still follows table D.
    vq_sort_tick();
    EXPECT_EQ(bag(0), 1);
    EXPECT_EQ(bag(1), 63);
    EXPECT_EQ(bag(2), 68);
    EXPECT_EQ(bag(3), 150);
    EXPECT_EQ(Inv_GetWeaponSlot(), 2) << "the weapon stays equipped";
    EXPECT_EQ(play_since().find("bag_sort auto"), std::string::npos)
        << "the mod's own sort is not captured again";
}

TEST_F(BagSort, MenuMovesSwitchToManualWhileUseAndNoWeaponDoNot)
{
    struct Case {
        const char *name;
        bool menu;       // the field menu is open
        int weapon_slot; // -1: nothing equipped
        void (*change)();
        uint32_t on_after;
        int bag0_after; // slot 0 after the frame
    };
    // In the menu, the same items in other slots mean a manual move and switch the sort off, while
    // an item that is gone is just used up. In free field the emptied slot 0 is filled by the
    // sort, which puts the new 63 first. With no weapon equipped the bag stays as it is, gap
    // included, but the setting remains on.
    const Case cases[] = {
        {"a swap in the menu", true, 1, [] { set_bag(0, 68), set_bag(1, 1); }, 0, 68},
        {"a potion used in the menu", true, 1, [] { set_bag(0, 0); }, 1, 0},
        {"a pick-up in free field is sorted", false, 1, [] { set_bag(3, 63), set_bag(0, 0); }, 1,
         63},
        {"no weapon equipped: never re-sorted", false, -1, [] { set_bag(3, 63), set_bag(0, 0); }, 1,
         0},
    };
    for (const Case &c : cases) {
        for (int s = 0; s < 20; s++)
            set_bag(s, 0);
        sorted_bag();   // 1, 68, 150 with the weapon in slot 1
        // Records the bag as it is now. The second tick compares against this, so without it the
        // change below could not be told from the starting state.
        vq_sort_tick(); // the snapshot
        // Set after the sort and the snapshot, which both need the equipped weapon; -1 then takes
        // it away for the last case.
        Inv_SetWeaponSlot(c.weapon_slot);
        g_GameStateBlock = c.menu ? uint32_t(STATE_FIELD_MENU) : 0u;
        mark_play();
        c.change();
        vq_sort_tick();
        g_GameStateBlock = 0;
        EXPECT_EQ(vq_sort_record()->on, c.on_after) << c.name;
        EXPECT_EQ(bag(0), c.bag0_after) << c.name;
        EXPECT_EQ(play_since().find("bag_sort manual (items moved)") != std::string::npos,
                  c.on_after == 0)
            << c.name;
    }
}

TEST_F(BagSort, TheAutoRowCapturesFirstAndNeedsAGame)
{
    g_InvSortRankTable = g_InvSortRankTableC;
    g_InvSortTypeRankTable = g_InvTypeRankTableB;
    g_InvWeaponSortStatIndex = 2;
    g_InvAmmoSortStatIndex = 7; // out of range: 0
    EXPECT_EQ(row_text("VI Zevovudadiri/Inventory/Bag sort"), "Manual");
    // Only the modes 0 and 1 exist. A refused mode returns 0, and the switch to Auto below returns
    // 1.
    EXPECT_EQ(vq_set_sort_mode(2), 0);
    EXPECT_EQ(vq_set_sort_mode(1), 1);
    const VqSortRecord *r = vq_sort_record();
    // Turning Auto on copies the game's current choice: table C is the third rank table, 2 * 24 =
    // 48 bytes on, and the type table is B. The stat index 2 is kept, but 7 is beyond the last
    // valid one and is stored as 0.
    EXPECT_EQ(r->rank, VQ_SORT_RANK_A + 48);
    EXPECT_EQ(r->category, kTypeB);
    EXPECT_EQ(r->weapon, 2u);
    EXPECT_EQ(r->armor, 0u);
    EXPECT_EQ(row_text("VI Zevovudadiri/Inventory/Bag sort"), "Auto");
    g_PlayerEntity = nullptr;
    // Mode 0 is a valid choice, so this refusal is due to the missing player alone, and the record
    // must stay on Auto.
    EXPECT_EQ(vq_set_sort_mode(0), 0) << "no game loaded";
    EXPECT_EQ(r->on, 1u);
}

TEST_F(BagSort, RecordCheckAndLegacyUpgrade)
{
    struct Check {
        const char *name;
        VqSortRecord r;
        int bad;
    };
    // A table address must be exactly the start of a known table. Offset 12 falls inside rank
    // table A, 96 is one step past D (4 * 24), and kTypeB + 16 is one step past the last type
    // table allowed. Both stat indexes run from 0 to 2.
    const Check checks[] = {
        {"nothing captured", {0, 0, 0, 0, 0, 0}, 0},
        {"auto, table D, type B", {1, kRankD, kTypeB, 2, 1, 0}, 0},
        {"reserved word is ignored", {0, VQ_SORT_RANK_A, VQ_SORT_TYPE_A, 0, 0, 99}, 0},
        {"auto 2", {2, kRankD, kTypeB, 0, 0, 0}, 1},
        {"rank between tables", {1, VQ_SORT_RANK_A + 12, kTypeB, 0, 0, 0}, 1},
        {"rank past table D", {1, VQ_SORT_RANK_A + 96, kTypeB, 0, 0, 0}, 1},
        {"type table C", {1, kRankD, kTypeB + 16, 0, 0, 0}, 1},
        {"weapon stat 3", {1, kRankD, kTypeB, 3, 0, 0}, 1},
        {"armor stat 3", {1, kRankD, kTypeB, 0, 3, 0}, 1},
    };
    for (const Check &c : checks) {
        // A copy, because the check does more than read: it sets the reserved word to 0, which
        // turns the 99 of the third case into 0.
        VqSortRecord r = c.r;
        EXPECT_EQ(vq_sort_check(&r), c.bad) << c.name;
        EXPECT_EQ(r.reserved, 0u) << c.name;
    }

    auto section = [](uint32_t version, uint32_t length) {
        // 40 bytes are a 16-byte header and six 32-bit words: on, rank and type table, then the
        // two stat indexes and the reserved word, which stay 0.
        Bytes b(40, 0);
        memcpy(b.data(), "SORT", 4);
        vq::WriteU32(b.data() + 4, version);
        vq::WriteU32(b.data() + 8, length);
        vq::WriteU32(b.data() + 16, 1);
        vq::WriteU32(b.data() + 20, kRankD);
        vq::WriteU32(b.data() + 24, kTypeB);
        // Runs after the record words are written and covers all 24 bytes even when the length
        // field says 23. Version and length lie outside it, so a wrong one still comes with a
        // matching check word.
        vq::WriteU32(b.data() + 12, ms::LegacyHash(ms::kSortCheck, b.data() + 16, 24));
        return b;
    };
    Bytes bad_word = section(1, 24);
    bad_word[12] ^= 0x80;
    struct Upgrade {
        const char *name;
        Bytes old;
        uint32_t old_len, old_version;
        int failed;
    };
    // The zero in old_version goes with the legacy block, which carries its own version inside.
    // The same good bytes are refused with a stored version of 1 or with a length one byte short.
    const Upgrade upgrades[] = {
        {"valid", section(1, 24), 40, 0, 0},
        {"check word", bad_word, 40, 0, 1},
        {"block version 2", section(2, 24), 40, 0, 1},
        {"data length 23", section(1, 23), 40, 0, 1},
        {"short block", section(1, 24), 39, 0, 1},
        {"a stored record version", section(1, 24), 40, 1, 1},
    };
    for (const Upgrade &u : upgrades) {
        VqSortRecord r{};
        EXPECT_EQ(vq_sort_upgrade(&r, u.old.data(), u.old_len, u.old_version), u.failed) << u.name;
        EXPECT_EQ(r.rank, u.failed ? 0u : kRankD) << u.name;
    }
}

TEST_F(BagSort, ASaveWritesTheSortSectionAndLoadsTheRecord)
{
    *vq_sort_record() = VqSortRecord{1, kRankD, kTypeB, 1, 2, 0};
    ASSERT_EQ(save_game("bu00:BASLUS-SORT"), 0);
    const Bytes card = read_file(card_path("BASLUS-SORT"));
    ASSERT_EQ(card.size(), 8192u);
    // The section's fixed place in the save. The record begins 16 bytes in, with the rank table as
    // its second word at 20.
    const uint8_t *at = card.data() + 7920;
    EXPECT_EQ(memcmp(at, "SORT", 4), 0);
    EXPECT_EQ(vq::ReadU32(at + 4), 1u);
    EXPECT_EQ(vq::ReadU32(at + 8), 24u);
    EXPECT_EQ(vq::ReadU32(at + 12), ms::LegacyHash(ms::kSortCheck, at + 16, 24));
    EXPECT_EQ(vq::ReadU32(at + 20), kRankD);
    *vq_sort_record() = VqSortRecord{};
    // The record was cleared as well, so the values read after loading must come from the save and
    // not from memory.
    new_game();
    ASSERT_EQ(load_game("bu00:BASLUS-SORT"), 0);
    EXPECT_EQ(vq_sort_record()->on, 1u);
    EXPECT_EQ(vq_sort_record()->armor, 2u);
}

/* ---- encounters ---- */

// Script bytes of an encounter check: the roll into variable 200, its test
// against 10, the jump, `fillers` two-operand instructions, a battle start.
Bytes encounter(int fillers, uint32_t random_word0 = 26 | 3 << 13 | 2 << 17, uint32_t low = 0)
{
    // An instruction here is two words followed by its operands. The count of operands sits from
    // bit 13 of the first word, and three-bit operand modes follow from bits 17, 20 and 23. The
    // roll has 3 operands and so 5 words, the test 6, the jump 4 and the battle start 3. In bytes,
    // the test therefore begins at 20, the jump at 44 and the first filler or the battle start at
    // 60.
    Bytes b;
    auto put = [&b](std::initializer_list<uint32_t> words) {
        for (uint32_t w : words) {
            b.resize(b.size() + 4);
            vq::WriteU32(b.data() + b.size() - 4, w);
        }
    };
    put({random_word0, 0, 200, low, 100});
    put({9 | 4 << 13 | 2 << 23, 0, 10, 0, 200, 0});
    put({5 | 2 << 13, 0, 0, 0});
    for (int i = 0; i < fillers; i++)
        put({10 | 2 << 13, 0, 0, 0});
    put({85 | 1 << 13, 0, 7});
    return b;
}

TEST(EncounterCheck, TheCheckIsRecognisedAndNearMissesAreNot)
{
    struct Case {
        const char *name;
        Bytes bytes;
        int match;
    };
    Bytes eval_mode = encounter(0), short_jump = encounter(0), not_ten = encounter(0),
          cut = encounter(0);
    // Ends inside the jump, which covers bytes 44 to 59, so the matcher must stop at the given
    // size.
    cut.resize(51);
    vq::WriteU32(eval_mode.data() + 20, 9 | 4 << 13 | 1 << 23); // target mode differs
    vq::WriteU32(short_jump.data() + 44, 6 | 2 << 13);          // not the jump
    // Byte 28 is the third word of the test, which begins at 20: its first operand, the 10
    // compared against.
    vq::WriteU32(not_ten.data() + 28, 11);
    // The search for the battle start counts from the jump. The jump, 14 fillers and the battle
    // start make 16, the last position accepted; one more filler puts it at 17.
    const Case cases[] = {
        {"the check", encounter(0), 1},
        {"battle start as the 16th instruction", encounter(14), 1},
        {"battle start as the 17th instruction", encounter(15), 0},
        {"operand 2 in variable mode", encounter(0, 26 | 3 << 13 | 2 << 17 | 2 << 20), 0},
        {"operand 2 not 0", encounter(0, 26 | 3 << 13 | 2 << 17, 1), 0},
        {"the test's operand mode", eval_mode, 0},
        {"no jump after the test", short_jump, 0},
        {"the test is not against 10", not_ten, 0},
        {"51 bytes", cut, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vq_encounter_roll(c.bytes.data(), uint32_t(c.bytes.size())), c.match) << c.name;
}

// Fixture that passes off its own buffer as the loaded room and places an encounter check in it at
// offset 100. The room pointer, the scene and the room's table row are saved and restored, so the
// game does not keep a pointer into the fixture.
class Encounters : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        room_ = g_GameState.work_areas.room_pack;
        cur_ = g_SceneDispatchCur;
        counts_ = g_RoomSectorTable[430].counts;
        g_GameState.work_areas.room_pack = pack_;
        g_SceneDispatchCur = 0xA80830C8u; // M0431I
        g_RoomSectorTable[430].counts = 1u << 20;
        const Bytes check = encounter(0);
        memcpy(pack_ + 100, check.data(), check.size());
        g_vq_battle_frequency = 0;
    }
    void TearDown() override
    {
        g_vq_battle_frequency = 0;
        // The switch for no random battles is turned off before the game's own values go back, so
        // it cannot carry over into later tests.
        vq_set_skip(0);
        g_GameState.work_areas.room_pack = room_;
        g_SceneDispatchCur = cur_;
        g_RoomSectorTable[430].counts = counts_;
        FieldGame::TearDown();
    }
    // The roll's bounds after hook 19 at the check's cursor.
    std::pair<int32_t, int32_t> roll(int32_t low, int32_t high)
    {
        struct {
            int32_t *low, *high;
            // The cursor stands just after the roll: the check begins at 100 and the roll takes 20
            // bytes. The hook has to look back from here to recognise the check.
            uint8_t *cursor;
        } payload = {&low, &high, pack_ + 120};
        vq_hook_dispatch(VQ_HOOK_SCRIPT_RANDOM, &payload);
        return {low, high};
    }

  private:
    uint8_t pack_[2048] = {};
    uint8_t *room_ = nullptr;
    uint32_t cur_ = 0, counts_ = 0;
};

TEST_F(Encounters, FrequencyNarrowsOnlyTheEncounterRoll)
{
    struct Case {
        const char *name;
        int mode;
        int skip;
        int32_t low, high;
        int32_t high_after;
    };
    // The upper bound is exclusive and is divided by the chosen factor: 100 becomes 50, 25 or, for
    // every check, 1, which leaves 0 as the only result. 6 / 4 also gives 1. A roll is left alone
    // when its low bound is not 0, or when its range is 1 or above 4096. With random battles
    // switched off, the frequency has no effect.
    const Case cases[] = {
        {"Normal", 0, 0, 0, 100, 100},
        {"More (2x)", 1, 0, 0, 100, 50},
        {"Lots (4x)", 2, 0, 0, 100, 25},
        {"Every check: 0..99 becomes 0..0", 3, 0, 0, 100, 1},
        {"4x of 6 is below 2", 2, 0, 0, 6, 1},
        {"low bound 1", 3, 0, 1, 100, 100},
        {"range 1", 3, 0, 0, 1, 1},
        {"range 4097", 3, 0, 0, 4097, 4097},
        {"range 4096", 1, 0, 0, 4096, 2048},
        {"no random battles wins", 3, 1, 0, 100, 100},
    };
    for (const Case &c : cases) {
        g_vq_battle_frequency = c.mode;
        vq_set_skip(c.skip);
        EXPECT_EQ(roll(c.low, c.high), std::make_pair(c.low, c.high_after)) << c.name;
    }
}

TEST_F(Encounters, TheSwitchSetsTheSavedFlagAndFollowsALoadedSave)
{
    // Saved before the switch is touched, so that this save holds a clear flag for the last part
    // of the test.
    ASSERT_EQ(save_game("bu00:BASLUS-ENC"), 0); // flag clear
    ASSERT_NE(row("VI Zevovudadiri/Combat/No random battles"), nullptr);
    vq_menu_row_step(row("VI Zevovudadiri/Combat/No random battles"), 1);
    EXPECT_NE(g_ScriptVariableBank[10] & 0x80000000u, 0u);
    // Clearing the whole word stands in for a script that resets the flag. As long as the same
    // game runs, the tick sets the top bit again from the switch.
    g_ScriptVariableBank[10] = 0; // a script clears it: the switch sets it again
    vq_encounters_tick();
    EXPECT_NE(g_ScriptVariableBank[10] & 0x80000000u, 0u);
    ASSERT_EQ(load_game("bu00:BASLUS-ENC"), 0);
    // After a load the direction is reversed: the tick takes the switch from the saved flag
    // instead of setting the flag from the switch, so the row now reads "Off".
    vq_encounters_tick();
    EXPECT_EQ(g_ScriptVariableBank[10] & 0x80000000u, 0u) << "the save's flag decides";
    EXPECT_EQ(row_text("VI Zevovudadiri/Combat/No random battles"), "Off");
}

} // namespace
