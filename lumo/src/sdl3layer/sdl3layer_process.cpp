// Processes over posix_spawn: only programs started without pipes.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_process.h>

#include <spawn.h>
#include <sys/wait.h>

// Starts a child with posix_spawnp, which searches PATH and passes on this process's environment,
// then tracks it by pid. The exit status can be collected from the system only once, so
// SDL3L_WaitProcess stores it for later calls.
extern char **environ;

struct SDL3L_Process {
    pid_t pid;
    bool ended;
    int status;
};

extern "C" SDL3L_Process *SDL3L_CreateProcess(const char *const *args, bool pipe_stdio)
{
    // The argument list must end with a null pointer, as posix_spawnp requires.
    if (!args || !args[0]) {
        SDL_InvalidParamError("args");
        return nullptr;
    }
    if (pipe_stdio) {
        SDL_SetError("Standard I/O pipes are not offered");
        return nullptr;
    }
    pid_t pid = 0;
    const int failed =
        posix_spawnp(&pid, args[0], nullptr, nullptr, const_cast<char *const *>(args), environ);
    if (failed != 0) {
        SDL_SetError("Cannot start %s", args[0]);
        return nullptr;
    }
    SDL3L_Process *process = static_cast<SDL3L_Process *>(SDL_calloc(1, sizeof(SDL3L_Process)));
    if (!process) {
        SDL_OutOfMemory();
        return nullptr;
    }
    process->pid = pid;
    return process;
}

extern "C" bool SDL3L_WaitProcess(SDL3L_Process *process, bool block, int *exitcode)
{
    if (!process) return false;
    if (!process->ended) {
        int status = 0;
        const pid_t got = waitpid(process->pid, &status, block ? 0 : WNOHANG);
        // Without block, waitpid returns 0 while the child still runs, so false can mean "not
        // finished yet".
        if (got != process->pid) return false;
        process->ended = true;
        // A child ended by a signal has no exit code and is reported as -1.
        process->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (exitcode) *exitcode = process->status;
    return true;
}

extern "C" void SDL3L_DestroyProcess(SDL3L_Process *process)
{
    // The child is not waited for here; a finished one is reaped so that it
    // does not linger as a zombie.
    if (process && !process->ended) waitpid(process->pid, nullptr, WNOHANG);
    SDL_free(process);
}
