// Actor contact: the pair test of the frame, roll-backs of the mover's
// family, touch threads and the hit registration of enemy attacks.
#include "game/runtime/actors/contact.h"

#include "game/runtime/actors/combat_records.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/script_threads.h"

#include <cstring>

namespace
{

// Turns overlaps between listed actors into roll-backs, contact threads and callbacks.
// Scene_UpdateEntityPositions clears the flags of the last pass, then walks the pairs; TestPair
// narrows a pair from bounding spheres to upright cylinders to attachment spheres. The tests read
// points in render while roll-backs write position and floor, so an actor put back still overlaps
// for later pairs of the same pass. Entity_CheckActionIdMatch has the callback's signature and
// records a sphere overlap as a hit in both combat records.
constexpr int kTouchQueue = 1;

// A radius at the actor's scale, divided toward zero. Sums and squares below
// are 64-bit so that no pair of in-range coordinates can overflow.
int64_t Scaled(int32_t radius, const FieldActor *a)
{
    // Scale 4096 is full size: a radius of 300 at scale 6144 becomes 450.
    return int64_t(radius) * a->scale / 4096;
}

int64_t Square(int64_t v)
{
    return v * v;
}

int64_t Distance3Squared(const int16_t *p, const int16_t *q)
{
    return Square(int64_t(p[0]) - q[0]) + Square(int64_t(p[1]) - q[1]) +
           Square(int64_t(p[2]) - q[2]);
}

bool IsPlayer(const FieldActor *a)
{
    return a == g_PlayerEntity;
}

bool InBattle()
{
    return (g_GameStateBlock & STATE_BATTLE) != 0;
}

bool HasTouchThread(const FieldActor *actor, uint16_t serial)
{
    // A thread marked dead but still queued does not count, so the same pair can start a new one.
    for (const ScriptNode *n = actor->queues[kTouchQueue]; n; n = n->next)
        if ((n->flags & (SCRIPT_NODE_CONTACT | SCRIPT_NODE_DEAD)) == SCRIPT_NODE_CONTACT &&
            n->trigger == serial)
            return true;
    return false;
}

// Starts actor's contact script for `other`, unless a live thread for that
// actor already runs: a pair that stays in touch starts it once.
void StartTouchThread(FieldActor *actor, const FieldActor *other)
{
    if (!actor->contact_script || HasTouchThread(actor, other->serial)) return;
    ScriptNode *node = Script_AllocNode(actor->contact_script, nullptr);
    // With no node the touch is dropped; a pair still in contact tries again on the next pass.
    if (!node) return;
    node->flags |= SCRIPT_NODE_CONTACT;
    node->trigger = other->serial;
    node->scratch_b.raw = other->type;
    node->scratch_c = other->sub;
    Script_PushQueueHead(actor, kTouchQueue, node);
}

void TouchExchange(FieldActor *a, FieldActor *b)
{
    StartTouchThread(a, b);
    StartTouchThread(b, a);
}

bool SkipPair(const FieldActor *a, const FieldActor *b)
{
    // A parent and its direct child are not tested against each other; siblings are.
    if (b->parent == a || a->parent == b) return true;
    if ((a->flags & ACTOR_TOUCHES_PLAYER_ONLY) && !IsPlayer(b)) return true;
    if (b->flags & ACTOR_NO_CONTACT) return true;
    return (b->flags & ACTOR_TOUCHES_PLAYER_ONLY) && !IsPlayer(a);
}

// Whole-unit move of this frame on x/z, dotted with (dx, dz).
int64_t MoveDot(const FieldActor *a, int64_t dx, int64_t dz)
{
    // The shift rounds down, so a move of -0.5 counts as -1 while +0.5 counts as 0.
    const int64_t mx = (a->position.vx - a->previous_position.vx) >> 16;
    const int64_t mz = (a->position.vz - a->previous_position.vz) >> 16;
    return mx * dx + mz * dz;
}

void RestoreYaw(FieldActor *a)
{
    if (!(a->flags & ACTOR_KEEPS_YAW)) a->rotation.vy = a->previous_rotation.vy;
}

// Overlapping cylinders: whoever moved toward the other goes back; yaws
// return except the player's.
void PushBack(FieldActor *a, FieldActor *b)
{
    const int64_t dx = int64_t(a->render.top_point[0]) - b->render.top_point[0];
    const int64_t dz = int64_t(a->render.top_point[2]) - b->render.top_point[2];
    // (dx, dz) points from b to a, so approach is negative for a and positive for b. With a at x
    // 100 and b at 0, a moving -5 gives -500 and b moving +3 gives 300: both go back.
    if (MoveDot(a, dx, dz) < 0) Entity_RollbackPositionHierarchy(a);
    // When a's roll-back has already restored b as a sibling, b's move is now 0 and it is left
    // alone.
    if (MoveDot(b, dx, dz) >= 1) Entity_RollbackPositionHierarchy(b);
    if (IsPlayer(a) || IsPlayer(b)) {
        FieldActor *other = IsPlayer(a) ? b : a;
        other->flags |= ACTOR_TOUCHING_PLAYER;
        RestoreYaw(other);
    } else {
        RestoreYaw(a);
        RestoreYaw(b);
    }
}

struct Attachment {
    int16_t world[3];
    int16_t group;
    int16_t radius;
};

Attachment AttachmentAt(const FieldActor *a, int i)
{
    // The record starts with five 16-bit values: x, y, z, group and radius. memcpy is used because
    // a byte pointer promises no alignment.
    const uint8_t *p = a->render.attachments + MODEL_ATTACHMENT_BYTES * size_t(i);
    Attachment r{};
    int16_t v[5];
    std::memcpy(v, p, sizeof v);
    r.world[0] = v[0];
    r.world[1] = v[1];
    r.world[2] = v[2];
    r.group = v[3];
    r.radius = v[4];
    return r;
}

int AttachmentCount(const FieldActor *a)
{
    return a->render.attachments && a->model ? a->model[MODEL_ATTACHMENTS] : 0;
}

void TestSpheres(FieldActor *a, FieldActor *b)
{
    // Sphere callbacks need an actor of type 0; two others that get this far are only marked
    // blocked.
    if (a->type != 0 && b->type != 0) {
        a->flags |= ACTOR_BLOCKED;
        b->flags |= ACTOR_BLOCKED;
        return;
    }
    const int na = AttachmentCount(a), nb = AttachmentCount(b);
    for (int i = 0; i < na; ++i) {
        const Attachment ai = AttachmentAt(a, i);
        for (int j = 0; j < nb; ++j) {
            const Attachment bj = AttachmentAt(b, j);
            const int64_t reach = Square(Scaled(ai.radius, a) + Scaled(bj.radius, b));
            // Both sides are squared, and exact touching counts. Callbacks run for each
            // overlapping sphere pair, so one may run several times for the same two actors.
            if (reach < Distance3Squared(ai.world, bj.world)) continue;
            // A callback may be replaced by the one it calls; read each afresh.
            if (a->contact_callback) a->contact_callback(a, ai.group, b, bj.group);
            if (b->contact_callback) b->contact_callback(b, bj.group, a, ai.group);
        }
    }
}

void TestPair(FieldActor *a, FieldActor *b)
{
    const int64_t body = Square(Scaled(a->render.clip_value, a) + Scaled(b->render.clip_value, b));
    const int64_t apart = Distance3Squared(a->render.clip_point, b->render.clip_point);
    if (!a->model || !b->model) {
        if (apart <= body) TouchExchange(a, b);
        return;
    }
    if (apart > body) return;
    if (a->render.radius != 0 && b->render.radius != 0) {
        const int64_t reach = Square(Scaled(a->render.radius, a) + Scaled(b->render.radius, b));
        const int64_t d = Square(int64_t(a->render.top_point[0]) - b->render.top_point[0]) +
                          Square(int64_t(a->render.top_point[2]) - b->render.top_point[2]);
        if (d > reach) {
            // The margin is added to the square: radii 300 and 200 at full scale reach 250000, and
            // touch extends to 260000, about 510 units rather than 600.
            if (d <= reach + CONTACT_NEAR_MARGIN && !InBattle()) {
                TouchExchange(a, b);
                return;
            }
        } else {
            PushBack(a, b);
            TouchExchange(a, b);
            // In battle the sphere test still runs after a push, so attacks can register between
            // bodies in contact.
            if (!InBattle()) return;
        }
    }
    TestSpheres(a, b);
}

} // namespace

