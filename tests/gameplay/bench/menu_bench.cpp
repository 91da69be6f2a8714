// A menu frame with 24 live nodes: a window with a 10-row list scrolling
// through 40 items under a held Down, and seven windows with two lists each.
// One iteration is one whole menu frame (input, draw pass, present).
#include "support/menu_support.h"

#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "game/runtime/pad.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace menutest;

namespace
{

void DrawRow(MenuWidgetNode *, int cell)
{
    MenuWidget_DrawCenteredTableText(cell % 4);
}

void DrawListRows(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, DrawRow);
}

void BM_MenuFrame24NodesScrollingList(benchmark::State &state)
{
    std::vector<std::vector<uint8_t>> texts = {
        {0x21, 0x22, 0x23, 0x24, 0x25, 0x26}, {0x22, 0x23}, {0x24, 0x25, 0x26, 0x27}, {0x28}};
    LoadTexts(texts, {});
    Buffers buffers;
    ResetMenus();
    SetWindow(1, {8, 8, 180, 200});
    SetGrid(2, {8, 8, 1, 10, 10, 150, 16, MENU_LIST_WRAP});
    SetWindow(3, {200, 8, 100, 60});
    SetGrid(4, {4, 4, 2, 3, 3, 40, 14, 0});
    MenuWidgetNode *main = MenuWidget_CreateSimpleNode(1, nullptr, nullptr, 0);
    MenuWidgetNode *list = MenuWidget_CreateNode(2, main, main);
    list->draw = DrawListRows;
    Draw_SetPrimCallback(list, 40);
    for (int i = 0; i < 7; ++i) {
        MenuWidgetNode *w = MenuWidget_CreateSimpleNode(3, main, nullptr, 0);
        for (int k = 0; k < 2; ++k)
            if (MenuWidgetNode *l = MenuWidget_CreateNode(4, w, w)) {
                l->draw = DrawListRows;
                Draw_SetPrimCallback(l, 5);
            }
    }
    int live = 0;
    for (MenuWidgetNode *n = g_MenuWidgetActiveListHead; n; n = n->next)
        ++live;
    if (live != MENU_WIDGET_POOL) state.SkipWithError("not 24 live nodes");
    MenuWidget_SetCurrentNode(list);
    Frame(0);
    for (auto _ : state) {
        // Held Down: the list moves every second frame and scrolls.
        Frame(GAME_BUTTON_DOWN);
        benchmark::DoNotOptimize(list->list.first_visible_row);
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    ResetMenus();
}
BENCHMARK(BM_MenuFrame24NodesScrollingList);

} // namespace

BENCHMARK_MAIN();
