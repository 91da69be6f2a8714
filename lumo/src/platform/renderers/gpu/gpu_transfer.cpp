// The GPU backend's VRAM transfers (fill, upload, read-back, copy) on the
// native VRAM target, and the CPU mirror of the words the backend uploaded
// itself: a read whose pixels are all known is served without waiting for
// the GPU. Every change of the native target is copied into the scaled and
// in-between targets so that the picture shown stays in step.
#include "platform/frame_interp_internal.h"
#include "platform/renderers/gpu/gpu_internal.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"
#include "lumo/lumo_log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// VRAM is 1024 words across and 512 down, and the mirror arrays are indexed as y * kW + x, so x =
// 3, y = 2 is entry 2051.
constexpr int kW = 1024, kH = 512;

// A word here counts only while the byte at the same index in s_mirror_known is nonzero;
// forgetting a word clears that byte and leaves the old value in place.
uint16_t s_mirror_words[kW * kH];
uint8_t s_mirror_known[kW * kH];

// Uploads kept out of the scaled targets because nothing showed them: the
// whole-VRAM view shows them, so it brings them over first.
struct Hidden {
    int32_t x0, y0, x1, y1; // empty when x1 <= x0
} s_hidden = {0, 0, 0, 0};

// One bounding box stands for all the hidden uploads, so it can also cover pixels that were never
// hidden. Empty or inverted rectangles are dropped, which lets Draw_LoadImage pass its strips
// without testing them first.
void AddHidden(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (x1 <= x0 || y1 <= y0) return;
    if (s_hidden.x1 <= s_hidden.x0) {
        s_hidden = {x0, y0, x1, y1};
        return;
    }
    s_hidden = {std::min(s_hidden.x0, x0), std::min(s_hidden.y0, y0), std::max(s_hidden.x1, x1),
                std::max(s_hidden.y1, y1)};
}

// The far edges are exclusive: x = 1000 with w = 24 just fits. A rectangle of zero width or height
// passes, so callers that can't handle one must test for it themselves.
bool Inside(const Rect *r)
{
    return r->x >= 0 && r->y >= 0 && r->w >= 0 && r->h >= 0 && r->x + r->w <= kW &&
           r->y + r->h <= kH;
}

// Rounds to the nearest of 256 levels, so 0 gives 0, 16 gives 4095 / 31 = 132 and 31 gives 255.
// The rounding error is small enough that ConvertRgba8888ToRgb5551 gets the same five bits back.
uint8_t Widen(int c5)
{
    return uint8_t((c5 * 255 + 15) / 31);
}

// The mirror write of an upload: the words are known from now on.
void MirrorUpload(const Rect *r, const uint16_t *pixels)
{
    if (!Inside(r) || r->w == 0 || r->h == 0) return;
    for (int row = 0; row < r->h; ++row) {
        const size_t at = size_t(r->y + row) * kW + size_t(r->x);
        // The caller's rows are packed r->w words apart, while the mirror's rows are kW apart, so
        // each row is copied on its own.
        std::memcpy(&s_mirror_words[at], pixels + size_t(row) * r->w, size_t(r->w) * 2);
        std::memset(&s_mirror_known[at], 1, size_t(r->w));
    }
}

// A single unknown word makes the whole rectangle unknown. The bounds are not checked here:
// Draw_StoreImage tests Inside before it asks.
bool MirrorKnows(const Rect *r)
{
    for (int row = 0; row < r->h; ++row) {
        const uint8_t *known = &s_mirror_known[size_t(r->y + row) * kW + size_t(r->x)];
        if (std::memchr(known, 0, size_t(r->w))) return false;
    }
    return true;
}

