// Floor collision: point in triangle and polygon, the wall test, slides and
// refusals, the segment walk, landing, the step limit, the boundary polygon
// and the checks made when collision data is bound.
#include "game/runtime/actors/actors.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/game_state.h"
#include "support/floor_mesh.h"

#include <gtest/gtest.h>

namespace
{

// Exercises the floor code on small hand-built meshes. A test usually turns an rt::Mesh into a
// byte block, binds it, sets up an actor with this frame's start and end positions, then runs one
// floor step or calls a geometry helper directly. The bound mesh, the player pointer, the actor
// list and the move lock are globals, so the fixture resets them before each test and puts them
// back after it. Binding a mesh comes before fetching its triangles, because Geo_Triangle looks
// them up in whatever is bound at that moment.
constexpr int32_t U = 65536; // one whole unit in 16.16

// The square x, z -256..256 split along its diagonal: triangle 0 (x > z) and
// triangle 1 (x < z).
rt::Mesh Square()
{
    rt::Mesh m;
    m.x = {-256, 256, 256, -256};
    m.z = {-256, -256, 256, 256};
    // Both triangles name vertices 0 and 2, which makes the diagonal an inner edge with a
    // neighbour on each side. The other four edges have no neighbour and act as walls.
    m.triangles = {{{0, 1, 2}, 0, 0, 0, 0}, {{0, 2, 3}, 0, 0, 0, 0}};
    m.region_heights = {0};
    return m;
}

class Floor : public ::testing::Test
{
  protected:
    // With g_PlayerEntity null, an actor is treated as a non-player until a test assigns the
    // pointer itself.
    void SetUp() override
    {
        Entity_ResetStateGlobals();
        g_FieldMoveLock = 0;
        saved_player_ = g_PlayerEntity;
        saved_head_ = g_FieldActorListHead;
        g_PlayerEntity = nullptr;
        g_FieldActorListHead = nullptr;
    }
    // The mesh is unbound while block_ still exists, so no binding outlives its bytes. The player
    // pointer must also go back here, since tests aim it at actors on their own stack.
    void TearDown() override
    {
        Entity_BindCollision(nullptr, 0);
        g_PlayerEntity = saved_player_;
        g_FieldActorListHead = saved_head_;
        g_FieldMoveLock = 0;
    }
    // The bytes are kept in a member because the binding is used long after this call returns.
    void Bind(const rt::Mesh &mesh)
    {
        block_ = rt::BuildCollisionBlock(mesh);
        ASSERT_EQ(Entity_BindCollision(block_.data(), uint32_t(block_.size())), 0);
    }
    // An actor of radius `radius` standing on `triangle` at whole-unit (x, z)
    // that moves to (nx, nz) this frame.
    static void Place(FieldActor *a, uint32_t triangle, int32_t x, int32_t z, int32_t nx,
                      int32_t nz, int16_t radius)
    {
        *a = FieldActor{};
        a->scale = 4096;
        a->render.radius = radius;
        a->step_limit = 200;
        // Both floor fields start on the same triangle, so a refused move can be checked by the
        // floor staying as it was.
        a->floor = a->previous_floor = Geo_Triangle(triangle);
        // The difference between these two positions is the frame's move. The floor step reads it
        // from here, so a test that runs a second frame has to copy position into
        // previous_position first.
        a->previous_position = {x * U, 0, z * U, 0};
        a->position = {nx * U, 0, nz * U, 0};
    }
    std::vector<uint8_t> block_;
    FieldActor *saved_player_ = nullptr, *saved_head_ = nullptr;
};

TEST_F(Floor, PointInTriangle)
{
    rt::Mesh m;
    m.x = {0, 100, 0};
    m.z = {0, 0, 100};
    m.triangles = {{{0, 1, 2}, 0, 0, 0, 0}};
    m.region_heights = {0};
    Bind(m);
    // Worked by hand with the even-odd rule (edges v2->v0, v0->v1, v1->v2).
    struct Case {
        // The expected values make the triangle half open. Counting crossings strictly to the
        // right of the point, (0, 50) meets only the hypotenuse at x 50 and is inside, while (50,
        // 50) lies on that crossing, counts none and is outside.
        const char *name;
        int32_t x, z;
        int expected;
    } cases[] = {
        {"inside", 10, 10, 1},     {"vertex v0", 0, 0, 1},         {"vertex v1", 100, 0, 0},
        {"vertex v2", 0, 100, 0},  {"flat bottom edge", 50, 0, 1}, {"left edge", 0, 50, 1},
        {"hypotenuse", 50, 50, 0}, {"left of it", -1, 10, 0},      {"right of it", 200, 10, 0},
        {"below it", 10, -1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Geo_PointInTri(Geo_Triangle(0), c.x, c.z), c.expected) << c.name;
}

TEST_F(Floor, PointInPolygon)
{
    // Vertices are flattened x, z pairs in 16.16, so the count passed on is the number of pairs:
    // these eight values are four vertices. As with triangles, the low side belongs to the shape
    // and the high side does not.
    const int32_t square[] = {-100 * U, -100 * U, 100 * U,  -100 * U,
                              100 * U,  100 * U,  -100 * U, 100 * U};
    const int32_t one[] = {0, 0};
    struct Case {
        const char *name;
        const int32_t *poly;
        int n;
        int32_t x, z;
        int expected;
    } cases[] = {
        {"centre", square, 4, 0, 0, 1},
        {"outside", square, 4, 150 * U, 0, 0},
        {"fraction dropped", square, 4, 99 * U + U / 2, 0, 1},
        {"left edge", square, 4, -100 * U, 0, 1},
        {"right edge", square, 4, 100 * U, 0, 0},
        {"one vertex", one, 1, 0, 0, 0},
        {"no vertex", square, 0, 0, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Geo_PointInPoly(c.x, c.z, c.poly, c.n), c.expected) << c.name;
}

TEST_F(Floor, WallTest)
{
    rt::Mesh m = Square();
    struct Case {
        // With radius 32, x 240 is 16 from the wall at 256 and fails. The point (20, 0) is about
        // 14 from the diagonal, which matters only once the far triangle is blocked. The point
        // (200, -150) is 56 from the nearest wall and about 247 from the diagonal, so it passes
        // either way.
        const char *name;
        bool block_second;
        int32_t x, z;
        int expected;
    } cases[] = {
        {"centre, across the open diagonal", false, 0, 0, 1},
        {"near the outer edge x 256", false, 240, 0, 0},
        {"beside the diagonal", false, 20, 0, 1},
        {"beside the diagonal, far side blocked", true, 20, 0, 0},
        {"far from the blocked side", true, 200, -150, 1},
    };
    for (const Case &c : cases) {
        // Flag 0x80 on the far triangle turns the shared diagonal into a wall for an actor on
        // triangle 0.
        m.triangles[1].flags = c.block_second ? 0x80 : 0;
        Bind(m);
        Geo_SetRadius(32);
        // Starting with no edge marked keeps a case from depending on the walk made by the one
        // before.
        Geo_ClearVisitedEdges();
        EXPECT_EQ(Geo_ClipToFloorBoundary(c.x, c.z, Geo_Triangle(0)), c.expected) << c.name;
        if (c.expected == 0) {
            EXPECT_GE(Geo_LastWallEdge(), 0) << c.name;
        }
    }
}

TEST_F(Floor, PlayerSlidesOthersArePutBack)
{
    Bind(Square());
    // From (200, -100) toward the wall x 256 by (40, 40) with radius 32: the
    // slide keeps the move along the wall (z + 40) and drops the rest.
    FieldActor player, other;
    Place(&player, 0, 200, -100, 240, -60, 32);
    // This assignment alone selects sliding: the second actor makes the identical move without it.
    g_PlayerEntity = &player;
    Entity_UpdateAndRender(&player);
    EXPECT_EQ(player.position.vx, 200 * U);
    EXPECT_EQ(player.position.vz, -60 * U);
    EXPECT_FALSE(player.flags & 0x80000);
    EXPECT_TRUE(g_FieldMoveLock & 0x8) << "the slide is remembered";

    // A non-player loses the whole move, so z goes back to -100 too instead of keeping -60, and
    // 0x80000 marks the refusal.
    Place(&other, 0, 200, -100, 240, -60, 32);
    Entity_UpdateAndRender(&other);
    EXPECT_EQ(other.position.vx, 200 * U);
    EXPECT_EQ(other.position.vz, -100 * U);
    EXPECT_TRUE(other.flags & 0x80000);
    EXPECT_EQ(other.floor, Geo_Triangle(0));
}

TEST_F(Floor, SegmentWalk)
{
    // A strip of four triangles along x: a move from the first to the third
    // crosses two edges in one frame.
    rt::Mesh m = rt::GridMesh(2, 100, 0, 0, 0);
    Bind(m);
    // The new position comes before the old one. Null is the answer both for leaving the mesh and
    // for crossing no edge, so a null result alone does not mean the actor is off the mesh.
    struct Case {
        const char *name;
        uint32_t from;
        int32_t x, z, px, pz;
        int expected; // triangle index, -1 none
    } cases[] = {
        {"across one edge", 0, 20, 80, 80, 20, 1},
        {"across two edges", 0, 150, 30, 60, 30, 2},
        {"out of the mesh", 0, 250, 30, 60, 30, -1},
        {"standing still", 0, 60, 30, 60, 30, -1},
    };
    for (const Case &c : cases) {
        const uint8_t *t =
            Geo_ClipToFloorBoundarySub(Geo_Triangle(c.from), nullptr, c.x, c.z, c.px, c.pz);
        EXPECT_EQ(t, c.expected < 0 ? nullptr : Geo_Triangle(uint32_t(c.expected))) << c.name;
    }
    // The floor step moves the actor onto the far triangle.
    FieldActor a;
    Place(&a, 0, 60, 30, 150, 30, 0);
    Entity_UpdateAndRender(&a);
    EXPECT_EQ(a.floor, Geo_Triangle(2));
    // previous_floor still names the triangle the move started from, not the one passed through on
    // the way.
    EXPECT_EQ(a.previous_floor, Geo_Triangle(0));
}

TEST_F(Floor, SlopedLanding)
{
    // One plane: height = (d - x / 2) with d = 100, so 80 at x = 40.
    rt::Mesh m = Square();
    m.y = {0, 0, 0, 0};
    // The plane's coefficients and d are 16.16, and the height comes from them: the vertex heights
    // are all 0, yet the landing below is at 79.5.
    m.planes = {{U / 2, U, 0}};
    m.triangles[0].d = m.triangles[1].d = 100 * U;
    Bind(m);
    FieldActor a;
    Place(&a, 0, 30, -100, 40, -100, 0);
    a.flags |= ACTOR_AIRBORNE;
    a.velocity.vy = 5 * U;
    // Height grows downwards, so 50 is above the plane's 80 at x 40. The step does not add the
    // velocity to the position; the test moves the actor itself.
    a.position.vy = 50 * U;
    Entity_UpdateAndRender(&a);
    EXPECT_EQ(a.position.vy, 50 * U) << "above the plane it keeps falling";
    EXPECT_TRUE(a.flags & ACTOR_AIRBORNE);

    a.previous_position = a.position;
    a.position.vx = 41 * U;
    // At x 41 the plane is at 100 - 20.5 = 79.5. The actor at 90 has gone below it, so it is
    // lifted to 79.5, stops falling and loses its vertical speed.
    a.position.vy = 90 * U;
    Entity_UpdateAndRender(&a);
    EXPECT_EQ(a.position.vy, 100 * U - 41 * U / 2) << "it lands on the plane";
    EXPECT_FALSE(a.flags & ACTOR_AIRBORNE);
    EXPECT_EQ(a.velocity.vy, 0);
}

TEST_F(Floor, StillActorSkipped)
{
    Bind(Square());
    FieldActor a;
    Place(&a, 0, 10, -50, 10, -50, 0);
    // Setting the refusal flag beforehand shows that a skipped actor still has last frame's flag
    // cleared.
    a.flags |= 0x80000;
    a.floor = nullptr;      // would be refused if tested
    a.position.vx += U / 2; // a fraction of a unit does not count as a move
    Entity_UpdateAndRender(&a);
    EXPECT_FALSE(a.flags & 0x80000);
    EXPECT_EQ(a.position.vx, 10 * U + U / 2);
}

TEST_F(Floor, StepLimit)
{
    rt::Mesh m = Square();
    m.triangles[1].region = 1;
    // Region heights are whole units while the actor's height is 16.16, so crossing the diagonal
    // takes the actor from 0 to -50 * U.
    m.region_heights = {0, -50};
    Bind(m);
    struct Case {
        const char *name;
        uint16_t limit;
        bool refused;
        int32_t y;
    } cases[] = {
        {"limit 0 refuses a change of region", 0, true, 0},
        {"limit 200 refuses none", 200, false, -50 * U},
    };
    for (const Case &c : cases) {
        FieldActor a;
        Place(&a, 0, 50, -50, -50, 50, 0);
        a.step_limit = c.limit;
        Entity_UpdateAndRender(&a);
        EXPECT_EQ(bool(a.flags & 0x80000), c.refused) << c.name;
        EXPECT_EQ(a.position.vy, c.y) << c.name;
        EXPECT_EQ(a.floor, Geo_Triangle(c.refused ? 0 : 1)) << c.name;
    }
}

TEST_F(Floor, BoundaryPolygon)
{
    static const int32_t square[] = {-100 * U, -100 * U, 100 * U,  -100 * U,
                                     100 * U,  100 * U,  -100 * U, 100 * U};
    Geo_SetRadius(10);
    // The point and radius are whole units although the polygon is 16.16. The result is the index
    // of the edge's end vertex, so the closing edge 3-0 gives 0, and only -1 means none. The point
    // (108, 108) is about 11.3 from its corner, beyond the radius of 10.
    struct Case {
        const char *name;
        int32_t x, z;
        int expected;
    } cases[] = {
        {"centre", 0, 0, -1},
        {"near x 100 (vertices 1-2)", 95, 0, 2},
        {"near z -100 (vertices 0-1)", 0, -95, 1},
        {"near x -100 (vertices 3-0)", -92, 30, 0},
        {"beyond a corner's reach", 108, 108, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Geo_FindNearestEdge(c.x, c.z, square, 4), c.expected) << c.name;
    EXPECT_EQ(Geo_FindNearestEdge(0, 0, square, 0), -1);

    // The player walks into the edge x 100 diagonally: the move along the
    // edge is kept.
    FieldActor p;
    Place(&p, 0, 50, 0, 95, 20, 10);
    g_PlayerEntity = &p;
    Entity_SetBoundaryPolygon(square, 4);
    // At x 95 the player is 5 from the edge, inside its radius of 10. The x part of the move is
    // undone and the z part stays.
    Entity_ApplyCollisionResponse();
    EXPECT_EQ(p.position.vx, 50 * U);
    EXPECT_EQ(p.position.vz, 20 * U);
}

TEST_F(Floor, BadDataIsNotBound)
{
    const std::vector<uint8_t> good = rt::BuildCollisionBlock(Square());
    // The vector is taken by value, so every patch starts from an untouched copy of the good
    // block. Values are written low byte first.
    auto patch16 = [](std::vector<uint8_t> b, size_t at, uint16_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
        return b;
    };
    auto patch32 = [&](std::vector<uint8_t> b, size_t at, uint32_t v) {
        return patch16(patch16(b, at, uint16_t(v)), at + 2, uint16_t(v >> 16));
    };
    const uint32_t tri = good[28] | good[29] << 8, reg = good[40] | good[41] << 8;
    struct Case {
        const char *name;
        std::vector<uint8_t> block;
    } cases[] = {
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"vertex offset past the end", patch32(good, 24, uint32_t(good.size()))},
        {"region offsets past the end", patch16(good, 2, 5000)},
        {"vertex index past the end", patch16(good, tri + 2, 4000)},
        {"edge id past the count", patch16(good, tri + 8, 200)},
        {"neighbour past the end", patch16(good, tri + 14, 900)},
        {"region index past the count", patch16(good, tri + 1, 7)},
        {"region record past the end", patch16(good, reg + 2, 3000)},
        {"triangle list past the end", patch16(good, reg + 4, 2000)},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 6)},
    };
    // A good mesh is bound first to show that a refused block also drops the earlier binding,
    // leaving a triangle count of 0 rather than the old mesh.
    ASSERT_EQ(Entity_BindCollision(good.data(), uint32_t(good.size())), 0);
    for (Case &c : cases) {
        EXPECT_EQ(Entity_BindCollision(c.block.data(), uint32_t(c.block.size())), -1) << c.name;
        EXPECT_EQ(Geo_TriangleCount(), 0u) << c.name;
        FieldActor a;
        Place(&a, 0, 10, -50, 20, -50, 0);
        // With nothing bound and no floor, the actor must keep its move to x 20 and its height of
        // 7, neither refused nor snapped to a floor.
        a.floor = nullptr;
        a.position.vy = 7 * U;
        Entity_FindFloor(&a);
        Entity_UpdateAndRender(&a);
        EXPECT_EQ(a.position.vx, 20 * U) << c.name << ": the actor keeps its position";
        EXPECT_EQ(a.position.vy, 7 * U) << c.name;
    }
}

TEST_F(Floor, FindFloorAndResolvePosition)
{
    rt::Mesh m = Square();
    m.triangles[1].region = 1;
    m.region_heights = {-20, -50};
    Bind(m);
    FieldActor a;
    // The actor's position (-100, 100) has x < z, so the search must pick triangle 1 and its
    // region height of -50.
    Place(&a, 0, 0, 0, -100, 100, 0);
    a.floor = nullptr;
    Entity_FindFloor(&a);
    EXPECT_EQ(a.floor, Geo_Triangle(1));
    EXPECT_EQ(a.position.vy, -50 * U);
    Entity_ResolvePosition(&a, 0);
    EXPECT_EQ(a.floor, Geo_Triangle(0));
    EXPECT_EQ(a.position.vy, -20 * U);
    // The previous position follows the actor, so the next floor step does not take the jump for a
    // move.
    EXPECT_EQ(a.previous_position.vx, a.position.vx);
}

} // namespace
