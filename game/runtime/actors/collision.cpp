// Floor collision: the room's floor mesh (triangles in the x/z plane grouped
// in regions, flat or sloped), the per-frame floor step of the actors, the
// wall test and slides, the segment walk and the boundary polygon.
#include "game/runtime/actors/collision.h"

#include "game/runtime/int_math.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "vq/bytes_le.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

const int32_t *g_FloorPolygonVertices;
int32_t g_FloorPolygonVertexCount;

namespace
{

enum : uint32_t {
    MOVE_LOCK_BOUNDARY = 0x4,
    MOVE_LOCK_SLID = 0x8,
    ACTOR_MOVE_REFUSED = 0x80000,
    TRI_BLOCKED = 0x80,
    NO_NEIGHBOUR = 0xFFFF,
    HEADER_BYTES = 40,
    EDGE_BYTES = 12,
    PLANE_BYTES = 12,
    FLAT_TRI_BYTES = 22,
    SLOPED_TRI_BYTES = 28,
    VISITED_WORDS = 2048,
};

// The bound mesh; all pointers null without data.
struct CollisionDb {
    // Base of the bound data, into which the table pointers and s_region_ptrs point; the caller
    // must keep it alive while bound. Null means no mesh, and the floor steps then do nothing.
    const uint8_t *block;
    uint16_t regions;
    const uint8_t *vertices, *triangles, *planes, *edges;
    uint32_t triangle_count;
    bool sloped;
};

CollisionDb s_db;
const uint8_t *s_region_ptrs[0xFFFF];
// One bit per possible 16-bit edge id: 2048 words of 32 bits cover 65536 ids, so no id needs a
// range check.
uint32_t s_visited[VISITED_WORDS];
// Radius in whole units shared by the wall test, both slides and the boundary search. It must be
// set for the actor at hand before any of them runs.
uint16_t s_radius;
// The last wall edge found: its id, endpoints and box.
struct WallEdge {
    int id;
    int32_t sx, sz, ex, ez;
    int32_t min_x, max_x, min_z, max_z;
};
// An id of -1 means no wall has been recorded yet. A failed wall test fills this in, and the slide
// then reads it, so the test must come first.
WallEdge s_wall = {-1, 0, 0, 0, 0, 0, 0, 0, 0};
const int32_t *s_boundary;
int s_boundary_count;

struct Point {
    int32_t x, z;
};

uint32_t TriBytes()
{
    return s_db.sloped ? SLOPED_TRI_BYTES : FLAT_TRI_BYTES;
}
uint32_t VertexBytes()
{
    return s_db.sloped ? 6 : 4;
}
// Offset of the vertex, edge-id and neighbour triples in a triangle.
uint32_t TriplesAt()
{
    // With the flat layout and k = 1, the vertex index is at byte 4, the edge id at 10 and the
    // neighbour at 16. The sloped layout moves the three triples 6 bytes further to make room for
    // the plane index and constant.
    return s_db.sloped ? 8 : 2;
}
uint16_t TriVertex(const uint8_t *t, int k)
{
    return vq::ReadU16(t + TriplesAt() + 2 * k);
}
uint16_t TriEdge(const uint8_t *t, int k)
{
    return vq::ReadU16(t + TriplesAt() + 6 + 2 * k);
}
uint16_t TriNeighbour(const uint8_t *t, int k)
{
    return vq::ReadU16(t + TriplesAt() + 12 + 2 * k);
}
Point Vertex(uint16_t index)
{
    const uint8_t *v = s_db.vertices + uint32_t(index) * VertexBytes();
    // z is read from the last two bytes of the record, which serves both layouts; the sloped one
    // has a middle value that is not read here.
    return {vq::ReadS16(v), vq::ReadS16(v + VertexBytes() - 2)};
}
const uint8_t *Edge(uint16_t id)
{
    return s_db.edges + uint32_t(id) * EDGE_BYTES;
}
int32_t RegionHeight(const uint8_t *t)
{
    // Only meaningful for a flat mesh, where a region record starts with its height. Byte 1 of a
    // triangle is its region, checked against the region count at binding.
    return vq::ReadS16(s_region_ptrs[t[1]]);
}

bool Visited(uint16_t id)
{
    // The upper bits pick the word and the low five the bit: id 70 is bit 6 of word 2.
    return s_visited[id >> 5] & (1u << (id & 31));
}
void MarkVisited(uint16_t id)
{
    s_visited[id >> 5] |= 1u << (id & 31);
}
void ClearVisited()
{
    for (uint32_t &w : s_visited)
        w = 0;
}

// 16.16 sums and differences wrap in 32 bits as on the console.
int32_t Add(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}
int32_t Sub(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}

int32_t Whole(int32_t v)
{
    return v >> 16;
}

// Floor height (16.16) of a sloped triangle at 16.16 (x, z).
int32_t PlaneHeight(const uint8_t *t, int32_t x, int32_t z)
{
    const uint8_t *p = s_db.planes + uint32_t(vq::ReadU16(t + 2)) * PLANE_BYTES;
    const int32_t a = vq::ReadS32(p), b = vq::ReadS32(p + 4), c = vq::ReadS32(p + 8);
    const int32_t d = vq::ReadS32(t + 4);
    const int32_t sum =
        int32_t(uint32_t(d) - uint32_t(Math_FixedMul(a, x)) - uint32_t(Math_FixedMul(c, z)));
    return Math_FixedMul(sum, b);
}

// One edge of the even-odd rule with a ray toward +x.
bool EdgeCounts(Point a, Point b, int64_t x, int64_t z)
{
    // An edge counts only when its ends lie on different sides of the ray's z. The strict
    // comparison makes a vertex belong to one side, so a ray through a vertex shared by two edges
    // is not counted twice, and horizontal edges never count.
    if ((z < a.z) == (z < b.z)) return false;
    if (x < a.x && x < b.x) return true;
    if ((x < a.x) == (x < b.x)) return false;
    // Here the edge straddles the point in x too, so the crossing must be compared exactly. Both
    // sides are cross-multiplied in 64 bits to avoid a division, and the comparison flips with the
    // sign of the edge's z extent.
    return a.z < b.z ? (int64_t(a.x) - b.x) * (z - b.z) < (x - b.x) * (int64_t(a.z) - b.z)
                     : (x - b.x) * (int64_t(a.z) - b.z) < (int64_t(a.x) - b.x) * (z - b.z);
}

// Signed distance (whole units) of (x, z) from the line through s and e, the
// cross product divided by the edge's whole length (0 gives 0, -1 negates).
int64_t LineDistance(int32_t x, int32_t z, Point s, Point e, int32_t length)
{
    // With s = (0, 0), e = (10, 0), length 10 and the point (5, 3), the product is -30 and the
    // distance -3. Callers here use the magnitude, so which end comes first does not matter to
    // them.
    const int64_t num =
        (int64_t(x) - e.x) * (int64_t(e.z) - s.z) + (int64_t(z) - e.z) * (int64_t(s.x) - e.x);
    if (length == 0) return 0;
    if (length == -1) return -num;
    return num / length;
}

int64_t Squared(int64_t dx, int64_t dz)
{
    return dx * dx + dz * dz;
}

// Whether the edge from s to e (record `edge`) touches the circle of radius r
// at (x, z); `end_first` selects the projection from the end vertex.
bool EdgeTouches(int32_t x, int32_t z, int32_t r, Point s, Point e, const uint8_t *edge,
                 bool end_first)
{
    // Cheap rejection first: if both ends lie beyond the same side of the circle's box, the edge
    // cannot touch it.
    if ((s.x < x - r && e.x < x - r) || (s.x > x + r && e.x > x + r) ||
        (s.z < z - r && e.z < z - r) || (s.z > z + r && e.z > z + r))
        return false;
    // An edge record holds the 16.16 length, then the 16.16 unit direction in x and z. The line
    // distance needs the length in whole units, while the projection below is compared with the
    // 16.16 value.
    const int32_t length = vq::ReadS32(edge);
    const int64_t dist = LineDistance(x, z, s, e, Whole(length));
    if (std::llabs(dist) > r) return false;
    const int64_t dx = vq::ReadS32(edge + 4), dz = vq::ReadS32(edge + 8), r2 = int64_t(r) * r;
    const int64_t to_s = Squared(int64_t(x) - s.x, int64_t(z) - s.z);
    const int64_t to_e = Squared(int64_t(x) - e.x, int64_t(z) - e.z);
    if (end_first) {
        int64_t h = dx * (int64_t(x) - e.x) + dz * (int64_t(z) - e.z);
        if (h < 0) {
            if (r2 < to_e) return false;
            h = to_e;
        }
        if (h > length && r2 < to_s) return false;
    } else {
        int64_t h = dx * (int64_t(x) - s.x) + dz * (int64_t(z) - s.z);
        if (h < 0) {
            h = to_s;
            if (r2 < h) return false;
        }
        if (h > length && r2 < to_e) return false;
    }
    return true;
}

// Stores the edge that stopped the test, with its bounding box worked out once for KeepsSliding.
// The id leads Entity_SlideOnRamp back to the edge record for direction and length.
void RecordWall(uint16_t id, Point s, Point e)
{
    s_wall = {id,
              s.x,
              s.z,
              e.x,
              e.z,
              s.x < e.x ? s.x : e.x,
              s.x < e.x ? e.x : s.x,
              s.z < e.z ? s.z : e.z,
              s.z < e.z ? e.z : s.z};
}

// The push-out shared by both slides: whole-unit offsets x - 0, z + 0,
// z - 0, x + 1, x - 1, z + 1, z - 1, x + 2, ... until the distance from the
// line through s and e exceeds r. Returns the offsets taken.
Point PushOut(int32_t x, int32_t z, int32_t r, Point s, Point e, int32_t length)
{
    if (length == 0) return {0, 0}; // a zero-length edge never pushes
    if (std::llabs(LineDistance(x, z, s, e, length)) > r) return {0, 0};
    // With an edge along z = 0, a radius of 5 and the circle at z = 3, moves in x change nothing
    // and k = 3 in +z gives distance 6, so the offset is (0, 3). The distance must exceed r, the
    // same limit EdgeTouches uses, or the retest would hit this edge again. The search is bounded,
    // and without a result there is no push.
    for (int32_t k = 0; k <= 2 * r + 2; ++k) {
        const Point tries[4] = {{k, 0}, {-k, 0}, {0, k}, {0, -k}};
        for (const Point &o : tries)
            if (std::llabs(LineDistance(x + o.x, z + o.z, s, e, length)) > r) return o;
    }
    return {0, 0};
}

void Refuse(FieldActor *actor)
{
    // The whole position goes back, height included, so a refused step also undoes this frame's
    // vertical motion.
    actor->position = actor->previous_position;
    actor->flags |= ACTOR_MOVE_REFUSED;
}

// Step 3 of the floor step: whether a player that slid last frame may keep
// sliding along the recorded edge without a new wall test.
bool KeepsSliding(int32_t x, int32_t z, int32_t ox, int32_t oz, int32_t r)
{
    // Twice the signed area of a triangle. With the edge as base, its sign tells the side of the
    // edge and its size grows with the distance from it.
    auto nclip = [](int64_t x0, int64_t z0, int64_t x1, int64_t z1, int64_t x2, int64_t z2) {
        return x0 * z1 + x1 * z2 + x2 * z0 - x0 * z2 - x1 * z0 - x2 * z1;
    };
    const int64_t h = nclip(s_wall.ex, s_wall.ez, x, z, s_wall.sx, s_wall.sz);
    const int64_t l = nclip(s_wall.ex, s_wall.ez, ox, oz, s_wall.sx, s_wall.sz);
    // Moving further away on the same side ends the slide. For an edge from (0, 0) to (10, 0),
    // going from z = 5 to z = 7 raises the value from 50 to 70, so a fresh wall test is needed;
    // going to z = 4 lowers it to 40 and the slide may go on.
    if ((h < 0) == (l < 0) && std::llabs(h) > std::llabs(l)) return false;
    const WallEdge &w = s_wall;
    const int32_t dx = w.max_x - w.min_x, dz = w.max_z - w.min_z;
    if (w.max_x < x - r && (dx > dz || z > w.max_z || z + r < w.min_z)) return false;
    if (w.min_x > x + r && (dx > dz || z - r > w.max_z || z + r < w.min_z)) return false;
    if (w.max_z < z - r && (x + r < w.min_x || x - r > w.max_x || dz > dx)) return false;
    if (w.min_z > z + r && (x + r < w.min_x || x - r > w.max_x || dz > dx)) return false;
    return true;
}

// Steps 4 and 5: the wall test at the new position with the player's slide.
// True when the actor may stand at its (possibly slid) position.
bool PassesWalls(FieldActor *actor, bool slide_now)
{
    // A continuing slide skips this first test and goes straight to sliding along the edge
    // recorded earlier. Otherwise the slid flag is dropped here and only set again if
    // Entity_SlideOnRamp runs.
    if (!slide_now) {
        g_FieldMoveLock &= ~MOVE_LOCK_SLID;
        ClearVisited();
        if (Geo_ClipToFloorBoundary(Whole(actor->position.vx), Whole(actor->position.vz),
                                    actor->floor))
            return true;
        // Other actors do not slide: a wall refuses their move outright.
        if (actor != g_PlayerEntity) return false;
    }
    Entity_SlideOnRamp(actor);
    // The visited bits must be cleared before each new test, or edges seen by the last one would
    // be skipped and their walls missed.
    ClearVisited();
    const int first = s_wall.id;
    auto test = [actor] {
        return Geo_ClipToFloorBoundary(Whole(actor->position.vx), Whole(actor->position.vz),
                                       actor->floor);
    };
    if (test()) return true;
    // Still blocked by the edge just slid along. That edge is marked visited so the retest ignores
    // it: if nothing else blocks, there is no second wall to slide on and the move is refused. If
    // something does, s_wall now holds that other edge.
    if (s_wall.id == first) {
        ClearVisited();
        MarkVisited(uint16_t(first));
        if (test()) return false;
    }
    // Second slide, for corners, along the other edge. It projects the motion left by the first
    // slide, and one last test decides; there is no third try.
    Entity_SlideOnRamp(actor);
    ClearVisited();
    return test() != 0;
}

// Step 7: the height on the new triangle; false when the step limit refuses.
bool Land(FieldActor *actor, const uint8_t *t)
{
    if (s_db.sloped) {
        const int32_t h = PlaneHeight(t, actor->position.vx, actor->position.vz);
        if (actor->flags & ACTOR_AIRBORNE) {
            // Heights grow downward, so a smaller vy is above the floor.
            if (actor->position.vy < h) return true; // still falling
            actor->flags &= ~ACTOR_AIRBORNE;
            actor->velocity.vy = 0;
        }
        actor->position.vy = h;
        return true;
    }
    const int64_t h = RegionHeight(t), h16 = h * 65536;
    if (actor->flags & ACTOR_AIRBORNE) {
        // A flat floor catches the actor only on the step that crosses its height from above. An
        // actor that is already below it keeps falling.
        if (actor->position.vy >= h16 && actor->previous_position.vy < h16) {
            actor->flags &= ~ACTOR_AIRBORNE;
            actor->position.vy = int32_t(h16);
            actor->velocity.vy = 0;
        }
        return true;
    }
    // Within one region the floor height is constant, so vy stays as it is. The caller stores the
    // old triangle in previous_floor before calling, which is what makes this comparison work.
    if (actor->previous_floor && actor->previous_floor[1] == t[1]) return true;
    // The step limit: a limit of 0 refuses every change of region; the 200
    // given at creation refuses none.
    if (std::llabs(h - Whole(actor->position.vy)) >= int64_t(actor->step_limit) * 65536)
        return false;
    actor->position.vy = int32_t(h16);
    return true;
}

uint32_t s_walk_budget;

// Follows the segment from (px, pz) to (x, z) through the mesh, depth first: from each triangle it
// crosses the edges the segment cuts, until a triangle holding the end point is found. Null means
// the end point was not reached across linked triangles.
const uint8_t *Walk(const uint8_t *t, const uint8_t *from, int32_t x, int32_t z, int32_t px,
                    int32_t pz)
{
    for (int k = 0; k < 3; ++k) {
        // Edge k runs from vertex k + 2 (modulo 3) to vertex k, and neighbour k lies across it.
        // Geo_ClipToFloorBoundary uses the same pairing.
        const Point e = Vertex(TriVertex(t, (k + 2) % 3)), f = Vertex(TriVertex(t, k));
        const int32_t seg_max_x = x > px ? x : px, seg_min_x = x > px ? px : x;
        const int32_t seg_max_z = z > pz ? z : pz, seg_min_z = z > pz ? pz : z;
        if (seg_max_x < (e.x < f.x ? e.x : f.x) || seg_min_x >= (e.x < f.x ? f.x : e.x)) continue;
        if (seg_max_z < (e.z < f.z ? e.z : f.z) || seg_min_z >= (e.z < f.z ? f.z : e.z)) continue;
        const int64_t v =
            (int64_t(f.x) - e.x) * (int64_t(pz) - z) - (int64_t(f.z) - e.z) * (int64_t(px) - x);
        const int64_t w =
            (int64_t(f.z) - e.z) * (int64_t(x) - f.x) - (int64_t(f.x) - e.x) * (int64_t(z) - f.z);
        const int64_t a =
            (int64_t(z) - f.z) * (int64_t(px) - x) - (int64_t(x) - f.x) * (int64_t(pz) - z);
        if (v == 0) continue;
        // w / v and a / v are the crossing's positions along the two segments, and both must lie
        // in 0 to 1. Comparing with v by its sign does this without dividing; v = 0, parallel
        // lines, was skipped above.
        const bool inside =
            v > 0 ? (w >= 0 && w <= v && a >= 0 && a <= v) : (w <= 0 && w >= v && a <= 0 && a >= v);
        if (!inside) continue;
        const uint16_t nb = TriNeighbour(t, k);
        if (nb == NO_NEIGHBOUR) continue;
        const uint8_t *next = Geo_Triangle(nb);
        // This only stops a step straight back. A walk circling a vertex could still return to an
        // earlier triangle, which is why the budget is needed as well.
        if (next == from) continue;
        if (Geo_PointInTri(next, x, z)) return next;
        // The walk visits at most as many triangles as the mesh holds.
        if (s_walk_budget == 0) return nullptr;
        --s_walk_budget;
        if (const uint8_t *found = Walk(next, t, x, z, px, pz)) return found;
    }
    return nullptr;
}

bool Fail(const char *what)
{
    std::fprintf(stderr, "[floor] collision data refused: %s\n", what);
    return false;
}

// The sum is done in 64 bits, so a large 32-bit offset cannot wrap round and pass the check.
bool Inside(uint64_t at, uint64_t bytes, uint32_t size)
{
    return at + bytes <= size;
}

// Checks every offset, count and index of the block before it is bound; the
// triangle count is the highest index the regions and neighbours reach.
bool CheckBlock(const uint8_t *d, uint32_t size, CollisionDb *db)
{
    if (size < HEADER_BYTES) return Fail("shorter than its header");
    const uint16_t regions = vq::ReadU16(d + 2), edge_ids = vq::ReadU16(d + 8);
    const uint32_t vert_at = vq::ReadU32(d + 24), tri_at = vq::ReadU32(d + 28);
    const uint32_t plane_at = vq::ReadU32(d + 32), edge_at = vq::ReadU32(d + 36);
    // The offset table itself has to fit before the region loop reads entries from it.
    if (!Inside(HEADER_BYTES, 4ull * regions, size)) return Fail("region offsets past the end");
    if (vert_at >= size || tri_at >= size || edge_at >= size || plane_at >= size)
        return Fail("table offset past the end");
    // A plane table offset of 0 marks a flat mesh, which changes the vertex, triangle and region
    // record sizes.
    const bool sloped = plane_at != 0;
    const uint32_t tri_bytes = sloped ? SLOPED_TRI_BYTES : FLAT_TRI_BYTES;
    const uint32_t vert_bytes = sloped ? 6 : 4, triples = sloped ? 8 : 2;
    uint32_t count = 0; // one past the highest triangle index seen
    for (uint32_t i = 0; i < regions; ++i) {
        const uint32_t at = vq::ReadU32(d + HEADER_BYTES + 4 * i), head = sloped ? 6 : 4;
        if (!Inside(at, head, size)) return Fail("region record past the end");
        // The region's triangle count is the last two bytes of its head, at byte 2 when flat and
        // byte 4 when sloped, followed by 16-bit triangle indices.
        const uint16_t n = vq::ReadU16(d + at + head - 2);
        if (!Inside(at, head + 2ull * n, size)) return Fail("region record past the end");
        for (uint32_t j = 0; j < n; ++j) {
            const uint32_t t = vq::ReadU16(d + at + head + 2 * j) + 1u;
            if (t > count) count = t;
        }
    }
    // The bound can grow while the loop runs: a neighbour index beyond the current count raises
    // it, so that triangle is checked in turn. When the loop ends, each linked triangle lies
    // within the count, as Geo_Triangle requires.
    for (uint32_t t = 0; t < count; ++t) {
        const uint64_t at = tri_at + uint64_t(t) * tri_bytes;
        if (!Inside(at, tri_bytes, size)) return Fail("triangle past the end");
        const uint8_t *p = d + at;
        if (p[1] >= regions) return Fail("triangle region out of range");
        if (sloped &&
            !Inside(plane_at + uint64_t(vq::ReadU16(p + 2)) * PLANE_BYTES, PLANE_BYTES, size))
            return Fail("plane past the end");
        for (int k = 0; k < 3; ++k) {
            const uint16_t v = vq::ReadU16(p + triples + 2 * k);
            const uint16_t e = vq::ReadU16(p + triples + 6 + 2 * k);
            const uint16_t nb = vq::ReadU16(p + triples + 12 + 2 * k);
            if (!Inside(vert_at + uint64_t(v) * vert_bytes, vert_bytes, size))
                return Fail("vertex past the end");
            if (e >= edge_ids || !Inside(edge_at + uint64_t(e) * EDGE_BYTES, EDGE_BYTES, size))
                return Fail("edge id out of range");
            if (nb != NO_NEIGHBOUR && nb + 1u > count) count = nb + 1u;
        }
    }
    *db = {d,           regions, d + vert_at, d + tri_at, sloped ? d + plane_at : nullptr,
           d + edge_at, count,   sloped};
    return true;
}

} // namespace

