// Input of the open overlays: the settings panel's navigation and binding
// capture, the movie-skip prompt and the screenshot dialog.
#include "host/host_options.h"
#include "host/overlay_presenter.h"
#include "host/settings_overlay.h"
#include "host/settings_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns SDL events into edits of one shared overlay state, which the painter reads and the modal
// loops watch. Host_ProcessSettingsEvent is the entry: it deals with closing first, then hands the
// event to the one mode that is active, be it the prompt, the dialog, a binding capture or the
// panel. Handlers move the selection, act on the selected row, and set `repaint` when the picture
// must change; clearing `open` ends the loop. Mouse positions are first converted with the current
// layout, then tested against fixed rectangles that have to match the painting.
const char *const kScreenshotOskKeys[40] = {
    "a", "b", "c", "d", "e", "f", "g",     "h",    "i",     "j",    //
    "k", "l", "m", "n", "o", "p", "q",     "r",    "s",     "t",    //
    "u", "v", "w", "x", "y", "z", "0",     "1",    "2",     "3",    //
    "4", "5", "6", "7", "8", "9", "Space", "Bksp", "Clear", "Done", //
};

const char kScreenshotNoUploadMessage[] =
    "Set [screenshots] upload_url in vantor-qel.toml or VQ_SCREENSHOT_UPLOAD_URL.";

