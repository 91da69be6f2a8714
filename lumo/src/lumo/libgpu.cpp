// The GPU library calls: ordering tables, primitive initialisers, draw and
// display environments, VRAM transfers. Every call reaches the queue and the
// display through the driver table, as the console SDK's library does.
#include "lumo/libgpu.h"
#include "lumo/libgpu_driver.h"
#include "lumo/kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

/// The library's print hook for debug output.
int (*GPU_printf)(const char *format, ...) = std::printf;

namespace
{

// State shared by the library calls. disp doubles as a cache: PutDispEnv compares against it to
// skip unchanged display commands, and ResetGraph and SetDispMask(0) fill it with 0xFF so that the
// next comparison fails.
struct LibraryState {
    uint8_t version;
    uint8_t initialised;
    uint8_t debug;
    uint8_t reverse;
    int16_t vram_w, vram_h;
    DispEnv disp; // the last applied display environment
};
LibraryState s_lib;

struct TerminatorPacket {
    PrimTag tag;
    uint64_t words[4];
};
// ClearOTagR links entry 0 here, so a reversed table ends in four zero words, which are GP0
// no-ops, and then the chain end.
TerminatorPacket s_terminator = {{LUMO_GPU_CHAIN_END, 4}, {0, 0, 0, 0}};
// MoveImage rewrites this one packet on each call, so its words describe the latest move.
TerminatorPacket s_move_cmd = {{LUMO_GPU_CHAIN_END, 4}, {0, 0, 0, 0}};

// Used for debug text only: it keeps the low 32 bits so the value fits %08x, and the result can't
// be turned back into a pointer.
inline uint32_t Addr32(const void *p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// Byte 19 is the 16-byte tag plus three colour bytes, which holds for primitive records but not
// for the 64-bit draw-state records.
inline uint8_t *CodeByte(void *primitive)
{
    return static_cast<uint8_t *>(primitive) + 19;
}

// Length counts 32-bit words after the tag without trailing padding: PolyFT3 has 32 bytes there
// but stores 7. The link, colours and coordinates are untouched, while code is overwritten, so
// SetSemiTrans and SetShadeTex have to come after the initialiser.
template <typename T> void SetPrim(T *p, uint64_t length, uint8_t code)
{
    p->tag.length = length;
    p->code = code;
}

// The casts to 16 bits stop a negative a from spreading its sign into the upper half: (-1, 2)
// gives 0x0002FFFF.
uint32_t Pack16(int a, int b)
{
    return uint32_t(uint16_t(a)) | uint32_t(uint16_t(b)) << 16;
}

// x takes the bits from 0 and y those from 10; (320, 240) gives 0xE303C140. Clamping keeps either
// value out of its neighbour's bits.
uint32_t AreaStartWord(const Rect &r)
{
    return 0xE3000000u | std::clamp<int>(r.x, 0, 1023) | std::clamp<int>(r.y, 0, 511) << 10;
}

// The end corner is inclusive, hence the -1: a 320x240 area at the origin ends at (319, 239),
// giving 0xE403BD3F.
uint32_t AreaEndWord(const Rect &r)
{
    const int x1 = int16_t(r.x + r.w - 1), y1 = int16_t(r.y + r.h - 1);
    return 0xE4000000u | std::clamp(x1, 0, 1023) | std::clamp(y1, 0, 511) << 10;
}

// Sizes become masks in 8-pixel units by negation: width 64 gives -8 & 0x1F = 24, while 0 and 256
// both give 0, meaning no wrapping on that axis.
uint32_t TexWindowWord(const Rect &r)
{
    return 0xE2000000u | ((-r.w >> 3) & 0x1F) | ((-r.h >> 3) & 0x1F) << 5 |
           ((r.x >> 3) & 0x1F) << 10 | ((r.y >> 3) & 0x1F) << 15;
}

// This only reports; the rectangle isn't changed and the caller carries on. Level 2 prints each
// rectangle, level 1 just those that are empty or leave VRAM.
void checkRECT(const char *name, const Rect *r)
{
    const bool good = r->x >= 0 && r->y >= 0 && r->w > 0 && r->h > 0 &&
                      r->x + r->w <= s_lib.vram_w && r->y + r->h <= s_lib.vram_h;
    if (s_lib.debug == 2) {
        GPU_printf("%s:", name);
    } else if (s_lib.debug == 1 && !good) {
        GPU_printf("%s:bad RECT", name);
    } else {
        return;
    }
    GPU_printf("(%d,%d)-(%d,%d)\n", r->x, r->y, r->w, r->h);
}

// Payload size in 32-bit words; 64-bit-word packets count double.
int PacketWords(const uint8_t *packet)
{
    PrimTag tag;
    std::memcpy(&tag, packet, sizeof tag);
    const int n = tag.length & 0xFF;
    // As a signed byte, codes 0x20 to 0x7F pass and are primitives in 32-bit words. State words
    // such as 0xE1 are negative and go on to the marker search; a DrawTPage of length 1 has no
    // marker and counts as 2.
    if (int8_t(packet[19]) > 0x1F) return n;
    for (int i = 0; i < n; i++) {
        uint32_t w;
        std::memcpy(&w, packet + 16 + 4 * i, 4);
        if (w == Lumo32BitPacketMarker) return n;
    }
    return 2 * n;
}

} // namespace

// --- Ordering tables and primitives ---

PrimTag *ClearOTagR(PrimTag *table, int count)
{
    if (s_lib.debug > 1) GPU_printf("ClearOTagR(%08x,%d)...\n", Addr32(table), count);
    gpucb.otc(table, count);
    // The driver builds the links first; this then replaces the end of entry 0, and the test
    // avoids writing to an empty table.
    if (count > 0) table[0].next = reinterpret_cast<uintptr_t>(&s_terminator);
    return table;
}

// The packet takes over the old link before the entry is redirected, otherwise the rest of the
// chain would be lost. Adding A and then B to one entry gives entry, B, A, so the later packet is
// drawn first.
void AddPrim(void *entry, void *packet)
{
    PrimTag *e = static_cast<PrimTag *>(entry);
    static_cast<PrimTag *>(packet)->next = e->next;
    e->next = reinterpret_cast<uintptr_t>(packet);
}

void SetPolyF3(PolyF3 *p)
{
    SetPrim(p, 4, 0x20);
}
void SetPolyG3(PolyG3 *p)
{
    SetPrim(p, 6, 0x30);
}
void SetPolyFT3(PolyFT3 *p)
{
    SetPrim(p, 7, 0x24);
}
void SetPolyGT3(PolyGT3 *p)
{
    SetPrim(p, 9, 0x34);
}
void SetPolyFT4(PolyFT4 *p)
{
    SetPrim(p, 9, 0x2C);
}
void SetPolyG4(PolyG4 *p)
{
    SetPrim(p, 8, 0x38);
}
void SetPolyGT4(PolyGT4 *p)
{
    SetPrim(p, 12, 0x3C);
}
void SetSprt(Sprt *p)
{
    SetPrim(p, 4, 0x64);
}
void SetTile(Tile *p)
{
    SetPrim(p, 3, 0x60);
}
void SetTile1(Tile1 *p)
{
    SetPrim(p, 2, 0x68);
}
void SetLineF2(LineF2 *p)
{
    SetPrim(p, 3, 0x40);
}

void SetLineG2(LineG2 *p)
{
    SetPrim(p, 4, 0x50);
}

void SetSemiTrans(void *primitive, int on)
{
    uint8_t *code = CodeByte(primitive);
    *code = on ? (*code | 2) : (*code & ~2);
}

void SetShadeTex(void *primitive, int on)
{
    uint8_t *code = CodeByte(primitive);
    *code = on ? (*code | 1) : (*code & ~1);
}

void SetDrawTPage(DrawTPage *p, int draw_on_display, int dither, int texture_page)
{
    p->tag.length = 1;
    // The mask 0x9FF drops bits 9 and 10 of the page value, so dithering and drawing on the
    // display come from the arguments alone.
    p->code[0] =
        0xE1000000u | (texture_page & 0x9FF) | (draw_on_display ? 0x400 : 0) | (dither ? 0x200 : 0);
}

// x counts in steps of 64 and y in steps of 256, with bit 9 of y moved to bit 11. Colour mode 1,
// blend 0 at (640, 256) gives 0x80 + 0x10 + 10 = 0x9A.
uint16_t GetTPage(int colour_mode, int blend_mode, int x, int y)
{
    return static_cast<uint16_t>((colour_mode & 3) << 7 | (blend_mode & 3) << 5 | ((x >> 6) & 0xF) |
                                 ((y >> 8) & 1) << 4 | ((y >> 9) & 1) << 11);
}

// x is stored in 16-pixel steps and y in single lines: (320, 480) gives 480 * 64 + 20 = 0x7814.
uint16_t GetClut(int x, int y)
{
    return static_cast<uint16_t>(y << 6 | ((x >> 4) & 0x3F));
}

int MargePrim(void *first, void *second)
{
    uint8_t *a_ptr = static_cast<uint8_t *>(first);
    uint8_t *b_ptr = static_cast<uint8_t *>(second);
    if (!a_ptr || b_ptr <= a_ptr || (b_ptr - a_ptr) % 4 != 0) return -1;
    const ptrdiff_t a = (b_ptr - a_ptr) / 4;
    const int size1 = PacketWords(a_ptr), size2 = PacketWords(b_ptr);
    // The second packet must start after the first payload and its 4-word tag, and the total must
    // fit the 8-bit length. Two adjacent Tile1 records are 6 words apart with 2 words each: 6 >= 2
    // + 4, and the merged length is 6 + 2 = 8.
    if (a < size1 + 4 || a + size2 > 255) return -1;
    static_cast<PrimTag *>(first)->length = uint64_t(a + size2);
    // The gap and the second tag become payload, so they are zeroed into no-ops. This destroys the
    // second packet's link, so it must not also be in a chain by itself.
    std::memset(a_ptr + 16 + 4 * size1, 0, (b_ptr + 16) - (a_ptr + 16 + 4 * size1));
    const uint32_t marker = Lumo32BitPacketMarker;
    // The marker takes the last word of the old second tag, letting PacketWords count the merged
    // packet in 32-bit words.
    std::memcpy(b_ptr + 12, &marker, 4);
    return 0;
}

void SetTexWindow(TexWindow *p, const Rect *rect)
{
    p->tag.length = 2;
    // A null rectangle turns the window off; the second word is a no-op.
    p->code[0] = rect ? TexWindowWord(*rect) : 0;
    p->code[1] = 0;
}

void SetDrawArea(DrawArea *p, const Rect *rect)
{
    p->tag.length = 2;
    p->code[0] = AreaStartWord(*rect);
    p->code[1] = AreaEndWord(*rect);
}

// --- Environments ---

DrawEnv *SetDefDrawEnv(DrawEnv *env, int x, int y, int w, int h)
{
    env->clip = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
    env->ofs[0] = int16_t(x);
    env->ofs[1] = int16_t(y);
    env->tw = {0, 0, 0, 0};
    env->tpage = 10;
    env->dtd = 1;
    // Drawing on the displayed area is allowed up to a height of 256 and off from 257.
    env->dfe = h < 257 ? 1 : 0;
    env->isbg = 0;
    env->r0 = env->g0 = env->b0 = 0;
    return env;
}

DispEnv *SetDefDispEnv(DispEnv *env, int x, int y, int w, int h)
{
    env->disp = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
    env->screen = {0, 0, 0, 0};
    env->isinter = env->isrgb24 = env->mode = env->pad = 0;
    return env;
}

// Leaves tag.next to the caller: PutDrawEnv ends the chain there, DrawOTagEnv continues into a
// table.
void SetDrawEnv2(DrawEnvPacket *packet, const DrawEnv *env)
{
    uint64_t *w = packet->code;
    w[0] = AreaStartWord(env->clip);
    w[1] = AreaEndWord(env->clip);
    // Masking keeps negative offsets as 11-bit two's complement, so -1 becomes 0x7FF.
    w[2] = 0xE5000000u | (env->ofs[0] & 0x7FF) | (env->ofs[1] & 0x7FF) << 11;
    w[3] = 0xE1000000u | (env->tpage & 0x9FF) | (env->dtd ? 0x200 : 0) | (env->dfe ? 0x400 : 0);
    w[4] = TexWindowWord(env->tw);
    w[5] = 0xE6000000u;
    packet->tag.length = 6;
    if (env->isbg) {
        // The optional fill is one command of three words: colour, position and size. The size is
        // clamped, so a width of 1024 is sent as 1023.
        w[6] = 0x02000000u | env->r0 | env->g0 << 8 | env->b0 << 16;
        w[7] = Pack16(env->clip.x, env->clip.y);
        w[8] = Pack16(std::clamp<int>(env->clip.w, 0, 1023), std::clamp<int>(env->clip.h, 0, 511));
        packet->tag.length = 9;
    }
}

DrawEnv *PutDrawEnv(DrawEnv *env)
{
    if (s_lib.debug > 1) GPU_printf("PutDrawEnv(%08x)...\n", Addr32(env));
    SetDrawEnv2(&env->dr_env, env);
    env->dr_env.tag.next = LUMO_GPU_CHAIN_END;
    gpucb.cwc(&env->dr_env, 0);
    return env;
}

// Linking the state packet ahead of the table makes one submission set the environment before its
// primitives. ClearOTagR links downwards, so a whole table starts at its last entry.
int DrawOTagEnv(PrimTag *table_entry, DrawEnv *env)
{
    if (s_lib.debug > 1) GPU_printf("DrawOTagEnv(%08x,&08x)...\n", Addr32(table_entry));
    SetDrawEnv2(&env->dr_env, env);
    env->dr_env.tag.next = reinterpret_cast<uintptr_t>(table_entry);
    gpucb.cwc(&env->dr_env, 0);
    return 0;
}

// Width 320 gives 1, 368 gives 0x40, 512 gives 2 and 640 gives 3. A 640x480 area gives 0x27 even
// with isinter at 0.
static uint32_t DisplayModeFlags(const DispEnv *env)
{
    uint32_t flags = 0;
    if (env->isrgb24) flags |= 0x10;
    if (env->isinter) flags |= 0x20;
    const int w = env->disp.w;
    if (w > 560)
        flags |= 3;
    else if (w > 400)
        flags |= 2;
    else if (w > 352)
        flags |= 0x40;
    else if (w > 280)
        flags |= 1;
    // The bits combine by OR: interlace and the tall-area bits overlap.
    if (env->disp.h > 256) flags |= 0x24;
    return flags;
}

DispEnv *PutDispEnv(DispEnv *env)
{
    if (s_lib.debug > 1) GPU_printf("PutDispEnv(%08x)...\n", Addr32(env));
    // The start address is sent on each call, while the ranges and mode below go out only when
    // they differ from the cached environment.
    gpucb.ctl(0x05000000u | (env->disp.x & 0x3FF) | ((env->disp.y << 10) & 0xFFC00));

    const Rect &s = env->screen;
    if (std::memcmp(&s, &s_lib.disp.screen, sizeof s) != 0) {
        env->mode = 0;
        // Horizontal values are in display clocks, ten per unit. A zero screen gives 608 to 608 +
        // 2560 = 3168; limits keep the end at 3290 or less.
        int x1 = s.x < -10 ? 500 : s.x * 10 + 608;
        x1 = std::min(x1, 3290);
        int x2 = (s.w ? s.w * 10 : 2560) + s.x * 10 + 608;
        x2 = std::min(std::max(x2, x1 + 80), 3290);
        gpucb.ctl(0x06000000u | (x1 & 0xFFF) | uint32_t(x2 & 0xFFF) << 12);
        const int t = 16 + s.y;
        const int y1 = std::clamp(t, 16, 256);
        const int y2 = std::min(std::max(t + (s.h ? s.h : 240), y1 + 2), 258);
        gpucb.ctl(0x07000000u | (y1 & 0x3FF) | uint32_t(y2 & 0x3FF) << 10);
    }
    // The four bytes cover isinter, isrgb24, mode and pad, so a change in any of them resends the
    // mode.
    const bool same = std::memcmp(&env->disp, &s_lib.disp.disp, sizeof env->disp) == 0 &&
                      std::memcmp(&env->isinter, &s_lib.disp.isinter, 4) == 0;
    if (!same) {
        env->mode = 0;
        gpucb.ctl(0x08000000u | DisplayModeFlags(env));
    }
    // Saved after both comparisons, which need the previous environment.
    s_lib.disp = *env;
    return env;
}

DispEnv *GetDispEnv(DispEnv *env)
{
    *env = s_lib.disp;
    return env;
}

// --- Library state, drawing and transfers ---

int ResetGraph(int mode)
{
    const int m = mode & 7;
    // Only the low three bits count, so 8 acts as 0. These modes clear the library state, debug
    // level included, and fill the driver table; the drawing calls use its slots without a check,
    // so one such reset comes first.
    if (m == 0 || m == 3 || m == 5) {
        if (m != 5) std::printf("ResetGraph:jtb=%08x,env=%08x\n", Addr32(&gpucb), Addr32(&s_lib));
        s_lib = LibraryState{};
        ResetCallback();
        GPU_cw(&gpucb);
        s_lib.version = 0;
        s_lib.initialised = 1;
        s_lib.vram_w = 1024;
        s_lib.vram_h = 512;
        std::memset(&s_lib.disp, 0xFF, sizeof s_lib.disp);
        return 0;
    }
    if (s_lib.debug > 1) GPU_printf("ResetGraph(%d)...\n", mode);
    if (gpucb.reset) gpucb.reset(1);
    return 0;
}

int SetGraphDebug(int level)
{
    const int old = s_lib.debug;
    s_lib.debug = static_cast<uint8_t>(level);
    if (s_lib.debug)
        GPU_printf("SetGraphDebug:level:%d,type:%d reverse:%d\n", s_lib.debug, s_lib.version,
                   s_lib.reverse);
    return old;
}

void SetDispMask(int on)
{
    if (s_lib.debug > 1) GPU_printf("SetDispMask(%d)...\n", on);
    if (on) {
        gpucb.ctl(0x03000000u);
        return;
    }
    // Forgetting the cached environment makes the next PutDispEnv send the ranges and mode again.
    std::memset(&s_lib.disp, 0xFF, sizeof s_lib.disp);
    gpucb.ctl(0x03000001u);
}

int DrawSync(int mode)
{
    if (s_lib.debug > 1) GPU_printf("DrawSync(%d)...\n", mode);
    gpucb.sync(mode);
    return 0;
}

int DrawOTag(const void *entry)
{
    if (s_lib.debug > 1) GPU_printf("DrawOTag(%08x)...\n", Addr32(entry));
    gpucb.cwc(const_cast<void *>(entry), 0);
    return 0;
}

int DrawPrim(const void *primitive)
{
    // Queued work is finished first so the primitive lands after it. Just the payload is passed
    // on, so the tag's link is not followed.
    gpucb.sync(0);
    const PrimTag *tag = static_cast<const PrimTag *>(primitive);
    return gpucb.cwb(tag + 1, int(tag->length & 0xFF));
}

int ClearImage(Rect *rect, uint8_t r, uint8_t g, uint8_t b)
{
    checkRECT("ClearImage", rect);
    // Red sits in the low byte: (0x10, 0x20, 0x30) is passed as 0x302010.
    gpucb.addque2(gpucb.clr, rect, sizeof *rect, uintptr_t(r | g << 8 | b << 16));
    return 0;
}

int LoadImage(const Rect *rect, const uint16_t *pixels)
{
    checkRECT("LoadImage", rect);
    gpucb.addque2(gpucb.dws, const_cast<Rect *>(rect), sizeof *rect,
                  reinterpret_cast<uintptr_t>(pixels));
    return 0;
}

int StoreImage(const Rect *rect, uint16_t *out)
{
    checkRECT("StoreImage", rect);
    gpucb.addque2(gpucb.drs, const_cast<Rect *>(rect), sizeof *rect,
                  reinterpret_cast<uintptr_t>(out));
    return 0;
}

int MoveImage(const Rect *rect, int x, int y)
{
    checkRECT("MoveImage", rect);
    // A zero width or height is rejected before the shared packet is touched.
    if (rect->w == 0 || rect->h == 0) return -1;
    // The copy command is followed by source, destination and size, each with x or width in the
    // low half.
    s_move_cmd.words[0] = 0x80000000u;
    s_move_cmd.words[1] = Pack16(rect->x, rect->y);
    s_move_cmd.words[2] = Pack16(x, y);
    s_move_cmd.words[3] = Pack16(rect->w, rect->h);
    gpucb.addque2(gpucb.cwc, &s_move_cmd, sizeof s_move_cmd, 0);
    return 0;
}
