// The mod host's overlay: a software RGBA surface with rectangles and text,
// the GPU overlay that lays it over the game window, and toasts.
// Game thread only, no locks.
#pragma once

#include <stddef.h>
#include <stdint.h>

/// Premultiplied RGBA8 pixels, rows top first. The height includes one
/// extra bottom row that is never drawn into: its first pixel is the
/// backdrop colour of the overlay.
typedef struct VqUiSurface {
    uint8_t *pixels;
    int width;
    int height;
} VqUiSurface;

/// Not premultiplied, each 0..1.
typedef struct VqUiColor {
    float r, g, b, a;
} VqUiColor;

/// 1 when the embedded font is usable; the first call makes the font record
/// and the outcome is kept for the run.
int vq_ui_font_ready(void);
/// Prepares a zeroed surface of width x (height + 1) pixels, reusing the
/// buffer when the size is unchanged. 1, or 0 (empty surface) when the
/// allocation fails or a size is not positive.
int vq_ui_surface_begin(VqUiSurface *surface, int width, int height);
/// Makes the backdrop colour opaque black.
void vq_ui_surface_finish(VqUiSurface *surface);
/// Frees the buffer; the surface becomes empty.
void vq_ui_surface_free(VqUiSurface *surface);
/// Anti-aliased filled rounded rectangle, geometry in surface pixels.
void vq_ui_fill_round_rect(VqUiSurface *surface, float x, float y, float w, float h, float radius,
                           VqUiColor colour);
/// Width in pixels of the translated text at size (the em in pixels).
float vq_ui_text_width(const char *text, float size);
/// One line of translated UTF-8 text with its baseline at y; align 0 starts
/// at x, 1 centres on x, 2 ends at x. Needs a ready font.
void vq_ui_draw_text(VqUiSurface *surface, const char *text, int align, float x, float y,
                     float size, float r, float g, float b, float a);
/// The colour with its alpha replaced.
VqUiColor vq_ui_alpha(VqUiColor colour, float alpha);
/// The next code point of a UTF-8 text (U+FFFD for a bad sequence); *text
/// moves past what was read. Exposed for tests.
uint32_t vq_ui_utf8_next(const char **text);

/// Installs the overlay's init, render and destroy hooks, each calling the
/// hook it replaced first.
void vq_ui_gpu_install(void);
/// 1 when a device and window are known and the pipeline exists or can be
/// made; a failure to make it is logged.
int vq_ui_gpu_ready(void);
/// The window size in pixels: 1 when both are positive, else 0 with zeros.
int vq_ui_gpu_window_size(int *width, int *height);
/// Uploads the surface and draws it from the next present on at window
/// pixel (x, y) over a black backdrop of opacity dim. 1, or 0 when not.
int vq_ui_gpu_show(const VqUiSurface *surface, int x, int y, float dim);
/// Stops drawing the overlay; the texture is kept.
void vq_ui_gpu_hide(void);
/// Tests: how many surface textures were created so far.
int vq_ui_gpu_textures_made(void);

/// While blocked, toasts are not drawn (the panel or a question owns the
/// overlay); unblocking redraws a toast still pending.
void vq_toast_block(int blocked);
/// Registers the toast's frame tick (hook 2, priority 100, owner "toast").
void vq_toast_install(void);
/// The frame tick: shows, keeps or hides the current toast.
void vq_toast_tick(void);
/// Toast scale for a window Wh pixels high: steps of 1/8, at least 0.5.
float vq_toast_scale(int window_height);
/// Tests: the current toast's text, its deadline (SDL ticks, 0 none) and
/// whether it is on screen.
const char *vq_toast_text(void);
uint64_t vq_toast_deadline(void);
int vq_toast_shown(void);
/// Tests: the toast's surface.
const VqUiSurface *vq_toast_surface(void);
/// Tests: no toast pending, shown or blocked, as at start.
void vq_toast_forget(void);
