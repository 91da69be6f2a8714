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
