// Resident data lookups over a hand-built pack, and whole-entry archive reads
// from a boot disc made by the builder.
#include "game/runtime/loading/archive.h"
#include "game/runtime/boot.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/resident.h"
#include "game/runtime/loading/scene_load.h"
#include "game/runtime/loading/game_disc.h"
#include "host/disc/disc_image.h"
#include "host/game_areas.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_setup.h"
#include "lumo/libgpu.h"
#include "support/fixtures.h"
#include "resident_pack_bytes.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Sections 1-11 laid out by hand: text table 1 holds two texts, table 4 holds
// 130 one-byte texts (location texts start at entry 128), three item records.
std::vector<uint8_t> BuildPack()
{
    vqtest::ResidentPackBytes pack;
    auto section = [&](int k, const std::vector<uint8_t> &bytes) { pack.Section(k, bytes); };
    // Text table t holds texts of the bytes 0x40 + t and the index.
    vqtest::ResidentTextTables tables;
    const int counts[4] = {2, 1, 1, 130};
    for (int t = 1; t <= 4; ++t)
        for (int i = 0; i < counts[t - 1]; ++i)
            tables[size_t(t - 1)].push_back({char(0x40 + t), char(i)});
    section(1, vqtest::ResidentTextSection(tables));
    section(2, std::vector<uint8_t>(16, 7));
    std::vector<uint8_t> items(96);
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = uint8_t(i / 32 + 1);
    section(3, items);
    section(4, std::vector<uint8_t>(512, 4));
    std::vector<uint8_t> levels(99 * 24);
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = uint8_t(i / 24);
    section(5, levels);
    section(6, std::vector<uint8_t>(8, 6));
    section(7, std::vector<uint8_t>(8, 7));
    section(8, std::vector<uint8_t>(8, 8));
    std::vector<uint8_t> codes(451, 0);
    codes[10] = 2;
    codes[11] = 3;
    section(9, codes);
    section(10, {5, 6, 7});
    const char names[] = "zero\0one\0two\0three\0four\0five\0six\0seven\0eight\0nine\0ten\0eleven\0"
                         "twelve\0thirteen\0"
                         "fourteen\0fifteen";
    section(11, std::vector<uint8_t>(names, names + sizeof names));
    return pack.bytes();
}

TEST(Resident, Lookups)
{
    const std::vector<uint8_t> pack = BuildPack();
    std::memcpy(g_ResidentDataPack, pack.data(), pack.size());
    ASSERT_EQ(Resident_Validate(pack.size()), 0);

    ASSERT_NE(Text_LookupTable4(1), nullptr);
    EXPECT_EQ(Text_LookupTable4(1)[0], 0x41);
    EXPECT_EQ(Text_LookupTable4(1)[1], 1);
    EXPECT_EQ(Text_LookupTable4(2), nullptr) << "entry equal to the count";
    EXPECT_EQ(Text_LookupTable8(0)[0], 0x42);
    EXPECT_FALSE(Text_IsLookupReplacement(Text_LookupTable4(0))) << "no handler replaced it";
    EXPECT_EQ(Text_LookupEditableName(8, 0), Text_LookupTable8(0));
    EXPECT_EQ(Text_LookupEditableName(12, 0), nullptr);

    struct ItemCase {
        int n;
        int first_byte; // -1: null
    } items[] = {{0, 1}, {2, 3}, {3, -1}, {-1, -1}};
    for (const ItemCase &c : items) {
        const uint8_t *r = Item_LookupBaseData(c.n);
        EXPECT_EQ(r ? int(r[0]) : -1, c.first_byte) << c.n;
    }
    struct LevelCase {
        int level, expected;
    } levels[] = {{-5, 0}, {0, 0}, {42, 42}, {98, 98}, {120, 98}};
    for (const LevelCase &c : levels)
        EXPECT_EQ(Ezu_LookupLevelStats(c.level)[0], c.expected) << c.level;

    // Map 10 has code 2: text entry 129 of table 4 and the name after the second NUL.
    ASSERT_NE(Text_LookupMapLocationText(10), nullptr);
    EXPECT_EQ(Text_LookupMapLocationText(10)[1], 129);
    EXPECT_EQ(Text_LookupMapLocationText(11), nullptr) << "entry 130 is past the table";
    EXPECT_EQ(Text_LookupMapLocationText(0), nullptr) << "code 0";
    EXPECT_STREQ(Text_GetMapLocationName(10), "two");
    EXPECT_EQ(Text_GetMapLocationName(0), nullptr);
    EXPECT_STREQ(Text_GetMapLocationName(-1), "fifteen");
    EXPECT_EQ(Draw_LookupGlyphMetrics(1), 6);
    EXPECT_EQ(Draw_LookupGlyphDescriptor(1)->u, 7);
    EXPECT_EQ(Ezu_GetStatGrowthTable(0)[0], 4);
    EXPECT_EQ(Ezu_GetStatGrowthTable(100), nullptr) << "past the pack";

    // The last name loses its NUL: the lookup must not run past the pack.
    std::vector<uint8_t> open_name = pack;
    open_name.back() = 'x';
    std::memcpy(g_ResidentDataPack, open_name.data(), open_name.size());
    ASSERT_EQ(Resident_Validate(open_name.size()), 0);
    EXPECT_EQ(Text_GetMapLocationName(-1), nullptr) << "an unterminated last name";
    EXPECT_STREQ(Text_GetMapLocationName(10), "two");
}

