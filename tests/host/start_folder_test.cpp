// Path options are taken relative to the folder the program was started
// from, so a later change of the working folder (portable storage) does not
// lose a path the user typed.
#include "game/runtime/automation/automation.h"
#include "host/host_cmdline.h"
#include "host/host_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

struct Parsed {
    int status;
    HostCommandLine cmd;
    std::string disc1, disc2, vram, frame, audio; // copies: a later parse reuses the slots
};

Parsed Parse(std::vector<std::string> args)
{
    std::vector<char *> argv = {const_cast<char *>("VantorQel")};
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Parsed p = {};
    p.status = Host_ParseCommandLine(int(argv.size() - 1), argv.data(), &p.cmd);
    auto text = [](const char *s) { return s ? std::string(s) : std::string("(none)"); };
    p.disc1 = text(p.cmd.disc1);
    p.disc2 = text(p.cmd.disc2);
    p.vram = text(g_BootHostVramPath);
    p.frame = text(g_BootHostFramePath);
    p.audio = text(g_BootHostAudioPath);
    g_BootHostVramPath = g_BootHostFramePath = g_BootHostAudioPath = nullptr;
    g_BootHostVBlankLimit = 0;
    return p;
}

TEST(StartFolder, PathOptionsAreJoinedToTheStartFolder)
{
    setenv("VQ_TEST_START_DISC", "discs/env.cue", 1);
    Host_SetStartFolder("/home/player/games");
    const Parsed rel =
        Parse({"--game", "build/show.cue", "--disc2", "./d2.chd", "--dump-vram", "v.bin",
               "--dump-frame", "out/f.ppm", "--dump-audio", "a.pcm", "--frame-limit", "5"});
    const Parsed abs =
        Parse({"--disc", "/discs/one.cue", "--dump-vram", "/tmp/v.bin", "--frame-limit", "5"});
    const Parsed env = Parse({"--disc-env", "VQ_TEST_START_DISC"});
    // A value taken whatever it looks like stays a path.
    const Parsed odd = Parse({"--disc", "--help"});
    // No start folder known: the text as typed.
    Host_SetStartFolder(nullptr);
    const Parsed unknown = Parse({"--disc", "d1.cue"});
    // A start folder too long to join to leaves the text as typed as well.
    Host_SetStartFolder(("/" + std::string(HOST_PATH_MAX - 8, 'f')).c_str());
    const Parsed too_long = Parse({"--disc", "disc1.cue"});
    Host_SetStartFolder(nullptr);
    unsetenv("VQ_TEST_START_DISC");

    ASSERT_EQ(rel.status, HOST_PARSE_OK);
    EXPECT_EQ(rel.disc1, "/home/player/games/build/show.cue");
    EXPECT_EQ(rel.cmd.disc1_from_game, 1);
    EXPECT_EQ(rel.disc2, "/home/player/games/./d2.chd");
    EXPECT_EQ(rel.vram, "/home/player/games/v.bin");
    EXPECT_EQ(rel.frame, "/home/player/games/out/f.ppm");
    EXPECT_EQ(rel.audio, "/home/player/games/a.pcm");
    ASSERT_EQ(abs.status, HOST_PARSE_OK);
    EXPECT_EQ(abs.disc1, "/discs/one.cue");
    EXPECT_EQ(abs.vram, "/tmp/v.bin");
    ASSERT_EQ(env.status, HOST_PARSE_OK);
    EXPECT_EQ(env.disc1, "/home/player/games/discs/env.cue");
    ASSERT_EQ(odd.status, HOST_PARSE_OK);
    EXPECT_EQ(odd.disc1, "/home/player/games/--help");
    ASSERT_EQ(unknown.status, HOST_PARSE_OK);
    EXPECT_EQ(unknown.disc1, "d1.cue");
    ASSERT_EQ(too_long.status, HOST_PARSE_OK);
    EXPECT_EQ(too_long.disc1, "disc1.cue");
}

} // namespace
