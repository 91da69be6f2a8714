// Mod pictures over the finished frame, and skin files: the safe name rule,
// reading, and the animation-layout checks.
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "lumo/libgpu.h"
#include "mods/host/previews/vq_present.h"
#include "mods/host/previews/vq_skin.h"
#include "support/modhost_fixture.h"

// Bytes come off the top of each word first, so memory holds R, G, B, A on any host: 0xF80000FF
// becomes F8 00 00 FF.
static std::vector<uint8_t> rgba(const std::vector<uint32_t> &pixels) // 0xRRGGBBAA each
{
    std::vector<uint8_t> out;
    for (uint32_t p : pixels)
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(p >> shift));
    return out;
}

// A refused picture must also take down whatever the slot showed before. The buffer covers both
// 321 x 1 (1284 bytes) and 1 x 225 (900 bytes), so a missing size check would fail an expectation
// and not read past the pixels.
VQ_PROCESS_TEST(ModPicture, BadPicturesLeaveTheSlotEmpty)
{
    std::vector<uint8_t> px(321 * 4, 0xFF);
    VqPicture ok = {1, 1, px.data()};
    struct Case {
        const char *name;
        int slot;
        VqPicture picture;
    } cases[] = {
        {"w 321", 0, {321, 1, px.data()}},
        {"h 0", 0, {1, 0, px.data()}},
        {"h 225", 0, {1, 225, px.data()}},
        {"no pixels", 0, {1, 1, nullptr}},
    };
    for (const Case &c : cases) {
        // The good picture goes in first; otherwise the slot would be empty anyway and the checks
        // below would prove nothing.
        ASSERT_EQ(vq_present_show(c.slot, 0, 0, &ok, 0, 0), 0) << c.name;
        EXPECT_EQ(vq_present_show(c.slot, 0, 0, &c.picture, 0, 0), -1) << c.name;
        EXPECT_EQ(vq_present_slot(c.slot)->active, 0) << c.name;
        EXPECT_EQ(vq_present_slot(c.slot)->pixels, nullptr) << c.name;
    }
    // The picture is valid here, so only the slot numbers 4 and -1 can be the cause of the
    // refusal.
    EXPECT_EQ(vq_present_show(4, 0, 0, &ok, 0, 0), -1);
    EXPECT_EQ(vq_present_show(-1, 0, 0, &ok, 0, 0), -1);
}

// Mode 0 blends with (value x alpha + background x (255 - alpha)) / 2040, where 2040 = 255 x 8
// divides out the alpha and drops 8 bits to 5 in one step. In mode 1 alpha leaves the colour
// alone: the clear green pixel still converts to 0x03E0 and is kept off the screen only by the run
// list.
VQ_PROCESS_TEST(ModPicture, ConversionAndRuns)
{
    struct Case {
        const char *name;
        std::vector<uint32_t> pixels; // one row
        int mode;
        uint32_t colour;
        std::vector<uint16_t> expected;
        // The clear middle pixel splits its row into two runs of length 1, at columns 0 and 2.
        // Modes 0 and 2 expect no runs.
        std::vector<VqPictureRun> runs;
    } cases[] = {
        // (255 x 255 + 0) / 2040 = 31 in red.
        {"alpha 0 over red", {0x00FF00FF & 0xFFFFFF00u}, 0, 0xFF0000, {0x001F}, {}},
        // Opaque blue: 255 x 255 / 2040 = 31 in bits 10-14.
        {"opaque blue", {0x0000FFFF}, 0, 0xFF0000, {0x7C00}, {}},
        // Half alpha 128 of white over black: 255 x 128 / 2040 = 16 each.
        {"half white", {0xFFFFFF80}, 0, 0, {16 | 16 << 5 | 16 << 10}, {}},
        {"mode 1 runs",
         {0xF8000000 | 0xFF, 0x00F80000, 0x0000F8FF},
         1,
         0,
         {0x001F, 0x03E0, 0x7C00},
         {{0, 0, 1}, {0, 2, 1}}},
        {"mode 2 shows nothing", {0xFFFFFFFF}, 2, 0, {0x7FFF}, {}},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> px = rgba(c.pixels);
        VqPicture p = {int32_t(c.pixels.size()), 1, px.data()};
        ASSERT_EQ(vq_present_show(1, 0, 0, &p, c.mode, c.colour), 0) << c.name;
        const VqPictureSlot *s = vq_present_slot(1);
        EXPECT_EQ(std::vector<uint16_t>(s->pixels, s->pixels + c.pixels.size()), c.expected)
            << c.name;
        // Asserted because the loop below indexes the slot's runs by the expected count.
        ASSERT_EQ(s->run_count, int32_t(c.runs.size())) << c.name;
        for (size_t i = 0; i < c.runs.size(); i++) {
            EXPECT_EQ(s->runs[i].row, c.runs[i].row) << c.name;
            EXPECT_EQ(s->runs[i].first, c.runs[i].first) << c.name;
            EXPECT_EQ(s->runs[i].length, c.runs[i].length) << c.name;
        }
    }
}

