// Boot and system start.
#include "game/runtime/boot.h"

#include "game/runtime/loading/archive.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/automation/automation.h"
#include "game/runtime/automation/diagnostics.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_state.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/loading/map_order.h"
#include "game/runtime/scripts/script_threads.h"
#include "game/runtime/view_record.h"
#include "game/runtime/pad.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/runtime/scene_token.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_setup.h"
#include "game/sound/sound_load.h"
#include "lumo/kernel.h"
#include "lumo/libgte.h"
#include "lumo/libspu.h"
#include "platform/sdl3_audio.h"

#include <cstring>
#include <initializer_list>
#include <vq/bytes_le.h>

// Brings the runtime up and down and loads its start-up data. Boot_InitSystem prepares display,
// sound and geometry, Boot_InitSubsystems resets the game's own state, and Draw_InitDisplay sets
// the work areas and draws until the fade holds. The loaders read archive entries into those work
// areas and report each failure as a negative code. The credits pointers refer into the loaded
// block itself, so they hold only while that memory is left alone.
const uint8_t *g_CreditsLines[CREDITS_LINES];
const uint8_t *g_CreditsImages[CREDITS_IMAGES];
const char *g_CreditsName;

namespace
{

// The credits block is an image of console memory loaded at this address.
constexpr uint32_t kCreditsBase = 0x80120D00;
// The text starts at offset 28 of the block, right after the 24-byte name at offset 4.
constexpr uint32_t kTextFirst = 0x80120D1C, kTextEnd = 0x80122FA4;

bool InText(uint32_t address)
{
    return address >= kTextFirst && address < kTextEnd;
}

// Uploads `count` TIM images at the byte offsets in the first words of `block`.
int UploadTimTable(const uint8_t *block, size_t size, int count)
{
    // The offset table itself must fit: 262 images need 1048 bytes.
    if (size < size_t(4) * count) return -1;
    for (int i = 0; i < count; ++i) {
        const uint32_t at = vq::ReadU32(block + 4 * i);
        // The offset is tested first so that `size - at` cannot wrap. Images before a bad one have
        // already been uploaded when this returns -1.
        if (at >= size || Asset_CheckTim(block + at, size - at) < 0) return -1;
        Asset_LoadTimImage(block + at);
    }
    return 0;
}

} // namespace

void Render_ResetScene(int width, int height)
{
    ResetGraph(0);
    SetGraphDebug(0);
    SetDispMask(0);
    Rect all = {0, 0, 1023, 512};
    ClearImage(&all, 0, 0, 1);
    // Each slot shows the half the other one draws. At height 224, slot 0 draws rows 0 to 223 and
    // shows 224 to 447; slot 1 does the reverse.
    SetDefDispEnv(&g_RenderDispEnvArray[0], 0, height, width, height);
    SetDefDispEnv(&g_RenderDispEnvArray[1], 0, 0, width, height);
    SetDefDrawEnv(&g_RenderDrawEnvArray[0], 0, 0, width, height);
    SetDefDrawEnv(&g_RenderDrawEnvArray[1], 0, height, width, height);
    for (int i = 0; i < 2; ++i) {
        g_RenderDispEnvArray[i].screen.y = 8;
        g_RenderDispEnvArray[i].screen.h = int16_t(height);
        DrawEnv &d = g_RenderDrawEnvArray[i];
        d.tpage = 0;
        d.dtd = 1;
        d.dfe = 0;
        // With the background flag set, applying the environment clears its area to the colour
        // below, black.
        d.isbg = 1;
        d.r0 = d.g0 = d.b0 = 0;
    }
    g_ActiveDrawSlot = 0;
    PutDispEnv(&g_RenderDispEnvArray[0]);
}

void Boot_InitSystem(void)
{
    // The capture is opened before the audio layer starts further down.
    if (g_BootHostActive && g_BootHostAudioPath) Boot_OpenHostAudioCapture(g_BootHostAudioPath);
    ResetCallback();
    // Must follow ResetCallback, which resets the installed callbacks.
    if (g_BootHostActive) VSyncCallbacks(0, Boot_PollHost);
    Render_ResetScene(320, 224);
    SpuInit();
    // Without an audio device the game runs silent (the audio layer says so).
    if (g_BootHostActive) Lumo_AudioInit();
    InitGeom();
    // The projection centre is the middle of the 320 by 224 screen.
    SetGeomOffset(160, 112);
    SetGeomScreen(240);
    g_GameAreas.MemCard_InitManager();
    Boot_ResetPadInput();
}

void Boot_SyncShutdown(void)
{
    Spu_InitHardware();
    Orvo_Cmd_F0();
    Orvo_Cmd_F1();
    Orvo_Cmd_98_9A_9C(0);
}

