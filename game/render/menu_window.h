// Menu windows, bevel strips, the stat bar and the battle gauge, drawn into
// the 2D packet arena (draw2d.h) relative to its cursor and under its rules:
// nothing is drawn when the packets do not fit, and within the 2D entry what
// is linked later is drawn earlier. Game thread only.
#pragma once

#include <cstdint>

enum {
    MENU_WINDOW_POINTS = 12,
    MENU_EDGE_END = 0x80,     // bit 7 of a first byte ends an edge list
    MENU_EDGE_OUTWARD = 0x80, // bit 7 of a second byte turns the inner end at B
};

/// [0] the window colour, [1] the colour derived from it, [2] the override
/// colour (0 = none); all 0xBBGGRR.
extern uint32_t g_DrawBlendColorPair[3];

/// One window point in screen pixels.
struct MenuWindowPoint {
    int16_t x, y;
};
/// The points of the shape being built, and the next free one.
extern MenuWindowPoint g_DrawWindowPoints[MENU_WINDOW_POINTS];
extern MenuWindowPoint *g_DrawVertexWritePtr;

/// The rectangle edge list: top and left edges, then right and bottom edges.
extern const uint8_t g_DrawDefaultEdgeList[10];

/// Window colour c; the derived colour takes the pairwise channel averages.
void Draw_BlendColor(uint32_t c);
/// The window colour.
uint32_t Draw_GetBlendColor(void);
/// Sets the override colour (0 = none) that translucent windows use.
void Menu_SetSaveSlotBlendBase(uint32_t c);

/// One bevel strip of thickness t along the edge from point A to point B in
/// colour i (0 window, 1 derived); nothing for a point above 11, a colour
/// above 1 or fewer than 65 free arena bytes.
void Draw_AllocColorRect(int a, int b, int t, int i);
/// Bevel strips of an edge list over the current points: the first list adds
/// the window colour and the second subtracts the derived one (mode 1 swaps).
void Draw_EmitWipeBar(const uint8_t *edges, int mode);
/// The rectangle w x h at the cursor with the default edge list.
void Draw_EmitWipeBarRect(int w, int h, int mode);
/// A menu window: `shape` ((dx, dy) pairs to 0xFF, then edge lists) or the
/// w x h rectangle; `textured` fills it with the repeating window pattern.
void Draw_AllocColorGradient(int w, int h, const uint8_t *shape, int textured);
/// An additive tile of (w - 4) x (h - 4) at cursor + (2, 2): a grey pulse of
/// 64 vblanks, or the dimmed colour without `pulse`.
void Draw_AllocColorTri(int w, int h, int pulse);
/// A window with a translucent inside; leaves the cursor at (-2, -2) from
/// where it was.
void Draw_AllocColorTriGradient(int w, int h, int mode, int pulse);
/// A stat level in two small digits with its 50-pixel bar whose right n
/// pixels are filled; the cursor ends where it started.
void Draw_AllocTexturedRectAlt(int level, int n);
/// The battle gauge at its fixed place, value of max filled.
void Draw_AllocColorQuad(int value, int max);
