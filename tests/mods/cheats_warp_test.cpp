// The cheats and the warps on the real host: god mode and held counters,
// winning a battle, learning and restoring powers; a warp performed, waiting
// and dropped.
#include <string.h>

#include <vq/bytes_le.h>

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/loading/resident.h"
#include "game/runtime/scene_token.h"
#include "mods/builtin/cheats/cheats.h"
#include "mods/builtin/warp/warp.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "support/field_game.h"

namespace
{

// Fixture for the cheats. The rows and hooks work on global game state, so it saves the enemy
// slots and the combat record after the base set-up and puts them back before the base tear-down.
class Cheats : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        memcpy(slots_, g_BattleEnemySlots, sizeof slots_);
        core_ = g_EzuBattleState;
        // The player's record points at the global itself, not at a copy, so what a test writes to
        // g_EzuBattleState is also what is reached through g_PlayerEntity.
        player_.combat_record = &g_EzuBattleState;
        g_PlayerEntity = &player_;
    }
    void TearDown() override
    {
        // The switches and the remembered rounds outlive the fixture; left set, they would hold
        // counters in the next test.
        g_vq_god_mode = g_vq_infinite_ammo = 0;
        vq_cheats_forget_ammo();
        memcpy(g_BattleEnemySlots, slots_, sizeof slots_);
        // Putting the whole record back also drops the weapon_block pointer to a test's local gun.
        g_EzuBattleState = core_;
        FieldGame::TearDown();
    }
    // Accepts a menu row and returns only the log text added by it, so a toast from an earlier
    // accept can't satisfy a check.
    static std::string accept(const char *key)
    {
        const size_t before = log().size();
        vq_menu_row_accept(row(key));
        return log().substr(before);
    }
    // The learned powers, a 32-bit word at byte 68 of the save state, with one bit for each power
    // in the low 20.
    static uint32_t powers() { return vq::ReadU32(g_SaveRuntimeState + 68); }

  private:
    EnemyCombatSlot slots_[ENEMY_SLOTS]{};
    CombatRecord core_{};
    FieldActor player_{};
};

TEST_F(Cheats, GodModeAndHeldCounters)
{
    g_vq_god_mode = 1;
    g_EzuBattleState.max_hp = 300, g_EzuBattleState.hp = 120;
    // The save state keeps its own pair, maximum at 38 and current at 40; one battle update must
    // raise the 12 here to 300 as well as the record's 120.
    vq::WriteU16(g_SaveRuntimeState + 38, 300), vq::WriteU16(g_SaveRuntimeState + 40, 12);
    in_battle(true);
    vq_hook_dispatch(VQ_HOOK_BATTLE_UPDATE, nullptr);
    EXPECT_EQ(g_EzuBattleState.hp, 300);
    EXPECT_EQ(vq::ReadU16(g_SaveRuntimeState + 40), 300u);
    g_EzuBattleState.max_hp = 0, g_EzuBattleState.hp = 5;
    vq_hook_dispatch(VQ_HOOK_BATTLE_UPDATE, nullptr);
    EXPECT_EQ(g_EzuBattleState.hp, 5) << "a maximum of 0 is left alone";

    // Rounds: held at the highest seen; a reload raises it; off and on
    // forgets it.
    g_vq_infinite_ammo = 1;
    WeaponCombatBlock gun{};
    g_EzuBattleState.weapon_block = &gun;
    g_EzuBattleState.energy_max = 0x50000, g_EzuBattleState.energy = 0x10000;
    struct Step {
        const char *name;
        uint32_t rounds_before;
        bool toggle_off_on;
        uint32_t rounds_after;
    };
    // The steps share one gun and run in order, each relying on the count remembered so far: 6 is
    // held, 5 goes back to 6, 9 becomes the new high, and 2 stays only because the toggle forgot
    // the 9. The 0xC00 bits must come through unchanged.
    const Step steps[] = {
        {"first seen", 0xC00 | 6, false, 0xC00 | 6},
        {"a shot is put back", 0xC00 | 5, false, 0xC00 | 6},
        {"a reload raises it", 0xC00 | 9, false, 0xC00 | 9},
        {"off and on forgets", 0xC00 | 2, true, 0xC00 | 2},
    };
    for (const Step &s : steps) {
        gun.rounds = s.rounds_before;
        if (s.toggle_off_on) {
            g_vq_infinite_ammo = 0;
            // The frame hook has to run while the switch is 0, or the off state goes unseen and
            // the old 9 would be put back over the 2.
            vq_hook_dispatch(VQ_HOOK_FRAME, nullptr); // the toggle's tick
            g_vq_infinite_ammo = 1;
            vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
        }
        vq_hook_dispatch(VQ_HOOK_BATTLE_UPDATE, nullptr);
        EXPECT_EQ(gun.rounds, s.rounds_after) << s.name;
    }
    // Energy is filled to its maximum under the same switch: 0x10000 has become 0x50000.
    EXPECT_EQ(g_EzuBattleState.energy, 0x50000);
    in_battle(false);
}