void Boot_InitSubsystems(void)
{
    g_SceneDispatchCur = g_SceneDispatchToken = 0;
    g_GameStateBlock = 0;
    g_FrameRngCounter = 0;
    g_ActiveDrawSlot = 0;
    Draw_InitGpuHwRegs();
    // A fixed number of flushes, not a wait on a condition.
    for (int i = 0; i < 2000; ++i)
        Draw_FlushPrimQueue();
    Boot_BuildRenderFlagTable();
    g_GameAreas.GameTime_InitCounters();
    VSyncCallback(nullptr);
    VSyncCallback(Boot_VsyncCallback);
    g_GameAreas.Menu_SetEquipSlotIndex(0);
    g_GameAreas.Save_InitSystem();
    g_GameAreas.Save_PostInitStub();
    g_GameAreas.CdRom_InitScreenState();
    Script_InitNodePool();
    Entity_ResetStateGlobals();
    Entity_ResetAllPools();
    Script_ClearSfxTable();
    Menu_ConsumeEquipSlotFlag();
    // Every task-program type runs under the one task class; the room
    // classes come and go with the rooms, this one stays.
    g_PmCmdHandlerArray[PM_TASK_CLASS] = g_GameAreas.g_FieldFxTaskClass;
    // The stock programs and classes stay for the whole run: room exits
    // clear only the room entries after them.
    g_GameAreas.StockFx_Install();
}

void Boot_Shutdown(void)
{
    Orvo_Cmd_D8(0);
    Orvo_Cmd_F0();
    Orvo_Cmd_F1();
    Spu_Shutdown();
    if (Menu_IsEquipSlotActive()) Menu_ResetEquipSlotState();
    // The current token has to be saved before the next line overwrites it with the title's.
    g_ScriptVariableBank[SCRIPT_VAR_INTERRUPTED_TOKEN] = g_SceneDispatchToken;
    g_SceneDispatchToken = TOKEN_TITLE;
    g_GameState.flags |= GAME_FLAG_RESTART;
}

int Draw_InitDisplay(int title_result)
{
    VSync(0);
    SetDispMask(0);
    PutDispEnv(&g_RenderDispEnvArray[0]);
    // 448 rows cover both 224-row buffers, so neither shows old pixels later.
    Rect screen = {0, 0, 320, 448};
    ClearImage(&screen, 0, 0, 1);
    DrawSync(0);
    // Has to precede the loop, which takes its ordering tables from the work areas.
    Boot_SetWorkAreas();
    g_GameAreas.Draw_InitBuffers();
    g_GameAreas.CdRom_SetSeekPos(2);
    // Draws at least one frame, then repeats until the low two bits of the fade mode equal
    // FADE_HOLD. The slot is read anew on each pass.
    do {
        ClearOTagR(g_GameState.work_areas.ordering_tables[g_ActiveDrawSlot], WORK_OT_ENTRIES);
        g_GameAreas.Render_SetCDDCSlot();
        Draw_RenderFrame();
    } while ((g_GameAreas.g_GeomScroll->fade_mode & 3u) != FADE_HOLD);
    g_GameState.loader_states[LOADER_ENTITY_TEXTURES] = 0;
    Menu_ConsumeEquipSlotFlag();
    // Results other than 1 and 3 leave the token as it is.
    if (title_result == 1) g_SceneDispatchToken = TOKEN_NEW_GAME;
    if (title_result == 3) g_SceneDispatchToken = TOKEN_AFTER_TITLE_3;
    return 0;
}

int Boot_LoadOverlayTables(void)
{
    const GameWorkAreas &w = g_GameState.work_areas;
    // Buffers and entry sizes are checked before the display is masked, so -8 returns with the
    // screen untouched.
    if (!w.travel_map || !w.interface_images || !w.scratch || !g_StrFileDirBuffer) return -8;
    // Bit 0x2000 of this script variable chooses between two image sets; 73 is used when it is
    // set.
    const int image_set = (g_ScriptVariableBank[3] & 0x2000) ? 73 : 74;
    for (int entry : {72, image_set, 75}) {
        const int sectors = Archive_EntrySectors(entry);
        if (sectors < 1 || sectors > 256) return -8;
    }
    VSync(0);
    SetDispMask(0);
    if (CdRom_ReadAssetSectors(1, 204, 0, w.scratch, 33, 1) < 0) return -1;
    long got = Archive_ReadEntry(72, w.travel_map, WORK_TRAVEL_MAP, 1);
    // A read result of -1 maps to -2 and other negatives to -3, a code shared with a bad image
    // table. The later entries follow the same pattern with -4 and -5, then -6 and -7.
    if (got < 0) return got == -1 ? -2 : -3;
    if (UploadTimTable(w.travel_map, size_t(got), 3) < 0) return -3;
    got = Archive_ReadEntry(image_set, w.interface_images, WORK_IMAGE_AREA, 1);
    if (got < 0) return got == -1 ? -4 : -5;
    if (UploadTimTable(w.interface_images, size_t(got), 262) < 0) return -5;
    // Lets the uploads finish before the next read begins.
    DrawSync(0);
    got = Archive_ReadEntry(75, g_StrFileDirBuffer, WORK_ROOM_PACK, 1);
    if (got < 0) return got == -1 ? -6 : -7;
    return 0;
}

