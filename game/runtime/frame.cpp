// The scene start, the frame loop and the end of the frame.
#include "game/runtime/frame.h"

#include "game/runtime/automation/automation.h"
#include "game/runtime/boot.h"
#include "game/runtime/game_state.h"
#include "game/runtime/automation/ot_dump.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/loading/player_model.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/runtime/scripts/script_game_ops.h"
#include "game/runtime/scripts/script_threads.h"
#include "game/runtime/view_record.h"
#include "game/runtime/pad.h"
#include "game/runtime/loading/scene_load.h"
#include "game/runtime/scene_token.h"
#include "game/sound/orvo_queue.h"
#include "lumo/kernel.h"
#include "lumo/libgte.h"
#include "lumo/lumo_gte.h"
#include "lumo/pgxp.h"
#include "mods/host/lifecycle/vq_hook.h"

// Loads a scene, runs its frames until the scene changes, and tears it down. Boot_RunFrame calls
// Draw_InitPipeline once, then loops while g_SceneDispatchCur equals g_SceneDispatchToken: input
// and pause first, then the updates, Draw_RenderFrame and Boot_FinishFrame. The two environment
// arrays are indexed by g_ActiveDrawSlot, which Draw_RenderFrame flips after submitting a picture.
// Pausing, movies and scene changes are passed between the steps as bits in g_GameStateBlock and
// g_GameState.flags. The random generator used by Draw_PackPrimColor also lives here and must be
// seeded before use.
DispEnv g_RenderDispEnvArray[2];
DrawEnv g_RenderDrawEnvArray[2];
RenderLightingBlock g_RenderLightingBlock;

