// Screenshots and their upload: the picture with its background report, the
// PNG and JSON saved under "screenshots" in the config home, and the
// multipart upload on the "screenshot-upload" thread.
#pragma once

#include "game/render/background_info.h"

#include <cstddef>
#include <cstdint>

enum { SCREENSHOT_TAG_COUNT = 7, SCREENSHOT_NOTE_MAX = 127 };

/// Issue tags of the dialog, index 0 to 6.
extern const char *const kScreenshotTagNames[SCREENSHOT_TAG_COUNT];

/// One screenshot from the capture to the save.
struct ScreenshotShot {
    unsigned char *pixels; // RGB888 rows from the top, packed; malloc'd, null when none
    int width, height;
    BackgroundInfo background;
    uint32_t scene_token; // g_SceneDispatchToken at the capture
    int room;             // letters 3 to 5 of the token as digits, -1 when not all digits
};

/// Captures the frame as rendered, else the native display area, else a
/// black 16 x 16 picture, and reads the background report. Game thread.
void Host_ScreenshotCapture(ScreenshotShot *shot);
/// The dialog's background line ("Room %d   BG: %016llx   Group: %u" and its
/// three shorter forms) into `line`.
void Host_ScreenshotInfoLine(const ScreenshotShot *shot, char *line, size_t size);
/// The save of a confirmed dialog: PNG and JSON (never over an earlier
/// screenshot; nothing left behind on failure), the upload when configured
/// and auto_upload is on, then the preferences. 1 when both files were
/// written. Game thread.
int Host_ScreenshotSave(const ScreenshotShot *shot, int tag, const char *note);
/// Frees the picture.
void Host_ScreenshotRelease(ScreenshotShot *shot);
/// VQ_SCREENSHOT_UPLOAD_URL when set and non-empty, else the preference
/// upload_url when non-empty, else null.
const char *Host_ScreenshotUploadUrl(void);
/// The last saved screenshot's PNG and JSON paths (empty before the first).
const char *Host_LastScreenshotPng(void);
const char *Host_LastScreenshotJson(void);

struct SDL_Window;
/// Waits for the upload thread when one is running (program exit).
void Host_ScreenshotJoinUpload(void);
/// Takes a screenshot of the game window (the Screenshot binding). Game thread.
void Host_TakeScreenshot(SDL_Window *window);