// Copies a native rectangle to the same place in a target `s` times as large. Nearest filtering
// turns each pixel into an s by s block: at s = 4, x = 10 and w = 20 land on columns 40 to 119.
// The coordinates are cast to unsigned, so they must already be clipped to VRAM, and no render or
// copy pass may be open on the command buffer.
void Blit(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *to, uint32_t s, int32_t x, int32_t y,
          int32_t w, int32_t h)
{
    SDL_GPUBlitInfo blit = {};
    blit.source = {g_Platform.gpu.native_vram, 0, 0, Uint32(x), Uint32(y), Uint32(w), Uint32(h)};
    blit.destination = {to, 0, 0, Uint32(x) * s, Uint32(y) * s, Uint32(w) * s, Uint32(h) * s};
    // The rest of the target lies outside the rectangle and has to keep its contents.
    blit.load_op = SDL_GPU_LOADOP_LOAD;
    blit.filter = SDL_GPU_FILTER_NEAREST;
    SDL_BlitGPUTexture(cmd, &blit);
    ++g_GpuWork.copies;
}

// The fill quad (in the quad buffer) over a target of scale `s`.
void FillTarget(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *texture, uint32_t s)
{
    SDL_GPURenderPass *pass = BeginKeptPass(cmd, texture);
    if (!pass) return;
    // The viewport grows with the target, so the quad keeps its native coordinates whatever the
    // scale.
    const SDL_GPUViewport viewport = {0, 0, 1024.0f * s, 512.0f * s, 0, 1};
    SDL_SetGPUViewport(pass, &viewport);
    SDL_BindGPUGraphicsPipeline(pass, g_Platform.gpu.fill);
    const SDL_GPUBufferBinding vb = {g_Platform.gpu.quad_buffer, 0};
    SDL_BindGPUVertexBuffers(pass, 0, &vb, 1);
    SDL_DrawGPUPrimitives(pass, 4, 1, 0, 0);
    ++g_GpuWork.draws;
    SDL_EndGPURenderPass(pass);
}

} // namespace

// Red sits in the low five bits, then green, then blue; bit 15 becomes an alpha of 255 or 0. The
// word 0x801F gives 255, 0, 0, 255.
void ConvertRgb5551ToRgba8888(const uint16_t *pixels, uint8_t *out, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint16_t p = pixels[i];
        out[4 * i] = Widen(p & 31);
        out[4 * i + 1] = Widen((p >> 5) & 31);
        out[4 * i + 2] = Widen((p >> 10) & 31);
        out[4 * i + 3] = (p & 0x8000) ? 255 : 0;
    }
}

// Adding 127 before the division rounds to the nearest five-bit level: 132 gives 4219 / 255 = 16.
// Alpha sets bit 15 from 128 upwards.
void ConvertRgba8888ToRgb5551(const uint8_t *pixels, uint16_t *out, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint8_t *p = pixels + 4 * i;
        const int r = (p[0] * 31 + 127) / 255, g = (p[1] * 31 + 127) / 255,
                  b = (p[2] * 31 + 127) / 255;
        out[i] = uint16_t(r | g << 5 | b << 10 | ((p[3] & 0x80) ? 0x8000 : 0));
    }
}

// Clearing the known bytes is enough, as no word is read without them. The hidden box goes too, so
// uploads noted before this call are no longer brought over by GpuTransfer_SyncHidden.
void GpuTransfer_ForgetMirror(void)
{
    std::memset(s_mirror_known, 0, sizeof s_mirror_known);
    s_hidden = {0, 0, 0, 0};
}

