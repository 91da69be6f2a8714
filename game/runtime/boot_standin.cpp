// STAND-IN until the game runtime core lands. It holds the globals the host
// uses and a boot that only counts vblanks: with a frame limit it prints the
// automation harness's end line and ends the process as the harness would;
// without one, a scene pass fails so that nothing pretends to play the game.
#include "game/runtime/boot_standin.h"

#include "lumo/libgpu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

GameState g_GameState;
uint32_t g_GameStateBlock;
uint32_t g_SceneDispatchToken;
uint32_t g_SceneDispatchCur;
const char g_Base32CharTable[33] = "0123456789abcdefghiklmnoprstuvwy";
int16_t g_ScriptVariableBank[1024];
uint32_t g_GlobalFrameCounter;
uint8_t *g_StrFileDirBuffer;
uint16_t g_VqImageSectorTable[81];
RoomSectorEntry g_RoomSectorTable[450];
uint8_t g_SceneSectorDirectory[506];
int32_t g_FieldAnalogRunThreshold;

uint32_t g_BootHostVBlankLimit;
uint32_t g_BootHostControlAt;
uint32_t g_BootHostCrashAt;
int g_BootHostCrashAbort;
uint32_t g_BootHostSaveAt;
const char *g_BootHostVramPath;
const char *g_BootHostFramePath;
const char *g_BootHostAudioPath;
HostPadEvent *g_BootHostPadEvents;
uint32_t g_BootHostPadEventCount;
HostHealthEvent *g_BootHostHealthEvents;
uint32_t g_BootHostHealthEventCount;
uint32_t g_BootHostHealthApplied;
uint32_t g_BootHostVBlankCount;
int g_BootHostActive;

void (*g_BootSceneStarted)(void);
int (*g_BootTestSave)(void);
int (*g_BootMovieSkipConfirm)(void);
void (*g_BootHostGraphicsOptions)(int, int, int);
void (*g_BootHostHdOptions)(int, const char *);

static uint8_t s_load_buffer[256 * 2048];

void Boot_InitGameState(void) { g_StrFileDirBuffer = s_load_buffer; }
// Only the display reset of the console layer's start: the host's scene calls
// draw through the GPU library, which needs it.
void Boot_InitSystem(void)
{
    ResetGraph(0);
    SetGraphDebug(0);
    SetDispMask(0);
}
void Boot_InitSubsystems(void)
{
    g_SceneDispatchToken = 0;
    g_GameStateBlock = 0;
}
void Boot_InitHostBindings(void) {}
void Boot_SyncShutdown(void) {}
int Scene_LoadSceneData(void) { return 0; }
void Scene_LoadFieldBg(void) {}
void Draw_InitDisplay(int title_result)
{
    // A new game starts in the first field room (M0001I).
    if (title_result == 1 || title_result == 3) g_SceneDispatchToken = (21u << 27) | (1u << 7) | (18u << 2);
}
int Boot_LoadOverlayTables(void) { return -1; }
int CdRom_LoadBootAudio(void) { return -1; }

int Boot_RunFrame(void)
{
    if (g_BootSceneStarted) g_BootSceneStarted();
    while (g_BootHostVBlankLimit != 0) {
        ++g_BootHostVBlankCount;
        if (g_BootHostVBlankCount >= g_BootHostVBlankLimit) {
            std::printf("{\"event\":\"frame_limit\",\"vblank\":%u,\"disc\":%u,\"token\":\"0x%08X\"}\n",
                        g_BootHostVBlankCount, g_GameState.disc, g_SceneDispatchToken);
            std::fflush(stdout);
            std::_Exit(0);
        }
    }
    std::fprintf(stderr, "The game runtime is not part of this build yet\n");
    return -1;
}