// Unbinds the mesh and forgets the wall, radius and polygon. s_region_ptrs keeps its old entries,
// but with no regions and no triangles in s_db nothing here reaches them.
void Entity_ResetStateGlobals(void)
{
    s_db = {};
    s_wall = {-1, 0, 0, 0, 0, 0, 0, 0, 0};
    s_radius = 0;
    s_boundary = nullptr;
    s_boundary_count = 0;
    g_FloorPolygonVertices = nullptr;
    g_FloorPolygonVertexCount = 0;
}

int Entity_BindCollision(const uint8_t *data, uint32_t size)
{
    // The old mesh is dropped before the check, so a refused block leaves none bound instead of
    // the previous room's. Null data is a valid way to unbind and returns 0.
    s_db = {};
    if (!data) return 0;
    CollisionDb db;
    if (!CheckBlock(data, size, &db)) return -1;
    s_db = db;
    for (uint32_t i = 0; i < db.regions; ++i)
        s_region_ptrs[i] = data + vq::ReadU32(data + HEADER_BYTES + 4 * i);
    return 0;
}

// The result is not looked at: if the block is refused, the room simply has no mesh and
// Entity_UpdateAndRender lets actors move without a floor step.
void Entity_RelocateSceneData(void)
{
    const GameState &g = g_GameState;
    Entity_BindCollision(static_cast<const uint8_t *>(g.room_collision_data),
                         g.room_collision_size);
}

