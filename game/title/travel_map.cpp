// The travel-map scene: start-up, the frame loop with its order of steps and
// exits, the double-buffered frames and the exit that picks the next scene.
#include "game/title/travel_map.h"

#include "game/render/dialogue.h"
#include "game/render/geom_calls.h"
#include "game/render/text_encoding.h"
#include "game/runtime/boot.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/map_order.h"
#include "game/runtime/pad.h"
#include "game/runtime/scene_token.h"
#include "game/sound/orvo_queue.h"
#include "game/title/travel_map_camera.h"
#include "game/title/travel_map_frame.h"
#include "game/title/travel_map_layout.h"
#include "game/title/travel_map_locations.h"
#include "game/title/travel_map_nodes.h"
#include "game/title/travel_map_scene.h"
#include "game/title/travel_map_step.h"
#include "lumo/src/lumo/kernel.h"
#include "lumo/src/lumo/libgpu.h"
#include "lumo/src/lumo/libgte.h"

namespace
{
enum : uint32_t {
    SOFT_RESET_BUTTONS = 0xF000006, // L2, R2, L1, R1, Select, Start
    SCENE_SOUND = 2750,
    GAME_FLAG_ALT_TEXT = 1u << 30,
    NIGHT_BIT = 0x2000,
};

// Cuts the room_background work area into two packet areas, one behind the other, and empties the
// chosen one by putting its cursor back at the start. The GPU must be done with that frame's
// packets first.
void SetFrameArea(int k)
{
    TravelMapFrame &f = g_FxCommonFrames[k];
    uint8_t *area = g_GameState.work_areas.room_background;
    f.cursor = area + k * TRAVEL_PACKET_AREA;
    f.end = f.cursor + TRAVEL_PACKET_AREA;
    f.error = 0;
}

void Lighting(void)
{
    Matrix light{};
    // 4096 stands for 1.0. Only the first light is used, along (1, 1, 1), and only the first
    // column of the colour matrix is set, so that light is white. The fog range and far colour
    // below replace those of FxCommon_InitDisplay, so this must run after it.
    light.m[0][0] = light.m[0][1] = light.m[0][2] = 4096;
    SetLightMatrix(&light);
    Matrix colour{};
    colour.m[0][0] = colour.m[1][0] = colour.m[2][0] = 4096;
    SetColorMatrix(&colour);
    SetBackColor(64, 64, 64);
    SetFogNearFar(4096, 8192, 768);
    SetFarColor(255, 255, 255);
}

int StartPresets(void)
{
    // This branch does not return, so a start preset below can still override it: with preset 0
    // the playing flag goes back to 0.
    if (g_FxCommonAutoPlay == 1) {
        g_FxCommonMarkerFade = 0;
        g_FxCommonPlaying = 1;
        g_FxCommonPlayAdvance = 1;
        g_FxCommonPlayTicks = 1;
        g_FxCommonRoomVariant = int16_t(g_FxCommonAutoVariant);
    }
    if (g_FxCommonStartPreset == 0) {
        g_FxCommonRoomVariant = 7;
        g_FxCommonViewMode = TRAVEL_VIEW_INTRO;
        g_FxCommonMarkerFade = 0;
        g_FxCommonPlaying = 0;
        // Shift 0 makes a glide of a single step, and it replaces the one FxCommon_InitScene has
        // just started.
        FxCommon_StartCameraMove(7, 0, 0, 0);
        return 0;
    }
    if (g_FxCommonStartPreset == 7) {
        g_FxCommonRoomVariant = 9;
        g_FxCommonPlayFrame = 0;
        g_FxCommonMarkerFade = 0;
        g_FxCommonPlaying = 1;
        g_FxCommonPlayAdvance = 0;
        g_FxCommonPlayTicks = 1;
        g_FxCommonAutoPlay = 1;
        if (FxCommon_InitCameraPath(TRAVEL_PATH_START_EYE, 0) < 0) return -2;
    }
    return 0;
}

void SwitchFrame(void)
{
    // The buffer and g_ActiveDrawSlot must flip together. Both start at 0, and a missed flip would
    // pair one frame with the other one's slot.
    const int next = g_FxCommonActiveBuffer == &g_FxCommonFrames[0] ? 1 : 0;
    g_FxCommonActiveBuffer = &g_FxCommonFrames[next];
    g_ActiveDrawSlot ^= 1;
    ClearOTagR(g_FxCommonActiveBuffer->ot, TRAVEL_OT_ENTRIES);
    FxCommon_SelectBufferAllocation(next);
}

// One frame: 1 goes on, 0 ends the loop (soft reset), -2 a frame error.
int RunFrame(bool first, int *sound)
{
    Field_HandleStateTransition();
    // All six buttons must be down at once. Both flags are set so that the frame loop ends and
    // FxCommon_EndSequence is skipped.
    if ((g_FieldPadBits & SOFT_RESET_BUTTONS) == SOFT_RESET_BUTTONS) {
        VSync(0);
        SetDispMask(0);
        g_FxCommonResetRequested = 1;
        g_FxCommonExitRequested = 1;
        Boot_Shutdown();
    }
    FxCommon_StepEffects();
    TravelMapFrame *frame = g_FxCommonActiveBuffer;
    // The error flag is checked here and again after the drawing, so a frame with an error is not
    // sent to the GPU.
    if (frame->error) return -2;
    if (g_FxCommonResetRequested) return 1;
    // The matrices come first because the planes are built from g_FxCommonCameraMatrix.
    FxCommon_UpdateCameraMatrices();
    FxCommon_UpdateFrustumPlanes(&g_FxCommonCameraPosition);
    const int level = FxCommon_StepScreenFade(&g_FxCommonScreenFade);
    if (level >= 0) FxCommon_DrawFullScreenFade(level);
    // The table is drawn from its last entry down, so the quad put there comes before whatever
    // sits in lower entries. Each frame has its own quad, because a quad can be linked into only
    // one table at a time.
    if (g_FxCommonNight)
        AddPrim(&frame->ot[TRAVEL_OT_ENTRIES - 1],
                &g_FxCommonShadeQuads[frame == &g_FxCommonFrames[1]]);
    if (g_FxCommonMarkerFade != 0)
        g_FxCommonMarkerFade = FxCommon_DrawEffectMarkers(g_FxCommonMarkerFade);
    FxCommon_DrawSceneNodes();
    FxCommon_StepPathNodes();
    if (frame->error) return -2;
    // The first frame starts the sound; if that leaves a negative value, later frames have nothing
    // to pan and skip it.
    if (first) {
        *sound = FxCommon_SendTableCommand3d(SCENE_SOUND);
    } else if (!g_FxCommonDemoExiting && *sound >= 0 && g_FxCommonScene.flyer[0]) {
        const Matrix &a = g_FxCommonScene.flyer[0]->local;
        const Vector at{a.t[0], a.t[1], a.t[2], 0};
        FxCommon_Apply3dPan(*sound, &at);
    }
    if (g_FxCommonViewMode == TRAVEL_VIEW_INTRO ||
        (g_FxCommonPlaying == 1 && g_FxCommonPlayAdvance == 0))
        Menu_DrawTextboxEntries();
    VSync(1);
    // Waits for the previous frame's list before the environments change. frame->disp shows the
    // half which that list has drawn, while this frame is drawn into the other half.
    DrawSync(0);
    VSync(2);
    FxCommon_StepMotionBlend();
    ResetGraph(1);
    PutDrawEnv(&frame->draw);
    PutDispEnv(&frame->disp);
    DrawOTag(&frame->ot[TRAVEL_OT_ENTRIES - 1]);
    SwitchFrame();
    return 1;
}
} // namespace

