// Frame interpolation. The game draws 30 frames a second into two alternating
// draw buffers and registers, per primitive, the pair of packet addresses
// that hold it in both. Each queued copy is mapped back to its pair; the
// backend draws every continuing pair a second time at the midpoint of its
// two positions into the interpolation texture, and presentation shows that
// texture on the vblank after the regular one.
#include "platform/frame_interp_internal.h"
#include "platform/lumo_frame_interp.h"
#include "platform/lumo_video.h"
#include "platform/sdl3_common.h"
#include "platform/sdl3_gpu.h"
#include "platform/sdl3_video.h"
#include "platform/sdl3_video_settings.h"
#include "lumo/lumo_log.h"
#include "lumo/pgxp.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

// Finds the pair behind each drawn packet and rewrites its vertex copies to lie halfway between
// the last frame's position and this one. Registration fills s_pairs and s_addresses, copying a
// packet into the GPU queue carries the link into s_queue, and FrameInterp_PairPrimitive follows
// it while drawing. A frame begins with Lumo_GpuBeginInterpolationFrame, then come the camera and
// the draws, then Lumo_GpuPrepareInterpolatedPresent, which needs the count the draws leave
// behind. FrameInterp_PresentDecision then chooses the image for each present.
constexpr uint32_t kPairs = 16384, kSlots = 65536, kProbe = 4, kMaxVertices = 6;

struct InterpPair {                   // 112 bytes
    uint64_t previous;                // 0: packet in one draw buffer
    uint64_t current;                 // 8: packet in the other
    uint32_t serial;                  // 16: 0 never registered
    uint32_t last_frame;              // 20: frame last drawn, 0 none since the reset
    uint32_t vertex_count;            // 24
    uint8_t background;               // 28: follows the camera
    uint8_t pad[3];                   // 29
    uint64_t hash;                    // 32: attributes when last drawn
    float positions[kMaxVertices][3]; // 40: x, y, w when last drawn
};
static_assert(sizeof(InterpPair) == 112, "pair record");

// The serial is a copy of the pair's serial at registration; comparing the two shows whether the
// pair record has since been reused.
struct AddressSlot {
    uint64_t address; // 0 free
    uint32_t pair;
    uint32_t serial;
};
static_assert(sizeof(AddressSlot) == 16, "address slot");

InterpPair s_pairs[kPairs];
AddressSlot s_addresses[kSlots]; // registered packets
AddressSlot s_queue[kSlots];     // their copies in the GPU queue
uint32_t s_serial;

// in_effect may be false while requested is true, when the target texture could not be made.
// leftover holds a texture whose seeding failed until it can be released.
struct InterpState {
    bool requested, in_effect;
    uint32_t frame;
    uint32_t interpolated;
    uint32_t camera_frame;
    int32_t camera_x, camera_y;
    float half_x, half_y;
    bool camera_continuous;
    SDL_GPUTexture *texture, *leftover;
    uint32_t texture_scale;
    bool prepared, armed;
    bool showing; // the last present showed the in-between frame
    int32_t prepared_y;
    int logged_requested = -1, logged_effective = -1;
};
InterpState s;

uint32_t Hash(uint64_t a)
{
    // Yields 16 bits, exactly an index into the 65536 slots, so changing kSlots means changing
    // this mask too.
    return uint32_t(((a >> 16) ^ (a >> 2) ^ (a >> 30)) & 0xFFFF);
}

uint64_t Key(const void *p)
{
    return uint64_t(reinterpret_cast<uintptr_t>(p));
}

bool Live(const AddressSlot &slot)
{
    // Reusing a pair record changes its serial, which kills every slot still pointing at it
    // without a search of the tables.
    return slot.serial != 0 && s_pairs[slot.pair].serial == slot.serial;
}

// The slot holding `a` in the probe window, or null.
AddressSlot *Find(AddressSlot *table, uint64_t a)
{
    const uint32_t h = Hash(a);
    // Looks at all four slots without stopping at a free one, wrapping at the end of the table.
    for (uint32_t i = 0; i < kProbe; ++i) {
        AddressSlot &slot = table[(h + i) & (kSlots - 1)];
        if (slot.address == a) return &slot;
    }
    return nullptr;
}

AddressSlot *FindLive(AddressSlot *table, uint64_t a)
{
    AddressSlot *slot = Find(table, a);
    return slot && Live(*slot) ? slot : nullptr;
}

