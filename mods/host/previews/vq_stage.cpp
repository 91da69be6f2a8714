// The preview stage: place, choose a model, turn, pause, draw, hide.
#include "mods/host/previews/vq_stage.h"

#include <stdlib.h>
#include <string.h>

enum { kScreenW = 320, kScreenH = 224, kStartAngle = 3072, kSilhouette = 0x080810 };

void vq_stage_init(VqStage *stage, int32_t slot, uint32_t background)
{
    *stage = VqStage{};
    stage->slot = slot;
    stage->background = background;
}

void vq_stage_place(VqStage *stage, int32_t x, int32_t y, int32_t w, int32_t h)
{
    stage->x = x, stage->y = y, stage->w = w, stage->h = h;
}

int vq_stage_show(VqStage *stage, const VqModelRequest *request, int32_t silhouette)
{
    stage->silhouette = silhouette;
    if (request == nullptr) {
        stage->shown = 0;
        stage->model = nullptr;
        return 1;
    }
    if (stage->shown && vq_model_request_equal(&stage->request, request)) return 1;
    stage->request = *request;
    stage->shown = 1;
    stage->manual_turn = 0;
    stage->angle = kStartAngle;
    stage->model = vq_model_load(request);
    if (stage->model == nullptr || !vq_model_fit(stage->model, &stage->fit)) {
        stage->model = nullptr;
        return 0;
    }
    return 1;
}

void vq_stage_fullscreen(VqStage *stage, int32_t on)
{
    stage->full_screen = on;
}

void vq_stage_turn(VqStage *stage, int32_t step)
{
    stage->manual_turn = 1;
    stage->angle = (stage->angle + step) & 4095;
}

void vq_stage_pause(VqStage *stage, int32_t on)
{
    stage->paused = on;
}

int vq_stage_draw(VqStage *stage)
{
    int32_t x = 0, y = 0, w = kScreenW, h = kScreenH;
    if (!stage->full_screen) {
        x = stage->x, y = stage->y, w = stage->w, h = stage->h;
        if (w < 1 || w > kScreenW || h < 1 || h > kScreenH) return 0;
    }
    // A model that failed to load when shown is not retried every frame
    // (each retry would read the disc and log again).
    const VqPreviewModel *model =
        stage->shown && stage->model ? vq_model_load(&stage->request) : nullptr;
    stage->model = model;
    if (model == nullptr) {
        // The screens print "No preview" in the panel under the stage; an
        // empty backdrop over it would hide the only word that says why.
        if (stage->presented) vq_present_hide(stage->slot);
        stage->presented = 0;
        return 0;
    }
    if (stage->rgba == nullptr) {
        stage->rgba = static_cast<uint8_t *>(malloc(size_t(kScreenW) * kScreenH * 4));
        if (stage->rgba == nullptr) return 0;
    }
    VqPicture picture = {w, h, stage->rgba};
    const VqRenderView view = {
        w, h, stage->angle, stage->frame_counter / 2, stage->silhouette, kSilhouette};
    if (!vq_model_render(model, &stage->fit, &view, &picture)) return 0;
    if (!stage->manual_turn) stage->angle = (stage->angle + 10) & 4095;
    if (!stage->paused) stage->frame_counter++;
    const int result = vq_present_show(stage->slot, x, y, &picture, 0, stage->background);
    stage->presented = result == 0;
    return result;
}

void vq_stage_hide(VqStage *stage)
{
    if (stage->presented) vq_present_hide(stage->slot);
    stage->shown = 0;
    stage->presented = 0;
    stage->model = nullptr;
    stage->full_screen = 0;
}
