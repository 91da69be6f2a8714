// The quick-save mod's state and steps, for its tests. Game thread only.
#pragma once

#include <stddef.h>

/// The "Slot" row (0..9), the "Hotkeys" toggle and the pending request
/// (0 none, 1 save, 2 load).
extern int g_vq_quick_slot;
extern int g_vq_quick_hotkeys;
extern int g_vq_quick_request;

/// The slot's checkpoint file (legacy 0) or older card image (legacy 1) in
/// the mod data folder: 0, or -1 when the path does not fit.
int vq_quick_path(char *buf, size_t size, int slot, int legacy);
/// 1 checkpoint, 2 older card image only, 0 none, 3 a file there that
/// cannot be read (never saved over).
int vq_quick_slot_state(int slot);
/// Reads F10, F11 and F12: a press sets the request or picks the next slot.
void vq_quick_keys(void);
/// Loads the slot: 1 loaded, 0 refused (one toast says why).
int vq_quick_load(int slot, int from_title);
