// The field background: every entry's sprites become packets once per scene
// (two copies, one per draw slot); each frame the visible entries of the
// current camera are placed, culled and linked at their depth.
#include "game/render/field_background.h"

#include "game/render/gpu_hd_services.h"
#include "game/render/hd_background.h"
#include "game/render/view_state.h"
#include "game/render/widescreen.h"
#include "game/runtime/game_state.h"
#include "platform/lumo_video.h"
#include "vq/bytes_le.h"

#include <algorithm>
#include <cstring>

namespace
{

int16_t S16(const uint8_t *p, uint32_t at)
{
    return vq::ReadS16(p + at);
}
// Keeps just the low 16 bits, so an out-of-range value wraps instead of saturating; callers that
// need saturation go through Clamp16 first.
void PutS16(uint8_t *p, uint32_t at, int v)
{
    vq::WriteU16(p + at, uint16_t(v));
}

uint32_t EntryCount(const uint8_t *bg)
{
    return vq::ReadU16(bg + BG_ENTRY_COUNT);
}

// The lower bound is applied last, so it wins if the bounds are ever crossed (lo > hi).
int16_t Clamp16(int v, int lo, int hi)
{
    return int16_t(std::max(lo, std::min(hi, v)));
}

// Truncating remainder; a zero size leaves the value.
int Rem(int v, int size)
{
    return size ? v % size : v;
}

// The table position is a byte offset from the start of the background data. There is no range
// check here: n must be below EntryCount, which Render_BackgroundEntry verifies for outside
// indices.
uint8_t *EntryByIndex(uint8_t *bg, uint32_t n)
{
    return bg + vq::ReadS32(bg + BG_ENTRIES_AT) + ENTRY_BYTES * n;
}

// Writes one brightness into every sprite packet of the active slot.
void WriteBrightness(uint8_t level)
{
    uint8_t *bg = Render_Background();
    if (!bg) return;
    const int slot = g_ActiveDrawSlot & 1;
    for (uint32_t n = 0; n < EntryCount(bg); ++n) {
        uint8_t *entry = EntryByIndex(bg, n);
        BgSpritePacket *sprites = Render_EntrySprites(entry, slot);
        if (!sprites) continue;
        for (uint32_t i = 0; i < vq::ReadU16(entry + ENTRY_SPRITES); ++i)
            sprites[i].r = sprites[i].g = sprites[i].b = level;
    }
}

struct SpriteWords {
    int x, y, depth;
    uint16_t clut, tpage;
    uint8_t u, v;
    bool semi;
};
// Unpacks one position word and two texture words. The position holds x in bits 22-31, y in 12-21
// and depth in 0-11, all unsigned, so a sprite can only lie right of and below its entry's origin.
SpriteWords DecodeSprite(const uint8_t *entry, uint32_t i)
{
    const uint32_t pw = vq::ReadU32(entry + vq::ReadS32(entry + ENTRY_POSITIONS_AT) + 4 * i);
    const uint8_t *tw = entry + vq::ReadS32(entry + ENTRY_TEXTURES_AT) + 8 * i;
    const uint32_t t0 = vq::ReadU32(tw), t1 = vq::ReadU32(tw + 4);
    SpriteWords s;
    s.x = int(pw >> 22);
    s.y = int((pw >> 12) & 0x3FF);
    s.depth = int(pw & 0xFFF);
    // The palette x is a multiple of 16 and the page x a multiple of 64, so the shifts leave those
    // low bits zero. Row 480 with x 16 packs to 480 << 6 | 1 = 30721.
    const int clut_y = int(t0 & 0x1FF), clut_x = int((t0 >> 5) & 0x3F0);
    const int page_y = int((t0 >> 7) & 0x100), page_x = int((t0 >> 10) & 0x3C0);
    s.clut = uint16_t(clut_y << 6 | clut_x >> 4);
    s.tpage = GetTPage(1, int((t0 >> 22) & 3), page_x, page_y);
    s.v = uint8_t(t0 >> 24);
    s.u = uint8_t(t1);
    s.semi = (t1 >> 28) & 1;
    return s;
}

// Offsets come from script operands, whole words: sums wrap in 32 bits.
int Add32(int a, int b)
{
    return int(int32_t(uint32_t(a) + uint32_t(b)));
}

int Sub32(int a, int b)
{
    return int(int32_t(uint32_t(a) - uint32_t(b)));
}

// Position := base + (dx, dy), each clamped to its (min, max) bounds.
void MoveClamped(uint8_t *p, uint32_t pos, uint32_t base, uint32_t bounds, int dx, int dy)
{
    PutS16(p, pos, Clamp16(Add32(S16(p, base), dx), S16(p, bounds), S16(p, bounds + 2)));
    PutS16(p, pos + 2,
           Clamp16(Add32(S16(p, base + 2), dy), S16(p, bounds + 4), S16(p, bounds + 6)));
}

// Sets or clears one entry flag and writes the entry's two rates.
void SetFlagAndRates(int n, int on, uint32_t flag, int rate_x, int rate_y)
{
    uint8_t *entry = Render_BackgroundEntry(n);
    if (!entry) return;
    const uint32_t flags = vq::ReadU32(entry);
    vq::WriteU32(entry, on ? flags | flag : flags & ~flag);
    PutS16(entry, ENTRY_RATE, rate_x);
    PutS16(entry, ENTRY_RATE + 2, rate_y);
}

// AddPrim puts a packet at the head of its depth's list, so the page added last is drawn first.
// Swapping the two calls would draw the sprite with whatever texture page was set before it.
void LinkSprite(PrimTag *table, int index, BgSpritePacket *sprite, DrawTPage *page)
{
    AddPrim(&table[index], sprite);
    AddPrim(&table[index], page);
}

} // namespace

