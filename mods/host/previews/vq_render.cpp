// Preview models: the software renderer (depth-buffered triangles into RGBA).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "mods/host/previews/vq_preview.h"

namespace
{

// One triangle's corners: screen position, depth, texture coordinates.
struct Corner {
    // x and y are in picture pixels; a smaller d is nearer the viewer.
    float x, y, d;
    float u, v;
};

// What each triangle of one render call shares. depth holds one float per pixel, indexed y * w +
// x, and is freed when vq_model_render returns.
struct Target {
    const VqPreviewModel *model;
    const VqRenderView *view;
    VqPicture *picture;
    float *depth;
};

// The 15-bit colour of texel (u, v) of a face's page and CLUT; 0 is transparent.
uint16_t texel(const uint16_t *vram, const VqModelFace &f, uint32_t u, uint32_t v)
{
    // The page packs depth mode and position: 0x95 gives mode 1, x_base 5 * 64 = 320 and, through
    // bit 4, the lower half starting at row 256.
    const uint32_t mode = (f.page >> 7) & 3, x_base = (f.page & 0xF) * 64u;
    const uint32_t y = ((f.page & 0x10) ? 256u : 0u) + v;
    // The low six bits step by 16 words and the next nine are the row: 0x7FC5 means x 80, row 511.
    const uint32_t clut_x = (f.clut & 0x3F) * 16u, clut_y = (f.clut >> 6) & 0x1FF;
    if (mode == 0) {
        // Four texels share a word, lowest nibble first: u = 6 reads word 1, shifted by 8. OR
        // works as addition here because x_base is a multiple of 64 and u >> 2 is at most 63;
        // likewise clut_x and the index.
        const uint32_t index = (vram[y * 1024 + (x_base | u >> 2)] >> ((u & 3) * 4)) & 0xF;
        return vram[clut_y * 1024 + (clut_x | index)];
    }
    if (mode == 1) {
        // Two texels share a word, low byte first. With x_base 960 the column can pass 1023, so
        // the mask wraps it to the start of the same row instead of spilling into the next.
        const uint32_t index =
            (vram[y * 1024 + ((x_base + (u >> 1)) & 1023)] >> ((u & 1) * 8)) & 0xFF;
        return vram[clut_y * 1024 + ((clut_x + index) & 1023)];
    }
    // Modes 2 and 3 both end here: the word itself is the colour, with no table.
    return vram[y * 1024 + ((x_base + u) & 1023)];
}

// The grey of an untextured face: brighter the more it faces along x.
uint8_t face_grey(const float (*posed)[3], const uint16_t *corner)
{
    const float *p0 = posed[corner[0]], *p1 = posed[corner[1]], *p2 = posed[corner[2]];
    const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                        a[0] * b[1] - a[1] * b[0]};
    const float length2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    // Corners on one line give a zero normal; the negated test also catches NaN, before the
    // division.
    if (!(length2 > 0)) return 80;
    float facing = fabsf(n[0]) / sqrtf(length2);
    if (!(facing >= 0)) facing = 0; // an overflowed normal
    // The result runs from 80 to 230; a normal at 45 degrees to x gives 80 + 106 = 186.
    return uint8_t(80 + 150 * fminf(facing, 1.0f));
}

} // namespace

/// Rasterises one triangle of face f (both windings) into the target;
/// grey is the colour of an untextured face.
static void vq_triangle(const Target &t, const VqModelFace &f, const Corner c[3], uint8_t grey)
{
    // Twice the signed area. Dividing by it below cancels the sign, which is why both windings
    // fill; slivers near zero are dropped before that division.
    const float det = (c[2].x - c[1].x) * (c[0].y - c[2].y) + (c[0].x - c[2].x) * (c[1].y - c[2].y);
    if (!(fabsf(det) >= 1e-6f)) return;
    const int32_t w = t.picture->w, h = t.picture->h;
    // Clamped in float first: far-off corners never overflow the conversion.
    auto column = [w](float v) { return fmaxf(-1.0f, fminf(v, float(w))); };
    auto row = [h](float v) { return fmaxf(-1.0f, fminf(v, float(h))); };
    int32_t x0 = int32_t(floorf(column(fminf(c[0].x, fminf(c[1].x, c[2].x)))));
    int32_t x1 = int32_t(ceilf(column(fmaxf(c[0].x, fmaxf(c[1].x, c[2].x)))));
    int32_t y0 = int32_t(floorf(row(fminf(c[0].y, fminf(c[1].y, c[2].y)))));
    int32_t y1 = int32_t(ceilf(row(fmaxf(c[0].y, fmaxf(c[1].y, c[2].y)))));
    // A triangle wholly off the picture ends with an empty range: off the left x1 is -1 and x0 is
    // 0, off the right x0 is w and x1 is w - 1.
    x0 = x0 < 0 ? 0 : x0, y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > w - 1 ? w - 1 : x1, y1 = y1 > h - 1 ? h - 1 : y1;
    const uint32_t s = t.view->silhouette_colour;
    for (int32_t y = y0; y <= y1; y++) {
        const float py = y + 0.5f;
        for (int32_t x = x0; x <= x1; x++) {
            const float px = x + 0.5f;
            const float b0 =
                ((c[2].x - c[1].x) * (py - c[2].y) + (px - c[2].x) * (c[1].y - c[2].y)) / det;
            const float b1 =
                ((c[0].x - c[2].x) * (py - c[2].y) + (px - c[2].x) * (c[2].y - c[0].y)) / det;
            const float b2 = 1 - b0 - b1;
            if (!(b0 >= 0 && b1 >= 0 && b2 >= 0)) continue; // outside, or not a number
            const float d = b0 * c[0].d + b1 * c[1].d + b2 * c[2].d;
            float &stored = t.depth[y * w + x];
            // On equal depth the face drawn first keeps the pixel, so the order of the face list
            // decides between coplanar faces.
            if (!(d < stored)) continue;
            uint8_t r = grey, g = grey, b = grey;
            if (f.textured) {
                const uint32_t u = uint8_t(b0 * c[0].u + b1 * c[1].u + b2 * c[2].u);
                const uint32_t v = uint8_t(b0 * c[0].v + b1 * c[1].v + b2 * c[2].v);
                const uint16_t colour = texel(t.model->vram, f, u, v);
                if (colour == 0) continue; // transparent: no colour, no depth
                // Five bits become eight by shifting, so 31 gives 248. Bit 15 is ignored here, yet
                // 0x8000 is not 0 and therefore draws as opaque black.
                r = uint8_t((colour & 31) << 3), g = uint8_t((colour >> 5 & 31) << 3),
                b = uint8_t((colour >> 10 & 31) << 3);
            }
            // This comes after the transparency test, so cut-out texels stay open in a silhouette
            // too.
            if (t.view->silhouette) r = uint8_t(s >> 16), g = uint8_t(s >> 8), b = uint8_t(s);
            uint8_t *out = t.picture->pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
            out[0] = r, out[1] = g, out[2] = b, out[3] = 255;
            stored = d;
        }
    }
}

