// The native file dialogs that pick disc images: one disc, or both at once.
#include "host/host_options.h"
#include "host/native_dialog.h"
#include "host/setup.h"

#include "platform/lumo_platform.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>

namespace
{

// Shows the dialog and pumps events every 10 ms until the callback is done.
int RunDialog(HostDialogState *state, SDL_Window *parent, const SDL_DialogFileFilter *filter,
              bool many)
{
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) return -1;
    *state = {};
    Host_DialogSignalsBegin();
    SDL_ShowOpenFileDialog(Host_DiscChosen, state, parent, filter, 1, nullptr, many);
    // The acquire load pairs with the release store at the end of Host_DiscChosen. SDL may run
    // that callback on another thread, so result, count and paths may only be read once done is
    // seen as 1.
    while (!__atomic_load_n(&state->done, __ATOMIC_ACQUIRE)) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    Host_DialogSignalsEnd();
    return state->result;
}

} // namespace

// Starts from -1, so a null list, three or more files or an overlong path all end as an error. An
// empty list means cancelled.
void Host_DiscChosen(void *userdata, const char *const *files, int)
{
    HostDialogState *state = static_cast<HostDialogState *>(userdata);
    state->result = -1;
    if (!files) {
        // error
    } else if (!files[0]) {
        state->result = 0;
    } else if (!files[1] || !files[2]) {
        state->result = 1;
        for (int i = 0; i < 2 && files[i]; ++i) {
            // A path of 4095 characters still fits with its terminator; one of 4096 turns the
            // whole choice into an error.
            if (std::strlen(files[i]) >= sizeof state->paths[i]) {
                state->result = -1;
                break;
            }
            std::strcpy(state->paths[i], files[i]);
            state->count = i + 1;
        }
    }
    // Must stay the last write: RunDialog returns the record as soon as it sees this.
    __atomic_store_n(&state->done, 1, __ATOMIC_RELEASE);
}

int Host_SelectImage(int disc, char *out)
{
    static const SDL_DialogFileFilter kFilter = {"Vantor Qel USA CUE/BIN or CHD image",
                                                 "cue;bin;chd"};
    static HostDialogState state;
    (void)disc; // the title "Vantor Qel - select USA Disc %u" needs dialog properties
    const int result = RunDialog(&state, Lumo_GetWindow_SDL3(), &kFilter, false);
    if (result <= 0) return result;
    std::snprintf(out, HOST_PATH_MAX, "%s", state.paths[0]);
    return 1;
}

// Copies the choice into host_options and points paths at those buffers, so the pointers outlive
// the dialog but follow later changes there. With one file picked, paths[1] is null. On cancel or
// error neither is touched.
int Host_ChooseDiscs(const char **paths)
{
    static const SDL_DialogFileFilter kFilter = {
        "Vantor Qel - select both Disc 1 and Disc 2 CUE or CHD images", "cue;bin;chd"};
    static HostDialogState state;
    const int result = RunDialog(&state, nullptr, &kFilter, true);
    if (result <= 0) return result;
    std::snprintf(host_options.disc1, HOST_PATH_MAX, "%s", state.paths[0]);
    std::snprintf(host_options.disc2, HOST_PATH_MAX, "%s", state.count > 1 ? state.paths[1] : "");
    paths[0] = host_options.disc1[0] ? host_options.disc1 : nullptr;
    paths[1] = host_options.disc2[0] ? host_options.disc2 : nullptr;
    return 1;
}