namespace
{

enum {
    kKeyW = 26,
    kKeyS = 22,
    kKeyReturn = 40,
    kKeyEscape = 41,
    kKeyBackspace = 42,
    kKeyTab = 43,
    kKeySpace = 44,
    kKeyPageUp = 75,
    kKeyDelete = 76,
    kKeyPageDown = 78,
    kKeyRight = 79,
    kKeyLeft = 80,
    kKeyDown = 81,
    kKeyUp = 82,
    kKeyPadEnter = 88,
};
enum {
    kPadSouth = 0,
    kPadEast = 1,
    kPadWest = 2,
    kPadNorth = 3,
    kPadStart = 6,
    kPadLeftShoulder = 9,
    kPadRightShoulder = 10,
    kPadUp = 11,
    kPadDown = 12,
    kPadLeft = 13,
    kPadRight = 14,
};
// Triggers are axes, not buttons; CaptureInput stores them as binding codes 26 and 27, the same
// codes PadPressed and IsTriggerAxis understand.
enum { kAxisLeftX = 0, kAxisLeftY = 1, kAxisLeftTrigger = 4, kAxisRightTrigger = 5 };

SettingsOverlayState &S()
{
    return g_SettingsOverlay;
}

void Activate(SDL_Window *window)
{
    Host_ApplySettingsAction(&S(), +1, 1, window);
}
void Change(int d, SDL_Window *window)
{
    Host_ApplySettingsAction(&S(), d, 0, window);
}
// Adds the row count before the remainder so that stepping up from row 0 wraps: with 24 rows, (0 -
// 1 + 24) % 24 is 23. `d` must not go below minus the row count. Scrolling follows the new row
// before the repaint.
void Move(int d)
{
    const int n = Host_SettingsRowCount(S().page);
    S().row = (S().row + d + n) % n;
    Host_EnsureControlsRowVisible();
    S().repaint = 1;
}
// `d` may be more than one step, since a click on a tab passes the distance. The remainder keeps
// the sign in C++, so from page 0 a step of -1 gives -1 and is lifted to the last page. Row,
// scroll, device and capture belong to the old page and go back to 0.
void Page(int d)
{
    int p = (S().page + d) % SETTINGS_PAGE_COUNT;
    if (p < 0) p += SETTINGS_PAGE_COUNT;
    if (p == S().page) return;
    S().page = p;
    S().row = S().scroll = S().device = S().capturing = 0;
    S().message = nullptr;
    S().repaint = 1;
}
void Close(int result)
{
    if (S().prompt_active) S().prompt_result = result;
    if (S().dialog_active) S().dialog_result = result;
    S().open = 0;
}

bool IsKeyDown(const SDL_Event *e)
{
    return e->type == SDL_EVENT_KEY_DOWN;
}
bool IsFresh(const SDL_Event *e)
{
    return IsKeyDown(e) && !e->key.repeat;
}

// Maps a window position into overlay units through the presenter's layout.
void ToOverlay(SDL_Window *window, SDL_Window *fallback, float x, float y, float *ox, float *oy)
{
    // The fallback window, when there is one, is where the mouse is. Events come in window
    // coordinates while the layout is in pixels, hence the density: x 400 at density 2, layout x
    // 100 and scale 1.25 gives (800 - 100) / 1.25 = 560. Zero or negative factors become 1, which
    // avoids a division by zero.
    SDL_Window *shown = fallback ? fallback : window;
    float density = shown ? SDL_GetWindowPixelDensity(shown) : 1.0f;
    if (density <= 0.0f) density = 1.0f;
    float scale = g_OverlayLayout.scale;
    if (scale <= 0.0f) scale = 1.0f;
    *ox = (x * density - float(g_OverlayLayout.x)) / scale;
    *oy = (y * density - float(g_OverlayLayout.y)) / scale;
}

// Slot of panel row `row`, or -1 when it has none (scrolled out).
int SlotOf(int row)
{
    // The two rows after the content sit in fixed slots 10 and 11. Page 1 keeps row 0 in place and
    // scrolls the rest through slots 1 to 9: with scroll 5, row 6 is in slot 1, row 14 in slot 9,
    // and row 15 gives -1.
    const int count = Host_SettingsContentRows(S().page);
    if (row == count) return 10;
    if (row == count + 1) return 11;
    if (S().page != 1 || row == 0) return row;
    return row > S().scroll && row <= S().scroll + 9 ? row - S().scroll : -1;
}

// Slots are 46 units high from 128 down, and the last two sit 14 lower: slot 10 starts at 128 +
// 460 + 14 = 602. Bounds are half-open, so neighbouring slots never both match.
bool InSlot(int slot, float x, float y)
{
    const float top = 128.0f + 46.0f * float(slot) + (slot >= 10 ? 14.0f : 0.0f);
    return x >= 16 && x < 584 && y >= top && y < top + 46;
}

// Turns an analog stick into single steps. Passing 16000 acts once and sets the latch; the axis
// must come back inside 8000 before the same direction acts again. So 17000, 12000, 17000 is one
// step, while a direct swing to -17000 is a second one the other way.
void StickAxis(const SDL_Event *e, SDL_Window *window)
{
    const int axis = e->gaxis.axis;
    if (axis != kAxisLeftX && axis != kAxisLeftY) return;
    int &latch = axis == kAxisLeftX ? S().stick_x_latch : S().stick_y_latch;
    const int value = e->gaxis.value;
    int direction;
    if (value > 16000)
        direction = 1;
    else if (value < -16000)
        direction = -1;
    else if (value > -8000 && value < 8000) {
        latch = 0;
        return;
    } else
        return;
    if (direction == latch) return;
    latch = direction;
    if (axis == kAxisLeftX)
        Change(direction, window);
    else
        Move(direction);
}

void PanelInput(const SDL_Event *e, SDL_Window *window, SDL_Window *fallback)
{
    switch (e->type) {
    case SDL_EVENT_KEY_DOWN:
        switch (e->key.scancode) {
        case kKeyReturn:
        case kKeySpace:
        case kKeyPadEnter:
            // A held key must not confirm again and again; only the up and down arrows and the
            // clearing keys act on repeats.
            if (!e->key.repeat) Activate(window);
            break;
        case kKeyEscape:
            if (!e->key.repeat) S().open = 0;
            break;
        case kKeyBackspace:
        case kKeyDelete:
            Host_ClearSpeedBinding();
            break;
        case kKeyTab:
        case kKeyPageDown:
            if (!e->key.repeat) Page(+1);
            break;
        case kKeyPageUp:
            if (!e->key.repeat) Page(-1);
            break;
        case kKeyRight:
            if (!e->key.repeat) Change(+1, window);
            break;
        case kKeyLeft:
            if (!e->key.repeat) Change(-1, window);
            break;
        case kKeyDown:
            Move(+1);
            break;
        case kKeyUp:
            Move(-1);
            break;
        default:
            break;
        }
        break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        switch (e->gbutton.button) {
        case kPadSouth:
            Activate(window);
            break;
        case kPadEast:
        case kPadStart:
            S().open = 0;
            break;
        case kPadWest:
            Host_ClearSpeedBinding();
            break;
        case kPadLeftShoulder:
            Page(-1);
            break;
        case kPadRightShoulder:
            Page(+1);
            break;
        case kPadUp:
            Move(-1);
            break;
        case kPadDown:
            Move(+1);
            break;
        case kPadLeft:
            Change(-1, window);
            break;
        case kPadRight:
            Change(+1, window);
            break;
        default:
            break;
        }
        break;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
        StickAxis(e, window);
        break;
    case SDL_EVENT_MOUSE_WHEEL:
        // Moves the view without moving the selection. The limit 14 is 23 scrolling rows minus the
        // 9 visible ones.
        if (S().page == 1 && e->wheel.y != 0.0f) {
            const bool flipped = e->wheel.direction == 1; // SDL_MOUSEWHEEL_FLIPPED
            const bool up = e->wheel.y > 0.0f || (e->wheel.y < 0.0f && flipped);
            const int scroll = std::clamp(S().scroll + (up ? -1 : 1), 0, 14);
            if (scroll != S().scroll) {
                S().scroll = scroll;
                S().repaint = 1;
            }
        }
        break;
    case SDL_EVENT_MOUSE_MOTION:
        Host_ProcessSettingsPointer(0, window, fallback, e->motion.x, e->motion.y);
        break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        if (e->button.button == 1)
            Host_ProcessSettingsPointer(1, window, fallback, e->button.x, e->button.y);
        break;
    default:
        break;
    }
}

// Waits for one control for the selected row. Events that yield no code leave the capture running;
// the first code ends it, even if the binding is then refused. Escape cancels on either device and
// so cannot be bound.
void CaptureInput(const SDL_Event *e, SDL_Window *window)
{
    if (IsKeyDown(e) && e->key.scancode == kKeyEscape) {
        S().capturing = 0;
        S().repaint = 1;
        return;
    }
    int code = -1;
    if (S().device == 0) {
        // A key already held when the capture began sends only repeats, which do not count.
        if (IsFresh(e) && e->key.scancode > 0) code = int(e->key.scancode);
    } else if (e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
        code = e->gbutton.button;
    } else if (e->type == SDL_EVENT_GAMEPAD_AXIS_MOTION && e->gaxis.value > 16000) {
        if (e->gaxis.axis == kAxisLeftTrigger) code = 26;
        if (e->gaxis.axis == kAxisRightTrigger) code = 27;
    }
    if (code < 0) return;
    S().capturing = 0;
    S().repaint = 1;

    const int i = S().row - 1;
    int unbound = 0;
    int *table = Host_DeviceBindings(S().device, &unbound);
    // The two settings buttons form a chord and may share a control with ordinary buttons: when
    // one of them is bound, only the range from HOST_BUTTON_SPEED to HOST_BUTTON_MODS is compared.
    // Any other button ignores the chord pair and is compared with all the rest.
    const bool chord = i == HOST_BUTTON_SETTINGS || i == HOST_BUTTON_SETTINGS2;
    auto candidate = [&](int k) {
        if (k == i) return false;
        if (chord) return k >= HOST_BUTTON_SPEED && k <= HOST_BUTTON_MODS;
        return k != HOST_BUTTON_SETTINGS && k != HOST_BUTTON_SETTINGS2;
    };
    // An unbound button has no old control to hand over in a swap, so a control in use is refused
    // here.
    if (table[i] == unbound) {
        for (int k = 0; k < HOST_BUTTON_COUNT; ++k)
            if (candidate(k) && table[k] == code) {
                // Static because the state keeps only the pointer, which is read after this call
                // has returned.
                static char message[64];
                std::snprintf(message, sizeof message, "Already used by %s.", host_button_names[k]);
                S().message = message;
                return;
            }
    }
    // Swap: if A has 5 and B has 7, giving A the 7 leaves B with 5, so neither ends up without a
    // control.
    const int previous = table[i];
    for (int k = 0; k < HOST_BUTTON_COUNT; ++k)
        if (candidate(k) && table[k] == code) table[k] = previous;
    table[i] = code;
    Host_ApplyOptions(window);
}

// There are two rows, so up and down both toggle. Confirming row 0 answers 1; the other ways to
// close answer 0.
void PromptInput(const SDL_Event *e, SDL_Window *window, SDL_Window *fallback)
{
    auto toggle = [] {
        S().row = !S().row;
        S().repaint = 1;
    };
    if (IsKeyDown(e)) {
        switch (e->key.scancode) {
        case kKeyW:
        case kKeyS:
        case kKeyUp:
        case kKeyDown:
            toggle();
            break;
        case kKeyReturn:
        case kKeySpace:
        case kKeyPadEnter:
            if (!e->key.repeat) Close(S().row == 0);
            break;
        case kKeyEscape:
            if (!e->key.repeat) Close(0);
            break;
        default:
            break;
        }
    } else if (e->type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
        const int b = e->gbutton.button;
        if (b == kPadUp || b == kPadDown) toggle();
        if (b == kPadSouth || b == kPadStart) Close(S().row == 0);
        if (b == kPadEast) Close(0);
    } else if (e->type == SDL_EVENT_MOUSE_MOTION || e->type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
        const bool click = e->type == SDL_EVENT_MOUSE_BUTTON_DOWN;
        if (click && e->button.button != 1) return;
        float x, y;
        ToOverlay(window, fallback, click ? e->button.x : e->motion.x,
                  click ? e->button.y : e->motion.y, &x, &y);
        int hit = -1;
        if (x >= 16 && x < 444) {
            if (y >= 112 && y < 158) hit = 0;
            if (y >= 158 && y < 204) hit = 1;
        }
        if (!click) {
            if (hit >= 0 && hit != S().row) {
                S().row = hit;
                S().repaint = 1;
            }
            return;
        }
        const bool outside = x < 0 || y < 0 || x >= 460 || y >= 264;
        if (outside || hit == 1) Close(0);
        if (hit == 0) Close(1);
    }
}

void CloseKeyboard()
{
    S().keyboard_open = 0;
    S().repaint = 1;
}
// The note holds plain ASCII only, as Host_ScreenshotAppendText filters it, so dropping one byte
// drops one character.
void DeleteNoteChar()
{
    const size_t n = std::strlen(S().note);
    if (n == 0) return;
    S().note[n - 1] = 0;
    S().message = nullptr;
    S().repaint = 1;
}
// Up is passed as 4 rather than -1, which avoids a negative remainder: (0 + 4) % 5 is row 4.
// KeyRow uses 3 and KeyColumn 9 in the same way.
void DialogRow(int add)
{
    S().row = (S().row + add) % 5;
    S().repaint = 1;
}
void KeyRow(int add)
{
    S().key_row = (S().key_row + add) % 4;
    S().repaint = 1;
}
void KeyColumn(int add)
{
    S().key_column = (S().key_column + add) % 10;
    S().repaint = 1;
}

// While the on-screen keyboard is open, arrows, confirm and cancel work on its grid instead of the
// dialog rows, so cancel first closes the keyboard and only the next one the dialog.
void DialogInput(const SDL_Event *e, SDL_Window *window, SDL_Window *fallback)
{
    const bool keys = S().keyboard_open != 0;
    if (IsKeyDown(e)) {
        const bool fresh = !e->key.repeat;
        switch (e->key.scancode) {
        case kKeyReturn:
        case kKeyPadEnter:
            if (!fresh) break;
            if (keys)
                Host_ScreenshotOskActivate();
            else
                Host_ApplyScreenshotRowAction(+1, 1);
            break;
        case kKeyEscape:
            if (!fresh) break;
            if (keys)
                CloseKeyboard();
            else
                Close(0);
            break;
        case kKeyBackspace:
        case kKeyDelete:
            DeleteNoteChar();
            break;
        case kKeyRight:
        case kKeyLeft: {
            const int d = e->key.scancode == kKeyRight ? 1 : -1;
            if (keys)
                KeyColumn(d > 0 ? 1 : 9);
            else if (fresh && S().row != 1)
                Host_ApplyScreenshotRowAction(d, 0);
            break;
        }
        case kKeyDown:
            keys ? KeyRow(1) : DialogRow(1);
            break;
        case kKeyUp:
            keys ? KeyRow(3) : DialogRow(4);
            break;
        default:
            break;
        }
        // Letters and Space have no case above: they arrive as text input events and would be
        // doubled if typed here as well.
        return;
    }
    switch (e->type) {
    case SDL_EVENT_TEXT_INPUT:
        Host_ScreenshotAppendText(e->text.text);
        break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        switch (e->gbutton.button) {
        case kPadSouth:
            keys ? Host_ScreenshotOskActivate() : Host_ApplyScreenshotRowAction(+1, 1);
            break;
        case kPadEast:
            keys ? CloseKeyboard() : Close(0);
            break;
        case kPadWest:
            DeleteNoteChar();
            break;
        case kPadNorth:
            if (keys) Host_ScreenshotAppendText(" ");
            break;
        case kPadStart:
            if (keys) {
                CloseKeyboard();
                S().row = 3;
            } else {
                Close(1);
            }
            break;
        case kPadUp:
            keys ? KeyRow(3) : DialogRow(4);
            break;
        case kPadDown:
            keys ? KeyRow(1) : DialogRow(1);
            break;
        case kPadLeft:
            keys ? KeyColumn(9) : Host_ApplyScreenshotRowAction(-1, 0);
            break;
        case kPadRight:
            keys ? KeyColumn(1) : Host_ApplyScreenshotRowAction(+1, 0);
            break;
        default:
            break;
        }
        break;
    case SDL_EVENT_MOUSE_MOTION:
        Host_ProcessScreenshotPointer(0, window, fallback, e->motion.x, e->motion.y);
        break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        if (e->button.button == 1)
            Host_ProcessScreenshotPointer(1, window, fallback, e->button.x, e->button.y);
        break;
    default:
        break;
    }
}

} // namespace

