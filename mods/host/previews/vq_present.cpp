// Mod pictures over the finished frame.
#include "mods/host/previews/vq_present.h"

#include <stdlib.h>
#include <string.h>

#include "mods/host/lifecycle/vq_hook.h"

// Holds the mods' picture slots and copies the active ones into the frame the game has just drawn.
// vq_present_show converts a picture once into 15-bit pixels and, for mode 1, into runs of visible
// pixels, so the frame handler only has to issue LoadImage calls. The handler needs
// vq_present_install to add it and vq_present_bind_frame to give it the draw slots. Each slot owns
// its buffers until vq_present_hide frees them.
static VqPictureSlot s_slots[VQ_PICTURE_SLOTS];
static VqFrameTarget s_target;

void vq_present_bind_frame(const VqFrameTarget *target)
{
    s_target = target ? *target : VqFrameTarget{};
}

void vq_present_install(void)
{
    vq_hook_add(VQ_HOOK_FRAME_DRAWN, vq_on_frame_drawn, nullptr, 0, "present");
}

const VqPictureSlot *vq_present_slot(int32_t slot)
{
    return slot >= 0 && slot < VQ_PICTURE_SLOTS ? &s_slots[slot] : nullptr;
}

void vq_present_hide(int32_t slot)
{
    if (slot < 0 || slot >= VQ_PICTURE_SLOTS) return;
    free(s_slots[slot].pixels);
    free(s_slots[slot].runs);
    // Clearing the pointers too lets a slot be hidden twice without a double free.
    s_slots[slot] = VqPictureSlot{};
}

// Mode 1: every maximal stretch of alpha >= 128 in a row is one run.
static int32_t build_runs(const VqPicture *p, VqPictureRun *runs)
{
    int32_t count = 0;
    for (int32_t row = 0; row < p->h; row++) {
        const uint8_t *src = p->pixels + size_t(row) * size_t(p->w) * 4;
        int32_t col = 0;
        // Alphas 0, 200, 255, 10, 128 give two runs: first 1 with length 2, and first 4 with
        // length 1.
        while (col < p->w) {
            if (src[col * 4 + 3] < 128) {
                col++;
                continue;
            }
            const int32_t first = col;
            while (col < p->w && src[col * 4 + 3] >= 128)
                col++;
            runs[count++] = {uint16_t(row), uint16_t(first), uint16_t(col - first)};
        }
    }
    return count;
}

int vq_present_show(int32_t slot, int32_t x, int32_t y, const VqPicture *p, int32_t mode,
                    uint32_t colour)
{
    if (slot < 0 || slot >= VQ_PICTURE_SLOTS) return -1;
    vq_present_hide(slot); // a failing call also hides the slot
    if (p == nullptr || p->pixels == nullptr || p->w < 1 || p->w > 320 || p->h < 1 || p->h > 224)
        return -1;
    VqPictureSlot *s = &s_slots[slot];
    const size_t count = size_t(p->w) * size_t(p->h);
    uint16_t *pixels = static_cast<uint16_t *>(malloc(count * sizeof *pixels));
    VqPictureRun *runs = nullptr;
    // Runs in a row have at least one hidden pixel between them, so w / 2 + 1 is enough: a row of
    // 5 pixels holds at most 3.
    if (mode == 1)
        runs =
            static_cast<VqPictureRun *>(malloc(size_t(p->h) * size_t(p->w / 2 + 1) * sizeof *runs));
    if (pixels == nullptr || (mode == 1 && runs == nullptr)) {
        free(pixels);
        free(runs);
        return -1;
    }
    const uint32_t bg[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
    for (size_t i = 0; i < count; i++) {
        const uint8_t *px = p->pixels + i * 4;
        uint32_t c[3];
        // 2040 is 255 * 8, so one division ends the blend and cuts it to five bits. Value 200 with
        // alpha 128 over 100 gives 38300 / 2040 = 18; the largest sum, 65025, gives 31.
        for (int k = 0; k < 3; k++)
            c[k] = mode == 0 ? ((255u - px[3]) * bg[k] + px[k] * uint32_t(px[3])) / 2040u
                             : uint32_t(px[k] >> 3);
        // Red takes the lowest five bits, then green, then blue; bit 15 stays 0.
        pixels[i] = uint16_t(c[0] | c[1] << 5 | c[2] << 10);
    }
    // Modes other than 0 and 1 get no runs, so draw_slot copies nothing for them.
    s->run_count = mode == 1 ? build_runs(p, runs) : 0;
    s->pixels = pixels;
    s->runs = runs;
    s->x = x;
    s->y = y;
    s->w = p->w;
    s->h = p->h;
    s->mode = mode;
    s->active = 1;
    return 0;
}

static void draw_slot(const VqPictureSlot *s, const Rect &clip)
{
    if (s->mode == 0) {
        // The picture goes out as one block and is not cut at the edges. At x 200 a picture 160
        // wide ends at 360, so in a frame 320 wide it is not drawn at all.
        if (s->x < 0 || s->y < 0 || s->x + s->w > clip.w || s->y + s->h > clip.h) return;
        const Rect r = {int16_t(clip.x + s->x), int16_t(clip.y + s->y), int16_t(s->w),
                        int16_t(s->h)};
        LoadImage(&r, s->pixels);
        return;
    }
    for (int32_t i = 0; i < s->run_count; i++) {
        const VqPictureRun &run = s->runs[i];
        const int32_t left = s->x + run.first, row = s->y + run.row;
        // Runs are tested one by one: a run that crosses a side edge is dropped whole, while the
        // others still show.
        if (left < 0 || row < 0 || left + run.length > clip.w || row >= clip.h) continue;
        const Rect r = {int16_t(clip.x + left), int16_t(clip.y + row), int16_t(run.length), 1};
        LoadImage(&r, s->pixels + size_t(run.row) * size_t(s->w) + run.first);
    }
}

int vq_on_frame_drawn(void *, void *)
{
    int any = 0;
    for (const VqPictureSlot &s : s_slots)
        any |= s.active;
    if (!any || s_target.active_draw_slot == nullptr) return 0;
    // The mask keeps the index inside the two-entry arrays.
    const int32_t active = *s_target.active_draw_slot & 1;
    if (s_target.disp_envs[active].isrgb24) return 0; // movies and still images
    // The frame just drawn is in the slot that is not being built.
    const Rect clip = s_target.draw_envs[active ^ 1].clip;
    // Slots are drawn in index order, so a higher slot covers a lower one where they overlap.
    for (const VqPictureSlot &s : s_slots)
        if (s.active) draw_slot(&s, clip);
    return 0;
}
