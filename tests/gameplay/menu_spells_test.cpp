// The Vantor Energy spell screen: which spells can be cast now, the gauge
// after the cost, the empty list and the cast question.
#include "support/menu_support.h"
#include "support/player_state.h"
#include "support/resident_pack.h"
#include "support/text_fixture.h"

#include "game/gameplay/battle/battle_command.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_spells.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "host/game_areas.h"
#include "lumo/libgpu.h"
#include "mods/host/lifecycle/vq_hook.h"

#include <gtest/gtest.h>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

namespace
{

using namespace menutest;
namespace sf = vq::save;

constexpr int kFieldOnly = 9, kBattleOnly = 10;

int s_force_allowed = -1; // hook 34 answer, -1 none

int OnPowerAvailable(void *payload, void *)
{
    // The payload is an array of pointers, and the second one leads to the answer. Returning 0
    // leaves the game's own verdict alone; 1 reports that the hook has decided.
    auto *p = static_cast<int32_t **>(payload);
    if (s_force_allowed < 0) return 0;
    *p[1] = s_force_allowed;
    return 1;
}

// Spells cost 10 and may be cast in the field and in battle, except spell 9
// (field only) and spell 10 (battle only); 255 base records.
vqtest::ResidentPackContents Pack()
{
    vqtest::ResidentPackContents c;
    // Spell k has its record at 235 + k, behind the items, so spell 19 needs record 254 and 255
    // records are just enough. Records are 32 bytes long; byte 5 of spell 9's record is at 32 *
    // 244 + 5 = 7813, and there 1 means field only and 2 battle only.
    c.item_records = vqtest::PlainItemRecords(255);
    c.item_records[32 * (235 + kFieldOnly) + 5] = 1;
    c.item_records[32 * (235 + kBattleOnly) + 5] = 2;
    for (int k = 0; k < 20; ++k) {
        c.spell_unlock.push_back(uint16_t(1000 + k));
        c.spell_unlock.push_back(10);
    }
    return c;
}

class Spells : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(vqtest::LoadResidentPack(Pack()));
        ASSERT_EQ(Host_BindGameAreas(), 0); // the gauge asks whether a battle runs
        vqtest::StartFakeLanguage();        // the mod host runs the hook handlers
        // The static makes the registration run once for the whole process, although SetUp runs
        // before every test. The handler stays registered, so tests that don't want it depend on
        // s_force_allowed being -1.
        static const bool hooked =
            vq_hook_add(VQ_HOOK_POWER_AVAILABLE, OnPowerAvailable, nullptr, 0, nullptr) == 0;
        ASSERT_TRUE(hooked);
        player_ = std::make_unique<vqtest::Player>();
        ResetMenus();
        SetWindow(MENU_SPELL_LIST_ID, {10, 10, 200, 100});
        SetGrid(MENU_SPELL_LIST_ID, {0, 0, 1, 5, 20, 100, 16, 0});
        SetWindow(MENU_ITEM_CONFIRM_ID, {0, 0, 120, 50});
        SetGrid(MENU_ITEM_CONFIRM_ID, {0, 0, 2, 1, 2, 54, 14, 0});
        BattleCmd_InitTableCursor();
        Menu_SetBattleEquipMode(0);
        Menu_SetItemContext(0);
        s_force_allowed = -1;
        g_EzuBattleState.status = 0;
        SetEnergy(50, 100);
        SetHp(40, 100);
    }
    void TearDown() override
    {
        ResetMenus();
        Menu_SetBattleEquipMode(0);
        Menu_SetItemContext(0);
        s_force_allowed = -1;
        player_.reset();
    }
    static void SetEnergy(int e, int max)
    {
        // Energy is fixed point with 16 fraction bits: 50 is stored as 50 << 16 = 3276800.
        g_EzuBattleState.energy = e << 16;
        g_EzuBattleState.energy_max = max << 16;
    }
    static void SetHp(int hp, int max)
    {
        vq::WriteU16(vqtest::RuntimeAt(sf::kCurrentHp), uint16_t(hp));
        vq::WriteU16(vqtest::RuntimeAt(sf::kMaxHp), uint16_t(max));
    }
    // Bit n of the word stands for spell n, so 1u << 3 | 1u << 19 teaches two spells. The call
    // replaces what was learned before.
    static void Learn(uint32_t spells) { vq::WriteU32(vqtest::RuntimeAt(sf::kSpellFlags), spells); }
    /// Equips bag slot 0 holding a weapon of `kind` with `rounds` loaded
    /// (kind 0: nothing equipped).
    static void Weapon(uint8_t kind, uint16_t rounds)
    {
        vqtest::Item it{};
        it.kind = kind;
        it.ammo = rounds;
        vqtest::WriteItem(vqtest::Record(0), it, 68);
        // 256 makes the slot refer to record 0, filled just above. For kind 0 the slot is emptied
        // and nothing is equipped, so no slot written here refers to that record.
        vqtest::SetBagSlot(0, kind ? 256 : 0);
        vqtest::SetEquipped(kind ? 0 : -1, -1);
    }
    static MenuWidgetNode *Find(int kind, int id)
    {
        return static_cast<MenuWidgetNode *>(MenuWidget_FindByModeAndSelectedBase(kind, id));
    }
    /// The right end of the gauge's filled part in the last draw.
    static int GaugeEnd()
    {
        // The entries of the ordering table are chained downwards, so the chain from this entry
        // reaches the entry below once its own packets are through. Stopping there keeps quads of
        // other entries out; a null link ends the walk too.
        const PrimTag *stop = g_DrawOrderingTableEntry - 1;
        for (auto *p = reinterpret_cast<const PrimTag *>(g_DrawOrderingTableEntry->next);
             p && p != stop; p = reinterpret_cast<const PrimTag *>(p->next)) {
            // A tag of length 0 carries no packet, so its length is tested before the quad's
            // fields are read. x1 belongs to the second corner, the right end. A walk that finds
            // no such quad ends in -1.
            const auto *q = reinterpret_cast<const PolyG4 *>(p);
            // The filled part is the quad in the gauge's green.
            if (p->length && (q->code & 0xFC) == 0x38 && q->g0 == 130 && q->b0 == 54) return q->x1;
        }
        return -1;
    }

    std::unique_ptr<vqtest::Player> player_;
};

