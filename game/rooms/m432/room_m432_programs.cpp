// Room 432's link-beam, ember and ring-burst programs and the module's
// statics.
#include "game/effects/fx_geometry.h"
#include "game/effects/fx_pool.h"
#include "game/effects/fx_prim.h"
#include "game/effects/fx_record.h"
#include "game/effects/stock_fx.h"
#include "game/gameplay/battle/battle.h"
#include "game/render/actor_shadow.h"
#include "game/rooms/m432/room_m432.h"
#include "game/rooms/tasks/room_task.h"
#include "game/runtime/actors/actors.h"
#include "lumo/kernel.h"

#include <initializer_list>

using namespace stockfx;

// RingBurst stores its own position here each time it draws. The rays and triangles of
// RingBurstParticle start from this point and not from the particle's position.
SVector g_SceneE22BurstAnchor;
SceneE22BlastTargetRecord g_SceneE22BlastTarget;
FieldFxModel *g_SceneE22BoltModel;
FieldFxModel *g_SceneE22QuakeModel0;
FieldFxModel *g_SceneE22QuakeModel1;

namespace
{

const uint8_t kRingBurstTriangleColor[3] = {200, 0, 140};
const uint8_t kRingBurstRingColor[3] = {200, 190, 120};
const uint8_t kRingBurstHaloColor[3] = {92, 0, 128};
const SVector kJointAnchor = {0, 0, -140, 0};
const uint8_t kLinkBeamHeadColor[3] = {110, 20, 230};
const uint8_t kLinkBeamMidColor[3] = {190, 0, 190};
const uint8_t kLinkBeamTailColor[3] = {0, 0, 0};
const uint8_t kBlack[3] = {0, 0, 0};
const uint8_t kEmberDriftHaloColor[3] = {200, 0, 50};
const uint8_t kEmberDriftRingColor[3] = {50, 0, 200};
const uint8_t kEmberColumnColor[3] = {0, 50, 110};
// Each row is one chain of three joints. LinkBeam joins the first two at their origins and ends at
// the third, moved by kJointAnchor in that joint's own space.
const int kLinkBeamJoints[2][3] = {{18, 19, 20}, {13, 14, 15}};

// The colour tracks are not const because their head is working state, which SceneE22_ResetModule
// rewinds.
StockFxColorTrack g_SceneE22RingBurstParticleColorTrack = {
    {0, 0}, {{200, 200, 200, 8, 0, 0}, {128, 80, 200, 8, 0, 0}, {128, 0, 128, 8, 0, 0}, {}}};
StockFxColorTrack g_SceneE22LinkBeamSparkColorTrack = {
    {0, 0}, {{200, 100, 100, 12, 0, 0}, {180, 60, 100, 12, 0, 0}, {128, 0, 80, 8, 0, 0}, {}}};
StockFxColorTrack g_SceneE22EmberDriftColorTrack = {
    {0, 0}, {{200, 200, 200, 8, 0, 0}, {100, 180, 0, 8, 0, 0}, {0, 100, 0, 8, 0, 0}, {}}};
StockFxColorTrack g_SceneE22EmberColumnColorTrack = {{0, 0},
                                                     {{200, 200, 200, 8, 0, 0},
                                                      {80, 200, 0, 8, 0, 0},
                                                      {200, 0, 80, 8, 0, 0},
                                                      {100, 0, 0, 8, 0, 0},
                                                      {}}};

enum {
    kBurstSound = 1492,
    kBurstSound2 = 1493,
    kLinkBeamSound = 1491,
    kDriftSound = 1499,
    kColumnSound = 1500,
    kColumnSound2 = 1501,
    kEmberHold = 25,
    kHistory = 10,
    kGateTimeout = 100,
};

// (rand mod n) - n / 2.
int Jitter(int n)
{
    // For a nonnegative random value, n = 60 gives -30 to 29, so the range leans one step to the
    // negative side. n must not be zero.
    return Lumo_Rand() % n - n / 2;
}

// Uses just the translation of the joint's matrix, which is the joint's origin. Without an effect
// owner a null actor is passed on.
SVector JointAt(int joint)
{
    const FieldActor *o = g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
    const Matrix m = FieldFx_JointMatrix(o, joint);
    return At(m.t[0], m.t[1], m.t[2]);
}

// Puts the point through the joint's whole transform, so an offset such as kJointAnchor turns with
// the joint.
SVector JointPoint(int joint, const SVector &point)
{
    const FieldActor *o = g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
    int16_t out[3];
    FieldFx_TransformMatrixPoint(o, joint, &point, out);
    return At(out[0], out[1], out[2]);
}

// --- ring burst (165) ---

struct RingBurst {
    int16_t x, y, z, flag;
    int32_t spare[2];
};
// The program table reserves 16 bytes for handler 0, so the two sizes must change together.
static_assert(sizeof(RingBurst) == 16);

// Kind 1 is a moving spark with a real position and velocity. For the other kinds vx, vy and vz
// are the angles of a ray from the burst anchor and word is its length, so they must not go
// through the movement helpers.
int RingBurstParticle(int phase, void *data, void *)
{
    auto *p = static_cast<roomtask::Particle *>(data);
    const int n = p->timer;
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        if (p->kind == 1) {
            const int vy = p->vy;
            roomtask::MoveDamp(p, 127, 128);
            p->vy = int16_t(p->vy + 1);
            // A landing turns the speed around, using the value read before the move: 20 becomes
            // -21.
            if (roomtask::OnFloor(p)) p->vy = int16_t(-vy - 1);
            return p->timer >= 16;
        }
        if (p->kind == 0) {
            // These are angle steps, with 4096 to a full turn. Over the 24 updates of its life a
            // ray turns by 96 in one angle and 576 in the other, about 51 degrees for the latter.
            p->vx = int16_t(p->vx + 4);
            p->vy = int16_t(p->vy + 24);
            return p->timer >= 24;
        }
        p->vx = int16_t(p->vx + 2);
        return p->timer >= 8;
    }
    if (phase != FIELDFX_DRAW) return 0;
    SVector angles = {p->vx, p->vy, p->vz, 0};
    if (p->kind == 1) {
        const SVector turn = Screen(n * 32);
        // The size grows along a quarter sine, from 2048 at n = 0 toward 6144 at n = 16, when the
        // spark ends.
        const int s = rsin(n * 64) + 2048;
        Sprite(p->at(), &turn, s, s, Step() * (n / 2) + 128, Clut(0, 0), 1,
               rcos(n * 1204 / 16) / 128 + 40, nullptr);
    } else if (p->kind == 0) {
        int16_t v[3];
        // The ray grows from half of word to all of it. With word = 1000 the length is 500 at n =
        // 0 and nears 1000 at n = 24.
        FieldFx_AnglesToVector(&angles, p->word * (rsin(n * 1024 / 24) + 4096) / 2 / 4096, v);
        const SVector &a = g_SceneE22BurstAnchor;
        const SVector end = At(a.vx + v[0], a.vy + v[1], a.vz + v[2]);
        uint8_t c[3];
        Sample(g_SceneE22RingBurstParticleColorTrack, n, c);
        FieldFx_DrawGlowLine(&a, &end, c, kBlack, 128, 0, 1);
    } else {
        // The length goes from three quarters of word to the whole in 8 updates, while the two
        // cosine values fall from 240 and 128 to 0, so the triangle has faded out when its life
        // ends.
        const int len = p->word * (rsin(n * 128) / 4 + 3072) / 4096;
        FieldFx_DrawRotatedTriangle(&g_SceneE22BurstAnchor, &angles, len,
                                    rcos(n * 128) * 240 / 4096, kRingBurstTriangleColor, kBlack,
                                    kBlack, rcos(n * 128) / 32, 1);
    }
    return 0;
}

} // namespace