uint8_t *Render_Background(void)
{
    return static_cast<uint8_t *>(g_GameState.field_background);
}

uint8_t *Render_BackgroundEntry(int n)
{
    uint8_t *bg = Render_Background();
    if (!bg || n < 0 || uint32_t(n) >= EntryCount(bg)) return nullptr;
    return EntryByIndex(bg, uint32_t(n));
}

// The packet pointer lives inside the entry's raw bytes, hence the memcpy. Slot 1's packets
// directly follow slot 0's: with 10 sprites they start at element 10. Null until
// Render_LoadMeshEntry has stored the pointer.
BgSpritePacket *Render_EntrySprites(uint8_t *entry, int slot)
{
    BgSpritePacket *p;
    std::memcpy(&p, entry + ENTRY_SPRITE_PACKETS, sizeof p);
    return p ? p + (slot ? vq::ReadU16(entry + ENTRY_SPRITES) : 0) : nullptr;
}

DrawTPage *Render_EntryPages(uint8_t *entry, int slot)
{
    DrawTPage *p;
    std::memcpy(&p, entry + ENTRY_PAGE_PACKETS, sizeof p);
    return p ? p + (slot ? vq::ReadU16(entry + ENTRY_SPRITES) : 0) : nullptr;
}

// Builds the scene's packets into packet_area, which must hold all entries and outlive their
// drawing, since the entries keep pointers into it. Returns 0, or -18 without background, area or
// camera record or when an entry fails; cursor_out is written only on success.
int Render_DrawMeshList(uint8_t *packet_area, uint8_t **cursor_out)
{
    uint8_t *bg = Render_Background();
    if (!bg || !packet_area) return -18;
    GeomScrollState &v = g_GeomScroll;
    Render_LoadGeomState(v.camera_index);
    Render_PrepareHdBackgrounds();
    const uint8_t *camera = Render_CurrentCameraRecord();
    if (!camera) return -18;
    for (int i = 0; i < 4; ++i)
        v.bounds[i] = S16(camera, CAMERA_BOUNDS + 2 * i);
    // The view starts in the middle of the camera's bounds. That centre is also the zero point
    // from which Render_ScrollEntries measures parallax.
    v.scroll_centre[0] = v.scroll[0] = int16_t((v.bounds[0] + v.bounds[1]) / 2);
    v.scroll_centre[1] = v.scroll[1] = int16_t((v.bounds[2] + v.bounds[3]) / 2);
    // Must precede the entry loop, because Render_LoadMeshEntry reads this offset for its first
    // positions. Adding 160 and 112 puts the scroll point at the middle of a 320 x 224 screen.
    PutS16(bg, BG_SCREEN_OFFSET, S16(bg, BG_ORIGIN) - v.scroll[0] + 160);
    PutS16(bg, BG_SCREEN_OFFSET + 2, S16(bg, BG_ORIGIN + 2) - v.scroll[1] + 112);
    uint8_t *cursor = packet_area;
    for (uint32_t n = 0; n < EntryCount(bg); ++n) {
        uint8_t *entry = EntryByIndex(bg, n);
        if (Render_LoadMeshEntry(entry, cursor, &cursor) != 0) return -18;
        // The full 16-bit range means no limit beyond saturation for later Render_TransformPoint
        // moves.
        PutS16(entry, ENTRY_BOUNDS, -32768);
        PutS16(entry, ENTRY_BOUNDS + 2, 32767);
        PutS16(entry, ENTRY_BOUNDS + 4, -32768);
        PutS16(entry, ENTRY_BOUNDS + 6, 32767);
    }
    v.bg_fade_frames = v.bg_fade_counter = 0;
    v.flags &= ~(VIEW_BG_FADE | VIEW_BG_FADE_DONE);
    if (cursor_out) *cursor_out = cursor;
    return 0;
}

