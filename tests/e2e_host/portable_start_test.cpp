// A program with a "userdata" folder beside it runs from its own folder, but
// the paths given on its command line stay relative to the folder it was
// started from.
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace
{

TEST(PortableStart, RelativePathsFromAnotherFolderBoot)
{
    const std::string dir = vqtest::NewTempDir("portable_start");
    std::filesystem::create_directories(dir + "/game/userdata");
    std::filesystem::create_directories(dir + "/work/discs");
    std::filesystem::copy_file(VQ_BINARY_DIR "/VantorQel", dir + "/game/VantorQel");
    ASSERT_FALSE(vqtest::BuildDisc(dir + "/work/discs/d1", "--disc 1 --format cue --boot").empty());
    std::string out, err;
    const int rc = vqtest::Run("cd '" + dir +
                                   "/work' && env -u VQ_CONFIG_HOME -u LUMO_HEADLESS "
                                   "HOME='" +
                                   dir + "/home' XDG_DATA_HOME='" + dir +
                                   "/xdg' ../game/VantorQel --headless --game discs/d1.cue "
                                   "--frame-limit 2 --dump-frame frame.ppm",
                               &out, &err);
    EXPECT_EQ(rc, 0) << err;
    EXPECT_NE(out.find("{\"event\":\"frame_limit\",\"vblanks\":2,"), std::string::npos)
        << out << err;
    // The capture lands where it was asked for, not in the program's folder.
    struct stat st;
    EXPECT_EQ(stat((dir + "/work/frame.ppm").c_str(), &st), 0) << out << err;
    EXPECT_NE(stat((dir + "/game/frame.ppm").c_str(), &st), 0);
}

} // namespace
