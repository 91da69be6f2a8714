// The GPU packet queue: every GP0 word passes through it on its way to the
// renderer operations, custom command handlers or the native VRAM mirror.
#include "lumo/lumo_gpu.h"
#include "lumo/libgpu_driver.h"
#include "lumo/lumo_log.h"
#include "lumo/pgxp.h"
#include "lumo/lumo_platform_ops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Collects GPU packets in one fixed queue of 64-bit entries and later runs them in order against
// the renderer operations. GPU_Enqueue walks a chain of tagged packets and appends their payloads;
// Lumo_GpuExeque decodes the entries by their top byte and then empties the queue. The driver
// table functions at the end feed the same queue, and those that move pixels drain it first, so
// earlier drawing takes effect before the transfer. An optional 1024x512 mirror of video memory is
// updated along the way, with one byte per pixel telling whether its value is known.
enum { VRAM_W = 1024, VRAM_H = 512 };

// Entries 0 to s_count - 1 are pending. ExecuteEntry decodes the low half, while PushPrim and
// custom handlers receive a pointer to the full entries.
uint64_t s_queue[LUMO_GPU_QUEUE_SIZE];
int32_t s_count;

struct CommandSlot {
    GpuCommandHandler handler;
    void *user;
};
// Indexed by a word's top byte. Codes that ExecuteEntry handles itself, such as 0xE1 or 0x20 to
// 0x7F, are not looked up here.
CommandSlot s_user_commands[256];

struct PacketBuffer {
    PrimTag tag;
    uint64_t words[4];
};
// Reused for every clear: GPU_Enqueue copies the payload, and the end mark stops the chain walk
// after this one packet.
PacketBuffer s_clear_cmd = {{LUMO_GPU_CHAIN_END, 4}, {0, 0, 0, 0}};

// The native VRAM mirror and what it knows of the drawing area.
uint16_t *s_mirror;
// One byte per pixel, 1 for known. It is allocated and freed together with s_mirror, so a test of
// s_mirror covers both.
uint8_t *s_known;
// Both corners are inclusive, as set by the 0xE3 and 0xE4 commands.
int32_t s_area_x0, s_area_y0, s_area_x1, s_area_y1;
// True once the current area has been marked unknown. Whatever makes pixels known again or moves
// the area must reset it, or later primitives would leave stale pixels marked as known.
bool s_area_forgotten;

inline uint32_t Low(uint64_t entry)
{
    return static_cast<uint32_t>(entry);
}

bool IsPrimitiveCode(uint32_t word)
{
    const uint32_t code = word >> 24;
    return code >= 0x20 && code <= 0x7F;
}

bool HasMarker(const uint32_t *words, uint64_t n)
{
    for (uint64_t i = 0; i < n; i++)
        if (words[i] == Lumo32BitPacketMarker) return true;
    return false;
}

// Copies n payload words into the queue at dst: 32-bit words widened for
// primitives and marked packets, else 64-bit words as they are. Every word
// passes the interpolation hook; 32-bit words (and, for DrawPrim, all words)
// also the precise-vertex hook.
void CopyIntoQueue(const void *payload, uint64_t n, uint64_t *dst, bool pgxp_wide)
{
    // Called without a null check, so the platform has to supply it.
    void (*const interpolation_hook)(const void *, void *) =
        Lumo_Platform()->CopyInterpolationPacket;
    const uint32_t *words32 = static_cast<const uint32_t *>(payload);
    // The first word is read before n is looked at, so n must be at least 1; both callers skip
    // empty payloads.
    if (IsPrimitiveCode(words32[0]) || HasMarker(words32, n)) {
        for (uint64_t k = 0; k < n; k++) {
            dst[k] = words32[k];
            interpolation_hook(&words32[k], &dst[k]);
            Lumo_GteCopyQueuedPgxpSxy(&words32[k], &dst[k], int32_t(words32[k]));
        }
        return;
    }
    // Here n counts 64-bit words, so the payload spans 8 * n bytes instead of 4 * n.
    const uint64_t *words64 = static_cast<const uint64_t *>(payload);
    for (uint64_t k = 0; k < n; k++) {
        dst[k] = words64[k];
        interpolation_hook(&words64[k], &dst[k]);
        if (pgxp_wide) Lumo_GteCopyQueuedPgxpSxy(&words64[k], &dst[k], int32_t(words64[k]));
    }
}