// The slot already holding `a`, else the first free one, else slot h.
void Enter(AddressSlot *table, uint64_t a, uint32_t pair, uint32_t serial)
{
    const uint32_t h = Hash(a);
    AddressSlot *slot = Find(table, a);
    for (uint32_t i = 0; !slot && i < kProbe; ++i)
        if (table[(h + i) & (kSlots - 1)].address == 0) slot = &table[(h + i) & (kSlots - 1)];
    // With the window full, slot h is taken over and the address it held is forgotten; its
    // primitive then simply goes without interpolation.
    if (!slot) slot = &table[h];
    *slot = {a, pair, serial};
}

uint32_t Register(const void *previous, const void *current)
{
    // Serial 0 means never registered, so the wrap goes to 1.
    s_serial = s_serial == UINT32_MAX ? 1 : s_serial + 1;
    // The low 14 bits pick the record, so records are reused in a ring: serials 1 and 16385 both
    // use record 1. kPairs must stay a power of two.
    const uint32_t index = s_serial & (kPairs - 1);
    InterpPair &p = s_pairs[index];
    // Clearing last_frame means a new pair has no earlier position, so its first draw cannot be a
    // midpoint between two frames.
    std::memset(&p, 0, sizeof p);
    p.previous = Key(previous);
    p.current = Key(current);
    p.serial = s_serial;
    Enter(s_addresses, p.previous, index, s_serial);
    Enter(s_addresses, p.current, index, s_serial);
    return index;
}

void MarkBackground(const void *previous)
{
    if (const AddressSlot *slot = FindLive(s_addresses, Key(previous)))
        s_pairs[slot->pair].background = 1;
}

bool Ensure(const void *previous, const void *current)
{
    const AddressSlot *a = Find(s_addresses, Key(previous));
    const AddressSlot *b = Find(s_addresses, Key(current));
    // Both addresses must lead to the same live pair, in either order, so callers may swap the two
    // buffers between frames. Keeping the pair keeps its last positions; registering again would
    // lose them and break the motion.
    if (a && b && a->pair == b->pair && a->serial != 0 && a->serial == b->serial &&
        s_pairs[a->pair].serial == a->serial)
        return true;
    Register(previous, current);
    return false;
}

uint64_t Fnv1a(const GpuVertex *v, int count)
{
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < count; ++i) {
        // Only bytes 4 to 11 of each vertex are hashed, so a change in the first four or the later
        // ones does not break continuity. A new GpuVertex layout must keep this range in step.
        const auto *bytes = reinterpret_cast<const uint8_t *>(&v[i]) + 4;
        for (int k = 0; k < 8; ++k)
            h = (h ^ bytes[k]) * 1099511628211ull;
    }
    return h;
}

void ReleaseTextures(void)
{
    ReleaseGpuTexture(&s.texture);
    ReleaseGpuTexture(&s.leftover);
    s.texture_scale = 0;
}

// The interpolation texture at the current physical scale, seeded with the
// scaled (or native) VRAM target.
bool EnsureTarget(void)
{
    if (!g_Platform.device || g_Platform.software_mode) return false;
    const uint32_t scale = g_Video.physical_scale;
    if (s.texture && s.texture_scale == scale) return true;
    // Earlier GPU work may still use the textures, so it has to finish before any is released or
    // replaced.
    if (!SubmitCmdAndWait() || !SDL_WaitForGPUIdle(g_Platform.device)) return false;
    ReleaseGpuTexture(&s.leftover);
    SDL_GPUTexture *texture =
        NewGpuTexture(1024 * scale, 512 * scale,
                      SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET);
    if (!texture) return false;
    SDL_GPUTexture *scaled = Display_ScaledTarget();
    SDL_GPUTexture *from_texture = scaled ? scaled : g_Platform.gpu.native_vram;
    // The source is the scaled target when there is one, else native VRAM at scale 1; the blit
    // stretches it to the new size with nearest filtering.
    const uint32_t from_scale = scaled ? scale : 1;
    SDL_GPUCommandBuffer *cmd = AcquireCmd();
    SDL_GPUCopyPass *copy = cmd ? SDL_BeginGPUCopyPass(cmd) : nullptr;
    if (!copy) {
        ReleaseGpuTexture(&texture);
        return false;
    }
    SDL_EndGPUCopyPass(copy);
    SDL_GPUBlitInfo blit = {};
    blit.source = {from_texture, 0, 0, 0, 0, 1024 * from_scale, 512 * from_scale};
    blit.destination = {texture, 0, 0, 0, 0, 1024 * scale, 512 * scale};
    blit.load_op = SDL_GPU_LOADOP_DONT_CARE;
    blit.filter = SDL_GPU_FILTER_NEAREST;
    SDL_BlitGPUTexture(cmd, &blit);
    if (!SubmitCmdAndWait()) {
        // The failed commands may still refer to the texture, so it is kept and released after the
        // next idle wait.
        s.leftover = texture;
        return false;
    }
    // The old texture is given up only once the new one has been seeded, so a failure above leaves
    // it in place.
    ReleaseGpuTexture(&s.texture);
    s.texture = texture;
    s.texture_scale = scale;
    FrameInterp_ResetState();
    return true;
}

