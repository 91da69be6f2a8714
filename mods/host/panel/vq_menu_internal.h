// What the settings-row modules share. Not for mods.
#pragma once

#include <stddef.h>

#include "mods/host/panel/vq_menu.h"

/// The saved value of key (the first entry with it) in *out; 1 when found.
int vq_menu_saved_lookup(const char *key, int *out);
/// The key of a row in vq_mods.ini: its path, '/', its label (cut to 191).
void vq_menu_row_key(const VqSettingsRow *row, char *buf, size_t size);
/// Forgets every saved entry (the host reads the file once a run; tests and
/// the fuzz target read it again).
void vq_menu_forget_saved(void);
/// The options a toggle or choice row steps through (a dynamic choice
/// refreshed first); 0 for the other kinds.
int vq_menu_row_option_count(VqSettingsRow *row);