namespace
{

// Field random generator: 17 words, lead and lag index.
constexpr uint32_t kSeed[17] = {24, 1597, 987, 610, 377, 233, 144, 89, 55,
                                34, 21,   13,  8,   5,   3,   2,   1};
uint32_t s_rng[17];
int s_rng_lead, s_rng_lag;

// Raw Start bit of the previous frame (0xFFFF right after a skip was offered).
uint16_t s_movie_start_edge;

// Both non-zero results of the query, 1 and 2, count as a movie frame.
bool InMovieFrame(void)
{
    return Draw_CheckDrawStatus() != 0;
}

// Takes effect while g_GlobalFrameCounter is 0, which Draw_InitPipeline sets and the end of a loop
// pass raises. The same function sets FADE_SCENE_START, and all three targets must still be 255.
void FirstFrameFade(void)
{
    // The scene started behind the black hold of the title's fade and nothing
    // has started another fade: fade the picture in.
    const GeomScrollState &v = *g_GameAreas.g_GeomScroll;
    if (g_GlobalFrameCounter == 0 && v.fade_target[0] == 255 && v.fade_target[1] == 255 &&
        v.fade_target[2] == 255 && (v.fade_mode & FADE_SCENE_START))
        g_GameAreas.Render_SetFadeColour(15);
}

// Offers to skip the in-game movie when Start is pressed. Returns 1 when a
// skip was chosen.
int OfferMovieSkip(void)
{
    const uint8_t *packet = g_PadPackets[0];
    // Buttons are active low, hence the inversion; bit 3 is Start. A non-zero first byte means no
    // valid packet, and Start then counts as released.
    const uint16_t start = packet[0] == 0 ? uint16_t(~(packet[2] | packet[3] << 8) & 0x8) : 0;
    int skip = 0;
    // The edge must be 0, so Start has to go down during the movie; a press held from before it
    // does not trigger the offer.
    if (start && s_movie_start_edge == 0 && !(g_GameStateBlock & STATE_PAUSED) &&
        !(g_GameState.flags & GAME_FLAG_RESTART) && g_GameState.video_state >= 2 &&
        InMovieFrame()) {
        skip = g_BootMovieSkipConfirm ? (g_BootMovieSkipConfirm() != 0) : 1;
        // PauseToggle runs next and reads this word, so clearing it keeps the same Start press
        // from also pausing the game.
        g_FieldPadPressed = 0;
        s_movie_start_edge = 0xFFFF;
        return skip;
    }
    // After an offer the same press is not seen again until Start is let go.
    if (s_movie_start_edge != 0xFFFF || !start) s_movie_start_edge = start;
    return 0;
}

void PauseToggle(void)
{
    if ((g_GameState.flags & GAME_FLAG_DIALOGUE_HOLD) || g_GlobalFrameCounter == 0) return;
    if (!(g_FieldPadPressed & GAME_BUTTON_START) || (g_FieldPadLastFrame & 0xB0002380u)) return;
    // The event bit is chosen from the state after the flip: going from running to paused raises
    // STATE_PAUSE_EVENT, and the way back raises STATE_UNPAUSE_EVENT.
    g_GameStateBlock ^= STATE_PAUSED;
    g_GameStateBlock |= (g_GameStateBlock & STATE_PAUSED) ? STATE_PAUSE_EVENT : STATE_UNPAUSE_EVENT;
}

// The drawing of a frame with an in-game movie: shows the movie frame, or
// stops the movie and gives the display back; false when the loop goes
// straight to its test.
bool MovieFrame(int skip)
{
    const int has_frame = g_GameAreas.MenuCardFirst_StepVideo();
    if (has_frame && !skip) {
        Draw_RenderFrame();
        FirstFrameFade();
        return true;
    }
    // The movie and its music are stopped here only for a chosen skip with a frame still present;
    // the display reset below also serves a movie that has run out of frames.
    if (skip && has_frame) {
        g_GameAreas.MenuCardFirst_StopVideo();
        Script_StopMovieMusic();
    }
    g_GameAreas.MenuCardFirst_ResetDisplayState();
    g_GameAreas.Draw_ClearOnFlag();
    return false;
}

void Teardown(void)
{
    GameState &g = g_GameState;
    // Read before the flags are cleared below, since the answer is needed again at the end.
    const bool movie_mode = (g.flags & GAME_FLAG_MOVIE_MODE) != 0;
    if (movie_mode) {
        Rect screen = {0, 0, 320, 448};
        ClearImage(&screen, 0, 0, 1);
    }
    // Waits for the GPU, including the clear above, before the table entries are unloaded.
    DrawSync(0);
    Orvo_Cmd_F1();
    g_GameAreas.Render_Noop();
    Asset_UnloadTableEntries();
    // STATE_BETWEEN_SCENES and GAME_FLAG_NEW_SCENE stay set until the next Draw_InitPipeline
    // succeeds.
    g_GameStateBlock = (g_GameStateBlock & ~0x3800u) | STATE_BETWEEN_SCENES;
    g.flags &= ~uint32_t(GAME_FLAG_LEAVE_AT_ONCE);
    if (movie_mode) g.flags &= ~uint32_t(GAME_FLAG_MOVIE_MODE | GAME_FLAG_DIALOGUE_HOLD);
    g.flags |= GAME_FLAG_NEW_SCENE;
}

} // namespace

// Seeds the random generator. Without it the table and both indices are zero, and each draw would
// return 0.
void Draw_InitGpuHwRegs(void)
{
    for (int i = 0; i < 17; ++i)
        s_rng[i] = kSeed[i];
    s_rng_lead = 16;
    s_rng_lag = 4;
}

// Additive lagged generator: the sum of two entries replaces the lead entry, then both indices
// step down and wrap from 0 to 16. The first draw after seeding is 1 + 377 = 378, stored at index
// 16; the next is 2 + 610 = 612. Overflow wraps at 32 bits.
uint32_t Draw_FlushPrimQueue(void)
{
    const uint32_t value = s_rng[s_rng_lead] + s_rng[s_rng_lag];
    s_rng[s_rng_lead] = value;
    s_rng_lead = s_rng_lead == 0 ? 16 : s_rng_lead - 1;
    s_rng_lag = s_rng_lag == 0 ? 16 : s_rng_lag - 1;
    return value;
}