// The game's two draw slots: slot 0 is being built, so the finished frame is
// slot 1's drawing area at (0, 256).
static int32_t s_active = 0;
// The 24-bit flag is set on entry 0, the active slot's, while the pictures go to the drawing area
// of the other slot.
static DispEnv s_disp[2];
static DrawEnv s_draw[2];

// StoreImage may only queue the transfer, so DrawSync(0) has to finish it before the row is
// returned.
static std::vector<uint16_t> vram_row(int x, int y, int w)
{
    std::vector<uint16_t> row(size_t(w), 0);
    const Rect r = {int16_t(x), int16_t(y), int16_t(w), 1};
    EXPECT_EQ(StoreImage(&r, row.data()), 0);
    DrawSync(0);
    return row;
}

// The zeros live in a local vector, so the wait must come before the function returns and frees
// them. Wiping all of VRAM keeps one case's pixels out of the next one's rows.
static void clear_vram(void)
{
    std::vector<uint16_t> zero(1024 * 512, 0);
    const Rect all = {0, 0, 1024, 512};
    LoadImage(&all, zero.data());
    DrawSync(0);
}

VQ_PROCESS_TEST(ModPicture, PicturesAreCopiedIntoTheFinishedFrame)
{
    ResetGraph(0);
    s_draw[0].clip = {0, 0, 320, 224};
    s_draw[1].clip = {0, 256, 320, 224};
    // The target holds pointers to the arrays, so the loop can change the display flag later
    // without binding again.
    const VqFrameTarget target = {&s_active, s_disp, s_draw};
    vq_present_bind_frame(&target);
    // One row: opaque, clear, opaque, opaque (pure red, 0x001F each when shown).
    std::vector<uint8_t> px = rgba({0xF80000FF, 0xF8000000, 0xF80000FF, 0xF80000FF});
    const VqPicture p = {4, 1, px.data()};
    // At x 1 the four pixels fall on columns 1 to 4. Mode 0 does not clip: at x -1 nothing is
    // copied. Mode 1 decides run by run: at x -1 the first run falls on column -1 and is lost,
    // while the run of pixels 2 and 3 lands on columns 1 and 2. A clear pixel in mode 1 leaves the
    // 0 that VRAM held.
    struct Case {
        const char *name;
        int x, y, mode, rgb24;
        std::vector<uint16_t> row; // VRAM (0..5, 256 + 8)
    } cases[] = {
        // The clear pixel takes the white background in mode 0.
        {"mode 0 whole", 1, 8, 0, 0, {0, 0x1F, 0x7FFF, 0x1F, 0x1F, 0}},
        {"mode 0 at x -1", -1, 8, 0, 0, {0, 0, 0, 0, 0, 0}},
        {"mode 1 runs", 1, 8, 1, 0, {0, 0x1F, 0, 0x1F, 0x1F, 0}},
        {"mode 1 at x -1: the run at column -1 is dropped", -1, 8, 1, 0, {0, 0x1F, 0x1F, 0, 0, 0}},
        {"24-bit display", 1, 8, 0, 1, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        clear_vram();
        s_disp[0].isrgb24 = uint8_t(c.rgb24);
        ASSERT_EQ(vq_present_show(2, c.x, c.y, &p, c.mode, 0xFFFFFF), 0) << c.name;
        EXPECT_EQ(vq_on_frame_drawn(nullptr, nullptr), 0);
        DrawSync(0);
        // Picture positions count from the corner of the drawing area: 256 is its top and 8 the
        // picture's y. The same row of slot 0 is read next to catch a copy into the frame still
        // being built.
        EXPECT_EQ(vram_row(0, 256 + 8, 6), c.row) << c.name;
        EXPECT_EQ(vram_row(0, 8, 6), std::vector<uint16_t>(6, 0)) << c.name << ": slot 0 untouched";
    }
    vq_present_hide(2);
    clear_vram();
    vq_on_frame_drawn(nullptr, nullptr);
    EXPECT_EQ(vram_row(0, 256 + 8, 6), std::vector<uint16_t>(6, 0)) << "hidden";
}

// A name is split at each slash, and a component must be non-empty, must not begin with a dot, and
// may hold letters, digits, "_", "-" and ".". The leading-dot rule alone covers ".", ".." and
// ".hidden", which is why "v1..2" passes.
VQ_PROCESS_TEST(SkinFiles, NamesAreComponentsOfSafeCharacters)
{
    struct Case {
        const char *name;
        int ok;
    } cases[] = {
        {"red", 1},          {"pack/folder", 1},   {"A_b-9/x/y", 1},  {"", 0},
        {"/abs", 0},         {"a//b", 0},          {"a/", 0},         {".", 0},
        {"..", 0},           {"a/../b", 0},        {"a/./b", 0},      {"../x", 0},
        {"a b", 0},          {"a\\b", 0},          {"a.b", 1},        {"pack/..", 0},
        {"x/\xc3\xa9", 0},   {"pack/jane.doe", 1}, {"pack/v1..2", 1}, {".hidden", 0},
        {"pack/.hidden", 0}, {"pack/a$b", 0},      {"a:b", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vq_skin_name_ok(c.name), c.ok) << "'" << c.name << "'";
}

static std::vector<std::string> s_reader_calls;
// Logs each call as name|file|limit and hands out a malloc'd block that the caller must free.
// memcpy is needed because the eight bytes include zeros, where a string copy would stop.
static int Reader(const char *name, const char *file, void **data, uint32_t *size, uint32_t limit)
{
    s_reader_calls.push_back(std::string(name) + "|" + file + "|" + std::to_string(limit));
    *data = malloc(8);
    memcpy(*data, "VQMT\0\0\0\0", 8);
    *size = 8;
    return 1;
}

// A leading "@" sends the name to the registered reader, and the part after it has to pass the
// same component rule as a plain name.
VQ_PROCESS_TEST(SkinFiles, CostumePackNamesReachTheReaderOnlyWhenSafe)
{
    vq_model_skin_set_reader(Reader);
    struct Case {
        const char *name;
        int expected;
    } cases[] = {
        {"@pack/folder", 1}, {"@../../etc", 0}, {"@pack/../other", 0},
        {"@/abs", 0},        {"@", 0},          {"@pack//x", 0},
    };
    for (const Case &c : cases) {
        void *data = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(vq_read(c.name, "meta.bin", &data, &size), c.expected) << c.name;
        EXPECT_EQ(size, c.expected ? 8u : 0u) << c.name;
        free(data);
    }
    // One logged call for six names shows that the refused ones never got to the reader. The "@"
    // is passed along, and the limit is 4 x 1024 x 1024 bytes.
    EXPECT_EQ(s_reader_calls, std::vector<std::string>{"@pack/folder|meta.bin|4194304"});
}

VQ_PROCESS_TEST(SkinFiles, FilesAreReadFromTheSkinsFolderUpTo239Characters)
{
    ModhostDir d;
    use_mod_table({});
    start_host(d);
    mkdir(d.path("vq_skins").c_str(), 0755);
    // "vq_skins/" + name + "/model.bin": 9 + 220 + 10 = 239 characters fit, 240 do not.
    const std::string fits(220, 'a'), too_long(221, 'b');
    // The too-long folder gets a real file as well, so its refusal comes from the path length and
    // not from a missing file. Files of 7 and 8 bytes pin the least accepted size at 8.
    for (const std::string &name : {fits, too_long, std::string("small"), std::string("ok")}) {
        mkdir(d.path(("vq_skins/" + name).c_str()).c_str(), 0755);
        d.write(("vq_skins/" + name + "/model.bin").c_str(),
                name == "small" ? std::string(7, 'x') : std::string(8, 'x'));
    }
    // Opened as it stands, "small/../ok" would lead to the readable ok/model.bin, so its 0 can
    // only come from the name rule.
    struct Case {
        std::string name;
        int expected;
    } cases[] = {
        {fits, 1}, {too_long, 0},      {"small", 0}, {"missing", 0}, {"../vq_skins/" + fits, 0},
        {"ok", 1}, {"small/../ok", 0}, // a dot-dot name never reaches the file system
    };
    for (const Case &c : cases) {
        void *data = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(vq_read(c.name.c_str(), "model.bin", &data, &size), c.expected) << c.name;
        EXPECT_EQ(size, c.expected ? 8u : 0u) << c.name;
        if (c.expected && data != nullptr) {
            EXPECT_EQ(memcmp(data, "xxxxxxxx", 8), 0);
        }
        free(data);
    }
}

// A loaded pack whose fifth directory list holds clips of the given bone counts.
static std::vector<uint8_t> pack(const std::vector<int> &bones)
{
    // The list follows the five directory words at bytes 8 to 27. With two clips the 12-byte rows
    // end at 52, where the 4-byte clips start, for 60 bytes in all.
    const uint32_t list = 28, clips = list + 12 * uint32_t(bones.size());
    std::vector<uint8_t> p(clips + 4 * bones.size(), 0);
    auto put = [&p](uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            p[at + i] = uint8_t(v >> (8 * i));
    };
    put(4, 8);                                        // header at 8
    // The row count sits above bit 22 and the offset below it: two rows at 28 give 0x0080001C.
    put(8 + 16, uint32_t(bones.size()) << 22 | list); // fifth directory word
    for (size_t i = 0; i < bones.size(); i++) {
        // The second word of a row is its clip's offset: for two clips, row 1 stores 56 at byte
        // 44.
        put(list + 12 * uint32_t(i) + 4, clips + 4 * uint32_t(i));
        p[clips + 4 * i + 1] = uint8_t(bones[i] - 1); // last bone index
    }
    return p;
}

VQ_PROCESS_TEST(SkinFiles, LayoutChecksGiveTheFirstReason)
{
    const std::vector<uint8_t> fit = pack({29, 29}), short_row = pack({29, 28});
    // The fifth byte is a part index: 28 is the last of 29 parts, 29 is one too many.
    const uint8_t meta_ok[5] = {'V', 'Q', 'M', 'T', 28}, meta_bad[5] = {'V', 'Q', 'M', 'T', 29};
    // rooms.bin of one row whose clip (at byte 20) has 29 bones, then one of 3.
    std::vector<uint8_t> rooms = {'V', 'Q', 'R', 'R', 1, 0, 0, 0, 0, 0,  0, 0,
                                  20,  0,   0,   0,   0, 0, 0, 0, 0, 28, 0, 0};
    std::vector<uint8_t> rooms_bad = rooms;
    rooms_bad[21] = 2;
    std::vector<uint8_t> rooms_short = rooms;
    // Two 12-byte rows from byte 8 would end at 32, but the file has 24 bytes.
    rooms_short[4] = 2; // two rows declared, one held

    struct Case {
        const char *name;
        int day_missing;                       // 1..8, 0 none
        const std::vector<uint8_t> *day_pack;  // every day file
        const std::vector<uint8_t> *rooms_bin; // or NULL
        const uint8_t *meta;
        int expected;
        const char *reason;
    } cases[] = {
        {"fits", 0, &fit, &rooms, meta_ok, 1, ""},
        {"day5 missing", 5, &fit, &rooms, meta_ok, 0, "day5.bin missing"},
        {"short row", 0, &short_row, nullptr, nullptr, 0, "day1.bin row 1 has 28 parts, not 29"},
        {"rooms row", 0, &fit, &rooms_bad, nullptr, 0, "rooms.bin row 0 has 3 parts, not 29"},
        {"rooms size", 0, &fit, &rooms_short, nullptr, 0, "rooms.bin isn't VQRR"},
        {"gun part", 0, &fit, nullptr, meta_bad, 0, "meta.bin's gun part isn't a part"},
    };
    for (const Case &c : cases) {
        VqSkinFiles f = {};
        f.model = fit.data();
        f.model_size = uint32_t(fit.size());
        // Index 0 is reported as day1.bin, hence the i + 1. A skipped day keeps the null pointer
        // and zero size of the cleared struct, which the check reports as missing.
        for (int i = 0; i < 8; i++) {
            if (i + 1 == c.day_missing) continue;
            f.day[i] = c.day_pack->data();
            f.day_size[i] = uint32_t(c.day_pack->size());
        }
        // Both rooms.bin and meta.bin are optional: left null they are passed over, as the gun
        // part case shows by getting to its meta without a rooms.bin.
        if (c.rooms_bin) {
            f.rooms = c.rooms_bin->data();
            f.rooms_size = uint32_t(c.rooms_bin->size());
        }
        if (c.meta) {
            f.meta = c.meta;
            f.meta_size = 5;
        }
        char reason[96] = "";
        EXPECT_EQ(vq_skin_check_files(&f, 29, reason, sizeof reason), c.expected) << c.name;
        EXPECT_STREQ(reason, c.reason) << c.name;
    }
    // A pack too short for its directory passes.
    char reason[96] = "";
    // The fifth directory word lies at bytes 24 to 27, so a 20-byte pack ends before it and has no
    // rows to compare.
    EXPECT_EQ(vq_rows_fit(fit.data(), 20, 29, "model.bin", reason, sizeof reason), 1);
}
