// The console SDK's GPU library: packet and ordering-table records, primitive
// initialisers, draw and display environments, VRAM transfers. Game code draws
// by filling these records, linking them into ordering tables and handing the
// tables to DrawOTag; DrawSync executes what is queued.
#pragma once

#include <cstddef>
#include <cstdint>

/// Native packet header: the next packet's address (0xFFFFFF ends a chain) and
/// the number of payload words that follow the header.
struct PrimTag {
    uint64_t next;   // 0
    uint64_t length; // 8
};
static_assert(sizeof(PrimTag) == 16);

/// An ordering table is an array of length-0 tags; entry i links to entry i-1.
typedef PrimTag OrderingTable;

enum : uint64_t { LUMO_GPU_CHAIN_END = 0xFFFFFF };
/// A GP0 no-op word that marks a non-primitive packet as 32-bit words ('L','M','O',0).
enum : uint32_t { Lumo32BitPacketMarker = 0x004F4D4Cu };

/// A VRAM rectangle in 16-bit pixels.
struct Rect {
    int16_t x, y, w, h;
};
static_assert(sizeof(Rect) == 8);

// --- Primitive records: a tag, then the console GPU's own 32-bit words ---

struct PolyF3 {
    PrimTag tag;
    uint8_t r0, g0, b0, code; // 16
    int16_t x0, y0;           // 20
    int16_t x1, y1;           // 24
    int16_t x2, y2;           // 28
};
static_assert(sizeof(PolyF3) == 32);

struct PolyG3 {
    PrimTag tag;
    uint8_t r0, g0, b0, code; // 16
    int16_t x0, y0;           // 20
    uint8_t r1, g1, b1, pad1; // 24
    int16_t x1, y1;           // 28
    uint8_t r2, g2, b2, pad2; // 32
    int16_t x2, y2;           // 36
};
static_assert(sizeof(PolyG3) == 40);

struct PolyFT3 {
    PrimTag tag;
    uint8_t r0, g0, b0, code; // 16
    int16_t x0, y0;           // 20
    uint8_t u0, v0;           // 24
    uint16_t clut;            // 26
    int16_t x1, y1;           // 28
    uint8_t u1, v1;           // 32
    uint16_t tpage;           // 34
    int16_t x2, y2;           // 36
    uint8_t u2, v2;           // 40
    uint16_t pad2;            // 42
    uint32_t pad;             // 44 keeps the record a multiple of 8 bytes
};
static_assert(sizeof(PolyFT3) == 48);

struct PolyGT3 {
    PrimTag tag;
    uint8_t r0, g0, b0, code; // 16
    int16_t x0, y0;           // 20
    uint8_t u0, v0;           // 24
    uint16_t clut;            // 26
    uint8_t r1, g1, b1, pad1; // 28
    int16_t x1, y1;           // 32
    uint8_t u1, v1;           // 36
    uint16_t tpage;           // 38
    uint8_t r2, g2, b2, pad2; // 40
    int16_t x2, y2;           // 44
    uint8_t u2, v2;           // 48
    uint16_t pad3;            // 50
    uint32_t pad;             // 52 keeps the record a multiple of 8 bytes
};
static_assert(sizeof(PolyGT3) == 56);

struct PolyFT4 {
    PrimTag tag;
    uint8_t r0, g0, b0, code; // 16
    int16_t x0, y0;           // 20
    uint8_t u0, v0;           // 24
    uint16_t clut;            // 26
    int16_t x1, y1;           // 28
    uint8_t u1, v1;           // 32
    uint16_t tpage;           // 34
    int16_t x2, y2;           // 36
    uint8_t u2, v2;           // 40
    uint16_t pad2;            // 42
    int16_t x3, y3;           // 44
    uint8_t u3, v3;           // 48
    uint16_t pad3;            // 50
};
static_assert(sizeof(PolyFT4) == 56);

struct PolyG4 {
    PrimTag tag;
    uint8_t r0, g0, b0, code; // 16
    int16_t x0, y0;           // 20
    uint8_t r1, g1, b1, pad1; // 24
    int16_t x1, y1;           // 28
    uint8_t r2, g2, b2, pad2; // 32
    int16_t x2, y2;           // 36
    uint8_t r3, g3, b3, pad3; // 40
    int16_t x3, y3;           // 44
};
static_assert(sizeof(PolyG4) == 48);

struct PolyGT4 {
    PrimTag tag;
    uint8_t r0, g0, b0, code; // 16
    int16_t x0, y0;           // 20
    uint8_t u0, v0;           // 24
    uint16_t clut;            // 26
    uint8_t r1, g1, b1, pad1; // 28
    int16_t x1, y1;           // 32
    uint8_t u1, v1;           // 36
    uint16_t tpage;           // 38
    uint8_t r2, g2, b2, pad2; // 40
    int16_t x2, y2;           // 44
    uint8_t u2, v2;           // 48
    uint16_t pad3;            // 50
    uint8_t r3, g3, b3, pad4; // 52
    int16_t x3, y3;           // 56
    uint8_t u3, v3;           // 60
    uint16_t pad5;            // 62
};
static_assert(sizeof(PolyGT4) == 64);

struct Sprt {
    PrimTag tag;
    uint8_t r0, g0, b0, code; // 16
    int16_t x0, y0;           // 20
    uint8_t u0, v0;           // 24
    uint16_t clut;            // 26
    int16_t w, h;             // 28
};
static_assert(sizeof(Sprt) == 32);

struct Tile {
    PrimTag tag;
    uint8_t r0, g0, b0, code; // 16
    int16_t x0, y0;           // 20
    int16_t w, h;             // 24
};
static_assert(sizeof(Tile) == 32);