// Decides whether the ring burst may show and reports through the task counters, as the program
// gives it no state bytes. Counter 1 is set on either exit, and counter 2 just when the player's
// bit was seen, which is how RingBurst tells a hit from a timeout.
int SceneE22_PlayerGate(int phase, void *, void *)
{
    FieldFxTaskContext *ctx = g_FieldFxTaskContext;
    FieldFxRecord player;
    const bool record = FieldFx_ReadRecord(g_PlayerEntity, &player);
    if (phase == FIELDFX_INIT) {
        ctx->counters[1] = ctx->counters[2] = 0;
        // Clears a bit left from an earlier use, so that just a bit set after this point opens the
        // gate.
        if (record) *player.flags &= ~uint32_t(SCENE_E22_PLAYER_GATE_BIT);
        return 0;
    }
    if (phase != FIELDFX_UPDATE) return 0;
    if (record && (*player.flags & SCENE_E22_PLAYER_GATE_BIT)) {
        ctx->counters[1] = ctx->counters[2] = 1;
        return 1;
    }
    // A player record that cannot be read takes this path too: the gate then runs to its timeout
    // and leaves counter 2 at 0.
    if (Age() < kGateTimeout) return 0;
    ctx->counters[1] = 1;
    return 1;
}

// Takes the player's root position once at the start, so the burst stays there even if the player
// moves. It draws the halo, star fan and ring itself and leaves sparks and rays to its particles.
int SceneE22_RingBurst(int phase, void *state, void *)
{
    auto *s = static_cast<RingBurst *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        const SVector at = PlayerRoot();
        *s = {at.vx, at.vy, at.vz, 1, {0, 0}};
        return Pool(24, sizeof(roomtask::Particle), RingBurstParticle);
    }
    const SVector at = At(s->x, s->y, s->z);
    if (phase == FIELDFX_UPDATE) {
        if (g_FieldFxTaskContext->counters[2] == 0) return 1; // the gate timed out
        if (age == 2) {
            FieldFx_PlaySoundAtOwner(kBurstSound, FieldFx_GetOwnerProgress());
            FieldFx_PlaySoundAtOwner(kBurstSound2, 128);
        }
        // Each of these early updates asks for 12 particles: two sparks, five rays and five
        // triangles. A spawn may yield null, so the fields are filled in after a test.
        if (age <= 2) {
            for (int i = 0; i < 2; ++i)
                if (auto *p = roomtask::SpawnParticle(at, 0, 0, 0, 1, 0))
                    p->vx = int16_t(Jitter(60)), p->vy = int16_t(Jitter(60)),
                    p->vz = int16_t(Jitter(60));
            for (int i = 0; i < 10; ++i)
                if (auto *p = roomtask::SpawnParticle(at, 0, 0, 0, i < 5 ? 0 : 2, 0)) {
                    // A braced list is evaluated from left to right, which fixes the order of the
                    // random calls.
                    const int16_t angles[3] = {int16_t(Lumo_Rand()), int16_t(Lumo_Rand()),
                                               int16_t(Lumo_Rand())};
                    p->vx = angles[0], p->vy = angles[1], p->vz = angles[2];
                    // Rays get a length of 512 to 1535 and triangles one of 1024 to 3071.
                    p->word =
                        int16_t(i < 5 ? (Lumo_Rand() & 1023) + 512 : (Lumo_Rand() & 2047) + 1024);
                }
        }
        // The last rays are spawned at age 2 and live 24 updates, so ending at 28 leaves them time
        // to finish.
        return age >= 28;
    }
    if (phase != FIELDFX_DRAW) return 0;
    if (age <= 20) {
        // t covers a quarter turn in 20 frames, so sines rise from 0 to 4096 while cosines fall to
        // 0. At age 10, t is 512 and the sprite scale is about 2896 + 4096 = 6992. At age 20 the
        // cosine terms are 0, so stopping there causes no visible jump.
        const int t = age * 1024 / 20;
        roomtask::Params(64, 4, 3, 1);
        stockfx::Shape(0, 32);
        Sprite(at, nullptr, rsin(t) + 4096, rsin(t) + 4096, 4, Clut(0, 3), 1, rcos(t) / 64,
               nullptr);
        FieldFx_DrawStarFan(&at, 800, 800, 12, nullptr, 4096, 4096, kRingBurstHaloColor, nullptr,
                            rcos(t) / 32, 1);
        const SVector flat = World(1024, 0, 0);
        FieldFx_DrawRingBand(&at, 1100, 1400, 20, &flat, rsin(t), rsin(t), nullptr,
                             kRingBurstRingColor, rcos(t) / 64, 1);
    }
    // Stored past age 20 as well, because rays outlive the halo and still need their centre. The
    // sprite settings made next also serve RingBurstParticle, which sets none of its own.
    g_SceneE22BurstAnchor = at;
    roomtask::Params(32, 2, 3, 0);
    stockfx::Shape(0, 8);
    return 0;
}

