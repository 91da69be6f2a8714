// Background animation groups: entries switched on and off frame by frame
// from a group's frame list, with hold ticks, a stop frame and looping.
#include "game/render/field_background.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"
#include "vq/bytes_le.h"

#include <algorithm>

namespace
{

// FieldBgAnimGroup, 16 bytes.
enum : uint32_t {
    GROUP_BYTES = 16,
    GROUP_FLAGS = 0,    // u32: flags bits 0-7, frame count bits 8-31
    GROUP_POSITION = 4, // u32: frame bits 16-31, fraction 8-15, camera 0-7
    GROUP_STEP = 8,     // s16, 8.8 frames per tick
    GROUP_TICK = 10,    // s16
    GROUP_FRAMES = 12,  // s32 offset of {u8 entry, s8 hold} per frame
};
enum : uint32_t {
    GROUP_RUNNING = 0x02,
    GROUP_TO_STOP = 0x04,
    GROUP_KEEP = 0x10,
    GROUP_LOOP = 0x20,
    GROUP_STOP_FRAME = 0x80, // in a hold byte
};

uint8_t *Group(int n)
{
    uint8_t *bg = Render_Background();
    if (!bg || n < 0 || n >= vq::ReadU16(bg + BG_GROUP_COUNT)) return nullptr;
    return bg + vq::ReadS32(bg + BG_GROUPS_AT) + GROUP_BYTES * n;
}

// The frame count, cut to the frames whose two bytes lie inside the block:
// the loader checks the lists as stored, but a list may overlap a group
// record or the header, so hold and origin writes can raise a count later.
uint32_t Count(const uint8_t *g)
{
    const uint8_t *bg = Render_Background();
    const int64_t first = int64_t(g - bg) + vq::ReadS32(g + GROUP_FRAMES);
    const int64_t size = vq::ReadU32(bg);
    const uint32_t stored = vq::ReadU32(g + GROUP_FLAGS) >> 8;
    if (first < 0 || first >= size) return 0;
    return uint32_t(std::min<int64_t>(stored, (size - first) / 2));
}

uint8_t *Frame(uint8_t *g, uint32_t k)
{
    return g + vq::ReadS32(g + GROUP_FRAMES) + 2 * k;
}

void SetFlags(uint8_t *g, uint32_t set, uint32_t clear)
{
    vq::WriteU32(g + GROUP_FLAGS, (vq::ReadU32(g + GROUP_FLAGS) & ~clear) | set);
}

void SetPosition(uint8_t *g, int32_t frame_fraction)
{
    const uint32_t camera = vq::ReadU32(g + GROUP_POSITION) & 0xFF;
    vq::WriteU32(g + GROUP_POSITION, (uint32_t(frame_fraction) << 8) | camera);
}

int CurrentFrame(const uint8_t *g)
{
    return vq::ReadS16(g + GROUP_POSITION + 2);
}

// A group and one of its frames, or null when either lies past its table
// (scripts pass the numbers straight through).
uint8_t *GroupFrame(int n, int k)
{
    uint8_t *g = Group(n);
    if (!g || k < 0 || uint32_t(k) >= Count(g)) return nullptr;
    return g;
}

// Steps one group; false when its stop frame ends the pass for this frame.
bool StepGroup(uint8_t *g)
{
    const uint32_t count = Count(g);
    const int frame = CurrentFrame(g);
    if (frame < 0 || uint32_t(frame) >= count) return true;
    for (uint32_t k = 0; k < count; ++k)
        Render_SetEntryVisible(Frame(g, k)[0], 0);
    uint8_t *current = Frame(g, uint32_t(frame));
    Render_SetEntryVisible(current[0], 1);
    if (current[1] & GROUP_STOP_FRAME) {
        current[1] = 0;
        vq::WriteU16(g + GROUP_TICK, 0);
        SetFlags(g, 0, GROUP_TO_STOP);
        return false;
    }
    const int16_t tick = int16_t(vq::ReadS16(g + GROUP_TICK) + 1);
    vq::WriteU16(g + GROUP_TICK, uint16_t(tick));
    if (tick < int8_t(current[1])) return true;
    vq::WriteU16(g + GROUP_TICK, 0);
    const int32_t q = (int32_t(vq::ReadU32(g + GROUP_POSITION)) >> 8) + vq::ReadS16(g + GROUP_STEP);
    SetPosition(g, q);
    const int now = CurrentFrame(g);
    if (now >= 0 && uint32_t(now) < count) return true;
    const bool loop = vq::ReadU32(g + GROUP_FLAGS) & GROUP_LOOP;
    const int32_t n = int32_t(count) * 256;
    if (now < 0)
        SetPosition(g, loop ? (q % n) + n : int32_t(count - 1) * 256);
    else
        SetPosition(g, loop ? q % n : 0);
    SetFlags(g, 0, GROUP_TO_STOP);
    return true;
}

} // namespace

