// Disc images, ISO9660 lookups and game-disc validation against discs made by
// the separate builder (tools/disc_build.py, genisoimage and chdman).
#include "game/runtime/loading/resident.h"
#include "game/runtime/loading/archive.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/game_disc.h"
#include "host/disc/disc_image.h"
#include "lumo/libgpu.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Builds disc images with the fixture builder and drives them through open, lookup and read, then
// through the game's validation, table loading and archive reads. Image owns one DiscImage for a
// scope and closes it on exit, also after a failed open or an ASSERT that returns early.
// Asset_ReadVqImage leaves the globals pointing at the image it was given, so a test that calls it
// must unbind with CdRom_BindImage(nullptr, nullptr) before that Image is destroyed. Refusals are
// mostly compared by the exact text in DiscImage.error, so rewording a message means changing
// these tests too.
struct Image {
    DiscImage d{};
    ~Image() { vq_disc_close(&d); }
};

// Flattens the game's global tables into one byte string that can be compared whole with the
// builder's .tables file. The order of the five tables is part of that format: moving one block
// here breaks the comparison even when all values are right.
std::string AppliedTables()
{
    std::string t;
    for (const RoomSectorEntry &e : g_RoomSectorTable) {
        // Each word goes out low byte first by shifting, so 0x01020304 becomes 04 03 02 01
        // whatever the host's byte order.
        for (uint32_t v : {e.first_sector, e.counts})
            for (int i = 0; i < 4; ++i)
                t.push_back(char(v >> (8 * i)));
    }
    for (uint16_t v : g_VqImageSectorTable) {
        t.push_back(char(v));
        t.push_back(char(v >> 8));
    }
    // The last three tables are appended as they lie in memory, so their element layout, and not
    // only their values, has to agree with the builder's file.
    t.append(reinterpret_cast<const char *>(g_SceneSectorDirectory), sizeof g_SceneSectorDirectory);
    t.append(reinterpret_cast<const char *>(g_MenuWidgetSimpleDescriptors),
             sizeof g_MenuWidgetSimpleDescriptors);
    t.append(reinterpret_cast<const char *>(g_MenuWidgetGridDescriptors),
             sizeof g_MenuWidgetGridDescriptors);
    return t;
}

// Builds three disc kinds in three formats, nine images, and expects the format to make no
// difference to validation or to the tables loaded. The bits form a mask: 1 for Disc 1, 2 for Disc
// 2 and 3 for an image that holds both.
TEST(DiscValidation, MatrixOfDiscsAndFormats)
{
    const std::string dir = vqtest::NewTempDir("matrix");
    struct Case {
        const char *disc;
        int bits;
    } discs[] = {{"1", 1}, {"2", 2}, {"both", 3}};
    const char *const formats[] = {"iso", "cue", "chd"};
    std::vector<std::pair<std::string, std::string>> builds;
    // The checking loops below run in this same order, because n is the only link between a case
    // and its entry in builds and paths.
    for (const Case &c : discs)
        for (const char *format : formats)
            builds.push_back({dir + "/" + c.disc + "-" + format,
                              std::string("--disc ") + c.disc + " --format " + format});
    const std::vector<std::string> paths = vqtest::BuildDiscs(builds);
    size_t n = 0;
    for (const Case &c : discs) {
        for (const char *format : formats) {
            const std::string base = builds[n].first;
            const std::string path = paths[n++];
            SCOPED_TRACE(base);
            ASSERT_FALSE(path.empty());
            Image img;
            ASSERT_EQ(vq_disc_open(&img.d, path.c_str()), 1) << img.d.error;
            // An ISO stores just the 2048 user bytes of a sector, while the CUE and CHD forms keep
            // all 2352 raw bytes.
            EXPECT_EQ(img.d.sector_size, std::string(format) == "iso" ? 2048u : 2352u);
            int bits = 0;
            EXPECT_EQ(Asset_ValidateVqImage(&img.d, &bits), 0) << img.d.error;
            EXPECT_EQ(bits, c.bits);
            // Wiped so that room entries left by the previous case cannot pass for entries loaded
            // from this image.
            std::memset(g_RoomSectorTable, 0, sizeof g_RoomSectorTable);
            EXPECT_EQ(Asset_ReadVqImage(&img.d, nullptr, 1), 0);
            EXPECT_EQ(g_CdImage, &img.d);
            EXPECT_EQ(g_GameState.disc, c.bits);
            EXPECT_EQ(AppliedTables(), vqtest::ReadFile(base + ".tables"));
            // img is closed at the end of this round, and g_CdImage would keep pointing at it
            // without this call.
            CdRom_BindImage(nullptr, nullptr);
        }
    }
}

