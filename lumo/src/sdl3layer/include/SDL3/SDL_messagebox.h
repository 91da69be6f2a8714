#pragma once

#include <SDL3/SDL_stdinc.h>

// Both libraries name their window struct SDL_Window, so a window pointer
// passes through the layer unchanged.
struct SDL_Window;

// Message box kinds (the same bits in both libraries).
typedef Uint32 SDL3L_MessageBoxFlags;
#define SDL3L_MESSAGEBOX_ERROR 0x00000010u
#define SDL3L_MESSAGEBOX_WARNING 0x00000020u
#define SDL3L_MESSAGEBOX_INFORMATION 0x00000040u
#define SDL3L_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT 0x00000080u
#define SDL3L_MESSAGEBOX_BUTTONS_RIGHT_TO_LEFT 0x00000100u

typedef Uint32 SDL3L_MessageBoxButtonFlags;
#define SDL3L_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT 0x00000001u
#define SDL3L_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT 0x00000002u

typedef struct SDL3L_MessageBoxButtonData {
    SDL3L_MessageBoxButtonFlags flags;
    int buttonID;
    const char *text;
} SDL3L_MessageBoxButtonData;

typedef struct SDL3L_MessageBoxColor {
    Uint8 r, g, b;
} SDL3L_MessageBoxColor;

enum { SDL3L_MESSAGEBOX_COLOR_COUNT = 5 };

typedef struct SDL3L_MessageBoxColorScheme {
    SDL3L_MessageBoxColor colors[SDL3L_MESSAGEBOX_COLOR_COUNT];
} SDL3L_MessageBoxColorScheme;

typedef struct SDL3L_MessageBoxData {
    SDL3L_MessageBoxFlags flags;
    struct SDL_Window *window;
    const char *title;
    const char *message;
    int numbuttons;
    const SDL3L_MessageBoxButtonData *buttons;
    const SDL3L_MessageBoxColorScheme *colorScheme; // null: the system's colours
} SDL3L_MessageBoxData;

/// Shows a modal message with one OK button (parented to `window` when not null)
/// and waits for it; false when it cannot be shown (see SDL_GetError).
SDL3L_EXTERN_C bool SDL3L_ShowSimpleMessageBox(SDL3L_MessageBoxFlags flags, const char *title,
                                               const char *message, struct SDL_Window *window);
/// Shows a modal message with the given buttons and waits for one; `buttonid`
/// receives its buttonID, or -1 when the box was closed without one. False
/// when it cannot be shown (see SDL_GetError).
SDL3L_EXTERN_C bool SDL3L_ShowMessageBox(const SDL3L_MessageBoxData *messageboxdata, int *buttonid);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_MessageBoxFlags SDL_MessageBoxFlags;
#define SDL_MESSAGEBOX_ERROR SDL3L_MESSAGEBOX_ERROR
#define SDL_MESSAGEBOX_WARNING SDL3L_MESSAGEBOX_WARNING
#define SDL_MESSAGEBOX_INFORMATION SDL3L_MESSAGEBOX_INFORMATION
#define SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT SDL3L_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT
#define SDL_MESSAGEBOX_BUTTONS_RIGHT_TO_LEFT SDL3L_MESSAGEBOX_BUTTONS_RIGHT_TO_LEFT
typedef SDL3L_MessageBoxButtonFlags SDL_MessageBoxButtonFlags;
#define SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT SDL3L_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT
#define SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT SDL3L_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT
#define SDL_MESSAGEBOX_COLOR_COUNT SDL3L_MESSAGEBOX_COLOR_COUNT
typedef SDL3L_MessageBoxButtonData SDL_MessageBoxButtonData;
typedef SDL3L_MessageBoxColor SDL_MessageBoxColor;
typedef SDL3L_MessageBoxColorScheme SDL_MessageBoxColorScheme;
typedef SDL3L_MessageBoxData SDL_MessageBoxData;
#define SDL_ShowSimpleMessageBox SDL3L_ShowSimpleMessageBox
#define SDL_ShowMessageBox SDL3L_ShowMessageBox
#endif