TEST_F(Spells, WhatCanBeCastNow)
{
    // Spell 5 needs a third of the maximum, rounded down: 33 of 100 is enough and 32 is not. Spell
    // 6 is content with a single point of energy but also wants a loaded weapon of class 1 or 3.
    // Spell 3 costs the plain 10, so 9 is too little.
    struct Case {
        const char *name;
        int spell;
        int energy, max, hp;
        uint8_t weapon_kind;
        uint16_t rounds;
        int battle, no_target;
        int allowed;
    } cases[] = {
        {"healing spell 0 hurt", 0, 50, 100, 40, 0, 0, 0, 0, 1},
        {"healing spell 0 at full HP", 0, 50, 100, 100, 0, 0, 0, 0, 0},
        {"healing spell 2 at full HP", 2, 50, 100, 100, 0, 0, 0, 0, 0},
        {"healing spell 18 at full HP", 18, 50, 100, 100, 0, 0, 0, 0, 0},
        {"spell 3 at full HP", 3, 50, 100, 100, 0, 0, 0, 0, 1},
        {"spell 3 costs more than is left", 3, 9, 100, 40, 0, 0, 0, 0, 0},
        {"spell 19 with a full gauge", 19, 100, 100, 40, 0, 0, 0, 0, 1},
        {"spell 19 one short", 19, 99, 100, 40, 0, 0, 0, 0, 0},
        {"spell 5: a third of the maximum", 5, 33, 100, 40, 0, 0, 0, 0, 1},
        {"spell 5 short of a third", 5, 32, 100, 40, 0, 0, 0, 0, 0},
        {"spell 6 with a class-1 weapon loaded", 6, 1, 100, 40, 1, 5, 0, 0, 1},
        {"spell 6 with a class-3 weapon loaded", 6, 1, 100, 40, 7, 5, 0, 0, 1},
        {"spell 6 with a class-2 weapon", 6, 1, 100, 40, 6, 5, 0, 0, 0},
        {"spell 6 with a kind-8 weapon", 6, 1, 100, 40, 8, 5, 0, 0, 0},
        {"spell 6 without rounds", 6, 1, 100, 40, 1, 0, 0, 0, 0},
        {"spell 6 without a weapon", 6, 50, 100, 40, 0, 0, 0, 0, 0},
        {"spell 6 without energy", 6, 0, 100, 40, 1, 5, 0, 0, 0},
        {"a field spell in the field", kFieldOnly, 50, 100, 40, 0, 0, 0, 0, 1},
        {"a field spell in battle", kFieldOnly, 50, 100, 40, 0, 0, 1, 0, 0},
        {"a battle spell in the field", kBattleOnly, 50, 100, 40, 0, 0, 0, 0, 0},
        {"spell 7 with targets", 7, 50, 100, 40, 0, 0, 1, 0, 1},
        {"spell 7 without targets", 7, 50, 100, 40, 0, 0, 1, 1, 0},
        {"spell 3 without targets", 3, 50, 100, 40, 0, 0, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SetEnergy(c.energy, c.max);
        SetHp(c.hp, 100);
        Weapon(c.weapon_kind, c.rounds);
        Menu_SetBattleEquipMode(c.battle);
        Menu_SetItemContext(c.no_target);
        EXPECT_EQ(Menu_CheckItemAffordable(c.spell), c.allowed) << c.name;
    }
    Menu_SetBattleEquipMode(0);
    Menu_SetItemContext(0);
    // 50 of 100 is enough for spell 5, so the refusal that follows comes from the escape flag and
    // not from the gauge.
    SetEnergy(50, 100);
    g_EzuBattleState.status |= 0x200; // the enemy-escape flag
    EXPECT_EQ(Menu_CheckItemAffordable(5), 0) << "spell 5 while the escape flag is up";
    g_EzuBattleState.status &= ~0x200u;
}

TEST_F(Spells, Hook34Decides)
{
    // At full HP the game itself refuses healing spell 0, while it would allow spell 3. The hook's
    // answers below are the opposite in both cases, so each check shows who decided.
    SetHp(100, 100);
    EXPECT_EQ(Menu_CheckItemAffordable(0), 0);
    s_force_allowed = 1;
    EXPECT_EQ(Menu_CheckItemAffordable(0), 1) << "a mod allows it regardless";
    s_force_allowed = 0;
    EXPECT_EQ(Menu_CheckItemAffordable(3), 0) << "and may bar any spell";
}

TEST_F(Spells, TheGaugeShowsTheEnergyLeftAfterTheCost)
{
    Learn(1u << 3 | 1u << 19);
    Menu_CreateSkillActionScreen(nullptr);
    MenuWidgetNode *list = Find(MENU_WIDGET_LIST, MENU_SPELL_LIST_ID);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->list.total_rows, 2);
    struct Case {
        const char *name;
        // Right end of the filled part. The gauge starts at x 229 and is 56 wide when full. After
        // spell 3, 40 of 100 are left and 40 * 56 / 100 is 22 in integers, so it ends at 251;
        // after spell 19 nothing is left and both ends meet at 229.
        int row, end;
    } cases[] = {
        {"spell 3: 50 - 10 of 100", 0, 229 + 40 * 56 / 100},
        {"spell 19 takes all", 1, 229},
    };
    for (const Case &c : cases) {
        list->list.cursor_row = c.row;
        // New buffers for each case, so GaugeEnd can't find the quad drawn for the case before.
        Buffers buffers;
        MenuWidget_UpdateAndDraw();
        EXPECT_EQ(GaugeEnd(), c.end) << c.name;
    }
}

