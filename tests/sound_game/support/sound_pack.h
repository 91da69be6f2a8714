// Builds small packs for the sound tests: a directory at byte 16 whose list
// words point at records laid after it, then the data the records name.
#pragma once

#include <cstdint>
#include <vector>

namespace sndtest
{
struct Pack {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(16 + 4 * 16, 0);

    Pack() { Put32(4, 16); }
    void Put32(size_t at, uint32_t v)
    {
        if (bytes.size() < at + 4) bytes.resize(at + 4);
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    void Put16(size_t at, uint16_t v)
    {
        if (bytes.size() < at + 2) bytes.resize(at + 2);
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    }
    size_t Add(const std::vector<uint8_t> &data)
    {
        const size_t at = bytes.size();
        bytes.insert(bytes.end(), data.begin(), data.end());
        return at;
    }
    /// List `word` of `count` records of `size` bytes, zeroed, at the end.
    size_t List(int word, uint32_t count, uint32_t size)
    {
        const size_t at = Add(std::vector<uint8_t>(size_t(count) * size, 0));
        Put32(16 + 4 * size_t(word), count << 22 | uint32_t(at));
        return at;
    }
};

/// An effect entry: "ORVO", two stream offsets and `extra` bytes of `fill`.
inline std::vector<uint8_t> Effect(uint8_t fill, size_t extra = 8)
{
    std::vector<uint8_t> e = {'O', 'R', 'V', 'O', 12, 0, 12, 0};
    e.insert(e.end(), extra, fill);
    return e;
}
} // namespace sndtest
