// Effect primitives: the drawing vocabulary of the field effects. Each
// operation projects an element with the GTE, takes its packets from the
// active draw slot's effect packet buffer (g_DrawPacketOffset) and links them
// into the active ordering table. An element that does not fit the rest of
// the buffer is not drawn and takes nothing. Game thread only.
#pragma once

#include "lumo/libgpu.h"
#include "lumo/libgte.h"

#include <cstdint>

/// The sprite state effects set before they draw (kept until changed).
struct FieldFxSpriteParams {
    uint16_t cell_size;    // 0  base cell edge in pixels (16, 32 or 64)
    uint16_t cell_step;    // 2  cell-index step per animation frame
    uint16_t palette;      // 4  index into g_FieldFxPaletteTable
    uint16_t half_cell;    // 6  cells with bit 3 set sit 128 left, 32 down
    uint16_t tpage;        // 8  texture-page word of textured primitives
    uint16_t shape;        // 10 FieldFx_DrawShapeQuads shape 0..5
    uint16_t depth_offset; // 12 subtracted from every depth slot
    uint16_t cell_width;   // 14
    uint16_t cell_height;  // 16
};
static_assert(sizeof(FieldFxSpriteParams) == 18);

/// One key of a colour track: a colour held for `frames` frames.
struct FieldFxColorKey {
    uint8_t r, g, b;
    uint8_t frame_byte; // 3 0 ends the track (its colour is the final one)
    uint16_t frames;    // 4 copied from frame_byte when the track is prepared
    uint16_t start;     // 6 frames before this key
};
static_assert(sizeof(FieldFxColorKey) == 8);

/// A colour track: this header, then its keys, the last with frame_byte 0.
struct FieldFxColorTrack {
    int32_t total;     // 0 frames of all keys; 0 = not prepared yet
    int32_t key_count; // 4 keys before the end key
};
static_assert(sizeof(FieldFxColorTrack) == 8);

/// One history-trail entry; each point's pad word is its valid flag.
struct FieldFxTrailEntry {
    SVector head, tail;
};

enum {
    FIELDFX_OT_ENTRIES = 4096,
    FIELDFX_PACKET_BYTES = 57344,
    FIELDFX_OPAQUE = 255, // blend argument: no semi-transparency
    FIELDFX_SHAPES = 6,
};

extern FieldFxSpriteParams g_FieldFxSpriteParams;
/// Page choice per sprite kind: indices into g_FieldFxTpageTable.
extern const uint16_t g_FieldFxTpageSlots[16];
/// Quads of each shape (four corners each: left-top, right-top,
/// left-bottom, right-bottom of the cell).
extern const SVector g_FieldFxShapeVertexTable[FIELDFX_SHAPES][4][4];
extern const uint8_t g_FieldFxStripPacketCounts[8];

/// Takes `bytes` of the active effect packet buffer: its start, or null
/// (nothing taken) when the rest of the buffer is smaller or no buffer is set.
void *FieldFx_ReservePackets(uint32_t bytes);
/// 1 when `bytes` more fit the active effect packet buffer.
int FieldFx_PacketsFit(uint64_t bytes);
/// Entry `slot` of the active ordering table, or null.
PrimTag *FieldFx_OrderingEntry(uint32_t slot);
/// Links `packet` (may be null) at `entry` with the blend rule: 255 links it
/// as it is; a rate 0..3 first takes a 24-byte draw-mode packet, marks an
/// untextured packet semi-transparent and links the mode so that it is
/// processed first. 0, or -1 with nothing taken or linked when the draw-mode
/// packet does not fit.
int FieldFx_LinkBlendedPacket(PrimTag *entry, void *packet, int blend);

/// Uploads effect image 0 (n = 0) or 1 (any other n) to VRAM (896, 256)
/// unless it is the one loaded.
void FieldFx_EnsureEffectTexturePage(int n);
/// Uploads effect image 0 or 1 unconditionally (skipped when its entry would
/// run past the start-up block); records it as loaded.
void FieldFx_UploadEffectImage(int n);
/// Loads the field view into the GTE and replaces the GTE translation by
/// the view-space position of `position` (also stored in `m` when given).
void FieldFx_TransformTranslation(const SVector *position, Matrix *m);

/// The current shape's quads as textured flat quads. `angles` may be null;
/// its pad 1 makes the element world-oriented. Null colour: grey of the
/// intensity.
void FieldFx_DrawShapeQuads(const SVector *position, const SVector *angles, int scale_x,
                            int scale_y, int cell, int clut, int blend, int intensity,
                            const uint8_t *colour);
