// The button-rule interpreter against the three button words, and the credits
// block check against a block laid out by hand (console addresses from
// 0x80120D00; text area at offsets 28 to 8867; 745 line addresses at 20360;
// 31 image addresses at 20132; the word 16 at 23340).
#include "game/runtime/boot.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// --- Button rules ---

std::string s_calls; // handler letters in call order

// Each of these handlers ignores its arguments and appends its own letter, so one string compare
// shows which handlers ran, how often and in what order.
void HandlerA(void *, int *)
{
    s_calls += 'a';
}
void HandlerB(void *, int *)
{
    s_calls += 'b';
}
void HandlerC(void *, int *)
{
    s_calls += 'c';
}
// The capital letter sets the default apart from the rule handlers: a D at the end of the string
// means that the run reached the terminator.
void Default(void *, int *)
{
    s_calls += 'D';
}
// Moves the run to list 1 for the next call, as a state change would.
void SwitchList(void *, int *index)
{
    s_calls += 's';
    *index = 1;
}

// The field between the masks and the handler stays 0 in every rule built here, so the rows differ
// just in flags, masks and handler.
ButtonRule Rule(uint32_t flags, uint32_t all, uint32_t any, void (*handler)(void *, int *))
{
    return ButtonRule{flags, all, any, 0, handler};
}
// Flags 0 mark the end of a list, and the handler here is what runs when the interpreter gets that
// far. End(nullptr) builds a list without a default.
ButtonRule End(void (*handler)(void *, int *) = Default)
{
    return ButtonRule{0, 0, 0, 0, handler};
}

