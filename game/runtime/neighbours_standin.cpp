// STAND-IN until the field, rendering, menu, save, effect and map-order code
// lands. No actors, scripts, menus or effects exist yet: their frame steps have
// nothing to run. The screen fade finishes on the first frame; a room load
// accepts only the room numbers a room may have and loads nothing.
#include "game/runtime/neighbours_standin.h"

#include "game/runtime/scene_token.h"

GeomScrollStandin g_GeomScroll;
int32_t g_TextboxDrawnThisFrame;
void *g_MenuWidgetCurrentNode;
uint32_t g_EntitySerialCounter;

void MemCard_InitManager(void) {}
void GameTime_InitCounters(void) {}
void Scene_TickTimers(void) {}
void Save_InitSystem(void) {}
void Save_PostInitStub(void) {}
void Menu_FullInit(void) {}
void Menu_SetEquipSlotIndex(int) {}
void Menu_DrawSaveBg(void) {}
void Draw_InitBuffers(void) {}
void Battle_DrawHPBar(void) {}
void *MenuWidget_FindByModeAndSelectedBase(int, int)
{
    return nullptr;
}

int Menu_ConsumeEquipSlotFlag(void)
{
    return 255;
}
int Menu_IsEquipSlotActive(void)
{
    return 0;
}
void Menu_ResetEquipSlotState(void) {}

void Script_InitNodePool(void) {}
void Script_InitNodeFreeList(void) {}
void Script_ClearSfxTable(void) {}
void Script_DrawSyncAndFlush(void) {}
void Script_StopMovieMusic(void) {}
void Entity_ResetStateGlobals(void) {}
void Entity_ResetAllPools(void) {}
void Entity_InitFreePool(void) {}
void Entity_FrameUpdate(void) {}
void Entity_RelocateSceneData(void) {}
void Scene_UpdateEntityList(void) {}
void FieldFx_ClearScriptSprites(void) {}
void FieldFx_UpdateScriptSprites(void) {}
void Asset_UnloadTableEntries(void) {}
int Entity_PlayerCombatHp(int *, int *)
{
    return -1;
}
void Entity_SetPlayerCombatHp(int) {}

int Scene_LoadRoom(uint32_t token)
{
    char text[7];
    Text_EncodeBase32(text, token);
    const int map = Text_ParseMapNumber(text);
    return map >= 1 && map <= 450 ? 0 : -1;
}
void CdRom_DetectDiscChange(void) {}
int Scene_LoadEntityTexture(void)
{
    return 0;
}
void Scene_SetStoryDay(int) {}
int Scene_LoadEntityTextures(void)
{
    return 0;
}

void CdRom_InitScreenState(void)
{
    g_GeomScroll = GeomScrollStandin{};
}
void CdRom_SetSeekPos(int mode)
{
    g_GeomScroll.fade_state = (g_GeomScroll.fade_state & ~3u) | uint32_t(mode & 3);
}
void Render_PrepareFrame(void) {}
void Render_Update(void) {}
void Render_SetupFogLayer(void *) {}
void Render_SetGteScreenOffset(void) {}
void Render_ResetGteScreenOffset(void) {}
void Render_SetCDDCSlot(void)
{
    // A running fade (state 2) ends after one frame.
    if ((g_GeomScroll.fade_state & 3u) == 2)
        g_GeomScroll.fade_state = (g_GeomScroll.fade_state & ~3u) | 1u;
}
void Render_SetFadeColour(int) {}
void Render_Noop(void) {}
void Render_LinkFieldSubpixel(int, void *) {}
void Render_CommitWidescreenPicture(int, int) {}
void Render_CentreWidescreenOverlay(int, void *, int) {}
void Menu_DrawTextboxEntries(void) {}
void Draw_ClearOnFlag(void) {}

int MenuCardFirst_StepVideo(void)
{
    return 0;
}
void MenuCardFirst_StopVideo(void) {}
void MenuCardFirst_ResetDisplayState(void) {}
