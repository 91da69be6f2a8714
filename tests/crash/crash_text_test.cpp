// The report's text helpers: the describe callbacks' append routine, the
// sections without carriage returns, the report's size limit, the stack
// walk over frame records and the byte dumps.
#include "host/crash_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

TEST(CrashText, HostCrashAppendStopsAtCapacityMinusOne)
{
    struct Case {
        const char *name;
        size_t start;     // position before the append
        const char *text; // appended
        size_t position;  // expected after it
        const char *buffer;
    };
    // A 8-byte buffer that holds "ab" at the start of each case.
    const Case cases[] = {
        {"fits", 2, "cde", 5, "abcde"},
        {"fills exactly to capacity - 1", 2, "cdefg", 7, "abcdefg"},
        {"is cut", 2, "cdefghij", 7, "abcdefg"},
        {"at capacity - 1 adds nothing", 7, "x", 7, "ab"},
        {"at capacity writes nothing", 8, "x", 8, "ab"},
    };
    for (const Case &c : cases) {
        // The ninth byte lies outside the capacity of 8 passed below, so a '#' still there proves
        // that nothing was written past the end.
        char buffer[9];
        std::memset(buffer, '#', sizeof buffer);
        // Copying three bytes brings the terminator along, so the buffer reads "ab" even in the
        // cases whose position starts far beyond it.
        std::memcpy(buffer, "ab", 3);
        size_t position = c.start;
        if (c.start == 7) buffer[7] = '\0';
        Host_CrashAppend(buffer, 8, &position, "%s", c.text);
        // In the "is cut" case 2 + 8 characters would need position 10; five fit, the position
        // stops at 7 and byte 7 is left for the terminator.
        EXPECT_EQ(position, c.position) << c.name;
        EXPECT_STREQ(buffer, c.buffer) << c.name;
        EXPECT_EQ(buffer[8], '#') << c.name << ": nothing past the capacity";
    }
}

TEST(CrashText, SectionsLoseTheirCarriageReturns)
{
    // The sections go into one text that outlives the call, so a test clears it before it compares
    // the whole.
    Crash_ClearText();
    Crash_AppendSection("Game: room 500\r\nDiscs: disc 1 a.cue\r\n\r\nend");
    EXPECT_STREQ(Crash_Text(), "Game: room 500\nDiscs: disc 1 a.cue\n\nend");
    EXPECT_EQ(Crash_TextLength(), std::strlen(Crash_Text()));
}

TEST(CrashText, TheReportIsCutAt1048575Bytes)
{
    Crash_ClearText();
    const std::string filler(1048570, 'x');
    // The filler ends five bytes short of the limit: 1048570 + 10 would be 1048580, so of the ten
    // digits only "01234" is kept.
    Crash_Append("%s", filler.c_str());
    Crash_Append("0123456789");
    EXPECT_EQ(Crash_TextLength(), 1048575u);
    // Offset 1048565 is ten bytes before the limit and shows the last five 'x' and the five digits
    // that fitted.
    EXPECT_EQ(std::string(Crash_Text() + 1048565), "xxxxx01234");
    // Once the text is full, both ways of appending must leave its length alone.
    Crash_AppendSection("more\r\n");
    Crash_Append("more");
    EXPECT_EQ(Crash_TextLength(), 1048575u);
    EXPECT_EQ(Crash_Text()[1048575], '\0');
    Crash_ClearText();
}

TEST(CrashText, TheWalkFollowsFrameRecords)
{
    // Frame records as the stack holds them: {caller's frame, return address}.
    alignas(16) uint64_t stack[8] = {};
    const uint64_t a = uint64_t(uintptr_t(&stack[0])), b = uint64_t(uintptr_t(&stack[2])),
                   c = uint64_t(uintptr_t(&stack[4]));
    // The chain runs a, b, c and back to a. Callers lie at higher addresses, so the step from c to
    // a is the one that must stop the walk; without that rule it would go round until the output
    // is full.
    stack[0] = b, stack[1] = 0x1111;
    stack[2] = c, stack[3] = 0x2222;
    stack[4] = a, stack[5] = 0x3333; // points back down: the walk ends after it
    struct Case {
        const char *name;
        uint64_t pc, fp, lr;
        std::vector<uint64_t> frames;
    };
    const Case cases[] = {
        {"pc, then the chain", 0x9000, a, 0, {0x9000, 0x1111, 0x2222, 0x3333}},
        {"a leaf's lr comes before the chain",
         0x9000,
         a,
         0x7777,
         {0x9000, 0x7777, 0x1111, 0x2222, 0x3333}},
        {"an lr the first record holds is not repeated",
         0x9000,
         a,
         0x1111,
         {0x9000, 0x1111, 0x2222, 0x3333}},
        {"an unreadable frame ends the walk", 0x9000, 0x10, 0, {0x9000}},
        {"no pc, no frame", 0, 0, 0, {}},
    };
    for (const Case &k : cases) {
        // The array is not initialised; only the n entries the walk reports are compared.
        uint64_t out[CRASH_FRAMES];
        const int n = Crash_Walk(k.pc, k.fp, k.lr, out);
        EXPECT_EQ(std::vector<uint64_t>(out, out + n), k.frames) << k.name;
    }
    // The record at b now has no return address, which leaves the pc and 0x1111: two frames.
    stack[3] = 0; // a zero return address ends the chain
    uint64_t out[CRASH_FRAMES];
    EXPECT_EQ(Crash_Walk(0x9000, a, 0, out), 2);
}

TEST(CrashText, ByteDumps)
{
    Crash_ClearText();
    alignas(16) uint8_t bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = uint8_t(0xA0 + i);
    const uint64_t at = uint64_t(uintptr_t(bytes));
    // Twenty bytes make a full row of 16 and a row of 4, whose address is 16 higher and whose
    // first value is 0xA0 + 16 = 0xB0.
    Crash_AppendBytes("Bytes", at, 20);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "Bytes:\n  %016llX  A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF\n"
                  "  %016llX  B0 B1 B2 B3\n",
                  (unsigned long long)at, (unsigned long long)(at + 16));
    EXPECT_STREQ(Crash_Text(), expected);
    Crash_ClearText();
    // An address that cannot be read gives one line with the reason in place of the rows.
    Crash_AppendBytes("Nothing", 0x10, 64);
    EXPECT_STREQ(Crash_Text(), "Nothing: (not readable at 0x10)\n");
    Crash_ClearText();
}

} // namespace
