// Painting of the mods panel and the list question into the panel's
// surface. The layout is a canvas 700 units wide; a unit is s pixels, s
// following the window size, so the panel keeps its proportions.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/panel/vq_panel_internal.h"

// Draws the panel and the list question into one shared surface and puts it on the screen. vq_show
// is called once per frame and does work only when a redraw is due or the window size changed: it
// picks a scale, vq_panel_paint_scaled stores it and sizes the surface, and the given painter
// fills it from the global panel or question state. The drawing helpers share the scale and the
// surface, so they work only between the begin and finish of that surface. Layout is given in
// units, while rectangles, frames and gradients take pixels.
static const VqUiColor k_light = {0.8f, 0.86f, 0.95f, 1.0f};
static const VqUiColor k_text = {0.92f, 0.94f, 0.98f, 1.0f};
static const VqUiColor k_muted = {0.55f, 0.62f, 0.74f, 1.0f};
static const VqUiColor k_accent = {0.42f, 0.58f, 0.80f, 1.0f};
static const VqUiColor k_red = {0.9f, 0.14f, 0.15f, 1.0f};
static const VqUiColor k_black = {0.0f, 0.0f, 0.0f, 1.0f};

static VqUiSurface s_surface;
// Pixels per unit. The helpers below read it, so a function that measures at another scale has to
// put the old value back.
static float s_s = 1.0f;
// The window size vq_show last saw, used to notice a change.
static int s_last_width, s_last_height;

VqUiSurface *vq_panel_surface(void)
{
    return &s_surface;
}

/* ---- primitives (units unless said) ---- */

static int px(float units)
{
    // Rounds to the nearest pixel: 15 units at scale 1.25 are 18.75, so 19.
    return (int)lroundf(units * s_s);
}

static int thick(float units)
{
    // Rounds down but never below 2 pixels, so lines stay visible at small scales: 2 units give 2
    // pixels at scale 0.5 and 3 at 1.5.
    const int n = (int)(units * s_s);
    return n > 2 ? n : 2;
}

/* A whole-pixel rectangle. */
static void rect(int x, int y, int w, int h, VqUiColor c)
{
    // Callers may arrive at empty or negative sizes, such as h - 2 in a very low frame; those draw
    // nothing.
    if (w > 0 && h > 0)
        vq_ui_fill_round_rect(&s_surface, (float)x, (float)y, (float)w, (float)h, 0, c);
}