// Each row builds one list, sets the three button words and compares the letters. Example for
// flags 0x5 (0x1 and 0x4) with all-mask L1 and any-mask X|O: held L1|O with O pressed gives "a";
// the same buttons held with nothing pressed gives "D", because 0x4 looks at the pressed word and
// not at the held one.
TEST(ButtonRules, EachFlagAndTheRunRules)
{
    // Four separate single bits, so masks can be joined with | and a row can hold one button of a
    // mask without the other.
    enum : uint32_t { X = 0x100, O = 0x400, L1 = 0x4000000, R1 = 0x8000000 };
    struct Case {
        const char *name;
        std::vector<ButtonRule> rules;
        // The three words are set independently, so a row may release a button that was never
        // held. This separates the tests of one word from those of another.
        uint32_t held, pressed, released;
        const char *calls;
    } cases[] = {
        {"0x20 fires without a test", {Rule(0x20, X, X, HandlerA), End()}, 0, 0, 0, "a"},
        {"0x1: all of the all-mask held", {Rule(0x1, X | O, 0, HandlerA), End()}, X | O, 0, 0, "a"},
        {"0x1: one of two held is not all", {Rule(0x1, X | O, 0, HandlerA), End()}, X, 0, 0, "D"},
        {"0x1 with an empty all-mask holds", {Rule(0x1, 0, 0, HandlerA), End()}, 0, 0, 0, "a"},
        {"0x1|0x4: held and one newly pressed",
         {Rule(0x5, L1, X | O, HandlerA), End()},
         L1 | O,
         O,
         0,
         "a"},
        {"0x1|0x4: held but nothing newly pressed",
         {Rule(0x5, L1, X | O, HandlerA), End()},
         L1 | O,
         0,
         0,
         "D"},
        {"0x1|0x4: pressed without the all-mask",
         {Rule(0x5, L1, X | O, HandlerA), End()},
         O,
         O,
         0,
         "D"},
        {"0x1|0x8: held and one newly released",
         {Rule(0x9, L1, X, HandlerA), End()},
         L1,
         0,
         X,
         "a"},
        {"0x1|0x2: held and one of the any-mask held",
         {Rule(0x3, L1, X | O, HandlerA), End()},
         L1 | X,
         0,
         0,
         "a"},
        {"0x1|0x2|0x4: the press decides, holding is not enough",
         {Rule(0x7, L1, X, HandlerA), End()},
         L1 | X,
         0,
         0,
         "D"},
        {"0x1|0x4|0x8: the press decides before the release",
         {Rule(0xD, 0, X, HandlerA), End()},
         0,
         0,
         X,
         "D"},
        {"0x2 alone: one of the any-mask held",
         {Rule(0x2, 0, X | O, HandlerA), End()},
         O,
         0,
         0,
         "a"},
        {"0x2 alone: none held", {Rule(0x2, 0, X | O, HandlerA), End()}, R1, 0, 0, "D"},
        {"0x2|0x4: held but not newly pressed", {Rule(0x6, 0, X, HandlerA), End()}, X, 0, 0, "D"},
        {"0x2|0x4: newly pressed", {Rule(0x6, 0, X, HandlerA), End()}, X, X, 0, "a"},
        {"0x2|0x8: released while another any-button is held",
         {Rule(0xA, 0, X | O, HandlerA), End()},
         O,
         0,
         X,
         "a"},
        {"0x2|0x8: released with none held", {Rule(0xA, 0, X | O, HandlerA), End()}, 0, 0, X, "D"},
        {"0x4 alone: newly pressed", {Rule(0x4, 0, X, HandlerA), End()}, X, X, 0, "a"},
        {"0x8 alone: newly released", {Rule(0x8, 0, X, HandlerA), End()}, 0, 0, X, "a"},
        {"no test flag at all never fires", {Rule(0x40, 0, X, HandlerA), End()}, X, X, X, "D"},
        {"a fired rule without 0x10 ends the run",
         {Rule(0x20, 0, 0, HandlerA), Rule(0x20, 0, 0, HandlerB), End()},
         0,
         0,
         0,
         "a"},
        {"0x10 goes on to the next rule",
         {Rule(0x30, 0, 0, HandlerA), Rule(0x20, 0, 0, HandlerB), End()},
         0,
         0,
         0,
         "ab"},
        {"after a fired 0x10 rule, a rule that does not fire and lacks 0x10 ends the run",
         {Rule(0x30, 0, 0, HandlerA), Rule(0x1, R1, 0, HandlerB), Rule(0x20, 0, 0, HandlerC),
          End()},
         0,
         0,
         0,
         "a"},
        {"rules that do not fire are passed over",
         {Rule(0x1, R1, 0, HandlerA), Rule(0x2, 0, X, HandlerB), Rule(0x20, 0, 0, HandlerC), End()},
         0,
         0,
         0,
         "c"},
        {"every fired rule carries 0x10: the default runs as well",
         {Rule(0x30, 0, 0, HandlerA), Rule(0x11, 0, 0, HandlerB), End()},
         0,
         0,
         0,
         "abD"},
        {"a rule without a handler ends the run, no default",
         {Rule(0x1, R1, 0, HandlerA), Rule(0x20, 0, 0, nullptr), Rule(0x20, 0, 0, HandlerC), End()},
         0,
         0,
         0,
         ""},
        {"a terminator without a handler calls nothing",
         {Rule(0x1, R1, 0, HandlerA), End(nullptr)},
         0,
         0,
         0,
         ""},
        {"an empty list runs its default", {End()}, 0, 0, 0, "D"},
    };
    // The button words are globals that other tests in this program also see, so they are kept
    // here and put back at the end.
    const uint32_t saved[3] = {g_FieldPadBits, g_FieldPadPressed, g_FieldPadReleased};
    for (const Case &c : cases) {
        g_FieldPadBits = c.held;
        g_FieldPadPressed = c.pressed;
        g_FieldPadReleased = c.released;
        // List 1 would add a "c" for a row whose own list expects none, which shows an interpreter
        // that ignores the index.
        const std::vector<ButtonRule> other = {Rule(0x20, 0, 0, HandlerC), End()};
        const ButtonRule *lists[2] = {c.rules.data(), other.data()};
        // Set back for every row, since handlers receive a pointer to the index and may write to
        // it.
        int index = 0;
        s_calls.clear();
        Scene_CheckFlagBits(nullptr, lists, &index);
        EXPECT_EQ(s_calls, c.calls) << c.name;
    }
    // The index picks the list; a handler may change it for the next run.
    const std::vector<ButtonRule> first = {Rule(0x20, 0, 0, SwitchList), End()};
    // SwitchList's rule lacks 0x10, so the first run ends after "s" and does not continue in this
    // list. Only the second call starts from index 1 and adds "b".
    const std::vector<ButtonRule> second = {Rule(0x20, 0, 0, HandlerB), End()};
    const ButtonRule *lists[2] = {first.data(), second.data()};
    int index = 0;
    s_calls.clear();
    Scene_CheckFlagBits(nullptr, lists, &index);
    Scene_CheckFlagBits(nullptr, lists, &index);
    EXPECT_EQ(s_calls, "sb");
    // The interpreter leaves the index as the handler set it; a reset after the run would send the
    // next call back to list 0.
    EXPECT_EQ(index, 1);
    g_FieldPadBits = saved[0], g_FieldPadPressed = saved[1], g_FieldPadReleased = saved[2];
}

