// The player's runtime state and combat record for the gameplay tests:
// runtime-state fields written by offset, equipment records laid out byte by
// byte, and a player actor holding the combat record.
#pragma once

#include <cstdint>
#include <cstring>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/actors/actors.h"

namespace vqtest
{

inline uint8_t *RuntimeAt(size_t file_offset)
{
    return g_SaveRuntimeState + (file_offset - vq::save::kRuntimeState);
}

/// A 32-byte item (base record or equipment record) as the tests describe it.
struct Item {
    uint8_t kind;
    uint8_t base[3];
    uint16_t bonus[3];
    uint16_t ammo;
    uint8_t mods[11];
    uint8_t mod_count;
    uint16_t reserve;
};

inline void WriteItem(uint8_t *out, const Item &it, uint8_t item_id = 1)
{
    std::memset(out, 0, 32);
    out[0] = 1; // icon: a used record
    out[1] = 10;
    out[4] = item_id;
    out[6] = it.kind;
    for (int i = 0; i < 3; ++i) {
        out[7 + i] = it.base[i];
        vq::WriteU16(out + 14 + 2 * i, it.bonus[i]);
    }
    vq::WriteU16(out + 10, it.ammo);
    vq::WriteU16(out + 12, it.reserve);
    out[20] = it.mod_count;
    std::memcpy(out + 21, it.mods, 11);
}

/// Equipment record r (bag value 256 + r).
inline uint8_t *Record(int r)
{
    return RuntimeAt(vq::save::kEquipment) + 32 * r;
}

inline void SetBagSlot(int slot, int value)
{
    vq::WriteU16(RuntimeAt(vq::save::kBag) + 2 * slot, uint16_t(value));
}

inline void SetEquipped(int weapon_slot, int armor_slot)
{
    *RuntimeAt(vq::save::kEquippedWeapon) = uint8_t(weapon_slot);
    *RuntimeAt(vq::save::kEquippedArmor) = uint8_t(armor_slot);
}

/// A player actor holding g_EzuBattleState while it lives; the runtime
/// state and the inventory's workspace (its ammunition pools) start cleared
/// and no weapon or armor is equipped. The runtime state, the workspace and
/// the combat record with its blocks are put back when the player goes.
class Player
{
  public:
    Player()
    {
        std::memcpy(saved_runtime_, g_SaveRuntimeState, sizeof saved_runtime_);
        std::memcpy(saved_workspace_, g_InventoryItemWorkspace, sizeof saved_workspace_);
        saved_record_ = g_EzuBattleState;
        saved_weapon_ = g_SavedBattleStateTail;
        saved_armor_ = g_BattleEquipStateBlock;
        std::memset(g_SaveRuntimeState, 0, sizeof g_SaveRuntimeState);
        std::memset(g_InventoryItemWorkspace, 0, sizeof g_InventoryItemWorkspace);
        SetEquipped(-1, -1);
        // A 20-slot bag as the active list, as after the menu's start-up.
        Inv_SetBonusSlotCount(0);
        Inv_SetEzuSlotCount(20);
        Inv_SelectBag();
        Save_InitSystem();
        saved_ = g_PlayerEntity;
        actor_.combat_record = &g_EzuBattleState;
        g_PlayerEntity = &actor_;
    }
    ~Player()
    {
        g_PlayerEntity = saved_;
        Inv_ResetActiveList();
        std::memcpy(g_SaveRuntimeState, saved_runtime_, sizeof saved_runtime_);
        std::memcpy(g_InventoryItemWorkspace, saved_workspace_, sizeof saved_workspace_);
        g_EzuBattleState = saved_record_;
        g_SavedBattleStateTail = saved_weapon_;
        g_BattleEquipStateBlock = saved_armor_;
    }
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

  private:
    FieldActor actor_{};
    FieldActor *saved_ = nullptr;
    uint8_t saved_runtime_[sizeof g_SaveRuntimeState];
    uint8_t saved_workspace_[sizeof g_InventoryItemWorkspace];
    CombatRecord saved_record_;
    WeaponCombatBlock saved_weapon_;
    ArmorCombatBlock saved_armor_;
};

} // namespace vqtest
