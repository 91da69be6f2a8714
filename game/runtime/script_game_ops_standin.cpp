// STAND-IN for the script opcodes of scene changes and movies: movies start
// no music yet, so there is none to stop; the go-to-scene operation does what
// the opcode does with the token.
#include "game/runtime/script_game_ops.h"

#include "game/runtime/boot.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"

#include <vq/bytes_le.h>

void Script_StopMovieMusic(void) {}

void Script_EncodeBarcode(const uint8_t *cursor)
{
    const uint32_t token = vq::ReadU32(cursor);
    g_GameStateBlock |= STATE_SCENE_CHANGE;
    g_SceneDispatchToken = token;
    if (token != TOKEN_TITLE) return;
    if (g_ScriptVariableBank[74] == 2000)
        g_ScriptVariableBank[74] = 0;
    else
        Boot_Shutdown();
}
