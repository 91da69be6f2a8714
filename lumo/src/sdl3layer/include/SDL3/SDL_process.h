#pragma once

#include <SDL3/SDL_stdinc.h>

// Starting another program. Only processes without standard I/O pipes.
typedef struct SDL3L_Process SDL3L_Process;

/// Starts `args[0]` with the null-terminated `args`; `pipe_stdio` must be
/// false. Null when it cannot start (see SDL_GetError).
SDL3L_EXTERN_C SDL3L_Process *SDL3L_CreateProcess(const char *const *args, bool pipe_stdio);
/// Waits for the process when `block` (else polls); true when it has ended,
/// with its status in `exitcode` (may be null).
SDL3L_EXTERN_C bool SDL3L_WaitProcess(SDL3L_Process *process, bool block, int *exitcode);
/// Releases the handle; a running process goes on by itself.
SDL3L_EXTERN_C void SDL3L_DestroyProcess(SDL3L_Process *process);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_Process SDL_Process;
#define SDL_CreateProcess SDL3L_CreateProcess
#define SDL_WaitProcess SDL3L_WaitProcess
#define SDL_DestroyProcess SDL3L_DestroyProcess
#endif
