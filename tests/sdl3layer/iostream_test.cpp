// IO streams and folders of the layer, in a temporary folder.
#include "temp_dir.h"

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

// GoogleTest builds a new fixture object for each test, so each one works in a TempDir of its own.
// The member exists before SetUp runs, which stops the test if there is no folder path. At turns a
// short name into a path in that folder.
class Sdl3LayerFiles : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }
    std::string At(const char *name) const { return temp_.file(name); }
    vqtest::TempDir temp_{"sdl3layer"};
};

TEST_F(Sdl3LayerFiles, WriteSeekReadAndEndOfData)
{
    const std::string path = At("data.bin");
    SDL_IOStream *io = SDL_IOFromFile(path.c_str(), "wb");
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(SDL_WriteIO(io, "0123456789", 10), 10u);
    EXPECT_TRUE(SDL_FlushIO(io));
    EXPECT_TRUE(SDL_CloseIO(io));

    io = SDL_IOFromFile(path.c_str(), "rb");
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(SDL_GetIOSize(io), 10);
    // The offset counts from the end: 10 - 4 = 6, which is also the return value, as a seek
    // returns the new position.
    EXPECT_EQ(SDL_SeekIO(io, -4, SDL_IO_SEEK_END), 6);
    char buf[8] = {};
    // Asks for 8 bytes with 4 left. The short read returns 4 and marks the end of data; the zeros
    // already in buf end the string for the comparison.
    EXPECT_EQ(SDL_ReadIO(io, buf, 8), 4u);
    EXPECT_STREQ(buf, "6789");
    EXPECT_EQ(SDL_GetIOStatus(io), SDL_IO_STATUS_EOF);
    // A successful seek clears the end-of-data state, so the stream can be read again.
    EXPECT_EQ(SDL_SeekIO(io, 2, SDL_IO_SEEK_SET), 2);
    EXPECT_EQ(SDL_GetIOStatus(io), SDL_IO_STATUS_READY);
    // Relative to the current position: 2 + 1 = 3, so the next two bytes are "34". They overwrite
    // only the start of buf, hence the two-byte compare.
    EXPECT_EQ(SDL_SeekIO(io, 1, SDL_IO_SEEK_CUR), 3);
    EXPECT_EQ(SDL_TellIO(io), 3);
    EXPECT_EQ(SDL_ReadIO(io, buf, 2), 2u);
    EXPECT_EQ(std::memcmp(buf, "34", 2), 0);
    EXPECT_TRUE(SDL_CloseIO(io));

    EXPECT_EQ(SDL_IOFromFile(At("missing").c_str(), "rb"), nullptr);
    EXPECT_STRNE(SDL_GetError(), "");
}

// "x" creates the file or fails: a file (or a link) already at the path is
// neither truncated nor written through.
TEST_F(Sdl3LayerFiles, ExclusiveCreateNeverTakesAnExistingFile)
{
    const std::string path = At("save.tmp");
    SDL_IOStream *io = SDL_IOFromFile(path.c_str(), "wbx");
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(SDL_WriteIO(io, "new", 3), 3u);
    EXPECT_TRUE(SDL_CloseIO(io));
    // The first stream is closed by now, so it is the file itself that makes the second create
    // fail. Loading it afterwards shows that its content was not cut to nothing.
    EXPECT_EQ(SDL_IOFromFile(path.c_str(), "wbx"), nullptr);
    size_t size = 0;
    void *data = SDL_LoadFile(path.c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char *>(data), size), "new");
    SDL_free(data);

    const std::string target = At("target.bin");
    const std::string link = At("link.tmp");
    ASSERT_TRUE(SDL_SaveFile(target.c_str(), "keep", 4));
    // The link's name is taken although it is no regular file. Creating through it would empty
    // target.bin, so its four bytes are checked after the refusal.
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(SDL_IOFromFile(link.c_str(), "wbx"), nullptr);
    data = SDL_LoadFile(target.c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char *>(data), size), "keep");
    SDL_free(data);
}

