// STAND-IN until the field, rendering, menu, save, effect and map-order code
// lands: the calls the runtime core makes into those areas, under their final
// names. Each does the least that keeps boot and the frame loop honest: it
// changes no state it does not own and reports nothing it did not do.
#pragma once

#include <cstdint>

/// The fade and camera words of the field view that the runtime reads.
struct GeomScrollStandin {
    uint32_t fade_state;  // low two bits: 1 = the fade is done; 0x40 scene start
    uint32_t fade_colour; // colour word of the fade record
    uint8_t fade_level;
    int16_t camera[2];
    int32_t projection; // field projection distance
};
extern GeomScrollStandin g_GeomScroll;
/// Non-zero when a dialogue box was drawn this frame.
extern int32_t g_TextboxDrawnThisFrame;
/// The menu widget with the input focus (none yet).
extern void *g_MenuWidgetCurrentNode;

// Gameplay: menus, saves, card manager, timers.
void MemCard_InitManager(void);
void GameTime_InitCounters(void);
void Scene_TickTimers(void);
void Save_InitSystem(void);
void Save_PostInitStub(void);
void Menu_FullInit(void);
void Menu_SetEquipSlotIndex(int index);
void Menu_DrawSaveBg(void);
void Draw_InitBuffers(void);
void Battle_DrawHPBar(void);
void *MenuWidget_FindByModeAndSelectedBase(int kind, int id);

// Map order.
int Menu_ConsumeEquipSlotFlag(void);
int Menu_IsEquipSlotActive(void);
void Menu_ResetEquipSlotState(void);

// Field actors, scripts and effects.
void Script_InitNodePool(void);
void Script_InitNodeFreeList(void);
void Script_ClearSfxTable(void);
void Script_DrawSyncAndFlush(void);
void Script_StopMovieMusic(void);
void Entity_ResetStateGlobals(void);
void Entity_ResetAllPools(void);
void Entity_InitFreePool(void);
void Entity_FrameUpdate(void);
void Entity_RelocateSceneData(void);
void Scene_UpdateEntityList(void);
void FieldFx_ClearScriptSprites(void);
void FieldFx_UpdateScriptSprites(void);
void Asset_UnloadTableEntries(void);
extern uint32_t g_EntitySerialCounter;
/// The player's HP and maximum HP; -1 when there is no player with a combat record.
int Entity_PlayerCombatHp(int *hp, int *max_hp);
void Entity_SetPlayerCombatHp(int hp);

// Rooms, player and story day.
int Scene_LoadRoom(uint32_t token);
void CdRom_DetectDiscChange(void);
int Scene_LoadEntityTexture(void);
void Scene_SetStoryDay(int day);
int Scene_LoadEntityTextures(void);

// Rendering, view, text boxes, widescreen.
void CdRom_InitScreenState(void);
void CdRom_SetSeekPos(int mode);
void Render_PrepareFrame(void);
void Render_Update(void);
void Render_SetupFogLayer(void *message_block);
void Render_SetGteScreenOffset(void);
void Render_ResetGteScreenOffset(void);
void Render_SetCDDCSlot(void);
void Render_SetFadeColour(int colour);
void Render_Noop(void);
void Render_LinkFieldSubpixel(int slot, void *table);
void Render_CommitWidescreenPicture(int slot, int y);
void Render_CentreWidescreenOverlay(int slot, void *table, int mode);
void Menu_DrawTextboxEntries(void);
void Draw_ClearOnFlag(void);

// In-game movies.
int MenuCardFirst_StepVideo(void);
void MenuCardFirst_StopVideo(void);
void MenuCardFirst_ResetDisplayState(void);
