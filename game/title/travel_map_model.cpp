/*
 * Turns packed polygon records into GPU packets linked into a frame's ordering table. Models and
 * the poly resource share one path: decode a record, project it through the GTE, drop it if it
 * faces away or fails its depth test, then write the packet. Models come in sorted, darkened and
 * flat modes, while the poly resource picks textures by distance and splits near textured polygons
 * in four. The GTE transform and the depth and colour globals must be set before a draw. A full
 * packet area or a bad table index sets the frame's error and ends that draw, leaving earlier
 * packets linked.
 */
#include "game/title/travel_map_model.h"

#include "lumo/src/lumo/libgte.h"
#include "lumo/src/lumo/lumo_gte.h"

#include <cstring>

// Added to the projected depth in the sorted and darkened modes; in flat mode it is itself the
// ordering-table index.
int32_t g_FxCommonDepthBias;
// Depth offset of the poly resource alone; the model modes do not read it.
int32_t g_FxCommonDepthBase;
// Red, green and blue that replace the colours of textured groups in the darkened mode; the fourth
// byte is not read here.
uint8_t g_FxCommonFlatColor[4];

namespace
{
enum : uint32_t {
    GTE_RTPS = 0x180001,
    GTE_RTPT = 0x280030,
    GTE_NCLIP = 0x1400006,
    GTE_AVSZ3 = 0x158002D
};
enum { GTE_OTZ = 7, GTE_SXY0 = 12, GTE_SXY2 = 14, GTE_MAC0 = 24 };

// The first three values are row numbers of kProjection and the first two also of kDepthRules, so
// their order must match those tables.
enum Mode { MODE_SORTED, MODE_DARK, MODE_FLAT, MODE_POLY };
enum Projection { PROJ_RA3, PROJ_RA4, PROJ_CMD };

// How a group's record is laid out.
struct Layout {
    uint8_t vertices; // 3 or 4
    uint8_t colours;  // 1 flat, 3 or 4 Gouraud
    uint8_t textured; // texture words follow the colours
    uint8_t uv_sets;  // 1, or 3 (near, middle, far) in the poly resource
    uint8_t skip;     // bytes not read before the points
    uint8_t packet;   // packet bytes
};
// The group number works as three bits: 1 for a quad, 2 for Gouraud colours, 4 for texture. Packet
// sizes fit a 16-byte tag plus the words, rounded up to 8: group 4 writes 7 words, 28 + 16 = 44,
// hence 48.
constexpr Layout kModelLayouts[8] = {
    {3, 1, 0, 1, 0, 32}, {4, 1, 0, 1, 0, 40}, {3, 3, 0, 1, 0, 40}, {4, 4, 0, 1, 0, 48},
    {3, 1, 1, 1, 0, 48}, {4, 1, 1, 1, 0, 56}, {3, 3, 1, 1, 0, 56}, {4, 4, 1, 1, 0, 64},
};
// Differs from the model layouts only in the textured groups: 4 and 5 carry three texture sets, 6
// and 7 one set followed by bytes to step over.
constexpr Layout kPolyLayouts[8] = {
    {3, 1, 0, 1, 0, 32}, {4, 1, 0, 1, 0, 40}, {3, 3, 0, 1, 0, 40},  {4, 4, 0, 1, 0, 48},
    {3, 1, 1, 3, 0, 48}, {4, 1, 1, 3, 0, 56}, {3, 3, 1, 1, 12, 56}, {4, 4, 1, 1, 16, 64},
};

// Projection by mode (sorted, darkened, fixed) and group.
constexpr uint8_t kProjection[3][8] = {
    {PROJ_RA3, PROJ_RA4, PROJ_RA3, PROJ_CMD, PROJ_CMD, PROJ_CMD, PROJ_CMD, PROJ_CMD},
    {PROJ_RA3, PROJ_RA4, PROJ_RA3, PROJ_RA4, PROJ_CMD, PROJ_CMD, PROJ_CMD, PROJ_CMD},
    {PROJ_RA3, PROJ_RA4, PROJ_RA3, PROJ_RA4, PROJ_CMD, PROJ_CMD, PROJ_RA3, PROJ_RA4},
};

// Depth range by mode (sorted, darkened) and group; `range_error` says that an
// index past the table is error -2 instead of a skip.
struct DepthRule {
    // Inclusive bounds on depth plus bias, before the division by 4: 4 to 16383 gives entries 1 to
    // 4095, while 1 to 4095 gives only 0 to 1023.
    int32_t min, max;
    bool range_error;
};
// Without an upper bound a far record is not skipped: a depth of 16384 becomes index 4096, which
// DrawRecord reports as TRAVEL_ERROR_RANGE.
constexpr int32_t kNoMax = 0x7FFFFFFF;
constexpr DepthRule kDepthRules[2][8] = {
    {{1, 4095, false},
     {1, 4095, false},
     {4, 16383, false},
     {1, kNoMax, true},
     {1, kNoMax, true},
     {1, kNoMax, true},
     {1, kNoMax, true},
     {1, kNoMax, true}},
    {{4, 16383, false},
     {4, 16383, false},
     {4, 16383, false},
     {1, 4095, false},
     {4, kNoMax, true},
     {4, kNoMax, true},
     {4, kNoMax, true},
     {4, kNoMax, true}},
};

// One decoded record: words as stored, points in model space.
struct Record {
    uint32_t colour[4];
    uint32_t uv[3][4]; // per texture set: uv0 + CLUT, uv1 + texture page, uv2, uv3
    SVector p[4];
};

// Walks the record in stored order, so colours, texture sets, skipped bytes and points must be
// consumed in exactly this sequence. Fields the layout lacks stay zero.
Record Decode(const uint8_t *r, const Layout &l, int group)
{
    Record rec{};
    const uint8_t *q = r;
    for (int c = 0; c < l.colours; ++c, q += 4)
        rec.colour[c] = TravelRead32(q);
    if (l.textured) {
        for (int s = 0; s < l.uv_sets; ++s, q += 12) {
            rec.uv[s][0] = TravelRead32(q);
            rec.uv[s][1] = TravelRead32(q + 4);
            if (group == 6) {
                rec.uv[s][2] = TravelRead32(q + 8); // a whole word, copied as it is
            } else {
                // The cast keeps the upper half of the word zero even when the stored uv has its
                // top bit set.
                rec.uv[s][2] = uint16_t(TravelRead16(q + 8));
                rec.uv[s][3] = uint16_t(TravelRead16(q + 10)); // the 2 spare bytes of triangles
            }
        }
        if (l.vertices == 3 && group != 6)
            for (int s = 0; s < l.uv_sets; ++s)
                rec.uv[s][3] = 0;
        q += l.skip;
    }
    for (int v = 0; v < l.vertices; ++v, q += 8)
        rec.p[v] = {TravelRead16(q), TravelRead16(q + 2), TravelRead16(q + 4), 0};
    return rec;
}

void LoadVertex(int n, const SVector &v)
{
    // The 16-bit casts stop a negative x from spreading into y: x = -1 and y = 2 pack to
    // 0x0002FFFF.
    Lumo_GteDataWrite(2 * n, int32_t(uint32_t(uint16_t(v.vx)) | uint32_t(uint16_t(v.vy)) << 16));
    Lumo_GteDataWrite(2 * n + 1, v.vz);
}

// Projects P0 to P2 with RTPT (and P3 with RTPS): facing and AVSZ3 depth.
int32_t ProjectByCommand(const SVector *p, int vertices, int32_t *sxy, int32_t *otz)
{
    for (int v = 0; v < 3; ++v)
        LoadVertex(v, p[v]);
    Lumo_GteCommand(GTE_RTPT);
    // NCLIP and AVSZ3 work on the three points RTPT has just left in the GTE, so both must run
    // before the fourth point is projected. A quad's facing and depth therefore come from P0 to P2
    // alone.
    Lumo_GteCommand(GTE_NCLIP);
    int32_t facing = Lumo_GteDataRead(GTE_MAC0);
    Lumo_GteCommand(GTE_AVSZ3);
    *otz = Lumo_GteDataRead(GTE_OTZ);
    for (int v = 0; v < 3; ++v)
        sxy[v] = Lumo_GteDataRead(GTE_SXY0 + v);
    if (vertices == 4) {
        LoadVertex(0, p[3]);
        Lumo_GteCommand(GTE_RTPS);
        // RTPS pushes its result in at the end of the screen queue, so P3 is read from SXY2; the
        // loop above had to save the first three points before that shift.
        sxy[3] = Lumo_GteDataRead(GTE_SXY2);
    }
    return facing;
}

int32_t Project(int how, const Record &rec, int vertices, int32_t *sxy, int32_t *otz)
{
    // The library calls need somewhere to store these two results, which are then dropped.
    int32_t p = 0, flag = 0;
    if (how == PROJ_CMD) return ProjectByCommand(rec.p, vertices, sxy, otz);
    if (how == PROJ_RA3)
        return RotAverageNclip3(&rec.p[0], &rec.p[1], &rec.p[2], &sxy[0], &sxy[1], &sxy[2], &p, otz,
                                &flag);
    return RotAverageNclip4(&rec.p[0], &rec.p[1], &rec.p[2], &rec.p[3], &sxy[0], &sxy[1], &sxy[2],
                            &sxy[3], &p, otz, &flag);
}

uint32_t Quarter(uint32_t colour)
{
    // Each channel is shifted on its own so that no bits leak into its neighbour, and the top byte
    // is kept: 0x30FF8040 becomes 0x303F2010.
    uint32_t r = (colour & 0xFF) >> 2, g = ((colour >> 8) & 0xFF) >> 2,
             b = ((colour >> 16) & 0xFF) >> 2;
    return r | g << 8 | b << 16 | (colour & 0xFF000000u);
}

uint32_t FlatColour(void)
{
    return uint32_t(g_FxCommonFlatColor[0]) | uint32_t(g_FxCommonFlatColor[1]) << 8 |
           uint32_t(g_FxCommonFlatColor[2]) << 16;
}

// Colours of a darkened record, by group.
void Darken(Record *rec, int group)
{
    // Groups 0 and 1 match neither branch and keep their stored colours.
    if (group == 2 || group == 3) {
        for (uint32_t &c : rec->colour)
            c = Quarter(c);
    } else if (group >= 4) {
        // The top byte of the first word is the GPU command code and must survive; the later
        // colour words get a zero top byte.
        rec->colour[0] = (rec->colour[0] & 0xFF000000u) | FlatColour();
        if (group >= 6)
            for (int c = 1; c < 4; ++c)
                rec->colour[c] = FlatColour();
    }
}

// Writes one packet in the console GPU word order: per vertex its colour
// (the first only, unless Gouraud), its screen point and its texture word.
void WritePacket(TravelMapFrame *frame, const Layout &l, const uint32_t *colour, const int32_t *sxy,
                 const uint32_t *uv, int index)
{
    uint8_t *packet = TravelFrame_Take(frame, l.packet);
    // Twelve is the largest case: a textured Gouraud quad writes colour, point and uv for each of
    // four vertices.
    uint32_t words[12];
    int n = 0;
    for (int v = 0; v < l.vertices; ++v) {
        if (v == 0 || l.colours > 1) words[n++] = colour[v];
        words[n++] = uint32_t(sxy[v]);
        if (l.textured) words[n++] = uv[v];
    }
    PrimTag *tag = reinterpret_cast<PrimTag *>(packet);
    tag->length = uint64_t(n);
    std::memcpy(packet + sizeof(PrimTag), words, size_t(n) * 4);
    AddPrim(&frame->ot[index], packet);
}

bool Fail(TravelMapFrame *frame, int error)
{
    // The false result is what stops the record loops; a later draw call does not look at this
    // value and starts afresh.
    frame->error = error;
    return false;
}

// One record of a model: space first, then projection and tests, then the packet.
bool DrawRecord(TravelMapFrame *frame, int mode, int group, const uint8_t *bytes)
{
    const Layout &l = kModelLayouts[group];
    // Room is tested before projection, so a full area is an error even for a record that would
    // have been skipped.
    if (!TravelFrame_HasRoom(frame, l.packet)) return Fail(frame, TRAVEL_ERROR_FULL);
    Record rec = Decode(bytes, l, group);
    int32_t sxy[4] = {}, otz = 0;
    // Zero or negative facing means edge-on or turned away. Returning true skips this record but
    // lets the model go on.
    if (Project(kProjection[mode][group], rec, l.vertices, sxy, &otz) < 1) return true;
    int32_t index;
    if (mode == MODE_FLAT) {
        // The record's own depth is ignored: with a bias of 40 the whole model lands in entry 40.
        index = g_FxCommonDepthBias;
    } else {
        const DepthRule &rule = kDepthRules[mode][group];
        // The sum is 64 bits wide so that a large bias cannot overflow. A depth of 1000 with a
        // bias of 24 gives 1024, entry 256.
        int64_t z = int64_t(otz) + g_FxCommonDepthBias;
        if (z < rule.min || z > rule.max) return true;
        index = int32_t(z >> 2);
    }
    if (index < 0 || index >= TRAVEL_OT_ENTRIES) return Fail(frame, TRAVEL_ERROR_RANGE);
    if (mode == MODE_DARK) Darken(&rec, group);
    WritePacket(frame, l, rec.colour, sxy, rec.uv[0], index);
    return true;
}

void DrawGroups(TravelMapFrame *frame, TravelSpan table, int model, int mode)
{
    TravelSpan m = TravelPack_Model(table, model);
    if (!m.data) return;
    for (int g = 0; g < 8; ++g) {
        // A block opens with eight 16-bit counts, then eight 32-bit offsets from byte 16, each
        // relative to the block's start. The cast lets counts above 32767 stay positive.
        uint32_t count = uint16_t(TravelRead16(m.data + 2 * g));
        const uint8_t *r = m.data + TravelRead32(m.data + 16 + 4 * g);
        // A failed record abandons the remaining groups too, not just this one.
        for (uint32_t k = 0; k < count; ++k, r += g_TravelModelRecordSizes[g])
            if (!DrawRecord(frame, mode, g, r)) return;
    }
}

SVector Mid(const SVector &a, const SVector &b)
{
    // The sums are formed as int, so two large coordinates do not wrap; the shift rounds down, so
    // -3 and 0 give -2.
    return {int16_t((a.vx + b.vx) >> 1), int16_t((a.vy + b.vy) >> 1), int16_t((a.vz + b.vz) >> 1),
            0};
}
uint32_t MidUv(uint32_t a, uint32_t b)
{
    // Averages u and v separately and drops the upper half: 0x1020 and 0x3041 give 0x2030. PieceUv
    // puts the CLUT and page back.
    return (((a & 0xFF) + (b & 0xFF)) >> 1) | ((((a >> 8) & 0xFF) + ((b >> 8) & 0xFF)) >> 1) << 8;
}

// Screen points of up to three model-space points with one RTPT.
void ProjectThree(const SVector &a, const SVector &b, const SVector &c, int32_t *out)
{
    LoadVertex(0, a);
    LoadVertex(1, b);
    LoadVertex(2, c);
    // This overwrites the GTE's screen points, so the polygon's own corners must already have been
    // read out.
    Lumo_GteCommand(GTE_RTPT);
    for (int v = 0; v < 3; ++v)
        out[v] = Lumo_GteDataRead(GTE_SXY0 + v);
}

// Texture words of one split piece: corner uvs with the set's CLUT and page.
void PieceUv(const uint32_t *set, const uint32_t *corner_uv, int corners, uint32_t *out)
{
    for (int v = 0; v < corners; ++v)
        out[v] = corner_uv[v] & 0xFFFF;
    // Only the first two words carry extra data in their upper halves: the CLUT, then the texture
    // page.
    out[0] |= set[0] & 0xFFFF0000u;
    out[1] |= set[1] & 0xFFFF0000u;
}

// The four pieces of a split polygon, each corner picked from `pt` and `uv`,
// with the near set's CLUT and texture page.
template <int N>
void WritePieces(TravelMapFrame *frame, const Layout &l, const Record &rec,
                 const int (&pieces)[4][N], const int32_t *pt, const uint32_t *uv, int index)
{
    // All four pieces share the parent's colour and table index, and the caller must have checked
    // room for four packets.
    for (const auto &piece : pieces) {
        int32_t s[N];
        uint32_t corner_uv[N], words[N];
        for (int v = 0; v < N; ++v) {
            s[v] = pt[piece[v]];
            corner_uv[v] = uv[piece[v]];
        }
        PieceUv(rec.uv[0], corner_uv, N, words);
        WritePacket(frame, l, rec.colour, s, words, index);
    }
}

// Near textured triangle split in four at its edge midpoints.
void SplitTriangle(TravelMapFrame *frame, const Record &rec, const int32_t *sxy, int index)
{
    const Layout &l = kPolyLayouts[4];
    int32_t mid[3];
    ProjectThree(Mid(rec.p[0], rec.p[1]), Mid(rec.p[1], rec.p[2]), Mid(rec.p[0], rec.p[2]), mid);
    const uint32_t *set = rec.uv[0];
    // Corners: 0 P0, 1 P1, 2 P2, 3 m01, 4 m12, 5 m02.
    const int32_t pt[6] = {sxy[0], sxy[1], sxy[2], mid[0], mid[1], mid[2]};
    const uint32_t uv[6] = {set[0],
                            set[1],
                            set[2],
                            MidUv(set[0], set[1]),
                            MidUv(set[1], set[2]),
                            MidUv(set[0], set[2])};
    // Three corner triangles and the middle one, {3, 4, 5}, each in the parent's winding order.
    static const int pieces[4][3] = {{0, 3, 5}, {3, 1, 4}, {3, 4, 5}, {4, 2, 5}};
    WritePieces(frame, l, rec, pieces, pt, uv, index);
}

// Near textured quad split in four around its centre.
void SplitQuad(TravelMapFrame *frame, const Record &rec, const int32_t *sxy, int index)
{
    const Layout &l = kPolyLayouts[5];
    SVector m01 = Mid(rec.p[0], rec.p[1]), m02 = Mid(rec.p[0], rec.p[2]);
    SVector m13 = Mid(rec.p[1], rec.p[3]), m23 = Mid(rec.p[2], rec.p[3]);
    SVector c = Mid(m02, m13);
    int32_t first[3], second[3];
    ProjectThree(m01, m02, m13, first);
    // RTPT takes three points, so the centre fills the spare slot and the third result is not
    // used.
    ProjectThree(m23, c, c, second);
    const uint32_t *set = rec.uv[0];
    uint32_t uv02 = MidUv(set[0], set[2]), uv13 = MidUv(set[1], set[3]);
    // Corners: 0-3 P0-P3, 4 m01, 5 m02, 6 m13, 7 m23, 8 c.
    const int32_t pt[9] = {sxy[0],   sxy[1],   sxy[2],    sxy[3],   first[0],
                           first[1], first[2], second[0], second[1]};
    const uint32_t uv[9] = {set[0],
                            set[1],
                            set[2],
                            set[3],
                            MidUv(set[0], set[1]),
                            uv02,
                            uv13,
                            MidUv(set[2], set[3]),
                            MidUv(uv02, uv13)};
    // Each piece lists its corners in the parent's strip order, two along one edge and then two
    // along the opposite edge; going around the outline instead would make the quad cross itself.
    static const int pieces[4][4] = {{0, 4, 5, 8}, {4, 1, 8, 6}, {5, 8, 2, 7}, {8, 6, 7, 3}};
    WritePieces(frame, l, rec, pieces, pt, uv, index);
}

// Texture set of an unsplit textured polygon: near, middle or far.
int TextureSet(int group, int32_t index, int64_t d)
{
    // Both lines apply the same limits, since index is d / 4: 509 ends at d = 2039 and 700 at d =
    // 2803. A d of 2500 is index 625 and selects the middle set.
    if (group == 4) return index <= 509 ? 0 : index <= 700 ? 1 : 2;
    return d < 2040 ? 0 : d < 2804 ? 1 : 2;
}

bool DrawPolyRecord(TravelMapFrame *frame, int group, const uint8_t *bytes)
{
    const Layout &l = kPolyLayouts[group];
    Record rec = Decode(bytes, l, group);
    int32_t sxy[4] = {}, otz = 0;
    const int how = group <= 3   ? (l.vertices == 3 ? PROJ_RA3 : PROJ_RA4)
                    : group <= 5 ? PROJ_CMD
                                 : (l.vertices == 3 ? PROJ_RA3 : PROJ_RA4);
    if (Project(how, rec, l.vertices, sxy, &otz) < 1) return true;
    const int64_t d = int64_t(otz) + g_FxCommonDepthBase;
    const int32_t index = int32_t(d >> 2);
    // Tests the depth before the base is added, unlike the tests below, so a base cannot bring
    // back a polygon with no depth of its own.
    if (group <= 3 && otz < 1) return true;
    // This range maps to entries 1 to 4095, so these two groups cannot raise the index error
    // below.
    if (group >= 6 && (d < 4 || d > 16383)) return true;
    // d is first rounded down to a multiple of 4: 503 becomes 500 and is skipped, while 504 is the
    // nearest depth drawn.
    if ((group == 4 || group == 5) && (d & ~int64_t(3)) - 500 < 1) return true;
    if (index < 0 || index >= TRAVEL_OT_ENTRIES) return Fail(frame, TRAVEL_ERROR_RANGE);
    // Triangles split below d = 2000 and quads below 2004. From there to 2039 they are drawn
    // whole, still with the near texture set.
    const bool split = (group == 4 && index < 500) || (group == 5 && d < 2004);
    // A split reserves all its pieces at once, 192 bytes for a triangle or 224 for a quad, so it
    // is never left half written.
    if (!TravelFrame_HasRoom(frame, split ? 4u * l.packet : l.packet))
        return Fail(frame, TRAVEL_ERROR_FULL);
    if (split && group == 4) {
        SplitTriangle(frame, rec, sxy, index);
    } else if (split) {
        SplitQuad(frame, rec, sxy, index);
    } else {
        const uint32_t *uv =
            (group == 4 || group == 5) ? rec.uv[TextureSet(group, index, d)] : rec.uv[0];
        WritePacket(frame, l, rec.colour, sxy, uv, index);
    }
    return true;
}
} // namespace

