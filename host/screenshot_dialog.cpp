// The screenshot dialog's input: keys and buttons map to gestures through
// one table each, and each gesture acts by the on-screen keyboard's state.
#include "host/screenshot_dialog.h"
#include "host/host_options.h"

#include <SDL3/SDL.h>

#include <cstdlib>
#include <cstring>

const char *const kScreenshotOskKeys[SCREENSHOT_KEY_ROWS * SCREENSHOT_KEY_COLUMNS] = {
    "a", "b", "c", "d", "e", "f", "g",     "h",    "i",     "j",    //
    "k", "l", "m", "n", "o", "p", "q",     "r",    "s",     "t",    //
    "u", "v", "w", "x", "y", "z", "0",     "1",    "2",     "3",    //
    "4", "5", "6", "7", "8", "9", "Space", "Bksp", "Clear", "Done", //
};

const char kScreenshotNoUploadMessage[] =
    "Set [screenshots] upload_url in vantor-qel.toml or VQ_SCREENSHOT_UPLOAD_URL.";

namespace
{

// SDL codes the dialog reads.
enum {
    KEY_RETURN = 40,
    KEY_ESCAPE = 41,
    KEY_BACKSPACE = 42,
    KEY_DELETE = 76,
    KEY_RIGHT = 79,
    KEY_LEFT = 80,
    KEY_DOWN = 81,
    KEY_UP = 82,
    KEY_KP_ENTER = 88,
};
enum {
    PAD_SOUTH = 0,
    PAD_EAST = 1,
    PAD_WEST = 2,
    PAD_NORTH = 3,
    PAD_START = 6,
    PAD_UP = 11,
    PAD_DOWN = 12,
    PAD_LEFT = 13,
    PAD_RIGHT = 14,
};

void Close(ScreenshotDialogState *d, int result)
{
    d->result = result;
    d->open = 0;
}

void CloseKeyboard(ScreenshotDialogState *d)
{
    d->keyboard_open = 0;
    d->repaint = 1;
}

void Delete(ScreenshotDialogState *d)
{
    const size_t n = std::strlen(d->note);
    if (!n) return;
    d->note[n - 1] = '\0';
    d->message = nullptr;
    d->repaint = 1;
}

void MoveRow(ScreenshotDialogState *d, int by)
{
    d->row = (d->row + by) % SCREENSHOT_ROW_COUNT;
    d->repaint = 1;
}

void MoveKey(ScreenshotDialogState *d, int rows, int columns)
{
    d->key_row = (d->key_row + rows) % SCREENSHOT_KEY_ROWS;
    d->key_column = (d->key_column + columns) % SCREENSHOT_KEY_COLUMNS;
    d->repaint = 1;
}

// What a key or button does; each acts one way with the on-screen keyboard
// closed and another with it open.
enum Gesture {
    G_NONE,
    G_ENTER,   // row action +1 with activate | press the selected key
    G_BACK,    // cancel | close the keyboard
    G_DELETE,  // delete | delete
    G_ARROW_R, // row action +1 unless a repeat or on Note | next key column
    G_ARROW_L, // row action -1 unless a repeat or on Note | previous key column
    G_PAD_R,   // row action +1 | next key column
    G_PAD_L,   // row action -1 | previous key column
    G_DOWN,    // next row | next key row
    G_UP,      // previous row | previous key row
    G_SPACE,   // nothing | append a space
    G_START,   // save | close the keyboard on "Save screenshot"
};

struct Binding {
    int code;
    Gesture gesture;
    bool once = false; // key repeats do nothing
};

constexpr Binding kKeys[] = {
    {KEY_RETURN, G_ENTER, true},
    {KEY_KP_ENTER, G_ENTER, true},
    {KEY_ESCAPE, G_BACK, true},
    {KEY_BACKSPACE, G_DELETE},
    {KEY_DELETE, G_DELETE},
    {KEY_RIGHT, G_ARROW_R},
    {KEY_LEFT, G_ARROW_L},
    {KEY_DOWN, G_DOWN},
    {KEY_UP, G_UP},
};
constexpr Binding kButtons[] = {
    {PAD_SOUTH, G_ENTER}, {PAD_EAST, G_BACK},   {PAD_WEST, G_DELETE},
    {PAD_NORTH, G_SPACE}, {PAD_START, G_START}, {PAD_UP, G_UP},
    {PAD_DOWN, G_DOWN},   {PAD_LEFT, G_PAD_L},  {PAD_RIGHT, G_PAD_R},
};

void Act(ScreenshotDialogState *d, Gesture g, bool repeat)
{
    if (d->keyboard_open) {
        switch (g) {
        case G_ENTER:
            Host_ScreenshotOskActivate(d);
            return;
        case G_BACK:
            CloseKeyboard(d);
            return;
        case G_DELETE:
            Delete(d);
            return;
        case G_ARROW_R:
        case G_PAD_R:
            MoveKey(d, 0, 1);
            return;
        case G_ARROW_L:
        case G_PAD_L:
            MoveKey(d, 0, SCREENSHOT_KEY_COLUMNS - 1);
            return;
        case G_DOWN:
            MoveKey(d, 1, 0);
            return;
        case G_UP:
            MoveKey(d, SCREENSHOT_KEY_ROWS - 1, 0);
            return;
        case G_SPACE:
            Host_ScreenshotAppendText(d, " ");
            return;
        case G_START:
            CloseKeyboard(d);
            d->row = SCREENSHOT_ROW_SAVE;
            return;
        default:
            return;
        }
    }
    const bool arrow_held = repeat || d->row == SCREENSHOT_ROW_NOTE;
    switch (g) {
    case G_ENTER:
        Host_ApplyScreenshotRowAction(d, +1, 1);
        return;
    case G_BACK:
        Close(d, 0);
        return;
    case G_DELETE:
        Delete(d);
        return;
    case G_ARROW_R:
        if (!arrow_held) Host_ApplyScreenshotRowAction(d, +1, 0);
        return;
    case G_ARROW_L:
        if (!arrow_held) Host_ApplyScreenshotRowAction(d, -1, 0);
        return;
    case G_PAD_R:
        Host_ApplyScreenshotRowAction(d, +1, 0);
        return;
    case G_PAD_L:
        Host_ApplyScreenshotRowAction(d, -1, 0);
        return;
    case G_DOWN:
        MoveRow(d, 1);
        return;
    case G_UP:
        MoveRow(d, SCREENSHOT_ROW_COUNT - 1);
        return;
    case G_START:
        Close(d, 1);
        return;
    default:
        return;
    }
}

template <size_t N>
void Dispatch(ScreenshotDialogState *d, const Binding (&table)[N], int code, bool repeat)
{
    for (const Binding &b : table)
        if (b.code == code) {
            if (!(b.once && repeat)) Act(d, b.gesture, repeat);
            return;
        }
}

bool UploadConfigured(void)
{
    return Host_ScreenshotUploadUrl() != nullptr;
}

// Rows of the dialog by keyboard state: [top, bottom) in overlay units.
constexpr float kRowsClosed[SCREENSHOT_ROW_COUNT][2] = {
    {112, 158}, {158, 204}, {204, 250}, {264, 310}, {310, 356}};
constexpr float kRowsOpen[SCREENSHOT_ROW_COUNT][2] = {
    {112, 158}, {158, 204}, {368, 414}, {428, 474}, {474, 520}};

} // namespace