const uint8_t *Geo_Triangle(uint32_t index)
{
    // Null for an index past the count. In Geo_ClipToFloorBoundary this makes an edge without a
    // neighbour (0xFFFF) act as a wall.
    if (!s_db.block || index >= s_db.triangle_count) return nullptr;
    return s_db.triangles + index * TriBytes();
}

uint32_t Geo_TriangleCount(void)
{
    return s_db.triangle_count;
}

void Geo_SetRadius(uint16_t radius)
{
    s_radius = radius;
}

void Geo_ClearVisitedEdges(void)
{
    ClearVisited();
}

int Geo_LastWallEdge(void)
{
    return s_wall.id;
}

int Geo_PointInTri(const uint8_t *t, int32_t x, int32_t z)
{
    const Point v0 = Vertex(TriVertex(t, 0)), v1 = Vertex(TriVertex(t, 1)),
                v2 = Vertex(TriVertex(t, 2));
    const int c = EdgeCounts(v2, v0, x, z) + EdgeCounts(v0, v1, x, z) + EdgeCounts(v1, v2, x, z);
    // An odd number of crossings means inside. The winding of the triangle does not matter.
    return c & 1;
}

int Geo_PointInPoly(int32_t x, int32_t z, const int32_t *vertices, int n)
{
    // Takes 16.16 coordinates, unlike Geo_PointInTri, which takes whole units. The last vertex
    // joins back to the first.
    if (!vertices || n <= 1) return 0;
    int c = 0;
    for (int i = 0; i < n; ++i) {
        const int prev = i == 0 ? n - 1 : i - 1;
        const Point a = {Whole(vertices[2 * prev]), Whole(vertices[2 * prev + 1])};
        const Point b = {Whole(vertices[2 * i]), Whole(vertices[2 * i + 1])};
        c += EdgeCounts(a, b, Whole(x), Whole(z));
    }
    return c & 1;
}