// Each case damages or varies one thing in a disc. Some are refused by vq_disc_open and are judged
// by the error text; the rest open and are judged by the validation code, with a few harmless
// variants that must still give 0.
TEST(DiscValidation, NegativeFixturesGiveTheirCodes)
{
    struct Case {
        const char *name;
        const char *args;
        const char *open_error; // "" when the image opens
        // Rows with an open_error leave the loop before this is read, so their 0 means nothing.
        int code;               // validation result when it opens
    } cases[] = {
        {"load address one past the bound", "--load-address 0x80092479", "", -3},
        {"load address at the bound", "--load-address 0x80092478", "", 0},
        {"room entry past the archive", "--room-past-end", "", -3},
        {"128-character boot path", "--boot-len 128", "", -3},
        {"lower-case cdrom", "--lower-cdrom", "", 0},
        {"CUE with INDEX 00 before INDEX 01", "--format cue --pregap", "", 0},
        {"two-track CUE", "--format cue --two-track",
         "Expected single-track BINARY MODE2/2352 CUE with INDEX 01", 0},
        {"MODE1 CHD", "--format chd --mode1", "Expected a CHD whose first track is MODE2_RAW", 0},
        {"pregap CHD", "--format chd --pregap", "Expected a CHD whose first track is MODE2_RAW", 0},
        {"BIN cut inside the archive", "--format cue --truncate 141120", "", -2},
        {"ISO cut before its descriptor", "--format iso --truncate 20000",
         "Expected a MODE2/2352 BIN or 2048-byte ISO9660 image", 0},
        {"CHD cut in its hunks", "--format chd --truncate 3000", "Cannot read this CHD image", 0},
    };
    const std::string dir = vqtest::NewTempDir("negative");
    std::vector<std::pair<std::string, std::string>> builds;
    // builds.size() numbers the outputs n0, n1 and so on, which keeps two cases from writing the
    // same file.
    for (const Case &c : cases)
        builds.push_back({dir + "/n" + std::to_string(builds.size()), c.args});
    const std::vector<std::string> paths = vqtest::BuildDiscs(builds);
    size_t n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = paths[n++];
        ASSERT_FALSE(path.empty());
        Image img;
        const int opened = vq_disc_open(&img.d, path.c_str());
        if (c.open_error[0]) {
            EXPECT_EQ(opened, 0);
            EXPECT_STREQ(img.d.error, c.open_error);
            // A refused open must not leave a file handle behind in the image.
            EXPECT_EQ(img.d.file, nullptr);
            continue;
        }
        ASSERT_EQ(opened, 1) << img.d.error;
        EXPECT_EQ(Asset_ValidateVqImage(&img.d, nullptr), c.code);
        // Only the CUE row gets this far, since the pregap CHD is refused at open. The two-second
        // pregap is 150 sectors at 75 a second, so the data begins at byte 150 * 2352 = 352800.
        if (std::strstr(c.args, "--pregap")) {
            EXPECT_EQ(img.d.data_start, 150u * 2352u);
        }
    }
}

