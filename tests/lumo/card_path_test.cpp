// Card device paths, card-folder listing, formatting and file access, each in a
// fresh working folder.
#include "lumo/kernel.h"
#include "lumo/lumo_file.h"
#include "support/lumo_test_support.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Checks the path mapping from two sides: the strings Lumo_AdjustPath writes, and the folders and
// files that then exist under the working folder. Mapping a device path also creates its folder,
// so tests that write card files by hand call Adjust first. firstfile and nextfile share one open
// listing, and a test that reads it to the end leaves none behind. The host path callback outlives
// a single call, so the fixture clears it around the test body.
static bool IsFolder(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Fills the buffer with '#' first, so a result without its terminator would run on into '#' and
// fail the comparison. size is only what the callee is told; the array behind it stays 4096 bytes.
static std::string Adjust(const char *console_path, int size = 4096)
{
    char out[4096];
    std::memset(out, '#', sizeof out);
    Lumo_AdjustPath(out, console_path, size);
    return out;
}

class CardPathTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // With an empty path this fatal failure keeps gtest from running the test body, which
        // would otherwise create bu00 in whatever folder is current.
        ASSERT_FALSE(work_.Path().empty());
        Lumo_AdjustPathCB(nullptr);
    }
    void TearDown() override { Lumo_AdjustPathCB(nullptr); }
    TempWorkDir work_;
};

