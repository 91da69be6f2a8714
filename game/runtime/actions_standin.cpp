// STAND-IN for the player's action rules: no rule list or stand, walk, run
// and turn handler exists yet, so no action has a rule list and the player
// does not follow the pad.
#include "game/runtime/actions.h"

const ButtonRule *const g_EntityInputRulesByMode[ACTIONS_PER_TYPE] = {};