void Host_ProcessSettingsEvent(const SDL_Event *event, SDL_Window *window, SDL_Window *fallback)
{
    if (event->type == SDL_EVENT_WINDOW_CLOSE_REQUESTED || event->type == SDL_EVENT_QUIT) {
        // Closing the fallback window only leaves the overlay. Any other close or quit also sets
        // `quit`, which the loop's owner turns into a fresh quit event after its cleanup.
        if (event->type == SDL_EVENT_WINDOW_CLOSE_REQUESTED && fallback &&
            event->window.windowID == SDL_GetWindowID(fallback)) {
            S().open = 0;
        } else {
            S().quit = 1;
            S().open = 0;
        }
        return;
    }
    if (S().prompt_active)
        PromptInput(event, window, fallback);
    else if (S().dialog_active)
        DialogInput(event, window, fallback);
    else if (S().capturing)
        CaptureInput(event, window);
    else
        PanelInput(event, window, fallback);
}

// Keeps the selected row of page 1 within the nine visible ones, moving no further than needed:
// row 12 at scroll 0 gives scroll 3 (rows 4 to 12), row 2 at scroll 5 gives scroll 1 (rows 2 to
// 10). Row 0 and the rows after 23 have fixed places and leave the scroll alone.
void Host_EnsureControlsRowVisible(void)
{
    if (S().page != 1) {
        S().scroll = 0;
        return;
    }
    S().scroll = std::clamp(S().scroll, 0, 14);
    const int row = S().row;
    if (row >= 1 && row <= 23) {
        if (row <= S().scroll) S().scroll = row - 1;
        if (row > S().scroll + 9) S().scroll = row - 9;
    }
}