// --- link beams (149, 163) ---

namespace
{

struct LinkBeam {
    int16_t intensity, counter, variant, pad;
    FieldFxTrailEntry near[kHistory + 1], far[kHistory + 1];
};
// Four 16-bit fields take 8 bytes and two histories of 11 entries at 16 bytes take 352. The total
// must match the 360 in both link beam programs.
static_assert(sizeof(LinkBeam) == 360);

int LinkBeamSpark(int phase, void *data, void *)
{
    auto *p = static_cast<roomtask::Particle *>(data);
    const int n = p->timer;
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        roomtask::MoveDampBounce(p, 63, 64, 0);
        return p->timer >= 8;
    }
    if (phase != FIELDFX_DRAW) return 0;
    // Sets its own cell size and step but keeps the palette and half-cell setting in force, which
    // LinkBeam chooses at the end of its draw.
    roomtask::Params(32, 2, g_FieldFxSpriteParams.palette, g_FieldFxSpriteParams.half_cell);
    uint8_t c[3];
    Sample(g_SceneE22LinkBeamSparkColorTrack, 2 * n, c);
    const SVector turn = Screen(n * 32);
    // Shrinks from 4096 to 2048 over the 8 updates of the spark's life, while the cosine passed to
    // the sprite fades from 128 to 0.
    const int s = rcos(n * 128) / 2 + 2048;
    Sprite(p->at(), &turn, s, s, 102, Clut(0, 4), 1, rcos(n * 128) / 32, c);
    return 0;
}