// Returns 1 when the circle of radius s_radius at whole-unit (x, z) touches no wall and 0 when it
// does, with the edge left in s_wall. It spreads from t across each open edge the circle touches.
// Callers must set the radius and clear the visited bits first.
int Geo_ClipToFloorBoundary(int32_t x, int32_t z, const uint8_t *t)
{
    int slots[3] = {-1, -1, -1};
    const int32_t r = s_radius;
    for (int k = 0; k < 3; ++k) {
        const uint16_t id = TriEdge(t, k);
        if (Visited(id)) continue;
        // Marked before the edge is tested, so the triangle on the other side does not cross back
        // over it and the recursion ends.
        MarkVisited(id);
        const uint16_t si = TriVertex(t, (k + 2) % 3), ei = TriVertex(t, k);
        const Point s = Vertex(si), e = Vertex(ei);
        // Projects from the vertex with the lower index, so a shared edge is measured from the
        // same end whichever triangle asks. The direction in the edge record has to run from that
        // vertex.
        if (!EdgeTouches(x, z, r, s, e, Edge(id), ei < si)) continue;
        const uint16_t nb = TriNeighbour(t, k);
        const uint8_t *next = Geo_Triangle(nb);
        // An edge is a wall when nothing lies beyond it or the triangle beyond is marked blocked.
        if (!next || (next[0] & TRI_BLOCKED)) {
            RecordWall(id, s, e);
            return 0;
        }
        // Neighbours are only noted here and entered after all three edges are checked, so a wall
        // of this triangle is recorded before one further out.
        slots[k] = nb;
    }
    for (int k = 0; k < 2; ++k)
        if (slots[k] >= 0 && Geo_ClipToFloorBoundary(x, z, Geo_Triangle(uint32_t(slots[k]))) == 0)
            return 0;
    return slots[2] < 0 ? 1 : Geo_ClipToFloorBoundary(x, z, Geo_Triangle(uint32_t(slots[2])));
}

