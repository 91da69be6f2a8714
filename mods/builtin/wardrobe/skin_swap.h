// Skins on the player: whether a skin's files are there, and the hooks that
// put a loaded skin on the player and take it off. Game thread only.
#pragma once

typedef struct VqSkin VqSkin;

/// 1 when the skin's model.bin exists (a failed load reports 0 from then on).
int vq_skin_available(const char *key);
/// The "Instant swap (experimental)" toggle: 1 swaps skins in place.
int vq_skin_instant(void);
/// The skin hooks and the instant swap toggle row.
void vq_skin_register(const char *mod);

/// Puts s's textures (NULL: the copy of the game's, when it is of the loaded
/// bank) into VRAM without a model load: 1 when the wanted textures are in.
int vq_textures(VqSkin *s);
/// Installs s's model, its rows and the day's rows in the player's row table
/// and writes its gun part; NULL puts the game's model, rows and gun part back.
void vq_keep(VqSkin *s);
/// Installs or removes the room rows a worn bank costume's rooms.bin brings.
void vq_keep_rooms(void);
/// Puts back every saved game row whose slot shows a skin's row.
void vq_restore_rows(void);
/// Replaces the room rows (24 to 47) that s's rooms.bin has copies of.
void vq_room_rows(VqSkin *s);
/// Moves the player's running row onto s's copy of it, so a change shows at once.
void vq_running_row(VqSkin *s);
/// Forgets the swap's state and the copy of the game's textures (tests).
void vq_skin_swap_reset(void);