TEST_F(Sdl3LayerFiles, MemoryStreamsAndWholeFiles)
{
    const char text[] = "abc";
    // The stream reads straight from this array, which must therefore live until the stream is
    // closed. The size of 3 leaves out the closing NUL.
    SDL_IOStream *io = SDL_IOFromConstMem(text, 3);
    char buf[4] = {};
    EXPECT_EQ(SDL_ReadIO(io, buf, 3), 3u);
    EXPECT_EQ(SDL_WriteIO(io, "x", 1), 0u) << "read-only memory";
    SDL_CloseIO(io);

    // The four letters fill the array with no room for a NUL, so the check compares bytes and not
    // strings.
    char target[4] = {};
    io = SDL_IOFromMem(target, 4);
    EXPECT_EQ(SDL_WriteIO(io, "wxyz", 4), 4u);
    SDL_CloseIO(io);
    EXPECT_EQ(std::memcmp(target, "wxyz", 4), 0);

    const std::string path = At("whole.txt");
    EXPECT_TRUE(SDL_SaveFile(path.c_str(), "hello", 5));
    size_t size = 0;
    char *loaded = static_cast<char *>(SDL_LoadFile(path.c_str(), &size));
    ASSERT_NE(loaded, nullptr);
    // The size counts the data alone; the NUL checked next comes on top of it.
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(loaded, "hello") << "a NUL follows the data";
    SDL_free(loaded);
    EXPECT_EQ(SDL_LoadFile(At("none").c_str(), &size), nullptr);
}

TEST_F(Sdl3LayerFiles, FoldersEnumerationGlobAndPathInfo)
{
    EXPECT_TRUE(SDL_CreateDirectory(At("a/b/c").c_str())) << "parents too";
    EXPECT_TRUE(SDL_CreateDirectory(At("a/b/c/").c_str())) << "existing is fine";
    EXPECT_TRUE(SDL_SaveFile(At("a/one.txt").c_str(), "1", 1));
    EXPECT_TRUE(SDL_SaveFile(At("a/b/two.TXT").c_str(), "22", 2));
    EXPECT_TRUE(SDL_SaveFile(At("a/b/c/three.bin").c_str(), "333", 3));

    SDL_PathInfo info;
    ASSERT_TRUE(SDL_GetPathInfo(At("a/b/two.TXT").c_str(), &info));
    EXPECT_EQ(info.type, SDL_PATHTYPE_FILE);
    EXPECT_EQ(info.size, 2u);
    EXPECT_GT(info.modify_time, 0);
    ASSERT_TRUE(SDL_GetPathInfo(At("a/b").c_str(), &info));
    EXPECT_EQ(info.type, SDL_PATHTYPE_DIRECTORY);
    EXPECT_FALSE(SDL_GetPathInfo(At("nothing").c_str(), &info));
    // A failed lookup resets the result. Without that, info would still say directory from the
    // call before.
    EXPECT_EQ(info.type, SDL_PATHTYPE_NONE);

    // Collects what the callback is given. A set is used because the order of folder entries is
    // not fixed.
    struct Seen {
        std::set<std::string> names;
        std::string dirname;
    } seen;
    EXPECT_TRUE(SDL_EnumerateDirectory(
        At("a").c_str(),
        [](void *user, const char *dirname, const char *fname) {
            auto *s = static_cast<Seen *>(user);
            s->dirname = dirname;
            s->names.insert(fname);
            return SDL_ENUM_CONTINUE;
        },
        &seen));
    // Only direct children are reported: "b" is named, but what lies inside it is not.
    EXPECT_EQ(seen.names, (std::set<std::string>{"b", "one.txt"}));
    EXPECT_EQ(seen.dirname, At("a/")) << "ends with a separator";
    // A callback that returns failure makes the whole call fail, even though the folder exists.
    EXPECT_FALSE(SDL_EnumerateDirectory(
        At("a").c_str(), [](void *, const char *, const char *) { return SDL_ENUM_FAILURE; },
        nullptr));
    EXPECT_FALSE(SDL_EnumerateDirectory(
        At("nothing").c_str(), [](void *, const char *, const char *) { return SDL_ENUM_CONTINUE; },
        nullptr));

    // Patterns and results are both relative to folder "a". A star does not cross a separator, so
    // "*.txt" finds one.txt only, and two.TXT needs both the "b/" prefix and the case-insensitive
    // flag.
    struct Case {
        const char *name;
        const char *pattern;
        SDL_GlobFlags flags;
        std::set<std::string> expected;
    } cases[] = {
        {"star stays in one folder", "*.txt", 0, {"one.txt"}},
        {"nested, case folded", "b/*.txt", SDL_GLOB_CASEINSENSITIVE, {"b/two.TXT"}},
        {"question mark", "b/c/thre?.bin", 0, {"b/c/three.bin"}},
        {"null matches everything",
         nullptr,
         0,
         {"b", "b/c", "b/c/three.bin", "b/two.TXT", "one.txt"}},
    };
    for (const Case &c : cases) {
        int count = -1;
        char **found = SDL_GlobDirectory(At("a").c_str(), c.pattern, c.flags, &count);
        ASSERT_NE(found, nullptr) << c.name;
        std::set<std::string> names;
        // The array ends with a null pointer, so the walk does not rely on count; count is
        // compared with the number of names afterwards.
        for (int i = 0; found[i]; ++i)
            names.insert(found[i]);
        EXPECT_EQ(count, int(names.size())) << c.name;
        EXPECT_EQ(names, c.expected) << c.name;
        // Names and array are one allocation, so a single free releases them all, and names must
        // be copied before it.
        SDL_free(found);
    }
    EXPECT_EQ(SDL_GlobDirectory(At("nothing").c_str(), "*", 0, nullptr), nullptr);

    EXPECT_TRUE(SDL_RenamePath(At("a/one.txt").c_str(), At("a/uno.txt").c_str()));
    // A null info asks only whether the path exists.
    EXPECT_TRUE(SDL_GetPathInfo(At("a/uno.txt").c_str(), nullptr));
    EXPECT_TRUE(SDL_RemovePath(At("a/uno.txt").c_str()));
    EXPECT_TRUE(SDL_RemovePath(At("a/uno.txt").c_str())) << "already gone";
    // The folder still holds two.TXT and "c"; removal does not descend into folders.
    EXPECT_FALSE(SDL_RemovePath(At("a/b").c_str())) << "not empty";
}

