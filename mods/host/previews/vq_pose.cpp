// Preview models: clip frames, posing in floating point, shown vertices and fit.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "mods/host/previews/vq_preview.h"

namespace
{

// Radians in one angle unit; 1024 units are a quarter turn.
constexpr float kTurn = 6.28318530718f / 4096.0f;

// A point p is placed at r * p + t.
struct Pose {
    float r[3][3];
    float t[3];
};

const Pose kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};

void multiply(const float a[3][3], const float b[3][3], float out[3][3])
{
    // out must not be the same array as a or b, since both are still read while it is filled.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// R_y(y) x R_x(x) x R_z(z), angles 4096 a turn.
void rotation(const SVector &a, float out[3][3])
{
    const float x = a.vx * kTurn, y = a.vy * kTurn, z = a.vz * kTurn;
    const float cx = cosf(x), sx = sinf(x), cy = cosf(y), sy = sinf(y), cz = cosf(z), sz = sinf(z);
    const float ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    const float rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const float rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
    float yx[3][3];
    // The rightmost factor acts first, so a point is turned about z, then x, then y.
    multiply(ry, rx, yx);
    multiply(yx, rz, out);
}

// One channel of the clip read at `frame`; reads past the clip give 0.
struct Channels {
    const uint8_t *clip;
    // `at` is the offset of the current channel. Each next call reads one value and steps over the
    // whole channel, so channels must be read in their stored order.
    uint32_t size, at, frame, frames;

    int32_t byte(uint32_t offset) const { return offset < size ? clip[offset] : 0; }
    int32_t s16(uint32_t offset) const { return int16_t(byte(offset) | byte(offset + 1) << 8); }
    int32_t next16()
    {
        // A nonzero first halfword marks a constant channel: 4 bytes with the value at offset 2.
        // Otherwise one value per frame starts there, and the channel is padded to a multiple of
        // 4: 5 frames take 12 bytes, 6 take 16.
        const bool constant = (byte(at) | byte(at + 1)) != 0;
        const int32_t value = s16(at + 2 + (constant ? 0 : 2 * frame));
        at += constant ? 4 : 4 + 2 * (frames & ~1u);
        return value;
    }
    int32_t next8()
    {
        // The same scheme with a flag byte and one byte per frame from offset 1; 3 frames take 4
        // bytes and 5 take 8.
        const bool constant = byte(at) != 0;
        const int32_t value = byte(at + 1 + (constant ? 0 : frame));
        at += constant ? 4 : 4 + (frames & ~3u);
        // Byte angles count 256 to a turn, so 64 becomes 1024.
        return value * 16;
    }
};

} // namespace

int32_t vq_model_frames(const VqPreviewModel *model)
{
    if (model == nullptr || model->clip == nullptr || model->clip_size < 3) return 1;
    // A frame count of 0 is reported as 1, so frame 0 is valid for every model.
    return model->clip[2] > 1 ? model->clip[2] : 1;
}

void vq_model_frame(const VqPreviewModel *model, int32_t frame, int32_t root[3], SVector *angles)
{
    // angles needs room for model->parts entries. They are cleared first, so parts that the clip
    // does not cover keep a zero rotation.
    const int32_t parts = model ? model->parts : 0;
    root[0] = root[1] = root[2] = 0;
    for (int32_t b = 0; b < parts; b++)
        angles[b] = SVector{};
    if (model == nullptr || model->clip == nullptr) return;
    const int32_t frames = vq_model_frames(model);
    frame = frame < 0 ? 0 : frame >= frames ? frames - 1 : frame;
    Channels ch{model->clip, uint32_t(model->clip_size), 12, uint32_t(frame),
                uint32_t(model->clip[2])};
    // This choice affects the angles only; the three root channels are 16-bit in both forms.
    // clip_bytes makes the same choice when it measures a clip.
    const bool shorts = (model->clip[0] & 3) == 2;
    for (int i = 0; i < 3; i++)
        root[i] = ch.next16();
    // Byte 1 is the index of the last bone, so 4 means five bones. Bones beyond the model's parts
    // are read but not stored, which keeps the writes inside angles.
    const int32_t last = model->clip[1];
    for (int32_t b = 0; b <= last; b++) {
        int32_t a[3];
        for (int32_t &v : a)
            v = shorts ? ch.next16() : ch.next8();
        if (b < parts) angles[b] = SVector{int16_t(a[0]), int16_t(a[1]), int16_t(a[2]), 0};
    }
}