const uint8_t *Geo_ClipToFloorBoundarySub(const uint8_t *t, const uint8_t *from, int32_t x,
                                          int32_t z, int32_t px, int32_t pz)
{
    if (!s_db.block || !t) return nullptr;
    // Refilled for each query, since Walk uses it up across its whole recursion.
    s_walk_budget = s_db.triangle_count;
    return Walk(t, from, x, z, px, pz);
}

void Entity_SlideOnRamp(FieldActor *actor)
{
    // Set even when no edge is recorded. Next frame it lets the player try KeepsSliding before a
    // new wall test.
    g_FieldMoveLock |= MOVE_LOCK_SLID;
    if (s_wall.id < 0 || !s_db.block) return;
    const uint8_t *edge = Edge(uint16_t(s_wall.id));
    const int32_t ux = vq::ReadS32(edge + 4), uz = vq::ReadS32(edge + 8);
    const int32_t mx = Sub(actor->position.vx, actor->previous_position.vx);
    const int32_t mz = Sub(actor->position.vz, actor->previous_position.vz);
    // The motion is projected on the edge's unit direction: a move of (3, 4) along an edge
    // pointing in +x leaves (3, 0). The direction is applied twice, so its sign cancels out.
    const int32_t along = Add(Math_FixedMul(mx, ux), Math_FixedMul(mz, uz));
    const int32_t nx = Add(actor->previous_position.vx, Math_FixedMul(along, ux));
    const int32_t nz = Add(actor->previous_position.vz, Math_FixedMul(along, uz));
    // The projected point may still be within the radius of the wall, so it is pushed clear in
    // whole units. The fraction of the position is kept.
    const Point o = PushOut(Whole(nx), Whole(nz), s_radius, {s_wall.sx, s_wall.sz},
                            {s_wall.ex, s_wall.ez}, Whole(vq::ReadS32(edge)));
    actor->position.vx = Add(nx, int32_t(uint32_t(o.x) << 16));
    actor->position.vz = Add(nz, int32_t(uint32_t(o.z) << 16));
}

