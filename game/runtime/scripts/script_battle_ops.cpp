// Script opcodes of battles: the stepped battle start, the battle mode state
// byte and the actors' combat slots and animation-trigger tables.
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/pm_runner.h"
#include "game/runtime/scripts/script_interp.h"
#include "game/runtime/scripts/script_ops.h"
#include "game/sound/sound_load.h"

#include <cstdio>

namespace
{

// Steps of the battle start; the letters are the state byte's values.
enum : uint8_t {
    kIdle = 0,
    kCapture = '7',
    kSound = '8',
    kTextures = '9',
    kStart = ':',
    kRunning = ';',
};
// The game state's reload bits (story-day and room reloads): the start waits
// for both to clear. The battle itself runs on after the command completes,
// so the fight's script goes on to enable active time.
constexpr uint8_t kTransition = 0x3;

int32_t SetMode(int32_t state)
{
    *g_GameAreas.g_BattleModeState = state;
    return 1;
}

// One step of a loader (1 busy, 0 done, negative failed): its failure, a
// retry while busy, else 1 to go on.
int32_t LoadStep(int rc, int count)
{
    if (rc < 0) return rc;
    return rc == 1 ? Script_Retry(count) : 1;
}

int32_t Word(const uint32_t *w)
{
    return int32_t(*w);
}

} // namespace

int32_t Boot_MemCardStepInit(uint32_t **op, int count)
{
    GameState &g = g_GameState;
    uint8_t &state = g.loader_states[LOADER_BATTLE_START];
    switch (state) {
    case kIdle:
        if (!(g.story_day_flags & kTransition)) state = kCapture;
        g.flags |= GAME_FLAG_BATTLE_START;
        return Script_Retry(count);
    case kCapture:
        if (!(g.flags & GAME_FLAG_SCRIPT_SOUND)) g_GameAreas.MemCard_InitSlotState(1);
        state = kSound;
        [[fallthrough]];
    case kSound: {
        const int32_t step = LoadStep(CdRom_StepReadState(1), count);
        if (step != 1) return step;
        if (!(g.flags & GAME_FLAG_SCRIPT_SOUND)) g_GameAreas.Menu_SaveBgStartFadeOut();
        state = kTextures;
        [[fallthrough]];
    }
    case kTextures: {
        const int32_t step = LoadStep(Asset_LoadTimTextures(1), count);
        if (step != 1) return step;
        state = kStart;
        [[fallthrough]];
    }
    case kStart:
        g_GameStateBlock |= STATE_BATTLE;
        g_GameAreas.Battle_StartEncounter(int(*op[0] & 0xFF));
        state = kRunning;
        return Script_Retry(count);
    case kRunning:
        if (g.story_day_flags & kTransition) return Script_Retry(count);
        state = kIdle;
        g.flags &= ~uint32_t(GAME_FLAG_BATTLE_START);
        return 1;
    default:
        std::fprintf(stderr, "Boot_MemCardStepInit: battle start state %u is not a step\n", state);
        return -1;
    }
}

int32_t Script_RunEntityCommand(uint32_t **op, int count)
{
    const int8_t fired = int8_t(g_GameAreas.Entity_TriggerAnimEvent(g_CurrentEntity, Word(op[0])));
    *op[1] = uint32_t(int32_t(fired));
    return fired ? 1 : Script_Retry(count);
}

int32_t Script_InitEntityMoveState(uint32_t **, int)
{
    g_GameAreas.Entity_AllocSlot(g_CurrentEntity);
    return 1;
}

int32_t Script_SetEntityAnim12Args(uint32_t **op, int)
{
    const auto joined = [](const uint32_t *low, const uint32_t *high) {
        return uint64_t(*high) << 32 | *low;
    };
    g_GameAreas.Script_SetObjAnimEntry12(g_CurrentEntity, Word(op[0]), Word(op[1]), Word(op[2]),
                                         Word(op[3]), Word(op[4]), Word(op[5]), Word(op[6]),
                                         joined(op[7], op[8]), joined(op[9], op[10]));
    return 1;
}

int32_t Script_SetEntityAnim5Args(uint32_t **op, int)
{
    g_GameAreas.Script_SetObjAnimEntry5(g_CurrentEntity, Word(op[0]), Word(op[1]), Word(op[2]),
                                        Word(op[3]), Word(op[4]));
    return 1;
}

int32_t Script_SetBattleEntryCoords(uint32_t **op, int)
{
    g_GameAreas.Battle_SetEntryCoords(g_CurrentEntity, Word(op[0]), Word(op[1]), Word(op[2]));
    return 1;
}

int32_t Menu_SetModeState6(uint32_t **, int)
{
    return SetMode(6);
}

int32_t Menu_SetModeState5(uint32_t **, int)
{
    return SetMode(5);
}

int32_t Menu_ClearModeState(uint32_t **, int)
{
    return SetMode(0);
}

int32_t Menu_SetModeState8(uint32_t **, int)
{
    return SetMode(8);
}

int32_t Menu_GetModeState(uint32_t **op, int)
{
    *op[0] = uint32_t(*g_GameAreas.g_BattleModeState);
    return 1;
}

int32_t Script_SignalSceneExit(uint32_t **, int)
{
    g_GameAreas.Script_SignalExit();
    return 1;
}
