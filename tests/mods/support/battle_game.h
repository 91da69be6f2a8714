// A battle in progress for the rebalance tests: Ezu's combat record on the
// player actor with its weapon and armor blocks, one enemy actor in enemy
// slot 0, the battle bit set; everything is put back afterwards.
#pragma once

#include <string.h>

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/gameplay/inventory/inventory.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "support/field_game.h"

class BattleGame : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        saved_record_ = g_EzuBattleState;
        saved_weapon_ = g_SavedBattleStateTail;
        saved_armor_ = g_BattleEquipStateBlock;
        saved_active_ = g_ActiveActor;
        saved_mode_ = g_BattleModeState;
        memset(&g_EzuBattleState, 0, sizeof g_EzuBattleState);
        memset(&g_SavedBattleStateTail, 0, sizeof g_SavedBattleStateTail);
        memset(&g_BattleEquipStateBlock, 0, sizeof g_BattleEquipStateBlock);
        g_EzuBattleState.weapon_block = &g_SavedBattleStateTail;
        g_EzuBattleState.armour_block = &g_BattleEquipStateBlock;
        g_EzuBattleState.max_hp = 300;
        g_EzuBattleState.hp = 300;
        g_PlayerEntity->combat_record = &g_EzuBattleState;
        g_ActiveActor = &g_EzuBattleState;
        memset(g_BattleEnemySlots, 0, sizeof g_BattleEnemySlots);
        memset(&enemy_, 0, sizeof enemy_);
        g_BattleEnemySlots[0].in_use = 1;
        enemy_.combat_record = &foe();
        foe().hp = foe().max_hp = 1000;
        foe().flags = 0x10000; // an ordinary hit
    }
    void TearDown() override
    {
        in_battle(false);
        vq_hook_dispatch(VQ_HOOK_FRAME, nullptr); // the battle's end
        memset(g_BattleEnemySlots, 0, sizeof g_BattleEnemySlots);
        g_PlayerEntity->combat_record = nullptr;
        g_EzuBattleState = saved_record_;
        g_SavedBattleStateTail = saved_weapon_;
        g_BattleEquipStateBlock = saved_armor_;
        g_ActiveActor = saved_active_;
        g_BattleModeState = saved_mode_;
        Inv_SetWeaponSlot(-1);
        Inv_SetArmorSlot(-1);
        FieldGame::TearDown();
    }
    static EnemyCombatRecord &foe(int slot = 0) { return g_BattleEnemySlots[slot].record; }
    static CombatRecord &ezu() { return g_EzuBattleState; }
    static WeaponCombatBlock &weapon() { return g_SavedBattleStateTail; }
    /// Starts the battle: the battle bit and one game frame.
    static void begin_battle()
    {
        in_battle(true);
        frame();
    }
    static void frame() { vq_hook_dispatch(VQ_HOOK_FRAME, nullptr); }
    /// Equipment record n in bag slot `slot` with item, kind and effects.
    static uint8_t *gear(int n, int slot, int item, int kind, std::initializer_list<uint8_t> fx)
    {
        uint8_t *r = Inv_RecordData(n);
        memset(r, 0, 32);
        r[0] = 1;
        r[4] = uint8_t(item);
        r[6] = uint8_t(kind);
        r[20] = uint8_t(fx.size());
        int i = 0;
        for (uint8_t e : fx)
            r[21 + i++] = e;
        set_bag(slot, ITEM_ID_RECORD + n);
        return r;
    }
    FieldActor enemy_{};

  private:
    CombatRecord saved_record_{};
    WeaponCombatBlock saved_weapon_{};
    ArmorCombatBlock saved_armor_{};
    CombatRecord *saved_active_ = nullptr;
    int32_t saved_mode_ = 0;
};
