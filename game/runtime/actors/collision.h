// Floor collision and walkable geometry of the field: the collision state
// words and the scene's floor data.
#pragma once

#include <cstdint>

struct FieldActor;

/// Clears the collision and floor state words (start-up and soft reset).
void Entity_ResetStateGlobals(void);
/// Points the floor and collision tables at the loaded scene's data.
void Entity_RelocateSceneData(void);
/// Checks and binds `size` bytes of collision data (null: none). 0 when
/// bound or none; -1 when the data is refused (one stderr line), in which
/// case nothing is bound and every floor function leaves actors alone.
/// Game thread.
int Entity_BindCollision(const uint8_t *data, uint32_t size);
/// Floor collision of every live actor that moved this frame.
void Entity_UpdateList(void);
/// The floor step of one actor: wall test, slide or refusal, new triangle
/// and height.
void Entity_UpdateAndRender(FieldActor *actor);
/// Places an actor on the floor triangle under it.
void Entity_FindFloor(FieldActor *actor);
/// Puts an actor on triangle `triangle` and makes its position the previous
/// one; nothing when the triangle is not part of the bound mesh.
void Entity_ResolvePosition(FieldActor *actor, uint16_t triangle);

/// The bound mesh's triangle `index`, or null.
const uint8_t *Geo_Triangle(uint32_t index);
/// Number of triangles of the bound mesh (0 without data).
uint32_t Geo_TriangleCount(void);
/// 1 when whole-unit (x, z) lies in the triangle, else 0.
int Geo_PointInTri(const uint8_t *triangle, int32_t x, int32_t z);
/// 1 when 16.16 (x, z) lies in the polygon of `n` 16.16 {x, z} pairs.
int Geo_PointInPoly(int32_t x, int32_t z, const int32_t *vertices, int n);
/// Forgets the edges visited by the wall tests (before each top-level test).
void Geo_ClearVisitedEdges(void);
/// 0 when a wall edge touches the circle of the current radius at whole-unit
/// (x, z) (the edge is recorded), 1 when clear.
int Geo_ClipToFloorBoundary(int32_t x, int32_t z, const uint8_t *triangle);
/// The triangle holding whole-unit (x, z) reached from `triangle` across the
/// edges the move from (previous x, previous z) crosses, or null.
const uint8_t *Geo_ClipToFloorBoundarySub(const uint8_t *triangle, const uint8_t *from, int32_t x,
                                          int32_t z, int32_t px, int32_t pz);
/// The first edge of the polygon the circle at whole-unit (x, z) touches,
/// or -1.
int Geo_FindNearestEdge(int32_t x, int32_t z, const int32_t *vertices, int n);
/// Slides the actor along the recorded mesh wall.
void Entity_SlideOnRamp(FieldActor *actor);
/// Slides the actor along edge `edge` of the boundary polygon.
void Entity_SlideOnWall(FieldActor *actor, const int32_t *vertices, int n, int edge);
/// Holds the player inside or outside the boundary polygon.
void Entity_ApplyCollisionResponse(void);
/// Sets the boundary polygon (`n` 16.16 {x, z} pairs; null: none).
void Entity_SetBoundaryPolygon(const int32_t *vertices, int n);
/// The room's walkable floor polygon that room effects keep inside: 16.16
/// {x, z} pairs (null: none) and their count. Game thread.
extern const int32_t *g_FloorPolygonVertices;
extern int32_t g_FloorPolygonVertexCount;
/// Radius of the test in progress (whole units); the wall test reads it.
void Geo_SetRadius(uint16_t radius);
/// Edge id of the last wall found, or -1.
int Geo_LastWallEdge(void);