TEST_F(Cheats, WinThisBattleCountsTheLiveEnemies)
{
    // Asked outside a battle, the row refuses at once with a toast.
    EXPECT_NE(accept("Cheats/Win this battle").find("toast: Win this battle: not in a battle"),
              std::string::npos);
    struct Case {
        const char *name;
        std::initializer_list<int> hp; // in-use slots
        const char *toast;
    };
    const Case cases[] = {
        {"three live, one down", {40, 0, 7, 1}, "toast: Battle won: 3 enemies"},
        {"one live", {12}, "toast: Battle won: 1 enemy"},
    };
    in_battle(true);
    for (const Case &c : cases) {
        memset(g_BattleEnemySlots, 0, sizeof g_BattleEnemySlots);
        int i = 0;
        for (int hp : c.hp) {
            g_BattleEnemySlots[i].in_use = 1;
            g_BattleEnemySlots[i++].record.hp = hp;
        }
        // The cases fill at most slots 0 to 3, so slot 6 stays free with leftover hp, which must
        // be neither counted nor cleared.
        g_BattleEnemySlots[6].record.hp = 50; // not in use: untouched
        mark_play();
        accept("Cheats/Win this battle");
        // The log is taken after the accept, so the toast looked for below must come from the
        // battle update: the row only asks, and the update does the winning. An in-use slot at 0
        // hp isn't counted, so 40, 0, 7, 1 gives 3.
        const std::string logged = log();
        vq_hook_dispatch(VQ_HOOK_BATTLE_UPDATE, nullptr);
        EXPECT_NE(log().substr(logged.size()).find(c.toast), std::string::npos) << c.name;
        for (int k = 0; k < i; k++)
            EXPECT_EQ(g_BattleEnemySlots[k].record.hp, 0) << c.name;
        EXPECT_EQ(g_BattleEnemySlots[6].record.hp, 50) << c.name;
        EXPECT_NE(play_since().find("cheat_win enemies="), std::string::npos) << c.name;
    }
    in_battle(false);
}

TEST_F(Cheats, LearnTwiceThenRestoreAndTheMaskSkipsUnteachableLevels)
{
    // The table is edited in place through the cast, so its 80 bytes, 20 rows of 4, are saved
    // first and copied back at the end.
    uint8_t *table = const_cast<uint8_t *>(Ezu_GetVantorSpellUnlockTable());
    ASSERT_NE(table, nullptr);
    uint8_t saved[80];
    memcpy(saved, table, sizeof saved);
    memset(table, 0, sizeof saved);
    EXPECT_EQ(vq_powers_mask(), 0xFFFFFu) << "no power taught: every power";
    // A row's first 16 bits are its level, and levels 1 to 99 count. Rows 0, 3 and 9 qualify,
    // giving 1 + 8 + 0x200 = 0x209.
    vq::WriteU16(table + 4 * 0, 1);
    vq::WriteU16(table + 4 * 3, 99);
    vq::WriteU16(table + 4 * 5, 100);
    vq::WriteU16(table + 4 * 7, 0);
    vq::WriteU16(table + 4 * 9, 40);
    EXPECT_EQ(vq_powers_mask(), 0x209u) << "levels 0 and 100 are not in the mask";

    // Learning ORs the mask in: 0x80100004 with 0x209 gives 0x8010020D.
    vq::WriteU32(g_SaveRuntimeState + 68, 0x80100004u);
    accept("Cheats/Learn all VQ powers");
    EXPECT_EQ(powers(), 0x8010020Du);
    // A high bit changes between the two learns. The second learn must not replace the remembered
    // powers, or the restore would bring back 0x20D in place of 4. Only the low 20 bits are
    // restored, so 0x40000000 stays.
    vq::WriteU32(g_SaveRuntimeState + 68, powers() | 0x40000000u);
    accept("Cheats/Learn all VQ powers");
    EXPECT_NE(accept("Cheats/Restore VQ powers").find("toast: Vantor Energy powers restored"),
              std::string::npos);
    EXPECT_EQ(powers(), 0xC0100004u) << "the powers before the first learn, high bits as now";
    // A restore uses up the remembered powers, so a second one finds none.
    EXPECT_NE(accept("Cheats/Restore VQ powers").find("toast: Nothing to restore"),
              std::string::npos);
    memcpy(table, saved, sizeof saved);
}

/* ---- warps ---- */

