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

} // namespace vqtest