void FxCommon_DrawModel(TravelMapFrame *frame, TravelSpan table, int model)
{
    DrawGroups(frame, table, model, MODE_SORTED);
}

void FxCommon_DrawModelTinted(TravelMapFrame *frame, TravelSpan table, int model)
{
    DrawGroups(frame, table, model, MODE_DARK);
}

void FxCommon_DrawModelFlat(TravelMapFrame *frame, TravelSpan table, int model)
{
    DrawGroups(frame, table, model, MODE_FLAT);
}

// The block has the same counts and offsets as a model but its own record sizes. A resource
// without data draws nothing and sets no error.
void FxCommon_DrawPolyResource(TravelMapFrame *frame, TravelSpan resource)
{
    TravelSpan m = TravelPack_PolyResource(resource);
    if (!m.data) return;
    for (int g = 0; g < 8; ++g) {
        uint32_t count = uint16_t(TravelRead16(m.data + 2 * g));
        const uint8_t *r = m.data + TravelRead32(m.data + 16 + 4 * g);
        for (uint32_t k = 0; k < count; ++k, r += g_TravelPolyRecordSizes[g])
            if (!DrawPolyRecord(frame, g, r)) return;
    }
}

uint32_t FxCommon_GetOffsetTableValue(TravelSpan table, int model)
{
    TravelSpan m = TravelPack_Model(table, model);
    // Byte 48 is the word just after the 16 bytes of counts and 32 bytes of offsets. A result of 0
    // can mean a missing model or a stored zero.
    return m.data ? TravelRead32(m.data + 48) : 0;
}
