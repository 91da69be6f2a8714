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
#include <utility>
#include <vector>

namespace battletest
{

constexpr int32_t kF = 0x10000;

inline void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

/// A common sound pack holding one effect entry per id: the directory at 16,
/// list word 11 holding 12-byte records {length, offset, -, id}.
inline std::vector<uint8_t> SoundPack(std::initializer_list<int> ids)
{
    std::vector<uint8_t> b(WORK_MUSIC_BUFFER, 0);
    Put32(b, 4, 16);
    const size_t list = 128;
    Put32(b, 16 + 4 * 11, uint32_t(ids.size()) << 22 | uint32_t(list));
    size_t i = 0;
    for (int id : ids) {
        const size_t rec = list + 12 * i, at = 256 + 32 * i;
        Put32(b, rec, 16);
        Put32(b, rec + 4, uint32_t(at));
        b[rec + 10] = uint8_t(id);
        b[rec + 11] = uint8_t(id >> 8);
        const uint8_t effect[16] = {'O', 'R', 'V', 'O', 12, 0, 12, 0, uint8_t(i + 1)};
        std::memcpy(b.data() + at, effect, sizeof effect);
        ++i;
    }
    return b;
}

/// How many times entry `id` of `pack` was queued to the sound driver.
inline int Played(const std::vector<uint8_t> &pack, int id)
{
    const uint8_t *entry = Asset_FindTable2CByU16Key(pack.data(), id);
    int n = 0;
    for (uint32_t i = 0; i < g_OrvoMessageQueueCount; ++i)
        if ((g_OrvoMessageQueue[i].command_id & 0xFF) == 0x24 &&
            g_OrvoMessageQueue[i].p0 == uint64_t(uintptr_t(entry + 4)))
            ++n;
    return n;
}

/// A common sound pack of `ids` installed while it lives; Played counts the
/// queued entries.
class SoundPackScope
{
  public:
    explicit SoundPackScope(std::initializer_list<int> ids)
        : pack_(SoundPack(ids)), saved_(g_GameState.common_sound_pack)
    {
        g_GameState.common_sound_pack = pack_.data();
        g_OrvoMessageQueueCount = 0;
    }
    ~SoundPackScope()
    {
        g_GameState.common_sound_pack = saved_;
        g_OrvoMessageQueueCount = 0;
    }
    SoundPackScope(const SoundPackScope &) = delete;
    SoundPackScope &operator=(const SoundPackScope &) = delete;
    int Played(int id) const { return battletest::Played(pack_, id); }

  private:
    std::vector<uint8_t> pack_;
    uint8_t *saved_;
};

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