// Starts a trail from the joints' present positions. Entry 0 is written after the history call
// because that call works on the same array.
void Seed(FieldFxTrailEntry *history, const SVector &head, const SVector &tail)
{
    FieldFx_DrawHistoryTrail(nullptr, nullptr, 999 + kHistory + 1, nullptr, nullptr, 0, history, 1);
    history[0].head = head;
    history[0].tail = tail;
    history[0].head.pad = history[0].tail.pad = 1;
}

} // namespace

// Draws one chain as two trails that meet at the middle joint, and throws sparks from its far end.
// Each program spawns it twice, once for each row of kLinkBeamJoints.
int SceneE22_LinkBeam(int phase, void *state, void *)
{
    auto *s = static_cast<LinkBeam *>(state);
    const int *j = kLinkBeamJoints[s->variant & 1];
    if (phase == FIELDFX_INIT) {
        s->intensity = 128;
        s->counter = 0;
        // Copied into the state because the program changes counter 0 for its second beam while
        // this one is still running.
        s->variant = int16_t(g_FieldFxTaskContext->counters[0] & 1);
        // The row picked at the top came from a variant not yet set, so it is chosen again here.
        j = kLinkBeamJoints[s->variant];
        const SVector p0 = JointAt(j[0]), p1 = JointAt(j[1]), p2 = JointPoint(j[2], kJointAnchor);
        Seed(s->near, p0, p1);
        Seed(s->far, p1, p2);
        // One spark is spawned per update and lives 8 updates, which is what the 8 places are for.
        return Pool(8, sizeof(roomtask::Particle), LinkBeamSpark);
    }
    if (phase == FIELDFX_UPDATE) {
        ++s->counter;
        const SVector p2 = JointPoint(j[2], kJointAnchor);
        const FieldActor *o = g_FieldFxOwner ? g_FieldFxOwner->owner : nullptr;
        int16_t look[3];
        FieldFx_GetTransformLookAngles(o, j[2], look);
        if (s->counter <= 32) {
            SVector angles = {look[0], look[1], look[2], 0};
            int16_t v[3];
            // Gives the spark a speed of 50 along the direction the end joint faces.
            FieldFx_AnglesToVector(&angles, 50, v);
            roomtask::SpawnParticle(p2, v[0], v[1], v[2], 0, 0);
        } else if (s->intensity > 0) {
            // The fade starts at counter 33 and takes 8 updates, from 128 down to 0 in steps of
            // 16.
            s->intensity = int16_t(s->intensity - 16);
        }
        if (Age() == 4) FieldFx_PlaySoundAtOwner(kLinkBeamSound, FieldFx_GetOwnerProgress());
        // The result is already 2 at counter 32, one update before the fade begins, so the fade
        // depends on updates continuing after a 2.
        return s->counter >= 32 ? 2 : 0;
    }
    if (phase != FIELDFX_DRAW) return 0;
    if (s->intensity >= 0) {
        const SVector p0 = JointAt(j[0]), p1 = JointAt(j[1]), p2 = JointPoint(j[2], kJointAnchor);
        // The near trail ends in the colour the far trail begins with, so no seam shows at the
        // middle joint.
        FieldFx_DrawHistoryTrail(&p0, &p1, kHistory, kLinkBeamHeadColor, kLinkBeamMidColor,
                                 s->intensity, s->near, 1);
        FieldFx_DrawHistoryTrail(&p1, &p2, kHistory, kLinkBeamMidColor, kLinkBeamTailColor,
                                 s->intensity, s->far, 1);
    }
    // Keeps the current cell size and step and sets the palette and half-cell flag that
    // LinkBeamSpark then reuses.
    roomtask::Params(g_FieldFxSpriteParams.cell_size, g_FieldFxSpriteParams.cell_step, 3, 1, 3);
    Depth(16);
    return 0;
}