void FxCommon_SelectBufferAllocation(int frame)
{
    SetFrameArea(frame ? 1 : 0);
}

void FxCommon_InitDisplay(void)
{
    SetDispMask(0);
    SetBackColor(128, 128, 128);
    SetFarColor(0, 0, 0);
    SetFogNearFar(6500, 11500, 768);
    SetGeomOffset(160, 120);
    // The centre (160, 120) and the distance 768 must agree with the corner points in
    // FxCommon_UpdateFrustumPlanes, or points are tested against a different view from the one
    // drawn.
    SetGeomScreen(768);
    for (int k = 0; k < 2; ++k) {
        TravelMapFrame &f = g_FxCommonFrames[k];
        f.ot = g_GameState.work_areas.ordering_tables[k];
        SetFrameArea(k);
        ClearOTagR(f.ot, TRAVEL_OT_ENTRIES);
        SetDefDrawEnv(&f.draw, 0, k ? 240 : 0, 320, 240);
        SetDefDispEnv(&f.disp, 0, k ? 0 : 240, 320, 240);
        // The draw environment does not fill its background, so both halves are cleared by hand
        // below.
        f.draw.isbg = 0;
        f.draw.r0 = f.draw.g0 = f.draw.b0 = 0;
    }
    Rect top{0, 0, 320, 240}, bottom{0, 240, 320, 240};
    ClearImage(&top, 0, 0, 0);
    ClearImage(&bottom, 0, 0, 0);
    DrawSync(0);
    SetDispMask(1);
    g_FxCommonActiveBuffer = &g_FxCommonFrames[0];
}