// Lays out both slots' sprites, then both slots' page packets, from cursor on. The entry must
// belong to the current background's table, as its index is computed from its address.
int Render_LoadMeshEntry(uint8_t *entry, uint8_t *cursor, uint8_t **next)
{
    uint8_t *bg = Render_Background();
    const uint32_t count = vq::ReadU16(entry + ENTRY_SPRITES);
    const uint32_t index = uint32_t((entry - EntryByIndex(bg, 0)) / ENTRY_BYTES);
    const uint64_t key = Render_LoadEntryImage(index);
    auto *sprites = reinterpret_cast<BgSpritePacket *>(cursor);
    // Skips two slots of 48-byte sprite packets; this figure has to match the packet's real size
    // or the pages would overlap the sprites.
    auto *pages = reinterpret_cast<DrawTPage *>(cursor + 2 * 48 * count);
    std::memcpy(entry + ENTRY_SPRITE_PACKETS, &sprites, sizeof sprites);
    std::memcpy(entry + ENTRY_PAGE_PACKETS, &pages, sizeof pages);
    const int gx = S16(entry, ENTRY_POS) + S16(bg, BG_SCREEN_OFFSET);
    const int gy = S16(entry, ENTRY_POS + 2) + S16(bg, BG_SCREEN_OFFSET + 2);
    PutS16(entry, ENTRY_SCREEN, gx);
    PutS16(entry, ENTRY_SCREEN + 2, gy);
    int clut_row = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const SpriteWords s = DecodeSprite(entry, i);
        clut_row = std::max(clut_row, s.clut >> 6);
        for (uint32_t slot = 0; slot < 2; ++slot) {
            BgSpritePacket &p = sprites[slot * count + i];
            p = BgSpritePacket{};
            p.tag.length = 7;
            // A zero key leaves the selector zero too; otherwise its low bits carry the sprite's
            // number within the entry.
            p.hd_select = key ? 0xF8000000u | i : 0;
            p.hd_key[0] = uint32_t(key);
            p.hd_key[1] = uint32_t(key >> 32);
            p.marker = Lumo32BitPacketMarker;
            p.r = p.g = p.b = 128;
            p.code = s.semi ? 0x7E : 0x7C;
            p.x = int16_t(gx + s.x);
            p.y = int16_t(gy + s.y);
            p.u = s.u;
            p.v = s.v;
            p.clut = s.clut;
            DrawTPage &page = pages[slot * count + i];
            page.tag.next = 0;
            page.tag.length = 1;
            // The mask drops bits 9 and 10 of the page word, so those two come from the constant
            // alone.
            page.code[0] = 0xE1000600u | (s.tpage & 0x9FFu);
        }
        // Runs after the inner loop so that both slots' copies are already filled in when they are
        // registered as a pair.
        g_GpuHdServices.register_pair(&sprites[i].r, &sprites[count + i].r);
    }
    if (count) {
        // The mark only rises: a lowest palette row of 481 gives 2, while rows up to 479 give zero
        // or less and change nothing.
        const int mark = clut_row - 479;
        g_GeomScroll.clut_mark = uint8_t(std::max<int>(g_GeomScroll.clut_mark, mark));
    }
    *next = cursor + BG_SPRITE_PACKET_BYTES * count;
    return 0;
}

