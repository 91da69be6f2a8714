// The field item list opened with Triangle.
#pragma once

/// Opens the field item list over the bag (mode 1 from battle), with the
/// confirm sound (the caller then sets StateBlockFlags 0x4 and GameFlags
/// 0x9000).
void Inv_OpenEzuItemList(int mode);
/// Saves the battle window layout to restore when the menu ends and selects
/// layout 0.
void Menu_ResetInputState(void);
