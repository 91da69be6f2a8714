// Player movement: the action rule lists that turn the pad into the player's
// action, and the stand, walk, run and turn handlers that set its yaw and a
// camera-relative velocity.
#pragma once

#include <cstdint>

/// Actions the movement handlers select outside battle.
enum { ACTION_TURN = 17, ACTION_STAND = 21, ACTION_WALK = 22, ACTION_RUN = 23 };

/// Stand: the battle stand action in battle, else 21; the velocity stops
/// when the action changes. `actor` is a FieldActor; `value` the action the
/// rule list was selected by (updated). Game thread.
void Scene_Init(void *actor, int *value);
/// The second stand handler (the turn list's default); as `Scene_Init`.
void Scene_SyncEntityAction(void *actor, int *value);
/// Walk (action 22) toward the pad's direction relative to the camera; in
/// battle the run handler. Game thread.
void Scene_UpdatePlayerEntity(void *actor, int *value);
/// Run (action 23, or the battle run action) toward the pad's direction.
void Scene_UpdateEntityFacing(void *actor, int *value);
/// Turn on the spot (action 17) toward the pad's direction; the velocity is
/// kept. Game thread.
void Scene_UpdateEntityFacingFromPad(void *actor, int *value);
