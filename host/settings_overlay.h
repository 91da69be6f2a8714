// The settings and pause overlay: its state, its rows and actions, its input,
// its modal loop and the prompts that share its state record.
#pragma once

#include <SDL3/SDL.h>

struct DiscImage;

/// The one record shared by the settings panel, the movie-skip prompt and the
/// screenshot dialog.
struct SettingsOverlayState {
    int open;            // an overlay is shown; the modal loops run until it is 0
    int page;            // 0..4
    int row;             // panel row; prompt Yes 0 / No 1; dialog row 0..4
    int scroll;          // first binding row shown on the Controls page, 0..14
    int stick_x_latch;   // -1, 0, 1
    int stick_y_latch;   // -1, 0, 1
    int device;          // Controls view: 0 keyboard, 1 controller
    int capturing;       // the selected binding row waits for a key or button
    int quit;            // the user asked to end the game
    int repaint;         // something visible changed; cleared after an upload
    const char *message; // status line shown instead of the row's help, or null
    int prompt_active;
    int prompt_result; // 1 skip the cutscene
    int dialog_active;
    int dialog_result; // 1 save
    int issue_tag;     // 0..6
    int keyboard_open;
    int key_row;    // 0..3
    int key_column; // 0..9
    char note[128];
    char background_info[128];
};

enum { SETTINGS_PAGE_COUNT = 5 };

/// The overlay's record. Game thread.
extern SettingsOverlayState g_SettingsOverlay;
/// Requests left for the modal loop: open the mods panel, run the setup again
/// (never cleared during the run); the start-up flag changes "Resume game"'s help.
extern unsigned char host_open_mods_panel;
extern unsigned char host_rerun_setup;
extern unsigned char host_settings_startup;
/// Start-up sets it when the settings should open once the game window exists.
extern int host_setup_pending;
/// The two image records of start-up (null until registered).
extern DiscImage *host_disc_images;
/// The running program's path (empty when unknown); "Run again" starts it.
extern char host_executable[4096];
/// The speed factor last given to Lumo (1..4).
extern int host_speed;
/// Opens the mods panel after the overlay closed: 1 shown, 0 not. Replaceable by tests.
extern int (*host_mod_panel_open)(void);

/// Selectable rows of page `page` (content rows plus the two fixed rows).
int Host_SettingsRowCount(int page);
/// Content rows of page `page` (10, 24, 1, 3, 4; 2 above 4).
int Host_SettingsContentRows(int page);

/// Turns a gesture on the selected row of `state` into a change: delta -1 or
/// +1, activate for Enter/South/click. `window` (may be null) is handed to
/// Host_ApplyOptions.
void Host_ApplySettingsAction(SettingsOverlayState *state, int delta, int activate,
                              SDL_Window *window);
/// Asks for the image of disc `disc` (1 or 2): 1 when the slot holds a
/// validated image afterwards, 0 otherwise. `required`: the game cannot go on.
int Host_AddImage(int disc, int required);
/// Clears the fast-forward input state and gives Lumo speed 1 when needed.
void Host_ForceSpeedOne(void);

/// Routes one event to the open overlay (panel, prompt or dialog).
void Host_ProcessSettingsEvent(const SDL_Event *event, SDL_Window *window, SDL_Window *fallback);
void Host_ProcessSettingsPointer(int click, SDL_Window *window, SDL_Window *fallback, float x,
                                 float y);
void Host_EnsureControlsRowVisible(void);
void Host_ClearSpeedBinding(void);
void Host_ScreenshotAppendText(const char *text);
void Host_ApplyScreenshotRowAction(int delta, int activate);
void Host_ScreenshotOskActivate(void);
void Host_ProcessScreenshotPointer(int click, SDL_Window *window, SDL_Window *fallback, float x,
                                   float y);

/// The event filter installed into Lumo's poll: true consumes the event.
bool Host_SettingsEvent(const SDL_Event *event);
/// The modal settings overlay; `window` is the game window or null.
void Host_Settings(SDL_Window *window);
/// One modal overlay's surface and pause: over the game through the GPU
/// presenter, or in a fallback window of its own with an SDL renderer.
struct HostOverlaySession {
    SDL_Window *window;    // the game window or null
    SDL_GPUDevice *device; // null in fallback mode
    SDL_Window *fallback;
    SDL_Renderer *renderer;
    SDL_Texture *texture;
    int texture_width, texture_height;
    int audio_was_paused;
};
/// Chooses the surface (making the fallback window `title`, width x height,
/// when there is no GPU presenter), then pauses the clock and audio and
/// forces speed 1. False, with nothing paused, when no surface can be made.
bool Host_OverlaySessionBegin(HostOverlaySession *session, SDL_Window *window, const char *title,
                              int width, int height);
/// One pass of the modal loop: a presented frame over the game, or a painted
/// fallback window and at most one event (waiting up to 20 ms).
void Host_OverlaySessionStep(HostOverlaySession *session);
/// Destroys the fallback window, resets the keyboard, resumes the clock and
/// audio (unless audio was paused before).
void Host_OverlaySessionEnd(HostOverlaySession *session);
/// Queues an SDL quit event.
void Host_PushQuit(void);
/// Paints the current overlay into the surface and shows it in `window` (a
/// fallback window) through `renderer`; the slots keep the texture between frames.
void Host_OverlayRenderFallback(SDL_Renderer *renderer, SDL_Window *window, SDL_Texture **texture,
                                int *texture_width, int *texture_height);
/// The overlay's modal movie-skip prompt: 1 skip, 0 keep playing, -1 when the
/// overlay cannot show it (no game window or no GPU presenter).
int Host_OverlayShowSkipPrompt(void);
/// Forgets the filter's latches (tests and a new run).
void Host_ResetInputLatches(void);
