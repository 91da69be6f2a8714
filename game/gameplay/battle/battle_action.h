// Action resolution: how queued commands are played.
#pragma once

#include <cstdint>

struct BattleActionEntry;

enum { BATTLE_SPELLS = 20, BATTLE_EZU_STRIKES = 7 };

/// The sound entry of each spell type.
extern const uint16_t g_BattleActionSoundIds[BATTLE_SPELLS];
/// The effect program each spell type starts on its target.
extern const uint8_t g_BattleActionEffectIds[BATTLE_SPELLS];
/// The effect programs of strikes 2 to 6 of the transformation attack.
extern const uint8_t g_EzuStrikeEffectIds[5];
/// Shot timing loaded from the weapon when a turn starts: [0] frames the
/// aim is held after a command's last round, [1] countdown to the next
/// round, [2] frames added before each further entry, [3] frames added when
/// the next entry has another target. Game thread.
extern uint8_t g_BattleActionAnimModes[4];
/// Frames since the pending round was fired. Game thread.
extern uint8_t g_BattleHitTimer;
/// Hit result and hit kind of the last hit test. Game thread.
extern uint8_t g_EvasionOutcome[2];
/// The transformation attack's countdown and strike count. Game thread.
extern int16_t g_EzuActionTimer;
extern uint8_t g_EzuAttackStep;
/// The player's position saved when the transformation attack starts.
extern int32_t g_EzuSavedPos[3];
/// The player's rotation words saved with it. Game thread.
extern int16_t g_EzuSavedRotation[3];
/// Set to 1 when the transformation attack's flash must stop; the flash
/// effect clears it when it starts. Game thread.
extern uint8_t g_BattleCrossFlashStop;

/// The aim and fire step of a shot entry: 1 when the entry is finished.
int Battle_StepCharacterAction(BattleActionEntry *entry);
/// Fires one round (or swings the melee weapon).
void Battle_FinalizeAttackResult(void);
/// One step of the transformation attack: 1 when it is over.
int Battle_StepEzuAction(void);
