// Script opcodes that hand control to the rest of the game: scene changes,
// movie music, the script timer and the numbered sub-commands of opcode 237.
#include "game/runtime/scripts/script_game_ops.h"

#include "game/runtime/timer_record.h"
#include "game/runtime/view_record.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/boot.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_interp.h"
#include "game/runtime/scripts/script_ops.h"
#include "game/sound/orvo_queue.h"

#include <cstdio>
#include <vq/bytes_le.h>

// Turns script requests into changes of shared game state, such as flag bits, the requested scene,
// timer 3 or the scroll record, or into calls through g_GameAreas. Script_DispatchScriptCmd takes
// the sub-command from its first operand, so the arguments start at op[1]. Sub-command 2402 draws
// on the bytes the last 2401 stored, so 2401 has to run first. A scene change ends the thread's
// turn, and a result of -1 makes the interpreter end the program.
uint8_t g_MovieMusicSlots;

namespace
{

enum : uint32_t {
    kLeaveAtOnce = GAME_FLAG_LEAVE_AT_ONCE,
    kScriptSound = GAME_FLAG_SCRIPT_SOUND,
    kScriptCommand = 0x8000000,
};
// An hour is 60 x 60 seconds of 60 ticks, which makes 216000.
enum { kScriptTimer = 3, kTicksPerHour = 216000, kTicksPerSecond = 60 };

// The caller must pass a number below GAME_TIMERS. The reference is to the shared timer itself, so
// writes take effect directly.
GameTimer &Timer(int n)
{
    return g_GameAreas.g_GameTimers->timer[n];
}

int32_t SetGameFlags(uint32_t bits)
{
    g_GameState.flags |= bits;
    return 1;
}

// The three bytes sub-command 2401 keeps for 2402's sprites.
uint8_t s_SpriteBytes[3];

// Sub-commands 2400 and 2402: a script sprite at the whole parts of the 16.16
// point (o2, o3, o4), o5 its speed and o6 its colour.
int32_t SpawnSprite(uint32_t **op, int kind, const uint8_t *extra)
{
    // The shift keeps the sign and rounds down: 0x00018000 (1.5) gives 1, and 0xFFFF8000 (-0.5)
    // gives -1.
    const SVector at = {int16_t(int32_t(*op[1]) >> 16), int16_t(int32_t(*op[2]) >> 16),
                        int16_t(int32_t(*op[3]) >> 16), 0};
    g_GameAreas.FieldFx_SpawnScriptSprite(&at, kind, int16_t(*op[4]), uint8_t(*op[5]), extra[0],
                                          extra[1], extra[2]);
    return 1;
}

int32_t ScrollToPlayer(uint32_t **op)
{
    // Without a player there is nothing to scroll to, and the script simply goes on.
    if (g_PlayerEntity)
        g_GameAreas.Render_UpdateScrollPosition(&g_PlayerEntity->position, int32_t(*op[1]),
                                                int32_t(*op[2]));
    return 1;
}

// Sub-command 2500: an actor linked after the current one, placed without
// a floor search; none free is a fatal script error.
int32_t SpawnUnplaced(uint32_t **op)
{
    const uint8_t descriptor[2] = {uint8_t(*op[1]), uint8_t(*op[2])};
    FieldActor *actor = Scene_LoadMap(descriptor, g_CurrentEntity, 0);
    if (!actor) return -1;
    // Positions are stored as whole words, unlike the sprite's, which lose their fractions.
    actor->position.vx = int32_t(*op[3]);
    actor->position.vy = int32_t(*op[4]);
    actor->position.vz = int32_t(*op[5]);
    return 1;
}

} // namespace

void Script_StopMovieMusic(void)
{
    // The keys are read when the music is stopped, so they must still name the movie's music at
    // that time. Bit 0 stands for the first key and bit 1 for the second; a mask of 2 stops only
    // the second.
    const uint8_t keys[2] = {g_GameState.music_key_1, g_GameState.music_key_2};
    for (int slot = 0; slot < 2; ++slot)
        if (g_MovieMusicSlots & (1u << slot)) Orvo_Cmd_11(int32_t(keys[slot]));
    // With the mask cleared, a second call sends no commands.
    g_MovieMusicSlots = 0;
}

void Script_EncodeBarcode(const uint8_t *cursor)
{
    // Read byte by byte in a fixed order, so the cursor needs no alignment.
    const uint32_t token = vq::ReadU32(cursor);
    g_GameStateBlock |= STATE_SCENE_CHANGE;
    g_SceneDispatchToken = token;
    // Any other scene needs only the request above. For the title, story stage 2000 is put back to
    // 0 and the request stands; every other stage goes to Boot_Shutdown.
    if (token != TOKEN_TITLE) return;
    if (g_ScriptVariableBank[SCRIPT_VAR_STORY_STAGE] == 2000)
        g_ScriptVariableBank[SCRIPT_VAR_STORY_STAGE] = 0;
    else
        Boot_Shutdown();
}

