// A small CHD v5 writer for the codecs chdman here cannot make (zstd, cdzs):
// one track of raw Mode 2 frames, a compressed hunk map with a flat code and
// no subchannel data. Written from the file format, not from the reader.
#pragma once

#include <string>

namespace vqtest
{

/// Writes `bin` (raw 2352-byte sectors) as a CHD whose hunks use `codec`
/// ("zstd" or "cdzs"), 8 frames a hunk. Empty on success, else the reason.
std::string WriteZstdChd(const std::string &bin, const std::string &codec,
                         const std::string &out_path);

} // namespace vqtest
