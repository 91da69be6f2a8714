// Painting of the settings panel, the movie-skip prompt and the screenshot
// dialog from the overlay state. Every call repaints the whole panel.
#include "host/settings_paint.h"

#include "game/runtime/loading/game_disc.h"
#include "host/hd_pack.h"
#include "host/host_options.h"
#include "host/overlay_paint.h"
#include "host/settings_overlay.h"
#include "host/settings_rows.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Clears the surface (spare row included), paints, then makes the backdrop
// pixel opaque black so the presenter dims the game picture.
template <typename Paint> void PaintScreen(float s, Paint paint)
{
    // All three screens share this one global surface, so each paint replaces the one before it. A
    // surface with no pixels or an empty size is left alone without an error.
    OverlaySurface *surface = &g_OverlaySurface;
    if (!surface->pixels || surface->width < 1 || surface->height < 1) return;
    std::memset(surface->pixels, 0, size_t(surface->width) * size_t(surface->height) * 4);
    const OverlayPaintContext context = {surface, &g_SettingsOverlay, s};
    paint(&context);
    // The index (height - 1) * width is the first pixel of the spare last row, and byte 3 is its
    // alpha. It is written last because the memset above would wipe it.
    reinterpret_cast<uint8_t *>(&surface->pixels[size_t(surface->height - 1) * surface->width])[3] =
        255;
}

// Position and size are surface pixels here: callers multiply by the scale before calling.
void Text(const OverlayPaintContext *c, const char *text, int align, float x, float y, float size,
          OverlayColour colour, float a)
{
    DrawText(c->surface, text, align, x, y, size, colour.r, colour.g, colour.b, a);
}

// Rows are 46 units apart, and slots from 10 on sit 14 units lower to set the fixed rows apart. At
// scale 1, slot 0 starts at 128, slot 9 at 542, slot 10 at 602 and slot 11 at 648.
float SlotTop(int slot, float s)
{
    return (128.0f + 46.0f * float(slot) + (slot >= 10 ? 14.0f : 0.0f)) * s;
}

// The binding's name as the Controls page shows it.
const char *BindingName(int device, int code)
{
    // A nonzero device means the controller. Codes 26 and 27 stand for the triggers and must be
    // caught before the code is cast to an SDL button.
    if (device) {
        if (code == 26) return "Left trigger";
        if (code == 27) return "Right trigger";
        const char *name =
            code >= 0 ? SDL_GetGamepadStringForButton(SDL_GamepadButton(code)) : nullptr;
        return name && *name ? name : "Unbound";
    }
    if (code <= 0) return "Unbound";
    // The scancode goes through the current keyboard layout first, so the name matches what is
    // printed on the user's key.
    const char *name =
        SDL_GetKeyName(SDL_GetKeyFromScancode(SDL_Scancode(code), SDL_KMOD_NONE, false));
    // Names with bytes of 0x80 or above are refused and the scancode's own name is used below. The
    // unsigned cast matters: where char is signed, such a byte would be negative and pass the
    // test.
    bool ascii = name && *name;
    for (const char *p = name; ascii && *p; ++p)
        ascii = (unsigned char)*p < 0x80;
    if (ascii) return name;
    name = SDL_GetScancodeName(SDL_Scancode(code));
    return name && *name ? name : "Unbound";
}

