// STAND-IN for the item workspace's selection state: no item menu exists
// yet to select anything, so the words only hold what tests put there.
#include "game/gameplay/inventory.h"

int g_InvSavedSelectionIndex[2];
int g_InvSavedSelectionFromStorage[2];
int g_InvOverrideSlotLimit;
uint16_t *g_InvActiveListOverride;