// Recomputes the screen offset from the current scroll before drawing, so changes to scroll or
// origin show up here and not earlier.
void Render_BuildMeshList(void)
{
    uint8_t *bg = Render_Background();
    if (!bg) return;
    const GeomScrollState &v = g_GeomScroll;
    PutS16(bg, BG_SCREEN_OFFSET, S16(bg, BG_ORIGIN) - v.scroll[0] + 160);
    PutS16(bg, BG_SCREEN_OFFSET + 2, S16(bg, BG_ORIGIN + 2) - v.scroll[1] + 112);
    for (uint32_t n = 0; n < EntryCount(bg); ++n) {
        uint8_t *entry = EntryByIndex(bg, n);
        if ((vq::ReadU32(entry) & ENTRY_VISIBLE) && entry[ENTRY_CAMERA] == v.camera_index)
            Render_DrawSpriteEntry(entry);
    }
}

// Places, culls and links one entry's sprites in the active slot. The packets are rewritten in
// place, so the other slot's copy is left alone.
void Render_DrawSpriteEntry(uint8_t *entry)
{
    uint8_t *bg = Render_Background();
    const int slot = g_ActiveDrawSlot & 1;
    BgSpritePacket *sprites = Render_EntrySprites(entry, slot);
    DrawTPage *pages = Render_EntryPages(entry, slot);
    if (!bg || !sprites) return;
    PrimTag *table = g_GameState.work_areas.ordering_tables[slot];
    const uint32_t count = vq::ReadU16(entry + ENTRY_SPRITES);
    const bool wide = Lumo_VideoGetWidescreen() != 0;
    const int m = wide ? 112 : 0;
    BgSpritePacket *slot0 = Render_EntrySprites(entry, 0), *slot1 = Render_EntrySprites(entry, 1);
    for (uint32_t i = 0; i < count; ++i)
        g_GpuHdServices.ensure_pair(&slot0[i].r, &slot1[i].r);
    int gx = S16(entry, ENTRY_POS) + S16(bg, BG_SCREEN_OFFSET);
    int gy = S16(entry, ENTRY_POS + 2) + S16(bg, BG_SCREEN_OFFSET + 2);
    // The entry's current depth sits in bits 8-19 of its flag word; the background's own depth
    // shifts all entries together.
    const int base = int((vq::ReadU32(entry) >> 8) & 0xFFF) + S16(bg, BG_DEPTH);
    const bool scrolled = vq::ReadU32(entry) & ENTRY_SCROLLED;
    const int ww = vq::ReadU16(entry + ENTRY_WRAP), wh = vq::ReadU16(entry + ENTRY_WRAP + 2);
    // Each sprite is drawn once, so the accepted span of 335 + 2 * margin must not exceed the wrap
    // width. A width of 512 allows (512 - 335) / 2 = 88, giving 511; from 559 on the full 112
    // applies.
    const int margin = std::max(0, std::min((ww - 335) / 2, m));
    if (scrolled) {
        // Brings the origin back to the repeat that ends near the right edge: with width 512, 400
        // becomes 80 - 512 + 320 = -112, and 0 stays 0. A zero width leaves gx unchanged.
        gx = Rem(ww + gx - 320, ww) - ww + 320;
        gy = Rem(wh + gy - 224, wh) - wh + 224;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const SpriteWords s = DecodeSprite(entry, i);
        const int index = base + s.depth;
        // Keeps the index inside the ordering table and away from its ends. It also hides the
        // background once Render_StepFade has pushed its depth to 0x1FF0.
        if (index < 8 || index > 4088) continue;
        int x = gx + s.x, y = gy + s.y;
        if (scrolled) {
            // Moves a sprite by at most one wrap width, then drops it if it is still off screen.
            if (x >= 320 + margin)
                x -= ww;
            else if (x < -margin - 15)
                x += ww;
            if (x < -margin - 15 || x >= 320 + margin) continue;
            if (y > 223)
                y -= wh;
            else if (y <= -16)
                y += wh;
            if (y < -15 || y > 223) continue;
        } else if (wide) {
            // The same test with 112 more pixels on both sides and 16 more above and below.
            if (x < -127 || x >= 432 || y < -31 || y >= 240) continue;
        } else if (x < -15 || x >= 320 || y < -15 || y >= 224) {
            continue;
        }
        sprites[i].x = int16_t(x);
        sprites[i].y = int16_t(y);
        LinkSprite(table, index, &sprites[i], &pages[i]);
        if (wide) Render_AddWidescreenTile(slot, x, y, &sprites[i], &pages[i]);
    }
    PutS16(entry, ENTRY_SCREEN, gx);
    PutS16(entry, ENTRY_SCREEN + 2, gy);
}

