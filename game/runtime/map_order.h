// The randomised map order: the equip-slot state the boot and soft reset
// consume and reset.
#pragma once

/// Takes the pending slot flag: the slot, or 255 when none is pending.
int Menu_ConsumeEquipSlotFlag(void);
/// Non-zero while a randomised order is active.
int Menu_IsEquipSlotActive(void);
/// Drops the active order (soft reset).
void Menu_ResetEquipSlotState(void);