uint32_t Get32(const std::vector<uint8_t> &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

TEST(Resident, HostilePacksAreRefusedAndLeaveNothingToLookUp)
{
    const std::vector<uint8_t> pack = BuildPack();
    const uint32_t text = Get32(pack, 4), glyphs = Get32(pack, 8);
    const uint32_t table4 = text + Get32(pack, text + 16);
    struct Case {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> patch;
        int expected;
    } cases[] = {
        {"as built (byte sections 10 and 11 at odd offsets)", [](std::vector<uint8_t> &) {}, 0},
        {"text table offset that wraps to just below the pack",
         [&](std::vector<uint8_t> &b) { vqtest::PutU32(b, text + 4, 0xFFFFFFFFu - text); }, -1},
        {"text table offset past section 1",
         [&](std::vector<uint8_t> &b) { vqtest::PutU32(b, text + 8, glyphs - text); }, -1},
        {"text table count past section 1",
         [&](std::vector<uint8_t> &b) { b[table4] = 0xD0, b[table4 + 1] = 0x07; }, -1},
        {"text entry offset past section 1",
         [&](std::vector<uint8_t> &b) { b[table4 + 2] = 0xFF, b[table4 + 3] = 0xFF; }, -1},
        {"last text without its end byte",
         [&](std::vector<uint8_t> &b) {
             size_t last = glyphs;
             while (b[--last] != 0xFF) {
             }
             b[last] = 0;
         },
         -1},
        {"text directory past section 1",
         [&](std::vector<uint8_t> &b) { vqtest::PutU32(b, 8, text + 16); }, -1},
        {"glyph section at an odd offset",
         [&](std::vector<uint8_t> &b) { vqtest::PutU32(b, 8, glyphs + 1); }, -1},
        {"item section two bytes off",
         [&](std::vector<uint8_t> &b) { vqtest::PutU32(b, 12, Get32(b, 12) + 2); }, -1},
        {"a section outside the pack", [](std::vector<uint8_t> &b) { vqtest::PutU32(b, 8, 40000); },
         -1},
        {"sections out of order",
         [](std::vector<uint8_t> &b) { vqtest::PutU32(b, 20, Get32(b, 16) - 4); }, -1},
        {"a section inside the offset words",
         [](std::vector<uint8_t> &b) { vqtest::PutU32(b, 4, 40); }, -1},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = pack;
        c.patch(bytes);
        std::memcpy(g_ResidentDataPack, bytes.data(), bytes.size());
        const int result = Resident_Validate(bytes.size());
        EXPECT_EQ(result, c.expected) << c.name;
        if (result != 0) {
            // Nothing of the refused pack (or the one before it) is handed out.
            EXPECT_EQ(Text_LookupTable4(0), nullptr) << c.name;
            EXPECT_EQ(Text_LookupTable10(129), nullptr) << c.name;
            EXPECT_EQ(Item_LookupBaseData(0), nullptr) << c.name;
            EXPECT_EQ(Draw_LookupGlyphDescriptor(0), nullptr) << c.name;
            EXPECT_EQ(Text_GetMapLocationName(-1), nullptr) << c.name;
        }
    }
    EXPECT_EQ(Resident_Validate(RESIDENT_PACK_BYTES + 1), -1) << "larger than the pack buffer";
    EXPECT_EQ(Resident_Validate(47), -1) << "shorter than the offset words";
}

class BootDisc : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(Host_BindGameAreas(), 0);
        dir_ = vqtest::NewTempDir("bootdisc");
        path_ = vqtest::BuildDisc(dir_ + "/b", "--boot --format iso");
        ASSERT_FALSE(path_.empty());
        ASSERT_TRUE(vq_disc_open(&image_, path_.c_str()));
        CdRom_BindImage(&image_, nullptr);
        ASSERT_EQ(Asset_OpenVqImage(), 0);
        Boot_InitGameState();
        ResetGraph(0); // the console layer is up before any load
    }
    void TearDown() override
    {
        CdRom_BindImage(nullptr, nullptr);
        vq_disc_close(&image_);
    }
    // Rewrites the image file and binds it again.
    void Patch(size_t at, uint32_t value)
    {
        CdRom_BindImage(nullptr, nullptr);
        vq_disc_close(&image_);
        std::string bytes = vqtest::ReadFile(path_);
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(value >> (8 * i));
        vqtest::WriteFile(path_, bytes);
        ASSERT_TRUE(vq_disc_open(&image_, path_.c_str()));
        CdRom_BindImage(&image_, nullptr);
        ASSERT_EQ(Asset_OpenVqImage(), 0);
    }
    std::string dir_, path_;
    DiscImage image_{};
};