// Takes the words out of the mirror, so that reads go to the GPU again, and grows the dirty box in
// g_GpuState to take in the rectangle.
void MarkVramDirty(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (w >= 1 && h >= 1 && x >= 0 && y >= 0 && x + w <= kW && y + h <= kH)
        for (int row = y; row < y + h; ++row)
            std::memset(&s_mirror_known[size_t(row) * kW + size_t(x)], 0, size_t(w));
    if (w <= 0 || h <= 0) return;
    // Clips the rectangle to VRAM before it joins the box: x = -8 with w = 24 counts as columns 0
    // to 15.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + w, kW),
                  y1 = std::min<int64_t>(int64_t(y) + h, kH);
    if (x1 <= x0 || y1 <= y0) return;
    GpuBackendState &s = g_GpuState;
    // An empty box is replaced, not merged, or its leftover origin would stretch the result.
    if (s.dirty_w <= 0 || s.dirty_h <= 0) {
        s.dirty_x = int32_t(x0), s.dirty_y = int32_t(y0);
        s.dirty_w = int32_t(x1 - x0), s.dirty_h = int32_t(y1 - y0);
        return;
    }
    // The union also takes in the gap between the two: columns 100 to 199 joined with 300 to 309
    // give x = 100, w = 210.
    const int64_t dx0 = std::min<int64_t>(s.dirty_x, x0), dy0 = std::min<int64_t>(s.dirty_y, y0);
    const int64_t dx1 = std::max<int64_t>(s.dirty_x + s.dirty_w, x1);
    const int64_t dy1 = std::max<int64_t>(s.dirty_y + s.dirty_h, y1);
    s.dirty_x = int32_t(dx0), s.dirty_y = int32_t(dy0);
    s.dirty_w = int32_t(dx1 - dx0), s.dirty_h = int32_t(dy1 - dy0);
}

void SyncNativeVramToScaled(int32_t x, int32_t y, int32_t w, int32_t h)
{
    SDL_GPUTexture *scaled = Display_ScaledTarget();
    SDL_GPUTexture *in_between = FrameInterp_Target();
    // Only the part inside VRAM exists to copy.
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The sum is made in 64 bits so that a large width cannot wrap before it is cut to the edge.
    const int32_t x1 = int32_t(std::min<int64_t>(int64_t(x) + w, kW));
    const int32_t y1 = int32_t(std::min<int64_t>(int64_t(y) + h, kH));
    if (w <= 0 || h <= 0 || x1 <= x0 || y1 <= y0 || (!scaled && !in_between)) return;
    // Two covers both blits below. The command buffer is taken after the reservation, the same
    // order as in Draw_ClearImage.
    ReserveDrawDescriptors(2);
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) return;
    const uint32_t s = g_Video.physical_scale;
    if (scaled) Blit(cmd, scaled, s, x0, y0, x1 - x0, y1 - y0);
    if (in_between) Blit(cmd, in_between, s, x0, y0, x1 - x0, y1 - y0);
}

void Draw_ClearImage(const Rect *rect, uint8_t red, uint8_t green, uint8_t blue)
{
    if (rect->w == 0 || rect->h == 0) return;
    if (!g_Platform.window && !InitPlatform()) return;
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) return;
    const GpuResources &r = g_Platform.gpu;
    // Mapping with cycling gives other memory if the GPU still has to read this buffer, so earlier
    // uploads keep their data and nothing waits.
    auto *map =
        static_cast<GpuVertex *>(SDL_MapGPUTransferBuffer(g_Platform.device, r.batch_upload, true));
    if (!map) {
        LUMO_LOGE("SDL_MapGPUTransferBuffer: %s", SDL_GetError());
        return;
    }
    // Mapped memory may hold anything, so the vertex fields not set below must be zeroed.
    std::memset(map, 0, 4 * sizeof(GpuVertex));
    // Bit 0 of i picks the right edge and bit 1 the bottom: a 64x48 rectangle at (16, 32) gives
    // (16, 32), (80, 32), (16, 80), (80, 80). Each colour is first cut to five bits, as a VRAM
    // word would hold it: 200 becomes 25, then 206.
    for (int i = 0; i < 4; ++i) {
        map[i].x = int16_t(rect->x + ((i & 1) ? rect->w : 0));
        map[i].y = int16_t(rect->y + ((i & 2) ? rect->h : 0));
        map[i].r = Widen(red >> 3), map[i].g = Widen(green >> 3), map[i].b = Widen(blue >> 3);
    }
    SDL_UnmapGPUTransferBuffer(g_Platform.device, r.batch_upload);
    ReserveDrawDescriptors(1);
    cmd = AcquireCmd();
    if (!cmd) return;
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    const SDL_GPUTransferBufferLocation src = {r.batch_upload, 0};
    const SDL_GPUBufferRegion dst = {r.quad_buffer, 0, 4 * sizeof(GpuVertex)};
    // Cycling the quad buffer lets a fill recorded earlier still draw its own four vertices.
    SDL_UploadToGPUBuffer(copy, &src, &dst, true);
    ++g_GpuWork.uploads;
    SDL_EndGPUCopyPass(copy);
    // The same quad fills the scaled and in-between targets at their own
    // scale: a constant colour costs less to draw than the native pixels do
    // to copy over, and comes out the same.
    const uint32_t s = g_Video.physical_scale;
    SDL_GPUTexture *targets[3] = {r.native_vram, Display_ScaledTarget(), FrameInterp_Target()};
    for (int i = 0; i < 3; ++i) {
        if (!targets[i]) continue;
        if (i > 0) {
            ReserveDrawDescriptors(1);
            cmd = AcquireCmd();
            if (!cmd) return;
        }
        FillTarget(cmd, targets[i], i == 0 ? 1 : s);
    }
    // The mirror still holds the words from before the fill, so they must stop counting as known.
    MarkVramDirty(rect->x, rect->y, rect->w, rect->h);
}

