/*
 * Checks that a nanosecond delay lasts its full time and that both tick clocks agree.
 */
#include <SDL3/SDL.h>

#include <gtest/gtest.h>

TEST(Sdl3LayerTimer, TicksAdvanceAndDelayIsNeverShort)
{
    const Uint64 before = SDL_GetTicksNS();
    SDL_DelayNS(1500 * SDL_NS_PER_US);
    const Uint64 after = SDL_GetTicksNS();
    EXPECT_GE(after - before, 1500u * SDL_NS_PER_US);
    EXPECT_GE(SDL_GetTicks(), after / SDL_NS_PER_MS);
}