// Acts on rows 17 to 21 of page 1, not on one binding alone; on other rows and pages it does
// nothing.
void Host_ClearSpeedBinding(void)
{
    if (S().page != 1 || S().row < 17 || S().row > 21) return;
    int unbound = 0;
    int *table = Host_DeviceBindings(S().device, &unbound);
    table[S().row - 1] = unbound;
    S().message = nullptr;
    S().repaint = 1;
}

// Motion and click share this path: the row under the pointer is selected first, because Change
// and Activate act on the selected row.
void Host_ProcessSettingsPointer(int click, SDL_Window *window, SDL_Window *fallback, float wx,
                                 float wy)
{
    float x, y;
    ToOverlay(window, fallback, wx, wy, &x, &y);
    if (y >= 62 && y < 96 && x >= 32 && x < 568) {
        if (click) {
            // Five tabs of 107.2 units fill the 536 wide strip: x 200 gives 168 / 107.2 = 1.56, so
            // tab 1.
            const int tab = std::min(int((x - 32.0f) / 107.2f), 4);
            if (tab != S().page) Page(tab - S().page);
        }
        return;
    }
    const int n = Host_SettingsRowCount(S().page);
    int hit = -1;
    if (x >= 16 && x < 584 && y >= 128 && y < 174) hit = 0;
    for (int r = 1; hit < 0 && r < n; ++r) {
        const int slot = SlotOf(r);
        if (slot >= 0 && InSlot(slot, x, y)) hit = r;
    }
    if (hit >= 0 && hit != S().row) {
        S().row = hit;
        S().repaint = 1;
    }
    if (!click) return;
    if (x < 0 || y < 0 || x >= 600 || y >= 794) {
        S().open = 0;
        return;
    }
    if (hit < 0) return;
    const int side = x < 443 ? -1 : +1;
    const int count = Host_SettingsContentRows(S().page);
    // The left end of row 17 has two small zones, below 70 for -1 and from 70 up to 102 for +1;
    // the rest of the row activates.
    if (S().page == 1 && hit == 17 && x < 102) {
        Change(x < 70 ? -1 : +1, window);
    } else if (hit >= count) {
        Activate(window);
    } else if (S().page == 1) {
        if (hit == 0 || hit == 22 || hit == 23)
            Change(side, window);
        else
            Activate(window);
    } else if (S().page == 3) {
        Activate(window);
    } else if (S().page == 4) {
        if (hit == 0)
            Change(side, window);
        else
            Activate(window);
    } else {
        Change(side, window);
    }
}

