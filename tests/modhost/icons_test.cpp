// Icons over a fake 2D drawing: a sprite at the moved cursor with the
// cursor put back, and a part of a glyph scaled into a rectangle.
#include <stdio.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_menu.h"

namespace
{

struct Draw {
    int32_t x = 100, y = 50;
    uint8_t arena[16384] = {};
    uint8_t *base = arena, *cursor = arena;
    uint8_t glyph[8] = {32, 64, 0x34, 0x12, 16, 16, 2, 0}; // u, v, clut, w, h, mode 2
    std::vector<std::string> calls;
} s_d;

void Offset(int dx, int dy)
{
    s_d.x += dx, s_d.y += dy;
}
void Sprite(int n)
{
    s_d.calls.push_back("sprite " + std::to_string(n) + " at " + std::to_string(s_d.x) + "," +
                        std::to_string(s_d.y));
}
const uint8_t *Glyph(int n)
{
    return n == 3 ? s_d.glyph : nullptr;
}
int Quad(int x, int y, int w, int h, int u, int v, int tw, int th, int clut, int tpage)
{
    char line[128];
    snprintf(line, sizeof line, "quad %d,%d %dx%d uv %d,%d %dx%d clut %x page %d", x, y, w, h, u, v,
             tw, th, clut, tpage);
    s_d.calls.push_back(line);
    return 1;
}

VQ_PROCESS_TEST(Icons, SpritesAndScaledParts)
{
    vq_icon_part(3, 0, 0, 8, 8, 0, 0, 8, 8); // nothing bound: nothing drawn
    const VqGameDraw t = {&s_d.x, &s_d.y, Offset, Sprite, Glyph, &s_d.base, &s_d.cursor, Quad};
    ASSERT_EQ(vq_draw_bind_game(&t), 1);
    ASSERT_EQ(vq_draw_bind_game(&t), 0) << "bound once";

    vq_icon_sprite(9, 4, -2);
    EXPECT_EQ(s_d.x, 100);
    EXPECT_EQ(s_d.y, 50);
    vq_icon_part(3, 4, 2, 8, 6, -10, 3, 24, 18);
    vq_icon_part(7, 0, 0, 8, 8, 0, 0, 8, 8); // no such glyph
    s_d.cursor = s_d.arena + 16328;          // 56 bytes left: too few
    vq_icon_part(3, 0, 0, 8, 8, 0, 0, 8, 8);
    s_d.cursor = s_d.arena + 16327;
    vq_icon_part(3, 0, 0, 8, 8, 0, 0, 8, 8);
    const std::vector<std::string> want = {
        "sprite 9 at 104,48",
        "quad 90,53 24x18 uv 36,66 8x6 clut 1234 page 263",
        "quad 100,50 8x8 uv 32,64 8x8 clut 1234 page 263",
    };
    EXPECT_EQ(s_d.calls, want);
}

} // namespace
