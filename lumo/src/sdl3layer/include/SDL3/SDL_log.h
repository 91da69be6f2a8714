/*
 * Declares logging calls under SDL3L_ names, each message carrying a category and a priority, with
 * the priority setting held per category. Unless SDL3LAYER_IMPL is defined, the SDL_ spellings map
 * onto them, so callers write plain SDL3 code.
 */
#pragma once

#include <SDL3/SDL_stdinc.h>

// SDL3 numbering: trace sits below debug.
typedef enum SDL3L_LogPriority {
    // Values count up from 0, so INFO is 4 here. SDL2 has no TRACE and numbers INFO 3, which here
    // means DEBUG; convert priorities between the two by name, not by cast.
    SDL3L_LOG_PRIORITY_INVALID = 0,
    SDL3L_LOG_PRIORITY_TRACE,
    SDL3L_LOG_PRIORITY_VERBOSE,
    SDL3L_LOG_PRIORITY_DEBUG,
    SDL3L_LOG_PRIORITY_INFO,
    SDL3L_LOG_PRIORITY_WARN,
    SDL3L_LOG_PRIORITY_ERROR,
    SDL3L_LOG_PRIORITY_CRITICAL,
    SDL3L_LOG_PRIORITY_COUNT
} SDL3L_LogPriority;

enum { SDL3L_LOG_CATEGORY_APPLICATION = 0 };

typedef void (*SDL3L_LogOutputFunction)(void *userdata, int category, SDL3L_LogPriority priority,
                                        const char *message);

SDL3L_EXTERN_C void SDL3L_SetLogPriority(int category, SDL3L_LogPriority priority);
SDL3L_EXTERN_C SDL3L_LogPriority SDL3L_GetLogPriority(int category);
// The attribute has the compiler check the arguments from the fourth on against fmt, so text that
// may hold a percent sign must go through "%s".
SDL3L_EXTERN_C void SDL3L_LogMessage(int category, SDL3L_LogPriority priority, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
SDL3L_EXTERN_C void SDL3L_Log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
SDL3L_EXTERN_C void SDL3L_SetLogOutputFunction(SDL3L_LogOutputFunction callback, void *userdata);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_LogPriority SDL_LogPriority;
typedef SDL3L_LogOutputFunction SDL_LogOutputFunction;
#define SDL_LOG_PRIORITY_INVALID SDL3L_LOG_PRIORITY_INVALID
#define SDL_LOG_PRIORITY_TRACE SDL3L_LOG_PRIORITY_TRACE
#define SDL_LOG_PRIORITY_VERBOSE SDL3L_LOG_PRIORITY_VERBOSE
#define SDL_LOG_PRIORITY_DEBUG SDL3L_LOG_PRIORITY_DEBUG
#define SDL_LOG_PRIORITY_INFO SDL3L_LOG_PRIORITY_INFO
#define SDL_LOG_PRIORITY_WARN SDL3L_LOG_PRIORITY_WARN
#define SDL_LOG_PRIORITY_ERROR SDL3L_LOG_PRIORITY_ERROR
#define SDL_LOG_PRIORITY_CRITICAL SDL3L_LOG_PRIORITY_CRITICAL
#define SDL_LOG_CATEGORY_APPLICATION SDL3L_LOG_CATEGORY_APPLICATION
#define SDL_SetLogPriority SDL3L_SetLogPriority
#define SDL_GetLogPriority SDL3L_GetLogPriority
#define SDL_LogMessage SDL3L_LogMessage
#define SDL_Log SDL3L_Log
#define SDL_SetLogOutputFunction SDL3L_SetLogOutputFunction
#endif
