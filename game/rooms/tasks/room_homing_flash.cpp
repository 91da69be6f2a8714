// The homing flash: three flashes in front of the monster, each beams back
// to a joint and releases a spark that steers towards the player.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_prim.h"
#include "game/render/actor_shadow.h"
#include "game/render/geom_calls.h"
#include "game/rooms/tasks/room_hooks.h"
#include "game/rooms/tasks/room_programs.h"
#include "game/rooms/tasks/room_task.h"
#include "game/sound/orvo_queue.h"

using namespace stockfx;
using roomtask::Cell;
using roomtask::Page;

// Draws a flash at one of three joints and sends a homing spark out of it. counters[0] picks the
// joint and side; the flash grows for 16 updates, throws a beam to a point ahead for 4, and there
// releases a spark and a burst before the beam fades for 4 more. HomingSpark runs the pooled
// records, whose mode tells spark, burst and trail dot apart. Speed, turning and spread come as
// three shared words from RoomLib_SetArgs3.
StockFxColorTrack g_RoomFlashColorRamp = {
    {0, 0}, {{128, 0, 0, 4, 0, 0}, {255, 128, 0, 4, 0, 0}, {0, 0, 0, 0, 0, 0}}};

namespace
{

const uint8_t kOrange[3] = {255, 128, 0};

enum { kHoming, kRising, kTrail };

// The flash state and the spark record share one 24-byte layout.
struct FlashRecord {
    // joint_or_sound is a joint number in the flash state and a sound handle, or -1, in a pooled
    // record. mode likewise counts stages 0 to 2 in a flash and takes the enum above in a pooled
    // record.
    int16_t x, y, z, pitch, yaw, roll, mode, frame, joint_or_sound, sound;
    SVector at() const { return At(x, y, z); }
};
static_assert(sizeof(FlashRecord) == 20);

int HomingSpark(int phase, void *data, void *shared)
{
    auto *p = static_cast<FlashRecord *>(data);
    const int age = Age();
    if (phase == FIELDFX_UPDATE) {
        if (p->mode == kHoming) {
            const int32_t *args = static_cast<const int32_t *>(shared);
            const SVector target = PlayerRoot();
            const int16_t from[3] = {p->x, p->y, p->z}, to[3] = {target.vx, target.vy, target.vz};
            int16_t wanted[3];
            FieldFx_CalculateLookAngles(from, to, wanted);
            // Pitch is eased towards level, so the spark steers sideways and does not dive at the
            // player.
            wanted[0] = 0;
            int16_t current[2] = {p->pitch, p->yaw};
            FieldFx_EaseAngles(wanted, current, args ? args[1] : 0);
            p->pitch = current[0], p->yaw = current[1];
            SVector angles = {p->pitch, p->yaw, p->roll, 0};
            int16_t d[3];
            FieldFx_AnglesToVector(&angles, args ? args[0] : 0, d);
            p->roll = angles.vz;
            p->x = int16_t(p->x + d[0]), p->y = int16_t(p->y + d[1]), p->z = int16_t(p->z + d[2]);
            if (roomtask::PlayerWithin(p->at(), 50)) {
                roomtask::Hit(17);
                // Turning into a burst keeps the hit from repeating on the next update.
                p->mode = kRising, p->frame = 0;
                roomtask::StopSound(p->joint_or_sound);
                p->joint_or_sound = -1;
                return 0;
            }
            // Odd ages leave a trail dot at the new position; if no record can be acquired, the
            // trail has a gap.
            if (age % 2)
                if (auto *t = static_cast<FlashRecord *>(Acquire()))
                    *t = {p->x, p->y, p->z, 0, 0, 0, kTrail, 0, -1, -1};
            // A spark that has not hit by age 36 ends here; a burst has left this branch and runs
            // its own 8 updates.
            if (age == 36) {
                roomtask::StopSound(p->joint_or_sound);
                return 1;
            }
            return 0;
        }
        if (p->mode == kRising) {
            p->y = int16_t(p->y - 8);
            return ++p->frame >= 8;
        }
        // A trail dot lasts 16 updates while its intensity drops from 41: at frame 8 it is 41 -
        // 328 / 16 = 21.
        return ++p->frame >= 16;
    }
    if (phase != FIELDFX_DRAW) return 0;
    const SVector flat = World(1024, 0, 0);
    if (p->mode == kHoming)
        Sprite(p->at(), &flat, 4096, 4096, 32, Clut(16, 0), 1, age % 2 ? 95 : 64, nullptr);
    else if (p->mode == kRising)
        Sprite(p->at(), &flat, 4096, 4096, Step() * p->frame, Clut(0, 0), 1, 128, kOrange);
    else
        Sprite(p->at(), &flat, 4096, 4096, 32, Clut(16, 0), 1, 41 - p->frame * 41 / 16, nullptr);
    return 0;
}

int FlashSpriteController(int phase, void *state, void *shared)
{
    auto *s = static_cast<FlashRecord *>(state);
    if (phase == FIELDFX_INIT) {
        const SVector look = roomtask::LookAngles();
        SVector angles = look;
        const int spread = shared ? static_cast<const int32_t *>(shared)[2] : 0;
        s->sound = -1;
        switch (g_FieldFxTaskContext->counters[0]) {
        case 0:
            s->joint_or_sound = 32;
            angles.vy = int16_t(angles.vy - spread);
            s->sound = int16_t(roomtask::Sound(1421));
            break;
        case 1:
            s->joint_or_sound = 22;
            break;
        default:
            s->joint_or_sound = 27;
            angles.vy = int16_t(angles.vy + spread);
        }
        SVector at = roomtask::JointPoint(s->joint_or_sound, 0, 0, -100);
        // The point takes x and z from the joint but its height from the floor, then goes 300
        // units along the chosen angles.
        at.vy = int16_t(g_RoomFloorY);
        SVector turn = angles;
        int16_t d[3];
        FieldFx_AnglesToVector(&turn, 300, d);
        s->x = int16_t(at.vx + d[0]), s->y = int16_t(at.vy + d[1]), s->z = int16_t(at.vz + d[2]);
        s->pitch = angles.vx, s->yaw = angles.vy, s->roll = angles.vz;
        roomtask::Acknowledge();
        s->mode = 0, s->frame = 0;
        return Pool(16, 24, HomingSpark);
    }
    if (phase == FIELDFX_UPDATE) {
        ++s->frame;
        if (s->mode == 0 && s->frame == 16) {
            s->mode = 1, s->frame = 0;
        } else if (s->mode == 1 && s->frame == 4) {
            s->mode = 2, s->frame = 0;
            // The spark takes over the sound handle and stops it later; flash 0 is the one that
            // starts a sound, the others pass -1.
            if (auto *p = static_cast<FlashRecord *>(Acquire()))
                *p = {s->x, s->y, s->z, 0, s->yaw, s->roll, kHoming, 0, s->sound, -1};
            if (auto *p = static_cast<FlashRecord *>(Acquire()))
                *p = {s->x, s->y, s->z, 0, 0, 0, kRising, 0, -1, -1};
        } else if (s->mode == 2 && s->frame == 4) {
            return 2;
        }
        return 0;
    }
    const SVector j = roomtask::JointPoint(s->joint_or_sound, 0, 0, -100);
    Cell(32);
    Page(4, 0, 1);
    Shape(0, 12);
    if (s->mode == 0) {
        // 64 per update approaches a quarter turn at frame 16, so the sprite grows from nothing
        // towards 4096; at frame 8 it is 2896.
        const int sc = rsin(s->frame << 6);
        Sprite(j, nullptr, sc, sc, 32, Clut(16, 0), 1, s->frame % 2 ? 64 : 128, nullptr);
    } else {
        uint8_t c[3];
        // Frames run on from 0 to 7 across both beam stages, so the colour ramp does not start
        // over.
        const int frame = s->mode == 1 ? s->frame : s->frame + 4;
        Sample(g_RoomFlashColorRamp, frame, c);
        SVector to = s->at();
        // The far end moves out by a quarter of the way per update: at frame 1 the weights are
        // 3072 for the joint and 1024 for the point.
        if (s->mode == 1) LoadAverageShort12(&j, &to, 4096 - s->frame * 1024, s->frame * 1024, &to);
        FieldFx_DrawGlowLine(&j, &to, c, c, 128, 128, 1);
    }
    return 0;
}

constexpr FieldFxTaskCommand kHomingFlashScript[] = {
    {5, 0, 0}, {1, 6, 38}, {4, 8, 0}, {1, 0, 0}, {2, 0, 0}, {4, 3, 0}, {1, 0, 1},
    {2, 0, 0}, {4, 3, 0},  {1, 0, 2}, {2, 0, 0}, {4, 3, 0}, {0, 0, 0}};

} // namespace

const FieldFxTaskProgram g_RoomHomingFlashProgram = {
    {FlashSpriteController}, {24}, RoomLib_SetArgs3, kHomingFlashScript};
