// What the automation harness is handed and how it ends: button masks of
// the input schedule and of the control command, and a quit request.
#include "game/runtime/automation.h"
#include "host/host_cmdline.h"
#include "platform/lumo_platform.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Button masks are numbers in automatic base: decimal, 0x hexadecimal or a
// leading 0 for octal, with what the C library's reader takes before them.
struct MaskCase {
    const char *name;
    const char *text;
    int pad;     // the --pad-at schedule; -1: refused
    int advance; // the "advance" control command; -1: refused
};
const MaskCase kMasks[] = {
    {"decimal", "5", 5, 5},
    {"plus sign", "+5", 5, 5},
    {"hexadecimal", "0x10", 16, 16},
    {"upper-case hexadecimal", "0XfF", 255, 255},
    {"octal", "010", 8, 8},
    {"zero", "0", 0, 0},
    {"leading space", " 5", 5, 5},
    {"largest", "0xFFFF", 0xFFFF, 0xFFFF},
    {"one too large", "65536", -1, -1},
    {"negative wraps past the limit", "-5", -1, -1},
    {"no digits after 0x", "0x", -1, -1},
    {"not octal", "08", -1, -1},
    {"trailing space (a command may end in white space)", "5 ", -1, 5},
    {"trailing letter", "5a", -1, -1},
    {"empty", "", -1, -1},
    {"sign alone", "+", -1, -1},
    {"past 64 bits", "0x10000000000000000", -1, -1},
};

TEST(InputSchedule, ButtonMasks)
{
    for (const MaskCase &c : kMasks) {
        Host_FreeSchedules();
        const std::string arg = std::string("100:") + c.text;
        testing::internal::CaptureStderr();
        const int rc = Host_ParsePadEventArg(arg.c_str(), 4);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.pad < 0) {
            EXPECT_EQ(rc, 0) << c.name;
            EXPECT_EQ(err, "Invalid input buttons/order\n") << c.name;
            EXPECT_EQ(g_BootHostPadEventCount, 0u) << c.name;
            continue;
        }
        ASSERT_EQ(rc, 1) << c.name << ": " << err;
        ASSERT_EQ(g_BootHostPadEventCount, 1u) << c.name;
        EXPECT_EQ(g_BootHostPadEvents[0].vblank, 100u) << c.name;
        EXPECT_EQ(g_BootHostPadEvents[0].buttons, c.pad) << c.name;
        EXPECT_EQ(g_BootHostPadEvents[0].reserved, 0) << c.name;
    }
    Host_FreeSchedules();
}

TEST(ControlCommand, AdvanceTakesButtonMasksAsTheCommandLineDoes)
{
    for (const MaskCase &c : kMasks) {
        const std::string line = std::string("advance 4 ") + c.text;
        ControlCommand out{};
        const char *error = nullptr;
        const int rc = Boot_ParseControlCommand(line.c_str(), 100, &out, &error);
        if (c.advance < 0) {
            EXPECT_EQ(rc, -1) << c.name;
            continue;
        }
        ASSERT_EQ(rc, 0) << c.name << ": " << (error ? error : "");
        EXPECT_EQ(out.kind, CONTROL_ADVANCE) << c.name;
        EXPECT_EQ(out.frames, 4u) << c.name;
        EXPECT_EQ(out.buttons, uint32_t(c.advance)) << c.name;
    }
}

TEST(ControlCommand, RefusedMasksKeepTheirMessages)
{
    struct Case {
        const char *name;
        const char *line;
        const char *error;
    } cases[] = {
        {"no mask", "advance 4 ", "Missing control buttons\n"},
        {"sign alone", "advance 4 +", "Missing control buttons\n"},
        {"too large", "advance 4 0x10000", "Invalid control advance/buttons\n"},
        {"negative", "advance 4 -1", "Invalid control advance/buttons\n"},
        {"overflow", "advance 4 99999999999999999999", "Invalid control advance/buttons\n"},
    };
    for (const Case &c : cases) {
        ControlCommand out{};
        const char *error = nullptr;
        EXPECT_EQ(Boot_ParseControlCommand(c.line, 100, &out, &error), -1) << c.name;
        EXPECT_STREQ(error, c.error) << c.name;
    }
}

// A quit request ends the run at the next vblank through exit, so the
// program's clean-up runs; nothing else in the vblank happens first.
TEST(QuitRequestDeathTest, TheNextVBlankExitsWithStatus0)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_BootHostVBlankLimit = 0;
            g_BootHostControlAt = 0;
            Boot_PollHost(); // no request: the vblank only counts
            Lumo_RequestQuit();
            Boot_PollHost();
            std::fputs("still running\n", stderr);
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Lumo_QuitRequested(), 0) << "the request stayed in the child";
}

} // namespace
