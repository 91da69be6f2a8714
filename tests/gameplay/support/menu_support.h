// Menu test support: descriptor tables written field by field, draw buffers
// over test-owned memory, and a clean menu layer for each test.
#pragma once

#include "game/gameplay/menu_widget.h"

#include <cstdint>
#include <vector>

namespace menutest
{

struct Window {
    int32_t x, y, w, h;
};
struct Grid {
    int32_t x, y, columns, visible, total, column_width, row_height, flags;
};

/// Writes simple descriptor id and grid descriptor id.
void SetWindow(int id, const Window &w);
void SetGrid(int id, const Grid &g);

/// The game's draw buffers, selected for drawing while it lives.
class Buffers
{
  public:
    Buffers();
    ~Buffers();
};

/// An empty menu layer: pool, cursor memory (option off), queue, pad word,
/// no sound pack, no result.
void ResetMenus();

/// Runs one menu frame with the pad word `pad` held.
int32_t Frame(uint32_t pad);

} // namespace menutest
