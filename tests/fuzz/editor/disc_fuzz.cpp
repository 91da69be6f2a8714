// Game data as the editor reads it from a disc: the first byte picks the
// input (0 the resident data pack itself, 1 a disc image file, ISO or raw
// 2352-byte sectors, searched for the game archive), the rest is its bytes.
#include "editor/core/disc.h"
#include "editor_fuzz.h"

using namespace editor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (4u << 20)) return 0;
    const std::vector<uint8_t> rest(data + 1, data + size);
    Result<disc::GameData> read =
        data[0] % 2 == 0 ? disc::GameData::from_resident_pack("fuzz", rest)
                         : disc::GameData::from_disc_image(vqfuzz::ScratchFile("disc.iso", rest));
    if (!read) return 0;
    for (int id = 63; id <= 199; ++id)
        vqfuzz::Require(read->item_record(static_cast<uint8_t>(id)) != nullptr,
                        "accepted game data has every equipment record");
    return 0;
}
