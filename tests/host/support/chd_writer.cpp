#include "support/chd_writer.h"

#include <zstd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace vqtest
{
namespace
{

constexpr uint32_t kSector = 2352, kSub = 96, kFrame = kSector + kSub, kFramesPerHunk = 8;
constexpr uint32_t kHunk = kFrame * kFramesPerHunk;
constexpr uint32_t kHeader = 124, kMetaHeader = 16;

uint32_t Tag(const std::string &four)
{
    return uint32_t(uint8_t(four[0])) << 24 | uint32_t(uint8_t(four[1])) << 16 |
           uint32_t(uint8_t(four[2])) << 8 | uint8_t(four[3]);
}

void PutBig(std::vector<uint8_t> &out, size_t at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + size_t(i)] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

// CRC-16/CCITT-FALSE, bit by bit.
uint16_t Crc16(const uint8_t *data, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

struct BitWriter {
    std::vector<uint8_t> bytes;
    size_t bits = 0;
    void Put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            if (bits % 8 == 0) bytes.push_back(0);
            if ((value >> i) & 1u) bytes.back() |= uint8_t(0x80u >> (bits % 8));
            ++bits;
        }
    }
};

bool Zstd(const uint8_t *data, size_t length, std::vector<uint8_t> *out)
{
    std::vector<uint8_t> packed(ZSTD_compressBound(length));
    const size_t n = ZSTD_compress(packed.data(), packed.size(), data, length, 3);
    if (ZSTD_isError(n)) return false;
    out->insert(out->end(), packed.begin(), packed.begin() + long(n));
    return true;
}

} // namespace

std::string WriteZstdChd(const std::string &bin, const std::string &codec,
                         const std::string &out_path)
{
    if (codec != "zstd" && codec != "cdzs") return "unknown codec " + codec;
    if (bin.empty() || bin.size() % kSector != 0) return "not a whole number of raw sectors";
    const uint32_t frames = uint32_t(bin.size() / kSector);
    const uint32_t hunks = (frames + kFramesPerHunk - 1) / kFramesPerHunk;

    std::vector<uint8_t> file(kHeader, 0);
    const char *magic = "MComprHD";
    for (int i = 0; i < 8; ++i)
        file[size_t(i)] = uint8_t(magic[i]);
    PutBig(file, 8, kHeader, 4);
    PutBig(file, 12, 5, 4);
    PutBig(file, 16, Tag(codec), 4);
    PutBig(file, 32, uint64_t(hunks) * kHunk, 8);
    PutBig(file, 48, kHeader, 8); // metadata right after the header
    PutBig(file, 56, kHunk, 4);
    PutBig(file, 60, kFrame, 4);

    char text[160];
    const int text_len =
        std::snprintf(text, sizeof text,
                      "TRACK:1 TYPE:MODE2_RAW SUBTYPE:NONE FRAMES:%u PREGAP:0 PGTYPE:MODE1 "
                      "PGSUB:RW POSTGAP:0",
                      frames);
    const uint32_t meta_len = uint32_t(text_len) + 1;
    file.resize(kHeader + kMetaHeader + meta_len, 0);
    PutBig(file, kHeader, Tag("CHT2"), 4);
    file[kHeader + 4] = 0x01; // part of the checksum
    PutBig(file, kHeader + 5, meta_len, 3);
    PutBig(file, kHeader + 8, 0, 8); // last entry
    for (uint32_t i = 0; i + 1 < meta_len; ++i)
        file[kHeader + kMetaHeader + i] = uint8_t(text[i]);

    // Hunks: every frame is its sector followed by 96 zero subchannel bytes.
    const uint64_t first_hunk = file.size();
    std::vector<uint32_t> lengths;
    std::vector<uint16_t> crcs;
    for (uint32_t h = 0; h < hunks; ++h) {
        std::vector<uint8_t> raw(kHunk, 0);
        for (uint32_t f = 0; f < kFramesPerHunk; ++f) {
            const size_t frame = size_t(h) * kFramesPerHunk + f;
            if (frame < frames)
                for (uint32_t i = 0; i < kSector; ++i)
                    raw[f * kFrame + i] = uint8_t(bin[frame * kSector + i]);
        }
        std::vector<uint8_t> packed;
        bool ok;
        if (codec == "zstd") {
            ok = Zstd(raw.data(), raw.size(), &packed);
        } else {
            // No sector gets its sync and error codes rebuilt: the bitmap stays 0.
            std::vector<uint8_t> sectors, subcode;
            for (uint32_t f = 0; f < kFramesPerHunk; ++f) {
                sectors.insert(sectors.end(), raw.begin() + f * kFrame,
                               raw.begin() + f * kFrame + kSector);
                subcode.insert(subcode.end(), raw.begin() + f * kFrame + kSector,
                               raw.begin() + (f + 1) * kFrame);
            }
            packed.assign(1 + 2, 0);
            ok = Zstd(sectors.data(), sectors.size(), &packed);
            const size_t base = packed.size() - 3;
            PutBig(packed, 1, base, 2);
            ok = ok && Zstd(subcode.data(), subcode.size(), &packed);
        }
        if (!ok || packed.size() >= kHunk) return "hunk does not compress";
        lengths.push_back(uint32_t(packed.size()));
        crcs.push_back(Crc16(raw.data(), raw.size()));
        file.insert(file.end(), packed.begin(), packed.end());
    }

    // Map: a flat 4-bit code for the 16 kinds (every hunk is kind 0, codec 0),
    // then each hunk's compressed length and checksum.
    int length_bits = 1;
    for (uint32_t n : lengths)
        while ((n >> length_bits) != 0)
            ++length_bits;
    BitWriter map;
    for (int code = 0; code < 16; ++code)
        map.Put(4, 4);
    for (uint32_t h = 0; h < hunks; ++h)
        map.Put(0, 4);
    std::vector<uint8_t> entries;
    uint64_t offset = first_hunk;
    for (uint32_t h = 0; h < hunks; ++h) {
        map.Put(lengths[h], length_bits);
        map.Put(crcs[h], 16);
        const uint8_t entry[12] = {0,
                                   uint8_t(lengths[h] >> 16),
                                   uint8_t(lengths[h] >> 8),
                                   uint8_t(lengths[h]),
                                   uint8_t(offset >> 40),
                                   uint8_t(offset >> 32),
                                   uint8_t(offset >> 24),
                                   uint8_t(offset >> 16),
                                   uint8_t(offset >> 8),
                                   uint8_t(offset),
                                   uint8_t(crcs[h] >> 8),
                                   uint8_t(crcs[h])};
        entries.insert(entries.end(), entry, entry + 12);
        offset += lengths[h];
    }
    const uint64_t map_offset = file.size();
    PutBig(file, 40, map_offset, 8);
    file.resize(map_offset + 16, 0);
    PutBig(file, map_offset, map.bytes.size(), 4);
    PutBig(file, map_offset + 4, first_hunk, 6);
    PutBig(file, map_offset + 10, Crc16(entries.data(), entries.size()), 2);
    file[map_offset + 12] = uint8_t(length_bits);
    file.insert(file.end(), map.bytes.begin(), map.bytes.end());

    FILE *out = std::fopen(out_path.c_str(), "wb");
    if (!out) return "cannot create " + out_path;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !written) return "cannot write " + out_path;
    return "";
}

} // namespace vqtest