// Advances self-scrolling entries and repositions parallax ones; scrolling wins if both flags are
// set. While either of the two states is active everything stops, and a pending VIEW_DIRTY waits
// too.
void Render_ScrollEntries(void)
{
    if (g_GameStateBlock & (STATE_PLAYER_SCRIPTS_ONLY | STATE_FIELD_MENU)) return;
    uint8_t *bg = Render_Background();
    if (!bg) return;
    GeomScrollState &v = g_GeomScroll;
    for (uint32_t n = 0; n < EntryCount(bg); ++n) {
        uint8_t *entry = EntryByIndex(bg, n);
        const uint32_t flags = vq::ReadU32(entry);
        for (int axis = 0; axis < 2; ++axis) {
            const uint32_t pos = ENTRY_POS + 2 * axis, sub = ENTRY_SUB + 2 * axis;
            const int rate = S16(entry, ENTRY_RATE + 2 * axis);
            if (flags & ENTRY_SCROLLED) {
                // Position and fraction form one number in 1/256 pixels. Position 10, fraction
                // 0xC0 and rate 0x80 give 2880, stored as 11 and 0x40. The shift rounds down, so
                // negative positions keep a matching positive fraction.
                const int32_t moved =
                    S16(entry, pos) * 256 + (vq::ReadU16(entry + sub) & 0xFF) + rate;
                PutS16(entry, sub, moved & 0xFF);
                PutS16(entry, pos, Rem(moved >> 8, vq::ReadU16(entry + ENTRY_WRAP + 2 * axis)));
            } else if (flags & ENTRY_PARALLAX) {
                // Computed afresh from the base position, so no error builds up: a rate of 0x80
                // and a scroll 40 past the centre shift the entry by 20.
                const int32_t e = (v.scroll[axis] - v.scroll_centre[axis]) * rate;
                PutS16(entry, pos, S16(entry, ENTRY_BASE_POS + 2 * axis) + (e >> 8));
                PutS16(entry, sub, e & 0xFF);
            }
        }
    }
    if (v.flags & VIEW_DIRTY) {
        v.flags &= ~VIEW_DIRTY;
        v.committed_scroll[0] = v.scroll[0];
        v.committed_scroll[1] = v.scroll[1];
    }
}

// The length is stored in one byte, so 256 becomes 0. The work happens in Render_StepFade, one
// step per call.
void Render_StartFadeIn(int frames)
{
    GeomScrollState &v = g_GeomScroll;
    v.bg_fade_frames = uint8_t(frames);
    v.bg_fade_counter = 0;
    v.flags = (v.flags & ~VIEW_BG_FADE_DONE) | VIEW_BG_FADE;
}

// Darkens the sprites from 128 to 0, then moves the background out of the drawable depth range.
void Render_StepFade(void)
{
    GeomScrollState &v = g_GeomScroll;
    if (!(v.flags & VIEW_BG_FADE)) return;
    const int frames = v.bg_fade_frames, counter = v.bg_fade_counter;
    // Only the low byte counts: five frames give -128, -160, -192, -224, -256, which are 128, 96,
    // 64, 32, 0. The one-frame case avoids dividing by zero; zero frames end after one step at
    // 128.
    const int level = frames == 1 ? 128 : -128 - counter * 128 / (frames - 1);
    WriteBrightness(uint8_t(level));
    v.bg_fade_counter = uint8_t(counter + 1);
    if (v.bg_fade_counter >= frames) {
        v.flags = (v.flags & ~VIEW_BG_FADE) | VIEW_BG_FADE_DONE;
        // Any index built on 0x1FF0 exceeds 4088, so Render_DrawSpriteEntry skips every sprite
        // until Render_ClipPoint writes the depth again.
        if (uint8_t *bg = Render_Background()) PutS16(bg, BG_DEPTH, 0x1FF0);
    }
}

