// STAND-IN for the dialogue boxes: no box is ever opened yet, so there is
// nothing to close or draw and no font setting to keep; the band request of
// the scripts is recorded.
#include "game/render/dialogue.h"

#include "game/runtime/standin_calls.h"

int32_t g_TextboxDrawnThisFrame;

void Render_SetupFogLayer(void *) {}
void Menu_DrawTextboxEntries(void) {}
void Menu_SetEquipSlotIndex(int) {}

void Script_SetCollisionFlag(int on)
{
    Standin_Record("Script_SetCollisionFlag(%d)", on);
}