// --- ember drift (150) ---

namespace
{

struct EmberDrift {
    // phase runs 0, 1, 2 for fade in, emission and fade out. counter restarts at 0 with each
    // phase, and x, y, z stay as set at the start.
    int16_t phase, counter, intensity, x, y, z;
    int32_t spare;
};
static_assert(sizeof(EmberDrift) == 16);

// Kind 0 is a bouncing spark living 16 updates and kind 1 a drifting ember living 24. Kind 2 is a
// flat spinning sprite that does not move and also lives 24.
int EmberDriftParticle(int phase, void *data, void *)
{
    auto *p = static_cast<roomtask::Particle *>(data);
    const int n = p->timer;
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        if (p->kind == 0) {
            roomtask::MoveDampBounce(p, 31, 32, 0);
            return p->timer >= 16;
        }
        if (p->kind == 1) {
            roomtask::MoveDamp(p, 127, 128);
            const int vy = p->vy;
            p->vy = int16_t(p->vy - 1);
            if (roomtask::OnFloor(p)) p->vy = int16_t(1 - vy);
        }
        return p->timer >= 24;
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    Sample(g_SceneE22EmberDriftColorTrack, n, c);
    if (p->kind == 0) {
        roomtask::Params(32, 2, 3, 0);
        const SVector turn = Screen(-32 * n);
        // A half sine over 16 updates: size 0 at the start, 6144 at n = 8 and back to 0, so the
        // spark neither pops in nor out.
        const int s = rsin(n * 128) * 3 / 2;
        Sprite(p->at(), &turn, s, s, Step() * (n / 2) + 128, Clut(0, 0), 2, rsin(n * 128) / 160,
               nullptr);
    } else if (p->kind == 1) {
        roomtask::Params(32, 2, 3, 1);
        const SVector turn = Screen(32 * n);
        const int s = rcos(n * 128 / 3) / 2;
        Sprite(p->at(), &turn, s, s, 68, Clut(0, 6), 1, 128, c);
    } else {
        roomtask::Params(64, 4, 3, 1);
        const SVector turn = World(1024, 0, n * 64);
        // Shrinks from 8192 toward 4096 over 24 updates, while the half sine passed to the sprite
        // peaks at 64 when n = 12.
        const int s = rcos(n * 128 / 3) + 4096;
        Sprite(p->at(), &turn, s, s, 64, Clut(0, 2), 1, rsin(n * 256 / 3) / 64, c);
    }
    return 0;
}

} // namespace