// Scales the low 16 random bits onto the range, excluding hi when hi is above lo: for 10 and 20,
// 0x8000 gives 15 and 0xFFFF gives 19. The 64-bit product avoids overflow.
int Draw_PackPrimColor(int lo, int hi)
{
    const int64_t r = Draw_FlushPrimQueue() & 0xFFFF;
    return int(lo + ((r * (int64_t(hi) - lo)) >> 16));
}

// Discards one random number per call, so the values other callers get also depend on how often
// this runs.
void Boot_VsyncCallback(void)
{
    Draw_FlushPrimQueue();
    g_GameAreas.Scene_TickTimers();
}

// Writes the GTE background colour, scaled so that 255 becomes 4080, just under 4096 for 1.0. It
// also clears the direction matrix, so directions must be set after this call.
void Boot_SetBackColor(RenderLightingBlock *block, int r, int g, int b)
{
    Lumo_GteCtrlWrite(13, r * 16);
    Lumo_GteCtrlWrite(14, g * 16);
    Lumo_GteCtrlWrite(15, b * 16);
    for (auto &row : block->direction)
        for (int16_t &v : row)
            v = 0;
}

// A light fills one column of the colour matrix, with red, green and blue as rows. The whole
// matrix is sent again each time, so the other two lights keep their values. An index outside 0 to
// 2 is ignored.
void Boot_SetLightColor(RenderLightingBlock *block, int light, int r, int g, int b)
{
    if (light < 0 || light > 2) return;
    const int rgb[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        block->colour[i][light] = int16_t(rgb[i] * 16);
        block->rgb[light][i] = uint8_t(rgb[i]);
    }
    // Light colour matrix: five words of packed s16 (registers 16-20).
    const int16_t *m = &block->colour[0][0];
    for (int w = 0; w < 5; ++w) {
        // The ninth element has no partner, so the last word carries zero in its upper half.
        const uint32_t lo = uint16_t(m[2 * w]), hi = w < 4 ? uint16_t(m[2 * w + 1]) : 0;
        Lumo_GteCtrlWrite(16 + w, int32_t(lo | hi << 16));
    }
}

// Both slots get the same offset, otherwise the picture would jump at each flip. Values outside 0
// to 15 change nothing.
void Draw_SetBaseY(int y)
{
    if (y < 0 || y > 15) return;
    g_RenderDispEnvArray[0].screen.y = int16_t(y);
    g_RenderDispEnvArray[1].screen.y = int16_t(y);
    g_GameState.draw_base_y = uint8_t(y);
}

// Returns 0, or the negative result of the load that failed. After a failure the display is not
// switched on here and STATE_BETWEEN_SCENES is not cleared.
int Draw_InitPipeline(void)
{
    GameState &g = g_GameState;
    Orvo_LoadVoiceBankAlt();
    int rc = Scene_LoadRoom(g_SceneDispatchToken);
    if (rc < 0) return rc;
    rc = Scene_StreamTexturePage();
    if (rc < 0) return rc;
    g_EntitySerialCounter = 1;
    g_ScriptNodeSeqCounter = 1;
    Entity_InitFreePool();
    Script_InitNodeFreeList();
    RenderLightingBlock *light = &g_RenderLightingBlock;
    Boot_SetBackColor(light, 40, 40, 40);
    // Boot_SetBackColor has just zeroed this matrix; the diagonal gives each light one axis.
    for (int i = 0; i < 3; ++i)
        light->direction[i][i] = 32767;
    Boot_SetLightColor(light, 0, 255, 255, 255);
    Boot_SetLightColor(light, 1, 128, 128, 128);
    Boot_SetLightColor(light, 2, 96, 96, 96);
    g_GameAreas.Render_PrepareFrame();
    GeomScrollState &view = *g_GameAreas.g_GeomScroll;
    // A missing or zero projection distance falls back to 240.
    SetGeomScreen(view.projection && *view.projection ? *view.projection : 240);
    view.fade_mode |= FADE_SCENE_START;
    CdRom_DetectDiscChange();
    // A result of 1 means more work remains, so the call is repeated; a negative one ends the
    // scene start.
    while ((rc = Scene_LoadEntityTexture()) == 1) {
    }
    if (rc < 0) return rc;
    Scene_SetStoryDay(g.current_story_day);
    while ((rc = Scene_LoadEntityTextures()) == 1) {
    }
    if (rc < 0) return rc;
    Entity_RelocateSceneData();
    g_GameAreas.Render_SetupFogLayer(g.message_blocks[(g.flags & GAME_FLAG_ALT_MESSAGES) ? 1 : 0]);
    Script_DrawSyncAndFlush();
    g_GameAreas.FieldFx_ClearScriptSprites();
    g_GlobalFrameCounter = 0;
    DrawSync(0);
    SetDispMask(1);
    g_GameStateBlock &= ~uint32_t(STATE_BETWEEN_SCENES);
    g_FieldMoveLock &= ~0xCu;
    g.flags &= ~uint32_t(GAME_FLAG_NEW_SCENE | GAME_FLAG_LIMITED_INPUT);
    return 0;
}

