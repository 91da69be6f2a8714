// Dialogue boxes: the four text boxes of the field, their letters, the
// darkening band and the choice cursor.
#pragma once

#include <cstdint>

#include "lumo/libgpu.h"

struct VqTextLetter;

enum {
    TEXTBOX_COUNT = 4,
    TEXTBOX_NUMBER_SLOTS = 5,
    TEXTBOX_LETTER_POOL = 329, // letter packets per draw slot
    TEXTBOX_NAME_BYTES = 17,
};

/// Box states.
enum : uint8_t {
    TEXTBOX_CLOSED = 0,
    TEXTBOX_OPENED = 1, // not yet drawn
    TEXTBOX_SHOWN = 2,  // page breaks and the end wait for the confirm button
};

/// Box flag bits.
enum : uint32_t {
    TEXTBOX_PAUSE_LENGTH = 0xFFu,      // c of the last timed pause met
    TEXTBOX_PAUSE_COUNT = 0xFF00u,     // frames counted at the current pause
    TEXTBOX_PASSED_MARKERS = 0xF0000u, // wait and pause markers passed
    TEXTBOX_HIGHLIGHT = 1u << 20,      // style 3
    TEXTBOX_CHOICE = 1u << 21,
    TEXTBOX_CHOICE_COUNT = 7u << 22,
    TEXTBOX_STAY_OPEN = 1u << 25, // stays open at its end; text 6 pixels higher
};

/// One dialogue box.
struct TextboxEntry {
    uint8_t state;         // TEXTBOX_CLOSED, _OPENED or _SHOWN
    const uint8_t *text;   // the current page; set when first drawn
    uint8_t style;         // 0 bottom, 1 framed window, 2 window, 3 bottom highlighted
    uint8_t free_movement; // a style-0 box opened while the player could move: the band
    uint32_t flags;        // TEXTBOX_* bits
    int16_t page;          // message page, -1 when reset
    uint16_t rect[4];      // x, y, w, h of a styled box
    uint8_t numbers[TEXTBOX_NUMBER_SLOTS][6]; // five digits, least significant first, count
};

/// A letter packet: the font page's draw mode merged with the letter's sprite.
struct TextboxSprtPair {
    DrawTPage mode;
    Sprt sprt;
};
/// The band packet: a blend mode merged with a translucent tile.
struct TextboxTilePair {
    DrawTPage mode;
    Tile tile;
};

/// The four boxes. Game thread.
extern TextboxEntry g_TextboxEntries[TEXTBOX_COUNT];
/// The scene's message block and the end of the area it lies in (the scan
/// for a page stops there). Game thread.
extern const uint8_t *g_TextboxMessageSource;
extern const uint8_t *g_TextboxMessageLimit;
/// x, y, w, h for the next styled box.
extern uint16_t g_TextboxPendingRect[4];
/// The highlighted option and the confirmed one (255 while none).
extern int8_t g_DialogueChoiceCursor;
extern uint8_t g_MenuEquipSlotIndex;
/// Boxes opened while set let the player move; the band every frame.
extern int32_t g_PlayerMovementEnabled;
extern int32_t g_ScriptCollisionFlag;
/// Colour of the letters being drawn and of style-3 boxes.
extern uint8_t g_TextboxGlyphColorR, g_TextboxGlyphColorG, g_TextboxGlyphColorB;
extern uint8_t g_TextboxHighlightColorR, g_TextboxHighlightColorG, g_TextboxHighlightColorB;
/// The player's name in the name font, its length in byte 17.
extern uint8_t g_TextboxNameGlyphs[TEXTBOX_NAME_BYTES + 1];
/// Per draw slot: the band, the choice cursor and the letter pool.
extern TextboxTilePair g_TextboxFogTilePackets[2];
extern TextboxSprtPair g_TextboxChoiceCursor[2];
extern TextboxSprtPair g_TextboxLetterPool[2][TEXTBOX_LETTER_POOL];

/// Non-zero when a dialogue box was drawn this frame; the frame end reads
/// and clears it. Game thread.
extern int32_t g_TextboxDrawnThisFrame;

/// Scene start: closes every box and takes the scene's message block.
void Render_SetupFogLayer(void *message_block);
/// Draws the open boxes of the frame. While a field menu is open the boxes
/// and the band wait behind it: nothing is drawn, no box takes a button, and
/// they go on as they were once it closes.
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
/// Closes all four boxes and clears their stay-open bit.
void Draw_ResetTextboxes(void);
/// The rectangle the next styled box takes.
void Menu_SetTextCursorRect(int x, int y, int w, int h);
/// The colour of style-3 boxes (the first argument is not used).
void Menu_SetHighlightColor(int unused, int r, int g, int b);
/// The confirmed choice option, 255 while none.
int Menu_GetEquipSlotIndex(void);
/// Boxes opened from now on let the player move (and draw the band).
void Script_EnableMovement(void);
/// Boxes opened from now on hold the player.
void Script_DisableMovement(void);

/// Builds a packet pair: the draw mode (dither on, texture-page word `page`)
/// merged with a sprite or a tile.
void Draw_InitDrawModeSprtPacket(TextboxSprtPair *pair, int page);
void Draw_InitDrawModeTilePacket(TextboxTilePair *pair, int page);
/// Draws `letter` at (x, y) plus its offsets in colour 0xRRGGBB from the
/// letter pool [*cursor, end), linking it into `entry`. 0, or -1 and nothing
/// drawn when the pool is used up.
int Textbox_EmitLetter(const VqTextLetter *letter, int x, int y, uint32_t colour,
                       TextboxSprtPair **cursor, TextboxSprtPair *end, PrimTag *entry);

/// Where the boxes find the dialogue font: font pages 0 and 1 name the 4-bit
/// image at VRAM (x, y) with its CLUT at (clut_x, clut_y). Scene loading
/// calls it after uploading the font image.
void Render_SetDialogueFontImage(int x, int y, int clut_x, int clut_y);
/// Recomputes the texture-page word (4-bit, blend mode 1) and the CLUT word
/// of both dialogue font images from their places: once the common texture
/// pack is uploaded, and by the travel map.
void Render_UpdateFieldFontWords(void);
/// Box `box` for the diagnostics: state, page, style, free movement, flags,
/// then the rect's x, y, w, h, in `out` (9 values). -1 for a box past 3.
int Draw_DescribeTextbox(int box, int32_t *out);