static VqUiColor mix(VqUiColor a, VqUiColor b, float t)
{
    // t = 0 gives a and t = 1 gives b. Alpha is mixed too, which is how the gradients fade out.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

/* A 1-pixel outline; pixels. */
static void vq_frame(int x, int y, int w, int h, VqUiColor c)
{
    rect(x, y, w, 1, c);
    rect(x, y + h - 1, w, 1, c);
    // The sides leave out the first and last row, so no corner pixel is covered twice by the
    // translucent colours used here.
    rect(x, y + 1, 1, h - 2, c);
    rect(x + w - 1, y + 1, 1, h - 2, c);
}

/* L-shaped brackets at the four corners; pixels. */
static void vq_corners(int x, int y, int w, int h, int length, int t, VqUiColor c)
{
    const int r = x + w, b = y + h;
    // Each upright starts after the thickness of its flat bar, hence length - t, so the two don't
    // overlap.
    rect(x, y, length, t, c), rect(x, y + t, t, length - t, c);
    rect(r - length, y, length, t, c), rect(r - t, y + t, t, length - t, c);
    rect(x, b - t, length, t, c), rect(x, b - length, t, length - t, c);
    rect(r - length, b - t, length, t, c), rect(r - t, b - length, t, length - t, c);
}

/* A horizontal gradient, one column at a time; pixels. */
static void vq_hgradient(int x, int y, int w, int h, VqUiColor from, VqUiColor to)
{
    // Dividing by w - 1 makes the last column exactly the end colour; a single column takes the
    // start colour and avoids dividing by zero.
    for (int c = 0; c < w; c++)
        rect(x + c, y, 1, h, mix(from, to, w > 1 ? (float)c / (float)(w - 1) : 0.0f));
}

/* A vertical gradient, one row at a time; pixels. */
static void vgradient(int x, int y, int w, int h, VqUiColor from, VqUiColor to)
{
    for (int r = 0; r < h; r++)
        rect(x, y + r, w, 1, mix(from, to, h > 1 ? (float)r / (float)(h - 1) : 0.0f));
}

/* A triangle of one-pixel columns pointing left (dir -1) or right (+1) with
   its tip at tip_x, centred on cy, about `tall` units tall. */
static void triangle(float tip_x, float cy, float tall, int dir, VqUiColor c)
{
    const int columns = px(tall / 2) > 1 ? px(tall / 2) : 1;
    const int tip = px(tip_x), mid = px(cy);
    for (int k = 0; k < columns; k++) {
        // Two pixels high at the tip, then growing evenly. With tall 12 at scale 1 there are 6
        // columns, from 2 up to 10 pixels high.
        const int h = 2 + (int)lroundf((float)k * (tall * s_s - 2) / (float)columns);
        // Columns run away from the tip: to the left of it for a triangle pointing right, and the
        // other way round.
        rect(dir > 0 ? tip - 1 - k : tip + k, mid - h / 2, 1, h, c);
    }
}

static void upper_ascii(char *buf, size_t size, const char *text)
{
    snprintf(buf, size, "%s", text);
    // Only a to z change, so the bytes of other UTF-8 characters stay intact and those letters
    // keep their case.
    for (char *p = buf; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
}

/* The width in pixels of text drawn letter by letter with spacing (units). */
static float spaced_width(const char *text, float size, float spacing)
{
    float width = 0.0f;
    int letters = 0;
    for (const char *p = text; *p;) {
        const char *start = p;
        vq_ui_utf8_next(&p);
        char letter[8] = {0};
        // Copies the bytes of one character, at most 7, so the zeroed buffer always ends in a
        // terminator.
        memcpy(letter, start, (size_t)(p - start) < 7 ? (size_t)(p - start) : 7);
        width += vq_ui_text_width(letter, size * s_s);
        letters++;
    }
    // There is one gap fewer than letters: three letters of 10 pixels with spacing 5 at scale 1
    // make 40. Empty text gives 0 instead of a negative gap.
    return letters > 0 ? width + spacing * s_s * (float)(letters - 1) : 0.0f;
}

/* Text drawn letter by letter with extra spacing (units); align 0 left, 1
   centre, 2 right of the whole width. The text is already translated. */
static float vq_spaced(float x, float y, float size, float spacing, VqUiColor c, const char *text,
                       int align)
{
    // Measured first because centring and right alignment need the whole width. The loop below
    // must advance exactly as spaced_width does, or aligned text would shift. The result is in
    // pixels, though x, y, size and spacing are units.
    const float width = spaced_width(text, size, spacing);
    float pen = x * s_s - (align == 1 ? width / 2 : (align == 2 ? width : 0.0f));
    for (const char *p = text; *p;) {
        const char *start = p;
        vq_ui_utf8_next(&p);
        char letter[8] = {0};
        memcpy(letter, start, (size_t)(p - start) < 7 ? (size_t)(p - start) : 7);
        vq_ui_draw_text(&s_surface, letter, 0, pen, y * s_s, size * s_s, c.r, c.g, c.b, c.a);
        pen += vq_ui_text_width(letter, size * s_s) + spacing * s_s;
    }
    return width;
}

static void text(float x, float y, float size, int align, VqUiColor c, const char *t)
{
    vq_ui_draw_text(&s_surface, t, align, x * s_s, y * s_s, size * s_s, c.r, c.g, c.b, c.a);
}

/* ---- pieces ---- */

static void vq_paint_window(int w, int h)
{
    // The ground covers the whole canvas, so it has to be painted before anything else.
    vgradient(0, 0, w, h, {0.055f, 0.075f, 0.14f, 0.97f}, {0.010f, 0.014f, 0.032f, 0.97f});
    // Faint lines on every third pixel row, kept one pixel in from the sides to leave the outline
    // alone.
    for (int y = 0; y < h; y += 3)
        rect(1, y, w - 2, 1, vq_ui_alpha(k_light, 0.022f));
    vq_frame(0, 0, w, h, vq_ui_alpha(k_light, 0.5f));
    vq_frame(px(5), px(5), w - 2 * px(5), h - 2 * px(5), vq_ui_alpha(k_light, 0.13f));
    vq_corners(0, 0, w, h, px(22), thick(2), vq_ui_alpha(k_light, 0.95f));
    vq_spaced(30, 32, 11, 4, k_red, "VANTOR QEL", 0);
}

static void vq_paint_rule(void)
{
    // Centred on unit 80 whatever thickness the scale gives.
    vq_hgradient(px(30), px(80) - thick(2) / 2, px(640), thick(2), k_red, vq_ui_alpha(k_red, 0));
    rect(px(30), px(86), px(640), 1, vq_ui_alpha(k_light, 0.08f));
}

static void vq_paint_row_ground(int index, int selected)
{
    const float top = 100.0f + 42.0f * (float)index;
    if (selected) {
        // The bar is 34 units high with 4 above and 4 below, which fills the 42 of a line.
        const int x = px(15), y = px(top + 4), w = px(670), h = px(34);
        vq_hgradient(x, y, w, h, vq_ui_alpha(k_accent, 0.34f), vq_ui_alpha(k_accent, 0));
        vq_hgradient(x, y, w, 1, vq_ui_alpha(k_light, 0.55f), vq_ui_alpha(k_light, 0));
        vq_hgradient(x, y + h - 1, w, 1, vq_ui_alpha(k_light, 0.40f), vq_ui_alpha(k_light, 0));
        triangle(40, top + 21, 12, 1, k_red);
    } else if (index > 0) {
        // A thin line separates a row from the one above; the first row has none above it, and a
        // selected row shows its bar instead.
        vq_hgradient(px(46), px(top), px(624), 1, vq_ui_alpha(k_light, 0.07f),
                     vq_ui_alpha(k_light, 0));
    }
}

static void vq_paint_scroll(int visible, int count, int scroll)
{
    // Without anything to scroll there is no bar, and this also keeps count - visible above zero
    // in the division below.
    if (count <= visible) return;
    const int track = px(42.0f * (float)visible - 8);
    const int thumb = track * visible / count;
    rect(px(686), px(104), 1, track, vq_ui_alpha(k_light, 0.15f));
    // Maps scroll 0 to the top and the largest scroll to the end. With 12 of 24 visible at scale
    // 1, the track is 496 and the thumb 248, so scroll 12 moves it by 248, exactly to the bottom.
    rect(px(685), px(104) + (track - thumb) * scroll / (count - visible), px(3), thumb, k_red);
}

// Tries the text up to each space, and up to its end, and keeps the longest piece that fits 640
// units. Text that fits as a whole returns its full length, and empty text returns 0.
int vq_help_first_line(const char *help, float scale)
{
    const float saved = s_s;
    s_s = scale;
    const size_t length = strlen(help);
    // Leaves room for the terminator in the 320-byte buffer.
    const size_t limit = length < 319 ? length : 319;
    char line[320];
    int cut = -1;
    for (size_t i = 0; i <= limit; i++) {
        if (i < limit && help[i] != ' ') continue;
        // The cap fell inside a word, so this is no place to break and the last space that fitted
        // stands.
        if (i == limit && limit < length && help[i] != ' ') break;
        memcpy(line, help, i);
        line[i] = '\0';
        // Longer pieces only get wider, so the search can end at the first one that is too wide.
        if (vq_ui_text_width(line, 14 * s_s) > 640 * s_s) break;
        cut = (int)i;
    }
    // Painting relies on the scale, so it is put back before returning.
    s_s = saved;
    // No space that fits: the line is not wrapped, only cut.
    return cut >= 0 ? cut : (int)limit;
}

static void vq_paint_help(const char *help, const char *hints, float y)
{
    // y is the lower edge of the list. The box covers y + 8 to y + 88 and so fits in the 100 units
    // that the canvas height keeps below the lines.
    const int x0 = px(15), y0 = px(y + 8), w = px(670), h = px(80);
    vgradient(x0, y0, w, h, {0.02f, 0.03f, 0.06f, 0.85f}, vq_ui_alpha(k_black, 0.85f));
    vq_frame(x0, y0, w, h, vq_ui_alpha(k_light, 0.3f));
    vq_corners(x0, y0, w, h, px(10), 1, vq_ui_alpha(k_light, 0.85f));
    const int first = vq_help_first_line(help, s_s);
    char line[320];
    snprintf(line, sizeof line, "%.*s", first, help);
    text(30, y + 31, 14, 0, k_text, line);
    const char *rest = help + first;
    // Drops the space the line was broken at, so the second line starts flush with the first.
    while (*rest == ' ')
        rest++;
    snprintf(line, sizeof line, "%s", rest);
    text(30, y + 50, 14, 0, k_text, line);
    char upper[160];
    upper_ascii(upper, sizeof upper, hints);
    vq_spaced(30, y + 72, 10, 1.6f, vq_ui_alpha(k_muted, 0.85f), upper, 0);
}

float vq_heading_size(const char *heading, float room, float scale, float *spacing)
{
    const float saved = s_s;
    s_s = scale;
    float size = 28, gap = 5;
    // Shrinks one unit at a time and scales the gap along, so size 21 gets a gap of 3.75. The
    // extra gap in the test keeps some air on the right. At size 16 it stops, even if the heading
    // is still too wide.
    while (spaced_width(heading, size, gap) + gap * s_s > room * s_s && size > 16) {
        size -= 1;
        gap = 5 * size / 28;
    }
    s_s = saved;
    if (spacing) *spacing = gap;
    return size;
}

/* ---- the panel ---- */

static void paint_value(const VqSettingsRow *row, int selected, float top, int active)
{
    const float t = top + 27;
    char value[96];
    if (row->kind == VQ_ROW_ACTION) {
        // An action has no value to show, so its column stays empty until the row is selected.
        if (!selected) return;
        vq_spaced(520, t - 1, 12, 2.5f, active ? k_red : k_muted,
                  vq_l10n_ui(active ? "PRESS ENTER" : "OFF"), 1);
        return;
    }
    vq_menu_row_value_text((VqSettingsRow *)row, value, sizeof value);
    if (row->kind == VQ_ROW_INFO) {
        text(520, t, 16, 1, vq_ui_alpha(k_muted, 0.95f), value);
        return;
    }
    const int y = px(top + 8);
    // The box runs from 376 to 664, which puts its centre at 520, where the values are centred.
    rect(px(376), y, px(664) - px(376), px(26), vq_ui_alpha(k_black, selected ? 0.45f : 0.25f));
    vq_frame(px(376), y, px(664) - px(376), px(26), vq_ui_alpha(k_light, selected ? 0.38f : 0.12f));
    // Compares with the text that vq_menu_row_value_text wrote, so a changed spelling there would
    // lose the spaced red and grey style and be drawn as plain text.
    if (strcmp(value, "On") == 0)
        vq_spaced(520, t - 1, 14, 3, vq_ui_alpha(k_red, selected ? 1.0f : 0.85f), "ON", 1);
    else if (strcmp(value, "Off") == 0)
        vq_spaced(520, t - 1, 14, 3, vq_ui_alpha(k_muted, 0.9f), "OFF", 1);
    else
        text(520, t, 17, 1, vq_ui_alpha(k_text, selected ? 1.0f : 0.85f), value);
    // The arrows mark the value that left and right would change.
    if (selected) {
        triangle(392, top + 21, 10, -1, k_red);
        triangle(648, top + 21, 10, 1, k_red);
    }
}

static void paint_entry(const VqPanelState *p, int line)
{
    // line is the place on the screen; scroll turns it into the index of the entry.
    const VqPanelEntry *e = &p->entries[p->scroll + line];
    const int selected = p->scroll + line == p->cursor, active = vq_entry_active(e);
    const float top = 100.0f + 42.0f * (float)line;
    vq_paint_row_ground(line, selected);
    // Both dimmings multiply: an inactive row that isn't selected gets 0.78 * 0.55, about 0.43.
    const float alpha = (selected ? 1.0f : 0.78f) * (active ? 1.0f : 0.55f);
    if (e->row < 0) {
        text(46, top + 27, 17, 0, vq_ui_alpha(k_text, alpha), e->name + e->name_offset);
        triangle(670, top + 21, 10, 1, selected ? k_red : vq_ui_alpha(k_muted, 0.7f));
        return;
    }
    const VqSettingsRow *row = vq_menu_row(e->row);
    text(46, top + 27, 17, 0, vq_ui_alpha(k_text, alpha), row->label);
    paint_value(row, selected, top, active);
}

static void help_and_hints(const VqPanelState *p, int visible)
{
    char help[320], hints[128];
    const char *base = "Nothing here yet.", *first = "";
    int active = 1;
    // entries[cursor] may only be read when there are entries; an empty page keeps the default
    // text and no first hint.
    if (p->count > 0) {
        const VqPanelEntry *e = &p->entries[p->cursor];
        active = vq_entry_active(e);
        if (e->row < 0) {
            const VqMenuPage *info = vq_menu_page_info(e->name);
            base = (info && info->help) ? info->help : "Open this page.";
            first = "Enter open";
        } else {
            const VqSettingsRow *row = vq_menu_row(e->row);
            base = row->help ? row->help : "";
            if (row->kind == VQ_ROW_ACTION)
                first = "Enter run";
            else if (vq_menu_row_adjustable(row))
                first = "Left/Right change";
        }
    }
    if (active)
        snprintf(help, sizeof help, "%s", vq_l10n_ui(base));
    else
        snprintf(help, sizeof help, "%s%s",
                 vq_l10n_ui("Off: turn it on in Manage mods, then restart. "), vq_l10n_ui(base));
    const char *esc = vq_l10n_ui(p->page[0] ? "Esc back" : "Esc close");
    // The translated text serves as the format, so it must keep the three %s in this order. For a
    // link at the root the untranslated result is "Up/Down select   Enter open   Esc close   F1
    // close"; without a first hint its separator is left out as well.
    snprintf(hints, sizeof hints, vq_l10n_ui("Up/Down select   %s%s%s   F1 close"),
             vq_l10n_ui(first), first[0] ? "   " : "", esc);
    vq_paint_help(help, hints, 100.0f + 42.0f * (float)visible);
}

void vq_paint(int width, int height)
{
    const VqPanelState *p = &g_vq_panel;
    // The 12 has to match VQ_PANEL_VISIBLE, from which the canvas height and the scroll are worked
    // out. An empty page counts as one line for its message.
    const int visible = p->count < 1 ? 1 : (p->count > 12 ? 12 : p->count);
    vq_paint_window(width, height);
    vq_spaced(670, 32, 11, 3, vq_ui_alpha(k_muted, 0.85f), vq_l10n_ui("GAME PAUSED"), 2);

    char heading[160], crumb[160], part[VQ_MENU_PATH_MAX];
    const char *slash = strchr(p->page, '/');
    float room = 640;
    if (slash != nullptr) {
        // On a page like "A/B/C" the heading shows "A" and the right side shows "C". The right
        // side is drawn first, because its width decides how much room the heading has.
        upper_ascii(crumb, sizeof crumb, vq_l10n_ui(strrchr(p->page, '/') + 1));
        const float cw = vq_spaced(670, 66, 14, 3, k_accent, crumb, 2);
        const int right = px(670) - (int)cw - px(10);
        const int columns = px(4.5f);
        // A small arrow pointing left, its columns 2, 4, 6 pixels high and so on up to the edge
        // beside the crumb.
        for (int k = 0; k < columns; k++)
            rect(right - columns + k, px(61) - (2 + 2 * k) / 2, 1, 2 + 2 * k,
                 vq_ui_alpha(k_accent, 0.8f));
        // cw is in pixels, so it is divided by the scale before being taken from units: 150 pixels
        // at scale 1.25 are 120 units, which leaves 488.
        room = 640 - (cw / s_s + 32);
    }
    if (p->page[0] == '\0') {
        snprintf(part, sizeof part, "MODS");
    } else {
        snprintf(part, sizeof part, "%.*s", (int)(slash ? slash - p->page : 95), p->page);
    }
    upper_ascii(heading, sizeof heading, vq_l10n_ui(part));
    float gap = 5;
    const float size = vq_heading_size(heading, room, s_s, &gap);
    vq_spaced(30, 66, size, gap, k_text, heading, 0);
    // Moves up to 46 when the crumb already takes the place at 66.
    if (p->page[0] != '\0' && !vq_page_active(p->page))
        vq_spaced(670, slash ? 46 : 66, 11, 3, k_muted, vq_l10n_ui("MOD OFF"), 2);
    vq_paint_rule();

    if (p->count == 0) text(46, 127, 16, 0, k_muted, "Nothing here yet.");
    // The second test stops at the end of the list, so a scroll that is too large can't read past
    // the entries.
    for (int line = 0; line < visible && p->scroll + line < p->count; line++)
        paint_entry(p, line);
    vq_paint_scroll(visible, p->count, p->scroll);
    vq_mod_manage_refresh();
    help_and_hints(p, visible);
}

void vq_paint_choose(int width, int height)
{
    const VqQuestionState *q = &g_vq_question;
    const int visible = q->count < 12 ? q->count : 12;
    vq_paint_window(width, height);
    char title[160];
    upper_ascii(title, sizeof title, vq_l10n_ui(q->title));
    vq_spaced(30, 66, 28, 5, k_text, title, 0);
    vq_paint_rule();
    for (int line = 0; line < visible && q->scroll + line < q->count; line++) {
        const int selected = q->scroll + line == q->cursor;
        vq_paint_row_ground(line, selected);
        // Title and help are translated here but the options are drawn as given, so the caller has
        // to supply them ready to show.
        text(46, 127.0f + 42.0f * (float)line, 17, 0, vq_ui_alpha(k_text, selected ? 1.0f : 0.78f),
             q->options[q->scroll + line]);
    }
    vq_paint_scroll(visible, q->count, q->scroll);
    vq_paint_help(vq_l10n_ui(q->help), vq_l10n_ui("Up/Down select   Enter choose"),
                  100.0f + 42.0f * (float)visible);
}

/* ---- frames ---- */

float vq_panel_scale(int window_width, int window_height, int height)
{
    // Takes the smallest of three limits: 94% of the width, 820 units for the window height, and
    // 94% of the height for this canvas. For 1920 by 1080 and height 704 these are about 2.58,
    // 1.32 and 1.44, so 1.32 wins and is rounded down to 1.25.
    float s = 0.94f * (float)window_width / 700.0f;
    if ((float)window_height / 820.0f < s) s = (float)window_height / 820.0f;
    if (0.94f * (float)window_height / (float)height < s)
        s = 0.94f * (float)window_height / (float)height;
    // The lower bound wins over fitting, so in a very small window the canvas can be larger than
    // the window.
    if (s < 0.5f) s = 0.5f;
    if (s > 2.5f) s = 2.5f;
    // Steps of an eighth keep the scale from changing with every pixel of a resize. Both bounds
    // are such steps, so rounding down stays within them.
    return floorf(s * 8.0f) / 8.0f;
}

int vq_panel_paint_scaled(float scale, int height, void (*paint)(int width, int height))
{
    // Set before paint runs, since the painters convert with it, and left in place afterwards.
    s_s = scale;
    // Rounded up so the last part of a unit isn't lost: 700 units at 1.125 are 787.5, so 788
    // pixels.
    const int w = (int)ceilf(700.0f * scale), h = (int)ceilf((float)height * scale);
    if (!vq_ui_surface_begin(&s_surface, w, h)) return 0;
    paint(w, h);
    vq_ui_surface_finish(&s_surface);
    return 1;
}

void vq_show(int *redraw, int height, void (*paint)(int width, int height))
{
    int Ww = 0, Wh = 0;
    // Returning here, or on a failed paint below, leaves redraw set, so the next frame tries
    // again.
    if (!vq_ui_font_ready() || !vq_ui_gpu_window_size(&Ww, &Wh)) return;
    // Catches a new size even when no resize event set the flag.
    if (Ww != s_last_width || Wh != s_last_height) *redraw = 1;
    s_last_width = Ww;
    s_last_height = Wh;
    if (!*redraw) return;
    if (!vq_panel_paint_scaled(vq_panel_scale(Ww, Wh, height), height, paint)) return;
    const int w = s_surface.width, h = s_surface.height - 1;
    vq_ui_gpu_show(&s_surface, (Ww - w) / 2, (Wh - h) / 2, 0.62f);
    *redraw = 0;
}
