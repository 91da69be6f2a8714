// Actor ground shadows: a subtractive 64x64 textured quad under the actor's
// shadow bone, flattened onto the ground and linked at its deepest corner.
#pragma once

#include <cstdint>

struct FieldActor;

/// Texture words of the shadow quad (uv and CLUT, uv and page, uv, uv).
enum : uint32_t {
    SHADOW_UV0_CLUT = 0x72104000u,
    SHADOW_UV1_PAGE = 0x00CB403Fu,
    SHADOW_UV2 = 0x7F00u,
    SHADOW_UV3 = 0x7F3Fu,
};

/// Room floor height for actors whose shadow lies on the room floor
/// (actor flag 0x4000000); set by the room's script. Game thread.
extern int32_t g_RoomFloorY;

/// Actor flag: the shadow lies at g_RoomFloorY rather than the actor's y.
enum : uint32_t { ACTOR_SHADOW_ON_ROOM_FLOOR = 0x4000000 };