// Returns 0 after a finished scene, or a negative load error, in which case Teardown is not run.
int Boot_RunFrame(void)
{
    GameState &g = g_GameState;
    const int rc = Draw_InitPipeline();
    if (rc < 0) return rc;
    if (g_SceneDispatchCur == g_SceneDispatchToken) {
        vq_hook_dispatch(VQ_HOOK_SCENE_START, nullptr);
        if (g_BootSceneStarted) g_BootSceneStarted();
    }
    while (g_SceneDispatchCur == g_SceneDispatchToken) {
        Lumo_PgxpNextFrame();
        g_DrawPacketOffset = 0;
        g.sound_bytes[1] = 0;
        Field_HandleStateTransition();
        vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
        // Tried again each frame from the chosen vblank on until the save reports success, then
        // switched off by the zero.
        if (g_BootHostSaveAt != 0 && g_BootHostVBlankCount >= g_BootHostSaveAt && g_BootTestSave &&
            g_BootTestSave() != 0)
            g_BootHostSaveAt = 0;
        // Pause events last for one pass: cleared here, raised by PauseToggle and consumed by
        // Boot_FinishFrame.
        g_GameStateBlock &= ~uint32_t(STATE_PAUSE_EVENT | STATE_UNPAUSE_EVENT);
        const int skip = OfferMovieSkip();
        PauseToggle();
        bool drawn_or_paused = true;
        if (g_GameStateBlock & STATE_PAUSED) {
            VSync(2);
        } else {
            // The table must be emptied before the updates and drawing calls below link primitives
            // into it.
            if (!(g.flags & GAME_FLAG_MOVIE_MODE))
                ClearOTagR(g.work_areas.ordering_tables[g_ActiveDrawSlot], WORK_OT_ENTRIES);
            ++g_FrameRngCounter;
            Scene_UpdateEntityList();
            Entity_FrameUpdate();
            if (!(g.flags & GAME_FLAG_RESTART)) {
                if (!InMovieFrame()) {
                    if (!(g.flags & GAME_FLAG_MOVIE_MODE)) {
                        g_GameAreas.Render_Update();
                        g_GameAreas.Menu_DrawTextboxEntries();
                        g_GameAreas.Render_SetGteScreenOffset();
                        g_GameAreas.FieldFx_UpdateScriptSprites();
                        g_GameAreas.Render_ResetGteScreenOffset();
                        g_GameAreas.Render_SetCDDCSlot();
                    }
                    Draw_RenderFrame();
                    FirstFrameFade();
                } else {
                    drawn_or_paused = MovieFrame(skip);
                }
            }
        }
        // After a movie ends or is skipped, this pass avoids the soft reset test, Boot_FinishFrame
        // and the frame count.
        if (!drawn_or_paused) continue;
        // Soft reset: L2, R2, L1, R1, Select and Start held, outside disc reads and movies.
        if (!(g.flags & (GAME_FLAG_DISC_READ_DONE | GAME_FLAG_MOVIE_MODE)) &&
            (g_FieldPadBits & 0x0F000006u) == 0x0F000006u)
            Boot_Shutdown();
        if (!(g.flags & GAME_FLAG_RESTART)) Boot_FinishFrame();
        // Also advances while paused, unlike g_FrameRngCounter.
        ++g_GlobalFrameCounter;
        // Lets a scene end even though both tokens still match.
        if ((g_GameStateBlock & STATE_SCENE_CHANGE) && (g.flags & GAME_FLAG_LEAVE_AT_ONCE)) break;
    }
    Teardown();
    return 0;
}

