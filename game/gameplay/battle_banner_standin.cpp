// STAND-IN for the battle banners: the scan banner's state is kept for the
// spell that fills it; nothing draws it yet.
#include "game/gameplay/battle_banner.h"
#include "game/gameplay/battle_ui.h"

FieldActor *g_BattleScanPanel;
uint32_t g_BattleScanPanelWord;

void Save_DrawSlotMetadata(int) {}

void Menu_SaveOverlayDraw(int) {}