// Plays the drift at a fixed spot on the floor below where the player stood. Its phases last 16,
// 32 and 24 updates, and the hit on the player falls in the second.
int SceneE22_EmberDrift(int phase, void *state, void *)
{
    auto *s = static_cast<EmberDrift *>(state);
    if (phase == FIELDFX_INIT) {
        FieldFx_PlaySoundAtOwner(kDriftSound, FieldFx_GetOwnerProgress());
        const SVector at = PlayerPosition();
        *s = {0, 0, 0, at.vx, int16_t(g_RoomFloorY), at.vz, 0};
        roomtask::Acknowledge();
        // At most about 24 embers, 8 sparks and 4 flat sprites are alive together, 36 in all,
        // which fits the 40 places.
        return Pool(40, sizeof(roomtask::Particle), EmberDriftParticle);
    }
    const SVector at = At(s->x, s->y, s->z);
    if (phase == FIELDFX_UPDATE) {
        const int n = ++s->counter;
        if (s->phase == 0) {
            Battle_HaltOnPositiveX();
            // Reaches 4096 / 32 = 128 at n = 16. The next phase leaves that value alone, and the
            // last one fades down from it without a jump.
            s->intensity = int16_t(rsin(n * 64) / 32);
            if (n == 16) s->phase = 1, s->counter = 0;
        } else if (s->phase == 1) {
            // The halt is repeated through n = 23. The entity colours are then set at 24 and the
            // hit follows at 25, so these limits must move together.
            if (n < 24) Battle_HaltOnPositiveX();
            // The values are drawn into an array first because C++ does not fix the order in which
            // function arguments are evaluated.
            const int v[3] = {Jitter(50), -(Lumo_Rand() % 32), Jitter(50)};
            roomtask::SpawnParticle(at, v[0], v[1], v[2], 1, 0);
            if (n & 1) {
                if (auto *p = roomtask::SpawnParticle(at, 0, 0, 0, 0, 0)) {
                    // Scatters the spark by -64 to 63 on x and z and lifts it by up to 511 above
                    // the floor, since y decreases upward.
                    p->x = int16_t(p->x + (Lumo_Rand() & 127) - 64);
                    p->z = int16_t(p->z + (Lumo_Rand() & 127) - 64);
                    p->y = int16_t(p->y - (Lumo_Rand() & 511));
                    p->vx = int16_t(Jitter(24)), p->vy = int16_t(Jitter(24)),
                    p->vz = int16_t(Jitter(24));
                }
            }
            if (n % 6 == 0) roomtask::SpawnParticle(at, 0, 0, 0, 2, 0);
            if (n == 24) Battle_InitEntityColors();
            if (n == 25) roomtask::Hit(kEmberHold);
            if (n > 31) s->phase = 2, s->counter = 0;
        } else {
            s->intensity = int16_t(rcos(n * 1024 / 24) / 32);
            // The 24 updates match the longest particle life, so embers from the last emitting
            // update can finish.
            if (n >= 24) return 1;
        }
        return 0;
    }
    if (phase != FIELDFX_DRAW || s->intensity == 0) return 0;
    // The fan and the ring share one colour, which alternates with each frame and gives the
    // flicker.
    const uint8_t *c = Age() & 1 ? kEmberDriftRingColor : kEmberDriftHaloColor;
    roomtask::Params(32, 2, 3, 0);
    Depth(40);
    FieldFx_DrawStarFan(&at, 400, 400, 16, nullptr, 4096, 4096, c, nullptr, s->intensity, 1);
    FieldFx_DrawRingBand(&at, 500, 600, 24, nullptr, 4096, 4096, nullptr, c, s->intensity / 2, 3);
    stockfx::Shape(0, 4);
    return 0;
}

// --- ember column (151) ---

namespace
{

// Kind 0 is a looping spark, kind 1 a growing puff and kind 2 a short-lived sprite of fixed size.
// They last 32, 16 and 8 updates.
int EmberColumnParticle(int phase, void *data, void *)
{
    auto *p = static_cast<roomtask::Particle *>(data);
    const int n = p->timer;
    if (phase == FIELDFX_UPDATE) {
        ++p->timer;
        if (p->kind == 0) {
            roomtask::MoveDampBounce(p, 127, 128, 0);
            // Adds a step of up to 40 units whose direction makes a full turn every 16 updates, so
            // the spark loops around its path and the steps nearly cancel out over a turn.
            p->x = int16_t(p->x + rsin(n * 256) * 40 / 4096);
            p->y = int16_t(p->y + rcos(n * 256) * 40 / 4096);
            return p->timer >= 32;
        }
        roomtask::MoveDamp(p, 127, 128);
        // Integer division drops the fraction, so a small speed loses one unit per update: 20
        // becomes 19.
        p->vy = int16_t(p->vy * 127 / 128);
        return p->timer >= (p->kind == 1 ? 16 : 8);
    }
    if (phase != FIELDFX_DRAW) return 0;
    uint8_t c[3];
    if (p->kind == 0) {
        roomtask::Params(32, 2, 3, 1);
        Sample(g_SceneE22EmberColumnColorTrack, n, c);
        const SVector turn = Screen(n * 32);
        const int s = rcos(n * 32) / 2 + 2048;
        Sprite(p->at(), &turn, s, s, 102, Clut(0, 4), 1, 128, c);
    } else if (p->kind == 1) {
        roomtask::Params(64, 4, 3, 1);
        Sample(g_SceneE22EmberColumnColorTrack, n * 32 / 12, c);
        const SVector turn = Screen(n * 60);
        const int s = rsin(n * 64) * 2 + 4096;
        Sprite(p->at(), &turn, s, s, 64, Clut(0, 2), 1, rcos(n * 1204 / 16) / 128, c);
    } else {
        roomtask::Params(32, 2, 3, 0);
        const SVector turn = Screen(n * 60);
        Sprite(p->at(), &turn, 6144, 6144, n * 2 + 128, Clut(0, 0), 1, 64, nullptr);
    }
    return 0;
}

} // namespace

