// The miniz calls of the zip layer against archives made by Python's
// zipfile, and the PNG writer read back by stb_image.
#include "support/fixtures.h"
#include "support/loopback_server.h" // BuildPack

#include <gtest/gtest.h>
#include <miniz.h>
#include <stb_image.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Checks that miniz reads zip archives through a caller's callback, and that PNGs from its writer
// decode to the same pixels. Zip loads a whole file into a string and opens a reader on it. miniz
// then fetches what it needs through ReadAt, which shortens a request that runs over the end and
// returns 0 for an offset past it. Stat and Extract look an entry up by exact name, then query or
// unpack it. The PNG test needs no archive.
size_t ReadAt(void *opaque, mz_uint64 offset, void *buffer, size_t n)
{
    const std::string *bytes = static_cast<const std::string *>(opaque);
    if (offset > bytes->size()) return 0;
    const size_t take = std::min<size_t>(n, bytes->size() - size_t(offset));
    std::memcpy(buffer, bytes->data() + offset, take);
    return take;
}

// The reader holds the address of bytes, so an object has to stay where it was built; the tests
// keep each one as a local variable.
struct Zip {
    explicit Zip(const std::string &path) : bytes(vqtest::ReadFile(path))
    {
        // miniz expects a zeroed struct, with the read callback and its opaque pointer set before
        // the init call, which already reads the archive's directory through them.
        std::memset(&zip, 0, sizeof zip);
        zip.m_pRead = ReadAt;
        zip.m_pIO_opaque = &bytes;
        opened = mz_zip_reader_init(&zip, bytes.size(), 0);
    }
    ~Zip()
    {
        // Only a reader that opened has state to release.
        if (opened) mz_zip_reader_end(&zip);
    }
    mz_zip_archive_file_stat Stat(const char *name)
    {
        mz_zip_archive_file_stat st;
        // Zeroed so that a missing name, which also records a test failure, yields a size of 0
        // rather than stack garbage.
        std::memset(&st, 0, sizeof st);
        const int at = mz_zip_reader_locate_file(&zip, name, nullptr, MZ_ZIP_FLAG_CASE_SENSITIVE);
        EXPECT_GE(at, 0) << name;
        if (at >= 0) {
            EXPECT_TRUE(mz_zip_reader_file_stat(&zip, mz_uint(at), &st));
        }
        return st;
    }
    bool Extract(const char *name)
    {
        const int at = mz_zip_reader_locate_file(&zip, name, nullptr, MZ_ZIP_FLAG_CASE_SENSITIVE);
        // For a missing name Stat records the failure, and the check on `at` below then skips the
        // extraction.
        const mz_zip_archive_file_stat st = Stat(name);
        std::string out(size_t(st.m_uncomp_size), '\0');
        return at >= 0 &&
               mz_zip_reader_extract_to_mem(&zip, mz_uint(at), out.data(), out.size(), 0);
    }
    std::string bytes;
    mz_zip_archive zip;
    mz_bool opened = 0;
};

