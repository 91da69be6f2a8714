// Ticks, counters and delays. SDL3 counts ticks from library start in
// nanoseconds; the first use stands in for the start here.
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_timer.h>

#include <cerrno>
#include <ctime>

static Uint64 StartCounter()
{
    static const Uint64 s_start = SDL_GetPerformanceCounter();
    return s_start;
}

extern "C" Uint64 SDL3L_GetTicksNS(void)
{
    const Uint64 start = StartCounter();
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 elapsed = SDL_GetPerformanceCounter() - start;
    return (elapsed / freq) * SDL_NS_PER_SECOND + (elapsed % freq) * SDL_NS_PER_SECOND / freq;
}

extern "C" Uint64 SDL3L_GetTicks(void)
{
    return SDL3L_GetTicksNS() / SDL_NS_PER_MS;
}
extern "C" Uint64 SDL3L_GetPerformanceCounter(void)
{
    return SDL_GetPerformanceCounter();
}
extern "C" Uint64 SDL3L_GetPerformanceFrequency(void)
{
    return SDL_GetPerformanceFrequency();
}
extern "C" void SDL3L_Delay(Uint32 ms)
{
    SDL_Delay(ms);
}

extern "C" void SDL3L_DelayNS(Uint64 ns)
{
    // SDL2 sleeps in whole milliseconds, which would make frame pacing late
    // by up to one; sleep the nanoseconds asked for, again after a signal.
    timespec left = {static_cast<time_t>(ns / SDL_NS_PER_SECOND),
                     static_cast<long>(ns % SDL_NS_PER_SECOND)};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
