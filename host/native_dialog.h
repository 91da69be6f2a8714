// The game's native dialogs (message boxes, file choosers). They wait for an
// answer inside the windowing library, where nothing reads the quit it queues
// for SIGINT and SIGTERM: while one is up, those signals end the program.
#pragma once

#include <SDL3/SDL.h>

/// From here to the matching Host_DialogSignalsEnd, SIGINT and SIGTERM end
/// the process at once (killed by that signal), after deleting the files a
/// normal exit deletes. Nests; game thread.
void Host_DialogSignalsBegin(void);
/// Puts back the handlers the outermost Begin replaced.
void Host_DialogSignalsEnd(void);
/// SDL_ShowMessageBox with the signals above.
bool Host_ShowMessageBox(const SDL_MessageBoxData *box, int *pressed);
/// SDL_ShowSimpleMessageBox with the signals above.
bool Host_ShowSimpleMessageBox(SDL_MessageBoxFlags flags, const char *title, const char *message,
                               SDL_Window *window);