// Validates the whole block into local arrays and publishes only at the end, so a -4 leaves the
// credits globals unchanged.
int Boot_PublishCreditsBlock(const uint8_t *block, uint32_t size)
{
    const uint8_t *lines[CREDITS_LINES];
    const uint8_t *images[CREDITS_IMAGES];
    // The size test runs first because it covers the fixed offsets read here and below; the last
    // word read, at 23340, ends at 23344.
    if (size < 23348 || !std::memchr(block + 4, 0, 24) || vq::ReadU32(block + 23340) != 16)
        return -4;
    uint32_t address = vq::ReadU32(block + 20360);
    for (int i = 0; i < CREDITS_LINES; ++i) {
        if (!InText(address)) return -4;
        // Turns a console address into a block offset: 0x80120D1C becomes 28.
        const uint8_t *text = block + (address - kCreditsBase);
        lines[i] = text;
        // The last line must be the 0xFF end mark, and no earlier line may start with it. Leaving
        // here also avoids reading an address past the last one.
        if (i == CREDITS_LINES - 1) {
            if (text[0] != 0xFF) return -4;
            break;
        }
        // The line's terminating zero must lie before the end of the text range.
        if (text[0] == 0xFF || !std::memchr(text, 0, size_t(kTextEnd - address))) return -4;
        address = vq::ReadU32(block + 20364 + 4 * i);
    }
    uint32_t previous = 0;
    for (int j = 0; j < CREDITS_IMAGES; ++j) {
        const uint32_t a = vq::ReadU32(block + 20132 + 4 * j);
        // Addresses may repeat but not go down. The subtracted constant is 8 below the base, so at
        // least 8 bytes must remain from the image's start to the block's end.
        if (a < 0x8012E86Cu || a < previous || a - 0x80120CF8u > size) return -4;
        images[j] = block + (a - kCreditsBase);
        previous = a;
    }
    std::memcpy(g_CreditsLines, lines, sizeof lines);
    std::memcpy(g_CreditsImages, images, sizeof images);
    g_CreditsName = reinterpret_cast<const char *>(block + 4);
    return 0;
}

int CdRom_LoadBootAudio(void)
{
    // Cleared before the read overwrites the area the old pointers may refer to; after a failure
    // they stay null.
    std::memset(g_CreditsLines, 0, sizeof g_CreditsLines);
    std::memset(g_CreditsImages, 0, sizeof g_CreditsImages);
    g_CreditsName = nullptr;
    uint8_t *area = g_GameState.work_areas.room_background;
    const int sectors = Archive_EntrySectors(71);
    if (!area || sectors < 1 || sectors > 512) return -3;
    GameState &g = g_GameState;
    g.music_id_1 = g.music_id_2 = -1;
    g.music_key_1 = g.music_key_2 = 255;
    // Clears bits 4 to 7 and keeps the other flags.
    g.flags &= ~0xF0u;
    Orvo_Cmd_F0();
    const long got = Archive_ReadEntry(71, area, WORK_ROOM_BACKGROUND, 1);
    if (got < 0) return got == -1 ? -1 : -2;
    return Boot_PublishCreditsBlock(area, uint32_t(got));
}

int Seq_GetElapsed(void)
{
    return g_GameState.video_state ? g_GameState.movie_frame : -1;
}

// Gives 0 without a video or before its first frame, otherwise 2 with the depth flip set and 1
// without.
int Draw_CheckDrawStatus(void)
{
    const GameState &g = g_GameState;
    if (!g.video_state || g.movie_frame <= 0) return 0;
    return g.video_depth_flip ? 2 : 1;
}

// Offsets count from the table's start, as in UploadTimTable: a word of 64 gives table + 64.
// Neither index nor offset is checked, so the caller must pass a valid entry.
const uint8_t *Draw_GetTimTableEntry(const uint8_t *table, int index)
{
    return table + vq::ReadU32(table + 4 * index);
}