// Emits its particles from the player's root position as it was at the start, and hits the player
// at age 29, one update after the entity colours are set.
int SceneE22_EmberColumn(int phase, void *state, void *)
{
    auto *s = static_cast<stockfx::Point3 *>(state);
    const int age = Age();
    if (phase == FIELDFX_INIT) {
        FieldFx_PlaySoundAtOwner(kColumnSound, FieldFx_GetOwnerProgress());
        FieldFx_PlaySoundAtOwner(kColumnSound2, 128);
        s->set(PlayerRoot());
        s->extra = 0;
        roomtask::Acknowledge();
        // At most 34 looping sparks, 16 puffs and 4 short sprites can be alive together, 54 in
        // all, below the 60 places.
        return Pool(60, sizeof(roomtask::Particle), EmberColumnParticle);
    }
    const SVector at = s->at();
    if (phase == FIELDFX_UPDATE) {
        if (age < 28) Battle_HaltOnPositiveX();
        for (int i = 0; i < 2 && age < 17; ++i) {
            const int v[3] = {Jitter(64), Jitter(64), Jitter(64)};
            roomtask::SpawnParticle(at, v[0], v[1], v[2], 0, 0);
        }
        if (age <= 32) {
            const int v[3] = {Jitter(40), Jitter(32), Jitter(40)};
            roomtask::SpawnParticle(at, v[0], v[1], v[2], 1, 0);
        }
        if (age <= 32 && (age & 1)) {
            const int v[3] = {Jitter(48), Jitter(48), Jitter(48)};
            roomtask::SpawnParticle(at, v[0], v[1], v[2], 2, 0);
        }
        if (age == 28) Battle_InitEntityColors();
        if (age == 29) roomtask::Hit(kEmberHold);
        return age >= 32 ? 2 : 0;
    }
    if (phase != FIELDFX_DRAW || age > 32) return 0;
    // A half sine over 32 frames that peaks at 128 at age 16 and is back at 0 when drawing stops.
    const int i = roomtask::OddDim(rsin(age * 64) / 32, 15, 16);
    roomtask::Params(32, 2, 3, 1, 3);
    stockfx::Shape(5, 32);
    // The glow and fan follow joint 0 of the owner frame by frame, whereas the floor ring and the
    // particles keep to the stored point.
    const SVector root = JointAt(0);
    // Doubles from 3072 at age 0 to 6144 at age 32.
    const int q = (rsin(age * 32) / 2 * 3 + 6144) / 2;
    Sprite(root, nullptr, q, q, 70, Clut(0, 7), 1, i, nullptr);
    FieldFx_DrawStarFan(&root, 800, 600, 16, nullptr, 4096, 4096, kEmberColumnColor, nullptr, i, 1);
    uint8_t c[3];
    Sample(g_SceneE22EmberColumnColorTrack, age, c);
    const SVector floor = At(s->x, g_RoomFloorY, s->z);
    const SVector flat = World(1024, 0, 0);
    FieldFx_DrawRingBand(&floor, 600, 900, 20, &flat, rsin(age * 32), rsin(age * 32), nullptr, c,
                         i / 2, 1);
    // EmberColumnParticle sets its sprite parameters but not the shape, so the glow's shape must
    // be replaced before the particles are drawn.
    stockfx::Shape(0, 8);
    return 0;
}

// --- hooks, records and reset ---

void *SceneE22_GetBurstAnchor(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return &g_SceneE22BurstAnchor;
}

void *SceneE22_EmberDriftConfigure(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return &g_SceneE22BurstAnchor;
}

void *SceneE22_EmberColumnConfigure(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return &g_SceneE22BurstAnchor;
}