// Uploads to native VRAM first, then to the mirror, then to the scaled targets as far as the
// picture can reach. A rectangle that is partly outside VRAM is skipped whole, where
// Draw_MoveImage would clamp it.
void Draw_LoadImage(const Rect *rect, const uint16_t *pixels)
{
    if (rect->w == 0 || rect->h == 0) return;
    if (!Inside(rect)) {
        LUMO_LOGW("rect (%d,%d %dx%d) is out of bound %dx%d, skipping upload", rect->x, rect->y,
                  rect->w, rect->h, kW, kH);
        return;
    }
    if (!g_Platform.window && !InitPlatform()) return;
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) return;
    const GpuResources &r = g_Platform.gpu;
    auto *map =
        static_cast<uint8_t *>(SDL_MapGPUTransferBuffer(g_Platform.device, r.image_upload, true));
    if (!map) {
        LUMO_LOGE("SDL_MapGPUTransferBuffer: %s", SDL_GetError());
        return;
    }
    ConvertRgb5551ToRgba8888(pixels, map, rect->w * rect->h);
    SDL_UnmapGPUTransferBuffer(g_Platform.device, r.image_upload);
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    const SDL_GPUTextureTransferInfo src = {r.image_upload, 0, Uint32(rect->w), Uint32(rect->h)};
    const SDL_GPUTextureRegion dst = {
        r.native_vram,   0, 0, Uint32(rect->x), Uint32(rect->y), 0, Uint32(rect->w),
        Uint32(rect->h), 1};
    SDL_UploadToGPUTexture(copy, &src, &dst, true);
    ++g_GpuWork.uploads;
    SDL_EndGPUCopyPass(copy);
    // This order matters: marking dirty makes the words unknown and MirrorUpload makes them known
    // again. The other way round, every uploaded word would be read back from the GPU.
    MarkVramDirty(rect->x, rect->y, rect->w, rect->h);
    MirrorUpload(rect, pixels);
    // Only what can be seen goes to the scaled targets.
    const GpuBackendState &s = g_GpuState;
    // The visible part reaches at least 640x480, further if the clip or the display does. With the
    // limit at 640, an upload at x = 600 with w = 100 sends 40 columns over now and leaves 640 to
    // 699 hidden.
    const int32_t right = std::max({s.clip_x + s.clip_w, g_Display.x + g_Display.width, 640});
    const int32_t bottom = std::max({s.clip_y + s.clip_h, g_Display.y + g_Display.height, 480});
    const int32_t x1 = rect->x + rect->w, y1 = rect->y + rect->h;
    if (rect->x < right && rect->y < bottom)
        SyncNativeVramToScaled(rect->x, rect->y, std::min<int32_t>(rect->w, right - rect->x),
                               std::min<int32_t>(rect->h, bottom - rect->y));
    // The strip to the right of the limit and the strip below it may share a corner, which does no
    // harm in a bounding box.
    AddHidden(std::max<int32_t>(rect->x, right), rect->y, x1, y1);
    AddHidden(rect->x, std::max<int32_t>(rect->y, bottom), x1, y1);
}