// Returns the first edge in vertex order that the circle touches, not the closest one, or -1. Edge
// i joins vertex i - 1 to vertex i, and edge 0 joins the last vertex to the first.
int Geo_FindNearestEdge(int32_t x, int32_t z, const int32_t *vertices, int n)
{
    const int64_t r = s_radius;
    for (int i = 0; vertices && i < n; ++i) {
        const int prev = i == 0 ? n - 1 : i - 1;
        const int64_t xi = Whole(vertices[2 * i]), zi = Whole(vertices[2 * i + 1]);
        const int64_t xp = Whole(vertices[2 * prev]), zp = Whole(vertices[2 * prev + 1]);
        if (std::max(xi, xp) < x - r || std::min(xi, xp) > x + r || std::max(zi, zp) < z - r ||
            std::min(zi, zp) > z + r)
            continue;
        const int64_t len2 = Squared(xp - xi, zp - zi);
        const int64_t length = int64_t(std::sqrt(double(len2)));
        // Repeated vertices give an edge of length 0, which is skipped to avoid dividing by it.
        if (length == 0) continue;
        const int64_t dist = ((z - zi) * (xp - xi) - (x - xi) * (zp - zi)) / length;
        if (std::llabs(dist) > r) continue;
        // Projection (16.16) on the direction from vertex i toward vertex i - 1.
        const int64_t u = ((x - xi) * (xp - xi) + (z - zi) * (zp - zi)) * 65536 / length;
        // Before the start of the edge, only the distance to vertex i counts; past the far end,
        // the distance to vertex i - 1.
        if (u < 0) {
            if (Squared(x - xi, z - zi) > r * r) continue;
            return i;
        }
        if (u / 65536 <= length || Squared(x - xp, z - zp) <= r * r) return i;
    }
    return -1;
}