void MirrorFill(uint32_t word, const Rect &r)
{
    // Right and bottom limits are exclusive. With x = -8 and w = 24, columns 0 to 15 are filled.
    const int x0 = std::max<int>(r.x, 0), x1 = std::min(r.x + r.w, int(VRAM_W));
    const int y0 = std::max<int>(r.y, 0), y1 = std::min(r.y + r.h, int(VRAM_H));
    // Keeps the top five bits of each channel: 0xFF8040 gives 8, 16 and 31, packed as 0x7E08.
    const uint16_t colour = static_cast<uint16_t>(
        ((word >> 3) & 0x1F) | (((word >> 11) & 0x1F) << 5) | (((word >> 19) & 0x1F) << 10));
    // The x0 < x1 test keeps a negative width away from memset, which would take it as a huge
    // size.
    for (int y = y0; y < y1 && x0 < x1; y++) {
        std::fill(s_mirror + y * VRAM_W + x0, s_mirror + y * VRAM_W + x1, colour);
        std::memset(s_known + y * VRAM_W + x0, 1, x1 - x0);
    }
    s_area_forgotten = false;
}

void MirrorCopy(const Rect &src, int dst_x, int dst_y)
{
    const int sx = std::clamp<int>(src.x, 0, VRAM_W - 1),
              sy = std::clamp<int>(src.y, 0, VRAM_H - 1);
    const int dx = std::clamp(dst_x, 0, VRAM_W - 1), dy = std::clamp(dst_y, 0, VRAM_H - 1);
    // The size is cut at the right edge of both rectangles: sx = 1000, dx = 0 and w = 64 copy 24
    // columns.
    const int w = std::min({std::max<int>(src.w, 0), VRAM_W - sx, VRAM_W - dx});
    const int h = std::min({std::max<int>(src.h, 0), VRAM_H - sy, VRAM_H - dy});
    s_area_forgotten = false;
    if (w <= 0 || h <= 0) return;
    // Bottom-up when the source lies above, so an overlapping copy reads
    // every row before it is overwritten.
    const bool upwards = sy < dy;
    for (int k = 0; k < h; k++) {
        const int i = upwards ? h - 1 - k : k;
        // Row order settles vertical overlap; memmove settles overlap within a row when sy equals
        // dy.
        std::memmove(s_mirror + (dy + i) * VRAM_W + dx, s_mirror + (sy + i) * VRAM_W + sx,
                     w * sizeof(uint16_t));
        // Knowledge travels with the pixels, so copying an unknown pixel makes its destination
        // unknown too.
        std::memmove(s_known + (dy + i) * VRAM_W + dx, s_known + (sy + i) * VRAM_W + sx, w);
    }
}

// Primitives change pixels the mirror cannot follow: once per area change,
// mark the drawing area unknown.
void MirrorForgetArea(void)
{
    if (!s_mirror || s_area_forgotten) return;
    s_area_forgotten = true;
    // An inverted area wraps to a large value and marks nothing: x0 = 100 and x1 = 50 give 65486.
    if (uint16_t(s_area_x1 - s_area_x0) >= 0x7FFF || uint16_t(s_area_y1 - s_area_y0) >= 0x7FFF)
        return;
    // The corners can reach 1023, so y in particular has to be cut to 511.
    const int x0 = std::max(s_area_x0, 0), x1 = std::min(s_area_x1, VRAM_W - 1);
    const int y0 = std::max(s_area_y0, 0), y1 = std::min(s_area_y1, VRAM_H - 1);
    for (int y = y0; y <= y1 && x0 <= x1; y++)
        std::memset(s_known + y * VRAM_W + x0, 0, x1 - x0 + 1);
}

// The low half holds x or width, the high half y or height, both signed: 0x0010FFF8 is x = -8, y =
// 16.
Rect RectFromWords(uint32_t corner, uint32_t size)
{
    return {int16_t(corner & 0xFFFF), int16_t(corner >> 16), int16_t(size & 0xFFFF),
            int16_t(size >> 16)};
}