int vq_model_render(const VqPreviewModel *model, const VqModelFit *fit, const VqRenderView *view,
                    VqPicture *picture)
{
    if (!model || !fit || !view || !picture || !picture->pixels || view->w <= 0 || view->h <= 0)
        return 0;
    const int32_t w = view->w, h = view->h, n = model->vertices;
    picture->w = w;
    picture->h = h;
    // Cleared to alpha 0 before anything is allocated, so pixels no face covers stay transparent
    // and running out of memory leaves an empty picture.
    memset(picture->pixels, 0, size_t(w) * size_t(h) * 4);
    float *depth = static_cast<float *>(malloc(sizeof(float) * size_t(w) * size_t(h)));
    float(*posed)[3] = static_cast<float(*)[3]>(malloc(sizeof(float) * 3 * size_t(n)));
    Corner *screen = static_cast<Corner *>(malloc(sizeof(Corner) * size_t(n)));
    uint8_t *shown = static_cast<uint8_t *>(malloc(size_t(n)));
    const int ok = depth && posed && screen && shown;
    if (ok) {
        for (int32_t i = 0; i < w * h; i++)
            depth[i] = 1e30f;
        const int32_t frames = vq_model_frames(model);
        // Wraps in both directions: with 10 frames, 23 becomes 3 and -3 becomes 7. The clip's
        // frame count is at least 1, so the remainder is defined.
        const int32_t frame = ((view->frame % frames) + frames) % frames;
        vq_pose(model, frame, posed);
        vq_shown(model, shown);
        // The tighter of width and height sets one scale, leaving 8 percent of that side free.
        // Width uses the full diameter so that the model still fits as it turns.
        const float s = fminf(w * 0.92f / (2 * fit->radius), h * 0.92f / (fit->y_max - fit->y_min));
        const float m = (fit->y_min + fit->y_max) / 2;
        const float theta = view->angle * 6.28318530718f / 4096.0f;
        const float sin_t = sinf(theta), cos_t = cosf(theta);
        for (int32_t v = 0; v < n; v++) {
            // Turns the model about the vertical line through the fit's centre. At angle 3072 the
            // sine is -1 and the cosine 0, so screen x follows model x and depth follows z.
            const float dx = -(posed[v][0] - fit->centre_x), dz = posed[v][2] - fit->centre_z;
            screen[v] = {(dx * sin_t + dz * cos_t) * s + w / 2.0f, (posed[v][1] - m) * s + h / 2.0f,
                         dx * cos_t - dz * sin_t, 0, 0};
        }
        const Target target{model, view, picture, depth};
        for (int32_t i = 0; i < model->faces; i++) {
            const VqModelFace &f = model->face[i];
            const int corners = f.quad ? 4 : 3;
            bool all = true;
            for (int c = 0; c < corners; c++)
                all = all && shown[f.index[c]];
            if (!all) continue;
            // Shaded from the posed positions, not the turned ones, so a face keeps its grey while
            // the view rotates.
            const uint8_t grey = f.textured || view->silhouette ? 0 : face_grey(posed, f.index);
            static const int kTriangles[2][3] = {{0, 1, 2}, {1, 3, 2}};
            for (int k = 0; k < (f.quad ? 2 : 1); k++) {
                Corner c[3];
                for (int j = 0; j < 3; j++) {
                    const int corner = kTriangles[k][j];
                    // A copy, because texture coordinates belong to the face: faces sharing a
                    // vertex may map it differently.
                    c[j] = screen[f.index[corner]];
                    c[j].u = f.u[corner];
                    c[j].v = f.v[corner];
                }
                vq_triangle(target, f, c, grey);
            }
        }
    }
    free(depth);
    free(posed);
    free(screen);
    free(shown);
    return ok;
}
