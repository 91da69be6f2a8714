// Icons for mods' menu rows and screens: glyph sprites of the game's menu
// font, whole or a part scaled, drawn through the game's 2D packets.
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_menu.h"

enum {
    ARENA_BYTES = 16384,
    QUAD_ROOM = 56, // what a quad may take, with its margin
    SPRITE_PAGE = 7,
};

static VqGameDraw s_d;
static int s_bound;

int vq_draw_bind_game(const VqGameDraw *t)
{
    if (s_bound || t == nullptr || !t->cursor_x || !t->cursor_y || !t->offset_cursor ||
        !t->sprite || !t->glyph || !t->arena_base || !t->arena_cursor || !t->quad)
        return 0;
    s_d = *t;
    s_bound = 1;
    return 1;
}

void vq_icon_sprite(int glyph, int dx, int dy)
{
    if (!s_bound) return;
    s_d.offset_cursor(dx, dy);
    s_d.sprite(glyph);
    s_d.offset_cursor(-dx, -dy);
}

void vq_icon_part(int glyph, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh)
{
    if (!s_bound) return;
    const uint8_t *d = s_d.glyph(glyph);
    if (d == nullptr || *s_d.arena_base == nullptr ||
        *s_d.arena_cursor - *s_d.arena_base >= ARENA_BYTES - QUAD_ROOM)
        return;
    const int clut = d[2] | d[3] << 8;
    s_d.quad(*s_d.cursor_x + dx, *s_d.cursor_y + dy, dw, dh, d[0] + sx, d[1] + sy, sw, sh, clut,
             (d[6] & 3) * 128 + SPRITE_PAGE);
}
