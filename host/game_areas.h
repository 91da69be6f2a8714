// The program's binding of the game areas to the runtime.
#pragma once

/// Binds the runtime's table of the game areas to the renderer, gameplay,
/// title and effects entry points: 0, or -1. Game thread, once, before the
/// runtime boots; tests that boot the runtime call it too.
int Host_BindGameAreas(void);
