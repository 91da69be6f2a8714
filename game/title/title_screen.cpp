// The title scene: the logo once, the intro movie on disc 1, the composed
// title picture with its menu rows, the load dialog and the attract cycle.
#include "game/title/title_screen.h"

#include "game/gameplay/game_time.h"
#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/saves/save.h"
#include "game/gameplay/saves/save_dialogs.h"
#include "game/render/draw2d.h"
#include "game/runtime/automation/automation.h"
#include "game/runtime/frame.h"
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/title/movie_player.h"
#include "game/title/title_images.h"
#include "lumo/src/lumo/kernel.h"
#include "lumo/src/lumo/libgpu.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "platform/lumo_video.h"

#include <cstdio>
#include <cstring>

int32_t g_MemcardScreenTimer;
uint32_t g_MemcardPrevPad;
uint8_t g_LogoFadePlayed;
// These two arrays hold the caller's display and draw environments while the title runs.
// MenuCard_RunListScreen fills them on entry and copies them back before it returns.
DispEnv g_MemcardListSavedDispEnv[2];
DrawEnv g_MemcardListSavedDrawEnv[2];

namespace
{

enum : uint32_t {
    PAD_CIRCLE = 0x20,
    PAD_START = 0x800,
    PAD_UP = 0x1000,
    PAD_DOWN = 0x4000,
};
enum { TIMEOUT = 1000, CHOSEN = 1001, ROW_CLEAR_DATA = 140, ROW_NEW_GAME = 160 };

// The title frame's increment of the timer: 1 in disc 1 mode, else 0.
int32_t TimerStep()
{
    // With bit 0 of the disc value clear the timer stands still, so the title does not time out.
    return g_GameState.disc & 1;
}

void ClearVram(int16_t x, int16_t y, int16_t w, int16_t h)
{
    Rect r{x, y, w, h};
    ClearImage(&r, 0, 0, 0);
}

void TwoVSyncs()
{
    VSync(0);
    VSync(0);
}

// The 24-bit screens are 480 VRAM columns wide (320 pixels of 3 bytes are 480 halfwords), so they
// cover columns 320 to 479. The block there waits at x 704 while the title runs and must be parked
// before the screens are cleared.
void ParkBlock(bool park)
{
    Rect r{int16_t(park ? 320 : 704), 0, 160, 256};
    MoveImage(&r, park ? 704 : 320, 0);
}

void SetUpScreens(bool background_off)
{
    for (int i = 0; i < 2; ++i) {
        TitleScreenBuffer *s = g_MemcardScreenBuffers[i];
        SetDefDrawEnv(&s->draw, 0, i == 0 ? 0 : 240, 320, 240);
        SetDefDispEnv(&s->disp, 0, i == 0 ? 240 : 0, 320, 240);
        s->disp.screen.y = 0;
        s->disp.screen.h = 240;
        s->disp.isrgb24 = 1;
        if (background_off) s->draw.isbg = 0;
        s->upload.w = 0;
        s->previous.w = 0;
    }
}

void SwitchScreen()
{
    MenuCard_SelectScreen(g_MemcardScreenPage ^ 1);
}

void AfterMovie()
{
    SetUpScreens(true);
    g_ActiveDrawSlot = g_MemcardScreenPage;
    ClearVram(0, 0, 480, 20);
    ClearVram(0, 224, 480, 16);
    ClearVram(0, 240, 480, 20);
    ClearVram(0, 464, 480, 16);
    SwitchScreen();
    MenuCard_PresentScreen(0);
}

void ReportInput(uint32_t pad)
{
    std::printf("{\"event\":\"title_input\",\"vblank\":%u,\"pad\":%u,\"timer\":%d,\"nodes\":[",
                g_BootHostVBlankCount, pad, g_MemcardScreenTimer);
    const char *prefix = "";
    for (const TitleImageNode *n = g_MemcardActiveNodeHead; n; n = n->next, prefix = ",")
        std::printf("%s{\"kind\":%d,\"y\":%d,\"intensity\":%d,\"target\":%d,\"step\":%d}", prefix,
                    n->kind, n->y, n->intensity, n->target, n->step);
    std::printf("]}\n");
    std::fflush(stdout);
}

// The card part of the input step, once image 5 has settled.
void FollowCards(TitleImageNode *bottom, TitleImageNode *cursor)
{
    TitleImageNode *load_row = MenuCard_FindActiveNode(4);
    TitleImageNode *clear_row = MenuCard_FindActiveNode(6);
    // Without a card the bottom row slides up one line per call from 200 to 180, and a cursor at
    // or below it rides along: with both at 200, the first call leaves both at 199. Each step
    // restarts the timer, so the slide cannot run into the timeout.
    if (!MemCard_IsPortPresent(0) && !MemCard_IsPortPresent(1)) {
        if (bottom->y > 180) {
            const int old = bottom->y--;
            if (cursor && cursor->y >= old) cursor->y = int16_t(old - 1);
            if (load_row) load_row->target = -16;
            g_MemcardScreenTimer = 0;
        }
    } else {
        // With a card the bottom row goes back down to 200 and frees y 180 for the load row; the
        // cursor keeps its own y here.
        if (bottom->y < 200) {
            ++bottom->y;
            if (load_row) load_row->target = 16;
            g_MemcardScreenTimer = 0;
        }
        // The clear-data row rolls in once the bottom row has made room.
        if (bottom->y == 200 && MemCard_HasAnyPresentFile() && clear_row &&
            clear_row->target == 0) {
            clear_row->update = MenuCard_UpdateFadeDisplay;
            clear_row->draw = MenuCard_BlendRotatedImage;
            clear_row->target = 20;
            clear_row->step = 1;
        }
    }
    if (!MemCard_HasAnyPresentFile() && clear_row) {
        if (clear_row->target == 84) clear_row->update = MenuCard_DecreaseFade;
        // While the row still shows, it fades out, and the cursor must leave y 140 because
        // MoveCursor accepts that row only at full intensity.
        if (clear_row->intensity != 0) {
            clear_row->step = -1;
            if (cursor && cursor->y == ROW_CLEAR_DATA) cursor->y = ROW_NEW_GAME;
        }
    }
}

void MoveCursor(TitleImageNode *bottom, TitleImageNode *cursor, uint32_t pressed)
{
    if (!cursor) return;
    const TitleImageNode *clear_row = MenuCard_FindActiveNode(6);
    // The clear-data row counts as the top only at intensity 256; while it comes or goes the
    // cursor stops at 160.
    const int top = clear_row && clear_row->intensity == 256 ? ROW_CLEAR_DATA : ROW_NEW_GAME;
    if ((pressed & PAD_UP) && cursor->y > top) {
        cursor->y -= 20;
        g_MemcardScreenTimer = 0;
        Menu_PlayMoveSound();
    }
    // The bottom row is the lower limit even while it slides: with bottom at 200 a cursor on 180
    // may move to 200, and with bottom at 190 it stays on 180.
    if ((pressed & PAD_DOWN) && cursor->y <= bottom->y - 20) {
        cursor->y += 20;
        g_MemcardScreenTimer = 0;
        Menu_PlayMoveSound();
    }
}

// The load dialog over a dimmed backdrop: the menu's result (2 loaded,
// negative backed out).
int32_t RunLoadDialog(int row)
{
    static uint16_t under[TITLE_BACKDROP_W * TITLE_BACKDROP_H];
    const TitleImage backdrop = TitleImages_Image(0);
    for (int i = 0; i < TITLE_BACKDROP_W * TITLE_BACKDROP_H; ++i) {
        const uint8_t *p = backdrop.pixels ? backdrop.pixels + 3 * i : nullptr;
        // Keeps the top 3 bits of each 8-bit channel in a 5-bit field, which dims the picture to
        // about a quarter: 255 becomes 7 out of 31. Without pixels the backdrop is black.
        under[i] = p ? uint16_t((p[0] >> 5) | (p[1] >> 5) << 5 | (p[2] >> 5) << 10) : 0;
    }
    Draw_SetPresentImage(under);
    SetDispMask(1);
    Menu_OpenMemCardSelectDialog(0);
    Save_SetTitleStyleFlag(row == ROW_CLEAR_DATA ? 1 : 0);
    int32_t r;
    do {
        Field_HandleStateTransition();
        r = Menu_RunFrameWithArg(nullptr);
    } while (r == 0);
    if (row == ROW_CLEAR_DATA && r == 2) GameTime_InitCounter2();
    SetDispMask(0);
    Draw_SetPresentImage(nullptr);
    ClearVram(0, 0, 320, 480);
    DrawSync(0);
    return r;
}

} // namespace