// The same slide as Entity_SlideOnRamp, but for a polygon given as bare 16.16 vertices. Without
// edge records, length and direction are worked out here.
void Entity_SlideOnWall(FieldActor *actor, const int32_t *vertices, int n, int edge)
{
    if (!vertices || edge < 0 || edge >= n) return;
    const int prev = edge == 0 ? n - 1 : edge - 1;
    const Point s = {Whole(vertices[2 * prev]), Whole(vertices[2 * prev + 1])};
    const Point e = {Whole(vertices[2 * edge]), Whole(vertices[2 * edge + 1])};
    const int64_t ex = int64_t(s.x) - e.x, ez = int64_t(s.z) - e.z;
    const int32_t length = int32_t(std::sqrt(double(Squared(ex, ez))));
    if (length == 0) return;
    // For an edge of (3, 4) the length is 5 and the 16.16 direction (39321, 52428), truncated.
    const int32_t ux = int32_t(ex * 65536 / length), uz = int32_t(ez * 65536 / length);
    const int32_t mx = Sub(actor->position.vx, actor->previous_position.vx);
    const int32_t mz = Sub(actor->position.vz, actor->previous_position.vz);
    const int32_t along = Add(Math_FixedMul(mx, ux), Math_FixedMul(mz, uz));
    const int32_t nx = Add(actor->previous_position.vx, Math_FixedMul(along, ux));
    const int32_t nz = Add(actor->previous_position.vz, Math_FixedMul(along, uz));
    // The line distance takes the endpoints the other way round: its sign
    // does not matter here.
    const Point o = PushOut(Whole(nx), Whole(nz), s_radius, s, e, length);
    actor->position.vx = Add(nx, int32_t(uint32_t(o.x) << 16));
    actor->position.vz = Add(nz, int32_t(uint32_t(o.z) << 16));
}

// Keeps the pointer and does not copy, so the vertices must stay valid until another polygon is
// set. A null pointer or a count of 0 or less removes the boundary.
void Entity_SetBoundaryPolygon(const int32_t *vertices, int n)
{
    s_boundary = n > 0 ? vertices : nullptr;
    s_boundary_count = s_boundary ? n : 0;
}