// A custom command's handler, or a warning; returns the entries consumed.
int DispatchCustom(int i)
{
    const uint32_t code = Low(s_queue[i]) >> 24;
    const int remaining = s_count - i;
    const CommandSlot &slot = s_user_commands[code];
    if (!slot.handler) {
        lumo_log(LUMO_LOG_W, __FILE__, __LINE__, "DispatchPackets", "unsupported command %02X",
                 code);
        // Only this word is skipped; any parameters after it are decoded as commands themselves.
        return 1;
    }
    const int used = slot.handler(&s_queue[i], remaining, slot.user);
    // Zero or less would stall the loop in Lumo_GpuExeque, and more than remaining would run past
    // the queued entries.
    if (used >= 1 && used <= remaining) return used;
    lumo_log(LUMO_LOG_W, __FILE__, __LINE__, "DispatchPackets",
             "custom command %02X returned invalid length %d", code, used);
    return 1;
}

// Executes the entry at i; returns how many entries it used.
int ExecuteEntry(const RendererOps *ops, int i)
{
    const uint32_t w = Low(s_queue[i]);
    const uint32_t c = w >> 24;
    const int remaining = s_count - i;
    switch (c) {
    case 0xE1: {
        const uint16_t mode = static_cast<uint16_t>(w);
        ops->SetTexpageMode(&mode);
        return 1;
    }
    case 0xE2:
        ops->SetTextureWindow(w & 0x1F, (w >> 5) & 0x1F, (w >> 10) & 0x1F, (w >> 15) & 0x1F);
        return 1;
    case 0xE3:
    case 0xE4: {
        const int32_t x = w & 0x3FF, y = (w >> 10) & 0x3FF;
        if (c == 0xE3)
            s_area_x0 = x, s_area_y0 = y, ops->SetAreaStart(x, y);
        else
            s_area_x1 = x, s_area_y1 = y, ops->SetAreaEnd(x, y);
        // The next primitive has to mark the new area.
        s_area_forgotten = false;
        return 1;
    }
    case 0xE5:
        // Both fields are handed over as raw 11-bit values, without sign extension.
        ops->SetOffset(w & 0x7FF, (w >> 11) & 0x7FF);
        return 1;
    case 0xE6:
        ops->SetMask(w & 1, (w >> 1) & 1);
        return 1;
    case 0x00:
    case 0x01:
    case 0xA0:
    case 0xC0:
        return 1;
    case 0x02: {
        if (remaining < 3) return remaining; // a cut-off fill draws nothing
        const Rect r = RectFromWords(Low(s_queue[i + 1]), Low(s_queue[i + 2]));
        if (s_mirror) MirrorFill(w, r);
        ops->ClearImage(&r, w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF);
        return 3;
    }
    case 0x80: {
        if (remaining < 4) return remaining;
        // The words after the command are source corner, destination corner, then size.
        const Rect src = RectFromWords(Low(s_queue[i + 1]), Low(s_queue[i + 3]));
        const uint32_t dst = Low(s_queue[i + 2]);
        const int dx = int16_t(dst & 0xFFFF), dy = int16_t(dst >> 16);
        if (s_mirror) MirrorCopy(src, dx, dy);
        ops->MoveImage(&src, dx, dy);
        return 4;
    }
    default:
        break;
    }
    if (c >= 0x20 && c <= 0x7F) {
        MirrorForgetArea();
        const int used = ops->PushPrim(&s_queue[i], remaining);
        // Clamping guarantees progress and keeps the index within the queued entries.
        return std::clamp(used, 1, remaining);
    }
    return DispatchCustom(i);
}

} // namespace

int Lumo_GpuQueueCount(void)
{
    return s_count;
}