void LogSetting(void)
{
    // The logged values start at -1, so the first call logs and later ones only when a setting
    // changes.
    if (int(s.requested) == s.logged_requested && int(s.in_effect) == s.logged_effective) return;
    s.logged_requested = s.requested, s.logged_effective = s.in_effect;
    LUMO_LOGI("60 Hz presentation requested=%d effective=%d scale=%u target=%s "
              "simulation=original rendered=unobserved",
              s.requested ? 1 : 0, s.in_effect ? 1 : 0, g_Video.physical_scale,
              s.texture ? "admitted" : "none");
}

} // namespace

void FrameInterp_ResetState(void)
{
    // Registrations survive, but with last_frame 0 no pair counts as continuing, so the next draw
    // of each only records its position.
    for (InterpPair &p : s_pairs)
        p.last_frame = 0;
    std::memset(s_queue, 0, sizeof s_queue);
    s.prepared = false;
    s.prepared_y = -1;
    s.armed = false;
    s.showing = false;
    s.camera_continuous = false;
    s.interpolated = 0;
    s.camera_frame = 0;
}

void FrameInterp_Release(void)
{
    ReleaseTextures();
}

int FrameInterp_LookupPair(const void *address)
{
    const AddressSlot *slot = FindLive(s_addresses, Key(address));
    return slot ? int(slot->pair) : -1;
}

int FrameInterp_LookupQueue(const void *copy)
{
    const AddressSlot *slot = FindLive(s_queue, Key(copy));
    return slot ? int(slot->pair) : -1;
}

void FrameInterp_SetSerial(uint32_t serial)
{
    s_serial = serial;
}

uint32_t FrameInterp_Count(void)
{
    return s.interpolated;
}

SDL_GPUTexture *FrameInterp_Target(void)
{
    // After a scale change the old texture is withheld until EnsureTarget has made one of the
    // right size.
    return s.in_effect && s.texture && s.texture_scale == g_Video.physical_scale ? s.texture
                                                                                 : nullptr;
}

bool FrameInterp_ShowingInBetween(void)
{
    return s.showing && FrameInterp_Target() != nullptr;
}

int FrameInterp_PreparedY(void)
{
    return s.prepared_y;
}

void FrameInterp_DropFrame(void)
{
    s.prepared = false;
    s.interpolated = 0;
}

bool FrameInterp_PresentDecision(int *y)
{
    // The displayed rows must fit in the 512 lines of VRAM: with a height of 240, prepared_y may
    // be at most 272.
    const bool usable = s.prepared && s.in_effect && FrameInterp_Target() && s.prepared_y >= 0 &&
                        s.prepared_y <= 512 - g_Display.height && !g_Display.rgb24 &&
                        !g_Platform.vram_view;
    const int speed = Lumo_VideoGetSpeed();
    bool show = false;
    if (usable && speed == 1) {
        // The first usable present after a prepare returns false and arms the next, which returns
        // true. So the regular frame comes first and the in-between one follows.
        show = s.armed;
        s.armed = true;
    }
    // This reset also sets prepared_y to -1, so the caller gets -1 through y.
    if (g_Display.rgb24 || speed != 1) FrameInterp_ResetState();
    s.showing = show;
    *y = s.prepared_y;
    return show;
}

