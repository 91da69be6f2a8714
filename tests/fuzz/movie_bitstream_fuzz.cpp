// Movie frame bitstreams of any bytes, given with their exact size: the first
// byte picks the output limit per call (0: none), the rest is the bitstream.
// The decoder reads nothing past the bitstream, writes nothing past the
// output its size word names, and a stopped frame resumes to an end.
#include "game/title/movie_decode.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(MOVIE_CODE_TABLE_BYTES);
        MdecDiag_ExpandDecoderTable(t.data());
        return t;
    }();
    if (size < 1) return 0;
    const std::vector<uint8_t> bits(data + 1, data + size);
    const size_t words = bits.size() >= 2 ? size_t(bits[0] | bits[1] << 8) : 0;
    std::vector<uint16_t> out(2 + 2 * words);
    DecDCTvlcSize2(data[0]);
    int r = DecDCTvlc2(bits.data(), out.data(), table.data(), bits.size());
    for (int calls = 0; r == 1 && calls < 100000; ++calls)
        r = DecDCTvlc2(nullptr, nullptr, table.data(), 0);
    DecDCTvlcSize2(0);
    return 0;
}