int32_t Script_GoToScene(uint32_t **op, int)
{
    Script_EncodeBarcode(reinterpret_cast<const uint8_t *>(op[0]));
    return 0; // the thread's turn ends; its wait count stays 0
}

int32_t Script_ComputeAudioTimer(uint32_t **op, int)
{
    GameTimer &t = Timer(kScriptTimer);
    if (int32_t(*op[3]) == 1) {
        // Hours (a + b), then seconds; wraps as 32-bit ticks.
        const uint32_t hours = *op[0] + *op[1];
        // Operands 0, 1 and 30 give 216000 + 1800 = 217800 ticks.
        t.current = int32_t(hours * uint32_t(kTicksPerHour) + *op[2] * uint32_t(kTicksPerSecond));
        t.limit = 0;
        // Clearing the held bit lets the new countdown run even if Script_SetCombatModeFlag had
        // stopped the timer before.
        t.flags = (t.flags | TIMER_RUNNING | TIMER_COUNT_DOWN) & ~TIMER_HELD;
    } else {
        t.flags = (t.flags | TIMER_RUNNING) & ~TIMER_HELD;
        t.current = 0;
    }
    return 1;
}

int32_t Script_GetCombatModeFlag(uint32_t **op, int)
{
    *op[0] = (Timer(kScriptTimer).flags & TIMER_HELD) ? 1 : 0;
    return 1;
}

int32_t Script_SetCombatModeFlag(uint32_t **, int)
{
    Timer(kScriptTimer).flags |= TIMER_HELD;
    return 1;
}

int32_t Script_GetFloorTableValue(uint32_t **op, int)
{
    const uint32_t n = *op[0];
    // The number is unsigned, so -1 becomes 4294967295 and is refused by the same test.
    if (n >= GAME_TIMERS) {
        std::fprintf(stderr, "Script_GetFloorTableValue: timer %u does not exist\n", n);
        return -1;
    }
    *op[1] = uint32_t(Timer(int(n)).current);
    return 1;
}

int32_t Script_DispatchScriptCmd(uint32_t **op, int count)
{
    const int32_t sub = int32_t(*op[0]);
    switch (sub) {
    case 2101:
        return SetGameFlags(kLeaveAtOnce);
    case 2900:
        return SetGameFlags(kScriptSound);
    // Accepted without any effect, like an unknown sub-command.
    case 3000:
        return 1;
    // A result of 1 means still loading. The count is passed on because Script_Retry needs the
    // instruction's length to step back over it.
    case 3100:
        // Busy: the same instruction again next frame, whatever its length.
        return Asset_LoadTimTextures(1) == 1 ? Script_Retry(count) : 1;
    case 3200:
        return SetGameFlags(kScriptCommand);
    case 2500:
        return SpawnUnplaced(op);
    case 2600:
        g_CurrentEntity->shadow_bone = uint8_t(*op[1]);
        return 1;
    case 2601:
        g_CurrentEntity->shadow_intensity = uint8_t(*op[1]);
        return 1;
    case 2200:
        return ScrollToPlayer(op);
    case 2201:
        g_GameAreas.g_GeomScroll->digital_yaw = int16_t(*op[1]);
        g_GameAreas.g_GeomScroll->analogue_yaw = int16_t(*op[2]);
        return 1;
    case 2300:
        g_GameAreas.Script_SetCollisionFlag(*op[1] != 0);
        return 1;
    case 2400: {
        static const uint8_t none[3] = {};
        return SpawnSprite(op, 0, none);
    }
    // The bytes stay until the next 2401, so one call can serve several sprites. Before the first
    // call they are 0.
    case 2401:
        for (int k = 0; k < 3; ++k)
            s_SpriteBytes[k] = uint8_t(*op[1 + k]);
        return 1;
    case 2402:
        return SpawnSprite(op, 1, s_SpriteBytes);
    case 2700:
        for (int k = 0; k < 3; ++k)
            g_GameAreas.g_GeomScroll->light_colour[k] = uint8_t(*op[1 + k]);
        return 1;
    case 2800:
        g_GameAreas.Battle_DrawActiveStatus();
        return 1;
    case 2801:
        g_GameAreas.Battle_SetWindowBoundsByMode(uint8_t(*op[1]));
        return 1;
    // An unknown sub-command is skipped, whereas an unbound opcode ends the program.
    default:
        return 1;
    }
}
