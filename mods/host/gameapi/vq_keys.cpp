// The quick-save keys: the keyboard state, or the keys the harness holds
// during one advance of a headless run.
#include "mods/host/gameapi/vq_keys.h"

#include <string.h>

#include <SDL3/SDL.h>

static const struct {
    const char *name;
    SDL_Scancode code;
} s_keys[VQ_KEY_COUNT] = {
    {"F10", SDL_SCANCODE_F10},
    {"F11", SDL_SCANCODE_F11},
    {"F12", SDL_SCANCODE_F12},
};
static bool s_held[VQ_KEY_COUNT];

int vq_key_down(int key)
{
    if (key < 0 || key >= VQ_KEY_COUNT) return 0;
    if (s_held[key]) return 1;
    int count = 0;
    const bool *state = SDL_GetKeyboardState(&count);
    const int code = int(s_keys[key].code);
    return state != nullptr && code < count && state[code] ? 1 : 0;
}

int vq_key_hold(const char *name)
{
    for (int k = 0; k < VQ_KEY_COUNT; k++)
        if (name != nullptr && strcmp(name, s_keys[k].name) == 0) {
            s_held[k] = true;
            return 0;
        }
    return -1;
}

void vq_key_release_all(void)
{
    memset(s_held, 0, sizeof s_held);
}
