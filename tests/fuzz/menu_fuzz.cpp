// The menu layer fed with hostile input: descriptor tables patched field by
// field, the menu texts of the resident pack, and a stream of operations
// (node creation and destruction, focus, item counts, cursor events, pad
// frames, notifications, the help panel, line splitting). After every
// operation the pool must hold 24 nodes split between the live and free
// lists, the focus must be live or none, and the packet arena cursor must
// stay inside the arena.
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/notifications.h"
#include "game/render/draw2d.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/runtime/loading/resident.h"
#include "lumo/libgpu.h"
#include "platform/lumo_platform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// A cursor over the input, passed by reference so that descriptors, texts and operations each go
// on where the last one stopped.
struct Reader {
    const uint8_t *p, *end;
    bool more() const { return p < end; }
    // The first byte ends up highest, and missing bytes count as zero: 12 34 gives 0x1234, but a
    // lone 12 gives 0x1200. Asking past the end is allowed.
    uint32_t take(int bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | (p < end ? *p++ : 0);
        return v;
    }
};

// Overwrites four bytes in place, low byte first. They must already exist, as the vector is not
// grown.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

/// A resident pack whose menu and help tables hold the input's texts.
void LoadTexts(Reader &r)
{
    // At most 47 texts of at most 95 bytes, which keeps the 16-bit offsets below from overflowing.
    std::vector<std::vector<uint8_t>> texts(r.take(1) % 48);
    for (auto &t : texts) {
        t.resize(r.take(1) % 96);
        for (uint8_t &c : t)
            c = uint8_t(r.take(1));
    }
    // Five header words: the first stays zero, and the other four hold the offsets of four tables
    // built from the same texts.
    std::vector<uint8_t> text(20, 0);
    for (int t = 1; t <= 4; ++t) {
        Put32(text, size_t(4 * t), uint32_t(text.size()));
        // A table is a count byte, a zero byte, then 16-bit offsets measured from its start. With
        // two texts the first lies at 2 + 4 = 6, and if it has three bytes plus its 0xFF end, the
        // second lies at 10.
        const size_t start = text.size();
        text.resize(start + 2 + 2 * texts.size());
        text[start] = uint8_t(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            // The offset must be stored before the text is appended, since the current size is
            // where that text begins.
            text[start + 2 + 2 * i] = uint8_t(text.size() - start);
            text[start + 3 + 2 * i] = uint8_t((text.size() - start) >> 8);
            text.insert(text.end(), texts[i].begin(), texts[i].end());
            text.push_back(0xFF);
        }
    }
    // The offset of section k sits at byte 4 * k, so these 48 bytes have room for sections up to
    // 11.
    std::vector<uint8_t> b(48, 0);
    for (int k = 1; k <= RESIDENT_SECTIONS; ++k) {
        // Rounds the start of each section up to a multiple of four, for example 49 to 52.
        b.resize((b.size() + 3) & ~size_t(3));
        Put32(b, size_t(4 * k), uint32_t(b.size()));
        if (k == 1) b.insert(b.end(), text.begin(), text.end());
        if (k == 10)
            for (int c = 0; c < 441; ++c)
                b.push_back(uint8_t(c * 37));
    }
    // The layout is built here and only the text bytes come from the input, so a refusal means the
    // builder and the validator disagree, and the run aborts.
    std::memcpy(g_ResidentDataPack, b.data(), b.size());
    if (Resident_Validate(b.size()) != 0) std::abort();
}

/// Patches: a count, then (table, id, field, value) records.
void PatchDescriptors(Reader &r)
{
    // The tables are globals, so patches from the previous input would otherwise remain.
    std::memset(g_MenuWidgetSimpleDescriptors, 0, sizeof g_MenuWidgetSimpleDescriptors);
    std::memset(g_MenuWidgetGridDescriptors, 0, sizeof g_MenuWidgetGridDescriptors);
    // The count may be as high as 65535, but the loop also ends with the input. A record takes
    // seven bytes.
    for (uint32_t n = r.take(2); n > 0 && r.more(); --n) {
        const bool grid = r.take(1) & 1;
        const int id = int(r.take(1) % 65), field = int(r.take(1) % (grid ? 8 : 4));
        const uint32_t v = r.take(4);
        uint8_t *at = (grid ? g_MenuWidgetGridDescriptors[id].bytes
                            : g_MenuWidgetSimpleDescriptors[id].bytes) +
                      4 * field;
        for (int i = 0; i < 4; ++i)
            at[i] = uint8_t(v >> (8 * i));
    }
}

// Gives null for a node that is not live, so operations that take a parent or owner are also tried
// without one.
MenuWidgetNode *Pick(Reader &r)
{
    MenuWidgetNode *n = &g_MenuWidgetNodePool[r.take(1) % MENU_WIDGET_POOL];
    return MenuWidget_IsLive(n) ? n : nullptr;
}

// Callers go on to use the node's list fields, so other kinds are turned away here.
MenuWidgetNode *PickList(Reader &r)
{
    MenuWidgetNode *n = Pick(r);
    return n && n->kind == MENU_WIDGET_LIST ? n : nullptr;
}

// Makes Swap answer 1 and 0 in turn, so both replies are exercised.
int s_swaps;
int Swap(int, int, int, int)
{
    return ++s_swaps & 1;
}
int Selectable(int cell)
{
    return cell & 1;
}
void Row(MenuWidgetNode *, int cell)
{
    MenuWidget_DrawCenteredTableText(cell);
}
void DrawRows(MenuWidgetNode *list)
{
    MenuWidget_DrawList(list, Row);
}

