// Dialogue boxes: the four text boxes of the field, their letters, the
// darkening band and the choice cursor.
#pragma once

#include <cstdint>

/// Non-zero when a dialogue box was drawn this frame; the frame end reads
/// and clears it. Game thread.
extern int32_t g_TextboxDrawnThisFrame;

/// Scene start: closes every box and takes the scene's message block.
void Render_SetupFogLayer(void *message_block);
/// Draws the open boxes of the frame.
void Menu_DrawTextboxEntries(void);
/// 1 draws the dialogue font's space narrower.
void Menu_SetEquipSlotIndex(int flag);
/// Non-zero draws the dialogue band every frame.
void Script_SetCollisionFlag(int on);

/// Opens the first closed box of the four on message page `page` in
/// `style` (0 bottom dialogue, 1 framed window, 2 window without frame,
/// 3 bottom dialogue in the highlight colour); nothing when all four are
/// open. `numbers` holds up to five values for the box's number slots, the
/// first -1 ending the list (may be null for none). Resets the choice
/// result to 255. Game thread.
void Render_SetupColorTable(int page, int style, const int16_t *numbers);
/// Closes the first open box showing `page`; nothing when none does.
void Draw_CloseTextboxPage(int page);
/// The state of the first box whose page is `page` (0 closed, 1 opened,
/// 2 shown), else 0.
int Draw_GetTextboxPageState(int page);
/// The rectangle the next styled box takes.
void Menu_SetTextCursorRect(int x, int y, int w, int h);
/// The confirmed choice option, 255 while none.
int Menu_GetEquipSlotIndex(void);
/// Boxes opened from now on let the player move (and draw the band).
void Script_EnableMovement(void);
/// Boxes opened from now on hold the player.
void Script_DisableMovement(void);