TEST(MinizLayer, ReadsEntriesAndTheirFlags)
{
    // Every variant from one run of the pack builder.
    const std::string dir = vqtest::NewTempDir("zip");
    std::vector<std::pair<std::string, std::string>> packs;
    // The order matters: the tests below pick the archives by index, 0 for valid up to 4 for
    // inflate-past.
    for (const char *variant : {"valid", "symlink", "folder-entry", "encrypted", "inflate-past"})
        packs.push_back({dir + "/" + variant + ".zip", std::string("--variant ") + variant});
    for (const std::string &line : vqtest::BuildPacks(packs))
        ASSERT_NE(line, "");
    Zip valid(packs[0].first);
    ASSERT_TRUE(valid.opened);
    EXPECT_EQ(mz_zip_reader_get_num_files(&valid.zip), 6u);
    // With the case flag the upper-case name is not found; without it the same name matches entry
    // 0.
    EXPECT_EQ(
        mz_zip_reader_locate_file(&valid.zip, "MANIFEST.JSON", nullptr, MZ_ZIP_FLAG_CASE_SENSITIVE),
        -1);
    EXPECT_EQ(mz_zip_reader_locate_file(&valid.zip, "MANIFEST.JSON", nullptr, 0), 0);
    const mz_zip_archive_file_stat wide = valid.Stat("0123456789abcdef-wide.bin");
    EXPECT_EQ(wide.m_uncomp_size, 48u);
    EXPECT_EQ(wide.m_method, 8);
    EXPECT_TRUE(wide.m_is_supported);
    EXPECT_FALSE(wide.m_is_directory);
    // The upper 16 bits of the external attributes hold the Unix mode: 0100644 is a regular file,
    // 0120777 below a symbolic link.
    EXPECT_EQ(wide.m_external_attr >> 16, 0100644u);
    EXPECT_TRUE(valid.Extract("0123456789abcdef-wide.bin"));

    Zip symlink(packs[1].first), folder(packs[2].first), encrypted(packs[3].first),
        past(packs[4].first);
    EXPECT_EQ(symlink.Stat("0123456789abcdef-wide.bin").m_external_attr >> 16, 0120777u);
    EXPECT_TRUE(folder.Stat("0123456789abcdef-wide.bin").m_is_directory);
    const mz_zip_archive_file_stat locked = encrypted.Stat("0123456789abcdef-wide.bin");
    EXPECT_TRUE(locked.m_is_encrypted);
    EXPECT_FALSE(locked.m_is_supported);
    EXPECT_FALSE(encrypted.Extract("0123456789abcdef-wide.bin"));
    // Data that inflates past its declared size is refused.
    EXPECT_EQ(past.Stat("0123456789abcdef-wide.bin").m_uncomp_size, 47u);
    // Extract sizes its buffer from the declared 47 bytes, so the extra data has nowhere to go and
    // the call must fail.
    EXPECT_FALSE(past.Extract("0123456789abcdef-wide.bin"));

    mz_zip_archive none;
    std::memset(&none, 0, sizeof none);
    std::string junk = "not a zip at all";
    none.m_pRead = ReadAt;
    none.m_pIO_opaque = &junk;
    EXPECT_FALSE(mz_zip_reader_init(&none, junk.size(), 0));
}

TEST(MinizLayer, PngRoundTripUprightAndFlipped)
{
    // Two rows of three RGB pixels, so a row is 9 bytes and the second starts at value 10.
    const unsigned char pixels[2 * 3 * 3] = {1,  2,  3,  4,  5,  6,  7,  8,  9,
                                             10, 11, 12, 13, 14, 15, 16, 17, 18};
    for (const int flip : {0, 1}) {
        size_t length = 0;
        void *png = tdefl_write_image_to_png_file_in_memory_ex(pixels, 3, 2, 3, &length, 6, flip);
        ASSERT_NE(png, nullptr);
        int w = 0, h = 0, n = 0;
        unsigned char *back =
            stbi_load_from_memory(static_cast<unsigned char *>(png), int(length), &w, &h, &n, 3);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        // Flipped, the bottom row comes first.
        EXPECT_EQ(std::memcmp(back, pixels + (flip ? 9 : 0), 9), 0) << flip;
        // With flip 1 the second decoded row must be values 1 to 9, with flip 0 values 10 to 18.
        EXPECT_EQ(std::memcmp(back + 9, pixels + (flip ? 0 : 9), 9), 0) << flip;
        stbi_image_free(back);
        mz_free(png);
    }
    // Starts at 1 so that the 0 checked below must have been written by the failing call, which is
    // given a width of 0.
    size_t length = 1;
    EXPECT_EQ(tdefl_write_image_to_png_file_in_memory_ex(pixels, 0, 2, 3, &length, 6, 0), nullptr);
    EXPECT_EQ(length, 0u);
}

} // namespace
