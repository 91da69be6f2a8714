// HD background replacement: the scene key, the backdrop geometry files and
// their checks, edge copies, and the 0xF8 words before every sprite.
#include "support/bg_fixture.h"

#include "game/render/field_background.h"
#include "game/render/field_frame.h"
#include "support/gpu_hd_fake.h"
#include "game/render/hd_background.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

using bgtest::Entry;
using bgtest::Scene;

// A backdrop geometry file, written field by field.
struct Tile {
    // The depth reaches the file only when the record's front is 1; otherwise its value has no
    // effect.
    int x, y, depth;
};
struct Record {
    uint32_t camera;
    // Written as two 32-bit words, low word first. The loader refuses the id 0.
    uint64_t atlas;
    int left, right, top, bottom;
    // Written only for VQW2. Keep it 0 in a VQW1 record, since a 1 would add depths that no flag
    // in the file announces.
    uint32_t front;
    std::vector<Tile> tiles;
};
// Builds the bytes of a geometry file: four bytes of magic, the record count, then the records. A
// record has 32 bytes of header, or 36 with the front flag, then 4 bytes a tile, so a VQW2 file
// with one record and one tile takes 8 + 36 + 4 = 48 bytes.
std::string Vqw(const char *magic, const std::vector<Record> &records)
{
    std::string out(magic, 4);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += char(v >> (8 * i));
    };
    // Takes the two low bytes of a signed value, so -64 is written as C0 FF.
    auto u16 = [&](int v) {
        out += char(v);
        out += char(v >> 8);
    };
    u32(uint32_t(records.size()));
    for (const Record &r : records) {
        u32(r.camera);
        u32(uint32_t(r.tiles.size()));
        u32(uint32_t(r.atlas));
        u32(uint32_t(r.atlas >> 32));
        u32(uint32_t(r.left));
        u32(uint32_t(r.right));
        u32(uint32_t(r.top));
        u32(uint32_t(r.bottom));
        if (magic[3] == '2') u32(r.front);
        for (const Tile &t : r.tiles) {
            u16(t.x);
            u16(t.y);
        }
        // The depths form a second run after all tile positions; they are not stored beside each x
        // and y.
        if (r.front == 1)
            for (const Tile &t : r.tiles)
                u16(t.depth);
    }
    return out;
}

// ASSERT_NE can only be used in a function returning void, and on failure it leaves this helper
// but not the test that called it.
void Write(const std::string &path, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Sixteen lower-case digits with leading zeros, plus the terminator. The tests use the same text
// for the file names and for the key expected in messages.
std::string Hex(uint64_t key)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
    return text;
}

const uint32_t kTex = bgtest::Tex0(0, 480, 640, 0, 0);

// HandKey lists the bytes of exactly this geometry, so a change to a camera, position, sprite or
// texture word here has to be made there too. The second entry has no sprites and so adds only its
// header to the key.
std::vector<Entry> SmallGeometry()
{
    Entry a;
    a.camera = 0;
    a.base_x = 3;
    a.base_y = -2;
    a.sprites = {{16, 32, 100, 0x11223344u, 0x55667788u}};
    Entry b;
    b.camera = 1;
    return {a, b};
}

// The same key computed by hand from the bytes the key is defined over.
uint64_t HandKey()
{
    // Numbers are little-endian and packed without padding: 7 header bytes an entry and 12 bytes a
    // sprite, 26 in all. The base y of -2 appears as FE FF.
    std::vector<uint8_t> bytes = {
        0,    1,    0,    3,    0,    0xFE, 0xFF,       // entry 0: camera, count, x, y
        0x64, 0x00, 0x02, 0x04,                         // position word (16 << 22 | 32 << 12 | 100)
        0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, // texture words
        1,    0,    0,    0,    0,    0,    0,          // entry 1: camera 1, no sprites
    };
    // The seed is the standard FNV-1a 64-bit offset basis. Entry keys are made by the same
    // function, seeded with the finished scene key.
    return bgtest::Fnv(0xCBF29CE484222325ull, bytes);
}

