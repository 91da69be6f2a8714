// The "Vantor Qel - Setup" window: where the files live and which disc
// images to use, painted with the overlay's kit into its own window.
#include "host/setup.h"

#include "game/runtime/loading/game_disc.h"
#include "host/host_options.h"
#include "host/overlay_presenter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// All functions of the setup window work on this one state. Input changes the page, selection and
// disc slots and raises redraw, the window loop paints when it sees redraw, and done or quit ends
// the loop.
WelcomeState g_Welcome;

namespace
{

// These are SDL scancode values, compared with the event's scancode, so they mean key positions
// and not the letters of a layout.
enum {
    kKeyReturn = 40,
    kKeyEscape = 41,
    kKeyBackspace = 42,
    kKeySpace = 44,
    kKeyDown = 81,
    kKeyUp = 82,
    kKeyPadEnter = 88,
};

constexpr OverlayColour kText = {0.93f, 0.95f, 0.98f};
constexpr OverlayColour kMuted = {0.6f, 0.65f, 0.73f};
constexpr OverlayColour kAccent = {0.27f, 0.62f, 1.0f};
constexpr OverlayColour kWarning = {1.0f, 0.45f, 0.42f};

const char *const kSwitchFailed = "Could not copy your files there; nothing was changed.";

OverlayLayout s_layout; // the last painted layout, for the pointer

WelcomeState &W()
{
    return g_Welcome;
}

// Moving, pointer hits and the footer's position all use this count, so it has to match the rows
// that Welcome_Paint draws for each page.
int RowCount(void)
{
    return W().page == 0 ? 3 : 4;
}

// This also drops the current message, so code that wants to show one must set it after this call.
void Changed(void)
{
    W().redraw = 1;
    W().message = nullptr;
}

// Staying on the same row does nothing, so pointer movement within it neither repaints nor clears
// a message.
void Select(int row)
{
    if (row == W().selected) return;
    W().selected = row;
    Changed();
}

void Move(int step)
{
    const int n = RowCount();
    // Adding n before the remainder keeps it from going negative: up from row 0 of 3 gives (0 - 1
    // + 3) % 3 = 2, the last row.
    W().selected = (W().selected + step + n) % n;
    Changed();
}

void Back(void)
{
    Changed();
    // The disc page returns to the storage page with the earlier choice selected. When the storage
    // is fixed that page does not apply, so going back closes the setup, as it does from the
    // storage page itself.
    if (W().page == 1 && !W().storage_fixed) {
        W().page = 0;
        W().selected = W().portable_chosen ? 0 : 1;
    } else {
        W().quit = 1;
    }
}

// Opens and validates a chosen image: its disc (1 or 2), or 0.
int RecogniseDisc(const char *path)
{
    DiscImage image = {};
    // An image that fails to open is not closed; one that opens is closed on every path, whatever
    // the validation says.
    if (!vq_disc_open(&image, path)) return 0;
    int disc = 0;
    const int rc = Asset_ValidateVqImage(&image, &disc);
    vq_disc_close(&image);
    return rc == 0 && (disc == 1 || disc == 2) ? disc : 0;
}

void ChooseImage(int row)
{
    char path[HOST_PATH_MAX];
    // A result other than 1 leaves both slots as they were. The picker takes the disc number,
    // which is the row plus one.
    if (Host_SelectImage(row + 1, path) == 1) {
        const int disc = RecogniseDisc(path);
        // A recognised image goes into its own slot, and an unrecognised one stays on the chosen
        // row with status -1. Picking Disc 2 on row 0 gives disc 2 and slot 1, so row 0 keeps its
        // old entry and a message explains the move.
        const int slot = disc ? disc - 1 : row;
        std::snprintf(W().disc_path[slot], sizeof W().disc_path[slot], "%s", path);
        W().disc_status[slot] = disc ? 1 : -1;
        if (slot != row)
            W().message = slot == 0 ? "That image is Disc 1, so it went in the Disc 1 slot."
                                    : "That image is Disc 2, so it went in the Disc 2 slot.";
    }
    // The selection moves on to what is still needed: to Continue when both discs are ready, or
    // from Disc 1 to Disc 2 once the first is. This also runs after a cancelled picker.
    const bool one = W().disc_status[0] == 1, two = W().disc_status[1] == 1;
    if (one && two)
        W().selected = 2;
    else if (W().selected == 0 && one)
        W().selected = 1;
}

bool StartsWithIgnoringCase(const char *text, const char *prefix)
{
    // An empty prefix would match every text, so callers check that the base path is not empty
    // first.
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// The file name of a path, shortened to its last 33 characters when long.
void ShortName(const char *path, char (&out)[64])
{
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    // Names of up to 36 characters are shown whole. Longer ones become three dots and the last 33
    // characters, again 36 in all, which keeps the extension visible and fits the buffer.
    if (std::strlen(name) >= 37)
        std::snprintf(out, sizeof out, "...%s", name + std::strlen(name) - 33);
    else
        std::snprintf(out, sizeof out, "%s", name);
}

// Both pointers refer to string literals, so a hint can be returned by value; an unused second
// line is an empty string, not null.
struct Hint {
    const char *first, *second;
};

Hint RowHint(void)
{
    const WelcomeState &w = W();
    if (w.page == 0) {
        switch (w.selected) {
        case 0:
            // The copying is mentioned only when there are files elsewhere to bring over, so not
            // on a first start or when the storage is already portable.
            return {"Settings, saves, mods and HD backgrounds go in a userdata folder",
                    w.portable_now || w.first_start
                        ? "beside the game. Copy the whole folder to play on another PC."
                        : "beside the game; your current ones are copied there."};
        case 1:
            return {"Settings, saves, mods and HD backgrounds go in your user profile,",
                    w.portable_now ? "copied from userdata, which is kept as userdata-old."
                                   : "shared by every copy of the game on this PC."};
        default:
            return {"Close without changing anything.", ""};
        }
    }
    switch (w.selected) {
    case 0:
    case 1:
        return {"Choose the Vantor Qel (USA) CUE or BIN image for this disc.",
                w.portable_chosen ? "Keep it inside the game folder so the portable copy finds it."
                                  : "Picking the other disc by mistake puts it in its own slot."};
    case 2:
        return {"Next: graphics, controls, audio and the Mods menu, then Start game.",
                "Disc 2 can wait; the game asks for it when the story needs it."};
    default:
        // The wording follows what Back does on this row: it closes the window if the storage is
        // fixed and otherwise returns to the storage page.
        return {w.storage_fixed ? "Close without starting the game."
                                : "Back to where settings and saves are kept.",
                ""};
    }
}

// Coordinates and size are given in unscaled layout units and multiplied by s here, so callers
// must not scale them as well.
void Text(const char *text, int align, float x, float y, float size, OverlayColour c, float a,
          float s)
{
    DrawText(&g_OverlaySurface, text, align, x * s, y * s, size * s, c.r, c.g, c.b, a);
}

void PaintRow(int k, const char *label, const char *value, OverlayColour value_colour, float s)
{
    // The row origin 150 and pitch 46, and the highlight from x 16 to 624, are repeated in the
    // pointer test of Welcome_HandleEvent. Change them in both places or clicks will miss the
    // painted rows.
    const float y = 150.0f + 46.0f * float(k);
    const bool selected = W().selected == k;
    if (selected) {
        FillRoundRect(16 * s, (y + 3) * s, 608 * s, 40 * s, 9 * s, kAccent.r, kAccent.g, kAccent.b,
                      0.16f);
        FillRoundRect(20 * s, (y + 13) * s, 3 * s, 20 * s, 1.5f * s, kAccent.r, kAccent.g,
                      kAccent.b, 1.0f);
    }
    Text(label, 0, 32, y + 29, 17, kText, selected ? 1.0f : 0.82f, s);
    if (value) Text(value, 2, 608, y + 29, 15, value_colour, 1.0f, s);
}

void PaintDiscRow(int k, float s)
{
    static const char *const kNotSet[2] = {"Not set", "Not set (can wait)"};
    static const char *const kWrong[2] = {"Not the USA Disc 1", "Not the USA Disc 2"};
    char name[64];
    // Status 1 is an accepted image, -1 a rejected one and 0 an empty slot.
    switch (W().disc_status[k]) {
    case 1:
        ShortName(W().disc_path[k], name);
        PaintRow(k, k ? "Disc 2" : "Disc 1", name, kAccent, s);
        break;
    case -1:
        PaintRow(k, k ? "Disc 2" : "Disc 1", kWrong[k], kWarning, s);
        break;
    default:
        PaintRow(k, k ? "Disc 2" : "Disc 1", kNotSet[k], kMuted, s);
        break;
    }
}

} // namespace

void Welcome_Open(int first_start, const char *base)
{
    WelcomeState &w = W();
    // The whole state is reset first, so a second run in the same process does not inherit done,
    // quit or old slots.
    w = {};
    w.first_start = first_start ? 1 : 0;
    if (!first_start) {
        Host_InitOptions(1);
        const char *saved[2] = {host_options.disc1, host_options.disc2};
        for (int i = 0; i < 2; ++i)
            if (saved[i][0]) {
                std::snprintf(w.disc_path[i], sizeof w.disc_path[i], "%s", saved[i]);
                // Saved paths count as accepted without opening the images again.
                w.disc_status[i] = 1;
            }
    }
    const char *home = std::getenv("VQ_CONFIG_HOME");
    // A config home inside the game folder means portable storage is in use, and one set to
    // another place fixes the storage. With base /games/vq/, the home /games/vq/userdata is
    // portable and /home/u/cfg is fixed. With the variable unset, both flags are 0.
    w.portable_now = home && base && *base && StartsWithIgnoringCase(home, base) ? 1 : 0;
    w.storage_fixed = home && *home && !w.portable_now ? 1 : 0;
    // Fixed storage leaves nothing to choose, so the window opens on the disc page.
    w.page = w.storage_fixed ? 1 : 0;
    // Portable is preselected on a first start and wherever it is already in use.
    w.portable_chosen = w.first_start || w.portable_now ? 1 : 0;
    w.selected = w.page == 1 || w.portable_chosen ? 0 : 1;
    w.redraw = 1;
}

void Welcome_Accept(void)
{
    // Clearing comes first so that the messages set further down survive.
    Changed();
    WelcomeState &w = W();
    if (w.page == 0) {
        if (w.selected == 2) {
            w.quit = 1;
            return;
        }
        // Only the choice is recorded here. Files are moved later, by Welcome_Finish, so going
        // back and choosing again costs nothing.
        w.portable_chosen = w.selected == 0 ? 1 : 0;
        w.page = 1;
        w.selected = 0;
        return;
    }
    switch (w.selected) {
    case 0:
    case 1:
        ChooseImage(w.selected);
        break;
    case 2:
        // Disc 1 is required and Disc 2 may stay empty. Setting done only asks the window loop to
        // finish; Welcome_Finish can still clear it.
        if (w.disc_status[0] != 1)
            w.message = "Choose the Disc 1 image first.";
        else
            w.done = 1;
        break;
    default:
        Back();
        break;
    }
}

void Welcome_Layout(int w, int h, OverlayLayout *layout)
{
    // Without a usable window size the layout falls back to the size the window is created with.
    if (w < 1 || h < 1) {
        w = 760;
        h = 600;
    }
    // The heights are 150 above the rows, 46 for each of 3 or 4 rows and 100 for the footer.
    // Welcome_Paint uses the same two numbers for its frame, so they must change together.
    const float height = W().page == 0 ? 388.0f : 434.0f;
    // The panel takes up to 94% of the tighter side, within 0.5 and 2.5, and the scale is rounded
    // down to an eighth. For 760 by 600 on the disc page the width gives 1.116 and the height
    // 1.299, so the scale becomes 1.0 and the panel sits at 60, 83.
    float s = std::min(float(w) * 0.94f / 640.0f, float(h) * 0.94f / height);
    s = std::clamp(s, 0.5f, 2.5f);
    s = std::floor(s * 8.0f) / 8.0f;
    layout->scale = s;
    layout->width = int32_t(std::ceil(640.0f * s));
    layout->height = int32_t(std::ceil(height * s));
    layout->x = (w - layout->width) / 2;
    layout->y = (h - layout->height) / 2;
}

void Welcome_Paint(float s)
{
    const WelcomeState &w = W();
    OverlaySurface *surface = &g_OverlaySurface;
    // The surface must already have been sized for this layout, since the pixels are not checked
    // here. The window loop paints only after Host_OverlaySizeSurface succeeds.
    std::memset(surface->pixels, 0, size_t(surface->width) * size_t(surface->height) * 4);
    const float height = w.page == 0 ? 388.0f : 434.0f;
    const OverlayPaintContext context = {surface, nullptr, s};
    PaintFrame(&context, 640 * s, height * s);

    Text(w.page == 0 ? "Welcome to Vantor Qel" : "Disc images", 0, 32, 40, 26, kText, 1.0f, s);
    // With fixed storage the first step is skipped, so a step number would be misleading.
    Text(w.storage_fixed ? "SETUP"
         : w.page == 0   ? "STEP 1 OF 3"
                         : "STEP 2 OF 3",
         2, 608, 38, 14, kMuted, 1.0f, s);
    const char *intro[2];
    if (w.page == 1) {
        intro[0] = "Point the game at your Vantor Qel (USA) disc images.";
        intro[1] = "CUE or BIN files, as dumped from your own discs.";
    } else {
        intro[0] = w.first_start
                       ? "A short setup before the first start. Where should the game keep"
                       : "Setting up again. Where should the game keep";
        intro[1] = "your settings, saves and mods?";
    }
    Text(intro[0], 0, 32, 84, 16, kText, 0.82f, s);
    Text(intro[1], 0, 32, 108, 16, kText, 0.82f, s);
    // The line keeps at least one pixel, because int(s) is 0 at scales below 1.
    LookRect(surface, int(32 * s), int(138 * s), int(576 * s), std::max(int(s), 1), kText.r,
             kText.g, kText.b, 0.1f);

    if (w.page == 0) {
        // The accent colour marks the storage choice in force, which can differ from the
        // highlighted row.
        PaintRow(0, "Portable", "Next to the game", w.portable_chosen ? kAccent : kMuted, s);
        PaintRow(1, "Standard", "In your user folder", w.portable_chosen ? kMuted : kAccent, s);
        PaintRow(2, "Quit", nullptr, kMuted, s);
    } else {
        PaintDiscRow(0, s);
        PaintDiscRow(1, s);
        PaintRow(2, "Continue to settings", nullptr, kMuted, s);
        PaintRow(3, w.storage_fixed ? "Quit" : "Back", nullptr, kMuted, s);
    }

    const float foot = 150.0f + 46.0f * float(RowCount());
    LookRect(surface, int(32 * s), int((foot + 6) * s), int(576 * s), std::max(int(s), 1), kText.r,
             kText.g, kText.b, 0.1f);
    const Hint hint = RowHint();
    // A message takes the place of both hint lines until the next change clears it.
    if (w.message) {
        Text(w.message, 0, 32, foot + 32, 14, kWarning, 1.0f, s);
    } else {
        Text(hint.first, 0, 32, foot + 32, 14, kMuted, 1.0f, s);
        Text(hint.second, 0, 32, foot + 52, 14, kMuted, 1.0f, s);
    }
    Text("Up/Down select   Enter / South choose   Esc / East back", 0, 32, foot + 82, 13, kMuted,
         0.7f, s);
}

void Welcome_HandleEvent(const SDL_Event *e, SDL_Window *window)
{
    WelcomeState &w = W();
    switch (e->type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        w.quit = 1;
        break;
    case SDL_EVENT_WINDOW_EXPOSED:
    case SDL_EVENT_WINDOW_RESIZED:
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        w.redraw = 1;
        break;
    case SDL_EVENT_KEY_DOWN: {
        const int key = int(e->key.scancode);
        // Key repeat counts only for the arrows. A held Enter would otherwise accept the storage
        // page and then act on the disc page straight away.
        if (e->key.repeat && key != kKeyDown && key != kKeyUp) break;
        if (key == kKeyReturn || key == kKeySpace || key == kKeyPadEnter)
            Welcome_Accept();
        else if (key == kKeyEscape || key == kKeyBackspace)
            Back();
        else if (key == kKeyDown)
            Move(+1);
        else if (key == kKeyUp)
            Move(-1);
        break;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        switch (e->gbutton.button) {
        case SDL_GAMEPAD_BUTTON_SOUTH:
        case SDL_GAMEPAD_BUTTON_START:
            Welcome_Accept();
            break;
        case SDL_GAMEPAD_BUTTON_EAST:
            Back();
            break;
        case SDL_GAMEPAD_BUTTON_DPAD_UP:
            Move(-1);
            break;
        case SDL_GAMEPAD_BUTTON_DPAD_DOWN:
            Move(+1);
            break;
        default:
            break;
        }
        break;
    case SDL_EVENT_GAMEPAD_ADDED:
        // SDL delivers button and stick events only for gamepads that have been opened.
        SDL_OpenGamepad(e->gdevice.which);
        break;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
        if (e->gaxis.axis != SDL_GAMEPAD_AXIS_LEFTY) break;
        const int value = e->gaxis.value;
        // The stick has to pass 16000 to count and come back within 7999 to be released; between
        // the two the old direction holds. Readings of 17000, 12000 and 17000 move one row, and
        // the next move needs a return to the middle or a push the other way.
        int direction = w.stick;
        if (value > 16000)
            direction = 1;
        else if (value < -16000)
            direction = -1;
        else if (value >= -7999 && value <= 7999)
            direction = 0;
        if (direction != w.stick) {
            w.stick = direction;
            if (direction) Move(direction);
        }
        break;
    }
    case SDL_EVENT_MOUSE_MOTION:
    case SDL_EVENT_MOUSE_BUTTON_DOWN: {
        const bool motion = e->type == SDL_EVENT_MOUSE_MOTION;
        // Pointer positions arrive in window units while the layout is in pixels. With density 2,
        // layout x 100 and scale 2, a pointer at 300 becomes (600 - 100) / 2 = 250 units.
        const float density = window ? SDL_GetWindowPixelDensity(window) : 1.0f;
        const float s = s_layout.scale > 0 ? s_layout.scale : 1.0f;
        const float px = motion ? e->motion.x : e->button.x;
        const float py = motion ? e->motion.y : e->button.y;
        const float x = (px * density - float(s_layout.x)) / s;
        const float y = (py * density - float(s_layout.y)) / s;
        int row = -1;
        // The test for y at or past 150 is needed because the integer cast rounds towards zero, so
        // a point just above the rows would otherwise count as row 0.
        if (x >= 16 && x < 624 && y - 150 >= 0 && int((y - 150) / 46) < RowCount())
            row = int((y - 150) / 46);
        if (motion) {
            if (row >= 0) Select(row);
        } else if (e->button.button == 1) {
            if (row >= 0) {
                // Welcome_Accept acts on the selected row, so the clicked row must be selected
                // first.
                Select(row);
                Welcome_Accept();
            }
        } else if (e->button.button == 3) {
            Back();
        }
        break;
    }
    default:
        break;
    }
}

// Returns 1 when the setup was completed, 0 when the user quit and -1 when the window could not be
// opened.
int Host_RunSetupWindow(int first_start)
{
    const char *base = Host_BasePath();
    Welcome_Open(first_start, base);
    WelcomeState &w = W();
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
        std::fprintf(stderr, "Cannot open the setup window: %s\n", SDL_GetError());
        return -1;
    }
    SDL_Window *window = SDL_CreateWindow("Vantor Qel - Setup", 760, 600,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    SDL_Renderer *renderer = window ? SDL_CreateRenderer(window, nullptr) : nullptr;
    // A missing renderer covers both failures, since it is not created without a window.
    if (!renderer) {
        std::fprintf(stderr, "Cannot open the setup window: %s\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        return -1;
    }
    int pads = 0;
    if (SDL_JoystickID *ids = SDL_GetGamepads(&pads)) {
        for (int i = 0; i < pads; ++i)
            SDL_OpenGamepad(ids[i]);
        SDL_free(ids);
    }
    SDL_Texture *texture = nullptr;
    int texture_width = 0, texture_height = 0;
    // The inner loop runs until done or quit. If Welcome_Finish then reports a failed switch, it
    // has cleared done, and this outer loop puts the same window back to work.
    for (;;) {
        while (!w.done && !w.quit) {
            if (w.redraw) {
                w.redraw = 0;
                int pw = 0, ph = 0;
                SDL_GetWindowSizeInPixels(window, &pw, &ph);
                Welcome_Layout(pw, ph, &s_layout);
                int painted = 0;
                // The surface gets one row more than the layout for the spare backdrop row. If the
                // font or the surface is not ready, the frame is still presented, marked as not
                // painted.
                if (OverlayFontReady() &&
                    Host_OverlaySizeSurface(s_layout.width, s_layout.height + 1)) {
                    Welcome_Paint(s_layout.scale);
                    painted = 1;
                }
                Host_PresentOverlaySurface(renderer, &s_layout, painted, &texture, &texture_width,
                                           &texture_height);
            }
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, 100)) Welcome_HandleEvent(&event, window);
        }
        // Quit is tested first, so closing the window does not start the copy.
        if (w.quit || Welcome_Finish(base)) break;
    }
    // The texture goes before its renderer, which would free it too and leave a dangling pointer
    // here.
    if (texture) SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    // Input still queued from this window is dropped, so a last key press or close request does
    // not reach whoever reads events next.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    return w.quit ? 0 : 1;
}