void Scene_UpdateEntityPositions(void)
{
    // Cleared for the whole list first, because testing one actor also sets flags on actors later
    // in the list.
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        a->flags &= ~(ACTOR_BLOCKED | ACTOR_TOUCHING_PLAYER);
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next) {
        if (a->flags & ACTOR_NO_CONTACT) continue;
        for (FieldActor *b = a->next; b; b = b->next)
            if (!SkipPair(a, b)) TestPair(a, b);
    }
}

void Entity_RollbackPositionHierarchy(FieldActor *actor)
{
    FieldActor *parent = actor->parent;
    if (!parent) {
        actor->position = actor->previous_position;
        actor->floor = actor->previous_floor;
        actor->flags |= ACTOR_BLOCKED;
        return;
    }
    // Climbs to the root, which alone is marked blocked, then restores children level by level on
    // the way back. In a chain A, B, C, rolling back C restores A, then A's children, then B's.
    // The parent chain must not loop.
    Entity_RollbackPositionHierarchy(parent);
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (a->parent == parent) {
            a->position = a->previous_position;
            a->floor = a->previous_floor;
        }
}

void Entity_CheckActionIdMatch(FieldActor *self, int own_group, FieldActor *other, int other_group)
{
    (void)own_group;
    auto *enemy = static_cast<EnemyCombatHead *>(other->combat_record);
    if (!enemy || !enemy->current_attack || enemy->current_attack[0] != 1) return;
    // Bits 21-23 can hold 0 to 7 but attack_parts has three rows, so larger indices are refused
    // before the lookup. Flags 0x400000 give row 2.
    const uint32_t attack = (enemy->flags >> 21) & 7;
    if (attack > 2 || enemy->hp < 1) return;
    bool listed = false;
    for (int8_t part : enemy->attack_parts[attack]) {
        if (part < 0) break;
        if (part == other_group) {
            listed = true;
            break;
        }
    }
    if (!listed || !self->combat_record) return;
    static_cast<CombatRecord *>(self->combat_record)->status |= COMBAT_STATE_HIT;
    enemy->flags |= 0x80000000u;
}
