// Stat levels from threshold tables, and the Vantor spells' costs and unlocks.
#include <gtest/gtest.h>

#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/inventory/stat_growth.h"
#include "call_log.h"
#include "game/runtime/loading/resident.h"
#include "host/game_areas.h"
#include "support/player_state.h"
#include "support/resident_pack.h"

namespace
{

// Table 0: t[i] = 100 i. Table 1: 0..10, then one level two billion wide.
vqtest::ResidentPackContents Tables()
{
    vqtest::ResidentPackContents contents;
    for (int i = 0; i < 128; ++i)
        contents.growth[0].push_back(100 * i);
    // Level 10 reaches from 10 to 2000000000, wide enough to make a 32-bit product overflow when
    // progress inside it is worked out.
    for (int i = 0; i < 128; ++i)
        contents.growth[1].push_back(i <= 10 ? i : 2000000000);
    // Each of the 20 spells has two values, the unlock id 100 + k and the cost. Spell 3 alone
    // costs 20, so a cost read from a wrong row shows.
    for (int k = 0; k < 20; ++k) {
        contents.spell_unlock.push_back(uint16_t(100 + k)); // unlock id
        contents.spell_unlock.push_back(uint16_t(k == 3 ? 20 : 7));
    }
    return contents;
}

TEST(StatGrowth, LevelAndProgress)
{
    ASSERT_TRUE(vqtest::LoadResidentPack(Tables()));
    // The level is the last i with t[i] <= v, at most 98, and sub is the progress in it from 0 to
    // 48: for 1050, 50 * 49 / 100 gives 24. dist is what is missing to the next level and 0 at the
    // cap. overflow is v less the threshold one level down, so 999 gives 999 - 800 = 199, and
    // level 0 gives 0.
    struct Case {
        const char *name;
        int table;
        int32_t v, level, sub, dist, overflow;
    } cases[] = {
        {"on t[10]", 0, 1000, 10, 0, 100, 100},
        {"one below t[10]", 0, 999, 9, 48, 1, 199},
        {"inside level 10", 0, 1050, 10, 24, 50, 150},
        {"on t[98]", 0, 9800, 98, 48, 0, 100},
        {"far above t[98]", 0, 50000, 98, 48, 0, 50000 - 9700},
        {"level 0", 0, 50, 0, 24, 50, 0},
        {"level 1: one level to go down", 0, 150, 1, 24, 50, 150},
        // (v - lo) x 49 overflows 32 bits here.
        {"wide level", 1, 1000000000, 10, 24, 1000000000, 1000000000 - 9},
    };
    for (const Case &c : cases) {
        // Starting at -1, a value that no case expects, shows an output that was not written.
        int32_t level = -1, sub = -1, dist = -1, sub2 = -1;
        Ezu_StatQueryLevelAndSubLevel(c.table, c.v, &level, &sub);
        EXPECT_EQ(level, c.level) << c.name;
        EXPECT_EQ(sub, c.sub) << c.name;
        EXPECT_EQ(Ezu_StatBinarySearch(c.v, Ezu_GetStatGrowthTable(c.table)), c.level) << c.name;
        Ezu_StatQueryDistanceAndSubLevel(c.table, c.v, &dist, &sub2);
        EXPECT_EQ(dist, c.dist) << c.name;
        EXPECT_EQ(sub2, c.sub) << c.name;
        EXPECT_EQ(Ezu_StatOverflowQuery(c.table, c.v), c.overflow) << c.name;
    }
    Ezu_StatQueryLevelAndSubLevel(0, 1000, nullptr, nullptr); // either output may be null
}

TEST(StatGrowth, SpellCosts)
{
    ASSERT_TRUE(vqtest::LoadResidentPack(Tables()));
    vqtest::Player player;
    // Energy is kept in 16.16 fixed point, so this is 200. A third of it, rounded down, is the 66
    // that spell 5 costs.
    g_EzuBattleState.energy_max = 200 << 16;
    BattleCmd_InitTableCursor();
    struct Case {
        const char *name;
        int spell, energy;
        bool burden_down;
        int cost;
    } cases[] = {
        {"spell 6 takes all", 6, 37, false, 37},
        {"spell 19 takes all", 19, 12, true, 12},
        {"spell 5: a third of 200", 5, 37, false, 66},
        {"spell 5 ignores the armor", 5, 37, true, 66},
        {"table cost", 3, 50, false, 20},
        {"table cost, lowered", 3, 50, true, 13},
    };
    for (const Case &c : cases) {
        vqtest::Item armor = {9, {}, {}, 0, {3, 14}, 2, 0};
        // Modifier 14 is the one that lowers a table cost, here from 20 to 13. Putting 13 in its
        // place gives the same armor without that effect.
        if (!c.burden_down) armor.mods[1] = 13;
        vqtest::WriteItem(vqtest::Record(0), armor);
        // Item id 256 is record 0, the armor written just above, and bag slot 1 is then equipped.
        vqtest::SetBagSlot(1, 256);
        vqtest::SetEquipped(0, 1);
        EXPECT_EQ(Inv_GetSlotHighlightState(c.spell, c.energy), c.cost) << c.name;
    }
}

TEST(StatGrowth, UnlockingASpell)
{
    ASSERT_TRUE(vqtest::LoadResidentPack(Tables()));
    vqtest::Player player;
    uint8_t *flags = vqtest::RuntimeAt(vq::save::kSpellFlags);
    // Spell 0 is already learned, so the test also sees whether unlocking keeps the earlier bits.
    vq::WriteU32(flags, 1);
    EXPECT_EQ(Ezu_UnlockVantorSpellById(999), 0);
    EXPECT_EQ(vq::ReadU32(flags), 1u) << "no bit for an unknown id";
    EXPECT_EQ(Ezu_UnlockVantorSpellById(105), 1);
    // Id 105 belongs to spell 5, which adds bit 5: 1 | 0x20 = 0x21.
    EXPECT_EQ(vq::ReadU32(flags), 0x21u);
}

TEST(StatGrowth, PackingTheLearnedSpells)
{
    ASSERT_TRUE(vqtest::LoadResidentPack(Tables()));
    vqtest::Player player;
    // The first and the last of the 20 spells are included to test both ends of the scan. The list
    // must come out in order of spell number.
    vq::WriteU32(vqtest::RuntimeAt(vq::save::kSpellFlags), (1u << 0) | (1u << 3) | (1u << 19));
    Item_PackVantorSpells();
    ASSERT_EQ(Inv_GetPackedListCount(), 3);
    EXPECT_EQ(Inv_GetPackedListItem(0), 0);
    EXPECT_EQ(Inv_GetPackedListItem(1), 3);
    EXPECT_EQ(Inv_GetPackedListItem(2), 19);
    EXPECT_EQ(Inv_GetPackedListCursor(), 0);
}

TEST(StatGrowth, UsingASpellInBattleQueuesItWithItsCost)
{
    ASSERT_TRUE(vqtest::LoadResidentPack(Tables()));
    vqtest::Player player;
    g_EzuBattleState.energy = 50 << 16;
    g_EzuBattleState.energy_max = 200 << 16;
    BattleCmd_InitTableCursor();
    Menu_SetBattleEquipMode(1);
    // The order of the cases matters: the first spell reserves 20 of the 50 energy, and spell 6
    // then takes the 30 that are left. The menu result is 387 plus the spell number.
    struct Case {
        const char *name;
        int spell, cost, result;
    } cases[] = {
        {"table cost 20", 3, 20, 390},
        {"spell 6 takes the 30 left", 6, 30, 393},
    };
    for (const Case &c : cases) {
        Battle_UseItem(c.spell);
        // The top points one past the newest entry, so index -1 is the spell just queued.
        const BattleCmdEntry &e = g_BattleCmdStackTop[-1];
        EXPECT_EQ(e.kind, BATTLE_CMD_SPELL) << c.name;
        EXPECT_EQ(e.values[0], c.spell) << c.name;
        EXPECT_EQ(e.values[1], c.cost) << c.name;
        EXPECT_EQ(g_MenuCommandResult, c.result) << c.name;
    }
    EXPECT_EQ(g_BattleCmdStackTop - g_BattleCmdStack, 2);
    // The mode, the queue and the menu result are globals, so they are put back for the tests that
    // follow.
    Menu_SetBattleEquipMode(0);
    BattleCmd_ResetTableCursor(); // the queued spells and their reserved energy
    g_MenuCommandResult = 0;
}

TEST(StatGrowth, UsingASpellOutsideBattle)
{
    vqtest::ResidentPackContents contents = Tables();
    // The table has 255 records of 32 bytes, and spell n uses record 235 + n, so the 20 spells
    // fill its end. Byte 14 decides where a spell can be used.
    contents.item_records.assign(32 * 255, 0);
    contents.item_records[32 * (235 + 2) + 14] = 1; // spell 2: usable outside battle
    contents.item_records[32 * (235 + 4) + 14] = 2; // spell 4: not
    ASSERT_TRUE(vqtest::LoadResidentPack(contents));
    // The spell's sound is placed through the renderer's view.
    ASSERT_EQ(Host_BindGameAreas(), 0);
    vqtest::Player player;
    Menu_SetBattleEquipMode(0);
    BattleCmd_InitTableCursor();
    CallLog_Reset();
    Battle_UseItem(4);
    // An empty log shows that the refused spell made none of the recorded calls.
    EXPECT_EQ(CallLog_Take(), "");
    // 100 of 500 leaves room for the full 280, so the maximum does not cut the healing.
    g_EzuBattleState.max_hp = 500;
    g_EzuBattleState.hp = 100;
    Battle_UseItem(2);
    EXPECT_EQ(g_EzuBattleState.hp, 100 + 280) << "spell 2 heals";
    EXPECT_EQ(g_BattleCmdStackTop, g_BattleCmdStack) << "nothing queued outside battle";
}

} // namespace