// The five tabs are 107.2 units wide and fill 32 to 568, which leaves equal margins in the 600
// unit panel.
void PaintTabs(const OverlayPaintContext *c)
{
    const float s = c->s;
    for (int i = 0; i < 5; ++i) {
        const float L = 32.0f + 107.2f * float(i);
        const bool selected = i == c->state->page;
        // The page name is copied because it is upper-cased in place, ASCII letters only. The
        // precision of 31 leaves room for the terminator.
        char name[32];
        std::snprintf(name, sizeof name, "%.31s", kPageNames[i]);
        for (char *p = name; *p; ++p)
            if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
        if (selected) {
            // The band is inset 3 units on both sides of the tab and fades in downwards, from
            // alpha 0 on its first line to 0.3 on its last. The test on n avoids dividing by zero
            // when the band is one line high.
            const int x = int((L + 3) * s), w = int(101.2f * s), top = int(62 * s), n = int(34 * s);
            for (int k = 0; k < n; ++k)
                LookFill(c->surface, x, top + k, w, 1, kOverlayBand,
                         n > 1 ? 0.3f * float(k) / float(n - 1) : 0.0f);
            // The underline keeps at least 2 pixels at small scales and ends flush with the bottom
            // of the band.
            const int t = std::max(int(2 * s), 2);
            LookFill(c->surface, x, top + n - t, w, t, kOverlayAccent, 1.0f);
        }
        const OverlayColour colour = selected ? kOverlayText : kOverlayMuted;
        DrawSpaced(c->surface, name, 1, (L + 53.6f) * s, 84 * s, 12 * s, 2 * s, colour.r, colour.g,
                   colour.b, selected ? 1.0f : 0.9f);
    }
}

// The label goes in empty because this row draws its own: the factor between two arrows, then the
// text. PaintValueRow still supplies the binding on the right.
void PaintSpeedRow(const OverlayPaintContext *c, int selected, float centre, float baseline,
                   const char *value, float alpha)
{
    const float s = c->s;
    PaintValueRow(c, "", value, selected, 0, centre, baseline, kOverlayText.r, kOverlayText.g,
                  kOverlayText.b, alpha);
    char factor[16];
    std::snprintf(factor, sizeof factor, "%ux", unsigned(host_options.speed));
    Text(c, factor, 1, 70 * s, baseline, 17 * s, kOverlayText, alpha);
    Text(c, "Fast forward", 0, 102 * s, baseline, 17 * s, kOverlayText, alpha);
    const int columns = int(4.5f * s + 0.5f), top = int(centre + 0.5f) - 1;
    // Speed runs from 2 to 4, and an arrow is dimmed when there is no step left on its side. At 2x
    // the left one is dim, at 3x both are lit, at 4x the right one is dim.
    const bool can[2] = {host_options.speed > 2, host_options.speed < 4};
    // The arrows mirror each other around the factor centred at 70. The right tip is pulled in by
    // one pixel because 88 is the exclusive edge: at scale 1 the tips are pixels 52 and 87.
    const int tips[2] = {int(52 * s + 0.5f), int(88 * s + 0.5f) - 1};
    for (int side = 0; side < 2; ++side) {
        OverlayColour colour = kOverlayMuted;
        float a = 0.3f;
        if (can[side]) {
            colour = selected ? kOverlayAccent : kOverlayMuted;
            a = selected ? 1.0f : 0.75f;
        }
        LookTriangle(c->surface, tips[side], side == 0 ? 1 : -1, columns, top, colour, a);
    }
}