void SceneE22_RewindTracks(void);

// These statics outlive a visit to the room, so without this a new visit would start with old
// model pointers and half-played colour tracks.
void SceneE22_ResetModule(void)
{
    g_SceneE22BurstAnchor = SVector{};
    g_SceneE22BlastTarget = SceneE22BlastTargetRecord{};
    g_SceneE22BoltModel = g_SceneE22QuakeModel0 = g_SceneE22QuakeModel1 = nullptr;
    for (StockFxColorTrack *t :
         {&g_SceneE22RingBurstParticleColorTrack, &g_SceneE22LinkBeamSparkColorTrack,
          &g_SceneE22EmberDriftColorTrack, &g_SceneE22EmberColumnColorTrack})
        FieldFx_RewindColorTrack(&t->head);
    SceneE22_RewindTracks();
}

namespace
{

// The first operand of a spawn picks the handler by its place in the program's table. Counter 0
// must be set before each spawn because LinkBeam reads it when it starts. The second beam comes
// after a wait of 17, while the first is still emitting.
const FieldFxTaskCommand kLinkBeamA[] = {
    {FXOP_SET_COUNTER, 6, 64}, {FXOP_SET_COUNTER, 0, 0}, {FXOP_SPAWN, 1, 0}, {FXOP_WAIT, 17, 0},
    {FXOP_SET_COUNTER, 0, 1},  {FXOP_SPAWN, 1, 0},       {FXOP_END, 0, 0},
};
// The same sequence with the chains swapped: joints 13 to 15 first, then 18 to 20.
const FieldFxTaskCommand kLinkBeamB[] = {
    {FXOP_SET_COUNTER, 6, 78}, {FXOP_SET_COUNTER, 0, 1}, {FXOP_SPAWN, 1, 0}, {FXOP_WAIT, 17, 0},
    {FXOP_SET_COUNTER, 0, 0},  {FXOP_SPAWN, 1, 0},       {FXOP_END, 0, 0},
};
const FieldFxTaskCommand kEmberDrift[] = {
    {FXOP_HOLD_OWNER, 0, 0}, {FXOP_SET_COUNTER, 6, 65}, {FXOP_WAIT, 20, 0},
    {FXOP_SPAWN, 0, 0},      {FXOP_END, 0, 0},
};
const FieldFxTaskCommand kEmberColumn[] = {
    {FXOP_HOLD_OWNER, 0, 0}, {FXOP_SET_COUNTER, 6, 66}, {FXOP_WAIT, 20, 0},
    {FXOP_SPAWN, 0, 0},      {FXOP_END, 0, 0},
};
// Counter 1 is cleared and the gate spawned before the wait, which the gate ends by setting that
// counter. The burst is spawned after a timeout too, and then ends itself on its first update.
const FieldFxTaskCommand kRingBurst[] = {
    {FXOP_SET_COUNTER, 6, 80}, {FXOP_SET_COUNTER, 1, 0}, {FXOP_SPAWN, 2, 0},
    {FXOP_WAIT, 1, 1},         {FXOP_SPAWN, 0, 0},       {FXOP_END, 0, 0},
};

} // namespace

const FieldFxTaskProgram g_SceneE22LinkBeamProgramA = {
    {nullptr, SceneE22_LinkBeam}, {0, 360}, SceneE22_GetBurstAnchor, kLinkBeamA};
const FieldFxTaskProgram g_SceneE22LinkBeamProgramB = {
    {nullptr, SceneE22_LinkBeam}, {0, 360}, SceneE22_GetBurstAnchor, kLinkBeamB};
const FieldFxTaskProgram g_SceneE22EmberDriftProgram = {
    {SceneE22_EmberDrift}, {16}, SceneE22_EmberDriftConfigure, kEmberDrift};
const FieldFxTaskProgram g_SceneE22EmberColumnProgram = {
    {SceneE22_EmberColumn}, {8}, SceneE22_EmberColumnConfigure, kEmberColumn};
// The sizes line up with the handlers by index. The gate's size is 0, so it must not touch its
// state pointer. Index 1 has no handler and is not spawned by the commands.
const FieldFxTaskProgram g_SceneE22RingBurstProgram = {
    {SceneE22_RingBurst, nullptr, SceneE22_PlayerGate},
    {16, 0, 0},
    SceneE22_GetBurstAnchor,
    kRingBurst};
