// The keys mods read from the keyboard (the quick-save keys), and the
// automation harness's stand-in for them in runs without a keyboard.
// Game thread only.
#pragma once

enum { VQ_KEY_F10, VQ_KEY_F11, VQ_KEY_F12, VQ_KEY_COUNT };

/// 1 while the key (VQ_KEY_*) is down: held by the harness for its current
/// advance, or down on the keyboard; 0 otherwise and for other values.
int vq_key_down(int key);
/// The harness's `key NAME`: holds the named key ("F10", "F11", "F12") until
/// vq_key_release_all. 0, or -1 for a name that is not one of them.
int vq_key_hold(const char *name);
/// Lets go of every key the harness holds.
void vq_key_release_all(void);
