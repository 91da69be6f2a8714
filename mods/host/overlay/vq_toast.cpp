// Toasts: one-line messages shown for four seconds near the top of the
// window through the mod overlay. A new toast replaces the current one; there
// is no queue. Without the overlay (headless runs) they are only logged.
#include <SDL3/SDL.h>
#include <math.h>
#include <stdio.h>

#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/overlay/vq_ui.h"

// Keeps one toast in a single shared record and leaves the drawing to the frame hook. Posting a
// text stores it with a deadline and a redraw flag. The next unblocked tick paints it into the
// surface and hands that to the GPU overlay, and a later tick takes it down once the deadline has
// passed.
#define VQ_TOAST_MAX 159
#define VQ_TOAST_MS 4000

static struct {
    char text[VQ_TOAST_MAX + 1];
    uint64_t deadline; /* SDL ticks in ms, 0 none */
    int redraw, shown, blocked;
    VqUiSurface surface;
} s_toast;

void vq_toast(const char *text)
{
    snprintf(s_toast.text, sizeof s_toast.text, "%s", text ? text : "");
    s_toast.deadline = SDL_GetTicks() + VQ_TOAST_MS;
    s_toast.redraw = 1;
    vq_mod_log(nullptr, "toast: %s", s_toast.text);
}

void vq_toast_block(int blocked)
{
    // The deadline keeps running while blocked, so a toast that expired meanwhile is dropped by
    // the next tick before its redraw. Clearing shown also keeps that expiry from hiding a picture
    // the new owner put up.
    s_toast.blocked = blocked;
    // While blocked the overlay belongs to the panel or the question.
    if (blocked)
        s_toast.shown = 0;
    else if (s_toast.deadline != 0)
        s_toast.redraw = 1;
}

float vq_toast_scale(int window_height)
{
    // Rounds down to eighths: a height of 1080 gives 10.5 eighths, floored to 10, so 1.25; a
    // height of 300 gives 0.25, raised to 0.5.
    const float s = floorf((float)window_height / 820.0f * 8.0f) / 8.0f;
    return s > 0.5f ? s : 0.5f;
}

static void draw_toast(int Ww, int Wh)
{
    const float s = vq_toast_scale(Wh);
    int width = (int)ceilf(60.0f * s + vq_ui_text_width(s_toast.text, 17.0f * s));
    if (width > Ww) width = Ww;
    const int height = (int)ceilf(44.0f * s);
    VqUiSurface *surface = &s_toast.surface;
    if (!vq_ui_surface_begin(surface, width, height)) return;
    vq_ui_fill_round_rect(surface, 0, 0, (float)width, (float)height, 10.0f * s,
                          {1.0f, 1.0f, 1.0f, 0.1f});
    // Inset by one pixel with a radius smaller by s, so the faint white rectangle below stays
    // visible as a thin rim.
    vq_ui_fill_round_rect(surface, 1, 1, (float)width - 2, (float)height - 2, 9.0f * s,
                          {0.075f, 0.082f, 0.102f, 0.96f});
    vq_ui_draw_text(surface, s_toast.text, 0, 30.0f * s, 28.0f * s, 17.0f * s, 0.93f, 0.95f, 0.98f,
                    1.0f);
    vq_ui_surface_finish(surface);
    s_toast.shown = vq_ui_gpu_show(surface, (Ww - width) / 2, (int)((float)Wh * 0.06f), 0.0f);
}

void vq_toast_tick(void)
{
    if (s_toast.blocked || s_toast.deadline == 0) return;
    if (SDL_GetTicks() >= s_toast.deadline) {
        s_toast.deadline = 0;
        if (s_toast.shown) vq_ui_gpu_hide();
        s_toast.shown = 0;
        return;
    }
    int Ww = 0, Wh = 0;
    // The redraw flag stays set on this return, so drawing is tried again each frame until the
    // deadline.
    if (!s_toast.redraw || !vq_ui_font_ready() || !vq_ui_gpu_window_size(&Ww, &Wh)) return;
    draw_toast(Ww, Wh);
    s_toast.redraw = 0;
}

static int toast_frame(void *payload, void *user)
{
    (void)payload;
    (void)user;
    vq_toast_tick();
    return 0;
}

void vq_toast_install(void)
{
    vq_hook_add(VQ_HOOK_FRAME, toast_frame, nullptr, 100, "toast");
}

const char *vq_toast_text(void)
{
    return s_toast.text;
}

uint64_t vq_toast_deadline(void)
{
    return s_toast.deadline;
}

int vq_toast_shown(void)
{
    return s_toast.shown;
}

const VqUiSurface *vq_toast_surface(void)
{
    return &s_toast.surface;
}

void vq_toast_forget(void)
{
    if (s_toast.shown) vq_ui_gpu_hide();
    s_toast.text[0] = '\0';
    s_toast.deadline = 0;
    s_toast.redraw = s_toast.shown = s_toast.blocked = 0;
}
