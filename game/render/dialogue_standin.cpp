// STAND-IN for the dialogue boxes: no box is ever shown yet, so every page
// reads as closed and nothing is drawn; opening a box only resets the
// choice result as a real one does, and the pending rectangle, the
// movement setting and the font setting are kept for the boxes to come;
// the band request of the scripts is recorded.
#include "game/render/dialogue.h"

#include "game/runtime/standin_calls.h"

int32_t g_TextboxDrawnThisFrame;

namespace
{
struct Pending {
    int rect[4];
    int movement;
    int narrow_space;
    int choice = 255;
};
Pending s_pending;
} // namespace

void Render_SetupFogLayer(void *)
{
    s_pending.movement = 0;
    s_pending.choice = 255;
}
void Menu_DrawTextboxEntries(void) {}
void Menu_SetEquipSlotIndex(int flag)
{
    s_pending.narrow_space = flag;
}

void Render_SetupColorTable(int, int, const int16_t *)
{
    s_pending.choice = 255;
}
void Draw_CloseTextboxPage(int) {}
int Draw_GetTextboxPageState(int)
{
    return 0;
}
void Menu_SetTextCursorRect(int x, int y, int w, int h)
{
    s_pending.rect[0] = x;
    s_pending.rect[1] = y;
    s_pending.rect[2] = w;
    s_pending.rect[3] = h;
}
int Menu_GetEquipSlotIndex(void)
{
    return s_pending.choice;
}
void Script_EnableMovement(void)
{
    s_pending.movement = 1;
}
void Script_DisableMovement(void)
{
    s_pending.movement = 0;
}

void Script_SetCollisionFlag(int on)
{
    Standin_Record("Script_SetCollisionFlag(%d)", on);
}