void Render_ResetAllEntries(void)
{
    uint8_t *bg = Render_Background();
    if (!bg) return;
    for (int n = 0; n < vq::ReadU16(bg + BG_GROUP_COUNT); ++n) {
        uint8_t *g = Group(n);
        vq::WriteU32(g + GROUP_FLAGS, (vq::ReadU32(g + GROUP_FLAGS) & ~0xFFu) | 0x01);
        SetPosition(g, 0);
        vq::WriteU16(g + GROUP_STEP, 256);
        vq::WriteU16(g + GROUP_TICK, 0);
        if (Count(g)) Render_SetEntryVisible(Frame(g, 0)[0], 1);
    }
}

void Render_StepGroupAnimations(void)
{
    if ((g_GameStateBlock & (STATE_PLAYER_SCRIPTS_ONLY | STATE_FIELD_MENU)) ||
        ((g_GameState.flags >> 22) & 3) == 2)
        return;
    uint8_t *bg = Render_Background();
    if (!bg) return;
    for (int n = 0; n < vq::ReadU16(bg + BG_GROUP_COUNT); ++n) {
        uint8_t *g = Group(n);
        const uint32_t flags = vq::ReadU32(g + GROUP_FLAGS);
        if (!(flags & GROUP_RUNNING) || !(flags & (GROUP_TO_STOP | GROUP_KEEP))) continue;
        if ((vq::ReadU32(g + GROUP_POSITION) & 0xFF) != g_GeomScroll.camera_index) continue;
        //! A group without frames would wrap by a zero length: it never runs.
        if (Count(g) == 0) continue;
        if (!StepGroup(g)) return;
    }
}

void Render_SetEntryLimit(int n, int frame)
{
    uint8_t *g = GroupFrame(n, frame);
    if (!g) return;
    SetPosition(g, frame * 256);
    vq::WriteU16(g + GROUP_TICK, 0);
    SetFlags(g, GROUP_RUNNING, 0);
}

void Render_SetFlagSlot(int n, int on)
{
    uint8_t *g = Group(n);
    if (!g) return;
    if (on)
        SetFlags(g, GROUP_RUNNING | GROUP_TO_STOP, 0);
    else
        SetFlags(g, 0, GROUP_RUNNING | GROUP_TO_STOP);
}

int Render_GetEntryField6(int n)
{
    const uint8_t *g = Group(n);
    return g ? CurrentFrame(g) : 0;
}

void Render_SetEntryField8(int n, int step)
{
    if (uint8_t *g = Group(n)) vq::WriteU16(g + GROUP_STEP, uint16_t(step >> 8));
}

void Render_FillEntrySlotValues(int n, int hold)
{
    uint8_t *g = Group(n);
    if (!g) return;
    for (uint32_t k = 0; k < Count(g); ++k)
        Frame(g, k)[1] = uint8_t(hold);
}

void Render_SetEntrySlotValue(int n, int frame, int hold)
{
    if (uint8_t *g = GroupFrame(n, frame)) Frame(g, uint32_t(frame))[1] = uint8_t(hold);
}

void Render_SetEntryFlags(int n, int bits)
{
    if (uint8_t *g = Group(n)) SetFlags(g, uint32_t(bits) & (GROUP_KEEP | GROUP_LOOP), 0);
}

void Menu_SetSlotEntry(int n, int from, int to)
{
    uint8_t *g = GroupFrame(n, from);
    if (!g || !GroupFrame(n, to)) return;
    vq::WriteU16(g + GROUP_TICK, 0);
    SetPosition(g, from * 256);
    SetFlags(g, GROUP_RUNNING | GROUP_TO_STOP, 0);
    Frame(g, uint32_t(to))[1] = 255;
    const int16_t step = vq::ReadS16(g + GROUP_STEP);
    if ((to < from && step > 0) || (to > from && step < 0))
        vq::WriteU16(g + GROUP_STEP, uint16_t(-step));
}
