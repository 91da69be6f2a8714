// STAND-IN for the dialogue boxes: no box is ever opened yet, so there is
// nothing to close or draw and no font setting to keep.
#include "game/render/dialogue.h"

int32_t g_TextboxDrawnThisFrame;

void Render_SetupFogLayer(void *) {}
void Menu_DrawTextboxEntries(void) {}
void Menu_SetEquipSlotIndex(int) {}
