// STAND-IN for action resolution: only the spell sound table, which the
// spells cast from the menu already use.
#include "game/gameplay/battle_action.h"

const uint16_t g_BattleActionSoundIds[BATTLE_SPELLS] = {
    1170, 1172, 1174, 1176, 1178, 1180, 1182, 1184, 1186, 1188,
    1190, 1192, 1194, 1170, 1170, 1170, 1170, 1170, 1196, 1201,
};
