/*
 * Sets up the menu layer for tests, drives it frame by frame and reads back the letters it drew.
 * Tests write layouts into the global descriptor tables or load a text pack, then feed pad words
 * through Frame or Press. The letter readers walk the list at g_DrawOrderingTableEntry, so they
 * need a live Buffers. A test listener restores the descriptor tables after each test, while
 * ResetMenus clears the menu state itself.
 */
#include "support/menu_support.h"

#include "game/gameplay/menus/menu_frame.h"
#include "game/render/draw2d.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/runtime/loading/resident.h"
#include "call_log.h"
#include "game/render/text_encoding.h"
#include "lumo/libgpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace menutest
{

namespace
{
// Writes each field as four little-endian bytes from p on, so 0x0F becomes 0F 00 00 00. The
// caller's descriptor must have room for four bytes per field.
void Put(uint8_t *p, std::initializer_list<int32_t> fields)
{
    for (int32_t v : fields) {
        for (int i = 0; i < 4; ++i)
            *p++ = uint8_t(uint32_t(v) >> (8 * i));
    }
}

// The window and list layouts are global tables that tests set (SetWindow,
// SetGrid, a loaded pack): each test leaves them as it found them, so the
// next one sees the same layouts whatever ran before it.
class LayoutRestore : public ::testing::EmptyTestEventListener
{
    // Runs before the test's fixture is built, so layouts set in SetUp are undone as well.
    void OnTestStart(const ::testing::TestInfo &) override
    {
        std::memcpy(windows_, g_MenuWidgetSimpleDescriptors, sizeof windows_);
        std::memcpy(grids_, g_MenuWidgetGridDescriptors, sizeof grids_);
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        std::memcpy(g_MenuWidgetSimpleDescriptors, windows_, sizeof windows_);
        std::memcpy(g_MenuWidgetGridDescriptors, grids_, sizeof grids_);
    }
    MenuWidgetSimpleDescriptor windows_[std::size(g_MenuWidgetSimpleDescriptors)];
    MenuWidgetGridDescriptor grids_[std::size(g_MenuWidgetGridDescriptors)];
};
// Registers the listener during static initialization, before any test starts. The listener list
// takes ownership of the object, so nothing here deletes it.
const bool s_layout_restore = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LayoutRestore);
    return true;
}();
} // namespace

void SetWindow(int id, const Window &w)
{
    Put(g_MenuWidgetSimpleDescriptors[id].bytes, {w.x, w.y, w.w, w.h});
}

void SetGrid(int id, const Grid &g)
{
    Put(g_MenuWidgetGridDescriptors[id].bytes,
        {g.x, g.y, g.columns, g.visible, g.total, g.column_width, g.row_height, g.flags});
}

Buffers::Buffers()
{
    static const int s_library = ResetGraph(0); // the ordering-table clear needs the library
    (void)s_library;
    // Comes before the loop, which reads the table pointers out of the work areas.
    Boot_SetWorkAreas();
    for (PrimTag *table : g_GameState.work_areas.ordering_tables)
        ClearOTagR(table, WORK_OT_ENTRIES);
    g_ActiveDrawSlot = 0;
    Draw_SetPresentEnabled(0);
    Draw_InitBuffers();
    Draw_SelectBuffer();
}

Buffers::~Buffers()
{
    // Clears the draw pointers so none outlives the buffers; the letter readers dereference
    // g_DrawOrderingTableEntry and can't be called after this.
    g_DrawPacketArenaBase = g_DrawPacketCursor = nullptr;
    g_DrawOrderingTableEntry = nullptr;
}

