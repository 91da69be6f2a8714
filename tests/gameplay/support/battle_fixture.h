// The battle rule tests' starting point: the inventory fixture's bag, the
// player actor holding the combat record with a weapon and an armor block,
// and one enemy actor with a record in slot 0, both on the live list.
#pragma once

#include "support/inventory_fixture.h"
#include "support/player_state.h"

#include "game/gameplay/battle.h"
#include "game/gameplay/combat_record.h"
#include "game/gameplay/combat_slots.h"
#include "game/runtime/actors.h"
#include "game/runtime/game_state.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "host/game_areas.h"
#include "lumo/kernel.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace battletest
{

constexpr int32_t kF = 0x10000;

// A common sound pack holding one effect entry per id: the directory at 16,
// list word 11 holding 12-byte records {length, offset, -, id}.
inline std::vector<uint8_t> CommonSoundPack(std::initializer_list<int> ids)
{
    std::vector<uint8_t> b(WORK_MUSIC_BUFFER, 0);
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(4, 16);
    const size_t list = 128;
    put32(16 + 4 * 11, uint32_t(ids.size()) << 22 | uint32_t(list));
    size_t i = 0;
    for (int id : ids) {
        const size_t rec = list + 12 * i, at = 512 + 32 * i;
        put32(rec, 16);
        put32(rec + 4, uint32_t(at));
        b[rec + 10] = uint8_t(id);
        b[rec + 11] = uint8_t(id >> 8);
        const uint8_t effect[16] = {'O', 'R', 'V', 'O', 12, 0, 12, 0, uint8_t(i + 1)};
        std::memcpy(b.data() + at, effect, sizeof effect);
        ++i;
    }
    return b;
}

// How many times entry `id` of `pack` was queued to play.
inline int TimesQueued(const std::vector<uint8_t> &pack, int id)
{
    const uint8_t *entry = Asset_FindTable2CByU16Key(pack.data(), id);
    int n = 0;
    for (uint32_t i = 0; i < g_OrvoMessageQueueCount; ++i)
        if ((g_OrvoMessageQueue[i].command_id & 0xFF) == 0x24 &&
            g_OrvoMessageQueue[i].p0 == uint64_t(uintptr_t(entry + 4)))
            ++n;
    return n;
}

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
        Standin_Reset();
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
        player_.reset();
        invtest::InventoryTest::TearDown();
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
    FieldActor enemy_{};
    std::unique_ptr<vqtest::Player> player_;
};

} // namespace battletest