// Names keep 20 characters, so A to Y (25) ends at T. The cut applies after the last slash or
// backslash, and a long folder name before it stays whole.
TEST_F(CardPathTest, DevicePathsMapToFoldersAndNamesAreCut)
{
    struct Case {
        const char *name;
        const char *console_path;
        const char *host_path;
    } cases[] = {
        {"device listing", "bu00:*", "bu00/"},
        {"device alone", "bu00:", "bu00/"},
        {"file", "bu10:ABC", "bu10/ABC"},
        {"25-character name", "bu00:ABCDEFGHIJKLMNOPQRSTUVWXY", "bu00/ABCDEFGHIJKLMNOPQRST"},
        {"only the last component is cut", "abcdefghijklmnopqrstuvwxy/ABCDEFGHIJKLMNOPQRSTUVWXY",
         "abcdefghijklmnopqrstuvwxy/ABCDEFGHIJKLMNOPQRST"},
        {"backslash ends a component too", "cd\\ABCDEFGHIJKLMNOPQRSTUVWXY",
         "cd\\ABCDEFGHIJKLMNOPQRST"},
        {"too short for a device", "bu0:", "bu0:"},
        {"not a card device", "cdrom:DATA.BIN", "cdrom:DATA.BIN"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Adjust(c.console_path), c.host_path) << c.name;
    // These checks need the loop above: nothing but the mapping has made the folders. The cdrom
    // path came back unchanged and created nothing.
    EXPECT_TRUE(IsFolder("bu00")) << "the device folder is created";
    EXPECT_TRUE(IsFolder("bu10"));
    EXPECT_FALSE(IsFolder("cdrom"));
}

TEST_F(CardPathTest, SmallBufferNeverOverflows)
{
    // The size counts the terminator: 5 leaves four characters, "bu00", 7 leaves six, "bu00/S",
    // and 3 leaves two.
    EXPECT_EQ(Adjust("bu00:SAVE", 5), "bu00") << "no room for the slash";
    EXPECT_EQ(Adjust("bu00:SAVE", 7), "bu00/S");
    EXPECT_EQ(Adjust("bu00:SAVE", 3), "bu");
}

TEST_F(CardPathTest, HostCallbackHandlesPathsItKnows)
{
    // Returning 0 means the callback has filled out; -1 declines the path and the default mapping
    // takes over.
    auto cb = [](char *out, const char *console_path, int size) -> int {
        if (std::strncmp(console_path, "bu10:", 5) != 0) return -1;
        std::snprintf(out, size_t(size), "cards/second/%s", console_path + 5);
        return 0;
    };
    // The call returns the callback now installed, not the previous one: SetUp cleared it, so a
    // previous value would be null here.
    EXPECT_EQ(Lumo_AdjustPathCB(cb), cb);
    // The callback writes all 25 characters, so the cut to 20 is made on its output afterwards.
    EXPECT_EQ(Adjust("bu10:ABCDEFGHIJKLMNOPQRSTUVWXY"), "cards/second/ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(Adjust("bu00:X"), "bu00/X") << "declined paths fall back to the device folder";
    EXPECT_EQ(Lumo_AdjustPathCB(nullptr), nullptr);
    EXPECT_EQ(Adjust("bu10:X"), "bu10/X");
}

// The join happens in place in dir, and size is the whole buffer with its terminator. With size 5,
// "a" and "bcdef" give the four characters "a/bc". "abc" already fills 4 bytes, so the call
// returns null and leaves dir as it was.
TEST(LumoJoinPath, ExactlyOneSlashBetween)
{
    struct Case {
        const char *name;
        const char *dir;
        const char *add;
        int size;
        const char *expected; // null: refused
    } cases[] = {
        {"slashes on both sides", "a/", "/b", 64, "a/b"},
        {"no slashes", "a", "b", 64, "a/b"},
        {"result cut to the buffer", "a", "bcdef", 5, "a/bc"},
        {"buffer already full", "abc", "d", 4, nullptr},
    };
    for (const Case &c : cases) {
        char dir[64];
        std::snprintf(dir, sizeof dir, "%s", c.dir);
        char *result = Lumo_JoinPath(dir, c.add, c.size);
        if (!c.expected) {
            EXPECT_EQ(result, nullptr) << c.name;
            EXPECT_STREQ(dir, c.dir) << c.name;
        } else {
            EXPECT_EQ(result, dir) << c.name;
            EXPECT_STREQ(dir, c.expected) << c.name;
        }
    }
}

TEST_F(CardPathTest, ListingGivesRegularFilesInByteOrder)
{
    // Called only for its side effect: it creates bu00, which the writes below need.
    Adjust("bu00:");
    WriteTestFile("bu00/b.dat", "bbb");
    WriteTestFile("bu00/a.dat", "aaaaa");
    WriteTestFile("bu00/ABCDEFGHIJKLMNOPQRSTUVWXY", "z");
    WriteTestFile("bu00/.hidden", "h");
    ASSERT_EQ(mkdir("bu00/sub", 0755), 0);

    LogCapture log;
    CardDirEntry entry;
    // The 0xCC fill shows later which bytes of the entry firstfile leaves alone.
    std::memset(&entry, 0xCC, sizeof entry);
    // Upper case sorts before lower case by byte value, so the long name comes first although
    // b.dat was written first. The dot-file and the folder are skipped.
    ASSERT_EQ(firstfile("bu00:*", &entry), &entry);
    // A name of 20 or more characters fills the field completely, so it must be read with an
    // explicit length.
    EXPECT_EQ(std::string(entry.name, 20), "ABCDEFGHIJKLMNOPQRST") << "20 bytes, no terminator";
    EXPECT_EQ(entry.attr, 0x50);
    EXPECT_EQ(entry.size, 1);
    EXPECT_EQ(entry.next, nullptr);
    const auto *bytes = reinterpret_cast<const uint8_t *>(&entry);
    EXPECT_EQ(bytes[offsetof(CardDirEntry, head)], 0);
    for (size_t i = offsetof(CardDirEntry, head) + 1; i < sizeof entry; ++i)
        EXPECT_EQ(bytes[i], 0xCC) << "byte " << i << " is not written";
    EXPECT_EQ(log.Count("dir name 'ABCDEFGHIJKLMNOPQRSTUVWXY' will be truncated"), 1);

    struct Expect {
        const char *name;
        int size;
    } rest[] = {{"a.dat", 5}, {"b.dat", 3}};
    for (const Expect &e : rest) {
        ASSERT_EQ(nextfile(&entry), &entry) << e.name;
        EXPECT_STREQ(entry.name, e.name);
        EXPECT_EQ(entry.size, e.size);
    }
    // The first null ends the listing and closes it, so the second call finds none open and the
    // "not closed" warning stays away.
    EXPECT_EQ(nextfile(&entry), nullptr) << "end of the listing";
    EXPECT_EQ(nextfile(&entry), nullptr) << "no listing open";
    EXPECT_EQ(log.Count("not closed"), 0);
}

TEST_F(CardPathTest, SecondFirstfileWarnsOnceAndRestarts)
{
    Adjust("bu00:");
    WriteTestFile("bu00/A", "1");
    WriteTestFile("bu00/B", "22");
    LogCapture log;
    CardDirEntry entry{};
    ASSERT_NE(firstfile("bu00:*", &entry), nullptr);
    // The first listing is still open here. It is dropped with a warning, and the new one starts
    // again at A instead of going on to B.
    ASSERT_NE(firstfile("bu00:*", &entry), nullptr);
    EXPECT_STREQ(entry.name, "A");
    EXPECT_EQ(log.Count("previous firstfile at 'bu00/' was not closed"), 1);
    ASSERT_NE(nextfile(&entry), nullptr);
    EXPECT_STREQ(entry.name, "B");
    EXPECT_EQ(nextfile(&entry), nullptr);
    EXPECT_EQ(nextfile(nullptr), nullptr);
}

TEST_F(CardPathTest, FormatRemovesEveryRegularFileIncludingDotFiles)
{
    Adjust("bu10:");
    WriteTestFile("bu10/.vq-marker", "m");
    ASSERT_EQ(mkdir("bu10/.vq-ext", 0755), 0);
    WriteTestFile("bu10/.vq-ext/keep.vqx", "k");
    CardDirEntry entry{};
    // A card that lists as empty can still hold files: the marker is there, and only format
    // removes it.
    EXPECT_EQ(firstfile("bu10:*", &entry), nullptr) << "dot-files and folders are not listed";

    WriteTestFile("bu10/SAVE", "s");
    EXPECT_EQ(format("bu10:"), 1);
    EXPECT_EQ(ReadTestFile("bu10/.vq-marker"), "<missing>");
    EXPECT_EQ(ReadTestFile("bu10/SAVE"), "<missing>");
    EXPECT_EQ(ReadTestFile("bu10/.vq-ext/keep.vqx"), "k") << "folders are left alone";

    LogCapture log;
    // This is not a device path, so no folder is created for it; opening it fails and format
    // returns 0 instead of 1.
    EXPECT_EQ(format("nothere/"), 0);
    EXPECT_EQ(log.Count("failed to open directory 'nothere/'"), 1);
}

TEST_F(CardPathTest, OpenReadSeekAndFlags)
{
    LogCapture log;
    int fd = lumo_open("bu00:SAVE", LUMO_O_CREAT | LUMO_O_WRONLY);
    ASSERT_GE(fd, 0);
    // The descriptor works with the host's own write, so lumo_open hands out a real host
    // descriptor.
    ASSERT_EQ(write(fd, "hello world", 11), 11);
    EXPECT_EQ(lumo_close(fd), 0);

    fd = lumo_open("bu00:SAVE", LUMO_O_RDONLY);
    ASSERT_GE(fd, 0);
    char buf[16] = {};
    EXPECT_EQ(lumo_lseek(fd, 6, SEEK_SET), 6);
    // From offset 6 only "world" is left, so a 16-byte request returns 5. The zeroed buffer
    // supplies the terminator for the string comparison.
    EXPECT_EQ(lumo_read(fd, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(lumo_read(fd, buf, -1), -1);
    lumo_close(fd);

    fd = lumo_open("bu00:SAVE", LUMO_O_WRONLY | LUMO_O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "!", 1), 1);
    lumo_close(fd);
    EXPECT_EQ(ReadTestFile("bu00/SAVE"), "hello world!");

    fd = lumo_open("bu00:SAVE", LUMO_O_RDWR | LUMO_O_TRUNC);
    ASSERT_GE(fd, 0);
    lumo_close(fd);
    EXPECT_EQ(ReadTestFile("bu00/SAVE"), "");

    WriteTestFile("bu00/SAVE", "old contents");
    // LUMO_O_CREAT without any write flag is enough to empty the file.
    fd = lumo_open("bu00:SAVE", LUMO_O_CREAT);
    ASSERT_GE(fd, 0);
    lumo_close(fd);
    EXPECT_EQ(ReadTestFile("bu00/SAVE"), "") << "create truncates an existing file";

    // A bare device maps to its folder, which cannot be opened as a file. That case and a missing
    // file both return -1 and differ only in the log line.
    EXPECT_EQ(lumo_open("bu00:", LUMO_O_RDONLY), -1);
    EXPECT_EQ(log.Count("path 'bu00/' mapped from 'bu00:' is a directory"), 1);
    EXPECT_EQ(lumo_open("bu00:NONE", LUMO_O_RDONLY), -1);
    EXPECT_EQ(log.Count("path 'bu00/NONE' mapped from 'bu00:NONE' not found"), 1);
}

// No path is mapped beforehand, so in the fresh working folder both folders can only come from
// _bu_init.
TEST_F(CardPathTest, BuInitCreatesBothDeviceFolders)
{
    _bu_init();
    EXPECT_TRUE(IsFolder("bu00"));
    EXPECT_TRUE(IsFolder("bu10"));
}
