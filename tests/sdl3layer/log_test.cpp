// Log priorities and the output function of the layer.
#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Sdl3LayerLog, PriorityFiltersAndOutputFunctionGetsLines)
{
    using Lines = std::vector<std::pair<SDL_LogPriority, std::string>>;
    // The output function gets a pointer to this vector, so it must stay alive for as long as the
    // function is installed.
    Lines lines;
    SDL_SetLogOutputFunction(
        [](void *user, int, SDL_LogPriority priority, const char *message) {
            static_cast<Lines *>(user)->emplace_back(priority, message);
        },
        &lines);
    EXPECT_EQ(SDL_GetLogPriority(SDL_LOG_CATEGORY_APPLICATION), SDL_LOG_PRIORITY_INFO);
    // Debug lies below the default info priority, so this line is dropped before it reaches the
    // output function.
    SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_DEBUG, "hidden");
    SDL_Log("shown %d", 1);
    SDL_SetLogPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_DEBUG);
    SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_DEBUG, "now %s", "shown");
    // Put back the default priority and output for the tests that follow.
    SDL_SetLogPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO);
    // Comes before the assertion below, which can leave the test early: by then nothing may still
    // point to the local vector.
    SDL_SetLogOutputFunction(nullptr, nullptr);
    // Three messages were sent, but only the two that passed the priority in force at the time
    // arrive.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::make_pair(SDL_LOG_PRIORITY_INFO, std::string("shown 1")));
    EXPECT_EQ(lines[1], std::make_pair(SDL_LOG_PRIORITY_DEBUG, std::string("now shown")));
}