// The row number n picks the content and the selection, while slot picks the height on the panel.
// The two differ for the fixed rows and on a scrolled Controls page.
void PaintRow(const OverlayPaintContext *c, int n, int slot)
{
    const SettingsOverlayState &st = *c->state;
    const float s = c->s;
    const float top = SlotTop(slot, s), centre = top + 23 * s, baseline = centre + 6 * s;
    const int selected = n == st.row;
    const float alpha = selected ? 1.0f : 0.78f;
    // Slots 0 and 10 are the first rows of their groups, the content rows and the fixed rows, and
    // the third argument marks them.
    LookRowBand(c, selected, slot == 0 || slot == 10, 600, top, centre);
    const int count = Host_SettingsContentRows(st.page);
    auto valueRow = [&](const char *label, const char *value, int highlight) {
        PaintValueRow(c, label, value, selected, highlight, centre, baseline, kOverlayText.r,
                      kOverlayText.g, kOverlayText.b, alpha);
    };
    // The two numbers after the content rows are the fixed rows: count resumes or starts the game,
    // count + 1 quits. Returning here keeps these numbers away from the page tables below.
    if (n >= count) {
        const bool quit = n == count + 1;
        // Right after the setup the game has not begun: this row starts it.
        const char *resume = host_settings_startup ? "Start game" : "Resume game";
        Text(c, quit ? "Quit game" : resume, 0, 48 * s, baseline, 17 * s,
             quit ? kOverlayAccent : kOverlayText,
             selected ? 1.0f
             : quit   ? 0.85f
                      : 0.78f);
        if (selected)
            DrawSpaced(c->surface, "PRESS ENTER", 1, 443 * s, baseline - s, 12 * s, 2.5f * s,
                       kOverlayAccent.r, kOverlayAccent.g, kOverlayAccent.b, 1.0f);
        return;
    }
    char text[64];
    switch (st.page) {
    case 0:
    case 2: {
        // The Audio table has a single row, so it is read at index 0. The value is clamped into
        // the name list: with 3 names, a getter that returns 7 shows the third. A row therefore
        // needs a count of at least 1.
        const HostSettingsRow &row = st.page == 0 ? kGraphics[n] : kAudio[0];
        valueRow(row.label, row.names[std::clamp(row.get(), 0, row.count - 1)], 0);
        break;
    }
    case 1:
        if (n == 0) {
            valueRow("Input device", st.device ? "Controller" : "Keyboard", 0);
        } else if (n == 22) {
            std::snprintf(text, sizeof text, "%u%%",
                          unsigned(host_options.controls[HOST_CONTROL_RUN_THRESHOLD]));
            valueRow("Field run threshold", text, 0);
        } else if (n == 23) {
            valueRow("Fast-forward button", host_options.speed_toggle ? "Toggle" : "Hold", 0);
        } else {
            int unbound = 0;
            const int *table = Host_DeviceBindings(st.device, &unbound);
            // The key prompt replaces the binding on the selected row alone; the other rows keep
            // showing theirs during a capture.
            const bool capture = selected && st.capturing;
            // Row 0 is the device, so binding n - 1 belongs to row n. Row 1 shows entry 0 of the
            // table.
            const char *value =
                capture ? "Press key or button..." : BindingName(st.device, table[n - 1]);
            // Row 17 has its own painter because of the arrows, and this break leaves the switch
            // before the common label is drawn.
            if (n == 17) {
                PaintSpeedRow(c, selected, centre, baseline, value, alpha);
                break;
            }
            static const char *const kActionLabels[3] = {"Settings menu",
                                                         "Settings menu, held with", "Mods menu"};
            // Rows 19 to 21 take their labels from the local list, so row 20 reads entry 1. Rows
            // 22 and 23 were handled further up and do not reach this index.
            valueRow(n >= 19 ? kActionLabels[n - 19] : host_button_names[n - 1], value, capture);
        }
        break;
    case 3:
        if (n == 2) {
            valueRow("Setup wizard", "Run again", 0);
        } else {
            std::snprintf(text, sizeof text, "Disc %d", n + 1);
            valueRow(text, g_CdImageVolumes[n] ? "Mounted" : "Select image...", 0);
        }
        break;
    case 4:
        if (n == 0) {
            valueRow(kModsRowLabels[0], Host_HdRowValue(), 0);
        } else if (n == 3) {
            valueRow(kModsRowLabels[3], "Open menu", 0);
        } else {
            // Rows 1 and 2 are actions rather than settings, so the verb is drawn around x 443,
            // where the fixed rows show PRESS ENTER.
            Text(c, kModsRowLabels[n], 0, 48 * s, baseline, 17 * s, kOverlayText, alpha);
            const char *value =
                n == 1
                    ? (Host_HdRunning() ? "Cancel download" : "Download / update")
                    : (Host_HdPackState() == HOST_HD_INSTALLED ? "Verify files" : "Not installed");
            Text(c, value, 1, 443 * s, baseline, 17 * s, selected ? kOverlayAccent : kOverlayText,
                 selected ? 1.0f : 0.85f);
        }
        break;
    }
}

