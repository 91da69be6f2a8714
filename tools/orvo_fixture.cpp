// Assembles synthetic sound data for the sound driver's tests: music blocks,
// effect entries and sample banks with a looping square-wave sample. Writes
// bytes with its own little-endian writer; shares nothing with the driver.
//
//   orvo_fixture music  <out> <id> <reverb> <priority> <fixed> <track>=<hex bytes> ...
//   orvo_fixture effect <out> <hex bytes A | -> <hex bytes B | ->
//   orvo_fixture bank   <out> <first> <end> <destination> <pitch of semitone 0>
//
// Bank records: one per index first..end-1 (end 0 means 256), all pointing at
// the square wave (start 0, loop 0, relative), attack 0, decay 0, sustain
// level 15, sustain rate 127, release 0, pitch of semitone s = p0 x 2^(s/12).
// The sample: four ADPCM blocks, each one 28-sample period of a square wave,
// the last flagged loop end + repeat.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

struct Bytes {
    std::vector<uint8_t> data;
    void U8(uint32_t v) { data.push_back(uint8_t(v)); }
    void U16(uint32_t v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v)
    {
        U16(v);
        U16(v >> 16);
    }
    void Magic() { data.insert(data.end(), {'O', 'R', 'V', 'O'}); }
    void Zeros(size_t n) { data.insert(data.end(), n, 0); }
    void PutU16(size_t at, uint32_t v)
    {
        data[at] = uint8_t(v);
        data[at + 1] = uint8_t(v >> 8);
    }
};

bool ParseHex(const char *text, std::vector<uint8_t> *out)
{
    std::string digits;
    for (const char *p = text; *p; p++)
        if (*p != ' ' && *p != ',') digits += *p;
    if (digits.size() % 2) return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
        char *end = nullptr;
        const std::string pair = digits.substr(i, 2);
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (*end) return false;
        out->push_back(uint8_t(v));
    }
    return true;
}

uint32_t Number(const char *text)
{
    return uint32_t(std::strtoul(text, nullptr, 0));
}

int Write(const char *path, const Bytes &b)
{
    const std::string tmp = std::string(path) + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "orvo_fixture: cannot write %s\n", path);
        return 1;
    }
    const bool ok = std::fwrite(b.data.data(), 1, b.data.size(), f) == b.data.size();
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "orvo_fixture: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

int Music(int argc, char **argv)
{
    if (argc < 7) return 2;
    std::vector<std::vector<uint8_t>> streams(24);
    uint32_t mask = 0;
    for (int i = 7; i < argc; i++) {
        const char *eq = std::strchr(argv[i], '=');
        const int track = eq ? std::atoi(argv[i]) : -1;
        if (track < 0 || track > 23 || !ParseHex(eq + 1, &streams[size_t(track)])) return 2;
        mask |= 1u << track;
    }
    Bytes b;
    b.Magic();
    b.U16(Number(argv[3]));
    b.U16(0);
    b.U16(Number(argv[4]));
    b.Zeros(6);
    b.U32(mask);
    b.U32(Number(argv[5]));
    b.U32(Number(argv[6]));
    b.U32(0);
    std::vector<size_t> offset_at;
    for (int t = 0; t < 24; t++)
        if (mask & (1u << t)) {
            offset_at.push_back(b.data.size());
            b.U16(0);
        }
    size_t k = 0;
    for (int t = 0; t < 24; t++) {
        if (!(mask & (1u << t))) continue;
        b.PutU16(offset_at[k], uint32_t(b.data.size() - (offset_at[k] + 2)));
        b.data.insert(b.data.end(), streams[size_t(t)].begin(), streams[size_t(t)].end());
        k++;
    }
    return Write(argv[2], b);
}

int Effect(int argc, char **argv)
{
    if (argc != 5) return 2;
    std::vector<uint8_t> a, c;
    const bool has_a = std::strcmp(argv[3], "-") != 0, has_b = std::strcmp(argv[4], "-") != 0;
    if ((has_a && !ParseHex(argv[3], &a)) || (has_b && !ParseHex(argv[4], &c))) return 2;
    Bytes b;
    b.Magic();
    b.U16(has_a ? 0 : 0xFFFF);
    b.U16(has_b ? uint32_t(a.size()) : 0xFFFF);
    b.data.insert(b.data.end(), a.begin(), a.end());
    b.data.insert(b.data.end(), c.begin(), c.end());
    return Write(argv[2], b);
}

int Bank(int argc, char **argv)
{
    if (argc != 7) return 2;
    const uint32_t first = Number(argv[3]), end = Number(argv[4]), destination = Number(argv[5]);
    const uint32_t pitch0 = Number(argv[6]);
    const uint32_t count = (end == 0 ? 256 : end) > first ? (end == 0 ? 256 : end) - first : 0;
    const uint32_t sample_bytes = 4 * 16;
    Bytes b;
    b.Magic();
    b.Zeros(12);
    b.U32(destination);
    b.U32(sample_bytes);
    b.U32(first);
    b.U32(end);
    b.Zeros(32);
    for (uint32_t r = 0; r < count; r++) {
        b.U32(0);  // start, relative
        b.U32(0);  // loop
        b.U8(0);   // attack rate
        b.U8(0);   // decay rate
        b.U8(15);  // sustain level
        b.U8(127); // sustain rate: hold
        b.U8(0);   // release rate
        b.U8(0);
        b.U8(0);
        b.U8(0);
        for (int s = 0; s < 12; s++)
            b.U32(uint32_t(std::lround(pitch0 * std::pow(2.0, s / 12.0))));
    }
    for (int block = 0; block < 4; block++) {
        b.U8(0x04);                                         // shift 4, filter 0
        b.U8(block == 0 ? 0x04 : block == 3 ? 0x03 : 0x00); // loop start / loop end + repeat
        for (int i = 0; i < 14; i++)
            b.U8(i < 7 ? 0x77 : 0x99); // +7 x 14 samples, -7 x 14 samples
    }
    return Write(argv[2], b);
}

} // namespace

int main(int argc, char **argv)
{
    int status = 2;
    if (argc >= 2 && std::strcmp(argv[1], "music") == 0) status = Music(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "effect") == 0) status = Effect(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "bank") == 0) status = Bank(argc, argv);
    if (status == 2)
        std::fprintf(stderr,
                     "orvo_fixture: bad arguments (see the comment at the top of the source)\n");
    return status;
}