TEST_F(Spells, NoSpellLearnedMeansAnEmptyList)
{
    Learn(0);
    Menu_CreateSkillActionScreen(nullptr);
    Buffers buffers;
    ASSERT_EQ(Frame(0), 0);
    EXPECT_EQ(Find(MENU_WIDGET_LIST, MENU_SPELL_LIST_ID)->list.total_rows, 0);
    // A return of 0 means that the menu goes on, so a confirm on the empty list must neither open
    // the question nor end the screen.
    ASSERT_EQ(Press({kPadConfirm}), 0);
    EXPECT_EQ(Find(MENU_WIDGET_WINDOW, MENU_ITEM_CONFIRM_ID), nullptr) << "nothing to ask";
}

TEST_F(Spells, ACastInBattleBecomesACommand)
{
    Learn(1u << 3);
    Menu_SetBattleEquipMode(1);
    Menu_CreateSkillActionScreen(nullptr);
    Buffers buffers;
    ASSERT_EQ(Frame(0), 0);
    ASSERT_EQ(Press({kPadConfirm}), 0);
    MenuWidgetNode *question = Find(MENU_WIDGET_WINDOW, MENU_ITEM_CONFIRM_ID);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(g_MenuSelectedSpell, 3);
    ASSERT_NE(g_MenuConfirmCallback, nullptr);
    // The callback is called directly with the answers, 0 for no and 1 for yes. No comes first and
    // must push nothing, which the stack depth of 1 after both calls confirms.
    g_MenuConfirmCallback(question, 0);
    EXPECT_EQ(Menu_GetCommandResult(), 0) << "no: nothing";
    g_MenuConfirmCallback(question, 1);
    // The result is the spell number plus 387, so spell 3 gives 390.
    EXPECT_EQ(Menu_GetCommandResult(), 3 + 387);
    ASSERT_EQ(g_BattleCmdStackTop - g_BattleCmdStack, 1);
    EXPECT_EQ(g_BattleCmdStack[0].kind, BATTLE_CMD_SPELL);
    EXPECT_EQ(g_BattleCmdStack[0].values[1], 10) << "its cost is reserved";
}

} // namespace