TEST_F(Sdl3LayerFiles, BasePrefAndCurrentFolders)
{
    // SDL keeps this string, so it is not freed here, unlike the preference and current folder
    // strings below.
    const char *base = SDL_GetBasePath();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base[std::strlen(base) - 1], '/');
    // Compares the pointers, not the texts: a second call must hand back the same string.
    EXPECT_EQ(SDL_GetBasePath(), base) << "kept for the run";

    // Points the user data folder at the temporary one, so that the preference folder is created
    // there and not in the real home. This has to come before SDL_GetPrefPath.
    SDL_setenv_unsafe("XDG_DATA_HOME", temp_.path().c_str(), 1);
    char *pref = SDL_GetPrefPath("Org", "App");
    ASSERT_NE(pref, nullptr);
    EXPECT_EQ(std::string(pref), temp_.path() + "/Org/App/");
    SDL_PathInfo info;
    EXPECT_TRUE(SDL_GetPathInfo(pref, &info));
    EXPECT_EQ(info.type, SDL_PATHTYPE_DIRECTORY) << "created";
    SDL_free(pref);

    char *cwd = SDL_GetCurrentDirectory();
    ASSERT_NE(cwd, nullptr);
    EXPECT_EQ(cwd[std::strlen(cwd) - 1], '/');
    // current_path gives no trailing separator here, while SDL's string ends with one, so it is
    // added before comparing.
    EXPECT_EQ(std::string(cwd), std::filesystem::current_path().string() + "/");
    SDL_free(cwd);
}