// --- Credits block ---

constexpr uint32_t kBase = 0x80120D00;
// The last of the 31 images starts at 56172 + 30 x 64 = 58092, so the whole block has room past
// it.
constexpr size_t kSize = 60000; // room for images from 0x8012E86C (offset 56172)

// Writes the low byte first whatever the host's own order: 0x80120D1C becomes 1C 0D 12 80. There
// is no bounds check, so `at` + 4 must lie within the block.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// 744 two-byte lines ("A" and NUL) from offset 28, then the 0xFF line; images
// 64 bytes apart from 0x8012E86C.
std::vector<uint8_t> CreditsBlock()
{
    // The filler is neither NUL nor 0xFF, so a text ends and an end line appears only where the
    // lines below, or a case's patch, put one.
    std::vector<uint8_t> b(kSize, 0x11);
    std::memcpy(b.data() + 4, "STAFF", 6);
    for (uint32_t i = 0; i < 744; ++i) {
        b[28 + 2 * i] = 'A';
        b[29 + 2 * i] = 0;
        Put32(b, 20360 + 4 * i, kBase + 28 + 2 * i);
    }
    b[28 + 2 * 744] = 0xFF;
    // The 745th entry fills 23336 to 23339 and so ends right before the word at 23340.
    Put32(b, 20360 + 4 * 744, kBase + 28 + 2 * 744);
    Put32(b, 23340, 16);
    for (uint32_t j = 0; j < 31; ++j)
        Put32(b, 20132 + 4 * j, 0x8012E86Cu + 64 * j);
    return b;
}

