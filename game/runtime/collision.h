// Floor collision and walkable geometry of the field: the collision state
// words and the scene's floor data.
#pragma once

/// Clears the collision and floor state words (start-up and soft reset).
void Entity_ResetStateGlobals(void);
/// Points the floor and collision tables at the loaded scene's data.
void Entity_RelocateSceneData(void);
