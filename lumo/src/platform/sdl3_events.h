// The host's events: window, keys and pads, drained once per presented frame.
// Game thread only.
#pragma once

/// Drains the window, key and pad events once.
void PollEvents(void);
