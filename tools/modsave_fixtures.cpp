// Writes the shared fixture set of the mods' save data into a folder: record
// tails (VQMC and legacy), a card save with its companion file (VQEX) and
// quick-save checkpoints (VQCP). Both the game's tests and the save editor's
// tests read them. Independent of the code under test: its own CRC-32,
// FNV-1a and byte layout.
//   modsave_fixtures <folder>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Builds each fixture in memory from the inside out and writes it with save: records go into a
// tail, the tail into a card, and the card, with or without a companion, into a checkpoint. A
// companion must be finished before the card that refers to it, because link_record stores its
// size and checksum. Checksums that cover their own field are computed while that field is still
// zero and stored last, so a field set later would break them. crc32 can run over split data:
// passing an earlier result as crc continues it, since the inversion on entry undoes the one on
// exit.
static uint32_t crc32(const uint8_t *p, size_t n, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The XOR comes before the multiply, which is what makes it FNV-1a; an empty string gives the
// start value 2166136261. The cast keeps characters above 0x7F from being sign-extended.
static uint32_t fnv(const char *s)
{
    uint32_t h = 2166136261u;
    for (; *s; s++)
        h = (h ^ (uint8_t)*s) * 16777619u;
    return h;
}

// Low byte first, and bits above 16 are dropped: 0x12345 is stored as 45 23.
static void put16(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
static void put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

// One record to be packed by tail_of. With bad_crc set, its stored checksum is off by one bit
// while the data stays intact.
struct Rec {
    uint32_t id;
    uint16_t version;
    Bytes data;
    bool bad_crc;
};

// Bytes step by 7 from the seed and wrap at 256, so seed 1 gives 1, 8, 15. Different seeds make
// records of equal size distinguishable.
static Bytes pattern(size_t n, int seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = (uint8_t)(i * 7 + (size_t)seed);
    return b;
}

// An 880-byte tail: the 744-byte container split around the legacy window.
static Bytes tail_of(const std::vector<Rec> &recs, const Bytes &window, bool bad_header,
                     uint8_t format = 1)
{
    // The container has a 20-byte header and each record adds 12 bytes plus its data, so a single
    // record can hold at most 744 - 20 - 12 = 712 bytes. Callers must stay within that total and
    // pass a window of 136 bytes.
    uint8_t c[744] = {};
    memcpy(c, "VQMC", 4);
    c[4] = format;
    size_t off = 20;
    for (const Rec &r : recs) {
        put32(c + off, r.id);
        put16(c + off + 4, r.version);
        put16(c + off + 6, (uint32_t)r.data.size());
        memcpy(c + off + 12, r.data.data(), r.data.size());
        // The record's checksum covers its first 8 bytes and then the data, leaving out the
        // checksum field between them.
        uint32_t crc = crc32(c + off, 8);
        crc = crc32(r.data.data(), r.data.size(), crc);
        put32(c + off + 8, r.bad_crc ? crc ^ 1u : crc);
        off += 12 + r.data.size();
    }
    // The used length includes the header: two records of 16 and 40 bytes give 20 + 28 + 52 = 100.
    put16(c + 6, (uint32_t)off);
    put32(c + 12, crc32(window.data(), 136));
    put16(c + 16, 1);
    put16(c + 18, 1);
    // Covers the used bytes only, with bytes 8 to 11 still zero; every other header field has to
    // be in place by now.
    uint32_t h = crc32(c, off);
    put32(c + 8, bad_header ? h ^ 0x80u : h);
    Bytes t(880);
    // 512 container bytes, 136 of window, then the remaining 232 from container offset 512,
    // together 880.
    memcpy(t.data(), c, 512);
    memcpy(t.data() + 512, window.data(), 136);
    memcpy(t.data() + 648, c + 512, 232);
    return t;
}

// A 96-byte header, one 64-byte entry per section, then the section data in the same order.
// Sections of 100 and 60 bytes start at 224 and 324 and give a file of 384.
static Bytes companion(const char *base, uint32_t generation, uint32_t previous,
                       const std::vector<std::pair<std::string, Bytes>> &sections)
{
    size_t count = sections.size();
    size_t len = 96 + 64 * count;
    for (auto &s : sections)
        len += s.second.size();
    Bytes f(len);
    memcpy(f.data(), "VQEX", 4);
    put16(&f[4], 1);
    put16(&f[6], 96);
    put32(&f[8], generation);
    put32(&f[12], (uint32_t)len);
    put16(&f[16], (uint32_t)count);
    snprintf((char *)&f[20], 64, "%s", base);
    put32(&f[84], previous);
    size_t off = 96 + 64 * count;
    for (size_t i = 0; i < count; i++) {
        uint8_t *e = &f[96 + 64 * i];
        // Cuts a name to 47 characters and its terminator, so it cannot run into the fields at 48.
        snprintf((char *)e, 48, "%s", sections[i].first.c_str());
        put16(e + 48, 1);
        put16(e + 50, 1);
        put32(e + 52, (uint32_t)off);
        put32(e + 56, (uint32_t)sections[i].second.size());
        put32(e + 60, crc32(sections[i].second.data(), sections[i].second.size()));
        memcpy(&f[off], sections[i].second.data(), sections[i].second.size());
        off += sections[i].second.size();
    }
    put32(&f[88], crc32(f.data(), len));
    return f;
}

// Ties a card to one exact companion file: the checksum here covers the finished file, including
// the checksum stored inside it. The count is the caller's to match with the number of sections.
static Bytes link_record(uint32_t generation, const Bytes &comp, uint8_t count)
{
    Bytes l(20);
    put32(&l[0], 257);
    put32(&l[4], generation);
    put32(&l[8], (uint32_t)comp.size());
    put32(&l[12], crc32(comp.data(), comp.size()));
    l[16] = count;
    return l;
}

// A card save with the given tail and its checksum word.
static Bytes card_with(const Bytes &tail)
{
    Bytes card(8192);
    card[0] = 'S';
    card[1] = 'C';
    // Runtime state: nothing equipped (weapon and armor slots -1).
    card[0x100 + 64] = card[0x100 + 66] = 0xFF;
    // The tail fills the card to its end: 7312 + 880 = 8192.
    memcpy(&card[7312], tail.data(), 880);
    uint32_t crc = 0xFFFF;
    for (size_t i = 0; i < 8192; i++) {
        // A 16-bit CRC taken from the high bit down, with the four bytes of its own word counted
        // as zero. The result is inverted and stored as 32 bits with the upper half clear.
        crc ^= (uint32_t)((i >= 7308 && i < 7312) ? 0 : card[i]) << 8;
        for (int k = 0; k < 8; k++)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    put32(&card[7308], ~crc & 0xFFFF);
    return card;
}

static Bytes checkpoint(const Bytes &card, const Bytes &comp)
{
    Bytes f(32 + 8192 + comp.size());
    memcpy(f.data(), "VQCP", 4);
    put32(&f[4], 1);
    put32(&f[8], 8192);
    put32(&f[12], (uint32_t)comp.size());
    put32(&f[16], 0x56515531u);
    memcpy(&f[32], card.data(), 8192);
    // The companion starts at 32 + 8192 = 8224. Without one the file ends there, so indexing that
    // byte would be out of range.
    if (!comp.empty()) memcpy(&f[8224], comp.data(), comp.size());
    put32(&f[20], crc32(f.data(), f.size()));
    return f;
}

static bool save(const std::string &dir, const char *name, const Bytes &b)
{
    std::string path = dir + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    // The file is closed even after a short write, and a failed close counts as failure because
    // buffered bytes may be lost then.
    return fclose(f) == 0 && ok;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: modsave_fixtures <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Bytes window(136, 0);
    const uint32_t a = fnv("test.alpha"), b = fnv("test.beta");
    // Each save runs whatever the earlier results were, so one failure does not stop the other
    // files; the folder must already exist.
    bool ok = true;

    // One 712-byte record: used length 744, crossing container offset 512.
    ok &= save(dir, "tail_712_record.bin",
               tail_of({{fnv("test.big"), 1, pattern(712, 3), false}}, window, false));
    ok &= save(
        dir, "tail_two_records.bin",
        tail_of({{a, 1, pattern(16, 1), false}, {b, 2, pattern(40, 2), false}}, window, false));
    ok &=
        save(dir, "tail_header_crc_bad.bin",
             tail_of({{a, 1, pattern(16, 1), false}, {b, 2, pattern(40, 2), false}}, window, true));
    // Unlike the fixture before it, the second record's checksum is wrong too, so only the first
    // record still checks out.
    ok &=
        save(dir, "tail_header_crc_bad_record_bad.bin",
             tail_of({{a, 1, pattern(16, 1), false}, {b, 2, pattern(40, 2), true}}, window, true));
    // Both records are valid and share an id, and the seeds 1 and 9 show which of them a reader
    // kept.
    ok &= save(
        dir, "tail_duplicate_id.bin",
        tail_of({{a, 1, pattern(16, 1), false}, {a, 1, pattern(16, 9), false}}, window, false));
    ok &= save(dir, "tail_zero.bin", Bytes(880, 0));
    // The format byte goes in before the header checksum is taken, so only the format differs from
    // a good tail.
    ok &= save(dir, "tail_format2.bin", tail_of({{a, 1, pattern(16, 1), false}}, window, false, 2));
    // Stored versions against a build that registers every test.* record as
    // version 2 of 16 bytes; other.kept belongs to no mod of that build.
    Bytes bad = pattern(16, 4);
    bad[15] = 0xFF; // fails the record's check
    ok &= save(dir, "tail_versions.bin",
               tail_of({{fnv("test.same"), 2, pattern(16, 1), false},
                        {fnv("test.old"), 1, pattern(16, 2), false},
                        {fnv("test.newer"), 3, pattern(24, 3), false},
                        {fnv("test.len"), 2, pattern(8, 5), false},
                        {fnv("test.bad"), 2, bad, false},
                        {fnv("other.kept"), 7, pattern(30, 6), false}},
                       window, false));
    // Has no VQMC container at all: one mark at the start of the tail and one at 512, where the
    // window begins.
    Bytes legacy(880, 0);
    memcpy(&legacy[0], "VQLT", 4);
    memcpy(&legacy[512], "PKEY", 4);
    ok &= save(dir, "tail_legacy.bin", legacy);

    // A card save of the folder "cards" with its companion generation 1.
    const Bytes comp = companion("BASLUS-TEST", 1, 0,
                                 {{"test/notes", pattern(100, 5)}, {"test/zeta", pattern(60, 6)}});
    Bytes link = link_record(1, comp, 2);
    const Bytes linked = tail_of({{fnv("vq_host.extlink"), 1, link, false}}, window, false);
    ok &= save(dir, "BASLUS-TEST", card_with(linked));
    ok &= save(dir, "BASLUS-TEST.00000001.vqx", comp);

    // Checkpoints: without a companion (8224 bytes) and with 3000 bytes (11224).
    ok &= save(dir, "checkpoint_plain.vqc", checkpoint(card_with(Bytes(880, 0)), Bytes()));
    // 96 + 64 + 2840 = 3000 bytes, which brings the checkpoint to 8224 + 3000 = 11224.
    const Bytes big = companion("VEDEZO-04913VQQUICKS", 1, 0, {{"test/big", pattern(2840, 7)}});
    const Bytes big_tail =
        tail_of({{fnv("vq_host.extlink"), 1, link_record(1, big, 1), false}}, window, false);
    ok &= save(dir, "checkpoint_companion.vqc", checkpoint(card_with(big_tail), big));
    ok &= save(dir, "quicksave_legacy.mcd", card_with(Bytes(880, 0)));

    if (!ok) {
        fprintf(stderr, "modsave_fixtures: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
