// Menu test support: descriptor tables written field by field, draw buffers
// over test-owned memory, and a clean menu layer for each test.
#pragma once

#include "game/gameplay/menus/menu_widget.h"

#include <cstdint>
#include <initializer_list>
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

/// The name entry's windows and lists: commands window 23 with lists 24
/// (two rows) and 25 (one), both passing every edge; letter grid 17 of three
/// columns and four rows passing Left; name window 26.
void SetNameEntryLayout();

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

/// The top-left corner of every textured quad (menu letters) linked in the
/// current buffer's 2D entry, in link order.
struct LetterAt {
    int x, y;
};
std::vector<LetterAt> LetterPositions();
/// The y of each of those letters, in the same order.
std::vector<int> LetterRows();
/// The colour (0xBBGGRR) of each of those letters, in the same order.
std::vector<uint32_t> LetterColours();

/// An empty menu layer: pool, cursor memory (option off), queue, pad word,
/// no sound pack, no result.
void ResetMenus();

/// Pad words of the menu buttons, in the game's pad layout.
constexpr uint32_t kPadConfirm = 0x20000000u, kPadCancel = 0x40000000u, kPadTriangle = 0x10000000u,
                   kPadSquare = 0x80000000u, kPadUp = 0x8, kPadRight = 0x10, kPadDown = 0x20,
                   kPadLeft = 0x40, kPadStart = 0x4;

/// Runs one menu frame over `record` with the pad word `pad` held.
int32_t Frame(uint32_t pad, void *record = nullptr);

/// Presses each pad word in turn, one frame held and one frame released,
/// over `record`, and stops at the first frame that ends the menu: that
/// result, or 0 when the menu goes on.
int32_t Press(std::initializer_list<uint32_t> pads, void *record = nullptr);

} // namespace menutest
