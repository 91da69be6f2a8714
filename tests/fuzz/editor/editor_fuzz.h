// Shared by the save editor's fuzz targets: a broken invariant aborts with
// its reason (libFuzzer then keeps the input), inputs are cut or padded to
// the fixed sizes the editor reads, and targets that go through files get a
// private scratch folder (on the RAM disk when there is one).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <vq/checksum.h>
#include <vq/mod_save_format.h>
#include <vq/save_file.h>

namespace vqfuzz
{

inline void Require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

/// Whether this input is one of the `share` (1 in share) that also take the
/// slow round trips (JSON, files): picked by a hash of the input, so a kept
/// input always takes the same path.
inline bool Sampled(const uint8_t *data, size_t size, uint32_t share)
{
#ifdef VQ_FUZZ_REPLAY
    return true; // a replay of the seeds and kept inputs takes every path
#endif
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash % share == 0;
}

/// Reports where two byte strings first differ (for the invariant's message).
inline bool Same(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    if (a == b) return true;
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    std::fprintf(stderr, "first difference at 0x%zX (%zu and %zu bytes): %02X / %02X\n", i,
                 a.size(), b.size(), i < a.size() ? a[i] : 0, i < b.size() ? b[i] : 0);
    return false;
}

/// The input cut or zero-padded to `length` bytes.
inline std::vector<uint8_t> Fixed(const uint8_t *data, size_t size, size_t length)
{
    std::vector<uint8_t> out(data, data + std::min(size, length));
    out.resize(length, 0);
    return out;
}

/// An empty folder of this process, removed when the process ends.
inline const std::filesystem::path &Scratch()
{
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::filesystem::path d = base / ("vq-fuzz-editor-" + std::to_string(::getpid()));
        std::filesystem::remove_all(d, ec);
        std::filesystem::create_directories(d, ec);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Scratch(), ignored);
        });
        return d;
    }();
    return dir;
}

/// Writes bytes to a file of the scratch folder and returns its path.
inline std::filesystem::path ScratchFile(const std::string &name, const std::vector<uint8_t> &bytes)
{
    const std::filesystem::path path = Scratch() / name;
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

/// A card save with the "SC" header, nothing equipped and an empty record
/// container in its tail (so records can be written into it).
inline std::vector<uint8_t> SaveWithEmptyContainer()
{
    namespace ms = vq::modsave;
    std::vector<uint8_t> save(vq::save::kSize, 0);
    save[0] = 'S';
    save[1] = 'C';
    save[2] = 0x11;
    save[3] = 0x01;
    save[vq::save::kEquippedWeapon] = save[vq::save::kEquippedArmor] = 0xFF;
    uint8_t *tail = save.data() + vq::save::kTail;
    std::copy(ms::kTailMagic, ms::kTailMagic + 4, tail);
    tail[ms::kTailFormatAt] = ms::kTailFormat;
    ms::WriteU16(tail + ms::kTailUsedAt, ms::kTailHeaderSize);
    ms::WriteU32(tail + ms::kTailWindowCrcAt, ms::Crc32(tail + ms::kWindowOffset, ms::kWindowSize));
    ms::WriteU16(tail + ms::kTailWriterApiAt, ms::kTailWriterApi);
    ms::WriteU16(tail + ms::kTailSaveWriterAt, ms::kTailSaveWriter);
    ms::WriteU32(tail + ms::kTailHeaderCrcAt, ms::Crc32(tail, ms::kTailHeaderSize));
    ms::WriteU32(save.data() + vq::save::kCrcWord, vq::save::SaveCrc16(save.data()));
    return save;
}

} // namespace vqfuzz
