#include "support/menu_support.h"

#include "game/gameplay/menu_frame.h"
#include "game/render/draw2d.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/runtime/resident.h"
#include "game/runtime/standin_calls.h"
#include "lumo/libgpu.h"

namespace menutest
{

namespace
{
void Put(uint8_t *p, std::initializer_list<int32_t> fields)
{
    for (int32_t v : fields) {
        for (int i = 0; i < 4; ++i)
            *p++ = uint8_t(uint32_t(v) >> (8 * i));
    }
}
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
    g_DrawPacketArenaBase = g_DrawPacketCursor = nullptr;
    g_DrawOrderingTableEntry = nullptr;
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
    Menu_ClearCommandResult();
    Standin_Reset();
}

int32_t Frame(uint32_t pad)
{
    g_FieldPadBits = pad;
    return Menu_RunFrameWithArg(nullptr);
}

} // namespace menutest