// Keeps printable ASCII only and drops the rest byte by byte, so an accented letter in UTF-8
// vanishes whole. At 127 characters further input is ignored, which leaves index 127 for the
// terminator.
void Host_ScreenshotAppendText(const char *text)
{
    if (!text) return;
    size_t n = std::strlen(S().note);
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        if (*p >= 32 && *p <= 126 && n < 127) S().note[n++] = char(*p);
    S().note[n] = 0;
    S().message = nullptr;
    S().repaint = 1;
}

void Host_ApplyScreenshotRowAction(int delta, int activate)
{
    switch (S().row) {
    case 0:
        // Tags run from 0 to 6 and wrap: (0 - 1 + 7) % 7 is 6.
        S().issue_tag = (S().issue_tag + delta + 7) % 7;
        S().message = nullptr;
        S().repaint = 1;
        break;
    case 1:
        if (!activate) break;
        S().keyboard_open = !S().keyboard_open;
        S().message = nullptr;
        S().repaint = 1;
        break;
    case 2:
        if (Host_ScreenshotUploadUrl()) {
            int32_t &upload = host_options.controls[HOST_CONTROL_AUTO_UPLOAD];
            upload = !upload;
            S().message = nullptr;
        } else {
            S().message = kScreenshotNoUploadMessage;
        }
        S().repaint = 1;
        break;
    case 3:
    case 4:
        if (activate) Close(S().row == 3);
        break;
    }
}

