// The credits font: cells and widths per style, and laying out a line with
// tabs, spaces and the centring backslash.
#include <string>

#include <gtest/gtest.h>

#include "game/render/credits_font.h"

// Checks the credits font at two levels. The first test asks for the cell and width of single
// characters in styles 0 to 4. The second feeds strings to VqText_ReadCredit, which takes style
// and pen from a CreditLineState, fills in a letter and moves the pen. The pen carries over
// between reads on the same state, so their order matters.
TEST(CreditsFont, CellsAndWidths)
{
    const struct {
        const char *name;
        int style, ch, cell, width;
    } cases[] = {
        {"style 0 capital A", 0, 'A', 40, 9},
        {"style 0 small a", 0, 'a', 66, 6},
        {"style 1 capital A", 1, 'A', 0, 6},
        {"style 1 small a", 1, 'a', 65, 6},
        {"style 2 small a as a capital", 2, 'a', 65, 10},
        {"style 3 small letters are blank", 3, 'm', 77, 0},
        {"style 3 capital M", 3, 'M', 12, 0},
        {"digit 0", 0, '0', 106, 6},
        {"digit 9 style 2", 2, '9', 115, 8},
        {"tilde", 0, '~', 92, 6},
        {"colon", 1, ':', 39, 2},
        {"at sign", 0, '@', 94, 9},
        {"apostrophe", 0, '\'', 100, 3},
        {"question mark", 1, '?', 38, 4},
        {"percent style 0", 0, '%', 91, 6},
        {"percent style 1", 1, '%', 25, 6},
        {"percent style 2", 2, '%', 25, 8},
        {"style 2 ampersand", 2, '&', 25 + 5, 11},
        {"style 2 outside 33-64", 2, '~', 26, 8},
        {"style 4", 4, 'A', 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VqText_CreditCell(c.style, c.ch), c.cell) << c.name;
        EXPECT_EQ(VqText_CreditWidth(c.style, c.ch), c.width) << c.name;
    }
}

TEST(CreditsFont, LettersOfALine)
{
    CreditLineState s = {0, 20};
    VqTextLetter l;
    // The letter is placed at the pen as it was before the call. Cells are 16 pixels square, 16 to
    // a row: A is cell 40, so u is 8 x 16 = 128 and v is 2 x 16 = 32.
    ASSERT_EQ(VqText_ReadCredit(&s, "A", &l), 1);
    EXPECT_EQ(l.x, 20);
    EXPECT_EQ(l.u, 128);
    EXPECT_EQ(l.v, 32);
    EXPECT_EQ(l.w, 16);
    EXPECT_EQ(l.h, 16);
    EXPECT_EQ(l.page, VQ_PAGE_CREDITS);
    EXPECT_EQ(l.advance, 9);
    EXPECT_EQ(l.glyph, 'A');
    EXPECT_EQ(l.code_point, uint32_t('A'));
    EXPECT_EQ(s.pen_x, 29);
    ASSERT_EQ(VqText_ReadCredit(&s, "a", &l), 1);
    EXPECT_EQ(l.u, 32);
    EXPECT_EQ(l.v, 64);
    EXPECT_EQ(s.pen_x, 35);

    // These move the pen without giving a letter, so the read returns 0. Tabs and spaces add to
    // the starting 5, while a backslash replaces the pen: A and B take 9 + 7 pixels, so it lands
    // on (320 - 16) / 2 = 152.
    const struct {
        const char *name;
        int style;
        const char *text;
        int pen;
    } moves[] = {
        {"backslash alone", 0, "\\", 160},     {"backslash A B", 0, "\\AB", 152},
        {"tab style 0", 0, "\t", 84 + 5},      {"tab style 2", 2, "\t", 112 + 5},
        {"space style 1", 1, " ", 6 + 5},      {"space style 2", 2, " ", 8 + 5},
        {"tab style 4", 4, "\t", 5},           {"space style 4", 4, " ", 5},
        {"backslash style 4", 4, "\\AB", 160}, {"end of line", 0, "", 5},
    };
    for (const auto &m : moves) {
        CreditLineState st = {uint16_t(m.style), 5};
        EXPECT_EQ(VqText_ReadCredit(&st, m.text, &l), 0) << m.name;
        EXPECT_EQ(st.pen_x, m.pen) << m.name;
    }

    CreditLineState four = {4, 7};
    ASSERT_EQ(VqText_ReadCredit(&four, "W", &l), 1);
    EXPECT_EQ(l.advance, 0);
    EXPECT_EQ(four.pen_x, 7);

    // A line wider than the screen centres through unsigned arithmetic.
    CreditLineState wide = {1, 0};
    const std::string long_line = "\\" + std::string(60, 'M'); // 600 pixels
    VqText_ReadCredit(&wide, long_line.c_str(), &l);
    // 320 - 600 wraps to 2^32 - 280, and the shift gives 2147483508 where signed arithmetic would
    // give -140.
    EXPECT_EQ(uint32_t(wide.pen_x), (uint32_t(320) - 600u) >> 1);
}
