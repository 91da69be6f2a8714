/*
 * Advances the travel map by one game step. FxCommon_ResetStepState has to run before the first
 * step; after that FxCommon_StepEffects updates the exit countdown and preview counters, reads the
 * buttons, chooses the camera's source, and ends with the camera path, the text page and the
 * glides. The button handlers mostly set shared globals, which later parts of the same step or the
 * next step act on, so the order inside the step matters. A bad destination or link ends the step
 * early through Fail. The sound functions stand apart from this flow and borrow the scene's view
 * through SoundView.
 */
#include "game/title/travel_map_step.h"

#include "game/render/dialogue.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "game/title/travel_map_camera.h"
#include "game/title/travel_map_frame.h"
#include "game/title/travel_map_layout.h"
#include "game/title/travel_map_locations.h"
#include "game/title/travel_map_nodes.h"
#include "game/title/travel_map_scene.h"

// Set while the preview still moves forward. It clears at the last frame, while g_FxCommonPlaying
// stays set and the preview holds there.
uint8_t g_FxCommonPlayAdvance;
int32_t g_FxCommonPlayFrame;
// Steps since the preview began, counted from 1; they go on counting after the last frame and
// bring in the replay camera at 201.
int32_t g_FxCommonPlayTicks;
uint8_t g_FxCommonReplayCamera;
int32_t g_FxCommonCameraPathPosition;
// Set when the flyer view is reached through the tail view, in which case the marker fade of -1
// was already requested there.
uint16_t g_FxCommonTailViewEntered;
int32_t g_FxCommonPageChanged;
int32_t g_FxCommonPageOpen;
int32_t g_FxCommonPageId;
// Raised at the start of IntroStep, so the first intro step is frame 1 and a cue for frame 75
// fires on the 75th step.
int16_t g_FxCommonDemoFrame;
int32_t g_FxCommonDemoTicks;
int32_t g_FxCommonDemoExiting;
// Steps since the current intro page opened; each newly opened page sets it back to 0, which
// restarts the shade's fade.
int32_t g_FxCommonDemoResourceTicks;
uint8_t g_FxCommonDemoFadePhase;
uint8_t g_FxCommonDemoShade;
int32_t g_FxCommonIntroPage = -1;
uint16_t g_FxCommonExitRequested;
int16_t g_FxCommonExitCountdown;
int32_t g_FxCommonExitVariant;
uint16_t g_FxCommonScreenFade;
uint8_t g_FxCommonResetRequested;

