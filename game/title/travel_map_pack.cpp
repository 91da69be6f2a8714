/*
 * Finds entries in the packs' offset tables and refuses those that reach past the bytes given.
 * Every lookup returns a span, with null data for a refusal, and Within rejects null spans, so
 * lookups can be chained and tested once at the end. The two check functions walk a whole pack
 * this way before it is used.
 */
#include "game/title/travel_map_pack.h"

#include "game/title/travel_map_layout.h"

// Bytes per record, indexed by group; the two tables differ from group 4 on.
const uint8_t g_TravelModelRecordSizes[8] = {28, 36, 36, 48, 40, 48, 48, 60};
const uint8_t g_TravelPolyRecordSizes[8] = {28, 36, 36, 48, 64, 72, 60, 76};

namespace
{
enum { MODEL_HEADER_BYTES = 52, PATH_HEADER_BYTES = 8, PATH_POINT_BYTES = 8 };

TravelSpan None()
{
    return {nullptr, 0};
}

// Subtracting after the offset test keeps the sum from overflowing.
bool Within(TravelSpan span, uint64_t offset, uint64_t bytes)
{
    return span.data && offset <= span.size && bytes <= span.size - offset;
}

// The header holds eight u16 counts, then eight u32 offsets from the model's start at byte 16. An
// empty group's offset is ignored.
TravelSpan Model(TravelSpan span, const uint8_t *sizes)
{
    if (!Within(span, 0, MODEL_HEADER_BYTES)) return None();
    for (int g = 0; g < 8; ++g) {
        uint32_t count = uint16_t(TravelRead16(span.data + 2 * g));
        uint32_t offset = TravelRead32(span.data + 16 + 4 * g);
        if (count && !Within(span, offset, uint64_t(count) * sizes[g])) return None();
    }
    return span;
}
} // namespace

TravelSpan TravelPack_Entry(TravelSpan pack, int n)
{
    if (n < 0 || !Within(pack, uint64_t(n) * 4, 4)) return None();
    uint32_t offset = TravelRead32(pack.data + 4 * n);
    if (offset >= pack.size) return None();
    return {pack.data + offset, pack.size - offset};
}

// Trims the span to its points: 3 points give 8 + 24 = 32 bytes. A zero or negative count passes
// with the header alone, so callers must test the count.
TravelSpan TravelPack_Path(TravelSpan table, int n)
{
    TravelSpan path = TravelPack_Entry(table, n);
    if (!Within(path, 0, PATH_HEADER_BYTES)) return None();
    int count = TravelPack_PathCount(path);
    if (count > 0 && !Within(path, PATH_HEADER_BYTES, uint64_t(count) * PATH_POINT_BYTES))
        return None();
    path.size = PATH_HEADER_BYTES + uint32_t(count > 0 ? count : 0) * PATH_POINT_BYTES;
    return path;
}

int TravelPack_PathCount(TravelSpan path)
{
    return path.data ? TravelRead16(path.data + 6) : -1;
}

TravelSpan TravelPack_Model(TravelSpan table, int n)
{
    return Model(TravelPack_Entry(table, n), g_TravelModelRecordSizes);
}

TravelSpan TravelPack_PolyResource(TravelSpan resource)
{
    return Model(resource, g_TravelPolyRecordSizes);
}

int TravelPack_CheckScene(TravelSpan pack)
{
    for (int entry = TRAVEL_SCENE_TEXT_A; entry <= TRAVEL_SCENE_SOUNDS; ++entry)
        if (!TravelPack_Entry(pack, entry).data) return -1;
    TravelSpan paths = TravelPack_Entry(pack, TRAVEL_SCENE_PATHS);
    for (int n = 0; n < TRAVEL_PATH_COUNT; ++n)
        if (!TravelPack_Path(paths, n).data) return -1;
    return 0;
}

int TravelPack_CheckModels(TravelSpan pack)
{
    TravelSpan table = TravelPack_Entry(pack, TRAVEL_MODEL_TABLE);
    for (int n = 0; n < TRAVEL_MODEL_COUNT; ++n)
        if (!TravelPack_Model(table, n).data) return -1;
    if (!TravelPack_PolyResource(TravelPack_Entry(pack, TRAVEL_MODEL_POLY)).data) return -1;
    return 0;
}
