// A picture patch file: validated, then applied to reads of the sectors it
// names and of their neighbours.
#include "mods/builtin/lang/lang_pack.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t *copy = static_cast<uint8_t *>(std::malloc(size + 1));
    if (size) std::memcpy(copy, data, size);
    VqLangPictures view;
    if (vq_lang_pictures_parse(&view, copy, size) != 0) return 0;
    static std::vector<uint8_t> sectors(8 * 2048);
    for (uint32_t first = 0; first < 12; first += 3) {
        std::memset(sectors.data(), 0, sectors.size());
        vq_lang_pictures_apply(&view, first, 8, sectors.data());
    }
    std::free(view.data);
    return 0;
}
