// The mods panel's test window: the platform started with its window (no
// LUMO_HEADLESS), a previous overlay filter that records what reaches the
// game, the host started interactive with a small page tree, and synthetic
// events.
#pragma once

#include <SDL3/SDL.h>

#include <vector>

#include <gtest/gtest.h>

#include "support/modhost_fixture.h"
#include "support/platform_support.h"

namespace paneltest
{

enum Keys {
    A = SDL_SCANCODE_A,
    Ret = SDL_SCANCODE_RETURN,
    Esc = SDL_SCANCODE_ESCAPE,
    Bksp = SDL_SCANCODE_BACKSPACE,
    F1 = SDL_SCANCODE_F1,
    Down = SDL_SCANCODE_DOWN,
    Up = SDL_SCANCODE_UP,
    PgUp = 75,
    End = 77,
    PgDn = 78,
};
/// What the previous filter records for a quit.
constexpr int QuitSeen = -1;

SDL_Event Key(int scancode, bool repeat = false);
SDL_Event Button(int button);
SDL_Event Axis(int axis, int value);
SDL_Event Quit();
/// Pushes the events in order.
void Push(const std::vector<SDL_Event> &events);
/// Key, pad and quit events still queued.
int Pending();
/// The scancodes (QuitSeen for a quit) the previous filter saw.
std::vector<int> &PreviousFilterSeen();
/// Closed panel at the root, cursor 0, nothing remembered.
void ResetPanel();

/// The tests of the program share one process: the host and the page tree
/// are set up once; every test starts the platform's window, with the panel
/// closed, the rows off and no settings file, and ends with the overlay
/// filter, the panel's open binding, the toast, the platform and the host
/// set aside as it found them.
class PanelWindow : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    bool Exists(const char *name) const { return Dir().exists(name); }
    static const ModhostDir &Dir();

  private:
    vqtest::PlatformStateGuard platform_; // the window goes when the test ends
    bool (*previous_filter_)(const SDL_Event *) = nullptr;
    int open_scancode_ = 0, open_button_ = -1;
};

} // namespace paneltest