// Points the HD folder setting at a temporary directory for as long as the object lives. It has to
// exist before the frame is prepared, because the files are looked up then. The destructor clears
// the variable, the fake GPU's answers and the widescreen state, so nothing carries over even when
// an ASSERT ends a test early.
struct HdFolder {
    vqtest::TempDir dir{"hd"};
    HdFolder() { setenv("VQ_HD_BACKGROUNDS", dir.path().c_str(), 1); }
    ~HdFolder()
    {
        unsetenv("VQ_HD_BACKGROUNDS");
        g_GpuHdFake = GpuHdFakeLog{};
        Render_ResetHdWidescreen();
    }
};

TEST(HdBackground, SceneKeyIsFnv1a64OfTheGeometry)
{
    Scene s(bgtest::Build(SmallGeometry()));
    testing::internal::CaptureStderr();
    ASSERT_EQ(Render_PrepareFrame(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Render_HdSceneKey(), HandKey());
    EXPECT_EQ(err, "HD background geometry " + Hex(HandKey()) + " (2 entries)\n");

    // Depths, flags, wrap sizes and camera records are not part of the key.
    std::vector<Entry> other = SmallGeometry();
    other[0].depth = 40;
    other[0].flags = 0x06;
    other[1].wrap_w = 64;
    bgtest::Camera far;
    far.projection = 999;
    EXPECT_EQ(Render_ComputeHdKey(bgtest::Build(other, {far}).data()), HandKey());
    // An entry's depth is outside the key, but a sprite's depth sits in the low bits of its
    // position word: 101 turns 0x04020064 into 0x04020065 and so changes the key.
    other[0].sprites[0].depth = 101;
    EXPECT_NE(Render_ComputeHdKey(bgtest::Build(other).data()), HandKey());
}

// The underlay file is valid in every case and only the wide file varies, yet both backdrops must
// be gone when the wide one is refused. The bounds include left and exclude right: a tile at -64
// is accepted and one at 384 is not.
TEST(HdBackground, MalformedBackdropDiscardsBothFiles)
{
    const Record good_under = {0, 7, -64, 384, 0, 224, 0, {{0, 0, 0}}};
    struct Case {
        const char *name;
        std::string wide;
        bool kept;
    } cases[] = {
        {"valid", Vqw("VQW2", {{0, 9, -64, 384, 0, 224, 0, {{-64, 0, 0}}}}), true},
        {"VQW1 has no front flag", Vqw("VQW1", {{0, 9, -64, 384, 0, 224, 0, {{-64, 0, 0}}}}), true},
        {"front flag 2", Vqw("VQW2", {{0, 9, -64, 384, 0, 224, 2, {{-64, 0, 0}}}}), false},
        {"tile at x = right", Vqw("VQW2", {{0, 9, -64, 384, 0, 224, 0, {{384, 0, 0}}}}), false},
        {"atlas id 0", Vqw("VQW2", {{0, 0, -64, 384, 0, 224, 0, {{0, 0, 0}}}}), false},
        {"a byte after the last record",
         Vqw("VQW2", {{0, 9, -64, 384, 0, 224, 0, {{0, 0, 0}}}}) + std::string(1, '\0'), false},
        {"camera twice",
         Vqw("VQW2",
             {{0, 9, -64, 384, 0, 224, 0, {{0, 0, 0}}}, {0, 9, -64, 384, 0, 224, 0, {{0, 0, 0}}}}),
         false},
    };
    for (const Case &c : cases) {
        HdFolder folder;
        // Has to be set in each pass, since the folder's destructor resets the fake. With every
        // image reported as loaded, only the geometry checks can cause a refusal.
        g_GpuHdFake.load_answer = 1;
        Scene s(bgtest::Build(SmallGeometry()));
        // The key is needed before preparation, because it names the files that preparation looks
        // for.
        const std::string key = Hex(Render_ComputeHdKey(s.block.data()));
        Write(folder.dir.file(key + "-under.bin"), Vqw("VQW2", {good_under}));
        Write(folder.dir.file(key + "-wide.bin"), c.wide);
        testing::internal::CaptureStderr();
        ASSERT_EQ(Render_PrepareFrame(), 0) << c.name;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Render_HdBackdrop(HD_UNDER, 0) != nullptr, c.kept) << c.name;
        EXPECT_EQ(Render_HdBackdrop(HD_WIDE, 0) != nullptr, c.kept) << c.name;
        const bool said =
            err.find("Ignoring incomplete HD wide geometry " + key) != std::string::npos;
        EXPECT_EQ(said, !c.kept) << c.name << ": " << err;
    }
}