int Welcome_Finish(const char *base)
{
    WelcomeState &w = W();
    // There is nothing to move when the storage is fixed or the choice equals the current place.
    if (w.storage_fixed || w.portable_chosen == w.portable_now) return 1;
    if (Welcome_SwitchStorage(base) == 0) return 1;
    // The copy runs while the window is still up, so a failure is shown on
    // the storage page rather than losing the files or the choice silently.
    w.done = 0;
    w.page = 0;
    w.selected = w.portable_chosen ? 0 : 1;
    w.redraw = 1;
    // The message is set directly along with redraw; a call to Changed after this would erase it.
    w.message = kSwitchFailed;
    return 0;
}

void Welcome_StoreDiscPaths(const char *base)
{
    // The variable is read again here, since portable_now describes the state when the window was
    // opened.
    const char *home = std::getenv("VQ_CONFIG_HOME");
    const bool portable = home && base && *base && StartsWithIgnoringCase(home, base);
    char *slots[2] = {host_options.disc1, host_options.disc2};
    for (int i = 0; i < 2; ++i) {
        // Slots without an accepted image leave the saved option as it was.
        if (W().disc_status[i] != 1) continue;
        const char *path = W().disc_path[i];
        // Both slashes and a drive letter count as absolute. Checking path[0] first keeps an empty
        // path from being read past its end.
        const bool absolute = path[0] == '/' || path[0] == '\\' || (path[0] && path[1] == ':');
        // Portable storage keeps paths inside the game folder relative, so the folder can be
        // moved: with base /games/vq/, the path /games/vq/discs/1.cue is stored as discs/1.cue.
        // Base must end with a separator, both for this cut and for the join below.
        if (portable && StartsWithIgnoringCase(path, base))
            std::snprintf(slots[i], HOST_PATH_MAX, "%s", path + std::strlen(base));
        else if (!absolute && base)
            std::snprintf(slots[i], HOST_PATH_MAX, "%s%s", base, path);
        else
            std::snprintf(slots[i], HOST_PATH_MAX, "%s", path);
    }
}