// The status uses the space between the four Mods rows, which end at 312, and the fixed rows,
// which start at 602. A running download replaces the version line.
void PaintModsStatus(const OverlayPaintContext *c)
{
    const float s = c->s;
    char line[160];
    if (Host_HdRunning()) {
        // Clamping keeps the fill inside the bar's border whatever progress is reported.
        const int progress = std::clamp(Host_HdProgress(), 0, 100);
        std::snprintf(line, sizeof line, "Downloading / verifying: %d%%", progress);
        Text(c, line, 0, 32 * s, 312 * s, 15 * s, kOverlayText, 1.0f);
        const int x = int(32 * s), y = int(330 * s), w = int(536 * s), h = int(10 * s);
        LookRect(c->surface, x, y, w, h, 0, 0, 0, 0.45f);
        LookBorder(c->surface, x, y, w, h, kOverlayLine, 0.3f);
        // The filled width includes the one pixel border on each side, so n = f - 2 columns are
        // drawn and widths below 3 draw none. At scale 1, 50% gives f = 268 and 266 columns. The
        // gradient spans the filled part, so its right end stays brightest.
        const int f = int(536 * s * float(progress) / 100.0f);
        if (f >= 3) {
            const int n = f - 2;
            for (int k = 0; k < n; ++k)
                LookFill(c->surface, x + 1 + k, int(331 * s), 1, int(8 * s), kOverlayAccent,
                         n > 1 ? 0.7f + 0.3f * float(k) / float(n - 1) : 0.7f);
        }
        return;
    }
    std::snprintf(line, sizeof line, "Installed version: %s",
                  Host_HdPackState() == HOST_HD_LOCAL_PREVIEW ? "local preview"
                                                              : Host_HdPackVersion());
    Text(c, line, 0, 32 * s, 312 * s, 15 * s, kOverlayMuted, 1.0f);
}

// Later steps paint over earlier ones, so the frame has to come first.
void PaintPanel(const OverlayPaintContext *c)
{
    const SettingsOverlayState &st = *c->state;
    const float s = c->s;
    PaintFrame(c, 600 * s, 794 * s);
    LookTitle(c, "SETTINGS", host_settings_startup ? "SETUP" : "GAME PAUSED", 600, 108);
    PaintTabs(c);
    const int count = Host_SettingsContentRows(st.page);
    for (int n = 0; n < count + 2; ++n) {
        int slot = n;
        if (n == count) slot = 10;
        if (n == count + 1) slot = 11;
        // On Controls the device row stays in slot 0 and nine rows scroll beneath it in slots 1 to
        // 9. With scroll 5, row 6 lands in slot 1 and row 14 in slot 9; rows outside that window
        // are skipped. The fixed rows do not scroll.
        if (st.page == 1 && n >= 1 && n < count) {
            if (n <= st.scroll || n > st.scroll + 9) continue;
            slot = n - st.scroll;
        }
        PaintRow(c, n, slot);
    }
    if (st.page == 1) {
        LookFill(c->surface, int(588 * s), int(178 * s), 1, int(406 * s), kOverlayLine, 0.15f);
        // Nine of the 23 scrolling rows are visible, which gives the thumb its share of the track
        // and scroll a range of 0 to 14. At scale 1 the thumb is 158 high, and scroll 14 puts it
        // at 426, so it ends at 584 with the track.
        const int thumb = int(406 * s * 9 / 23);
        const int scroll = std::clamp(st.scroll, 0, 14);
        const int top = int(178 * s + (406 * s - float(thumb)) * float(scroll) / 14.0f);
        LookFill(c->surface, int(587 * s), top, int(3 * s), thumb, kOverlayAccent, 1.0f);
    }
    if (st.page == 4) PaintModsStatus(c);
    // A message wins over the capture prompt, which wins over the row's own help.
    const char *help = st.message && *st.message ? st.message
                       : st.capturing ? "Press a key or controller button to bind. Esc cancels."
                                      : Host_SettingsRowHelp(st.page, st.row);
    LookHelpBox(c, help,
                st.page == 4 ? "Enter / click activate   PgUp/PgDn page   Esc resume"
                             : "Up/Down select   Left/Right change   PgUp/PgDn page   Esc resume",
                702, 80);
}

