#pragma once

#include <SDL3/SDL_stdinc.h>

typedef struct SDL3L_IOStream SDL3L_IOStream;

typedef enum SDL3L_IOStatus {
    SDL3L_IO_STATUS_READY,
    SDL3L_IO_STATUS_ERROR,
    SDL3L_IO_STATUS_EOF,
    SDL3L_IO_STATUS_NOT_READY,
    SDL3L_IO_STATUS_READONLY,
    SDL3L_IO_STATUS_WRITEONLY
} SDL3L_IOStatus;

typedef enum SDL3L_IOWhence {
    SDL3L_IO_SEEK_SET,
    SDL3L_IO_SEEK_CUR,
    SDL3L_IO_SEEK_END
} SDL3L_IOWhence;

/// Opens a file with an fopen mode ("rb", "wb", "ab", "r+b" ...; "wbx" creates the
/// file exclusively, failing when anything is at the path); null on failure.
SDL3L_EXTERN_C SDL3L_IOStream *SDL3L_IOFromFile(const char *file, const char *mode);
SDL3L_EXTERN_C SDL3L_IOStream *SDL3L_IOFromMem(void *mem, size_t size);
SDL3L_EXTERN_C SDL3L_IOStream *SDL3L_IOFromConstMem(const void *mem, size_t size);
/// Bytes read; fewer than asked at the end (status EOF) or on an error (status ERROR).
SDL3L_EXTERN_C size_t SDL3L_ReadIO(SDL3L_IOStream *context, void *ptr, size_t size);
/// Bytes written; fewer than asked on an error.
SDL3L_EXTERN_C size_t SDL3L_WriteIO(SDL3L_IOStream *context, const void *ptr, size_t size);
/// The new position, or -1 on failure.
SDL3L_EXTERN_C Sint64 SDL3L_SeekIO(SDL3L_IOStream *context, Sint64 offset, SDL3L_IOWhence whence);
SDL3L_EXTERN_C Sint64 SDL3L_TellIO(SDL3L_IOStream *context);
/// The stream's size, or -1 when it is unknown.
SDL3L_EXTERN_C Sint64 SDL3L_GetIOSize(SDL3L_IOStream *context);
SDL3L_EXTERN_C SDL3L_IOStatus SDL3L_GetIOStatus(SDL3L_IOStream *context);
SDL3L_EXTERN_C bool SDL3L_FlushIO(SDL3L_IOStream *context);
/// Closes and frees the stream; false when the final flush or close failed.
SDL3L_EXTERN_C bool SDL3L_CloseIO(SDL3L_IOStream *context);
/// The whole file in memory with a NUL byte after it (free with SDL_free); null on failure.
SDL3L_EXTERN_C void *SDL3L_LoadFile(const char *file, size_t *datasize);
SDL3L_EXTERN_C bool SDL3L_SaveFile(const char *file, const void *data, size_t datasize);

#ifndef SDL3LAYER_IMPL
typedef SDL3L_IOStream SDL_IOStream;
typedef SDL3L_IOStatus SDL_IOStatus;
typedef SDL3L_IOWhence SDL_IOWhence;
#define SDL_IO_STATUS_READY SDL3L_IO_STATUS_READY
#define SDL_IO_STATUS_ERROR SDL3L_IO_STATUS_ERROR
#define SDL_IO_STATUS_EOF SDL3L_IO_STATUS_EOF
#define SDL_IO_STATUS_NOT_READY SDL3L_IO_STATUS_NOT_READY
#define SDL_IO_STATUS_READONLY SDL3L_IO_STATUS_READONLY
#define SDL_IO_STATUS_WRITEONLY SDL3L_IO_STATUS_WRITEONLY
#define SDL_IO_SEEK_SET SDL3L_IO_SEEK_SET
#define SDL_IO_SEEK_CUR SDL3L_IO_SEEK_CUR
#define SDL_IO_SEEK_END SDL3L_IO_SEEK_END
#define SDL_IOFromFile SDL3L_IOFromFile
#define SDL_IOFromMem SDL3L_IOFromMem
#define SDL_IOFromConstMem SDL3L_IOFromConstMem
#define SDL_ReadIO SDL3L_ReadIO
#define SDL_WriteIO SDL3L_WriteIO
#define SDL_SeekIO SDL3L_SeekIO
#define SDL_TellIO SDL3L_TellIO
#define SDL_GetIOSize SDL3L_GetIOSize
#define SDL_GetIOStatus SDL3L_GetIOStatus
#define SDL_FlushIO SDL3L_FlushIO
#define SDL_CloseIO SDL3L_CloseIO
#define SDL_LoadFile SDL3L_LoadFile
#define SDL_SaveFile SDL3L_SaveFile
#endif