namespace
{
enum { SOUND_CHOOSE = 1100, SOUND_BACK = 1101, PROJECTION = 768 };
const int16_t kNoNumbers[5] = {0, 0, 0, 0, 0};

// Intro pages by intro frame: 0 closes the page open, else opens that page.
struct IntroCue {
    int16_t frame;
    int8_t page;
};
// Each page stays open for 210 frames, for example 75 to 285, with 30 frames between one page and
// the next.
constexpr IntroCue kIntroCues[] = {{75, 11}, {285, 0},  {315, 12}, {525, 0}, {555, 13},
                                   {765, 0}, {795, 14}, {1005, 0}, {1035, 0}};

void Fail(void)
{
    g_FxCommonActiveBuffer->error = TRAVEL_ERROR_STATE;
}

void MenuSound(int id)
{
    // Silent once an exit is counting down, so a handler that wants its sound heard must call this
    // before StartExit.
    if (g_FxCommonExitCountdown != 0 || !g_GameState.common_sound_pack) return;
    Orvo_SendTableCommand(g_GameState.common_sound_pack, id, 0, 128, 127);
}

void StartExit(void)
{
    // The destination is copied at this moment, so the exit keeps it whatever
    // g_FxCommonRoomVariant becomes later. Calling this twice in one step is harmless because the
    // same values are written again.
    g_FxCommonScreenFade = 1;
    g_FxCommonExitCountdown = 16;
    g_FxCommonExitVariant = g_FxCommonRoomVariant;
}

void EndPreview(void)
{
    g_FxCommonPlaying = 0;
    g_FxCommonPlayAdvance = 0;
}

// Leaves g_FxCommonViewMode alone: both callers set it to the map view first.
void BackToMap(void)
{
    g_FxCommonMarkerFade = 1;
    g_FxCommonPlayAdvance = 0;
    FxCommon_StartCameraMove(g_FxCommonRoomVariant, 4, 5, 0);
    MenuSound(SOUND_BACK);
}

// Keeps the low 16 bits of each coordinate, so values must lie within -32768 to 32767; 40000 would
// come out as -25536.
SVector Short(const Vector &v)
{
    return {int16_t(v.vx), int16_t(v.vy), int16_t(v.vz), 0};
}

Vector Sample(int path, uint32_t position, const Vector &fallback)
{
    // Starts from the fallback, so a coordinate that FxCommon_SamplePath does not write keeps the
    // camera's present value. The sampled angles are dropped.
    Vector out = fallback;
    SVector angles{};
    FxCommon_SamplePath(position, path, g_FxCommonPathTable, &out, &angles);
    return out;
}

void LeaveForView(void)
{
    MenuSound(SOUND_CHOOSE);
    g_FxCommonDrawTintedCopies = 1;
    g_FxCommonPlayTicks = 0;
    EndPreview();
}

void EnterTailView(void)
{
    LeaveForView();
    g_FxCommonMarkerFade = -1;
    // The glide aims at a point 32 units further along the tail path than the current position,
    // raised by 100 on the y axis, while the target stays where the camera already looks.
    Vector t = Sample(TRAVEL_PATH_TAIL_1, uint32_t(g_FxCommonTailPathPosition + 32),
                      g_FxCommonCameraPosition);
    t.vy -= 100;
    SVector eye = Short(t), target = Short(g_FxCommonCameraTarget);
    FxCommon_SetMotionEndpoints(&eye, &target, 4, 5);
    g_FxCommonTailViewEntered = 1;
}

void EnterFlyerView(void)
{
    LeaveForView();
    g_FxCommonMarkerFade = int16_t(g_FxCommonTailViewEntered ? 0 : -1);
    const uint32_t at = uint32_t(g_FxCommonFlyerPathPosition + 256);
    // Path A supplies the target and path B the eye, the same pairing as flyer[0] and flyer[1]
    // once FxCommon_StepEffects follows the nodes directly.
    SVector a = Short(Sample(TRAVEL_PATH_FLYER_A, at, g_FxCommonCameraTarget));
    SVector b = Short(Sample(TRAVEL_PATH_FLYER_B, at, g_FxCommonCameraPosition));
    FxCommon_SetMotionEndpoints(&b, &a, 4, 5);
}

void SelectPressed(bool down_held)
{
    // Cycles 0, 1, 2, 0. Without Down held the tail view is skipped, so a press on the map goes 0
    // to 1 and then at once to 2; from the tail view the next press gives the flyer view either
    // way.
    g_FxCommonViewMode = uint16_t((g_FxCommonViewMode + 1) % 3);
    if (g_FxCommonViewMode == TRAVEL_VIEW_MAP) {
        BackToMap();
        return;
    }
    if (g_FxCommonViewMode == TRAVEL_VIEW_TAIL && !down_held) {
        g_FxCommonViewMode = TRAVEL_VIEW_FLYER;
        g_FxCommonTailViewEntered = 0;
    }
    if (g_FxCommonViewMode == TRAVEL_VIEW_TAIL)
        EnterTailView();
    else
        EnterFlyerView();
}

// Moves along the left or right links to the next available destination.
// Ten unavailable ones in a row keep the current destination.
bool ChangeDestination(bool right)
{
    const int start = g_FxCommonRoomVariant;
    const TravelMapLocation &here = g_FxCommonEffectSetup[start];
    int candidate = right ? here.right : here.left;
    // 255 means no neighbour on that side and is accepted only as the starting destination's own
    // link. Every link followed after it must be 0 to 9, or the false result makes the step fail.
    if (candidate == 255) return true;
    for (int k = 0; k < TRAVEL_DESTINATIONS; ++k) {
        if (candidate > 9) return false;
        const TravelMapLocation &loc = g_FxCommonEffectSetup[candidate];
        if (loc.available) {
            g_FxCommonRoomVariant = int16_t(candidate);
            g_FxCommonPageChanged = 1;
            // Replaces the 0 that MapInput stored just before the call, so the new destination
            // starts with its frame counter at the end of its preview.
            g_FxCommonPlayFrame = loc.play_length;
            FxCommon_StartCameraMove(candidate, 4, 5, 0);
            FxCommon_StartMotionBlend(candidate);
            return true;
        }
        candidate = right ? loc.right : loc.left;
    }
    g_FxCommonRoomVariant = int16_t(start);
    return true;
}

// Circle starts a preview, or leaves for the destination if one is already playing; Cross cancels
// the preview; Left and Right change the destination. Auto-play blocks all of these except Circle.
// False means a broken destination link.
bool MapInput(uint32_t pressed, bool auto_play)
{
    if (pressed & TRAVEL_BUTTON_CIRCLE) {
        if (g_FxCommonCameraPathRemaining == 1) StartExit();
        if (g_FxCommonPlaying) {
            MenuSound(SOUND_CHOOSE);
            StartExit();
        } else {
            MenuSound(SOUND_CHOOSE);
            g_FxCommonMarkerFade = -1;
            g_FxCommonPlaying = 1;
            g_FxCommonPlayAdvance = 1;
            g_FxCommonPlayFrame = 0;
            g_FxCommonPlayTicks = 1;
        }
        // Skips the preview for the one preset destination: whatever the press started above is
        // cancelled and the exit begins at once.
        if (g_FxCommonConfirmExit == 1 && g_FxCommonConfirmExitVariant == g_FxCommonRoomVariant) {
            g_FxCommonMarkerFade = -1;
            EndPreview();
            g_FxCommonPlayFrame = 0;
            g_FxCommonPlayTicks = 0;
            StartExit();
        }
    }
    // The countdown is tested again because Circle, handled above in this same step, may have just
    // started the exit.
    if ((pressed & TRAVEL_BUTTON_CROSS) && !auto_play && g_FxCommonExitCountdown == 0) {
        g_FxCommonDrawTintedCopies = 1;
        if (g_FxCommonPlaying) {
            MenuSound(SOUND_BACK);
            FxCommon_StartCameraMove(g_FxCommonRoomVariant, 4, 5, 0);
            g_FxCommonMarkerFade = 1;
            EndPreview();
        }
    }
    for (int side = 0; side < 2; ++side) {
        const uint32_t button = side ? TRAVEL_BUTTON_RIGHT : TRAVEL_BUTTON_LEFT;
        if (!(pressed & button) || auto_play) continue;
        if (g_FxCommonPlaying) g_FxCommonMarkerFade = 1;
        EndPreview();
        g_FxCommonPlayFrame = 0;
        g_FxCommonDrawTintedCopies = 1;
        if (!ChangeDestination(side == 1)) return false;
    }
    return true;
}

void IntroStep(void)
{
    ++g_FxCommonDemoFrame;
    const uint32_t at = uint32_t(g_FxCommonCameraPathPosition);
    g_FxCommonCameraPosition = Sample(TRAVEL_PATH_INTRO_EYE, at, g_FxCommonCameraPosition);
    g_FxCommonCameraTarget = Sample(TRAVEL_PATH_INTRO_TARGET, at, g_FxCommonCameraTarget);
    g_FxCommonCameraPathPosition += 16;
    for (const IntroCue &cue : kIntroCues) {
        if (cue.frame != g_FxCommonDemoFrame) continue;
        if (g_FxCommonIntroPage >= 0) Draw_CloseTextboxPage(g_FxCommonIntroPage);
        if (cue.page == 0) continue;
        Menu_SetHighlightColor(0, 128, 128, 128);
        Render_SetupColorTable(cue.page, 3, kNoNumbers);
        g_FxCommonIntroPage = cue.page;
        g_FxCommonDemoResourceTicks = 0;
    }
    // With t at 0 the shade restarts and climbs by 5 a step, reaching 120 at t = 23. It holds
    // until t = 186, then falls to 10 by t = 207, just before the page's closing cue at t = 210.
    const int32_t t = g_FxCommonDemoResourceTicks;
    if (t == 0) {
        g_FxCommonDemoFadePhase = 0;
        g_FxCommonDemoShade = 0;
    }
    if (t == 24) g_FxCommonDemoFadePhase = 1;
    if (t == 186) g_FxCommonDemoFadePhase = 2;
    ++g_FxCommonDemoResourceTicks;
    if (g_FxCommonDemoFadePhase == 0 && g_FxCommonDemoShade <= 119) g_FxCommonDemoShade += 5;
    if (g_FxCommonDemoFadePhase == 2 && g_FxCommonDemoShade > 10) g_FxCommonDemoShade -= 5;
    Menu_SetHighlightColor(0, g_FxCommonDemoShade, g_FxCommonDemoShade, g_FxCommonDemoShade);
    // Tested before the increment, so the exit starts on the 1201st step, whereas the test for
    // 1050 below follows the increment and fires on the 1050th.
    if (g_FxCommonDemoTicks == 1200) {
        StartExit();
        Orvo_Cmd_A9(300, 0);
        g_FxCommonDemoExiting = 1;
    }
    ++g_FxCommonDemoTicks;
    if (g_FxCommonDemoTicks == 1050) Orvo_Cmd_C1_WithSlot(g_GameState.sound_bytes[0], 220, 0);
}

void ReopenPage(void)
{
    // Runs after the buttons are read, so a destination chosen in this step shows its page in the
    // same step. In the intro view no page is set up here, as IntroStep opens its own.
    if (!g_FxCommonPageChanged) return;
    g_FxCommonPageChanged = 0;
    if (g_FxCommonPageOpen) Draw_CloseTextboxPage(g_FxCommonPageId);
    Menu_SetHighlightColor(0, 128, 128, 128);
    const int page = g_FxCommonEffectSetup[g_FxCommonRoomVariant].text_page;
    if (g_FxCommonViewMode != TRAVEL_VIEW_INTRO) Render_SetupColorTable(page, 3, kNoNumbers);
    g_FxCommonPageOpen = 1;
    g_FxCommonPageId = page;
}

// Loads the view into the GTE and points the positional-sound camera at it.
struct SoundView {
    Matrix *camera;
    int32_t *projection;
    // g_GeomScroll.projection points at this member while the object lives, so the object must not
    // be copied and the destructor has to put the old pointer back.
    int32_t distance = PROJECTION;
    SoundView()
    {
        PushMatrix();
        SetRotMatrix(&g_FxCommonViewMatrix);
        SetTransMatrix(&g_FxCommonViewMatrix);
        camera = g_GeomScroll.camera;
        projection = g_GeomScroll.projection;
        g_GeomScroll.camera = &g_FxCommonViewMatrix;
        g_GeomScroll.projection = &distance;
    }
    ~SoundView()
    {
        g_GeomScroll.camera = camera;
        g_GeomScroll.projection = projection;
        PopMatrix();
    }
};
} // namespace