// Every row patches a fresh valid block in one place, so a refusal can be traced to that one
// change. The edge addresses are one off the area: 0x80120D1B is offset 27, just before the text
// at 28, and 0x80122FA4 is offset 8868, just after its last byte 8867.
TEST(CreditsBlock, EveryCheckOfTheBlock)
{
    struct Case {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> patch;
        size_t size; // 0: the whole block
        int expected;
    } cases[] = {
        {"744 lines, then the 0xFF line", [](std::vector<uint8_t> &) {}, 0, 0},
        // The last image, 0x8012E86C + 30 x 64, lies 58100 bytes past 0x80120CF8.
        {"the last image address exactly at the block's size", [](std::vector<uint8_t> &) {}, 58100,
         0},
        {"the last image address one past the block's size", [](std::vector<uint8_t> &) {}, 58099,
         -4},
        {"one byte short of 23348", [](std::vector<uint8_t> &) {}, 23347, -4},
        {"no NUL in the 24 name bytes",
         [](std::vector<uint8_t> &b) { std::memset(b.data() + 4, 'N', 24); }, 0, -4},
        {"a NUL in the last name byte",
         [](std::vector<uint8_t> &b) {
             // The name takes offsets 4 to 27. Filling 23 bytes and ending at 27 is the longest
             // name that still passes.
             std::memset(b.data() + 4, 'N', 23);
             b[27] = 0;
         },
         0, 0},
        {"the word at 23340 is not 16", [](std::vector<uint8_t> &b) { Put32(b, 23340, 17); }, 0,
         -4},
        {"first line before the text area",
         [](std::vector<uint8_t> &b) { Put32(b, 20360, 0x80120D1B); }, 0, -4},
        {"first line at the end of the text area",
         [](std::vector<uint8_t> &b) { Put32(b, 20360, 0x80122FA4); }, 0, -4},
        {"a later line outside the text area",
         [](std::vector<uint8_t> &b) { Put32(b, 20360 + 4 * 300, 0x80130000); }, 0, -4},
        {"an 0xFF line earlier (line 100)", [](std::vector<uint8_t> &b) { b[28 + 2 * 100] = 0xFF; },
         0, -4},
        {"line 0 starts with 0xFF", [](std::vector<uint8_t> &b) { b[28] = 0xFF; }, 0, -4},
        {"the 745th line without 0xFF", [](std::vector<uint8_t> &b) { b[28 + 2 * 744] = 'Z'; }, 0,
         -4},
        {"the last line's NUL at offset 8867, the area's last byte",
         [](std::vector<uint8_t> &b) {
             Put32(b, 20360 + 4 * 743, kBase + 8866);
             b[8866] = 'Q';
             b[8867] = 0;
         },
         0, 0},
        {"a line with no NUL before offset 8868",
         [](std::vector<uint8_t> &b) {
             // The same move with the NUL one byte later. It exists in memory, but it lies outside
             // the text area and must not end the line.
             Put32(b, 20360 + 4 * 743, kBase + 8866);
             b[8866] = 'Q';
             b[8867] = 'R';
             b[8868] = 0;
         },
         0, -4},
        {"an image address below its predecessor",
         [](std::vector<uint8_t> &b) { Put32(b, 20132 + 4 * 5, 0x8012E86Cu + 64 * 4 - 1); }, 0, -4},
        {"an image address equal to its predecessor",
         [](std::vector<uint8_t> &b) { Put32(b, 20132 + 4 * 5, 0x8012E86Cu + 64 * 4); }, 0, 0},
        {"an image address below 0x8012E86C",
         [](std::vector<uint8_t> &b) { Put32(b, 20132, 0x8012E86Bu); }, 0, -4},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> block = CreditsBlock();
        c.patch(block);
        // The pointers of an earlier accepted case lead into a block that is already freed.
        // Clearing them also lets the null checks below prove that a refused block published
        // nothing.
        g_CreditsName = nullptr;
        std::memset(g_CreditsLines, 0, sizeof g_CreditsLines);
        // Only the size passed on shrinks; the buffer keeps its 60000 bytes, so a check that reads
        // too far still stays inside allocated memory.
        const uint32_t size = uint32_t(c.size ? c.size : block.size());
        EXPECT_EQ(Boot_PublishCreditsBlock(block.data(), size), c.expected) << c.name;
        // A refused block must leave the globals untouched, and the pointer checks further down
        // would then read through null, hence the early continue.
        if (c.expected != 0) {
            EXPECT_EQ(g_CreditsName, nullptr) << c.name << ": nothing published";
            EXPECT_EQ(g_CreditsLines[0], nullptr) << c.name;
            continue;
        }
        EXPECT_EQ(g_CreditsName, reinterpret_cast<const char *>(block.data() + 4)) << c.name;
        EXPECT_EQ(g_CreditsLines[0], block.data() + 28) << c.name;
        // Index 744 is the last entry, the end line. Reading through it shows that the whole table
        // was turned into host pointers.
        EXPECT_EQ(g_CreditsLines[744][0], 0xFF) << c.name;
        // A console address becomes a host pointer by taking off the block's base: 0x8012E86C -
        // 0x80120D00 = 56172 bytes into the block.
        EXPECT_EQ(g_CreditsImages[0], block.data() + (0x8012E86Cu - kBase)) << c.name;
    }
}

} // namespace
