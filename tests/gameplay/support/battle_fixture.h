// The battle rule tests' starting point: the inventory fixture's bag, the
// player actor holding the combat record with a weapon and an armor block,
// and one enemy actor with a record in slot 0, both on the live list.
#pragma once

#include "support/inventory_fixture.h"
#include "support/player_state.h"
#include "support/sound_pack.h"

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "host/game_areas.h"
#include "lumo/kernel.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace battletest
{

constexpr int32_t kF = 0x10000;

class BattleTest : public invtest::InventoryTest
{
  protected:
    void SetUp() override
    {
        invtest::InventoryTest::SetUp();
        ASSERT_EQ(Host_BindGameAreas(), 0);
        player_ = std::make_unique<vqtest::Player>();
        std::memset(g_BattleEnemySlots, 0, sizeof g_BattleEnemySlots);
        std::memset(&weapon_, 0, sizeof weapon_);
        std::memset(&armor_, 0, sizeof armor_);
        saved_blocks_ = {P().weapon_block, P().armour_block};
        P().weapon_block = &weapon_;
        P().armour_block = &armor_;
        P().status = 0;
        P().energy_full_count = 0;
        enemy_ = FieldActor{};
        enemy_.type = 3;
        g_BattleLiveEnemyCount = 0;
        Entity_AllocSlot(&enemy_);
        ASSERT_NE(enemy_.combat_record, nullptr);
        g_PlayerEntity->next = &enemy_;
        g_FieldActorListHead = g_PlayerEntity;
        g_BattleExpReward = 0;
        g_BattleVqBonusReward = 0;
        for (BattleRewardSlot &s : g_BattleRewardSlots)
            s = {0, -1};
        g_BattlePendingEnemySpawn = nullptr;
        g_BattleHitActionPending = 0;
        g_GameStateBlock |= STATE_BATTLE;
        CallLog_Reset();
    }
    void TearDown() override
    {
        g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
        // A fight a test won or ended leaves its end state behind.
        g_BattleModeState = 0;
        g_BattleStepIndex = 0;
        g_GameState.flags &= ~uint32_t(GAME_FLAG_DIALOGUE_HOLD);
        g_FieldMoveLock = 0;
        g_FieldActorListHead = nullptr;
        std::memset(g_BattleEnemySlots, 0, sizeof g_BattleEnemySlots);
        g_BattleLiveEnemyCount = 0;
        g_EntityInstanceCounter = 0;
        // The fixture's blocks end with the test; a later save would refuse
        // them as foreign blocks.
        P().weapon_block = saved_blocks_.first;
        P().armour_block = saved_blocks_.second;
        player_.reset();
        invtest::InventoryTest::TearDown();
    }
    /// Puts enemy `a` (type 3, sub `sub`, HP 10) at the end of the live list
    /// with a slot record, or with `spare` once all seven slots are taken.
    void AppendEnemy(FieldActor &a, uint8_t sub, EnemyCombatRecord *spare)
    {
        a = FieldActor{};
        a.type = 3;
        a.sub = sub;
        Entity_AllocSlot(&a);
        if (!a.combat_record) {
            *spare = g_EnemyCombatantInitial;
            a.combat_record = spare;
        }
        static_cast<EnemyCombatRecord *>(a.combat_record)->hp = 10;
        FieldActor *last = &enemy_;
        while (last->next)
            last = last->next;
        last->next = &a;
    }
    static CombatRecord &P() { return g_EzuBattleState; }
    EnemyCombatRecord &E() { return *static_cast<EnemyCombatRecord *>(enemy_.combat_record); }
    // The next Lumo_Rand() % 100 after seeding with `seed`.
    static int RollAfter(unsigned seed)
    {
        Lumo_Srand(seed);
        return Lumo_Rand() % 100;
    }
    // A seed whose first roll % 100 is `roll`.
    static unsigned SeedFor(int roll)
    {
        for (unsigned s = 1; s < 100000; ++s)
            if (RollAfter(s) == roll) return s;
        return 0;
    }

    WeaponCombatBlock weapon_{};
    ArmorCombatBlock armor_{};
    std::pair<void *, void *> saved_blocks_{};
    FieldActor enemy_{};
    std::unique_ptr<vqtest::Player> player_;
};

} // namespace battletest