// Waits for earlier drawing and the vblank pace, switches the display environment, then submits
// the slot's ordering table. Movie frames get a draw environment without a table.
void Draw_RenderFrame(void)
{
    GameState &g = g_GameState;
    const int slot = g_ActiveDrawSlot;
    DrawSync(0);
    g_GameAreas.Menu_DrawSaveBg();
    vq_hook_dispatch(VQ_HOOK_FRAME_DRAWN, nullptr);
    const bool movie_mode = (g.flags & GAME_FLAG_MOVIE_MODE) != 0;
    if (movie_mode) {
        VSync(4);
        if (Seq_GetElapsed() >= 3) SetDispMask(1);
    } else {
        VSync(2);
    }
    ResetGraph(1);
    PutDispEnv(&g_RenderDispEnvArray[slot]);
    if (!movie_mode && !InMovieFrame()) {
        PrimTag *table = g.work_areas.ordering_tables[slot];
        g_GameAreas.Render_LinkFieldSubpixel(slot, table);
        g_GameAreas.Render_CommitWidescreenPicture(slot, g_RenderDrawEnvArray[slot].clip.y);
        const int drawn = *g_GameAreas.g_TextboxDrawnThisFrame;
        *g_GameAreas.g_TextboxDrawnThisFrame = 0;
        g_GameAreas.Render_CentreWidescreenOverlay(slot, table,
                                                   drawn                                  ? 2
                                                   : *g_GameAreas.g_MenuWidgetCurrentNode ? 1
                                                                                          : 0);
        // ClearOTagR links the table backwards, so drawing starts at its last entry.
        DrawOTagEnv(&table[WORK_OT_ENTRIES - 1], &g_RenderDrawEnvArray[slot]);
        Boot_NoteFrameDrawn(slot, g_DrawPacketOffset);
    } else {
        PutDrawEnv(&g_RenderDrawEnvArray[slot]);
        g_GameAreas.Render_CommitWidescreenPicture(slot, -1);
    }
    // From here on, Boot_FinishFrame and the next pass see the other slot.
    g_ActiveDrawSlot = 1 - g_ActiveDrawSlot;
}

void Boot_FinishFrame(void)
{
    GameState &g = g_GameState;
    if (!(g.flags & GAME_FLAG_MOVIE_MODE) && (g_GameStateBlock & STATE_PAUSE_EVENT)) {
        DrawEnv &env = g_RenderDrawEnvArray[g_ActiveDrawSlot];
        const DrawEnv kept = env;
        // Drawing into the displayed area is allowed and the background clear is off, so the
        // overlay lands on the picture already there. The kept environment is put back afterwards.
        env.dfe = 1;
        env.isbg = 0;
        PutDrawEnv(&env);
        DrawPrim(&g.pause_overlay.mode);
        DrawPrim(&g.pause_overlay.tile);
        env = kept;
        PutDrawEnv(&env);
        Orvo_Cmd_99_9B_9D(0);
    }
    if (g_GameStateBlock & STATE_UNPAUSE_EVENT) Orvo_Cmd_98_9A_9C(0);
}