// Uses an ISO for path lookup and the limits of reads, and a raw BIN of the same kind of disc for
// whole-sector reads, which an ISO cannot serve.
TEST(DiscImage, LookupsAndReads)
{
    const std::string dir = vqtest::NewTempDir("lookup");
    const std::string iso = vqtest::BuildDisc(dir + "/i", "--format iso");
    const std::string bin = vqtest::BuildDisc(dir + "/b", "--format bin");
    Image img;
    ASSERT_EQ(vq_disc_open(&img.d, iso.c_str()), 1) << img.d.error;
    DiscFile a{}, b{}, c{}, x{};
    // Three spellings must reach the same record: either kind of slash, doubled or absent at the
    // front, upper or lower case, with or without the ;1 version.
    ASSERT_EQ(vq_disc_find(&img.d, "\\SYSTEM.CNF;1", &a), 1);
    ASSERT_EQ(vq_disc_find(&img.d, "system.cnf", &b), 1);
    ASSERT_EQ(vq_disc_find(&img.d, "//SYSTEM.CNF", &c), 1);
    EXPECT_EQ(a.sector, b.sector);
    EXPECT_EQ(a.sector, c.sector);
    EXPECT_EQ(a.directory, 0u);
    EXPECT_EQ(vq_disc_find(&img.d, "\\SYSTEM.CNF\\X", &x), 0);
    EXPECT_STREQ(img.d.error, "Path crosses a regular file");
    // The message names only the component that was not found, without its folder and version
    // suffix.
    EXPECT_EQ(vq_disc_find(&img.d, "\\FMV1\\NOPE.IDF;1", &x), 0);
    EXPECT_STREQ(img.d.error, "Disc file not found: NOPE.IDF");
    // A path with no components gives the root folder itself, which is why this result is marked
    // as a directory.
    ASSERT_EQ(vq_disc_find(&img.d, "/", &x), 1);
    EXPECT_EQ(x.directory, 1u);

    char byte = 0;
    // The end of the file is a valid offset for zero bytes; a single byte from there is already
    // outside. Offset plus length may equal the size but not pass it.
    EXPECT_EQ(vq_disc_read(&img.d, &a, a.size, &byte, 0), 1);
    EXPECT_EQ(vq_disc_read(&img.d, &a, a.size, &byte, 1), 0);
    EXPECT_STREQ(img.d.error, "Read exceeds the file extent");
    // Eight zeroed bytes with seven read leave the terminator that EXPECT_STREQ needs.
    char text[8] = {};
    ASSERT_EQ(vq_disc_read(&img.d, &a, 0, text, 7), 1);
    EXPECT_STREQ(text, "BOOT = ");
    uint8_t raw[2352];
    EXPECT_EQ(vq_disc_read_raw(&img.d, &a, 0, raw), 0);
    EXPECT_STREQ(img.d.error, "Movie audio requires a raw MODE2/2352 disc image");

    // A BIN opened on its own reads raw sectors equal to the builder's bytes.
    Image raw_img;
    ASSERT_EQ(vq_disc_open(&raw_img.d, bin.c_str()), 1) << raw_img.d.error;
    // A MODE2 sector opens with 12 sync bytes, a 4-byte header and an 8-byte subheader, so user
    // data starts at 24.
    EXPECT_EQ(raw_img.d.user_offset, 24u);
    DiscFile archive{};
    ASSERT_EQ(vq_disc_find(&raw_img.d, "VQ.IMG", &archive), 1);
    ASSERT_EQ(vq_disc_read_raw(&raw_img.d, &archive, 3, raw), 1);
    // The comparison covers all 2352 bytes, sync and headers included. The string returned by
    // ReadFile is a temporary that lives until memcmp has returned, so it must not be split off
    // into a saved pointer.
    EXPECT_EQ(
        std::memcmp(raw, vqtest::ReadFile(bin).data() + size_t(archive.sector + 3) * 2352, 2352),
        0);
    // Sector indices count from zero within the file, so size / 2048 is the first index past its
    // whole sectors.
    EXPECT_EQ(vq_disc_read_raw(&raw_img.d, &archive, archive.size / 2048, raw), 0);
    EXPECT_STREQ(raw_img.d.error, "Raw sector exceeds the file extent");
}