int FxCommon_SelectRoomVariant(void)
{
    FxCommon_ApplyStoryPresets(0xFFFFFFFFu); // clears the presets
    FxCommon_InitDisplay();
    g_FxCommonAltFogLayer = g_GameState.flags & GAME_FLAG_ALT_TEXT ? 1 : 0;
    Menu_SetEquipSlotIndex(int(g_FxCommonAltFogLayer));
    // FxCommon_EndSequence stores 999 in this variable on a normal exit. StartPresets may still
    // replace the destination chosen here.
    g_FxCommonRoomVariant =
        int16_t(FxCommon_EntryDestination(g_ScriptVariableBank[SCRIPT_VAR_INTERRUPTED_TOKEN]));
    FxCommon_ApplyStoryPresets(g_ScriptVariableBank[SCRIPT_VAR_STORY_STAGE]);
    g_FxCommonNight = (g_ScriptVariableBank[3] & NIGHT_BIT) ? 1 : 0;
    return FxCommon_LoadEffectSectors();
}

int FxCommon_InitScene(void)
{
    if (int rc = FxCommon_SelectRoomVariant(); rc < 0) return rc;
    g_FxCommonMarkerFade = 1;
    FxCommon_ResetStepState();
    g_FxCommonDrawTintedCopies = 1;
    g_FxCommonFlyerPathPosition = 0;
    g_FxCommonTailPathPosition = 0;
    g_FxCommonViewMode = TRAVEL_VIEW_MAP;
    g_FxCommonPlaying = 0;
    // The packs are loaded by now, and the path table has to be set before the camera move and the
    // anchors below, which sample it.
    g_FxCommonPathTable = TravelPack_Entry(g_FxCommonScenePack, TRAVEL_SCENE_PATHS);
    FxCommon_ResetCamera();
    FxCommon_InitNodePools();
    FxCommon_InitFadeQuads();
    Lighting();
    Render_UpdateFieldFontWords();
    const int text = g_FxCommonAltFogLayer ? TRAVEL_SCENE_TEXT_B : TRAVEL_SCENE_TEXT_A;
    const TravelSpan messages = TravelPack_Entry(g_FxCommonScenePack, text);
    Render_SetupFogLayer(const_cast<uint8_t *>(messages.data));
    // The text set has no size of its own: the page scan may read to the end
    // of the scene pack's bytes, and no further.
    g_TextboxMessageLimit = messages.data ? messages.data + messages.size : nullptr;
    FxCommon_FillLocations(g_ScriptVariableBank[3]);
    TravelSpan models = g_FxCommonModelPack;
    if (FxCommon_CreateSceneNodes(TravelPack_Entry(models, TRAVEL_MODEL_TABLE),
                                  TravelPack_Entry(models, TRAVEL_MODEL_POLY),
                                  g_FxCommonPathTable) < 0)
        return -3;
    // Shift 1 gives two steps from the cleared camera at the origin to the destination.
    FxCommon_StartCameraMove(g_FxCommonRoomVariant, 1, 1, 0);
    FxCommon_SetMotionAnchors(g_FxCommonRoomVariant);
    return StartPresets();
}

void FxCommon_EndSequence(void)
{
    g_ScriptVariableBank[SCRIPT_VAR_INTERRUPTED_TOKEN] = 999;
    int music_stopped = 1;
    g_SceneDispatchToken =
        FxCommon_NextSceneToken(g_ScriptVariableBank[SCRIPT_VAR_STORY_STAGE], g_FxCommonExitVariant,
                                g_ScriptVariableBank[3], &music_stopped);
    SetDispMask(0);
    ResetGraph(1);
    Rect all{0, 0, 320, 448};
    ClearImage(&all, 0, 0, 0);
    DrawSync(0);
    PutDispEnv(&g_RenderDispEnvArray[0]);
    if (music_stopped) Orvo_Cmd_C1_WithSlot(g_GameState.sound_bytes[0], 30, 0);
    Orvo_Cmd_A9(30, 0);
    for (int k = 0; k < 30; ++k)
        VSync(0);
    if (music_stopped) {
        g_GameState.sound_bytes[0] = g_GameState.sound_bytes[1] = 255;
        g_GameState.flags &= ~0x40u;
        Orvo_Cmd_F0();
    }
    Orvo_Cmd_F1();
    Render_ConsumeFontShuffleSeed();
}

int FxCommon_RunFrameLoop(void)
{
    g_ActiveDrawSlot = 0;
    g_FxCommonResetRequested = 0;
    // Each negative start-up code, -2 and -3 included, becomes -1 here.
    if (FxCommon_InitScene() < 0) return -1;
    FxCommon_SetOrvo3dVolumeRange(g_FxCommonViewMode != TRAVEL_VIEW_INTRO);
    // Seeds with the vblank count, so the flyer's random start depends on the time spent before
    // the map.
    Lumo_Srand(unsigned(VSync(-1)));
    g_FxCommonFlyerPathPosition =
        g_FxCommonViewMode == TRAVEL_VIEW_INTRO ? 120000 : Lumo_Rand() % 3000000;
    int sound = -1;
    for (bool first = true; !g_FxCommonExitRequested; first = false)
        if (RunFrame(first, &sound) < 0) return -2;
    // A soft reset picks no next scene, so the closing sequence is left out.
    if (!g_FxCommonResetRequested) FxCommon_EndSequence();
    return 0;
}