void Entity_ApplyCollisionResponse(void)
{
    FieldActor *p = g_PlayerEntity;
    if (!p || !s_boundary) return;
    // A scale of 4096 is 1.0: a radius of 40 at scale 2048 becomes 20.
    s_radius = uint16_t((int32_t(p->scale) * p->render.radius) >> 12);
    const int edge = Geo_FindNearestEdge(Whole(p->position.vx), Whole(p->position.vz), s_boundary,
                                         s_boundary_count);
    if (edge < 0) return;
    Entity_SlideOnWall(p, s_boundary, s_boundary_count, edge);
    // One slide only. If the player still touches an edge, as in a corner, the whole step is
    // undone.
    if (Geo_FindNearestEdge(Whole(p->position.vx), Whole(p->position.vz), s_boundary,
                            s_boundary_count) >= 0)
        p->position = p->previous_position;
}

void Entity_UpdateAndRender(FieldActor *actor)
{
    actor->flags &= ~ACTOR_MOVE_REFUSED;
    const bool player = actor == g_PlayerEntity;
    const int32_t x = Whole(actor->position.vx), z = Whole(actor->position.vz);
    const int32_t ox = Whole(actor->previous_position.vx), oz = Whole(actor->previous_position.vz);
    // Only whole units count in x and z: a move from 10.25 to 10.75 at the same height is accepted
    // without a test. Standing still also ends the player's slide.
    if (x == ox && z == oz && actor->position.vy == actor->previous_position.vy) {
        if (player) g_FieldMoveLock &= ~MOVE_LOCK_SLID;
        return;
    }
    if (!s_db.block || !actor->floor) return;
    // Set before Land, which compares regions with it, and kept even if the step is then refused.
    actor->previous_floor = actor->floor;
    s_radius = uint16_t((int32_t(actor->scale) * actor->render.radius) >> 12);
    const bool slide = player && (g_FieldMoveLock & MOVE_LOCK_SLID) && s_wall.id >= 0 &&
                       KeepsSliding(x, z, ox, oz, s_radius);
    if (!PassesWalls(actor, slide)) return Refuse(actor);
    // Read again because a slide may have moved the actor since x and z were taken.
    const int32_t nx = Whole(actor->position.vx), nz = Whole(actor->position.vz);
    const uint8_t *t = actor->floor;
    // The walk runs only when the actor has left its triangle, and starts there with the segment
    // from the old position to the new one. Land is still called on an unchanged triangle, since
    // the height can change on a slope or during a fall.
    if (!Geo_PointInTri(t, nx, nz)) t = Geo_ClipToFloorBoundarySub(t, nullptr, nx, nz, ox, oz);
    if (!t || !Land(actor, t)) return Refuse(actor);
    actor->floor = t;
}

void Entity_UpdateList(void)
{
    // The polygon comes first, so the floor step tests the player's position after the boundary
    // has corrected it.
    if (g_FieldMoveLock & MOVE_LOCK_BOUNDARY) Entity_ApplyCollisionResponse();
    for (FieldActor *a = g_FieldActorListHead; a; a = a->next)
        if (!(a->flags & ACTOR_NO_FLOOR)) Entity_UpdateAndRender(a);
}

// Places an actor that has no known triangle by searching the regions in order and taking the
// first triangle that holds it. The floor step needs this start, since it only moves from one
// triangle to the next. If none matches, floor and height stay unchanged.
void Entity_FindFloor(FieldActor *actor)
{
    if (!actor || (actor->flags & ACTOR_NO_FLOOR) || !s_db.block) return;
    const int32_t x = Whole(actor->position.vx), z = Whole(actor->position.vz);
    for (uint32_t i = 0; i < s_db.regions; ++i) {
        const uint8_t *reg = s_region_ptrs[i];
        const uint32_t head = s_db.sloped ? 6 : 4;
        const uint16_t n = vq::ReadU16(reg + head - 2);
        for (uint32_t j = 0; j < n; ++j) {
            const uint8_t *t = Geo_Triangle(vq::ReadU16(reg + head + 2 * j));
            if (!t || !Geo_PointInTri(t, x, z)) continue;
            actor->floor = actor->previous_floor = t;
            // An airborne actor keeps its height and is left to land through the floor step.
            if (!(actor->flags & ACTOR_AIRBORNE))
                actor->position.vy = s_db.sloped
                                         ? PlaneHeight(t, actor->position.vx, actor->position.vz)
                                         : RegionHeight(t) * 65536;
            return;
        }
    }
}

// Puts the actor on a triangle the caller already knows, without checking that x and z lie in it.
// An index past the mesh changes nothing.
void Entity_ResolvePosition(FieldActor *actor, uint16_t triangle)
{
    const uint8_t *t = Geo_Triangle(triangle);
    if (!actor || !t) return;
    actor->floor = actor->previous_floor = t;
    actor->position.vy = s_db.sloped ? PlaneHeight(t, actor->position.vx, actor->position.vz)
                                     : RegionHeight(t) * 65536;
    // With both positions equal, the next floor step sees no motion from this placement and cannot
    // undo it by going back to an older position.
    actor->previous_position = actor->position;
}