// Copies the native pixels as they are at this moment, not as they were when uploaded.
void GpuTransfer_SyncHidden(void)
{
    if (s_hidden.x1 <= s_hidden.x0) return;
    SyncNativeVramToScaled(s_hidden.x0, s_hidden.y0, s_hidden.x1 - s_hidden.x0,
                           s_hidden.y1 - s_hidden.y0);
    s_hidden = {0, 0, 0, 0};
}

// Returns 1 when `out` has been filled with w * h * 4 bytes, and 0 with `out` untouched otherwise.
// It stalls until the GPU has finished.
int GpuTransfer_DownloadRgba(int x, int y, int w, int h, unsigned char *out)
{
    if (x < 0 || x > 1023 || y < 0 || y > 511 || w <= 0 || h <= 0 || x + w > kW || y + h > kH)
        return 0;
    if (!g_Platform.device || !g_Platform.gpu.native_vram) return 0;
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) return 0;
    const GpuResources &r = g_Platform.gpu;
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    const SDL_GPUTextureRegion src = {r.native_vram, 0,         0, Uint32(x), Uint32(y), 0,
                                      Uint32(w),     Uint32(h), 1};
    // Zero for the row length and height means tightly packed rows, which the single memcpy below
    // relies on.
    const SDL_GPUTextureTransferInfo dst = {r.download, 0, 0, 0};
    SDL_DownloadFromGPUTexture(copy, &src, &dst);
    ++g_GpuWork.downloads;
    SDL_EndGPUCopyPass(copy);
    // The transfer buffer holds the pixels only once the GPU has run the copy, so the wait must
    // come before the map.
    if (!SubmitCmdAndWait()) return 0;
    // No cycling here: it could hand back other memory than the download was written to.
    const auto *map = static_cast<const uint8_t *>(
        SDL_MapGPUTransferBuffer(g_Platform.device, r.download, false));
    if (!map) {
        LUMO_LOGE("SDL_MapGPUTransferBuffer: %s", SDL_GetError());
        return 0;
    }
    std::memcpy(out, map, size_t(w) * h * 4);
    SDL_UnmapGPUTransferBuffer(g_Platform.device, r.download);
    return 1;
}

void Draw_StoreImage(const Rect *rect, uint16_t *pixels)
{
    if (rect->w == 0 || rect->h == 0) return;
    if (!Inside(rect)) {
        LUMO_LOGW("rect (%d,%d %dx%d) is out of bound %dx%d, skipping download", rect->x, rect->y,
                  rect->w, rect->h, kW, kH);
        return;
    }
    if (!g_Platform.device || !g_Platform.gpu.native_vram) return;
    const GpuBackendState &s = g_GpuState;
    // Pending primitives can only land inside the clip, so a batch whose clip misses the rectangle
    // can't change the words asked for and may stay open. The test comes before the mirror is
    // consulted, since an overlapping batch may be about to draw over known words.
    const bool overlaps = rect->x < s.clip_x + s.clip_w && s.clip_x < rect->x + rect->w &&
                          rect->y < s.clip_y + s.clip_h && s.clip_y < rect->y + rect->h;
    if (s.vertex_count > 0 && overlaps) Draw_FlushBuffer();
    if (MirrorKnows(rect)) {
        for (int row = 0; row < rect->h; ++row)
            std::memcpy(pixels + size_t(row) * rect->w,
                        &s_mirror_words[size_t(rect->y + row) * kW + size_t(rect->x)],
                        size_t(rect->w) * 2);
        return;
    }
    // The download sees only work already recorded, so the batch goes first.
    Draw_FlushBuffer();
    const size_t count = size_t(rect->w) * rect->h;
    auto *rgba = static_cast<uint8_t *>(std::malloc(count * 4));
    if (!rgba) return;
    // If the download fails, the caller's pixels stay as they were.
    if (GpuTransfer_DownloadRgba(rect->x, rect->y, rect->w, rect->h, rgba))
        ConvertRgba8888ToRgb5551(rgba, pixels, int(count));
    std::free(rgba);
}

