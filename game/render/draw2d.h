// The 2D drawing state that menus, the battle display and the card screens
// share (packet arena of the buffer being built, text cursor with its stack,
// 2D colour, digit font) and the operations that turn one sprite, glyph or
// small number into GPU packets. Game thread only, between Draw_SelectBuffer
// and the drawing of that buffer's ordering table.
#pragma once

#include <cstdint>

struct GlyphDescriptor;
struct PrimTag;

enum {
    DRAW_ARENA_BYTES = 16384,
    DRAW_CURSOR_STACK_DEPTH = 8,
    DRAW_2D_TABLE_ENTRY = 1, // the ordering-table entry every 2D packet joins
    DRAW_SPRITE_PAGE = 7,    // texture page at (448, 0): sprites, glyphs, digits
    DRAW_SIGN_MINUS = 82,    // descriptor sprites of the small-number signs
    DRAW_SIGN_PLUS = 137,
    DRAW_DIGIT_W = 5, // small-digit cell, texels and pixels
    DRAW_DIGIT_H = 6,
};

/// Start of the current buffer's packet arena (null before a buffer is selected).
extern uint8_t *g_DrawPacketArenaBase;
/// Next free arena byte; only grows until the next Draw_SelectBuffer.
extern uint8_t *g_DrawPacketCursor;
/// Entry 1 of the current buffer's 4096-entry ordering table.
extern PrimTag *g_DrawOrderingTableEntry;
/// The 2D cursor in screen pixels.
extern int32_t g_TextCursorX, g_TextCursorY;
/// The cursor stack: 8 (x, y) pairs; empty when the pointer equals the bottom.
extern int32_t g_TextCursorStackBottom[2 * DRAW_CURSOR_STACK_DEPTH];
extern int32_t *g_TextCursorStackPtr;
/// The 2D colour (0xBBGGRR) and its dimmed form, used while g_DrawTextDimmed.
extern uint32_t g_DrawPrimColor, g_DrawColorShaded;
extern int32_t g_DrawTextDimmed;
/// Width used by Draw_PrintCenteredText; set by the menu widgets.
extern int32_t g_DrawTextBoxWidth;
/// The selected small-digit font: CLUT word and the texel origin of digit 0.
extern int32_t g_DrawDigitFontTpageClut, g_DrawDigitFontBaseTexU, g_DrawDigitFontBaseTexV;

// --- Buffers ---

/// Sets up both draw buffers from the game state's draw slots and resets the
/// cursor, its stack, the colours, the window override colour and the digit font.
void Draw_InitBuffers(void);
/// Makes the buffer being built current: its arena (emptied) and entry 1 of its
/// ordering table. With own presentation the buffer flips and its table is cleared.
void Draw_SelectBuffer(void);
/// Own presentation (the menu presents its frames itself) on or off.
void Draw_SetPresentEnabled(int on);
/// The draw buffer being built: 0 (top half of VRAM) or 1 (from y 224).
int Draw_GetBufferIndex(void);
/// With own presentation: waits for the vertical blank and the drawing,
/// puts the buffer's environments, uploads the present image and draws the
/// ordering table; nothing otherwise. `wait` 1 waits one more blank.
void Draw_PresentFrame(int wait);
/// A 320 x 204 image of 16-bit pixels uploaded under the menu each presented
/// frame, or null for none. The caller keeps it alive while it is set.
void Draw_SetPresentImage(const uint16_t *image);

/// Takes `bytes` from the arena when at least `room` bytes are free (the
/// callers' own fit tests differ); null, and nothing taken, otherwise or
/// while no buffer is selected.
void *Draw_TakePacket(int bytes, int room);
/// Links a packet at the head of the 2D entry (drawn before those linked earlier).
void Draw_LinkPacket(void *packet);
/// The colour sprites, letters and digits take: dimmed or not.
uint32_t Draw_SpriteColor(void);
/// A textured quad of w x h pixels at (x, y) in the sprite colour, over the
/// texels (u, v)..(u + tw, v + th); false, and nothing taken, when the arena
/// cannot hold it (cursor + 56 must stay below the end).
bool Draw_EmitTexturedQuad(int x, int y, int w, int h, int u, int v, int tw, int th, int clut,
                           int tpage);

