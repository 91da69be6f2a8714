// Movie decoder input as a movie frame might hand it over: the first byte
// picks the output mode, how the decoded words are taken out and whether the
// words also go straight to MDEC_in; the rest is the run-length buffer, given
// with its exact size. Decoding never reads past it, and DecDCTout copies
// only what was decoded.
#include "lumo/mdec.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t control = data[0];
    std::vector<uint32_t> words((size - 1) / 4);
    if (!words.empty()) std::memcpy(words.data(), data + 1, 4 * words.size());
    MDEC_reset(0);
    if (control & 0x80) {
        // The same words straight to the decoder, counting those after the command word.
        const std::vector<uint32_t> copy = words;
        MDEC_in(copy.empty() ? nullptr : copy.data(), copy.empty() ? 0 : int(copy.size() - 1));
    }
    DecDCTin(words.empty() ? nullptr : words.data(), control & 3, words.size());
    const size_t slice = 1 + ((control >> 2) & 31) * 16;
    std::vector<uint32_t> out(slice);
    for (int i = 0; i < 512 && DecDCToutSync(0) == 0; ++i)
        DecDCTout(out.data(), int(slice));
    return 0;
}
