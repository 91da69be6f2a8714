// Scene tokens, the field random generator and the control-command parser.
#include "game/runtime/automation/automation.h"
#include "game/runtime/frame.h"
#include "game/runtime/scene_token.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace
{

// Each token is encoded to text, and the text is parsed back both to the token and to a map
// number. The text is six 5-bit groups from the top bit down: 0xA80830C8 splits into 21, 0, 4, 3,
// 1, 18 with two bits left over, and reads M0431I. The map number comes from the last three of the
// four digits, so M8888I gives 888 and M5000I gives 0.
TEST(SceneToken, BothWays)
{
    struct Case {
        const char *name;
        uint32_t token;
        const char *text;
        int map;
    } cases[] = {
        {"credits", 0xAA108448u, "M8888I", 888},
        {"after title result 3", 0xA80651C8u, "M0353I", 353},
        {"title", 0xA9400048u, "M5000I", 0},
        {"first scene", 0xA80830C8u, "M0431I", 431},
        {"travel map", 0xA8000048u, "M0000I", 0},
    };
    for (const Case &c : cases) {
        // Six characters and the terminator.
        char text[7];
        Text_EncodeBase32(text, c.token);
        EXPECT_STREQ(text, c.text) << c.name;
        std::string lower(c.text);
        // The encoder writes upper case but the id parser accepts lower case, so the round trip
        // needs a lowered copy. The map number parser takes the text as it was encoded.
        for (char &ch : lower)
            ch = char(std::tolower(ch));
        EXPECT_EQ(Text_ParseBase32Id(lower.c_str()), c.token) << c.name;
        EXPECT_EQ(Text_ParseMapNumber(c.text), c.map) << c.name;
    }
    char text[7];
    Text_EncodeBase32(text, 0xA9400048u | 3u);
    EXPECT_STREQ(text, "M5000I") << "bits 0-1 do not show";
    EXPECT_NE(Text_ParseBase32Id("M8888I"), 0xAA108448u)
        << "upper-case letters are not letters of the alphabet";
}

TEST(FieldRandom, SeedAndSteps)
{
    // Lead word 16 (1) plus lag word 4 (377), then both indices move back one.
    Draw_InitGpuHwRegs();
    // Each value is the sum of a lead word and a lag word. The sixth lag word, 378, is the first
    // sum (1 + 377) coming back: the lag index has stepped from 4 down past 0 and wrapped to word
    // 16, where that sum was stored.
    const uint32_t expected[] = {1 + 377, 2 + 610, 3 + 987, 5 + 1597, 8 + 24, 13 + 378};
    for (uint32_t e : expected)
        EXPECT_EQ(Draw_FlushPrimQueue(), e);
    // Seeding again makes the 200 draws below the same on each run.
    Draw_InitGpuHwRegs();
    for (int i = 0; i < 200; ++i) {
        // The range is half open: -3 may come out, 5 may not.
        const int v = Draw_PackPrimColor(-3, 5);
        EXPECT_GE(v, -3);
        EXPECT_LT(v, 5);
    }
}

TEST(ControlCommand, Parser)
{
    // The left field is the number of frames still allowed, and the limit is inclusive: 200 passes
    // with 200 left, 201 does not. Numbers follow C prefixes, so 010 is 8, and buttons must fit in
    // 16 bits.
    struct Case {
        const char *name;
        const char *line;
        uint32_t left;
        const char *error; // null: accepted
        ControlKind kind;
        uint32_t frames, buttons;
    } cases[] = {
        {"advance hex", "advance 120 0x8", 200, nullptr, CONTROL_ADVANCE, 120, 8},
        {"advance octal", "advance 4 010  ", 200, nullptr, CONTROL_ADVANCE, 4, 8},
        {"advance to the limit", "advance 200 65535", 200, nullptr, CONTROL_ADVANCE, 200, 0xFFFF},
        {"advance 0", "advance 0 0", 200, "Invalid control advance/buttons\n", CONTROL_ADVANCE, 0,
         0},
        {"past the limit", "advance 201 0", 200, "Invalid control advance/buttons\n",
         CONTROL_ADVANCE, 0, 0},
        {"buttons too big", "advance 1 0x10000", 200, "Invalid control advance/buttons\n",
         CONTROL_ADVANCE, 0, 0},
        {"overflow", "advance 99999999999 1", 200, "Invalid control advance/buttons\n",
         CONTROL_ADVANCE, 0, 0},
        {"missing buttons", "advance 10", 200, "Missing control buttons\n", CONTROL_ADVANCE, 0, 0},
        {"missing buttons after space", "advance 10 ", 200, "Missing control buttons\n",
         CONTROL_ADVANCE, 0, 0},
        {"junk after buttons", "advance 10 8 x", 200, "Missing control buttons\n", CONTROL_ADVANCE,
         0, 0},
        {"duration with a letter", "advance 10x 3", 200, "Invalid control duration\n",
         CONTROL_ADVANCE, 0, 0},
        {"graphics without gpu", "graphics 1 0 1", 200, "Invalid graphics control command\n",
         CONTROL_GRAPHICS, 0, 0},
        {"graphics fourth field", "graphics 1 0 1 1", 200, "Invalid graphics control command\n",
         CONTROL_GRAPHICS, 0, 0},
        {"backgrounds without folder", "backgrounds 1 ", 200,
         "Invalid backgrounds control command\n", CONTROL_BACKGROUNDS, 0, 0},
        {"quit", "quit", 200, nullptr, CONTROL_QUIT, 0, 0},
        {"quit with more", "quit now", 200, "Invalid control command\n", CONTROL_QUIT, 0, 0},
        {"case matters", "Advance 1 1", 200, "Invalid control command\n", CONTROL_QUIT, 0, 0},
        {"lighting export", "lighting-export /tmp/x", 200, nullptr, CONTROL_LIGHTING_EXPORT, 0, 0},
        {"ordering table dump", "ot-dump /tmp/x", 200, nullptr, CONTROL_OT_DUMP, 0, 0},
    };
    for (const Case &c : cases) {
        ControlCommand out{};
        const char *error = nullptr;
        const int rc = Boot_ParseControlCommand(c.line, c.left, &out, &error);
        // For a refused line just the return code and message count; the kind, frames and buttons
        // in its row are fillers.
        if (c.error) {
            EXPECT_EQ(rc, -1) << c.name;
            EXPECT_STREQ(error, c.error) << c.name;
            continue;
        }
        EXPECT_EQ(rc, 0) << c.name;
        EXPECT_EQ(out.kind, c.kind) << c.name;
        // Other commands carry no frames or buttons, so those columns are compared for advance
        // alone.
        if (c.kind == CONTROL_ADVANCE) {
            EXPECT_EQ(out.frames, c.frames) << c.name;
            EXPECT_EQ(out.buttons, c.buttons) << c.name;
        }
    }
}

// The panel's rows need the mod host's callbacks, not the GPU run: they
// parse with no vblanks left and whatever LUMO_HEADLESS says.
TEST(ControlCommand, PanelRowsNeedOnlyTheModHost)
{
    // The text of an accepted line is everything after the first space, so inner spaces, slashes
    // and an equals sign with its value come through unsplit.
    struct Case {
        const char *name;
        const char *line;
        bool offered;     // the host set its callbacks
        const char *text; // null: refused
        ControlKind kind;
    } cases[] = {
        {"press", "row VI Zevovudadiri/Debug/Fill bag stacks", true,
         "VI Zevovudadiri/Debug/Fill bag stacks", CONTROL_ROW},
        {"set", "row A/B=1230", true, "A/B=1230", CONTROL_ROW},
        {"page", "rows VI Zevovudadiri/Economy", true, "VI Zevovudadiri/Economy", CONTROL_ROWS},
        {"no path", "row ", true, nullptr, CONTROL_ROW},
        {"no page", "rows ", true, nullptr, CONTROL_ROWS},
        {"no space", "rowA", true, nullptr, CONTROL_ROW},
        {"without the mod host", "row A/B", false, nullptr, CONTROL_ROW},
        {"rows without the mod host", "rows A", false, nullptr, CONTROL_ROWS},
        {"key", "key F10", true, "F10", CONTROL_KEY},
        {"no key", "key ", true, nullptr, CONTROL_KEY},
        {"key without the mod host", "key F10", false, nullptr, CONTROL_KEY},
    };
    // Parsing needs the callbacks to be set but runs none of them here, so the stubs do nothing.
    // Lambdas without captures convert to the plain function pointers that the hooks hold.
    void (*const print)(const char *, FILE *) = [](const char *, FILE *) {};
    int (*const hold)(const char *) = [](const char *) { return 0; };
    for (const Case &c : cases) {
        // The three hooks are set or cleared together for each row, so no row depends on the one
        // before it.
        g_BootHostRow = c.offered ? print : nullptr;
        g_BootHostRows = c.offered ? print : nullptr;
        g_BootHostKey = c.offered ? hold : nullptr;
        ControlCommand out{};
        const char *error = nullptr;
        // Zero frames left would refuse any advance of one frame or more, yet these commands must
        // still parse.
        const int rc = Boot_ParseControlCommand(c.line, 0, &out, &error);
        if (!c.text) {
            EXPECT_EQ(rc, -1) << c.name;
            EXPECT_STREQ(error, "Invalid control command\n") << c.name;
            continue;
        }
        ASSERT_EQ(rc, 0) << c.name;
        EXPECT_EQ(out.kind, c.kind) << c.name;
        EXPECT_STREQ(out.text, c.text) << c.name;
    }
    // The hooks are globals that outlive the test, so they are cleared for whatever runs next in
    // the process.
    g_BootHostRow = nullptr;
    g_BootHostRows = nullptr;
    g_BootHostKey = nullptr;
}

// Feeds `input` through a pipe and reads one control line.
int ReadFrom(const std::string &input, std::string *line, std::string *error)
{
    int fds[2];
    // -9 is none of the reader's own results (1 for a line, 0 for end of input, -1 for an error),
    // so a failed set-up can't pass for one of them.
    if (pipe(fds) != 0) return -9;
    // The whole input is written before anything reads it, so it must fit in the pipe's buffer or
    // the write would block. The longest input here is 1023 bytes.
    if (write(fds[1], input.data(), input.size()) != ssize_t(input.size())) return -9;
    // The write end must be closed before reading. Otherwise input without a newline, such as
    // "quit", would leave the reader waiting for more instead of meeting the end.
    close(fds[1]);
    char buffer[CONTROL_LINE_BYTES];
    const char *message = nullptr;
    const int rc = Boot_ReadControlLine(fds[0], buffer, &message);
    close(fds[0]);
    // The outputs change only when there is something to report, so after an error the line still
    // holds the previous call's text.
    if (rc == 1) *line = buffer;
    if (message) *error = message;
    return rc;
}

TEST(ControlCommand, LineReading)
{
    std::string line, error;
    // 1022 characters and a newline are accepted, while 1023 characters are refused before any
    // newline is seen.
    EXPECT_EQ(ReadFrom(std::string(1022, 'a') + "\n", &line, &error), 1);
    EXPECT_EQ(line.size(), 1022u);
    EXPECT_EQ(ReadFrom(std::string(1023, 'a'), &line, &error), -1);
    EXPECT_EQ(error, "Control command too long\n");
    EXPECT_EQ(ReadFrom("quit", &line, &error), 1) << "a last line without a newline";
    EXPECT_EQ(line, "quit");
    // The carriage return is dropped with the newline, and the second line is not part of the
    // result.
    EXPECT_EQ(ReadFrom("advance 1 2\r\nnext\n", &line, &error), 1);
    EXPECT_EQ(line, "advance 1 2");
    // End of input with nothing read gives 0, unlike a last line that merely lacks its newline.
    EXPECT_EQ(ReadFrom("", &line, &error), 0);
}

} // namespace
