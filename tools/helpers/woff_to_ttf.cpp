// Turns a WOFF 1.0 font into the TrueType file it wraps and writes it as a C++
// source holding one byte array, so the program carries its font and needs no
// font file at run time.
//   woff_to_ttf IN.woff OUT.cpp SYMBOL [OUT.ttf]
// Exit status 0 written, 1 refused (one line on stderr says why), 2 usage.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

uint32_t Be32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t Be16(const uint8_t *p)
{
    return uint16_t(p[0] << 8 | p[1]);
}
void Put32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}
void Put16(std::vector<uint8_t> &out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

bool Fail(std::string *error, const char *text)
{
    *error = text;
    return false;
}

} // namespace

/// Decodes the WOFF bytes into `out`. False with a sentence in `error`.
bool WoffToSfnt(const std::vector<uint8_t> &woff, std::vector<uint8_t> *out, std::string *error)
{
    const size_t kHeader = 44, kEntry = 20;
    if (woff.size() < kHeader) return Fail(error, "file shorter than a WOFF header");
    const uint8_t *w = woff.data();
    if (std::memcmp(w, "wOFF", 4) != 0) return Fail(error, "not a WOFF 1.0 file");
    if (Be32(w + 8) != woff.size()) return Fail(error, "WOFF length field differs from file size");
    const uint32_t count = Be16(w + 12);
    if (count == 0 || count > 4096) return Fail(error, "bad table count");
    if (kHeader + size_t(count) * kEntry > woff.size()) return Fail(error, "table directory cut");

    // Offset table and table records, then each table padded to 4 bytes.
    size_t position = 12 + 16 * size_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t length = Be32(w + kHeader + i * kEntry + 12);
        if (length > (64u << 20)) return Fail(error, "table larger than 64 MiB");
        position += (size_t(length) + 3) & ~size_t(3);
    }
    out->assign(position, 0);
    std::vector<uint8_t> &sfnt = *out;
    Put32(sfnt, 0, Be32(w + 4));
    Put16(sfnt, 4, uint16_t(count));
    uint16_t power = 1, log2 = 0;
    while (power * 2u <= count) {
        power = uint16_t(power * 2);
        ++log2;
    }
    Put16(sfnt, 6, uint16_t(power * 16));
    Put16(sfnt, 8, log2);
    Put16(sfnt, 10, uint16_t(count * 16 - power * 16));

    position = 12 + 16 * size_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *entry = w + kHeader + i * kEntry;
        const uint32_t offset = Be32(entry + 4), packed = Be32(entry + 8),
                       length = Be32(entry + 12);
        if (uint64_t(offset) + packed > woff.size()) return Fail(error, "table data past the end");
        if (packed > length) return Fail(error, "compressed table longer than its original");
        if (packed == length) {
            if (length) std::memcpy(&sfnt[position], w + offset, length);
        } else {
            uLongf got = length;
            if (uncompress(&sfnt[position], &got, w + offset, packed) != Z_OK || got != length)
                return Fail(error, "a table does not inflate to its stated length");
        }
        const size_t record = 12 + 16 * size_t(i);
        std::memcpy(&sfnt[record], entry, 4);
        Put32(sfnt, record + 4, Be32(entry + 16));
        Put32(sfnt, record + 8, uint32_t(position));
        Put32(sfnt, record + 12, length);
        position += (size_t(length) + 3) & ~size_t(3);
    }
    return true;
}

#ifndef WOFF_TO_TTF_NO_MAIN
int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: woff_to_ttf IN.woff OUT.cpp SYMBOL [OUT.ttf]\n");
        return 2;
    }
    FILE *in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "woff_to_ttf: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> woff;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        woff.insert(woff.end(), chunk, chunk + got);
    std::fclose(in);

    std::vector<uint8_t> sfnt;
    std::string error;
    if (!WoffToSfnt(woff, &sfnt, &error)) {
        std::fprintf(stderr, "woff_to_ttf: %s: %s\n", argv[1], error.c_str());
        return 1;
    }

    // Write through a temporary sibling so a failed run leaves no half source.
    const std::string target = argv[2], temporary = target + ".tmp";
    FILE *out = std::fopen(temporary.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "woff_to_ttf: cannot write %s\n", temporary.c_str());
        return 1;
    }
    std::fprintf(out, "// Generated from %s; do not edit.\n", "IBMPlexSans-Regular.woff");
    std::fprintf(out, "extern const unsigned char %s[];\nextern const unsigned int %s_len;\n",
                 argv[3], argv[3]);
    std::fprintf(out, "const unsigned int %s_len = %zu;\n", argv[3], sfnt.size());
    std::fprintf(out, "const unsigned char %s[] = {\n", argv[3]);
    for (size_t i = 0; i < sfnt.size(); ++i)
        std::fprintf(out, "%u,%s", sfnt[i], i % 24 == 23 ? "\n" : "");
    std::fprintf(out, "\n};\n");
    const bool written = std::fclose(out) == 0;
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "woff_to_ttf: cannot write %s\n", target.c_str());
        return 1;
    }
    if (argc == 5) {
        FILE *ttf = std::fopen(argv[4], "wb");
        if (!ttf || std::fwrite(sfnt.data(), 1, sfnt.size(), ttf) != sfnt.size()) {
            if (ttf) std::fclose(ttf);
            std::fprintf(stderr, "woff_to_ttf: cannot write %s\n", argv[4]);
            return 1;
        }
        std::fclose(ttf);
    }
    return 0;
}
#endif