class Warp : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        token_ = g_SceneDispatchToken, cur_ = g_SceneDispatchCur, stage_ = g_ScriptVariableBank[74];
        // Token and current scene start equal, on the first checkpoint's scene, where a warp is
        // free to go.
        g_SceneDispatchToken = g_SceneDispatchCur = 0xA8000148u;
    }
    void TearDown() override
    {
        // A request still pending would otherwise fire on a later test's frame.
        g_vq_warp_pending = 0, g_vq_warp_choice = 0;
        g_GameStateBlock = 0;
        g_SceneDispatchToken = token_, g_SceneDispatchCur = cur_, g_ScriptVariableBank[74] = stage_;
        FieldGame::TearDown();
    }
    // Picks a checkpoint by its index from 0 and accepts the row. The pending value is the index
    // plus one, so that 0 can mean no warp: index 40 is held as 41.
    static void ask(int index)
    {
        g_vq_warp_choice = index;
        vq_menu_row_accept(row("Warp/Warp"));
    }

  private:
    uint32_t token_ = 0, cur_ = 0, stage_ = 0;
};

TEST_F(Warp, TheCheckpointTableKeepsItsKnownRows)
{
    struct Case {
        int index;
        const char *label;
        uint32_t token, story;
    };
    // Rows 24 and 38 share a token and differ only in story value, so a token alone doesn't
    // identify a checkpoint.
    const Case cases[] = {
        {0, "Day 1: Harcourt Hall (field start)", 0xA8000148, 0x8},
        {3, "Day 1: Qel, first fight (M023)", 0xA80021C8, 0x5B},
        {11, "Day 1: after the boss (M359)", 0xA80654C8, 0x70},
        {24, "Day 4: jet scene", 0xA80470C8, 0x1F6},
        {30, "Day 5: Lowertown sewer, deep", 0xA80831C8, 0x240},
        {38, "Day 6: Navy", 0xA80470C8, 0x2A8},
        {39, "Day 6: final", 0xA8048448, 0x2E2},
        {40, "Finale", 0xA8000348, 0xE2},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(k_warps[c.index].label, c.label);
        EXPECT_EQ(k_warps[c.index].token, c.token) << c.label;
        EXPECT_EQ(k_warps[c.index].story, c.story) << c.label;
    }
    // Story values may repeat but not fall from row to row. The last row is left out because the
    // finale's 0xE2 is below the 0x2E2 before it.
    for (int i = 1; i < VQ_WARPS - 1; i++)
        EXPECT_GE(k_warps[i].story, k_warps[i - 1].story) << k_warps[i].label;
}

TEST_F(Warp, AWarpWaitsForTheFieldAndGoesToTheLastChoice)
{
    mark_play();
    ask(3);
    ask(40);                             // the last ask counts
    g_GameStateBlock = STATE_FIELD_MENU; // not free: waits
    vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
    EXPECT_EQ(g_vq_warp_pending, 41);
    // The menu state is cleared so that the scene alone holds the warp back in the next frame.
    g_GameStateBlock = 0;
    g_SceneDispatchToken = 0xA80830C8u; // M0431I: waits too
    g_SceneDispatchCur = 0xA80830C8u;
    vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
    EXPECT_EQ(g_vq_warp_pending, 41);
    g_SceneDispatchToken = g_SceneDispatchCur = 0xA8000148u;
    // The first free frame does it all: it clears the request, sets the token, flags the scene
    // change and writes the story value to script variable 74.
    vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
    EXPECT_EQ(g_vq_warp_pending, 0);
    EXPECT_EQ(g_SceneDispatchToken, 0xA8000348u);
    EXPECT_NE(g_GameStateBlock & STATE_SCENE_CHANGE, 0u);
    EXPECT_EQ(g_ScriptVariableBank[74], 0xE2u);
    EXPECT_NE(play_since().find("cheat_warp token=A8000348 story=0xE2"), std::string::npos);
    EXPECT_NE(log().rfind("toast: Warp: Finale"), std::string::npos);
}

TEST_F(Warp, ANewGameOrASpecialSceneDropsThePendingWarp)
{
    ask(5);
    int choice = 1;
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, &choice);
    new_game();
    EXPECT_EQ(g_vq_warp_pending, 0);
    ask(5);
    // Unlike the scene that makes a warp wait, this one drops it, with a toast.
    g_SceneDispatchToken = 0xA9400048u; // the title
    vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
    EXPECT_EQ(g_vq_warp_pending, 0);
    EXPECT_NE(log().rfind("toast: Warp: only in the field"), std::string::npos);
    // With no player the row itself refuses; no frame is run before the check.
    g_PlayerEntity = nullptr;
    ask(5);
    EXPECT_EQ(g_vq_warp_pending, 0);
    EXPECT_NE(log().rfind("toast: Warp: load a game first"), std::string::npos);
}

} // namespace
