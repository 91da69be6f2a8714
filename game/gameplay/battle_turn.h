// Active-time gauges and turn flow: the player's gauge step, the poison tick
// and the combat filter that mods may use to change HP losses.
#pragma once

#include <cstdint>

struct CombatRecord;

/// Frames left of the contact-hit marker (status 0x1000000). Game thread.
extern uint8_t g_EzuStatusEffectTimer;

/// The poison tick, every battle frame while the player is poisoned.
void Battle_SubActionStep(void);
/// Passes an HP loss of `amount` through hook 47 with `kind` when hp and
/// amount are both at least 1; returns the possibly changed amount.
int32_t Vq_FilterCombatHpLoss(CombatRecord *record, int32_t hp, int32_t amount, int32_t kind);