// Row 0 is Yes and row 1 is No. The rows keep the panel's measures: tops 112 and 158, centres 23
// lower and baselines 6 below those.
void PaintPrompt(const OverlayPaintContext *c)
{
    const SettingsOverlayState &st = *c->state;
    const float s = c->s;
    PaintFrame(c, 460 * s, 264 * s);
    LookTitle(c, "SKIP CUTSCENE", "MOVIE PAUSED", 460, 66);
    Text(c, "Do you want to skip the cutscene?", 0, 32 * s, 96 * s, 16 * s, kOverlayText, 0.82f);
    LookRowBand(c, st.row == 0, 1, 460, 112 * s, 135 * s);
    Text(c, "Yes", 0, 48 * s, 141 * s, 17 * s, kOverlayText, st.row == 0 ? 1.0f : 0.78f);
    LookRowBand(c, st.row == 1, 0, 460, 158 * s, 181 * s);
    Text(c, "No", 0, 48 * s, 187 * s, 17 * s, kOverlayText, st.row == 1 ? 1.0f : 0.78f);
    LookFill(c->surface, int(32 * s), int(208 * s), int(396 * s), 1, kOverlayLine, 0.1f);
    LookLetters(c->surface, "UP/DOWN SELECT   ENTER CONFIRM   ESC KEEP WATCHING", 32 * s, 240 * s,
                10 * s, 1.6f * s, kOverlayMuted, 0.85f);
}