void MenuCard_HandleListInput(void)
{
    const uint32_t pad = Draw_RemapStatusFlags();
    // Bits that are down now and were up in the previous frame: a previous 0x800 and a current
    // 0x820 give 0x20, so a held button counts once.
    const uint32_t pressed = pad & ~g_MemcardPrevPad;
    if (g_BootHostActive && g_BootHostPadEventCount && pad != g_MemcardPrevPad) ReportInput(pad);
    if (pressed & PAD_START) {
        const TitleImageNode *prompt = MenuCard_FindActiveNode(2);
        TitleImageNode *art =
            prompt && prompt->intensity > 128 ? MenuCard_FindActiveNode(1) : nullptr;
        if (art && art->step == 0) {
            art->step = 1;
            art->fire_frame = 8;
            art->finish = MenuCard_AttachFadePayload;
            g_MemcardScreenTimer = 0;
            Menu_PlayConfirmSound();
        }
    }
    TitleImageNode *bottom = MenuCard_FindActiveNode(5);
    if (bottom && !bottom->update) {
        TitleImageNode *cursor = MenuCard_FindActiveNode(7);
        FollowCards(bottom, cursor);
        // This tests the held state, not the new press, so Circle kept down during a slide takes
        // effect when the cursor reaches a resting row; at y 193, for example, nothing is chosen.
        if ((pad & PAD_CIRCLE) && cursor &&
            (cursor->y == 140 || cursor->y == 160 || cursor->y == 180 || cursor->y == 200)) {
            g_MemcardScreenTimer = CHOSEN;
            Menu_PlayConfirmSound();
        }
        // Runs after the choice, so a cursor move in the same call puts the timer back to 0 and
        // the title goes on.
        MoveCursor(bottom, cursor, pressed);
    }
    g_MemcardPrevPad = pad;
}