void FrameInterp_PairPrimitive(const uint64_t *packet, GpuVertex *copies, int count, bool precise)
{
    if (!s.in_effect || count > int(kMaxVertices)) return;
    if (!s.texture && s.texture_scale == g_Video.physical_scale) return;
    const uint64_t a = Key(packet);
    // The queue copy is tried first; a packet drawn from its registered address is found by the
    // second lookup.
    const AddressSlot *slot = FindLive(s_queue, a);
    if (!slot) slot = FindLive(s_addresses, a);
    if (!slot) return;
    InterpPair &pair = s_pairs[slot->pair];
    const uint64_t hash = Fnv1a(copies, count);
    // The pair must have been drawn in the frame just before, with the same vertex count and hash.
    // A second draw in the same frame does not continue, because last_frame already equals
    // s.frame.
    const bool continues = pair.last_frame != 0 && pair.last_frame + 1 == s.frame &&
                           pair.vertex_count == uint32_t(count) && pair.hash == hash;
    float p[kMaxVertices][3];
    bool jumped = false;
    for (int i = 0; i < count; ++i) {
        const GpuVertex &v = copies[i];
        const bool polygon = v.texword & GPU_TEXWORD_POLYGON;
        if (precise && polygon && v.pgxp[2] > 0.0f) {
            p[i][0] = v.pgxp[0], p[i][1] = v.pgxp[1], p[i][2] = v.pgxp[2];
        } else {
            // At scale 1 integer polygon vertices move to the pixel centre, while other primitives
            // keep their integer position.
            const float b = polygon && g_Video.physical_scale == 1 ? 0.5f : 0.0f;
            p[i][0] = float(v.x) + b, p[i][1] = float(v.y) + b, p[i][2] = 1.0f;
        }
        // A move of more than 32 pixels on either axis by any vertex is taken as a jump, since a
        // midpoint would show the primitive where it never was.
        if (std::fabs(p[i][0] - pair.positions[i][0]) > 32.0f ||
            std::fabs(p[i][1] - pair.positions[i][1]) > 32.0f)
            jumped = true;
    }
    // x and y are plain averages: 100 and 110 give 105. For w the reciprocals are averaged,
    // because 1/w is what varies linearly on screen: 2 and 4 give about 2.67.
    if (!jumped && continues) {
        ++s.interpolated;
        for (int i = 0; i < count; ++i) {
            const float *q = pair.positions[i];
            copies[i].pgxp[0] = (p[i][0] + q[0]) * 0.5f;
            copies[i].pgxp[1] = (p[i][1] + q[1]) * 0.5f;
            copies[i].pgxp[2] = 2.0f / (1.0f / p[i][2] + 1.0f / q[2]);
        }
    } else if (pair.background && s.camera_continuous) {
        // A background primitive without usable history is shifted by half the camera movement
        // instead. Anything else keeps the copies it came with.
        ++s.interpolated;
        for (int i = 0; i < count; ++i) {
            copies[i].pgxp[0] = p[i][0] + s.half_x;
            copies[i].pgxp[1] = p[i][1] + s.half_y;
            copies[i].pgxp[2] = p[i][2];
        }
    }
    // Stores this frame's real positions, not the midpoints, so the next frame measures its motion
    // from where the primitive was drawn.
    pair.last_frame = s.frame;
    pair.vertex_count = uint32_t(count);
    pair.hash = hash;
    std::memcpy(pair.positions, p, sizeof(float) * 3 * size_t(count));
}

void Lumo_GpuRegisterInterpolationPair(const void *previous, const void *current)
{
    if (previous && current) Register(previous, current);
}

void Lumo_GpuRegisterInterpolationBackgroundPair(const void *previous, const void *current)
{
    if (!previous || !current) return;
    Register(previous, current);
    // Must follow the registration, since the pair is found through its address.
    MarkBackground(previous);
}

void Lumo_GpuEnsureInterpolationPair(const void *previous, const void *current)
{
    if (previous && current) Ensure(previous, current);
}

void Lumo_GpuEnsureInterpolationBackgroundPair(const void *previous, const void *current)
{
    if (!previous || !current) return;
    Ensure(previous, current);
    MarkBackground(previous);
}

void Lumo_GpuCopyInterpolationPacket(const void *source, void *copy)
{
    if (!s.in_effect) return;
    if (const AddressSlot *slot = FindLive(s_addresses, Key(source))) {
        // The slot takes the pair's serial, so the queue link dies together with the registration.
        Enter(s_queue, Key(copy), slot->pair, slot->serial);
        return;
    }
    // A reused queue position must never map to an old pair.
    if (AddressSlot *old = Find(s_queue, Key(copy))) old->serial = 0;
}

