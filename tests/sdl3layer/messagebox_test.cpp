// Message boxes: without any display the call must fail with an error text
// rather than block or pretend the user saw the message.
#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

TEST(Sdl3LayerMessageBox, FailsWithAnErrorWithoutADisplay)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    SDL_ClearError();
    EXPECT_FALSE(SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Vantor Qel", "text", nullptr));
    EXPECT_NE(std::string(SDL_GetError()), "");
}

TEST(Sdl3LayerMessageBox, ButtonBoxFailsWithoutADisplayAndLeavesTheAnswer)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const SDL_MessageBoxButtonData buttons[2] = {
        {0, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
         "No"},
    };
    const SDL_MessageBoxData box = {
        SDL_MESSAGEBOX_INFORMATION, nullptr, "Vantor Qel", "text", 2, buttons, nullptr};
    int answer = 7;
    SDL_ClearError();
    EXPECT_FALSE(SDL_ShowMessageBox(&box, &answer));
    EXPECT_NE(std::string(SDL_GetError()), "");
    EXPECT_EQ(answer, 7);
    EXPECT_FALSE(SDL_ShowMessageBox(nullptr, &answer));
}

TEST(Sdl3LayerMessageBox, StartsNoHelperProgramWithoutADisplay)
{
    // A dialog program on PATH that leaves a mark when run: nothing may start it.
    vqtest::TempDir dir("msgbox");
    const std::string mark = dir.file("ran");
    for (const char *name : {"zenity", "kdialog"}) {
        const std::string tool = dir.file(name);
        std::ofstream(tool) << "#!/bin/sh\ntouch '" << mark << "'\nexit 0\n";
        chmod(tool.c_str(), 0755);
    }
    const char *old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    setenv("PATH", (dir.path() + ":" + saved).c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Vantor Qel", "text", nullptr));
    setenv("PATH", saved.c_str(), 1);
    struct stat st;
    EXPECT_NE(stat(mark.c_str(), &st), 0) << "a dialog program was started";
}
