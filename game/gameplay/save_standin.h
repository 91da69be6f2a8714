// STAND-IN until the save code lands: what the host uses of it, under the
// final names. The save module's own header replaces this one.
#pragma once

#include <cstdint>

struct EzuBattleState {
    void *weapon_block; // normally g_SavedBattleStateTail
    void *armour_block; // normally g_BattleEquipStateBlock
};
struct MenuWidgetSimpleDescriptor {
    uint8_t bytes[16];
};
struct MenuWidgetGridDescriptor {
    uint8_t bytes[32];
};

extern uint8_t g_SaveRuntimeState[4836];
extern uint8_t *g_SaveIoCursor;
extern uint8_t g_MemCardFileBuffer[8192];
extern const char *g_MemCardFilenameFormatPtr;
extern int32_t D_800A5D50;
extern EzuBattleState g_EzuBattleState;
extern uint8_t g_SavedBattleStateTail[64];
extern uint8_t g_BattleEquipStateBlock[64];
extern MenuWidgetSimpleDescriptor g_MenuWidgetSimpleDescriptors[65];
extern MenuWidgetGridDescriptor g_MenuWidgetGridDescriptors[65];

void Save_BuildHeader(void);
int Save_BuildCardFile(const char **path_record);
int Save_SerializeTailData(void);
int Save_ClassifyPlaytime(int stage);