void LoadTexts(const std::vector<std::vector<uint8_t>> &menu,
               const std::vector<std::vector<uint8_t>> &help)
{
    auto put32 = [](std::vector<uint8_t> &b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    // Text section: a directory of four tables, each a count and offsets
    // from the table's start, then its texts.
    std::vector<uint8_t> text(20, 0);
    const std::vector<std::vector<uint8_t>> none;
    for (int t = 1; t <= 4; ++t) {
        const auto &texts = t == 1 ? menu : t == 4 ? help : none;
        put32(text, size_t(4 * t), uint32_t(text.size()));
        const size_t start = text.size();
        text.resize(start + 2 + 2 * texts.size());
        text[start] = uint8_t(texts.size());
        text[start + 1] = uint8_t(texts.size() >> 8);
        for (size_t i = 0; i < texts.size(); ++i) {
            const size_t at = text.size() - start;
            text[start + 2 + 2 * i] = uint8_t(at);
            text[start + 3 + 2 * i] = uint8_t(at >> 8);
            text.insert(text.end(), texts[i].begin(), texts[i].end());
            text.push_back(0xFF);
        }
    }
    std::vector<uint8_t> b(48, 0);
    const std::vector<uint8_t> metrics(VQ_TEXT_MENU_CELLS, 0x70);
    // Each section starts on a 4-byte boundary, the first at 48, right after the header. Sections
    // other than 1 and 10 get an offset but no bytes.
    for (int k = 1; k <= RESIDENT_SECTIONS; ++k) {
        b.resize((b.size() + 3) & ~size_t(3));
        put32(b, size_t(4 * k), uint32_t(b.size()));
        if (k == 1) b.insert(b.end(), text.begin(), text.end());
        if (k == 10) b.insert(b.end(), metrics.begin(), metrics.end());
    }
    std::memcpy(g_ResidentDataPack, b.data(), b.size());
    // A failed assertion only returns from this function; the calling test goes on unless it
    // checks for the fatal failure.
    ASSERT_EQ(Resident_Validate(b.size()), 0);
}

std::vector<LetterAt> LetterPositions()
{
    std::vector<LetterAt> letters;
    // The entry's list ends at the tag one below it, as the reverse clear links them.
    const PrimTag *stop = g_DrawOrderingTableEntry - 1;
    for (auto *p = reinterpret_cast<const PrimTag *>(g_DrawOrderingTableEntry->next);
         p && p != stop; p = reinterpret_cast<const PrimTag *>(p->next)) {
        const auto *q = reinterpret_cast<const PolyFT4 *>(p);
        // Tags of length 0 carry no primitive. The mask ignores the two low code bits, so 0x2C to
        // 0x2F all count as textured quads.
        if (p->length && (q->code & 0xFC) == 0x2C) letters.push_back({q->x0, q->y0});
    }
    return letters;
}

std::vector<int> LetterRows()
{
    std::vector<int> rows;
    for (const LetterAt &l : LetterPositions())
        rows.push_back(l.y);
    return rows;
}

std::vector<uint32_t> LetterColours()
{
    std::vector<uint32_t> colours;
    const PrimTag *stop = g_DrawOrderingTableEntry - 1;
    for (auto *p = reinterpret_cast<const PrimTag *>(g_DrawOrderingTableEntry->next);
         p && p != stop; p = reinterpret_cast<const PrimTag *>(p->next)) {
        const auto *q = reinterpret_cast<const PolyFT4 *>(p);
        // Red goes in the low byte: r0 0x80, g0 0x40, b0 0x20 gives 0x204080.
        if (p->length && (q->code & 0xFC) == 0x2C)
            colours.push_back(uint32_t(q->r0) | uint32_t(q->g0) << 8 | uint32_t(q->b0) << 16);
    }
    return colours;
}

void SetNameEntryLayout()
{
    // Visible and total rows are equal in all three lists, so no row starts out of view.
    SetWindow(23, {8, 80, 40, 100});
    SetGrid(24, {4, 56, 1, 2, 2, 24, 16, 0x0F});
    SetGrid(25, {4, 92, 1, 1, 1, 24, 16, 0x0F});
    SetWindow(17, {60, 80, 200, 100});
    SetGrid(17, {4, 4, 3, 4, 4, 20, 20, MENU_LIST_PASS_LEFT});
    SetWindow(26, {60, 20, 200, 40});
}

void ResetMenus()
{
    MenuWidget_InitPool();
    MenuWidget_SetColumnLayoutMode(0);
    MenuInput_InitQueue();
    g_FieldPadBits = 0;
    g_GameState.common_sound_pack = nullptr;
    g_MenuErrorSoundPending = 0;
    g_MemCardDialogState = 0;
    g_SavedMenuMode = 0;
    Menu_ClearCommandResult();
    // Comes last so that any calls logged by the resets above are dropped too.
    CallLog_Reset();
}

int32_t Frame(uint32_t pad, void *record)
{
    // The pad word stays set after the frame; Press clears it when it finishes.
    g_FieldPadBits = pad;
    return Menu_RunFrameWithArg(record);
}

int32_t Press(std::initializer_list<uint32_t> pads, void *record)
{
    for (uint32_t pad : pads)
        for (uint32_t word : {pad, 0u})
            if (int32_t r = Frame(word, record)) {
                g_FieldPadBits = 0;
                return r;
            }
    g_FieldPadBits = 0;
    return 0;
}

} // namespace menutest