// Each walk gives up once it passes the pool size, so a list linked into a loop aborts instead of
// hanging. The cursor may equal the end of the arena, which means it is exactly full.
void Check()
{
    int live = 0, free = 0;
    for (MenuWidgetNode *n = g_MenuWidgetActiveListHead; n; n = n->next)
        if (++live > MENU_WIDGET_POOL) std::abort();
    for (MenuWidgetNode *n = g_MenuWidgetFreeListHead; n; n = n->next)
        if (++free > MENU_WIDGET_POOL) std::abort();
    if (live + free != MENU_WIDGET_POOL) std::abort();
    if (g_MenuWidgetCurrentNode && !MenuWidget_IsLive(MenuWidget_GetCurrentNode())) std::abort();
    const uint8_t *base = g_DrawPacketArenaBase;
    if (g_DrawPacketCursor < base || g_DrawPacketCursor > base + DRAW_ARENA_BYTES) std::abort();
}

void Operate(Reader &r)
{
    switch (r.take(1) % 16) {
    case 0: {
        MenuWidgetNode *parent = Pick(r), *owner = Pick(r);
        MenuWidget_CreateSimpleNode(int(int8_t(r.take(1))), parent, owner, int(r.take(1) & 1));
        break;
    }
    case 1: {
        MenuWidgetNode *owner = Pick(r);
        if (MenuWidgetNode *l = MenuWidget_CreateNode(int(int8_t(r.take(1))), owner, owner))
            l->draw = DrawRows;
        break;
    }
    case 2:
        // Takes any node of the pool, even a free one, unlike the operations that go through Pick.
        MenuWidget_DestroyNode(&g_MenuWidgetNodePool[r.take(1) % MENU_WIDGET_POOL]);
        break;
    case 3:
        MenuWidget_SetCurrentNode(Pick(r));
        break;
    case 4:
        if (MenuWidgetNode *l = PickList(r)) Draw_SetPrimCallback(l, int(int16_t(r.take(2))));
        break;
    case 5:
        if (MenuWidgetNode *l = PickList(r)) Menu_StepScrollCursor(l, r.take(3));
        break;
    case 6:
        g_FieldPadBits = r.take(4);
        Draw_SelectBuffer();
        // The table is emptied before each frame, or links from the previous one would still be in
        // it.
        ClearOTagR(g_GameState.work_areas.ordering_tables[0], WORK_OT_ENTRIES);
        Menu_RunFrameWithArg(nullptr);
        break;
    case 7:
        Menu_CreateNotificationDialog(int(r.take(1)), int(r.take(1)));
        break;
    case 8:
        Menu_CreateTwoLineDialog(int(r.take(1)), int(r.take(1)));
        break;
    case 9:
        (r.take(1) & 1) ? Menu_CreateContextHelpPanel() : Menu_CloseContextHelpPanel();
        break;
    case 10:
        MenuWidget_SetColumnLayoutMode(int(r.take(1) & 1));
        break;
    case 11:
        if (MenuWidgetNode *l = PickList(r))
            MenuWidget_ClampCursor(l, int(int8_t(r.take(1))), int(int8_t(r.take(1))));
        break;
    case 12: {
        MenuWidgetNode *a = PickList(r), *b = PickList(r);
        // Both picks may be the same node, in which case the list becomes its own neighbour on
        // both sides.
        if (a && b) {
            a->list.right = b;
            b->list.left = a;
            a->list.swap = b->list.swap = Swap;
            a->list.selectable = Selectable;
        }
        break;
    }
    case 13:
        if (MenuWidgetNode *l = PickList(r)) {
            // Adding one avoids dividing by zero when a list has no columns, and lets the mark
            // land one past the last. The signed byte also allows negative columns.
            l->list.marked_column = int(int8_t(r.take(1))) % (l->list.columns + 1);
            l->list.marked_row = int(r.take(1)) % (l->list.total_rows + 1);
        }
        break;
    case 14: {
        uint8_t line[MENU_LINE_BYTES], out[MENU_LINE_BYTES];
        for (int i = 0; i < MENU_LINE_BYTES - 1; ++i)
            line[i] = uint8_t(r.take(1));
        // The last byte is always the end mark, so the line is terminated whatever the input put
        // before it.
        line[MENU_LINE_BYTES - 1] = 0xFF;
        Menu_SplitDialogLine(line, out);
        break;
    }
    default:
        Menu_CreateVantorSpellInfoPanel(int(r.take(1)));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The blinking marks read the frame counter; the ordering-table clear needs the library.
    static const int library =
        (setenv("LUMO_HEADLESS", "1", 0), Lumo_PlatformBind(), ResetGraph(0));
    (void)library;
    Reader r{data, data + size};
    PatchDescriptors(r);
    LoadTexts(r);
    // Must come before the clear below, which takes the table's address from the work areas.
    Boot_SetWorkAreas();
    ClearOTagR(g_GameState.work_areas.ordering_tables[0], WORK_OT_ENTRIES);
    g_ActiveDrawSlot = 0;
    Draw_SetPresentEnabled(0);
    Draw_InitBuffers();
    Draw_SelectBuffer();
    MenuWidget_InitPool();
    MenuWidget_SetColumnLayoutMode(0);
    MenuInput_InitQueue();
    g_FieldPadBits = 0;
    // At most 256 operations, each checked at once so that a failure points at the one that caused
    // it.
    for (int ops = 0; r.more() && ops < 256; ++ops) {
        Operate(r);
        Check();
    }
    MenuWidget_InitPool();
    return 0;
}