void Lumo_GpuResetInterpolation(void)
{
    FrameInterp_ResetState();
}

void Lumo_GpuClearInterpolationPackets(void)
{
    // The reset alone keeps registrations; the two clears below drop them as well. s_serial keeps
    // counting.
    FrameInterp_ResetState();
    std::memset(s_addresses, 0, sizeof s_addresses);
    std::memset(s_pairs, 0, sizeof s_pairs);
}

int Lumo_GpuSetFrameInterpolation(int on)
{
    s.requested = on != 0;
    if (s.requested != s.in_effect) {
        // Primitives already queued are drawn under the old setting before it changes.
        if (g_Platform.initialised) Renderer_Ops()->FlushBuffer();
        s.in_effect = s.requested;
        FrameInterp_ResetState();
    }
    if (s.requested && g_Platform.device && !EnsureTarget()) {
        // requested stays set, so a later call with on set sees the difference and tries again.
        s.in_effect = false;
        FrameInterp_ResetState();
        LUMO_LOGW("60 Hz interpolation admission failed; staying at original cadence: %s",
                  SDL_GetError());
    }
    // Textures are released only after pending work has been submitted and the GPU is idle; if
    // either step fails they are kept.
    if (!s.in_effect && g_Platform.device && SubmitCmdAndWait() &&
        SDL_WaitForGPUIdle(g_Platform.device))
        ReleaseTextures();
    ApplyPgxpActivation(false);
    Lumo_PgxpSetEffectEnabled(g_Video.effect_requested ? 1 : 0);
    LogSetting();
    return 0;
}

int Lumo_GpuGetFrameInterpolation(void)
{
    return s.in_effect ? 1 : 0;
}

void Lumo_GpuBeginInterpolationFrame(void)
{
    s.interpolated = 0;
    s.showing = false; // the new frame's draws overwrite the in-between target
    // Frame 0 is skipped on wrap because a last_frame of 0 means not drawn since the reset.
    if (++s.frame == 0) {
        FrameInterp_ResetState();
        s.frame = 1;
    }
    if (!s.in_effect || !g_Platform.device) return;
    if (!g_Platform.init_attempted) InitPlatform();
    if (g_Platform.software_mode || EnsureTarget()) return;
    LUMO_LOGW("60 Hz interpolation target unavailable; original 30 Hz presentation retained: %s",
              SDL_GetError());
    s.in_effect = false;
    FrameInterp_ResetState();
    // With interpolation dropped, vertex tracking stays on only if precise geometry, the effect or
    // filtering still asks for it.
    const bool precise = g_Video.geometry_requested || g_Video.effect_requested;
    Lumo_PgxpSetActive(precise ? 1 : (g_Video.filtering_requested ? 1 : 0));
}

void Lumo_GpuSetInterpolationCamera(int x, int y)
{
    // Half steps are used only if the camera was also set in the frame just before; after a gap
    // the old position says nothing about this frame's motion.
    s.camera_continuous = s.camera_frame != 0 && s.frame == s.camera_frame + 1;
    s.half_x = s.half_y = 0.0f;
    if (s.camera_continuous) {
        // The difference is taken in 64 bits so that distant positions cannot overflow. A move of
        // x from 100 to 110 gives half_x = 5.
        const int64_t dx = int64_t(x) - s.camera_x, dy = int64_t(y) - s.camera_y;
        if (std::llabs(dx) <= 32 && std::llabs(dy) <= 32) {
            s.half_x = float(dx) * 0.5f;
            s.half_y = float(dy) * 0.5f;
        } else {
            FrameInterp_ResetState(); // a cut cancels interpolation for this frame
        }
    }
    s.camera_x = x;
    s.camera_y = y;
    // Set after any reset above, so the frame after a cut can continue from the new position.
    s.camera_frame = s.frame;
}

void Lumo_GpuPrepareInterpolatedPresent(int y)
{
    s.prepared_y = y;
    // Makes the next present show the regular frame before the in-between one.
    s.armed = false;
    // The unsigned cast also rejects negative rows: -1 becomes 4294967295. With nothing
    // interpolated the second image would add no motion, so none is prepared.
    s.prepared = uint32_t(y) < 512 && s.interpolated > 0 && s.texture ? s.in_effect : false;
}