TEST_F(BootDisc, StartupSampleBlockReachesTheDriver)
{
    // The builder's entry 6: two instruments from index 0, samples at 0x1030,
    // 48 bytes of ADPCM, pitch values 0x1000 x 2^(k/12). Other sample blocks
    // (the battle entries) start with "ORVO" too: this one goes to 0x1030.
    const std::string bytes = vqtest::ReadFile(path_);
    const std::string destination("\x30\x10\0\0", 4);
    size_t block = bytes.find("ORVO");
    while (block != std::string::npos && bytes.compare(block + 16, 4, destination) != 0)
        block = bytes.find("ORVO", block + 1);
    ASSERT_NE(block, std::string::npos);
    struct Case {
        const char *name;
        size_t offset;
        uint32_t value;
        int expected;
    } cases[] = {
        {"as built", 0, 0x4F56524F, 0},
        {"bad magic", 0, 0x4F56524E, -9},
        {"more sample bytes than the entry holds", 20, 0x10000, -9},
        {"more records than the entry holds", 28, 0, -9},
    };
    Spu_InitHardware();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(g_OrvoInstrumentTable, 0, sizeof g_OrvoInstrumentTable);
        Patch(block + c.offset, c.value);
        EXPECT_EQ(Scene_LoadSceneData(), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(g_OrvoInstrumentTable[0].start, 0x1030u);
            EXPECT_EQ(g_OrvoInstrumentTable[1].start, 0x1040u);
            EXPECT_EQ(g_OrvoInstrumentTable[1].loop, 0x1030u);
            EXPECT_EQ(g_OrvoInstrumentTable[0].pitch[0], 4096u);
            EXPECT_EQ(g_OrvoInstrumentTable[0].pitch[11], 7732u);
            EXPECT_EQ(Spu_GetTransferStatus(), 0) << "the upload waited for its transfer";
        } else {
            EXPECT_EQ(g_OrvoInstrumentTable[0].start, 0u) << "nothing installed";
        }
        Patch(block + c.offset, c.offset == 0 ? 0x4F56524F : c.offset == 20 ? 48 : 2);
    }
    Spu_Shutdown();
}

