// IO streams over SDL2's RWops. SDL3 reports short reads through a status
// (end of data or error) instead of SDL2's zero count, so each stream keeps it.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_iostream.h>

#include <cstdio>

// Each stream pairs an SDL2 RWops with the result of its last transfer. The openers all go through
// Wrap, which takes ownership of the RWops; reads, writes and successful seeks then update the
// status that SDL3L_GetIOStatus reports. SDL3L_CloseIO ends both the RWops and the wrapper, so a
// stream must not be used after it.
struct SDL3L_IOStream {
    SDL_RWops *rw;
    SDL3L_IOStatus status;
};

// Passes a failed open through as null, leaving SDL2's error text in place. When the wrapper can't
// be allocated, the RWops is closed here because the caller has no handle to it.
static SDL3L_IOStream *Wrap(SDL_RWops *rw)
{
    if (!rw) return nullptr;
    auto *io = static_cast<SDL3L_IOStream *>(SDL_malloc(sizeof(SDL3L_IOStream)));
    if (!io) {
        SDL_RWclose(rw);
        SDL_OutOfMemory();
        return nullptr;
    }
    io->rw = rw;
    io->status = SDL3L_IO_STATUS_READY;
    return io;
}

extern "C" SDL3L_IOStream *SDL3L_IOFromFile(const char *file, const char *mode)
{
    if (!file || !*file || !mode || !*mode) {
        SDL_SetError("Parameter 'file' or 'mode' is invalid");
        return nullptr;
    }
    return Wrap(SDL_RWFromFile(file, mode));
}

// The stream works directly on the caller's memory, which must outlive it.
extern "C" SDL3L_IOStream *SDL3L_IOFromMem(void *mem, size_t size)
{
    return Wrap(SDL_RWFromMem(mem, int(size)));
}

extern "C" SDL3L_IOStream *SDL3L_IOFromConstMem(const void *mem, size_t size)
{
    return Wrap(SDL_RWFromConstMem(mem, int(size)));
}

extern "C" size_t SDL3L_ReadIO(SDL3L_IOStream *context, void *ptr, size_t size)
{
    if (!context) return 0;
    // An empty read moves nothing and leaves the status of the previous transfer standing.
    if (size == 0) return 0;
    const size_t got = SDL_RWread(context->rw, ptr, 1, size);
    if (got == size) {
        context->status = SDL3L_IO_STATUS_READY;
        return got;
    }
    // A short read at the end of the data is the end; anywhere else an error.
    const Sint64 at = SDL_RWtell(context->rw);
    // Both queries give a negative value on failure, which must not pass for the end. Reading 16
    // bytes from a 10-byte stream returns 10 with at and total both 10, so the status is EOF.
    const Sint64 total = SDL_RWsize(context->rw);
    context->status =
        (at >= 0 && total >= 0 && at >= total) ? SDL3L_IO_STATUS_EOF : SDL3L_IO_STATUS_ERROR;
    return got;
}

extern "C" size_t SDL3L_WriteIO(SDL3L_IOStream *context, const void *ptr, size_t size)
{
    if (!context) return 0;
    if (size == 0) return 0;
    const size_t put = SDL_RWwrite(context->rw, ptr, 1, size);
    context->status = put == size ? SDL3L_IO_STATUS_READY : SDL3L_IO_STATUS_ERROR;
    return put;
}

extern "C" Sint64 SDL3L_SeekIO(SDL3L_IOStream *context, Sint64 offset, SDL3L_IOWhence whence)
{
    static const int kWhence[] = {RW_SEEK_SET, RW_SEEK_CUR, RW_SEEK_END};
    // The range check also protects the table lookup below, which uses whence as its index.
    if (!context || whence < SDL3L_IO_SEEK_SET || whence > SDL3L_IO_SEEK_END) return -1;
    const Sint64 at = SDL_RWseek(context->rw, offset, kWhence[whence]);
    // A successful seek clears an earlier EOF or error; a failed one leaves the status alone.
    if (at >= 0) context->status = SDL3L_IO_STATUS_READY;
    return at;
}

extern "C" Sint64 SDL3L_TellIO(SDL3L_IOStream *context)
{
    return context ? SDL_RWtell(context->rw) : -1;
}

extern "C" Sint64 SDL3L_GetIOSize(SDL3L_IOStream *context)
{
    return context ? SDL_RWsize(context->rw) : -1;
}

extern "C" SDL3L_IOStatus SDL3L_GetIOStatus(SDL3L_IOStream *context)
{
    return context ? context->status : SDL3L_IO_STATUS_ERROR;
}

extern "C" bool SDL3L_FlushIO(SDL3L_IOStream *context)
{
    if (!context) return false;
#ifdef HAVE_STDIO_H
    if (context->rw->type == SDL_RWOPS_STDFILE && context->rw->hidden.stdio.fp)
        return std::fflush(context->rw->hidden.stdio.fp) == 0;
#endif
    return true;
}

extern "C" bool SDL3L_CloseIO(SDL3L_IOStream *context)
{
    if (!context) return false;
    // The wrapper is freed whether or not the close succeeds, so a false result doesn't leave a
    // stream to close again.
    const bool ok = SDL_RWclose(context->rw) == 0;
    SDL_free(context);
    return ok;
}

extern "C" void *SDL3L_LoadFile(const char *file, size_t *datasize)
{
    return SDL_LoadFile(file, datasize);
}

extern "C" bool SDL3L_SaveFile(const char *file, const void *data, size_t datasize)
{
    // SDL_SetError returns -1, so comparing it with 0 yields false. Null data with size 0 is
    // allowed and writes an empty file.
    if (!data && datasize) return SDL_SetError("Parameter 'data' is invalid") == 0;
    SDL3L_IOStream *io = SDL3L_IOFromFile(file, "wb");
    if (!io) return false;
    const bool wrote = SDL3L_WriteIO(io, data, datasize) == datasize;
    // Closing comes before the results are combined, so the stream is released after a failed
    // write too, and an error that shows up only on close still fails the save.
    const bool closed = SDL3L_CloseIO(io);
    return wrote && closed;
}
