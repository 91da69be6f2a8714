// The CHD reader's LZMA decoder on its own: the first two bytes give the size
// of the hunk to fill (up to 24 KiB), the rest is the raw stream.
#include "host/disc/chd/chd_internal.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ChdLzma *s_lzma = chd_lzma_new();
    if (size < 2 || !s_lzma) return 0;
    const size_t wanted = (size_t(data[0]) | size_t(data[1]) << 8) % (24 * 1024 + 1);
    std::vector<uint8_t> out(wanted);
    chd_lzma_decode(s_lzma, data + 2, size - 2, out.data(), out.size());
    return 0;
}
