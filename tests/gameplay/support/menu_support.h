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

/// Loads a resident pack whose menu texts (text table 4) and help texts
/// (text table 16) are the given game texts (without their end byte); every
/// menu-font letter has the same metrics.
void LoadTexts(const std::vector<std::vector<uint8_t>> &menu,
               const std::vector<std::vector<uint8_t>> &help);

/// The y of every textured quad (menu letters) linked in the current
/// buffer's 2D entry, in link order.
std::vector<int> LetterRows();

/// An empty menu layer: pool, cursor memory (option off), queue, pad word,
/// no sound pack, no result.
void ResetMenus();

/// Runs one menu frame with the pad word `pad` held.
int32_t Frame(uint32_t pad);

} // namespace menutest
