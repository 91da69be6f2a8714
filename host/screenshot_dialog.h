// The screenshot dialog's state and input: issue tag, note (typed or from
// the on-screen keyboard), auto-upload, save and cancel. The settings
// overlay paints it and hands it its events while it is open.
#pragma once

#include "host/screenshot.h"

#include <SDL3/SDL_events.h>

enum {
    SCREENSHOT_ROW_TAG,
    SCREENSHOT_ROW_NOTE,
    SCREENSHOT_ROW_UPLOAD,
    SCREENSHOT_ROW_SAVE,
    SCREENSHOT_ROW_CANCEL,
    SCREENSHOT_ROW_COUNT,
};
enum { SCREENSHOT_KEY_ROWS = 4, SCREENSHOT_KEY_COLUMNS = 10 };

struct ScreenshotDialogState {
    int open;            // non-zero while the dialog is shown; its loop runs until 0
    int row;             // 0 to 4, by SCREENSHOT_ROW_*
    int quit;            // the user asked to end the game
    int repaint;         // anything visible changed; cleared by the painter
    const char *message; // status line instead of the row's help, or null
    int result;          // 1 save, 0 cancel
    int tag;             // 0 to 6 into kScreenshotTagNames
    int keyboard_open;
    int key_row;    // 0 to 3
    int key_column; // 0 to 9
    char note[SCREENSHOT_NOTE_MAX + 1];
    char background[128]; // Host_ScreenshotInfoLine
};

/// The on-screen keyboard's 40 keys, row by row.
extern const char *const kScreenshotOskKeys[SCREENSHOT_KEY_ROWS * SCREENSHOT_KEY_COLUMNS];
/// The message of the auto-upload row when no upload address is set.
extern const char kScreenshotNoUploadMessage[];

/// Opens the dialog for `shot`: Note selected, keyboard closed, tag 0,
/// empty note, the background line filled.
void Host_ScreenshotDialogOpen(ScreenshotDialogState *dialog, const ScreenshotShot *shot);
/// One SDL event while the dialog is open (keys, text input, gamepad
/// buttons; window close and quit events are the overlay's).
void Host_ScreenshotDialogEvent(ScreenshotDialogState *dialog, const SDL_Event *event);
/// Appends the printable ASCII bytes of `text` while the note has room.
void Host_ScreenshotAppendText(ScreenshotDialogState *dialog, const char *text);
/// The selected row's action with `delta` (-1 or +1) and `activate`.
void Host_ApplyScreenshotRowAction(ScreenshotDialogState *dialog, int delta, int activate);
/// Presses the selected on-screen key.
void Host_ScreenshotOskActivate(ScreenshotDialogState *dialog);
/// After the dialog closed: saves the shot when the result is save
/// (Host_ScreenshotSave), then frees the picture. A cancel writes nothing
/// and leaves the preferences file alone. Game thread.
void Host_ScreenshotFinish(ScreenshotShot *shot, const ScreenshotDialogState *dialog);
/// The pointer in overlay units (the dialog is 600 wide, 450 high, 614 with
/// the keyboard): `click` 0 motion, 1 left button down.
void Host_ProcessScreenshotPointer(ScreenshotDialogState *dialog, int click, float x, float y);
