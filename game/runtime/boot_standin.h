// STAND-IN until the game runtime core lands: the entry points and globals the
// host front end uses (boot, scene passes, automation settings, game state),
// declared under their final names. The runtime's own headers replace this one.
#pragma once

#include <cstdint>

/// The game-state record; only the fields the host reads or writes.
struct GameState {
    uint32_t flags;            // GameFlags
    int8_t story_day;
    int8_t next_story_day;
    uint8_t day_flags;
    uint8_t test_save_block;   // non-zero: no test save now
    uint32_t music_keys[2];
    uint8_t disc;              // disc bits of the bound image
    uint32_t archive_first_sector;
};
struct RoomSectorEntry {
    uint32_t first_sector; // archive-relative
    uint32_t counts;       // bits 0-7, 8-19, 20-31
};
struct HostPadEvent {
    uint32_t vblank;
    uint16_t buttons;
    uint16_t zero;
};
struct HostHealthEvent {
    uint32_t vblank;
    uint16_t expected_hp;
    uint16_t value;
};
static_assert(sizeof(HostPadEvent) == 8 && sizeof(HostHealthEvent) == 8, "schedule records are 8 bytes");

extern GameState g_GameState;
extern uint32_t g_GameStateBlock;
extern uint32_t g_SceneDispatchToken;
extern uint32_t g_SceneDispatchCur;
extern const char g_Base32CharTable[33];
extern int16_t g_ScriptVariableBank[1024];
extern uint32_t g_GlobalFrameCounter;
extern uint8_t *g_StrFileDirBuffer;
extern uint16_t g_VqImageSectorTable[81];
extern RoomSectorEntry g_RoomSectorTable[450];
extern uint8_t g_SceneSectorDirectory[506];
extern int32_t g_FieldAnalogRunThreshold;

// Automation settings filled from the command line.
extern uint32_t g_BootHostVBlankLimit;
extern uint32_t g_BootHostControlAt;
extern uint32_t g_BootHostCrashAt;
extern int g_BootHostCrashAbort;
extern uint32_t g_BootHostSaveAt;
extern const char *g_BootHostVramPath;
extern const char *g_BootHostFramePath;
extern const char *g_BootHostAudioPath;
extern HostPadEvent *g_BootHostPadEvents;
extern uint32_t g_BootHostPadEventCount;
extern HostHealthEvent *g_BootHostHealthEvents;
extern uint32_t g_BootHostHealthEventCount;
extern uint32_t g_BootHostHealthApplied;
extern uint32_t g_BootHostVBlankCount;
extern int g_BootHostActive;

// Callback slots filled by main.
extern void (*g_BootSceneStarted)(void);
extern int (*g_BootTestSave)(void);
extern int (*g_BootMovieSkipConfirm)(void);
extern void (*g_BootHostGraphicsOptions)(int geometry, int antialiasing, int filtering);
extern void (*g_BootHostHdOptions)(int enabled, const char *folder);

void Boot_InitGameState(void);
void Boot_InitSystem(void);
void Boot_InitSubsystems(void);
void Boot_InitHostBindings(void);
void Boot_SyncShutdown(void);
int Scene_LoadSceneData(void);
void Scene_LoadFieldBg(void);
void Draw_InitDisplay(int title_result);
int Boot_LoadOverlayTables(void);
int CdRom_LoadBootAudio(void);
int Boot_RunFrame(void);