// The start-up block's tables are the effect images that the effects' scene
// set-up sends to VRAM whole: an entry shorter than 64 x 256 pixels is left
// out with one line instead of sending the bytes behind it.
TEST_F(BootDisc, ShortEffectImagesAreLeftOut)
{
    const std::string bytes = vqtest::ReadFile(path_);
    const std::string key_a("\x84\x0D\xD4\x57", 4), key_b("\x84\x1D\xD4\x57", 4);
    const size_t at_a = bytes.find(key_a), at_b = bytes.find(key_b);
    ASSERT_NE(at_a, std::string::npos);
    ASSERT_NE(at_b, std::string::npos);
    struct Case {
        const char *name;
        uint32_t size_a, size_b;
        bool kept_a, kept_b;
        int lines;
    } cases[] = {
        {"as built: two whole images", 32768, 32768, true, true, 0},
        {"image A of 64 bytes", 64, 32768, false, true, 1},
        {"image B one byte short", 32768, 32767, true, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Patch(at_a - 8, c.size_a);
        Patch(at_b - 8, c.size_b);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Scene_LoadSceneData(), 0);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_GameState.startup_tables[0] != nullptr, c.kept_a);
        EXPECT_EQ(g_GameState.startup_tables[1] != nullptr, c.kept_b);
        size_t lines = 0;
        for (size_t p = printed.find("left out"); p != std::string::npos;
             p = printed.find("left out", p + 1))
            ++lines;
        EXPECT_EQ(lines, size_t(c.lines)) << printed;
    }
    Patch(at_a - 8, 32768);
    Patch(at_b - 8, 32768);
}

TEST_F(BootDisc, EntryLargerThanItsBufferIsRefused)
{
    // Entry 22 (29 sectors) against the 57344-byte player texture buffer.
    uint8_t *buffer = g_GameState.work_areas.player_texture;
    std::memset(buffer, 0xA5, WORK_PLAYER_TEXTURE);
    EXPECT_EQ(Archive_ReadEntry(22, buffer, WORK_PLAYER_TEXTURE, 1), -1);
    for (uint32_t i = 0; i < WORK_PLAYER_TEXTURE; ++i)
        ASSERT_EQ(buffer[i], 0xA5) << i;
    // The builder's resident pack, tables included, fills 13 sectors.
    EXPECT_EQ(Archive_ReadEntry(2, g_ResidentDataPack, sizeof g_ResidentDataPack, 1), 13 * 2048);
    EXPECT_EQ(Archive_ReadEntry(80, buffer, WORK_PLAYER_TEXTURE, 1), -1) << "no entry 80";
}