void vq_pose(const VqPreviewModel *model, int32_t frame, float (*out)[3])
{
    const int32_t parts = model->parts;
    // 128 is also the most groups decode_block accepts; callers must not pass a model with more
    // parts.
    Pose pose[128];
    SVector angles[128];
    int32_t root[3];
    // Parts that the program does not visit keep this pose, so their vertices stay where the model
    // has them.
    for (int32_t p = 0; p < parts; p++)
        pose[p] = kIdentity;
    vq_model_frame(model, frame, root, angles);

    Pose current = kIdentity;
    Pose stack[32];
    int depth = 0;
    // The program walks the skeleton: -1 saves the current pose, -2 goes back to the last saved
    // one, and a part number hangs that part on the current pose. In 0, -1, 1, -2, 2 both part 1
    // and part 2 hang on part 0.
    for (int32_t i = 0; i < model->program_length; i++) {
        const int32_t step = model->program[i];
        if (step == -1) {
            // A save beyond 32 levels is ignored, as is a return with nothing saved, so the stack
            // index stays in range.
            if (depth < 32) stack[depth++] = current;
        } else if (step == -2) {
            if (depth > 0) current = stack[--depth];
        } else if (step >= 0 && step < parts) {
            float local[3][3];
            rotation(angles[step], local);
            // Part 0 is moved by the clip's root. Other parts sit their own length along the z
            // axis of the pose they hang on: length 100 under an unturned pose at the origin
            // starts at (0, 0, 100).
            const float t[3] = {step == 0 ? float(root[0]) : 0.0f,
                                step == 0 ? float(root[1]) : 0.0f,
                                step == 0 ? float(root[2]) : float(model->part[step].length)};
            Pose next;
            multiply(current.r, local, next.r);
            for (int r = 0; r < 3; r++)
                next.t[r] = current.r[r][0] * t[0] + current.r[r][1] * t[1] +
                            current.r[r][2] * t[2] + current.t[r];
            pose[step] = next;
            current = next;
        }
    }

    // Vertices outside all part ranges stay at the origin.
    memset(out, 0, sizeof(float) * 3 * size_t(model->vertices));
    for (int32_t p = 0; p < parts; p++) {
        const Pose &m = pose[p];
        const int32_t first = model->part[p].first, count = model->part[p].count;
        for (int32_t v = first; v < first + count; v++) {
            // Part ranges come from the pack as stored, so each index is checked here.
            if (v < 0 || v >= model->vertices) continue;
            const float x = model->vertex[v][0], y = model->vertex[v][1], z = model->vertex[v][2];
            for (int r = 0; r < 3; r++)
                out[v][r] = m.r[r][0] * x + m.r[r][1] * y + m.r[r][2] * z + m.t[r];
        }
    }
}

void vq_shown(const VqPreviewModel *model, uint8_t *flags)
{
    memset(flags, 0, size_t(model->vertices));
    int any = 0;
    // If no part is marked as shown, all of them count as shown.
    for (int32_t p = 0; p < model->parts; p++)
        any |= model->part[p].shown;
    for (int32_t p = 0; p < model->parts; p++) {
        if (any && !model->part[p].shown) continue;
        const int32_t first = model->part[p].first, count = model->part[p].count;
        for (int32_t v = first; v < first + count; v++)
            if (v >= 0 && v < model->vertices) flags[v] = 1;
    }
}

int vq_model_fit(const VqPreviewModel *model, VqModelFit *fit)
{
    if (model == nullptr || fit == nullptr) return 0;
    float(*posed)[3] =
        static_cast<float(*)[3]>(malloc(sizeof(float) * 3 * size_t(model->vertices)));
    uint8_t *shown = static_cast<uint8_t *>(malloc(size_t(model->vertices)));
    if (posed == nullptr || shown == nullptr) {
        free(posed);
        free(shown);
        return 0;
    }
    // The fit is measured on frame 0 alone; other frames may reach beyond it.
    vq_pose(model, 0, posed);
    vq_shown(model, shown);
    float min_x = 0, max_x = 0, min_z = 0, max_z = 0, min_y = 0, max_y = 0;
    bool any = false;
    for (int32_t v = 0; v < model->vertices; v++) {
        if (!shown[v]) continue;
        const float x = posed[v][0], y = posed[v][1], z = posed[v][2];
        // The first shown vertex starts the box. Starting from zeros would pull in the origin: x
        // from 100 to 200 would be centred on 100 instead of 150.
        if (!any) {
            min_x = max_x = x, min_y = max_y = y, min_z = max_z = z;
            any = true;
        }
        min_x = fminf(min_x, x), max_x = fmaxf(max_x, x);
        min_y = fminf(min_y, y), max_y = fmaxf(max_y, y);
        min_z = fminf(min_z, z), max_z = fmaxf(max_z, z);
    }
    *fit = VqModelFit{(min_x + max_x) / 2, (min_z + max_z) / 2, 0, min_y, max_y};
    // The radius needs the finished centre, hence a second pass. It is measured in the x-z plane,
    // so it holds for any turn about the y axis; offsets of 3 and 4 give 5.
    for (int32_t v = 0; v < model->vertices; v++) {
        if (!shown[v]) continue;
        const float dx = posed[v][0] - fit->centre_x, dz = posed[v][2] - fit->centre_z;
        fit->radius = fmaxf(fit->radius, sqrtf(dx * dx + dz * dz));
    }
    // A single point, or no shown vertex, would give zero extents; both are kept positive.
    if (fit->radius <= 0) fit->radius = 1;
    if (fit->y_min >= fit->y_max) fit->y_max = fit->y_min + 1;
    free(posed);
    free(shown);
    return 1;
}