void GPU_Enqueue(const void *packet)
{
    const PrimTag *tag = static_cast<const PrimTag *>(packet);
    while (tag) {
        // Length counts queue entries, not bytes. Zero is a mere link, such as the table entries
        // lumo_otc prepares.
        const uint64_t n = tag->length;
        if (n > LUMO_GPU_QUEUE_SIZE) {
            // It could never fit: drop it rather than overrun the queue.
            LUMO_LOGE("packet 0x%llX longer than the queue, skipped", (unsigned long long)n);
        } else if (n > 0) {
            // Packets are not split across two runs. Since n is at most the queue size, the packet
            // fits once the queue is drained.
            if (s_count + n > LUMO_GPU_QUEUE_SIZE) {
                if (n > 256) LUMO_LOGE("packet 0x%X long, likely corrupted", unsigned(n));
                LUMO_LOGI("GPU queue full, calling exeque");
                Lumo_GpuExeque();
            }
            CopyIntoQueue(tag + 1, n, &s_queue[s_count], false);
            s_count += int32_t(n);
        }
        // Tested after the copy, so the last packet of the chain is still queued.
        if (tag->next == LUMO_GPU_CHAIN_END) break;
        tag = reinterpret_cast<const PrimTag *>(static_cast<uintptr_t>(tag->next));
    }
}

int Lumo_GpuExeque(void)
{
    const RendererOps *ops = Lumo_Platform()->Renderer();
    ops->ResetBuffer();
    for (int i = 0; i < s_count;)
        i += ExecuteEntry(ops, i);
    if (s_count > 0) ops->FlushBuffer();
    ops->ExequeSync();
    // Cleared only after the loop, because ExecuteEntry works out the remaining entries from
    // s_count.
    s_count = 0;
    return 0;
}

void Lumo_GpuDisplayCommand(uint32_t word)
{
    // Only six bits select the command, so 0x43 acts as 0x03.
    const uint32_t command = (word >> 24) & 0x3F;
    const LumoPlatformOps *platform = Lumo_Platform();
    switch (command) {
    case 0x00:
        platform->DisplayReset();
        break;
    case 0x03:
        // The bit is inverted: 0 turns the display on.
        platform->DisplayEnable((word & 1) == 0);
        break;
    case 0x05:
        // For 0x05040140 this passes x = 320 and y = 256.
        platform->DisplayArea(word & 0x3FF, (word >> 10) & 0x3FF);
        break;
    case 0x06:
        platform->DisplayHorizontalRange(word & 0xFFF, (word >> 12) & 0xFFF);
        break;
    case 0x07:
        platform->DisplayVerticalRange(word & 0x3FF, (word >> 10) & 0x3FF);
        break;
    case 0x08:
        platform->SetDisplayMode(word & 0xFFFFFF);
        break;
    case 0x01:
    case 0x02:
    case 0x04:
        break;
    default:
        LUMO_LOGW("unhandled ctl %02X (%08X)", command, word);
        break;
    }
}

int Lumo_GpuRegisterCommandHandler(int code, GpuCommandHandler handler, void *user)
{
    if (code < 0 || code > 255) return -1;
    // A null handler removes the entry and drops its user pointer with it.
    s_user_commands[code] = {handler, handler ? user : nullptr};
    return 0;
}

int Lumo_GpuSetVramCopy(int on)
{
    s_area_forgotten = false;
    if (!on) {
        std::free(s_mirror);
        std::free(s_known);
        s_mirror = nullptr;
        s_known = nullptr;
        return 0;
    }
    // Switching on twice keeps the present contents.
    if (s_mirror) return 0;
    s_mirror = static_cast<uint16_t *>(std::calloc(VRAM_W * VRAM_H, sizeof(uint16_t)));
    // Zeroed, so every pixel starts out unknown.
    s_known = static_cast<uint8_t *>(std::calloc(VRAM_W * VRAM_H, 1));
    if (!s_mirror || !s_known) {
        std::free(s_mirror);
        std::free(s_known);
        s_mirror = nullptr;
        s_known = nullptr;
        return -1;
    }
    return 0;
}

// The buffers stay owned here and are freed by Lumo_GpuSetVramCopy(0); both pointers are null
// while the mirror is off.
uint16_t *Lumo_GpuGetVramCopy(uint8_t **out_mask)
{
    if (out_mask) *out_mask = s_known;
    return s_mirror;
}

// --- Driver table operations ---

static int lumo_addque(GpuDriverFn fn, void *param, uintptr_t size)
{
    // Runs at once, without draining the queue first.
    return fn(param, size);
}

static int lumo_addque2(GpuDriverFn fn, void *param, uintptr_t, uintptr_t extra)
{
    return fn(param, extra);
}