// Does not touch the view mode, the selected destination or g_FxCommonPlaying; those need their
// starting values from elsewhere.
void FxCommon_ResetStepState(void)
{
    g_FxCommonPlayAdvance = 0;
    g_FxCommonPlayFrame = 0;
    g_FxCommonPlayTicks = 0;
    g_FxCommonReplayCamera = 0;
    g_FxCommonCameraPathPosition = 0;
    g_FxCommonTailViewEntered = 0;
    g_FxCommonPageChanged = 1; // the destination's page is opened on the first step
    g_FxCommonPageOpen = 0;
    g_FxCommonPageId = 0;
    g_FxCommonDemoFrame = 0;
    g_FxCommonDemoTicks = 0;
    g_FxCommonDemoExiting = 0;
    g_FxCommonDemoResourceTicks = 0;
    g_FxCommonDemoFadePhase = 0;
    g_FxCommonDemoShade = 0;
    g_FxCommonIntroPage = -1;
    g_FxCommonExitRequested = 0;
    g_FxCommonExitCountdown = 0;
    g_FxCommonExitVariant = 0;
    g_FxCommonScreenFade = 0xFFFF;
    g_FxCommonResetRequested = 0;
}

void FxCommon_StepEffects(void)
{
    const int dest = g_FxCommonRoomVariant;
    if (dest < 0 || dest > 9) return Fail();
    const TravelMapLocation &loc = g_FxCommonEffectSetup[dest];
    if (g_FxCommonExitCountdown != 0) {
        // Started at 16, the countdown reads 2 on the fifteenth step after StartExit; the request
        // is raised there, one step before it reaches 0.
        if (g_FxCommonExitCountdown == 2) g_FxCommonExitRequested = 1;
        --g_FxCommonExitCountdown;
    }
    if (g_FxCommonPlayAdvance) {
        // Path positions hold 256 units per frame, so frame 3 is 768. With a play_length of 3,
        // frames 0, 1 and 2 are shown, then the advance stops with the counter left at 2.
        FxCommon_StartCameraMove(dest, 0, 0, uint32_t(g_FxCommonPlayFrame) << 8);
        if (g_FxCommonPlayFrame >= loc.reflections_off) g_FxCommonDrawTintedCopies = 0;
        if (g_FxCommonPlayFrame < loc.play_length - 1)
            ++g_FxCommonPlayFrame;
        else
            g_FxCommonPlayAdvance = 0;
    }
    const bool auto_play = g_FxCommonAutoPlay == 1;
    // Once the preview has stopped advancing, the exit carries the camera on by one frame per
    // step, so it keeps moving during the countdown.
    if (g_FxCommonExitCountdown && !g_FxCommonPlayAdvance &&
        g_FxCommonViewMode != TRAVEL_VIEW_INTRO && !g_FxCommonReplayCamera && !auto_play) {
        ++g_FxCommonPlayFrame;
        FxCommon_StartCameraMove(dest, 0, 0, uint32_t(g_FxCommonPlayFrame) << 8);
    }
    if (g_FxCommonPlaying) {
        ++g_FxCommonPlayTicks;
        const bool on = g_FxCommonPlayTicks >= 201 && g_FxCommonCameraPathRemaining == 0;
        // Rewinds only on the step where the replay switches on; doing so on every step would pin
        // the camera to the path's start.
        if (on && !g_FxCommonReplayCamera) g_FxCommonCameraPathPosition = 0;
        g_FxCommonReplayCamera = on;
    } else {
        g_FxCommonReplayCamera = 0;
    }
    if (g_FxCommonViewMode != TRAVEL_VIEW_INTRO && g_FxCommonExitCountdown == 0 &&
        g_FieldPadBits != 0) {
        const uint32_t pressed = g_FieldPadPressed;
        if ((pressed & TRAVEL_BUTTON_SELECT) && !auto_play)
            SelectPressed((g_FieldPadBits & TRAVEL_BUTTON_DOWN) != 0);
        // From another view, Left or Right only returns to the map. The else keeps the same press
        // from also changing the destination.
        if ((pressed & (TRAVEL_BUTTON_LEFT | TRAVEL_BUTTON_RIGHT)) &&
            g_FxCommonViewMode != TRAVEL_VIEW_MAP) {
            g_FxCommonViewMode = TRAVEL_VIEW_MAP;
            BackToMap();
        } else if (g_FxCommonViewMode == TRAVEL_VIEW_MAP && g_FxCommonCameraPathRemaining <= 1) {
            if (!MapInput(pressed, auto_play)) return Fail();
        }
    }
    const TravelSceneNodes &s = g_FxCommonScene;
    // Following the nodes waits until both glides have run out, so it does not overwrite a camera
    // still gliding towards them.
    if (g_FxCommonCameraGlide[0].remaining == 0 && g_FxCommonCameraGlide[1].remaining == 0 &&
        s.flyer[0]) {
        const Matrix &a = s.flyer[0]->local;
        if (g_FxCommonViewMode == TRAVEL_VIEW_TAIL && s.tail[1]) {
            const Matrix &t = s.tail[1]->local;
            g_FxCommonCameraPosition = {t.t[0], t.t[1] - 300, t.t[2], 0};
            g_FxCommonCameraTarget = {a.t[0], a.t[1], a.t[2], 0};
        } else if (g_FxCommonViewMode == TRAVEL_VIEW_FLYER && s.flyer[1]) {
            const Matrix &b = s.flyer[1]->local;
            g_FxCommonCameraPosition = {b.t[0], b.t[1], b.t[2], 0};
            g_FxCommonCameraTarget = {a.t[0], a.t[1], a.t[2], 0};
        }
    }
    if (g_FxCommonReplayCamera) {
        // Looked up again, because the buttons may have changed the destination since loc was
        // taken.
        const TravelMapLocation &here = g_FxCommonEffectSetup[g_FxCommonRoomVariant];
        const uint32_t at = uint32_t(g_FxCommonCameraPathPosition);
        g_FxCommonCameraPosition = Sample(here.replay_eye_path, at, g_FxCommonCameraPosition);
        g_FxCommonCameraTarget = Sample(here.replay_target_path, at, g_FxCommonCameraTarget);
        g_FxCommonCameraPathPosition += 128;
    }
    if (g_FxCommonViewMode == TRAVEL_VIEW_INTRO) IntroStep();
    if (FxCommon_StepCameraPath() < 0) return Fail();
    ReopenPage();
    FxCommon_StepCameraGlides();
}

