#include "support/panel_support.h"

#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/panel/vq_panel_internal.h"
#include "mods/host/overlay/vq_ui.h"
#include "platform/lumo_overlay.h"
#include "platform/lumo_platform.h"
#include "support/platform_support.h"

#include <cstdio>

namespace paneltest
{

SDL_Event Key(int scancode, bool repeat)
{
    SDL_Event e = {};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = SDL_Scancode(scancode);
    e.key.down = true;
    e.key.repeat = repeat;
    return e;
}

SDL_Event Button(int button)
{
    SDL_Event e = {};
    e.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
    e.gbutton.which = 1;
    e.gbutton.button = Uint8(button);
    e.gbutton.down = true;
    return e;
}

SDL_Event Axis(int axis, int value)
{
    SDL_Event e = {};
    e.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
    e.gaxis.which = 1;
    e.gaxis.axis = Uint8(axis);
    e.gaxis.value = Sint16(value);
    return e;
}

SDL_Event Quit()
{
    SDL_Event e = {};
    e.type = SDL_EVENT_QUIT;
    return e;
}

void Push(const std::vector<SDL_Event> &events)
{
    for (SDL_Event e : events)
        ASSERT_TRUE(SDL_PushEvent(&e));
}

int Pending()
{
    const Uint32 types[] = {SDL_EVENT_KEY_DOWN, SDL_EVENT_GAMEPAD_BUTTON_DOWN,
                            SDL_EVENT_GAMEPAD_AXIS_MOTION, SDL_EVENT_QUIT};
    int n = 0;
    for (Uint32 t : types)
        n += SDL_HasEvent(t) ? 1 : 0;
    return n;
}

std::vector<int> &PreviousFilterSeen()
{
    static std::vector<int> seen;
    return seen;
}

// Stands for the host's filter; a quit or Escape reaching it would end the
// test program in the platform, so it keeps them.
static bool PreviousFilter(const SDL_Event *e)
{
    if (e->type == SDL_EVENT_QUIT) {
        PreviousFilterSeen().push_back(QuitSeen);
        return true;
    }
    if (e->type != SDL_EVENT_KEY_DOWN) return false;
    PreviousFilterSeen().push_back(int(e->key.scancode));
    return e->key.scancode == SDL_SCANCODE_ESCAPE;
}

void ResetPanel()
{
    vq_panel_forget();
}

static int s_on[20]; // 0 the off mod's row, 1 English, 2 Damage, 3.. Movement
static int init_off_mod(const char *)
{
    vq_menu_page("Off page", "Rows of a mod that is off.", 5);
    return vq_menu_register_toggle("Off page", "Off row", "Belongs to the mod.", &s_on[0], nullptr);
}
static const VqModDescriptor s_off_mod = {"offmod", "Off mod", "1", nullptr, init_off_mod, nullptr};

const ModhostDir &PanelWindow::Dir()
{
    static const ModhostDir dir; // the host keeps the data folder of its first start
    return dir;
}

// The page tree the tests walk, registered with the host's first start.
static void RegisterPages()
{
    vq_menu_top_page("Language", "Pick the language of the texts.", 0);
    vq_menu_begin("Language");
    vq_menu_register_toggle(nullptr, "English", "Texts in English.", &s_on[1], nullptr);
    vq_menu_begin(nullptr);
    static const char *const names[14] = {
        "Always run", "Run speed", "Walk speed", "Row 4",  "Row 5",  "Row 6",  "Row 7",
        "Row 8",      "Row 9",     "Row 10",     "Row 11", "Row 12", "Row 13", "Row 14"};
    for (int i = 0; i < 14; i++)
        vq_menu_register_toggle("Movement", names[i], "Moves faster.", &s_on[3 + i], nullptr);
    vq_menu_register_toggle("Combat", "Damage", "Damage rules.", &s_on[2], nullptr);
}

// The overlay filter the host installed, kept while no test runs.
static bool (*s_host_filter)(const SDL_Event *);

void PanelWindow::SetUp()
{
    ASSERT_EQ(vqtest::StartPlatform(nullptr), 1);
    ASSERT_NE(Lumo_GetWindow_SDL3(), nullptr);
    open_scancode_ = vq_menu_open_scancode();
    open_button_ = vq_menu_open_button();
    Dir(); // made first: a new data folder hands the host the built-in table
    if (s_host_filter == nullptr) {
        // The host's filter, installed at its start, passes on to PreviousFilter.
        previous_filter_ = Lumo_SetOverlayEventFilter_SDL3(PreviousFilter);
        use_mod_table({&s_off_mod}); // the master is off without a settings file
        start_host(Dir(), 1);
        RegisterPages();
    } else {
        previous_filter_ = Lumo_SetOverlayEventFilter_SDL3(s_host_filter);
        start_host(Dir(), 1); // brings back the host set aside by the last test
    }
    std::remove(Dir().path("vq_mods.ini").c_str());
    for (int &on : s_on)
        on = 0;
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    PreviousFilterSeen().clear();
    ResetPanel();
}

void PanelWindow::TearDown()
{
    ResetPanel();
    vq_toast_forget();
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    vq_mod_panel_set_open_binding(open_scancode_, open_button_);
    s_host_filter = Lumo_SetOverlayEventFilter_SDL3(previous_filter_);
    vq_host_set_aside();
}

} // namespace paneltest