// Writes small CUE sheets next to one good BIN, so a refusal comes from the sheet and not from the
// data. Sheets of the wrong form share one message, and an INDEX 01 beyond the BIN has its own,
// since its form is correct.
TEST(DiscImage, CueSheetRules)
{
    const std::string dir = vqtest::NewTempDir("cue");
    ASSERT_FALSE(vqtest::BuildDisc(dir + "/d", "--format bin").empty());
    static const char kShape[] = "Expected single-track BINARY MODE2/2352 CUE with INDEX 01";
    // In the last row 99:00:00 is 99 * 60 * 75 = 445500 sectors, or 1047816000 bytes, far past the
    // fixture's end. The row with 60 seconds fails earlier, as the seconds field stops at 59.
    struct Case {
        const char *name;
        const char *text;
        const char *error; // "" when it opens
    } cases[] = {
        {"plain", "FILE \"d.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n", ""},
        {"comments and unquoted name",
         "REM made by hand\nFILE d.bin BINARY\r\nTRACK 1 MODE2/2352\r\nINDEX 01 00:00:00\r\n", ""},
        {"PREGAP line",
         "FILE \"d.bin\" BINARY\nTRACK 01 MODE2/2352\nPREGAP 00:02:00\nINDEX 01 00:00:00\n",
         kShape},
        {"WAVE file", "FILE \"d.bin\" WAVE\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n", kShape},
        {"MODE1 track", "FILE \"d.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", kShape},
        {"no INDEX 01", "FILE \"d.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 00 00:00:00\n", kShape},
        {"seconds out of range", "FILE \"d.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:60:00\n",
         kShape},
        {"INDEX 01 past the image",
         "FILE \"d.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 99:00:00\n",
         "CUE INDEX 01 exceeds the disc image"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cue = dir + "/c" + std::to_string(n++) + ".cue";
        vqtest::WriteFile(cue, c.text);
        Image img;
        const int opened = vq_disc_open(&img.d, cue.c_str());
        EXPECT_EQ(opened, c.error[0] ? 0 : 1) << img.d.error;
        if (c.error[0]) {
            EXPECT_STREQ(img.d.error, c.error);
        }
    }
    Image missing;
    EXPECT_EQ(vq_disc_open(&missing.d, (dir + "/none.cue").c_str()), 0);
    EXPECT_EQ(std::string(missing.d.error), "Cannot open CUE: " + dir + "/none.cue");
}

// Runs the hostile-disc script and returns the path it wrote, or an empty string if the script
// failed, so a caller can assert on the result as with BuildDisc. The script's output is captured
// and dropped.
std::string Hostile(const std::string &kind, const std::string &out, const std::string &args = "")
{
    std::string printed;
    const std::string cmd = "python3 '" + std::string(VQ_SOURCE_DIR) +
                            "/tools/fixtures/hostile_disc.py' " + kind + " '" + out + "' " + args;
    return vqtest::Run(cmd, &printed) == 0 ? out : "";
}

// A record is looked at only once its length byte says it lies inside the
// bytes available: each case puts the record at the very end of a page that
// is followed by an unreadable one.
TEST(DiscImage, RecordIsCheckedBeforeItIsRead)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    uint8_t *pages = static_cast<uint8_t *>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    // With the second page closed to all access, reading one byte too many faults at once, even in
    // a build without a sanitizer.
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
    struct Case {
        const char *name;
        // The first byte is the length claimed: 34 with one byte present, 8 where the fixed part
        // of a record alone needs 33, and 40 with 33 present. The last vector is 33 bytes that all
        // hold 40.
        std::vector<uint8_t> record; // the last bytes before the guard page
    } cases[] = {
        {"length byte alone", {34}},
        {"8-byte record in the sector's last 8 bytes", {8, 0, 0, 0, 0, 0, 0, 0}},
        {"record claiming 40 bytes with 33 left", std::vector<uint8_t>(33, 40)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Placed so the record's last byte is the page's last: with 4096-byte pages, the 8-byte
        // record starts at offset 4088.
        uint8_t *at = pages + page - c.record.size();
        std::memcpy(at, c.record.data(), c.record.size());
        DiscImage image{};
        DiscFile out{};
        EXPECT_EQ(decode_record(&image, at, c.record.size(), &out), 0);
        EXPECT_STREQ(image.error, "Malformed ISO9660 directory record");
    }
    munmap(pages, 2 * page);
}

// Root folder records that walk up to the sector's last 8 bytes, where a
// record claims 8 bytes: the lookup reports the record, it never reads past
// the sector (the sanitizer build catches any such read).
TEST(DiscImage, DirectoryRecordsStayInsideTheirSector)
{
    const std::string dir = vqtest::NewTempDir("overrun");
    const std::string iso = Hostile("iso-record-overrun", dir + "/o.iso");
    ASSERT_FALSE(iso.empty());
    Image img;
    ASSERT_EQ(vq_disc_open(&img.d, iso.c_str()), 1) << img.d.error;
    DiscFile file{};
    // Lookup walks the records in order and stops at a match, so A is found before the bad record
    // is reached. SYSTEM.CNF is not among the earlier ones, so its search runs into it.
    EXPECT_EQ(vq_disc_find(&img.d, "A", &file), 1) << "the records before the bad one are read";
    EXPECT_EQ(vq_disc_find(&img.d, "SYSTEM.CNF;1", &file), 0);
    EXPECT_STREQ(img.d.error, "Malformed ISO9660 directory record");
    EXPECT_EQ(Asset_ValidateVqImage(&img.d, nullptr), -2) << img.d.error;
}

// Only regular files are opened. Each FIFO gets a writer and a few bytes
// first, so that a reader that opened it anyway would come back rather than
// wait for ever; what it then reports differs.
TEST(DiscImage, OnlyRegularFilesAreOpened)
{
    const std::string dir = vqtest::NewTempDir("regular");
    ASSERT_FALSE(vqtest::BuildDisc(dir + "/d", "--format bin").empty());
    ASSERT_EQ(mkfifo((dir + "/fifo.bin").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo.cue").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "/folder.iso").c_str(), 0700), 0);
    int writers[2];
    for (int i = 0; i < 2; ++i) {
        // Opening a FIFO for reading and writing does not wait for a peer on Linux. The descriptor
        // then counts as the writer and keeps the bytes below in the pipe.
        writers[i] = open((dir + (i ? "/fifo.cue" : "/fifo.bin")).c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(writers[i], 0);
        const char *text = i ? "BAD\n" : "garbage!";
        ASSERT_EQ(write(writers[i], text, std::strlen(text)), ssize_t(std::strlen(text)));
    }
    // The two sheets are regular files themselves, so the check has to be made again on the file
    // they name. A relative name is taken from the sheet's folder, an absolute one as it stands.
    vqtest::WriteFile(dir + "/fifo-data.cue",
                      "FILE \"fifo.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
    vqtest::WriteFile(dir + "/zero-data.cue",
                      "FILE \"/dev/zero\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
    // The folder, a slash, the run of letters and a four-character extension add up to exactly
    // 5000.
    const std::string long_name = dir + "/" + std::string(5000 - dir.size() - 5, 'a');
    // Fits a CUE line, but joined to the CUE's folder it passes what the system takes.
    std::string long_data;
    // Twenty parts of 201 characters and a last one of 54 make 4074. The folder and a slash are
    // added on top when the sheet is opened.
    for (int i = 0; i < 20; ++i)
        long_data += std::string(200, 'c') + "/";
    long_data += std::string(50, 'd') + ".bin";
    vqtest::WriteFile(dir + "/long-data.cue",
                      "FILE \"" + long_data +
                          "\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");

    struct Case {
        std::string name, path, error;
    } cases[] = {
        {"FIFO image", dir + "/fifo.bin", "Disc image is not a regular file: " + dir + "/fifo.bin"},
        {"device image", "/dev/zero", "Disc image is not a regular file: /dev/zero"},
        {"folder image", dir + "/folder.iso",
         "Disc image is not a regular file: " + dir + "/folder.iso"},
        {"FIFO CUE", dir + "/fifo.cue", "CUE is not a regular file: " + dir + "/fifo.cue"},
        {"CUE naming a FIFO", dir + "/fifo-data.cue",
         "Disc image is not a regular file: " + dir + "/fifo.bin"},
        {"CUE naming a device", dir + "/zero-data.cue",
         "Disc image is not a regular file: /dev/zero"},
        {"5000-character image path", long_name + ".bin", "Disc image path is too long"},
        {"5000-character CUE path", long_name + ".cue", "CUE path is too long"},
        {"CUE naming a 4074-character file", dir + "/long-data.cue", "Disc image path is too long"},
        {"missing image", dir + "/none.bin", "Cannot open disc image: " + dir + "/none.bin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Image img;
        EXPECT_EQ(vq_disc_open(&img.d, c.path.c_str()), 0);
        // The error buffer has a fixed size, so a message holding a long temporary path may arrive
        // cut; the expected text is cut to the same length.
        EXPECT_EQ(std::string(img.d.error), c.error.substr(0, sizeof img.d.error - 1));
        EXPECT_EQ(img.d.file, nullptr);
    }
    // Closed only after all cases have run, because a FIFO loses its waiting bytes once nobody
    // holds it open.
    for (int fd : writers)
        close(fd);
}

// The game's command line prints the image's error after its fixed prefix.
// A FIFO would hang the program, so each run has a time limit.
TEST(DiscImage, GameReportsDiscsItCannotOpen)
{
    const std::string dir = vqtest::NewTempDir("cmdline-discs");
    ASSERT_EQ(mkfifo((dir + "/fifo.cue").c_str(), 0600), 0);
    const std::string long_path = dir + "/" + std::string(5000, 'l') + ".bin";
    struct Case {
        std::string name, disc, error;
    } cases[] = {
        {"missing", dir + "/none.bin",
         "Cannot open image: Cannot open disc image: " + dir + "/none.bin\n"},
        {"FIFO", dir + "/fifo.cue",
         "Cannot open image: CUE is not a regular file: " + dir + "/fifo.cue\n"},
        {"device", "/dev/zero", "Cannot open image: Disc image is not a regular file: /dev/zero\n"},
        {"5000 characters", long_path, "Cannot open image: Disc image path is too long\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out, err;
        // The timeout command exits with 124 when the limit is reached, so a hang cannot be
        // mistaken for the program's own status of 1.
        EXPECT_EQ(vqtest::Run("env LUMO_HEADLESS=1 timeout 60 '" VQ_BINARY_DIR
                              "/VantorQel' --headless --disc '" +
                                  c.disc + "' --frame-limit 1",
                              &out, &err),
                  1);
        EXPECT_EQ(err, c.error);
    }
}

// A CUE sheet that is a device would be read for ever; the child running the
// open is ended by its alarm if that happens.
TEST(DiscImageDeathTest, DeviceAsCueIsRefused)
{
    const std::string dir = vqtest::NewTempDir("zero-cue");
    const std::string cue = dir + "/zero.cue";
    // The .cue ending is what sends a path to the CUE reader; /dev/zero under its own name is
    // treated as a disc image. The link gives the device that ending.
    ASSERT_EQ(symlink("/dev/zero", cue.c_str()), 0);
    // The child exits with 0 whatever the open returned, and the result travels in the text: the
    // leading 0 of the pattern is the return value. If the alarm fires, the child dies by a signal
    // and the exit code check fails.
    EXPECT_EXIT(
        {
            alarm(60);
            DiscImage image{};
            const int opened = vq_disc_open(&image, cue.c_str());
            std::fprintf(stderr, "%d %s\n", opened, image.error);
            _exit(0);
        },
        testing::ExitedWithCode(0), "0 CUE is not a regular file: .*/zero.cue");
}

// Gives each test an opened disc whose tables are loaded and whose archive is bound for the CdRom
// calls. A failed ASSERT in SetUp keeps the test body from running on a half-prepared image.
class ArchiveReads : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::string dir = vqtest::NewTempDir("archive");
        path_ = vqtest::BuildDisc(dir + "/a", "--format cue");
        ASSERT_EQ(vq_disc_open(&img_.d, path_.c_str()), 1) << img_.d.error;
        ASSERT_EQ(Asset_ReadVqImage(&img_.d, nullptr, 1), 0);
    }
    // Runs before the members are destroyed, so the globals let go of img_.d before its destructor
    // closes it.
    void TearDown() override { CdRom_BindImage(nullptr, nullptr); }
    std::string path_;
    Image img_;
};

// Follows the read protocol: a successful read stays pending until CdRom_PollReady returns 0, and
// another read before that is refused. The order of the calls matters, because each one starts
// from the state the previous one left.
TEST_F(ArchiveReads, ReadsPollsAndRefusals)
{
    const uint32_t first = g_GameState.archive_lba;
    uint8_t buffer[3 * 2048];
    ASSERT_EQ(CdRom_ReadSectorsFromLba(first + 5, buffer, 3), 1);
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t index;
        std::memcpy(&index, buffer + i * 2048, 4);
        EXPECT_EQ(index, 5 + i); // the builder stamps each archive sector with its number
    }
    EXPECT_EQ(CdRom_ReadSectorsFromLba(first, buffer, 1), -1) << "a second read before the poll";
    EXPECT_EQ(CdRom_PollReady(), 0);
    // The archive has 64 sectors, so first + 64 is its end and a valid start for an empty read.
    // The next read asks for sectors 63 and 64, and the second of them lies outside.
    EXPECT_EQ(CdRom_ReadSectorsFromLba(first + 64, buffer, 0), 1) << "0 sectors at the end";
    EXPECT_EQ(CdRom_PollReady(), 0);
    EXPECT_EQ(CdRom_ReadSectorsFromLba(first + 63, buffer, 2), -1) << "past the archive";
    EXPECT_EQ(CdRom_PollReady(), -1) << "a failed read leaves read-busy set";
    EXPECT_EQ(CdRom_ReadSectors(0xFFFFFFFFu, 1, buffer, 1), -1);
    EXPECT_EQ(CdRom_ReadSectorsFromLba(first - 1, buffer, 1), -1);
}

TEST_F(ArchiveReads, TitleImageAndDiscSwitch)
{
    g_StrFileDirBuffer = nullptr;
    EXPECT_EQ(CdRom_LoadInitialImage(), -3);
    // Static because half a megabyte is much for a stack, and because g_StrFileDirBuffer still
    // points here after the test ends.
    static uint8_t buffer[256 * 2048];
    g_StrFileDirBuffer = buffer;
    ResetGraph(0); // the boot starts the display before any scene runs
    EXPECT_EQ(CdRom_LoadInitialImage(), 0);
    uint32_t index;
    std::memcpy(&index, buffer, 4);
    // The builder's stamp in the first word tells which archive sector was loaded, so this checks
    // that the picture came from the place table entry 70 gives.
    EXPECT_EQ(index, g_VqImageSectorTable[70]);
    DispEnv shown;
    GetDispEnv(&shown);
    EXPECT_EQ(shown.disp.w, 320);
    EXPECT_EQ(shown.disp.h, 240);
    EXPECT_EQ(shown.isrgb24, 1) << "the title image is a 24-bit picture";

    // No slot filled: the bound image is re-validated in place, and the
    // switch clears both frame buffers.
    static uint16_t pixels[320 * 448];
    // Filled with white first, so that black pixels read back later can only come from the
    // clearing.
    for (uint16_t &p : pixels)
        p = 0x7FFF;
    const Rect screen = {0, 0, 320, 448};
    LoadImage(&screen, pixels);
    EXPECT_EQ(Render_InitDisplayLists(1), 0);
    StoreImage(&screen, pixels);
    // ASSERT stops at the first wrong pixel; EXPECT could report up to 143360 of them.
    for (uint16_t p : pixels)
        ASSERT_EQ(p, 0) << "colour (0, 0, 1) is black in 15 bits";
    // The bound image is Disc 1 and no slot holds another, so a request for 2 or 3 has nothing
    // that satisfies it.
    EXPECT_EQ(Render_InitDisplayLists(2), -4);
    EXPECT_EQ(Render_InitDisplayLists(3), -4);
    g_CdImageVolumes[0] = &img_.d;
    g_CdImageRequest = nullptr;
    EXPECT_EQ(Render_InitDisplayLists(2), -4) << "slot 2 empty and nobody to ask";
    // The callback is a plain function pointer, so its lambda cannot capture img_; a static local
    // can be used without capture. It is assigned on its own line because a static initialiser
    // would run only once, and a repeated test has a new img_.
    static DiscImage *s_offered;
    s_offered = &img_.d;
    // Plays a user who answers the request with the wrong disc: it fills slot disc - 1 and returns
    // 1. The switch must still check what was offered.
    g_CdImageRequest = [](int disc) {
        g_CdImageVolumes[disc - 1] = s_offered;
        return 1;
    };
    EXPECT_EQ(Render_InitDisplayLists(2), -4) << "the offered image is Disc 1";
    // TearDown only unbinds the current image, so the slots and the callback are cleared here,
    // before img_ is gone and later tests could follow the old pointers.
    g_CdImageVolumes[0] = g_CdImageVolumes[1] = nullptr;
    g_CdImageRequest = nullptr;
}

} // namespace
