// The battle state machine: one battle frame while a battle runs.
#pragma once

/// One battle frame; the actor frame calls it instead of the menu frame
/// while StateBlockFlags 0x2 is set.
void Battle_Update(void);
/// Non-zero while a battle runs.
int Battle_GetStateFlag1(void);