// The grid is stored flat, ten keys to a row: row 3, column 6 is index 36, Space. Word labels are
// commands, single characters are typed. Done closes only the keyboard.
void Host_ScreenshotOskActivate(void)
{
    const char *key =
        kScreenshotOskKeys[std::clamp(S().key_row, 0, 3) * 10 + std::clamp(S().key_column, 0, 9)];
    if (std::strcmp(key, "Done") == 0) {
        CloseKeyboard();
    } else if (std::strcmp(key, "Clear") == 0) {
        S().note[0] = 0;
        S().repaint = 1;
    } else if (std::strcmp(key, "Bksp") == 0) {
        DeleteNoteChar();
    } else if (std::strcmp(key, "Space") == 0) {
        const size_t n = std::strlen(S().note);
        if (n < 127) {
            S().note[n] = ' ';
            S().note[n + 1] = 0;
        }
        S().message = nullptr;
        S().repaint = 1;
    } else {
        Host_ScreenshotAppendText(key);
    }
}

void Host_ProcessScreenshotPointer(int click, SDL_Window *window, SDL_Window *fallback, float wx,
                                   float wy)
{
    float x, y;
    ToOverlay(window, fallback, wx, wy, &x, &y);
    const bool keys = S().keyboard_open != 0;
    if (keys) {
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 10; ++c) {
                // Keys are 49.6 by 34 on a pitch of 53.6 by 38, so the 4-unit gaps belong to no
                // key: x 150, y 250 falls on column 2 of row 1, the letter m.
                const float left = 34.0f + 53.6f * float(c), top = 210.0f + 38.0f * float(k);
                if (x < left || x >= left + 49.6f || y < top || y >= top + 34.0f) continue;
                if (k != S().key_row || c != S().key_column) {
                    S().key_row = k;
                    S().key_column = c;
                    S().repaint = 1;
                }
                if (click) Host_ScreenshotOskActivate();
                return;
            }
    }
    // An open keyboard pushes the last three rows and the bottom edge down by 164 units (204 to
    // 368, 450 to 614).
    static const float kClosed[5][2] = {{112, 158}, {158, 204}, {204, 250}, {264, 310}, {310, 356}};
    static const float kOpen[5][2] = {{112, 158}, {158, 204}, {368, 414}, {428, 474}, {474, 520}};
    const auto &spans = keys ? kOpen : kClosed;
    int hit = -1;
    for (int r = 0; r < 5 && x >= 16 && x < 584; ++r)
        if (y >= spans[r][0] && y < spans[r][1]) hit = r;
    if (hit >= 0 && hit != S().row) {
        S().row = hit;
        // Hovering over another row closes the keyboard; `keys` keeps its old value, so this event
        // is still measured against the picture on screen.
        if (hit != 1) S().keyboard_open = 0;
        S().repaint = 1;
    }
    if (!click) return;
    const float height = keys ? 614.0f : 450.0f;
    if (x < 0 || x >= 600 || y < 0 || y >= height) {
        Close(0);
    } else if (hit == 0 || hit == 2) {
        Host_ApplyScreenshotRowAction(x < 443 ? -1 : +1, 0);
    } else if (hit == 1 || hit == 3 || hit == 4) {
        Host_ApplyScreenshotRowAction(+1, 1);
    }
}
