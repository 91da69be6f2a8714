// Skins on the player: whether a skin's files are there, and the hooks that
// put a loaded skin on the player and take it off. Game thread only.
#pragma once

/// 1 when the skin's model.bin exists (a failed load reports 0 from then on).
int vq_skin_available(const char *key);
/// The "Instant swap (experimental)" toggle: 1 swaps skins in place.
int vq_skin_instant(void);
/// The skin hooks and the instant swap toggle row.
void vq_skin_register(const char *mod);
