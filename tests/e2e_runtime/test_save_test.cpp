// The host's test save through the whole program: the card save the game
// builds from a new game on the plain boot disc, checked by the fixture
// builder's CRC and read by the save editor.
#include "title_pass.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const std::string kProgram = VQ_BINARY_DIR "/VantorQel";
const std::string kEditor = VQ_BINARY_DIR "/vq_save_editor";

TEST(TestSave, ANewGameSavedAtFrame200)
{
    const std::string d = vqtest::NewTempDir("test-save");
    const std::string disc = vqtest::BuildDisc(d + "/boot", "--boot --format iso");
    ASSERT_FALSE(disc.empty());
    // Headless runs keep the card folders bu00 and bu10 in the working folder.
    std::string out, err;
    const int rc = vqtest::Run("cd '" + d + "' && env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + d +
                                   "/home' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout "
                                   "120 '" +
                                   kProgram + "' --headless --disc '" + disc + "' " +
                                   vqtest::PassTitleArgs() + "--test-save-after " +
                                   vqtest::After(200) + " --frame-limit " + vqtest::After(300),
                               &out, &err);
    ASSERT_EQ(rc, 0) << err;
    EXPECT_NE(err.find("Test save: wrote"), std::string::npos) << err;

    const std::string save = d + "/bu00/VEDEZO-049130000000A";
    const std::string bytes = vqtest::ReadFile(save);
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x53\x43\x11\x01", 4));
    EXPECT_EQ(vqtest::Run("python3 '" VQ_SOURCE_DIR "/tools/save_fixture.py' check '" + save + "'"),
              0);

    ASSERT_EQ(vqtest::Run("cd '" + d + "' && env -u DISPLAY VQ_CONFIG_HOME='" + d +
                              "/home' timeout 60 '" + kEditor + "' inspect bu00",
                          &out, &err),
              0)
        << err;
    EXPECT_NE(out.find("Header Title : VQ-01/"), std::string::npos) << out;
    EXPECT_NE(out.find("/DAY1 NORTH\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Ezu Name     : \"EZU\""), std::string::npos) << out;
    // Level 1 with the new game's HP: the builder's level row 0 gives 45.
    EXPECT_NE(out.find("Lv  1 | HP  45 /  45 |"), std::string::npos) << out;
    EXPECT_NE(out.find("Map 431"), std::string::npos) << out;
}

} // namespace
