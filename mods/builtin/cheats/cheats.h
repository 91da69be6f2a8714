// The cheats mod's toggles and helpers, for its tests. Game thread only.
#pragma once

#include <stdint.h>

/// The "God mode" and "Infinite ammo and VQ" toggles.
extern int g_vq_god_mode;
extern int g_vq_infinite_ammo;
/// Forgets the counters infinite ammo holds.
void vq_cheats_forget_ammo(void);
/// The powers "Learn all VQ powers" adds: bit n for each power the unlock
/// table teaches at a level 1 to 99; every power when it teaches none.
uint32_t vq_powers_mask(void);