void FxCommon_SetOrvo3dVolumeRange(int normal)
{
    g_GameState.pan_min_volume = 16;
    // Without `normal` the maximum equals the minimum of 16, which leaves no range between them.
    g_GameState.pan_max_volume = uint8_t(normal ? 64 : 16);
    g_GameState.pan_near = 0;
    g_GameState.pan_far = 4095;
}

int FxCommon_SendTableCommand3d(int id)
{
    TravelSpan sounds = TravelPack_Entry(g_FxCommonScenePack, TRAVEL_SCENE_SOUNDS);
    if (!sounds.data) return -1;
    // The table lies in the scene pack, not in a pack the sound lookup knows
    // the size of: look the entry up within the bytes read.
    const uint8_t *entry = Asset_FindSoundEntry(sounds.data, sounds.size, id);
    if (!entry) return -1;
    // Built only after the table and the entry are found, so the early returns leave the GTE
    // matrices and the sound camera untouched.
    SoundView view;
    return Orvo_Cmd_24(entry, 0, 128, 1);
}

// `handle` must be a valid one: the -1 that FxCommon_SendTableCommand3d returns for a missing
// entry would become 0xFFFFFFFF in the casts. The position is cut to 16 bits per axis.
void FxCommon_Apply3dPan(int handle, const Vector *position)
{
    SoundView view;
    const int16_t point[3] = {int16_t(position->vx), int16_t(position->vy), int16_t(position->vz)};
    int pan = 128, volume = 0;
    Orvo_Calc3DPan(point, &pan, &volume);
    Orvo_Cmd_A0(uint32_t(handle), 0, uint32_t(volume));
    Orvo_Cmd_A2(uint32_t(handle), 0, uint32_t(pan));
}