void Host_ScreenshotDialogOpen(ScreenshotDialogState *dialog, const ScreenshotShot *shot)
{
    std::memset(dialog, 0, sizeof *dialog);
    dialog->open = 1;
    dialog->row = SCREENSHOT_ROW_NOTE;
    dialog->repaint = 1;
    Host_ScreenshotInfoLine(shot, dialog->background, sizeof dialog->background);
}

void Host_ScreenshotFinish(ScreenshotShot *shot, const ScreenshotDialogState *dialog)
{
    if (dialog->result == 1) Host_ScreenshotSave(shot, dialog->tag, dialog->note);
    Host_ScreenshotRelease(shot);
}

void Host_ScreenshotDialogEvent(ScreenshotDialogState *dialog, const SDL_Event *event)
{
    switch (event->type) {
    case SDL_EVENT_KEY_DOWN:
        Dispatch(dialog, kKeys, int(event->key.scancode), event->key.repeat);
        return;
    case SDL_EVENT_TEXT_INPUT:
        Host_ScreenshotAppendText(dialog, event->text.text);
        return;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        Dispatch(dialog, kButtons, int(event->gbutton.button), false);
        return;
    default:
        return;
    }
}

void Host_ScreenshotAppendText(ScreenshotDialogState *dialog, const char *text)
{
    if (!text) return;
    size_t n = std::strlen(dialog->note);
    for (; *text; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (c >= 32 && c <= 126 && n < SCREENSHOT_NOTE_MAX) dialog->note[n++] = char(c);
    }
    dialog->note[n] = '\0';
    dialog->message = nullptr;
    dialog->repaint = 1;
}