// --- Cursor and state ---

void Draw_SetCursor(int x, int y);
void Draw_OffsetCursor(int dx, int dy);
/// Pushes the cursor; ignored when 8 pairs are stacked.
void Draw_StatePush(void);
/// Restores the cursor from the top and drops it; ignored when empty.
void Draw_StatePop(void);
/// Colour c; dimmed colour (c >> 1) & 0x7F7F7F.
void Draw_SetColor(uint32_t c);
/// 0x408080 when a < b, 0x404080 when a > b, else 0x808080 (dimmed: half).
void Draw_SetStatCompareColor(int a, int b);
void Draw_SetTextDimmed(int flag);
/// Non-zero: digit font 1 (CLUT 14876, u 204); zero: font 0 (CLUT 14685, u 132).
void Draw_SetFontVariant(int variant);
/// Adds the game state's signed display-base bytes and keeps the vertical value.
void Draw_SetBaseOffsetPosition(int x, int y);
/// The stored vertical display base.
uint8_t Draw_GetBaseY(void);

// --- Sprites ---

/// A Sprt of descriptor n at the cursor with its texture-page packet (drawn
/// first); nothing when the descriptor is missing or the arena is full.
void Draw_AllocSprite(int n);
/// A textured quad of descriptor n at the cursor; mode 2 turns the texture by
/// 180 degrees. Returns the descriptor (null when there is none).
const GlyphDescriptor *Draw_EmitGlyph(int n, int mode);
/// One 5 x 6 small digit of n mod 10, the blank cell for negative n; the
/// cursor does not move.
void Draw_EmitDigitSprite(int n);

// --- Small numbers (5 pixels a cell; the cursor moves after every cell) ---

void Draw_PrintNumberWidth2Unk(int v);
void Draw_PrintNumberWidth3Unk(int v);
void Draw_PrintNumberWidth4Unk(int v);
void Draw_PrintSignedNumberWidth3(int v);
void Draw_PrintSignedNumberWidth4(int v);
/// hh:mm:ss in small digits of font `style`, capped at 99:59:59; digit font 0
/// is selected afterwards.
void Draw_PrintTimeValue(int seconds, int style);

// --- Menu-font letters and text (draw2d_text.cpp) ---

struct VqTextLetter;

enum {
    DRAW_MENU_FONT_CLUT = 2204,
    DRAW_MENU_BLANK_CODE = 15, // the space, a blank number cell
    DRAW_MINUS_TEXT = 112,     // menu text entry of the minus sign
    DRAW_LINE_HEIGHT = 12,
};

/// Draws one laid-out letter at the cursor: a descriptor sprite (page 15, the
/// cursor restored) or a menu-font quad. 0 when a quad did not fit; a sprite
/// that did not fit is skipped and still gives 1, so the text goes on.
int Draw_EmitLetter(const VqTextLetter *letter);
/// Prints one single-byte menu code; the cursor moves by its advance when
/// every letter was drawn.
void Draw_AllocTexturedQuad(int code);
/// Menu-font width of a game text (0 for null).
int Draw_MeasureTextWidth(const uint8_t *text);
/// Prints a game text to its end; the cursor is unchanged afterwards. 0 for
/// a null text, else 1.
int Draw_PrintRawText(const uint8_t *text);
/// Prints a text centred in `width` pixels; nothing for a null text.
void Draw_PrintCenteredTextInWidth(const uint8_t *text, int width);
/// The same in g_DrawTextBoxWidth.
void Draw_PrintCenteredText(const uint8_t *text);
/// Prints menu text n; 0 and nothing drawn when the table has no entry n.
int Draw_PrintTextById(int n);
/// A menu-font number right-aligned in `cells` cells.
void Draw_AllocTexturedRect(int value, int cells);
/// Draw_AllocTexturedRect in 2 to 6 cells, then the cursor moves that many more pixels.
void Draw_PrintNumberWidth2(int v);
void Draw_PrintNumberWidth3(int v);
void Draw_PrintNumberWidth4(int v);
void Draw_PrintNumberWidth5(int v);
void Draw_PrintNumberWidth6(int v);
