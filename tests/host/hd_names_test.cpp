// The pack's allow-list of file names and its manifest map.
#include "host/hd_pack_internal.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <string>

namespace
{

// Checks the two gates on a pack's contents with tables of cases. HdName answers 1 or 0 for a
// single file name, while HdFiles turns a parsed manifest into a map with one entry per distinct
// file name, or refuses the whole manifest by returning null. A refusal is compared as -1, which
// keeps it apart from any entry count.
TEST(HdPackNames, AllowList)
{
    // The hexadecimal stem must have exactly 16 lower-case digits: the refused neighbours have 15,
    // 17 or upper-case letters. A path separator or a second extension is refused as well.
    const struct {
        const char *name;
        int expected;
    } cases[] = {
        {"manifest.json", 1},
        {"title.webp", 1},
        {"title.png", 1},
        {"0123456789abcdef.webp", 1},
        {"0123456789abcdef.png", 1},
        {"0123456789abcdef.ref.png", 1},
        {"0123456789abcdef-wide.bin", 1},
        {"0123456789abcdef-under.bin", 1},
        {"0123456789abcdef-matte.bin", 1},
        {"0123456789ABCDEF.webp", 0},
        {"0123456789abcde.webp", 0},
        {"0123456789abcdef0.webp", 0},
        {"0123456789abcdef.bmp", 0},
        {"0123456789abcdef.webp.png", 0},
        {"sub/0123456789abcdef.webp", 0},
        {"../0123456789abcdef.webp", 0},
        {"title.bmp", 0},
        {"Manifest.json", 0},
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HdName(c.name), c.expected) << c.name;
    // A null name is refused like an empty one, without a crash.
    EXPECT_EQ(HdName(nullptr), 0);
}

TEST(HdPackNames, ManifestMap)
{
    // Two well-formed but different hashes, so a conflict between them is the only reason to
    // refuse "same name, two hashes". With equal hashes the manifest lists three files but the map
    // holds 2, because the repeated atlas name adds no entry.
    const std::string a(64, 'a'), b(64, 'b');
    const struct {
        const char *name;
        std::string manifest;
        int names; // -1: refused
    } cases[] = {
        {"atlas and reference",
         R"({"atlases":[{"file":"0123456789abcdef.webp","atlas_sha256":")" + a +
             R"(","reference_file":"0123456789abcdef.ref.png","reference_sha256":")" + b +
             R"("}]})",
         2},
        {"atlas without reference",
         R"({"atlases":[{"file":"0123456789abcdef.webp","atlas_sha256":")" + a + R"("}]})", -1},
        {"no atlases", R"({"atlases":[]})", -1},
        {"same name, same hash",
         R"({"atlases":[{"file":"0123456789abcdef.webp","atlas_sha256":")" + a +
             R"(","reference_file":"0123456789abcdef.ref.png","reference_sha256":")" + b +
             R"("}],"extras":[{"file":"0123456789abcdef.webp","sha256":")" + a + R"("}]})",
         2},
        {"same name, two hashes",
         R"({"atlases":[{"file":"0123456789abcdef.webp","atlas_sha256":")" + a +
             R"(","reference_file":"0123456789abcdef.ref.png","reference_sha256":")" + b +
             R"("}],"extras":[{"file":"0123456789abcdef.webp","sha256":")" + b + R"("}]})",
         -1},
        {"manifest listed",
         R"({"atlases":[{"file":"0123456789abcdef.webp","atlas_sha256":")" + a +
             R"(","reference_file":"manifest.json","reference_sha256":")" + b + R"("}]})",
         -1},
        {"upper-case hash",
         R"({"atlases":[{"file":"0123456789abcdef.webp","atlas_sha256":")" + std::string(64, 'A') +
             R"(","reference_file":"0123456789abcdef.ref.png","reference_sha256":")" + b +
             R"("}]})",
         -1},
        {"extras not an array",
         R"({"atlases":[{"file":"0123456789abcdef.webp","atlas_sha256":")" + a +
             R"(","reference_file":"0123456789abcdef.ref.png","reference_sha256":")" + b +
             R"("}],"extras":{}})",
         -1},
    };
    for (const auto &c : cases) {
        cJSON *manifest = cJSON_Parse(c.manifest.c_str());
        // Stops on a table entry that is not valid JSON, which could otherwise pass for a refusal
        // by HdFiles.
        ASSERT_NE(manifest, nullptr) << c.name;
        cJSON *map = HdFiles(manifest);
        EXPECT_EQ(map ? cJSON_GetArraySize(map) : -1, c.names) << c.name;
        // The map is a tree of its own, freed apart from the manifest; cJSON_Delete accepts the
        // null of a refused case.
        cJSON_Delete(map);
        cJSON_Delete(manifest);
    }
}

} // namespace
