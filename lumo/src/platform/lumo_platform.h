// The platform calls the host front end makes: binding the platform into the
// core, the game window, fullscreen, and the keyboard and gamepad bindings of
// the sixteen pad buttons. Game thread.
#pragma once

struct SDL_Window;

/// Binds this platform into Lumo's core (renderer, display, vblank, audio
/// lock, pads). A program's first Lumo call: the core fails every call that
/// needs the platform until it is made. Game thread.
void Lumo_PlatformBind(void);

/// Starts the platform (window, renderer) unless a start was tried already:
/// 1 when it runs, 0 when it cannot start. A failed start is not retried.
/// Game thread.
int Lumo_PlatformStart(void);
/// Why the platform could not start, as one sentence; "" when it started or
/// no start was tried. Game thread.
const char *Lumo_PlatformStartError(void);

/// 1 once a quit was requested (a quit signal, the window's quit event),
/// else 0. Any thread.
int Lumo_QuitRequested(void);
/// Asks the program to quit: the next event poll or automation vblank ends
/// it with status 0 through the normal exit. Any thread; safe in a signal
/// handler.
void Lumo_RequestQuit(void);
/// Makes SIGINT and SIGTERM request a quit instead of killing the process,
/// for runs without a window (a windowed run hears of them through SDL's
/// quit event). A blocking read then returns EINTR, so a waiter can look at
/// the request. 0, or -1 when a handler cannot be installed. Game thread.
int Lumo_CatchQuitSignals(void);

/// The game window; null before the start or without a window.
SDL_Window *Lumo_GetWindow_SDL3(void);
/// Without a window: 1 when `on` is 0, else 0. With a window: 1 when the
/// window ends up in the requested state.
int Lumo_SetFullscreen_SDL3(int on);

/// Binding index order: L2, R2, L1, R1, Triangle, Circle, Cross, Square,
/// Select, L3, R3, Start, Up, Right, Down, Left.
enum { LUMO_PAD_BINDINGS = 16 };
/// The SDL scancode bound to pad button `index`; -1 for an index outside 0..15.
int Lumo_GetKeyboardBinding_SDL3(int index);
/// -1 (binding kept) for an index outside 0..15, a scancode outside 1..511 or
/// Escape (41); else stores it and returns 0.
int Lumo_SetKeyboardBinding_SDL3(int index, int scancode);
/// The gamepad control of pad button `index` (SDL gamepad button 0..25, 26 left
/// trigger, 27 right trigger); -1 for an index outside 0..15.
int Lumo_GetGamepadBinding_SDL3(int index);
/// -1 (binding kept) for an index outside 0..15 or a control outside 0..27;
/// else stores it and returns 0.
int Lumo_SetGamepadBinding_SDL3(int index, int control);
