// One battle frame in active time with seven enemies and a full queue of
// shots being played: the gauges, the shot on the player's animation with
// its hit resolved at the hit frame, every enemy's update and the HUD. The queue is
// refilled whenever it has played out, so every iteration plays an entry.
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_action.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/sound/orvo_queue.h"
#include "host/game_areas.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

constexpr int kEnemies = 7;
constexpr int kActions = 24;

uint8_t s_animation[8] = {0, 0, 4};

void FillQueue(FieldActor *enemies)
{
    for (int i = 0; i < BATTLE_ACTION_QUEUE; ++i)
        g_BattleActionQueue[i] = {&enemies[i % kEnemies], BATTLE_CODE_SHOT, int16_t(i / 15), {}};
    g_BattleActionQueueCount = BATTLE_ACTION_QUEUE;
    g_BattleActionIndex = 0;
    g_SavedBattleStateTail.rounds = 999 | 999u << 10;
}

// One battle frame and the actor pass's animation step: the rounds fired.
int Frame(FieldActor *enemies)
{
    if (g_BattleActionQueueCount == 0 || g_BattleModeState != BATTLE_ACTIVE_TIME) {
        g_BattleModeState = BATTLE_ACTIVE_TIME;
        g_EzuBattleState.status &= ~uint32_t(STATUS_HALT);
        FillQueue(enemies);
    }
    const uint32_t rounds = g_SavedBattleStateTail.rounds & 0x3FF;
    Battle_Update();
    for (int i = 0; i < 1 + kEnemies; ++i)
        Entity_AdvanceAnim(&g_EntityPool[i]);
    g_OrvoMessageQueueCount = 0;
    return int(rounds - (g_SavedBattleStateTail.rounds & 0x3FF));
}

void BM_BattleFrameSevenEnemiesFullQueue(benchmark::State &state)
{
    if (Host_BindGameAreas() != 0) state.SkipWithError("no game areas");
    for (int a = 0; a < kActions; ++a) {
        g_GameState.room_block_ptrs[ACTION_TABLE_SLOT + a] = s_animation;
        g_GameState.room_block_ptrs[ACTION_TABLE_SLOT + ACTIONS_PER_TYPE * 3 + a] = s_animation;
    }
    Save_InitSystem();
    Save_ResetGlobalFlags();
    for (int i = 0; i < 1 + kEnemies; ++i)
        g_EntityPool[i] = FieldActor{};
    FieldActor *player = &g_EntityPool[0];
    player->combat_record = &g_EzuBattleState;
    player->frame_step = 0x10000;
    g_EzuBattleState.weapon_block = &g_SavedBattleStateTail;
    g_EzuBattleState.armour_block = &g_BattleEquipStateBlock;
    g_EzuBattleState.hp = g_EzuBattleState.max_hp = 500;
    g_EzuBattleState.energy = g_EzuBattleState.energy_max = 100 << 16;
    g_SavedBattleStateTail.kind = 1;
    g_SavedBattleStateTail.range = 1000;
    g_SavedBattleStateTail.effects = 0x11;
    g_SavedBattleStateTail.anim_value4 = 2;
    const uint8_t modes[4] = {0, 2, 1, 1};
    std::memcpy(g_SavedBattleStateTail.anim_values, modes, 4);
    g_PlayerEntity = player;
    g_FieldActorListHead = player;
    FieldActor *enemies = &g_EntityPool[1];
    FieldActor *last = player;
    std::memset(g_BattleEnemySlots, 0, sizeof g_BattleEnemySlots);
    g_BattleLiveEnemyCount = 0;
    for (int i = 0; i < kEnemies; ++i) {
        FieldActor *e = &enemies[i];
        e->type = 3;
        e->sub = uint8_t(i + 1);
        Entity_AllocSlot(e);
        if (!e->combat_record) state.SkipWithError("no enemy slot");
        auto *r = static_cast<EnemyCombatRecord *>(e->combat_record);
        r->hp = r->max_hp = 30000;
        e->render.top_point[0] = int16_t(100 * (i - 3));
        e->render.top_point[2] = int16_t(300 + 40 * i);
        last->next = e;
        last = e;
    }
    g_GameStateBlock |= STATE_BATTLE;
    Battle_StartEncounter(0);
    Script_SignalExit();
    std::memcpy(g_BattleActionAnimModes, modes, 4);
    FillQueue(enemies);
    g_EzuBattleState.status |= STATUS_COMMAND_GIVEN;
    int64_t fired = 0;
    // The first round leaves the weapon a few frames in: a frame that never
    // plays anything would measure nothing.
    for (int f = 0; f < 200 && fired == 0; ++f)
        fired += Frame(enemies);
    if (fired == 0) state.SkipWithError("no round was fired");
    for (auto _ : state)
        fired += Frame(enemies);
    state.counters["rounds"] = double(fired);
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
}
BENCHMARK(BM_BattleFrameSevenEnemiesFullQueue);

} // namespace

BENCHMARK_MAIN();
