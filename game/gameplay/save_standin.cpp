// STAND-IN until the save code lands: globals and a card-file build that
// writes a recognisable 8192-byte file (header "SC", runtime state at 0x100).
#include "game/gameplay/save_standin.h"

#include <cstring>

uint8_t g_SaveRuntimeState[4836];
uint8_t *g_SaveIoCursor;
uint8_t g_MemCardFileBuffer[8192];
const char *g_MemCardFilenameFormatPtr = "bu%d0:VEDEZO-04913000000%c%c";
int32_t D_800A5D50;
EzuBattleState g_EzuBattleState = {g_SavedBattleStateTail, g_BattleEquipStateBlock};
uint8_t g_SavedBattleStateTail[64];
uint8_t g_BattleEquipStateBlock[64];
MenuWidgetSimpleDescriptor g_MenuWidgetSimpleDescriptors[65];
MenuWidgetGridDescriptor g_MenuWidgetGridDescriptors[65];

void Save_BuildHeader(void) {}

int Save_BuildCardFile(const char **path_record)
{
    if (!path_record || !*path_record) return -1;
    std::memset(g_MemCardFileBuffer, 0, sizeof g_MemCardFileBuffer);
    g_MemCardFileBuffer[0] = 'S';
    g_MemCardFileBuffer[1] = 'C';
    std::memcpy(g_MemCardFileBuffer + 0x100, g_SaveRuntimeState, sizeof g_SaveRuntimeState);
    D_800A5D50 = 8192;
    return 0;
}

int Save_SerializeTailData(void)
{
    if (!g_SaveIoCursor) return -1;
    std::memset(g_SaveIoCursor, 0, 2216);
    g_SaveIoCursor += 2216;
    return 0;
}

int Save_ClassifyPlaytime(int stage)
{
    static const int kLimits[5] = {128, 312, 432, 536, 723};
    int day = 1;
    for (int limit : kLimits)
        if (stage >= limit) ++day;
    return day > 6 ? 6 : day;
}