static int lumo_clr(void *rect_ptr, uintptr_t colour)
{
    Rect *rect = static_cast<Rect *>(rect_ptr);
    // The caller's rectangle is changed in place: a width of 1024 becomes 1023.
    rect->w = std::clamp<int16_t>(rect->w, 0, 1023);
    rect->h = std::clamp<int16_t>(rect->h, 0, 511);
    // Sets both mask values to 0 ahead of the fill.
    s_clear_cmd.words[0] = 0xE6000000u;
    s_clear_cmd.words[1] = 0x02000000u | (colour & 0xFFFFFF);
    // The 16-bit casts stop a negative x from spilling its sign into y; RectFromWords restores the
    // sign.
    s_clear_cmd.words[2] = uint16_t(rect->x) | uint32_t(uint16_t(rect->y)) << 16;
    s_clear_cmd.words[3] = uint16_t(rect->w) | uint32_t(uint16_t(rect->h)) << 16;
    GPU_Enqueue(&s_clear_cmd);
    return 0;
}

static int lumo_cwb(const void *words, int count)
{
    if (count <= 0) return 0;
    if (!words || count > LUMO_GPU_QUEUE_SIZE) return -1;
    // Runs what is pending first, so order is kept and the words can start at entry 0.
    Lumo_GpuExeque();
    CopyIntoQueue(words, uint64_t(count), s_queue, true);
    s_count = count;
    Lumo_GpuExeque();
    return 0;
}

static int GPU_EnqueueTrampoline(void *packet, uintptr_t)
{
    GPU_Enqueue(packet);
    return 0;
}

static int GPU_DataRead(void *rect, uintptr_t out)
{
    // Pending drawing must reach the renderer before its pixels are read back.
    Lumo_GpuExeque();
    Lumo_Platform()->Renderer()->StoreImage(static_cast<const Rect *>(rect),
                                            reinterpret_cast<uint16_t *>(out));
    return 0;
}

static int GPU_DataWrite(void *rect_ptr, uintptr_t pixels_ptr)
{
    const Rect *r = static_cast<const Rect *>(rect_ptr);
    const uint16_t *pixels = reinterpret_cast<const uint16_t *>(pixels_ptr);
    Lumo_GpuExeque();
    // Only a rectangle wholly inside video memory enters the mirror; the renderer gets the upload
    // in either case.
    if (s_mirror && r->x >= 0 && r->y >= 0 && r->w > 0 && r->h > 0 && r->x + r->w <= VRAM_W &&
        r->y + r->h <= VRAM_H) {
        for (int i = 0; i < r->h; i++) {
            std::memcpy(s_mirror + (r->y + i) * VRAM_W + r->x, pixels + i * r->w,
                        r->w * sizeof(uint16_t));
            std::memset(s_known + (r->y + i) * VRAM_W + r->x, 1, r->w);
        }
        s_area_forgotten = false;
    }
    Lumo_Platform()->Renderer()->LoadImage(r, pixels);
    return 0;
}

static int lumo_otc(PrimTag *table, int count)
{
    for (int i = 0; i < count; i++) {
        table[i].length = 0;
        // Links run backwards, so drawing starts at the last element: with count 3 the walk is 2,
        // 1, 0, end.
        table[i].next = i == 0 ? LUMO_GPU_CHAIN_END : reinterpret_cast<uintptr_t>(&table[i - 1]);
    }
    return 0;
}

static int lumo_sync(int)
{
    Lumo_GpuExeque();
    return 0;
}

static int lumo_zero(int)
{
    return 0;
}
static int lumo_status(void)
{
    return 0;
}

GpuDriverTable gpucb;

// The initialiser is positional, so its order must match the fields of GpuDriverTable.
void GPU_cw(GpuDriverTable *table)
{
    *table = GpuDriverTable{
        "lumo",
        lumo_addque,
        lumo_addque2,
        lumo_clr,
        Lumo_GpuDisplayCommand,
        lumo_cwb,
        GPU_EnqueueTrampoline,
        GPU_DataRead,
        GPU_DataWrite,
        Lumo_GpuExeque,
        lumo_zero,
        lumo_otc,
        lumo_zero,
        lumo_zero,
        lumo_status,
        lumo_sync,
    };
}
