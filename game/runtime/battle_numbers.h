// The battle's numbers the runtime shares with the battle above it: the mode
// states, the counts of reward slots and targets, and the layout of what the
// battle and its reward list report to the diagnostics through the bound table.
#pragma once

#include <cstdint>

/// The battle mode states.
enum BattleModeState : int32_t {
    BATTLE_ACTIVE_TIME = 0,
    BATTLE_COMMAND = 1,
    BATTLE_VICTORY = 2,
    BATTLE_PLAYER_DOWN = 3,
    BATTLE_ESCAPE = 4,
    BATTLE_SCRIPT_END = 5,
    BATTLE_ENEMY_PHASE = 6,
    BATTLE_ENEMY_ACTION = 7,
    BATTLE_END_ENEMY_TURN = 8,
    BATTLE_ENDED_REWARDS = 9,
    BATTLE_ENDED_ESCAPE = 10,
    BATTLE_ENDED_SCRIPT = 11,
    BATTLE_ENDED_ENEMY_TURN = 12,
    BATTLE_GAME_OVER = -1,
    BATTLE_MODE_STATES = 13, // 0 to 12
};

enum {
    BATTLE_REWARD_SLOTS = 10,
    BATTLE_TARGETS = 7,
};

/// The battle's state for the diagnostics (Battle_DescribeState).
enum { BATTLE_DESCRIBE_VALUES = 5 + 2 * BATTLE_REWARD_SLOTS };

/// The command menu's state for the diagnostics, in this order: item state,
/// target cycle mode, target index, turn slot, remaining shots, queue count,
/// 1 with the weapon range next (0 and 0 without one), in battle the number
/// of listed targets (else 0), then per listed target: 1 while its actor is
/// still live (else 0 and zeros), type, sub, distance, bearing and the aim
/// point's x, y, z.
enum {
    BATTLE_CONTROL_HEAD = 9,
    BATTLE_CONTROL_TARGET = 8,
    BATTLE_CONTROL_VALUES = BATTLE_CONTROL_HEAD + BATTLE_TARGETS * BATTLE_CONTROL_TARGET,
};

/// The reward list for the diagnostics (Menu_DescribeRewardList): values per
/// slot and the words of all ten slots.
enum { MENU_REWARD_DESCRIBE_VALUES = 5, MENU_REWARD_DESCRIBE_WORDS = 5 * 10 };