struct Tile1 {
    PrimTag tag;
    uint8_t r0, g0, b0, code; // 16
    int16_t x0, y0;           // 20
};
static_assert(sizeof(Tile1) == 24);

struct LineF2 {
    PrimTag tag;
    uint8_t r0, g0, b0, code; // 16
    int16_t x0, y0;           // 20
    int16_t x1, y1;           // 24
};
static_assert(sizeof(LineF2) == 32);

struct LineG2 {
    PrimTag tag;
    uint8_t r0, g0, b0, code; // 16
    int16_t x0, y0;           // 20
    uint8_t r1, g1, b1, pad1; // 24
    int16_t x1, y1;           // 28
};
static_assert(sizeof(LineG2) == 32);

// --- Draw-state records: a tag, then 64-bit words (a GP0 word in the low half) ---

struct DrawTPage {
    PrimTag tag;
    uint64_t code[1];
};
struct TexWindow {
    PrimTag tag;
    uint64_t code[2];
};
struct DrawArea {
    PrimTag tag;
    uint64_t code[2];
};
struct DrawEnvPacket {
    PrimTag tag;
    uint64_t code[15];
};
static_assert(sizeof(DrawEnvPacket) == 136);

struct DrawEnv {
    Rect clip;            // 0: drawing area
    int16_t ofs[2];       // 8: drawing offset
    Rect tw;              // 12: texture window
    uint16_t tpage;       // 20
    uint8_t dtd;          // 22: dither
    uint8_t dfe;          // 23: draw on the displayed area
    uint8_t isbg;         // 24: clear the area first
    uint8_t r0, g0, b0;   // 25: clear colour
    DrawEnvPacket dr_env; // 32: filled by PutDrawEnv and DrawOTagEnv
};
static_assert(offsetof(DrawEnv, dr_env) == 32);

struct DispEnv {
    Rect disp;       // 0: displayed VRAM area
    Rect screen;     // 8: screen adjustment (0 size = default)
    uint8_t isinter; // 16: interlace
    uint8_t isrgb24; // 17: 24-bit colour
    uint8_t mode;    // 18: video mode, written by PutDispEnv
    uint8_t pad;     // 19
};
static_assert(sizeof(DispEnv) == 20);

// --- Ordering tables and primitives (game thread) ---

/// Clears `count` entries: each links to the previous one, entry 0 to a
/// terminator packet. Returns `table`.
PrimTag *ClearOTagR(PrimTag *table, int count);
/// Links `packet` in front of whatever `entry` links to.
void AddPrim(void *entry, void *packet);
void SetPolyF3(PolyF3 *p);
void SetPolyG3(PolyG3 *p);
void SetPolyFT3(PolyFT3 *p);
void SetPolyGT3(PolyGT3 *p);
void SetPolyFT4(PolyFT4 *p);
void SetPolyG4(PolyG4 *p);
void SetPolyGT4(PolyGT4 *p);
void SetSprt(Sprt *p);
void SetTile(Tile *p);
void SetTile1(Tile1 *p);
void SetLineF2(LineF2 *p);
void SetLineG2(LineG2 *p);
/// Sets (on != 0) or clears the semi-transparency bit of a primitive's code.
void SetSemiTrans(void *primitive, int on);
/// Sets (on != 0) or clears the raw-texture bit of a primitive's code.
void SetShadeTex(void *primitive, int on);
void SetDrawTPage(DrawTPage *p, int draw_on_display, int dither, int texture_page);
uint16_t GetTPage(int colour_mode, int blend_mode, int x, int y);
uint16_t GetClut(int x, int y);
/// Merges `second` into `first`'s packet; 0, or -1 when they cannot merge.
int MargePrim(void *first, void *second);
void SetTexWindow(TexWindow *p, const Rect *rect);
void SetDrawArea(DrawArea *p, const Rect *rect);

// --- Environments ---

DrawEnv *SetDefDrawEnv(DrawEnv *env, int x, int y, int w, int h);
DispEnv *SetDefDispEnv(DispEnv *env, int x, int y, int w, int h);
/// Queues the environment's state packet; returns `env`.
DrawEnv *PutDrawEnv(DrawEnv *env);
/// Queues the environment's state packet followed by the chain at `table_entry`.
int DrawOTagEnv(PrimTag *table_entry, DrawEnv *env);
/// Applies a display environment through GP1 05..08; returns `env`.
DispEnv *PutDispEnv(DispEnv *env);
/// Copies the applied display environment into `env`; returns `env`.
DispEnv *GetDispEnv(DispEnv *env);
/// Builds the state packet of `env` into `packet` (6 words, 9 with a clear).
void SetDrawEnv2(DrawEnvPacket *packet, const DrawEnv *env);

// --- Library state, drawing and transfers ---

/// Modes 0, 3 (with a line on stdout) and 5 reset the library; 0.
int ResetGraph(int mode);
/// Stores the debug level; returns the old one.
int SetGraphDebug(int level);
void SetDispMask(int on);
/// Executes everything queued; 0.
int DrawSync(int mode);
/// Queues the packet chain that starts at `entry`; 0.
int DrawOTag(const void *entry);
/// Drains the queue, then executes one primitive at once.
int DrawPrim(const void *primitive);
/// Queues a fill of `rect` (width and height clamped in place); 0.
int ClearImage(Rect *rect, uint8_t r, uint8_t g, uint8_t b);
/// Uploads 16-bit pixels at once (after draining the queue); 0.
int LoadImage(const Rect *rect, const uint16_t *pixels);
/// Reads a rectangle back at once (after draining the queue); 0.
int StoreImage(const Rect *rect, uint16_t *out);
/// Queues a VRAM copy to (x, y); -1 for an empty rectangle.
int MoveImage(const Rect *rect, int x, int y);
