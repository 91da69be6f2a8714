// The travel map's two packs (scene pack and model pack): offset tables whose
// entries are checked against the bytes that were read, so a damaged pack is
// refused at start-up instead of being read past its buffer.
#pragma once

#include <cstdint>

/// A span of pack bytes: where it starts and how many bytes follow.
struct TravelSpan {
    const uint8_t *data;
    uint32_t size;
};

/// Entry `n` of an offset table at the start of `pack` (u32 offsets relative
/// to the table's start): the bytes from that entry to the end of the pack.
/// A null data pointer when the table slot or the offset lies outside.
TravelSpan TravelPack_Entry(TravelSpan pack, int n);

/// Path `n` of the path table: the 8-byte header and its points. A null data
/// pointer when the path's header or any of its points lies outside the table.
TravelSpan TravelPack_Path(TravelSpan table, int n);
/// Point count of a path returned by TravelPack_Path (s16 at offset 6).
int TravelPack_PathCount(TravelSpan path);

/// Record sizes of the eight model groups (models, then the poly resource).
extern const uint8_t g_TravelModelRecordSizes[8];
extern const uint8_t g_TravelPolyRecordSizes[8];

/// Model `n` of the model table: its header and all of its group records, or
/// a null data pointer when anything lies outside the table.
TravelSpan TravelPack_Model(TravelSpan table, int n);
/// The poly resource with its larger textured records, or null data when any
/// of it lies outside `resource`.
TravelSpan TravelPack_PolyResource(TravelSpan resource);

/// Checks a scene pack (text sets, paths 0 to 79, sound table) and a model
/// pack (models 0 to 84, the poly resource): 0, or -1 when any of it lies
/// outside the bytes read.
int TravelPack_CheckScene(TravelSpan pack);
int TravelPack_CheckModels(TravelSpan pack);

/// Little-endian field reads from pack bytes.
inline int16_t TravelRead16(const uint8_t *p)
{
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}
inline uint32_t TravelRead32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
