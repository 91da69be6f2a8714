// Widescreen field presentation: the cover of the background sprites drawn
// this frame, read texel by texel from the native VRAM mirror, gives how far
// the picture extends past the 4:3 edges; marker packets tell the renderer
// which ordering-table entries are field layers and which are centred 2D.
#include "game/render/widescreen.h"

#include "game/render/field_background.h"
#include "game/render/hd_background.h"
#include "game/render/view_state.h"
#include "lumo/lumo_gpu.h"
#include "platform/lumo_video.h"

#include <algorithm>

namespace
{

// Works out how far the field picture reaches past the 320 pixel screen and passes that to the
// renderer. While a slot's background is built, Render_AddWidescreenTile records which columns its
// sprites fill; Render_LinkFieldSubpixel then links the backdrops and field markers.
// Render_CommitWidescreenPicture turns the record into left and right edges, sends them with any
// sub-pixel scroll and empties the slot, so it must come last. State is kept per slot, and markers
// reach the renderer through command handlers registered on first use.
constexpr int kColumns = 544, kColumnBase = 112;

// One mask per screen column from -112 to 431, stored at column + 112. Bit j stands for the 16
// rows from 16 * j.
struct Cover {
    uint16_t opaque[kColumns];
    uint16_t covered[kColumns];
    uint16_t bright[kColumns];
    uint32_t tiles;
};
struct SubpixelRecord {
    uint32_t valid;
    float x, y;
    uint32_t scroll;
};
Cover s_WidescreenCover[2];
SubpixelRecord s_subpixel[2];
// Static because the ordering table links to these packets rather than copying them; they must
// stay unchanged until the slot has been drawn.
DrawTPage s_centred[2][2], s_field[2][2]; // per slot: on, off
bool s_field_registered, s_centred_registered;

// Runs when the GPU command stream reaches a marker; bit 0 of its word is the switch.
int FieldCommand(const uint64_t *entries, int, void *)
{
    Lumo_VideoSetWidescreenField(int(entries[0] & 1));
    return 1;
}
int CentredCommand(const uint64_t *entries, int, void *)
{
    Lumo_VideoSetWidescreenCentred(int(entries[0] & 1));
    return 1;
}

void LinkMarkers(DrawTPage (&pair)[2], uint32_t code, PrimTag *table, int on_at, int off_at)
{
    for (int k = 0; k < 2; ++k) {
        pair[k] = DrawTPage{};
        pair[k].tag.length = 1;
        pair[k].code[0] = code | (k == 0 ? 1u : 0u);
    }
    // The on marker must be reached before the off marker; both callers give it the higher table
    // entry.
    AddPrim(&table[on_at], &pair[0]);
    AddPrim(&table[off_at], &pair[1]);
}

// The scan of one tile's texels: first and last non-transparent columns and
// the columns holding a bright texel; false when the mirror cannot tell.
struct TileScan {
    int first = 16, last = -1;
    uint16_t bright = 0;
};
bool ScanTile(int x, const BgSpritePacket *sprite, const DrawTPage *page, TileScan *scan)
{
    uint8_t *known = nullptr;
    const uint16_t *vram = Lumo_GpuGetVramCopy(&known);
    const uint32_t e1 = uint32_t(page->code[0]);
    const int mode = int((e1 >> 7) & 3);
    // Fails without a VRAM copy, or for colour depth 3, which has no decoding here. A failed scan
    // may be half filled, so the caller must overwrite it.
    if (!vram || !known || mode == 3) return false;
    const int page_x = int(e1 & 0xF) * 64, page_y = int((e1 >> 4) & 1) * 256;
    const int clut_x = (sprite->clut & 0x3F) * 16, clut_y = (sprite->clut >> 6) & 0x1FF;
    auto at = [](int px, int py) { return (py & 511) * 1024 + (px & 1023); };
    for (int i = 0; i < 16; ++i) {
        const int u = sprite->u + i;
        for (int k = 0; k < 16; ++k) {
            const int v = (sprite->v + k) & 255;
            uint16_t colour;
            if (mode == 2) {
                const int p = at(page_x + u, page_y + v);
                if (!known[p]) return false;
                colour = vram[p];
            } else {
                // A 16-bit VRAM word holds four 4-bit or two 8-bit indices, lowest first: at 4
                // bits, u = 5 is word 1, bits 4 to 7.
                const int per_word = mode == 0 ? 4 : 2;
                const int p = at(page_x + u / per_word, page_y + v);
                if (!known[p]) return false;
                const int bits = mode == 0 ? 4 : 8;
                const int index = (vram[p] >> ((u % per_word) * bits)) & ((1 << bits) - 1);
                const int c = at(clut_x + index, clut_y);
                if (!known[c]) return false;
                colour = vram[c];
            }
            // Colour 0 is the transparent one; a column of nothing else leaves first and last
            // alone. A fully clear tile keeps 16 and -1, an empty span.
            if (colour == 0) continue;
            scan->first = std::min(scan->first, i);
            scan->last = i;
            const bool dark =
                (colour & 0x1F) < 3 && ((colour >> 5) & 0x1F) < 3 && ((colour >> 10) & 0x1F) < 3;
            if (!dark) {
                scan->bright |= uint16_t(1u << i);
                break;
            }
            // Such a tile lies within columns 1 to 318. Extend reads bright from column 0 or 319
            // outwards, so one visible texel settles the column, and a clear bright bit there does
            // not prove it dark.
            if (x >= 1 && x <= 303) break;
        }
    }
    return true;
}

// Extends the extent outward from the columns [from, to] of the picture.
int Extend(const Cover &cover, int edge_lo, int edge_hi, int step, int limit, int start)
{
    uint16_t mask = 0xFFFF;
    // Starts with the bands covered across all eight edge columns; a gap at the edge rules a band
    // out for good.
    for (int c = edge_lo; c <= edge_hi; ++c)
        mask &= cover.covered[c + kColumnBase];
    int result = start;
    for (int n = step < 0 ? -1 : 320; step < 0 ? n >= limit : n <= limit; n += step) {
        const uint16_t f = mask & cover.opaque[n + kColumnBase];
        if (!f) break;
        const uint16_t leaving = mask & ~f;
        // A band may drop out if its last column was dark, as where a picture fades to black. If
        // that column was bright, the picture is cut off there and the extension stops.
        if (leaving & cover.bright[n - step + kColumnBase]) break;
        // The left edge is inclusive and the right one exclusive: reaching column 350 on the right
        // gives 351.
        result = step < 0 ? n : n + 1;
        mask = f;
    }
    return result;
}

} // namespace