// Leaves bits 12 and 14 set and bit 15 clear, while bit 13 flips: 0x8000 becomes 0x7000, 0x2000
// becomes 0x5000. Calling it twice therefore differs from calling it once.
void Render_BeginSceneLoad(void)
{
    g_GeomScroll.flags = (g_GeomScroll.flags & ~0xD000u) ^ 0x7000u;
}

// WriteBrightness reaches just the active slot, so the two stages repeat the write on a second
// call, covering both slots when they alternate. With neither stage set, the write repeats on each
// call.
void Render_ApplyScreenTint(void)
{
    GeomScrollState &v = g_GeomScroll;
    if (!(v.flags & VIEW_TINT_APPLY)) return;
    WriteBrightness((v.flags & VIEW_TINT_DIMMED) ? v.tint : 128);
    if (v.flags & VIEW_TINT_STAGE1)
        v.flags = (v.flags & ~VIEW_TINT_STAGE1) | VIEW_TINT_STAGE2;
    else if (v.flags & VIEW_TINT_STAGE2)
        v.flags &= ~VIEW_TINT_APPLY;
}

void Render_SetEntryVisible(int n, int on)
{
    uint8_t *entry = Render_BackgroundEntry(n);
    if (!entry) return;
    const uint32_t flags = vq::ReadU32(entry);
    vq::WriteU32(entry, on ? flags | ENTRY_VISIBLE : flags & ~uint32_t(ENTRY_VISIBLE));
}

// Rates arrive with 16 fraction bits and are stored with 8: 0x8000 becomes 128, half a pixel per
// Render_ScrollEntries call.
void Render_SetEntryScrolled(int n, int on, int rate_x, int rate_y)
{
    SetFlagAndRates(n, on, ENTRY_SCROLLED, rate_x >> 8, rate_y >> 8);
}

// The stored rate is one minus the factor. Factor 0x10000 gives 0 and the entry moves fully with
// the scroll; factor 0 gives 256, which cancels the scroll and pins it to the screen.
void Render_SetEntryMirrored(int n, int on, int factor_x, int factor_y)
{
    SetFlagAndRates(n, on, ENTRY_PARALLAX, Sub32(0x10000, factor_x) >> 8,
                    Sub32(0x10000, factor_y) >> 8);
}

// Base and current position change together; otherwise the next parallax step would return the
// entry to its old base. The stored fraction is kept.
void Render_SetEntryPosition(int n, int x, int y)
{
    uint8_t *entry = Render_BackgroundEntry(n);
    if (!entry) return;
    PutS16(entry, ENTRY_POS, x);
    PutS16(entry, ENTRY_POS + 2, y);
    PutS16(entry, ENTRY_BASE_POS, x);
    PutS16(entry, ENTRY_BASE_POS + 2, y);
    g_GeomScroll.flags |= VIEW_DIRTY;
}

// Offsets the whole background from its base origin and depth. The new origin takes effect at the
// next Render_BuildMeshList.
void Render_ClipPoint(int dx, int dy, int d)
{
    uint8_t *bg = Render_Background();
    if (!bg) return;
    MoveClamped(bg, BG_ORIGIN, BG_BASE_ORIGIN, BG_ORIGIN_BOUNDS, dx, dy);
    PutS16(bg, BG_DEPTH, Add32(S16(bg, BG_BASE_DEPTH), d));
}

// Like Render_ClipPoint but for a single entry, whose bounds limit the move.
void Render_TransformPoint(uint8_t *record, int dx, int dy, int d)
{
    if (!record) return;
    MoveClamped(record, ENTRY_POS, ENTRY_BASE_POS, ENTRY_BOUNDS, dx, dy);
    const uint32_t flags = vq::ReadU32(record);
    // Bits 20-31 hold the base depth and stay untouched, so offsets do not accumulate. The sum
    // wraps rather than clamps: 0xFF0 + 0x20 becomes 0x010.
    const uint32_t depth = ((flags >> 20) + uint32_t(d)) & 0xFFF;
    vq::WriteU32(record, (flags & ~0xFFF00u) | depth << 8);
}
