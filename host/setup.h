// The first-start setup window: storage, disc images and first settings.
#pragma once

#include "host/overlay_paint.h"

#include <SDL3/SDL.h>

/// The setup window's state: one record, cleared at the start of each setup.
struct WelcomeState {
    int page;            // 0 storage page, 1 disc page
    int selected;        // selected row of the page
    int first_start;     // no preferences file existed
    int storage_fixed;   // VQ_CONFIG_HOME names a place that is not portable storage
    int portable_chosen; // 1 portable, 0 per-user
    int portable_now;    // the current config home is portable storage
    char disc_path[2][4096];
    int disc_status[2]; // 0 not set, 1 that disc, -1 not that disc
    int done;           // continue to the settings
    int quit;           // the user left the setup
    int redraw;
    int stick;           // last left-stick direction that moved the selection
    const char *message; // shown instead of the row's first hint line, or null
};

/// The setup of this run. Game thread.
extern WelcomeState g_Welcome;

/// Runs the setup window: 1 continue start-up with the storage and discs
/// chosen, 0 quit by the user, -1 no window could be made (said on stderr;
/// start-up goes on without the setup's answers). Switches the storage when
/// another kind was chosen. Game thread, before the game window exists.
int Host_RunSetupWindow(int first_start);
/// Clears g_Welcome and fills it for a new setup from the environment, the
/// program folder `base` (may be null) and the saved disc paths.
void Welcome_Open(int first_start, const char *base);
/// Acts on the selected row.
void Welcome_Accept(void);
/// Handles one event of the setup window (`window` may be null).
void Welcome_HandleEvent(const SDL_Event *event, SDL_Window *window);
/// Scale and place of the panel of the current page in a w x h pixel window.
void Welcome_Layout(int w, int h, OverlayLayout *layout);
/// Paints the current page into the overlay surface at scale s (sized by the caller).
void Welcome_Paint(float s);
/// Copies the user files from the current storage to the one chosen in
/// g_Welcome.portable_chosen; `base` is the program folder with its separator.
/// 0 switched; -1 nothing switched (the current storage stays in use and
/// VQ_CONFIG_HOME is unchanged; the reason is on stderr).
int Welcome_SwitchStorage(const char *base);
/// After the user continued: switches the storage when another kind was
/// chosen. 1 finished; 0 the switch failed and the storage page shows why.
int Welcome_Finish(const char *base);
/// Puts the valid disc paths chosen in the setup into the preferences record:
/// relative to `base` under portable storage, else absolute.
void Welcome_StoreDiscPaths(const char *base);

/// The dialog that picks both disc images into paths[0] and paths[1]: 1
/// chosen, 0 cancelled, -1 error.
int Host_ChooseDiscs(const char **paths);
/// The dialog that picks one image for disc `disc` into `out` (4096 bytes):
/// 1 chosen, 0 cancelled, -1 error.
int Host_SelectImage(int disc, char *out);
/// The file dialog's callback: `state` is a HostDialogState.
void Host_DiscChosen(void *state, const char *const *files, int filter);

/// What a disc dialog hands back: up to two paths and whether it is done.
struct HostDialogState {
    int done;   // set atomically by the callback
    int result; // 1 chosen, 0 cancelled, -1 error
    int count;
    char paths[2][4096];
};
