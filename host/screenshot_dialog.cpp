// The Screenshot binding: capture first, then a modal dialog over the game
// (or in a window of its own) while the clock and audio stand still, then
// the save.
#include "host/screenshot_dialog.h"
#include "host/settings_overlay.h"

#include <SDL3/SDL.h>

#include <cstring>

// Runs the screenshot dialog on the shared g_SettingsOverlay, from capture to save. The picture is
// taken before the dialog opens, so the panel is not in it. Session steps then repeat until open
// is cleared, after which the answers are read, a result of 1 saves, and the picture is freed. A
// quit request is passed on only once the session has ended.
void Host_ScreenshotDialogOpen(const ScreenshotShot *shot)
{
    SettingsOverlayState &s = g_SettingsOverlay;
    s = {};
    s.open = 1;
    s.row = 1;
    s.repaint = 1;
    s.dialog_active = 1;
    Host_ScreenshotInfoLine(shot, s.background_info, sizeof s.background_info);
}

int Host_ScreenshotDialogFinish(ScreenshotShot *shot)
{
    SettingsOverlayState &s = g_SettingsOverlay;
    const int quit = s.quit, result = s.dialog_result, tag = s.issue_tag;
    char note[sizeof s.note];
    std::memcpy(note, s.note, sizeof note);
    note[sizeof note - 1] = 0;
    // The answers had to be copied out first, as this wipes them.
    s = {};
    if (result == 1) Host_ScreenshotSave(shot, tag, note);
    Host_ScreenshotRelease(shot);
    return quit;
}

void Host_TakeScreenshot(SDL_Window *window)
{
    ScreenshotShot shot;
    Host_ScreenshotCapture(&shot);
    HostOverlaySession session;
    // An overlay that is already open keeps its state; only the new picture is dropped.
    if (g_SettingsOverlay.open ||
        !Host_OverlaySessionBegin(&session, window, "Vantor Qel - Save Screenshot", 680, 620)) {
        Host_ScreenshotRelease(&shot);
        return;
    }
    SDL_Window *typing = session.fallback ? session.fallback : window;
    if (typing) SDL_StartTextInput(typing);
    Host_ScreenshotDialogOpen(&shot);
    while (g_SettingsOverlay.open)
        Host_OverlaySessionStep(&session);
    if (typing) SDL_StopTextInput(typing);
    const int quit = Host_ScreenshotDialogFinish(&shot);
    Host_OverlaySessionEnd(&session);
    if (quit) Host_PushQuit();
}
