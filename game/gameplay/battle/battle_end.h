// The sequences that end a battle and the enemy phases scripts order: one
// frame of each, run by the battle frame in its mode state.
#pragma once

/// State 2: victory and rewards.
void Battle_StepLevelUp(void);
/// State 3 with a revive at hand: 1 once the revive is finished.
int Battle_StepVictory(void);
/// State 3 without one: game over.
void Battle_StepPostBattle(void);
/// State 4: escape.
void Battle_StepEscapeOrDeath(void);
/// State 5: script-ordered end without rewards.
void Battle_StepEntityDeath(void);
/// State 6: enemy phase ordered by a script.
void Battle_PhaseInitEnemyTurn(void);
/// State 7: enemy action phase.
void Battle_PhaseHitReaction(void);
/// State 8: script-ordered end of the enemy turn.
void Battle_PhaseEndTurn(void);
/// The fight is won: the victory sequence starts (the argument is ignored).
void Battle_StartDeathAnim(int unused);