void Draw_MoveImage(const Rect *rect, int32_t dst_x, int32_t dst_y)
{
    if (rect->x == dst_x && rect->y == dst_y) return;
    // Pending draws may still write the source or the destination, and must land before the copy.
    Draw_FlushBuffer();
    const int32_t sx = std::clamp<int32_t>(rect->x, 0, 1023);
    const int32_t sy = std::clamp<int32_t>(rect->y, 0, 511);
    const int32_t dx = std::clamp<int32_t>(dst_x, 0, 1023);
    const int32_t dy = std::clamp<int32_t>(dst_y, 0, 511);
    // The size is cut at the source's edge, then at the destination's: x = 1000 with w = 100
    // leaves 24 columns, and a destination at 1010 leaves 14. A negative origin moves to 0 without
    // shortening the size.
    const int32_t sw = std::clamp<int32_t>(rect->w, 0, kW - sx);
    const int32_t sh = std::clamp<int32_t>(rect->h, 0, kH - sy);
    const int32_t w = std::min(sw, kW - dx), h = std::min(sh, kH - dy);
    if (sx != rect->x || sy != rect->y || sw != rect->w || sh != rect->h || dx != dst_x ||
        dy != dst_y || w != sw || h != sh)
        LUMO_LOGW("params out of bounds: src=(%d,%d,%d,%d)->(%d,%d,%d,%d) dst=(%d,%d)->(%d,%d)",
                  rect->x, rect->y, rect->w, rect->h, sx, sy, sw, sh, dst_x, dst_y, dx, dy);
    if (w < 1 || h < 1) {
        LUMO_LOGW("nothing to copy");
        return;
    }
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    if (!cmd) return;
    const GpuResources &r = g_Platform.gpu;
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    auto copy_rect = [&](SDL_GPUTexture *from_t, int32_t fx, int32_t fy, SDL_GPUTexture *to_t,
                         int32_t tx, int32_t ty, int32_t cw, int32_t ch) {
        const SDL_GPUTextureLocation from = {from_t, 0, 0, Uint32(fx), Uint32(fy), 0};
        const SDL_GPUTextureLocation to = {to_t, 0, 0, Uint32(tx), Uint32(ty), 0};
        SDL_CopyGPUTextureToTexture(copy, &from, &to, Uint32(cw), Uint32(ch), 1, false);
        ++g_GpuWork.copies;
    };
    // The edges are exclusive, so rectangles that only touch don't overlap and take the two-copy
    // path; an overlap costs two copies a row.
    const bool overlap = sx < dx + w && dx < sx + w && sy < dy + h && dy < sy + h;
    if (!overlap) {
        copy_rect(r.native_vram, sx, sy, r.texture_copy, sx, sy, w, h);
        copy_rect(r.texture_copy, sx, sy, r.native_vram, dx, dy, w, h);
    } else {
        //! Top row first, even when the destination overlaps below the source:
        //! rows already written are read again, as the console does. Each row
        //! passes through the texture copy, since a texture cannot be copied
        //! onto itself where the two places overlap.
        for (int32_t i = 0; i < h; ++i) {
            // Moving three rows down by one copies row 0 to row 1, then the new row 1 to row 2, so
            // row 0 ends up repeated in all the rows below it.
            copy_rect(r.native_vram, sx, sy + i, r.texture_copy, sx, sy + i, w, 1);
            copy_rect(r.texture_copy, sx, sy + i, r.native_vram, dx, dy + i, w, 1);
        }
    }
    SDL_EndGPUCopyPass(copy);
    MarkVramDirty(dx, dy, w, h);
    // The source joins the dirty box as well and leaves the mirror, so a later read of either
    // place goes to the GPU.
    MarkVramDirty(sx, sy, w, h);
    SyncNativeVramToScaled(dx, dy, w, h);
}
