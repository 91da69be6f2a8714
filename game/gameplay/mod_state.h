// Hands the mod host the game's state words that its game-state API and
// its services read.
#pragma once

/// Binds the scene token, script variables, the player, base items and the inventory's selection
/// state to the mod host; main calls it once before vq_mod_bind_native. 1 bound, 0 refused.
int ModState_BindModHost(void);
