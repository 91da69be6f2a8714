// Resident data packs laid out by hand for tests: a 48-byte directory of
// section offsets, then the sections. A text section is a directory of four
// table offsets, then the tables, each a u16 count and u16 offsets from the
// table's start; every text ends with the game text's 0xFF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vqtest
{

inline void PutU32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

class ResidentPackBytes
{
  public:
    /// Appends section k (1-11) and points the directory at it; the record
    /// sections 1-8 start on 4 bytes.
    void Section(int k, const std::vector<uint8_t> &bytes)
    {
        if (k <= 8) bytes_.resize((bytes_.size() + 3) & ~size_t(3));
        PutU32(bytes_, size_t(4 * k), uint32_t(bytes_.size()));
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    const std::vector<uint8_t> &bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(48, 0);
};

/// Text tables 1-4, each a list of texts (bytes without the end byte).
using ResidentTextTables = std::array<std::vector<std::string>, 4>;

inline std::vector<uint8_t> ResidentTextSection(const ResidentTextTables &tables)
{
    std::vector<uint8_t> text(20, 0);
    for (size_t t = 1; t <= 4; ++t) {
        const std::vector<std::string> &texts = tables[t - 1];
        PutU32(text, 4 * t, uint32_t(text.size()));
        const size_t start = text.size();
        const size_t count = texts.size();
        text.resize(start + 2 + 2 * count);
        text[start] = uint8_t(count);
        text[start + 1] = uint8_t(count >> 8);
        for (size_t i = 0; i < count; ++i) {
            const size_t at = text.size() - start;
            text[start + 2 + 2 * i] = uint8_t(at);
            text[start + 3 + 2 * i] = uint8_t(at >> 8);
            text.insert(text.end(), texts[i].begin(), texts[i].end());
            text.push_back(0xFF);
        }
    }
    return text;
}

/// Section 2, glyph descriptors 0..count-1, known by construction: descriptor
/// n has u = n, v = 2n (8 bits), CLUT 1000 + n, w = 8 + n % 5, h = 6 + n % 3
/// and colour mode n % 4.
inline std::vector<uint8_t> ResidentGlyphSection(int count)
{
    std::vector<uint8_t> descriptors(8 * size_t(count > 0 ? count : 0));
    for (size_t n = 0; n < descriptors.size() / 8; ++n) {
        uint8_t *p = &descriptors[8 * n];
        const size_t clut = 1000 + n;
        p[0] = uint8_t(n), p[1] = uint8_t(2 * n);
        p[2] = uint8_t(clut), p[3] = uint8_t(clut >> 8);
        p[4] = uint8_t(8 + n % 5), p[5] = uint8_t(6 + n % 3), p[6] = uint8_t(n % 4), p[7] = 0;
    }
    return descriptors;
}

/// Section 10, the menu font's 441 metrics bytes: cell c has left offset
/// c % 3 and ink width 5 + c % 4.
inline std::vector<uint8_t> ResidentMetricsSection()
{
    std::vector<uint8_t> metrics(441);
    for (size_t c = 0; c < metrics.size(); ++c)
        metrics[c] = uint8_t(c % 3 | (5 + c % 4) << 4);
    return metrics;
}

} // namespace vqtest
