// The battle command menu's table cursor and the weapon modifiers the armor
// gives.
#pragma once

/// Empties the battle command stack.
void BattleCmd_InitTableCursor(void);
/// Recomputes the bonus bag slots and stat scales from the equipped armor.
void BattleCmd_LoadWeaponModifiers(void);