TEST(HdBackground, FrontRecordInTheUnderlayDiscards)
{
    HdFolder folder;
    g_GpuHdFake.load_answer = 1;
    Scene s(bgtest::Build(SmallGeometry()));
    const std::string key = Hex(Render_ComputeHdKey(s.block.data()));
    // The record is complete, with the depth 5 following its tile because front is 1. It is
    // refused for being a front record in the underlay file.
    Write(folder.dir.file(key + "-under.bin"),
          Vqw("VQW2", {{0, 7, -64, 384, 0, 224, 1, {{0, 0, 5}}}}));
    testing::internal::CaptureStderr();
    ASSERT_EQ(Render_PrepareFrame(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Ignoring incomplete HD under geometry " + key), std::string::npos) << err;
    EXPECT_EQ(Render_HdBackdrop(HD_UNDER, 0), nullptr);
}

// A tile outside the 320-pixel picture with no neighbour 16 pixels nearer to it gets a second copy
// moved 4 pixels towards the picture: -20 also appears at -16 and 320 at 316. The tile at -36 has
// its neighbour at -20 and is drawn once.
TEST(HdBackground, EdgeTileGetsACopyFourPixelsOut)
{
    HdFolder folder;
    g_GpuHdFake.load_answer = 1;
    g_GpuHdFake.enabled_answer = 1;
    Entry e;
    e.sprites = {{0, 0, 10, kTex, 0}};
    Scene s(bgtest::Build({e}));
    const std::string key = Hex(Render_ComputeHdKey(s.block.data()));
    // x -20 has no neighbour at -4; x -36 has one at -20; x 320 none at 304.
    Write(folder.dir.file(key + "-under.bin"),
          Vqw("VQW1", {{0, 7, -64, 384, 0, 224, 0, {{-20, 16, 0}, {-36, 16, 0}, {320, 32, 0}}}}));
    testing::internal::CaptureStderr();
    ASSERT_EQ(Render_PrepareFrame(), 0);
    testing::internal::GetCapturedStderr();
    Render_BuildMeshList();
    Render_LinkHdUnderlayBackdrop(0, s.tables[0].data());
    std::vector<std::pair<int, uint32_t>> drawn; // x, select word
    // The underlay is linked at the last entry. The table is drawn from the high end down, and
    // background sprites stop at 4088, so the underlay lies behind them.
    for (const PrimTag *p : s.Linked(0, 4095)) {
        const auto *sp = reinterpret_cast<const BgSpritePacket *>(p);
        drawn.emplace_back(sp->x, sp->hd_select);
        // The low word of the atlas id 7 from the file.
        EXPECT_EQ(sp->hd_key[0], 7u);
        EXPECT_EQ(sp->r, 128) << "the background's own colour";
    }
    std::sort(drawn.begin(), drawn.end());
    // The low bits are the tile's position in the file, not its order on screen, so -20 is 0, -36
    // is 1 and 320 is 2. A copy keeps the word of its original. Backdrop words have 0x400000 set,
    // which the words of ordinary sprites do not.
    const std::vector<std::pair<int, uint32_t>> want = {{-36, 0xF8400001u},
                                                        {-20, 0xF8400000u},
                                                        {-16, 0xF8400000u},
                                                        {316, 0xF8400002u},
                                                        {320, 0xF8400002u}};
    EXPECT_EQ(drawn, want);
}

TEST(HdBackground, DisabledAtlasesStillMarkEverySprite)
{
    HdFolder folder;
    g_GpuHdFake.load_answer = 1;
    // The images load but replacement is switched off. The sprites still get their select words
    // and keys, while the backdrop is not linked at all.
    g_GpuHdFake.enabled_answer = 0;
    Entry e;
    e.sprites = {{0, 0, 10, kTex, 0}, {16, 0, 10, kTex, 0}};
    Scene s(bgtest::Build({e}));
    const uint64_t scene = Render_ComputeHdKey(s.block.data());
    const std::string key = Hex(scene);
    Write(folder.dir.file(key + "-under.bin"),
          Vqw("VQW1", {{0, 7, -64, 384, 0, 224, 0, {{0, 0, 0}}}}));
    testing::internal::CaptureStderr();
    ASSERT_EQ(Render_PrepareFrame(), 0);
    testing::internal::GetCapturedStderr();
    // An entry's key continues the hash from the scene key over four more bytes, all zero for
    // entry 0.
    const uint64_t entry_key = bgtest::Fnv(scene, {0, 0, 0, 0});
    for (int slot = 0; slot < 2; ++slot) {
        const BgSpritePacket *p = Render_EntrySprites(Render_BackgroundEntry(0), slot);
        for (uint32_t i = 0; i < 2; ++i) {
            // The low bits number the sprites within their entry, and the two slots carry
            // identical words.
            EXPECT_EQ(p[i].hd_select, 0xF8000000u | i);
            EXPECT_EQ(p[i].hd_key[0], uint32_t(entry_key));
            EXPECT_EQ(p[i].hd_key[1], uint32_t(entry_key >> 32));
        }
    }
    Render_LinkHdUnderlayBackdrop(0, s.tables[0].data());
    EXPECT_TRUE(s.Linked(0, 4095).empty()) << "no backdrop without atlases";
}

TEST(HdBackground, RefreshFollowsThePackAndInfoReportsTheKeys)
{
    HdFolder folder;
    Entry shown, other, hidden;
    shown.sprites = {{0, 0, 10, kTex, 0}};
    other.camera = 1;
    other.sprites = shown.sprites;
    // Without the visible flag this entry counts in entry_count but adds no image key.
    hidden.flags = 0;
    hidden.sprites = shown.sprites;
    Scene s(bgtest::Build({shown, other, hidden}, {bgtest::Camera{}, bgtest::Camera{}}));
    testing::internal::CaptureStderr();
    ASSERT_EQ(Render_PrepareFrame(), 0);
    testing::internal::GetCapturedStderr();
    const uint64_t scene = Render_HdSceneKey();
    const uint64_t key0 = bgtest::Fnv(scene, {0, 0, 0, 0});
    auto select = [&](int slot) {
        return Render_EntrySprites(Render_BackgroundEntry(0), slot)->hd_select;
    };
    EXPECT_EQ(select(0), 0u) << "no image loads at preparation";

    // The fake has answered 0 so far, so the words were 0. The refresh must update the packets of
    // both slots in place, without preparing the frame again.
    g_GpuHdFake.load_answer = 1; // the pack now has the images
    Render_RefreshHdBackgrounds();
    EXPECT_EQ(select(0), 0xF8000000u);
    EXPECT_EQ(select(1), 0xF8000000u);
    EXPECT_EQ(Render_EntrySprites(Render_BackgroundEntry(0), 1)->hd_key[0], uint32_t(key0));

    BackgroundInfo info;
    Render_GetBackgroundInfo(&info);
    EXPECT_EQ(info.scene_key, scene);
    EXPECT_EQ(info.entry_count, 3u);
    EXPECT_EQ(info.key_count, 1u) << "only the visible entry of camera 0";
    EXPECT_EQ(info.image_keys[0], key0);
    EXPECT_EQ(std::string(info.folder), folder.dir.path());
    // A null target is accepted and must not crash.
    Render_GetBackgroundInfo(nullptr);

    unsetenv("VQ_HD_BACKGROUNDS"); // the pack was switched off
    // The folder is looked up again on refresh, so clearing the variable takes both the select
    // words and the keys back to 0.
    Render_RefreshHdBackgrounds();
    EXPECT_EQ(select(0), 0u);
    EXPECT_EQ(Render_EntrySprites(Render_BackgroundEntry(0), 1)->hd_key[0], 0u);
}

// The command takes three words: 0xF8 with a 24-bit cell, then the key's low and high halves. It
// returns the number of words used, or -1 when fewer than three are present.
TEST(HdBackground, SelectCommandNeedsThreeWords)
{
    const uint64_t words[3] = {0xF8412345u, 0x89ABCDEFu, 0x01234567u};
    EXPECT_EQ(Render_HdCommand(words, 2, nullptr), -1);
    EXPECT_EQ(Render_HdCommand(words, 3, nullptr), 3);
    EXPECT_EQ(g_GpuHdFake.selected_key, 0x0123456789ABCDEFull);
    EXPECT_EQ(g_GpuHdFake.selected_cell, 0x412345u);
}

} // namespace