// The builder's resident pack holds the game's table sizes: 120 menu texts,
// 255 item and spell names, 255 received-item names, 160 help texts (the
// location texts at 127 + code among them) and 160 glyph descriptors (the
// sprite page's numbered badges). Entry n of table t reads the table's word
// and n ("Item 67"; the item table's entries from 235 on "Spell n - 235").
TEST_F(BootDisc, ResidentPackHoldsTheFullTables)
{
    const int bytes = Archive_ReadEntry(2, g_ResidentDataPack, sizeof g_ResidentDataPack, 1);
    ASSERT_GT(bytes, 0);
    ASSERT_EQ(Resident_Validate(size_t(bytes)), 0);
    struct Case {
        const char *name;
        const uint8_t *(*lookup)(int);
        int table, last;
    };
    const Case cases[] = {
        {"menu texts", Text_LookupTable4, 1, 119},
        {"item and spell names", Text_LookupTable8, 2, 254},
        {"received-item names", Text_LookupTableC, 3, 254},
        {"help texts", Text_LookupTable10, 4, 159},
    };
    for (const Case &c : cases) {
        for (int n : {0, c.last}) {
            const uint8_t *text = c.lookup(n);
            ASSERT_NE(text, nullptr) << c.name << " " << n;
            static const char *const kWords[] = {"Menu", "Item", "Info", "Help"};
            const bool spell = c.table == 2 && n >= 235;
            const std::string words = std::string(spell ? "Spell" : kWords[c.table - 1]) + " " +
                                      std::to_string(spell ? n - 235 : n);
            std::vector<uint8_t> expected;
            for (char ch : words) // the letter codes: digits, the space, capitals, small letters
                expected.push_back(uint8_t(ch == ' '   ? 15
                                           : ch <= '9' ? ch - '0'
                                           : ch <= 'Z' ? 16 + ch - 'A'
                                                       : 48 + ch - 'a'));
            expected.push_back(0xFF);
            EXPECT_EQ(std::memcmp(text, expected.data(), expected.size()), 0) << c.name << " " << n;
        }
        EXPECT_EQ(c.lookup(c.last + 1), nullptr) << c.name << ": past the count";
    }
    // Map 4's location code is 4: help text 131 ("Help 131").
    const uint8_t *location = Text_LookupMapLocationText(4);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location[5], 1);
    EXPECT_EQ(location[6], 3);
    EXPECT_EQ(location[7], 1);
    for (int n : {0, 106, 139, 159}) {
        const GlyphDescriptor *g = Draw_LookupGlyphDescriptor(n);
        ASSERT_NE(g, nullptr) << n;
        // Badge n of 8 x 12 sits at (8 (n mod 32), 36 + 12 (n / 32)).
        EXPECT_EQ(g->u, 8 * (n % 32)) << n;
        EXPECT_EQ(g->v, 36 + 12 * (n / 32)) << n;
        EXPECT_EQ(g->w, 8) << n;
        EXPECT_EQ(g->h, 12) << n;
    }
    // Descriptor 160 would start where the item records do.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(Draw_LookupGlyphDescriptor(160)),
              Item_LookupBaseData(0));
}

TEST_F(BootDisc, CreditsLoadResetsTheMusicThenChecksTheBlock)
{
    // The builder's entry 71 is one sector of filler: far short of a credits block.
    struct Case {
        const char *name;
        bool load_area;
        int expected;
        bool music_reset;
    } cases[] = {
        {"no load area", false, -3, false},
        {"a one-sector block", true, -4, true},
    };
    static const uint8_t kStale = 0;
    for (const Case &c : cases) {
        GameState &g = g_GameState;
        uint8_t *area = g.work_areas.room_background;
        if (!c.load_area) g.work_areas.room_background = nullptr;
        g.music_id_1 = g.music_id_2 = 4;
        g.music_key_1 = g.music_key_2 = 9;
        g.flags |= 0xF0;
        g_CreditsLines[0] = g_CreditsImages[0] = &kStale;
        g_CreditsName = "stale";
        EXPECT_EQ(CdRom_LoadBootAudio(), c.expected) << c.name;
        g.work_areas.room_background = area;
        EXPECT_EQ(g_CreditsLines[0], nullptr) << c.name << ": the tables are cleared first";
        EXPECT_EQ(g_CreditsImages[0], nullptr) << c.name;
        EXPECT_EQ(g_CreditsName, nullptr) << c.name;
        EXPECT_EQ(g.music_id_1, c.music_reset ? -1 : 4) << c.name;
        EXPECT_EQ(g.music_key_2, c.music_reset ? 255 : 9) << c.name;
        EXPECT_EQ(g.flags & 0xF0, c.music_reset ? 0u : 0xF0u) << c.name;
    }
    Orvo_ResetMessageQueue(); // the stop-all command no tick took
}

TEST_F(BootDisc, CommonPackReadsGiveUpOnABadDisc)
{
    // The image loses its archive after binding: every read fails, and the
    // common-pack load ends with the first read's code instead of retrying forever.
    ASSERT_EQ(truncate(path_.c_str(), 40 * 2048), 0);
    ASSERT_TRUE(g_GameState.flags & GAME_FLAG_LOAD_COMMON);
    EXPECT_EQ(Scene_LoadFieldBg(), -1);
    EXPECT_LT(Scene_LoadSceneData(), 0);
}

} // namespace