/// N Gouraud triangles from the centre to a rim of alternating radii a, b.
/// Nothing below 4 triangles.
void FieldFx_DrawStarFan(const SVector *position, int radius_a, int radius_b, int count,
                         const SVector *angles, int scale_x, int scale_y, const uint8_t *centre,
                         const uint8_t *rim, int intensity, int blend);
/// N Gouraud quads between circles b and a. Nothing below 4 quads.
void FieldFx_DrawRingBand(const SVector *position, int radius_a, int radius_b, int count,
                          const SVector *angles, int scale_x, int scale_y, const uint8_t *colour_a,
                          const uint8_t *colour_b, int intensity, int blend);
/// One world-oriented triangle of length L along z and base width w.
void FieldFx_DrawRotatedTriangle(const SVector *position, const SVector *angles, int length,
                                 int width, const uint8_t *c0, const uint8_t *c1, const uint8_t *c2,
                                 int intensity, int blend);
/// One world-oriented textured Gouraud quad of length L along z and width w.
void FieldFx_DrawRotatedQuad(const SVector *position, const SVector *angles, int length, int width,
                             int u, int v, int cell_w, int cell_h, int clut, const uint8_t *c0,
                             const uint8_t *c1, int intensity, int blend);
/// Shifts the history and draws up to n fading quads; a count above 999
/// invalidates (count - 999) entries and draws nothing.
void FieldFx_DrawHistoryTrail(const SVector *head, const SVector *tail, int count,
                              const uint8_t *head_colour, const uint8_t *tail_colour, int intensity,
                              FieldFxTrailEntry *history, int blend);
/// A full-screen tile at ordering-table entry `slot` (0..4095).
void FieldFx_DrawScreenTint(const uint8_t *colour, int intensity, int slot, int blend);
/// A 1x1 tile at the projected point (GTE as loaded) and a 3x3 tile of a
/// quarter of its colour around it, drawn first.
void FieldFx_DrawHaloedPoint(const SVector *point, const uint8_t *colour, int intensity, int blend);
/// A 1x1 tile at the projected point (GTE as loaded).
void FieldFx_DrawPointTile(const SVector *point, const uint8_t *colour, int intensity, int blend);
/// A haloed point at (r, 0, 0) turned by `angle` about z; its halo is always
/// blended at rate 1.
void FieldFx_DrawOrbitPoint(int radius, int angle, const uint8_t *colour, int intensity);
/// A textured sprite centred on the projected point pulled toward the
/// screen centre by pull / 2048 of the way.
void FieldFx_DrawPulledSprite(const SVector *position, int scale_x, int scale_y, int cell, int clut,
                              int blend, int intensity, const uint8_t *colour, int pull);

/// A Gouraud line from a to b (GTE as loaded) with a 16-pixel textured glow
/// quad around it, drawn before the line.
void FieldFx_DrawGlowLine(const SVector *a, const SVector *b, const uint8_t *colour_a,
                          const uint8_t *colour_b, int intensity_a, int intensity_b, int blend);
/// Textured quads along the projected path of count + 1 points, `width`
/// across; u runs from ustart to ustart + du along it, v from vstart to
/// vstart + dv across.
void FieldFx_DrawTexturedRibbon(const SVector *points, int count, int width, int ustart, int vstart,
                                int du, int dv, int tpage, int clut, int intensity,
                                const uint8_t *head_colour, const uint8_t *tail_colour, int blend);
/// Background shake step k: the background's offset bounds become -128..128
/// and its offset (0, +/- a cos(k / p of a quarter turn)), + for odd k.
void Geo_ClipAlternatingArcPoint(int amplitude, int period, int step);

/// Samples the track at `time` (prepares it on first use) into rgb[3].
void FieldFx_SampleColorTrack(FieldFxColorTrack *track, uint8_t rgb[3], int time);
/// Puts the track back as it was before its first use: the totals and the
/// key frames and start frames that the first sample derives are cleared.
void FieldFx_RewindColorTrack(FieldFxColorTrack *track);
/// refill 0: shifts entries 0..n-1 up one and stores `point` as entry 0;
/// otherwise (n <= 32766) writes the point into all n + 1 entries.
void FieldFx_UpdatePointHistory(SVector *history, int count, const SVector *point, int refill);
/// shift -1 reads CLUT row n of the current palette into `buffer`; else
/// writes it back with entries 1..15 rotated by `shift`.
void FieldFx_LoadRotatedClutRow(int n, int shift, uint16_t buffer[16]);