void Host_ApplyScreenshotRowAction(ScreenshotDialogState *dialog, int delta, int activate)
{
    switch (dialog->row) {
    case SCREENSHOT_ROW_TAG:
        dialog->tag = (dialog->tag + delta + SCREENSHOT_TAG_COUNT) % SCREENSHOT_TAG_COUNT;
        dialog->message = nullptr;
        dialog->repaint = 1;
        return;
    case SCREENSHOT_ROW_NOTE:
        if (!activate) return;
        dialog->keyboard_open = !dialog->keyboard_open;
        dialog->message = nullptr;
        dialog->repaint = 1;
        return;
    case SCREENSHOT_ROW_UPLOAD: {
        int32_t &upload = host_options.controls[HOST_CONTROL_AUTO_UPLOAD];
        if (UploadConfigured()) {
            upload = !upload;
            dialog->message = nullptr;
        } else {
            dialog->message = kScreenshotNoUploadMessage;
        }
        dialog->repaint = 1;
        return;
    }
    case SCREENSHOT_ROW_SAVE:
        if (activate) Close(dialog, 1);
        return;
    case SCREENSHOT_ROW_CANCEL:
        if (activate) Close(dialog, 0);
        return;
    default:
        return;
    }
}

void Host_ScreenshotOskActivate(ScreenshotDialogState *dialog)
{
    const char *key =
        kScreenshotOskKeys[dialog->key_row * SCREENSHOT_KEY_COLUMNS + dialog->key_column];
    if (std::strcmp(key, "Done") == 0) {
        CloseKeyboard(dialog);
    } else if (std::strcmp(key, "Clear") == 0) {
        dialog->note[0] = '\0';
        dialog->repaint = 1;
    } else if (std::strcmp(key, "Bksp") == 0) {
        Delete(dialog);
    } else if (std::strcmp(key, "Space") == 0) {
        Host_ScreenshotAppendText(dialog, " ");
    } else {
        Host_ScreenshotAppendText(dialog, key);
    }
}

void Host_ProcessScreenshotPointer(ScreenshotDialogState *dialog, int click, float x, float y)
{
    if (dialog->keyboard_open) {
        for (int k = 0; k < SCREENSHOT_KEY_ROWS; ++k)
            for (int c = 0; c < SCREENSHOT_KEY_COLUMNS; ++c) {
                const float left = 34 + 53.6f * float(c), top = 210 + 38 * float(k);
                if (x < left || x >= left + 49.6f || y < top || y >= top + 34) continue;
                if (dialog->key_row != k || dialog->key_column != c) dialog->repaint = 1;
                dialog->key_row = k;
                dialog->key_column = c;
                if (click) Host_ScreenshotOskActivate(dialog);
                return;
            }
    }
    const auto &rows = dialog->keyboard_open ? kRowsOpen : kRowsClosed;
    int hit = -1;
    if (x >= 16 && x < 584)
        for (int r = 0; r < SCREENSHOT_ROW_COUNT; ++r)
            if (y >= rows[r][0] && y < rows[r][1]) hit = r;
    if (hit >= 0 && hit != dialog->row) {
        dialog->row = hit;
        if (hit != SCREENSHOT_ROW_NOTE) dialog->keyboard_open = 0;
        dialog->repaint = 1;
    }
    if (!click) return;
    const float height = dialog->keyboard_open ? 614 : 450;
    if (x < 0 || x >= 600 || y < 0 || y >= height) {
        Close(dialog, 0);
    } else if (hit == SCREENSHOT_ROW_TAG || hit == SCREENSHOT_ROW_UPLOAD) {
        Host_ApplyScreenshotRowAction(dialog, x < 443 ? -1 : +1, 0);
    } else if (hit >= 0) {
        Host_ApplyScreenshotRowAction(dialog, +1, 1);
    }
}