void Render_AddWidescreenTile(int slot, int x, int y, const BgSpritePacket *sprite,
                              const DrawTPage *page)
{
    Cover &cover = s_WidescreenCover[slot & 1];
    TileScan scan;
    if (!ScanTile(x, sprite, page, &scan)) {
        // An unreadable tile counts as fully opaque and bright, so it extends the picture but
        // stops it where the tile ends.
        scan.first = 0;
        scan.last = 15;
        scan.bright = 0xFFFF;
    }
    // The one band whose centre line lies within the tile's rows.
    int band = -1;
    for (int j = 0; j < 16; ++j)
        if (16 * j + 8 >= y && 16 * j < y + 8) {
            band = j;
            break;
        }
    if (band >= 0) {
        const uint16_t bit = uint16_t(1u << band);
        for (int i = 0; i < 16; ++i) {
            const int c = x + kColumnBase + i;
            // Tiles may hang over the ends of the table; just the columns inside it are recorded.
            if (c < 0 || c >= kColumns) continue;
            cover.covered[c] |= bit;
            if (scan.first <= i && i <= scan.last) cover.opaque[c] |= bit;
            if (scan.bright & (1u << i)) cover.bright[c] |= bit;
        }
    }
    ++cover.tiles;
}

uint32_t Render_WidescreenTileCount(int slot)
{
    return s_WidescreenCover[slot & 1].tiles;
}

void Render_GetWidescreenPicture(int slot, int *left, int *right)
{
    const Cover &cover = s_WidescreenCover[slot & 1];
    *left = 0;
    *right = 320;
    // No sprites means no evidence beyond the screen, so the plain 4:3 width stands.
    if (!cover.tiles) return;
    *left = Extend(cover, 0, 7, -1, -96, 0);
    *right = Extend(cover, 312, 319, 1, 415, 320);
}

void Render_LinkFieldSubpixel(int slot, void *table_ptr)
{
    auto *table = static_cast<PrimTag *>(table_ptr);
    slot &= 1;
    // Cleared before the early returns, so a record from the slot's previous use cannot reach the
    // commit.
    s_subpixel[slot].valid = 0;
    Render_LinkHdUnderlayBackdrop(slot, table);
    if (!Lumo_VideoGetWidescreen() || !table) return;
    // Reads the tile count, so the slot's tiles must have been added before this call.
    if (s_WidescreenCover[slot].tiles) Render_LinkHdWidescreenBackdrop(slot, table);
    float x, y;
    uint32_t scroll;
    // This uses up the aim's sub-pixel record; a second call without a new aim gets 0 and links no
    // markers.
    if (!Render_GetCameraSubpixel(&x, &y, &scroll)) return;
    if (!s_field_registered) {
        Lumo_GpuRegisterCommandHandler(0x1D, FieldCommand, nullptr);
        s_field_registered = true;
    }
    LinkMarkers(s_field[slot], 0x1D000000u, table, 4095, 7);
    s_subpixel[slot] = {1, x, y, scroll};
}

void Render_CommitWidescreenPicture(int slot, int id)
{
    slot &= 1;
    if (id >= 0 && Lumo_VideoGetWidescreen()) {
        int left, right, hd_left = 0, hd_right = 0;
        Render_GetWidescreenPicture(slot, &left, &right);
        const int hd = Render_GetHdWidescreenPicture(&hd_left, &hd_right);
        // The HD picture can widen the edges but not narrow them, and counts just when background
        // sprites were drawn.
        if (hd && s_WidescreenCover[slot].tiles) {
            left = std::min(left, hd_left);
            right = std::max(right, hd_right);
        }
        Render_TraceWidescreenMetadata(id, s_WidescreenCover[slot].tiles, left, right, hd, hd_left,
                                       hd_right);
        const SubpixelRecord &s = s_subpixel[slot];
        if (s.valid)
            Lumo_VideoSetWidescreenPictureShifted(id, left, right, int(s.scroll), s.x, s.y);
        else
            Lumo_VideoSetWidescreenPicture(id, left, right);
    }
    // Done even for a negative id or with widescreen off, so the slot's next picture starts empty.
    s_WidescreenCover[slot] = Cover{};
    s_subpixel[slot] = SubpixelRecord{};
}

void Render_CentreWidescreenOverlay(int slot, void *table, int n)
{
    if (n <= 0 || !Lumo_VideoGetWidescreen() || !table) return;
    if (!s_centred_registered) {
        Lumo_GpuRegisterCommandHandler(0x1E, CentredCommand, nullptr);
        s_centred_registered = true;
    }
    // Entries n down to 0 are marked as centred. A slot has one marker pair, so a second call
    // before drawing would relink packets already in a table.
    LinkMarkers(s_centred[slot & 1], 0x1E000000u, static_cast<PrimTag *>(table), n, 0);
}

void Render_TraceWidescreenMetadata(int, uint32_t, int, int, int, int, int) {}
