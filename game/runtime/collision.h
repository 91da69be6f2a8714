// Floor collision and walkable geometry of the field: the collision state
// words and the scene's floor data.
#pragma once

struct FieldActor;

/// Clears the collision and floor state words (start-up and soft reset).
void Entity_ResetStateGlobals(void);
/// Points the floor and collision tables at the loaded scene's data.
void Entity_RelocateSceneData(void);
/// Floor collision of every live actor that moved this frame.
void Entity_UpdateList(void);
/// Places an actor on the floor triangle under it.
void Entity_FindFloor(FieldActor *actor);