void MenuCard_ShowLogoFade(void)
{
    Rect palette_rect{}, image_rect{};
    const uint16_t *palette = nullptr, *image = nullptr;
    if (TitleImages_Logo(&palette_rect, &palette, &image_rect, &image) == 0) {
        LoadImage(&palette_rect, palette);
        LoadImage(&image_rect, image);
    }
    DrawSync(0);
    // A sprite packet carries no texture page, so the mode packet is sent first. Two pairs
    // alternate so that a new brightness is not written into the packet sent for the frame before.
    struct {
        DrawTPage mode;
        Sprt sprite;
    } pairs[2];
    for (auto &pair : pairs) {
        SetDrawTPage(&pair.mode, 0, 0, 24);
        SetSprt(&pair.sprite);
        pair.sprite.x0 = 32;
        pair.sprite.y0 = 88;
        pair.sprite.w = 256;
        pair.sprite.h = 64;
        pair.sprite.u0 = pair.sprite.v0 = 0;
        pair.sprite.clut = 0x7800;
    }
    // The GPU draws primitives in 16-bit colour, so 24-bit display is off while the logo sprite
    // shows and comes back on at the end.
    for (TitleScreenBuffer *s : g_MemcardScreenBuffers)
        s->disp.isrgb24 = 0;
    PutDispEnv(&g_MemcardScreenBuffers[g_MemcardScreenPage ^ 1]->disp);
    SetDispMask(1);
    int widescreen = Lumo_VideoGetWidescreen(), clear_frames = 0;
    for (int i = 0; i < 480; ++i) {
        const int now = Lumo_VideoGetWidescreen();
        // After a widescreen change two frames are cleared, one for each of the two pages.
        if (now != widescreen) clear_frames = 2;
        widescreen = now;
        if (clear_frames > 0) {
            --clear_frames;
            ClearImage(&g_MemcardCurrentScreen->draw.clip, 0, 0, 0);
        }
        SwitchScreen();
        // Brightness rises by 4 per frame to 124, holds at 128 (the texture's own colours) through
        // frame 391, falls from 128 at frame 392 to 4 at frame 423, then stays 0 for the last 56
        // frames.
        const int level = i < 32 ? 4 * i : i < 392 ? 128 : i < 424 ? 1696 - 4 * i : 0;
        auto &pair = pairs[i % 2];
        pair.sprite.r0 = pair.sprite.g0 = pair.sprite.b0 = uint8_t(level);
        DrawPrim(&pair.mode);
        DrawPrim(&pair.sprite);
        MenuCard_PresentScreen(0);
    }
    SetDispMask(0);
    for (TitleScreenBuffer *s : g_MemcardScreenBuffers)
        s->disp.isrgb24 = 1;
}