void PaintDialog(const OverlayPaintContext *c)
{
    const SettingsOverlayState &st = *c->state;
    const float s = c->s;
    const bool keys = st.keyboard_open != 0;
    // The on-screen keyboard makes the dialog 164 units taller, and the rows below the note move
    // down by the same amount.
    const float H = keys ? 614.0f : 450.0f;
    const char *env = SDL_getenv("VQ_SCREENSHOT_UPLOAD_URL");
    // Either a nonempty environment variable or a saved address is enough to count as configured.
    const bool upload = (env && *env) || host_options.upload_url[0];
    const bool auto_upload = host_options.controls[HOST_CONTROL_AUTO_UPLOAD] != 0;
    PaintFrame(c, 600 * s, H * s);
    LookTitle(c, "SAVE SCREENSHOT", "GAME PAUSED", 600, 66);
    Text(c, st.background_info[0] ? st.background_info : "Background ID: none", 0, 32 * s, 96 * s,
         15 * s, kOverlayBand, 1.0f);

    // While the on-screen keyboard is open no row counts as selected, since the highlight belongs
    // to the keys.
    auto sel = [&](int row) { return !keys && st.row == row; };
    LookRowBand(c, sel(0), 1, 600, 112 * s, 135 * s);
    PaintValueRow(c, "Issue tag", kScreenshotTagNames[std::clamp(st.issue_tag, 0, 6)], sel(0), 0,
                  135 * s, 141 * s, kOverlayText.r, kOverlayText.g, kOverlayText.b,
                  sel(0) ? 1.0f : 0.78f);

    // The note has its band and cursor when its row is selected, and also for as long as the
    // keyboard is open, whatever st.row holds.
    const bool editing = st.row == 1 || keys;
    LookRowBand(c, editing, 0, 600, 158 * s, 181 * s);
    Text(c, "Note", 0, 48 * s, 187 * s, 17 * s, kOverlayText, sel(1) ? 1.0f : 0.78f);
    if (editing) {
        // The extra byte makes room for the bar that serves as the cursor after the note.
        char note[sizeof st.note + 1];
        std::snprintf(note, sizeof note, "%.127s|", st.note);
        Text(c, note, 0, 138 * s, 187 * s, 16 * s, kOverlayText, 1.0f);
    } else if (st.note[0]) {
        Text(c, st.note, 0, 138 * s, 187 * s, 16 * s, kOverlayText, 1.0f);
    } else {
        Text(c, "Type or press Enter / South for keyboard...", 0, 138 * s, 187 * s, 15 * s,
             kOverlayMuted, 1.0f);
    }

    // Cancel follows the save row at the usual 46 units, but the save row sits 60 below
    // Auto-upload. That extra 14 starts a new group, which is why r == 3 is marked as a first row
    // below.
    const float tops[3] = {keys ? 368.0f : 204.0f, keys ? 428.0f : 264.0f, keys ? 474.0f : 310.0f};
    for (int r = 2; r <= 4; ++r) {
        const float top = tops[r - 2] * s, centre = top + 23 * s, baseline = centre + 6 * s;
        LookRowBand(c, sel(r), r == 3, 600, top, centre);
        if (r == 2) {
            PaintValueRow(c, "Auto-upload",
                          upload ? (auto_upload ? "On" : "Off") : "Not configured", sel(2), 0,
                          centre, baseline, kOverlayText.r, kOverlayText.g, kOverlayText.b,
                          sel(2) ? 1.0f : 0.78f);
        } else if (r == 3) {
            // The label promises an upload only when the option is on and an address exists.
            Text(c, auto_upload && upload ? "Save & upload screenshot" : "Save screenshot", 0,
                 48 * s, baseline, 17 * s, kOverlayText, sel(3) ? 1.0f : 0.78f);
        } else {
            Text(c, "Cancel", 0, 48 * s, baseline, 17 * s, sel(4) ? kOverlayAccent : kOverlayText,
                 sel(4) ? 1.0f : 0.78f);
        }
    }

    if (keys) {
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 10; ++j) {
                // Ten keys at a pitch of 53.6 span 34 to 566, and the four key rows end at 358,
                // just above the Auto-upload row at 368. Labels are centred 24.8 units in, half a
                // key. Key row 2, column 3 reads entry 23.
                const int x = int((34 + 53.6f * float(j)) * s), y = int((210 + 38 * k) * s);
                const int w = int(49.6f * s), h = int(34 * s);
                const bool chosen = k == st.key_row && j == st.key_column;
                if (chosen) {
                    LookFill(c->surface, x, y, w, h, kOverlayAccent, 0.3f);
                    LookBorder(c->surface, x, y, w, h, kOverlayAccent, 1.0f);
                } else {
                    LookRect(c->surface, x, y, w, h, 0, 0, 0, 0.35f);
                    LookBorder(c->surface, x, y, w, h, kOverlayLine, 0.18f);
                }
                Text(c, kScreenshotOskKeys[k * 10 + j], 1, (58.8f + 53.6f * float(j)) * s,
                     (232 + 38 * k) * s, 14 * s, chosen ? kOverlayText : kOverlayMuted, 1.0f);
            }
    }
    const char *help =
        st.message && *st.message ? st.message
        : keys ? "D-pad select key   South/Enter type   West Bksp   North Space   Start Done"
               : "Type note or press South/Enter on Note for controller keyboard. Start saves.";
    // The box is placed from the bottom edge, so it follows both heights and ends 10 units above
    // it.
    LookHelpBox(c, help, "Up/Down select   Left/Right change   Start/Enter save   Esc/East cancel",
                H - 88, 78);
}

} // namespace

// The surface must cover 600 by 794 units at this scale, plus the spare row, for the panel to show
// whole.
void OverlayPaint(float s)
{
    PaintScreen(s, PaintPanel);
}

void OverlayPaintPrompt(float s)
{
    PaintScreen(s, PaintPrompt);
}

// The height needed depends on keyboard_open, 614 units with the keyboard and 450 without, so the
// surface has to be sized again when that changes.
void OverlayPaintScreenshot(float s)
{
    PaintScreen(s, PaintDialog);
}
