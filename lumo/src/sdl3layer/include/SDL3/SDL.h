// SDL3 entry header of the layer over SDL2. Code above includes <SDL3/SDL.h>
// and calls SDL3 names; it never knows whether the real SDL3 is underneath.
//
// How the layer is written (so both libraries can live in one program):
// every function is declared under an SDL3L_ name and the SDL3 name is a macro
// for it; types and constants whose SDL3 name is also an SDL2 name get an
// SDL3L_ name the same way. The layer's own sources define SDL3LAYER_IMPL,
// include SDL2 first and see only the SDL3L_ names.
#pragma once

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_log.h>
#include <SDL3/SDL_thread.h>
#include <SDL3/SDL_mutex.h>
#include <SDL3/SDL_atomic.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_messagebox.h>
#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_rect.h>
#include <SDL3/SDL_pixels.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_video.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_joystick.h>
#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_gpu.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_process.h>
#include <SDL3/SDL_dialog.h>
