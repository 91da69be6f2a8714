// The replace-a-file road: a failure at any step keeps the old file whole and
// leaves no temporary file; success leaves exactly the new bytes.
#include "platform/lumo_replace.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

// A missing file reads as an empty string, just like an empty one; tests that care about the
// difference check existence separately.
std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Counts the direct entries of the folder, whatever their kind, so 1 means the target stands
// alone.
int FileCount(const std::string &dir)
{
    int n = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

TEST(ReplaceFile, FailureAtEachStepKeepsTheOldFile)
{
    // The folder sync comes after the rename: its failure is still reported as -1, but the target
    // already holds the new bytes.
    const struct {
        const char *name;
        int step;
        bool replaced; // the target holds the new bytes afterwards
    } cases[] = {
        {"open", LUMO_REPLACE_OPEN, false},     {"write", LUMO_REPLACE_WRITE, false},
        {"sync", LUMO_REPLACE_SYNC, false},     {"close", LUMO_REPLACE_CLOSE, false},
        {"rename", LUMO_REPLACE_RENAME, false}, {"folder sync", LUMO_REPLACE_SYNC_FOLDER, true},
    };
    for (const auto &c : cases) {
        // A new folder for each row, so leftovers of one step cannot change the file count of the
        // next.
        vqtest::TempDir dir("replace");
        const std::string target = dir.file("prefs.toml");
        std::ofstream(target, std::ios::binary) << "old";
        lumo_replace_fail_at(c.step);
        EXPECT_EQ(lumo_replace_file(target.c_str(), "new bytes", 9), -1) << c.name;
        // Set back to 0 before the checks, so the chosen failure does not carry over to later
        // calls.
        lumo_replace_fail_at(0);
        EXPECT_EQ(Slurp(target), c.replaced ? "new bytes" : "old") << c.name;
        EXPECT_EQ(FileCount(dir.path()), 1) << c.name << ": a temporary file was left";
    }
}

// The first call has no old file to replace, the second has one; both must return 0 and leave a
// single entry.
TEST(ReplaceFile, WritesNewAndReplacesOld)
{
    vqtest::TempDir dir("replace");
    const std::string target = dir.file("card");
    ASSERT_EQ(lumo_replace_file(target.c_str(), "first", 5), 0);
    ASSERT_EQ(lumo_replace_file(target.c_str(), "second", 6), 0);
    EXPECT_EQ(Slurp(target), "second");
    EXPECT_EQ(FileCount(dir.path()), 1);
}

// With the name card.tmp already taken, the call has to fail instead of overwriting that file, and
// the target must not appear.
TEST(ReplaceFile, ForeignTemporaryFileIsNeitherUsedNorRemoved)
{
    vqtest::TempDir dir("replace");
    const std::string target = dir.file("card");
    std::ofstream(target + ".tmp", std::ios::binary) << "someone else's";
    EXPECT_EQ(lumo_replace_file(target.c_str(), "x", 1), -1);
    EXPECT_EQ(Slurp(target + ".tmp"), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(target));
}

// Takes the steps one by one with a temporary name chosen by the caller. After the finish step the
// temporary file is complete on disk under its own name.
TEST(ReplaceFile, KeptTemporaryFileForCallersThatMoveItThemselves)
{
    vqtest::TempDir dir("replace");
    LumoReplace r;
    const std::string temp = dir.file(".card.tmp");
    ASSERT_EQ(lumo_replace_open(&r, dir.file("card").c_str(), temp.c_str()), 0);
    ASSERT_EQ(lumo_replace_write(&r, "abc", 3), 0);
    ASSERT_EQ(lumo_replace_finish_temp(&r), 0);
    EXPECT_EQ(Slurp(temp), "abc");
    // Cancelling still removes the temporary file after it was finished, so a caller that wants to
    // keep it must move it first.
    lumo_replace_cancel(&r);
    EXPECT_FALSE(std::filesystem::exists(temp));
}

} // namespace