int MenuCard_RunListScreen(void)
{
    std::memcpy(g_MemcardListSavedDispEnv, g_RenderDispEnvArray, sizeof g_RenderDispEnvArray);
    std::memcpy(g_MemcardListSavedDrawEnv, g_RenderDrawEnvArray, sizeof g_RenderDrawEnvArray);
    for (int i = 0; i < 2; ++i) {
        g_GameState.work_areas.ordering_tables[i] = g_MemcardScreenBuffers[i]->ot;
        g_GameState.work_areas.packet_arenas[i] = g_MemcardScreenBuffers[i]->packets;
    }
    Draw_SetPresentEnabled(1);
    int32_t result = -1;
    int32_t stop = 0;
    bool after_dialog = false;
    // Each pass is the whole title up to the menu. While the result stays negative it starts
    // again: after the timeout, or when the load dialog is backed out.
    while (result < 0) {
        MemCard_SetDialogActive(1);
        MemCard_InitState();
        SetDispMask(0);
        ParkBlock(true);
        DrawSync(0);
        TwoVSyncs();
        SetUpScreens(false);
        ClearVram(0, 0, 480, 480);
        DrawSync(0);
        TwoVSyncs();
        if (!g_LogoFadePlayed) {
            g_LogoFadePlayed = 1;
            MenuCard_ShowLogoFade();
        }
        if (g_GameState.disc & 1) {
            if (MenuCard_PlayVideo(1) == 1)
                for (int i = 0; i < 60; ++i) {
                    MemCard_UpdateSavePolling();
                    VSync(0);
                }
            AfterMovie();
        }
        MenuCard_FlipScreenPages();
        VSync(0);
        SetDispMask(1);
        MenuCard_ResetImageNodes();
        if (TitleImageNode *art = MenuCard_CreateImageNode(1))
            art->finish = MenuCard_CreateFadeImageNode;
        g_MemcardScreenTimer = TimerStep();
        stop = 0;
        while (g_MemcardScreenTimer < TIMEOUT) {
            SwitchScreen();
            MemCard_UpdateSavePolling();
            Field_HandleStateTransition();
            MenuCard_HandleListInput();
            vq_hook_dispatch(VQ_HOOK_TITLE_FRAME, &stop);
            if (stop) break;
            MenuCard_RedrawImageNodes();
            MenuCard_RetireImageNodes();
            MenuCard_PresentScreen(2);
            g_MemcardScreenTimer += TimerStep();
        }
        SetDispMask(0);
        // The block goes back before the clear, which stops at column 320 and so leaves it intact.
        ParkBlock(false);
        ClearVram(0, 0, 320, 480);
        DrawSync(0);
        TwoVSyncs();
        Draw_InitBuffers();
        Draw_SelectBuffer();
        Draw_PresentFrame(2);
        if (stop) {
            result = 2;
            break;
        }
        // The timeout is met at exactly 1000 because the timer steps by 1. A chosen row leaves
        // 1001, or 1002 after that frame's step, so it does not match.
        if (g_MemcardScreenTimer == TIMEOUT) continue; // the attract cycle
        const TitleImageNode *cursor = MenuCard_FindActiveNode(7);
        const int row = cursor ? cursor->y : 0;
        if (row == ROW_NEW_GAME) {
            GameTime_InitCounter2();
            GameTime_InitCounter0();
            result = 1;
        } else if (row == ROW_CLEAR_DATA ||
                   (row == 180 && (MemCard_IsPortPresent(0) || MemCard_IsPortPresent(1)))) {
            // Row 180 leads here only with a card in a port; without one the bottom row has slid
            // to 180 and the same y gives 3.
            const int32_t r = RunLoadDialog(row);
            if (r >= 0) {
                result = r;
                after_dialog = true;
            }
        } else {
            result = 3;
        }
    }
    std::memcpy(g_RenderDispEnvArray, g_MemcardListSavedDispEnv, sizeof g_RenderDispEnvArray);
    std::memcpy(g_RenderDrawEnvArray, g_MemcardListSavedDrawEnv, sizeof g_RenderDrawEnvArray);
    // After the dialog the caller's vertical offset stays, which the copy above has just put back;
    // the other exits use 8.
    const int16_t offset = after_dialog ? g_RenderDispEnvArray[0].screen.y : 8;
    g_RenderDispEnvArray[0].screen.y = g_RenderDispEnvArray[1].screen.y = offset;
    Lumo_VideoSetRgb24Backdrop(nullptr, nullptr, 0, 0, 0, 0);
    MemCard_SetDialogActive(0);
    Draw_SetPresentEnabled(0);
    return result;
}
