// Opening a user's file: only a regular file opens, never waiting on a FIFO;
// what opens is a blocking descriptor with the file's size.
#include "platform/lumo_regular_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace
{

// Each row checks the descriptor, the reason, errno and the size together. A refused row must give
// -1 and leave the size untouched; an accepted one goes on to read the file through the
// descriptor.
TEST(RegularFile, OnlyARegularFileOpens)
{
    vqtest::TempDir dir("regular-file");
    // The unnamed stream is destroyed at the end of the statement, so the five bytes are flushed
    // before a row opens the file.
    std::ofstream(dir.file("five.bin"), std::ios::binary) << "12345";
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    // A relative target resolves against the folder that holds the link, so this works from
    // whatever working folder the test runs in.
    ASSERT_EQ(symlink("five.bin", dir.file("link").c_str()), 0);
    const struct {
        const char *name;
        std::string path;
        int flags;
        LumoRegularFailure why;
        int error; // errno when refused
    } cases[] = {
        {"regular file", dir.file("five.bin"), O_RDONLY, LUMO_REGULAR_OK, 0},
        {"link to a regular file", dir.file("link"), O_RDONLY, LUMO_REGULAR_OK, 0},
        {"link, not followed", dir.file("link"), O_RDONLY | O_NOFOLLOW, LUMO_REGULAR_NOT_REGULAR,
         EINVAL},
        {"FIFO", dir.file("fifo"), O_RDONLY, LUMO_REGULAR_NOT_REGULAR, EINVAL},
        {"folder", dir.file("folder"), O_RDONLY, LUMO_REGULAR_NOT_REGULAR, EINVAL},
        {"device", "/dev/zero", O_RDONLY, LUMO_REGULAR_NOT_REGULAR, EINVAL},
        {"missing", dir.file("none"), O_RDONLY, LUMO_REGULAR_FAILED, ENOENT},
        {"inside a file", dir.file("five.bin/x"), O_RDONLY, LUMO_REGULAR_FAILED, ENOTDIR},
        {"too long", "/tmp/" + std::string(5000, 'n'), O_RDONLY, LUMO_REGULAR_TOO_LONG,
         ENAMETOOLONG},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start at values an accepted row does not expect, so those rows pass only if
        // the call really writes them.
        LumoRegularFailure why = LUMO_REGULAR_FAILED;
        int64_t size = -1;
        // Cleared so that the errno of the row before cannot satisfy this one.
        errno = 0;
        const int fd = lumo_open_regular(c.path.c_str(), c.flags, &size, &why);
        // Copied at once, because the expectations below may make library calls that change errno.
        const int error = errno;
        EXPECT_EQ(why, c.why);
        if (c.why != LUMO_REGULAR_OK) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(size, -1) << "the size is left alone";
            continue;
        }
        // An ASSERT, since everything after it uses the descriptor.
        ASSERT_GE(fd, 0);
        EXPECT_EQ(size, 5);
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads block as usual";
        // With this flag the descriptor closes on exec, so a program started from this process
        // does not inherit it.
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        char bytes[8];
        // Eight bytes are asked for and five come back, so the content ends where the reported
        // size says.
        EXPECT_EQ(read(fd, bytes, sizeof bytes), 5);
        close(fd);
    }
    // Uses lstat to look at the entry itself: the refused open must not have removed or replaced
    // the FIFO.
    struct stat st;
    EXPECT_TRUE(lstat(dir.file("fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

TEST(RegularFile, StreamReadsTheFileAndRefusesTheRest)
{
    vqtest::TempDir dir("regular-stream");
    std::ofstream(dir.file("text"), std::ios::binary) << "line\n";
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    LumoRegularFailure why = LUMO_REGULAR_FAILED;
    FILE *f = lumo_fopen_regular(dir.file("text").c_str(), &why);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(why, LUMO_REGULAR_OK);
    char line[16] = {};
    EXPECT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "line\n");
    fclose(f);
    // The reason still holds OK from the first open, so the next check proves that a refusal
    // overwrites it.
    EXPECT_EQ(lumo_fopen_regular(dir.file("fifo").c_str(), &why), nullptr);
    EXPECT_EQ(why, LUMO_REGULAR_NOT_REGULAR);
    // A null path gives a null stream, and the reason pointer may be null too.
    EXPECT_EQ(lumo_fopen_regular(nullptr, nullptr), nullptr);
}

TEST(RegularFile, CreatesOnlyWhatIsMissingAndTheTestHookRefusesOnePath)
{
    vqtest::TempDir dir("regular-create");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::ofstream(dir.file("kept"), std::ios::binary) << "kept";
    LumoRegularFailure why = LUMO_REGULAR_FAILED;
    // The size pointer may be null when the caller has no use for it.
    int fd = lumo_open_regular(dir.file("new").c_str(), O_WRONLY | O_CREAT, nullptr, &why);
    ASSERT_GE(fd, 0) << "a missing file is created";
    close(fd);
    EXPECT_EQ(lumo_open_regular(dir.file("fifo").c_str(), O_WRONLY | O_CREAT, nullptr, &why), -1);
    EXPECT_EQ(why, LUMO_REGULAR_NOT_REGULAR);
    EXPECT_STREQ(lumo_regular_reason(why, EINVAL), "not a regular file");
    int64_t size = -1;
    // Without O_TRUNC the four bytes stay, and the size reported is that of the existing content.
    fd = lumo_open_regular(dir.file("kept").c_str(), O_WRONLY | O_CREAT, &size, &why);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(size, 4) << "an existing file is opened as it is";

    // The hook stays set until it is cleared below. The checks in between are EXPECTs, which do
    // not leave the test, so the clearing call is reached even when one of them fails.
    lumo_regular_fail_path(dir.file("kept").c_str());
    errno = 0;
    EXPECT_EQ(lumo_open_regular(dir.file("kept").c_str(), O_RDONLY, nullptr, &why), -1);
    EXPECT_EQ(why, LUMO_REGULAR_FAILED);
    EXPECT_EQ(errno, EACCES);
    fd = lumo_open_regular(dir.file("new").c_str(), O_RDONLY, nullptr, &why);
    EXPECT_GE(fd, 0) << "only the named path is refused";
    // EXPECT_GE does not stop the test, so the descriptor may still be -1 here.
    if (fd >= 0) close(fd);
    lumo_regular_fail_path(nullptr);
    fd = lumo_open_regular(dir.file("kept").c_str(), O_RDONLY, nullptr, &why);
    EXPECT_GE(fd, 0) << "the hook is off again";
    if (fd >= 0) close(fd);
}

} // namespace
