// The main menu's row mask is never empty.
#include <gtest/gtest.h>

#include "game/gameplay/menus/menu_open.h"

namespace
{

// The mask is value & 0x1FF, and 511 if that is zero: 0x200 loses its only bit and gives all rows,
// while -2 keeps bits 1 to 8, 0x1FE.
TEST(MainMenuRows, LowNineBitsOrAllRows)
{
    struct Case {
        const char *name;
        int value;
        uint32_t mask;
    } cases[] = {
        {"zero: all nine rows", 0, 511},     {"the bag only", 1, 1}, {"bit 9 alone", 0x200, 511},
        {"high bits dropped", 0x1234, 0x34}, {"all", 511, 511},      {"negative", -2, 0x1FE},
    };
    for (const Case &c : cases) {
        Menu_ClampRange(c.value);
        EXPECT_EQ(Menu_GetItemContextFlag(), c.mask) << c.name;
    }
}

} // namespace
