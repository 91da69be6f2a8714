// The mods panel in the platform's window: event scripts pushed whole before
// the panel opens, its loop consuming them pass by pass; the question; the
// translation of interface texts; the layout numbers and golden pictures.
#include <SDL3/SDL.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/panel/vq_panel_internal.h"
#include "mods/host/services/vq_service.h"
#include "mods/host/overlay/vq_ui.h"
#include "support/panel_support.h"
#include "platform/lumo_overlay.h"
#include "platform/lumo_platform.h"
#include "platform/lumo_video.h"
#include "support/modhost_fixture.h"
#include "support/platform_support.h"

namespace
{

using namespace paneltest;

// The page and cursor are those expected after the panel has closed; closing leaves them in
// g_vq_panel.
struct ScriptCase {
    const char *name;
    std::vector<SDL_Event> script; // ends by closing the panel
    const char *page;
    int cursor;
};

TEST_F(PanelWindow, EventScripts)
{
    // Root: Language, VI Zevovudadiri, Manage mods. VI Zevovudadiri: Off page
    // (5), Movement (10), Combat (20). Movement holds 14 rows.
    const ScriptCase cases[] = {
        {"Escape at the root closes", {Key(Esc)}, "", 0},
        {"Escape on a sub-page returns with the cursor on its link",
         {Key(Down), Key(Ret), Key(Down), Key(Ret), Key(Esc), Key(F1)},
         "VI Zevovudadiri",
         1},
        {"Backspace goes back as well",
         {Key(Down), Key(Ret), Key(Down), Key(Down), Key(Ret), Key(Bksp), Key(F1)},
         "VI Zevovudadiri",
         2},
        {"Up from the first entry wraps to the last",
         {Key(Down), Key(Ret), Key(Down), Key(Ret), Key(Up), Key(F1)},
         "VI Zevovudadiri/Movement",
         13},
        {"Down on the last entry wraps to the first",
         {Key(Down), Key(Ret), Key(Down), Key(Ret), Key(End), Key(Down), Key(F1)},
         "VI Zevovudadiri/Movement",
         0},
        {"Page Down on the last entry stays there",
         {Key(Down), Key(Ret), Key(Down), Key(Ret), Key(End), Key(PgDn), Key(F1)},
         "VI Zevovudadiri/Movement",
         13},
        {"Page Down and Page Up move twelve and clamp",
         {Key(Down), Key(Ret), Key(Down), Key(Ret), Key(PgDn), Key(Down), Key(PgUp), Key(F1)},
         "VI Zevovudadiri/Movement",
         1},
        {"a repeated Return does not accept", {Key(Down), Key(Ret, true), Key(F1)}, "", 1},
        {"F1 closes also on a repeat", {Key(Down), Key(F1, true)}, "", 1},
        {"pad: South opens, East goes back, Guide closes",
         {Button(SDL_GAMEPAD_BUTTON_DPAD_DOWN), Button(SDL_GAMEPAD_BUTTON_SOUTH),
          Button(SDL_GAMEPAD_BUTTON_DPAD_DOWN), Button(SDL_GAMEPAD_BUTTON_DPAD_DOWN),
          Button(SDL_GAMEPAD_BUTTON_SOUTH), Button(SDL_GAMEPAD_BUTTON_EAST),
          Button(SDL_GAMEPAD_BUTTON_GUIDE)},
         "VI Zevovudadiri",
         2},
    };
    // The paging case, traced: Page Down goes from 0 to 12, Down to 13, and Page Up back to 1. In
    // the Escape case the cursor lands on 1 because Movement is the second link of its parent
    // page.
    for (const ScriptCase &c : cases) {
        // The panel remembers its page and cursor between openings, so without this each script
        // would start where the last one ended.
        ResetPanel();
        // The events must be queued before the panel opens: vq_mod_panel_open runs its own loop
        // and returns only once a script event has closed it.
        Push(c.script);
        EXPECT_EQ(vq_mod_panel_open(), 1) << c.name;
        EXPECT_EQ(g_vq_panel.open, 0) << c.name;
        EXPECT_STREQ(g_vq_panel.page, c.page) << c.name;
        EXPECT_EQ(g_vq_panel.cursor, c.cursor) << c.name;
        EXPECT_EQ(Pending(), 0) << c.name << ": the loop consumed the whole script";
    }
}

TEST_F(PanelWindow, RootOrderAndTheStateKeptAcrossOpenings)
{
    // Down and Return enter VI Zevovudadiri, the same pair enters Movement, and three Downs put
    // the cursor on row 3 before F1 closes.
    Push({Key(Down), Key(Ret), Key(Down), Key(Ret), Key(Down), Key(Down), Key(Down), Key(F1)});
    ASSERT_EQ(vq_mod_panel_open(), 1);
    // SetUp removes this file, so finding it here shows that this opening wrote it.
    EXPECT_TRUE(Exists("vq_mods.ini")) << "saved on closing";
    // F1 alone closes at once, so the page and cursor read below are the ones carried over from
    // the first opening.
    Push({Key(F1)});
    ASSERT_EQ(vq_mod_panel_open(), 1);
    EXPECT_STREQ(g_vq_panel.page, "VI Zevovudadiri/Movement");
    EXPECT_EQ(g_vq_panel.cursor, 3);

    // The first two Escapes climb from Movement to its parent and then to the root; the third
    // closes there, leaving the root's entries in place to be read.
    Push({Key(Esc), Key(Esc), Key(Esc)});
    ASSERT_EQ(vq_mod_panel_open(), 1);
    ASSERT_EQ(g_vq_panel.count, 3);
    EXPECT_STREQ(g_vq_panel.entries[0].name, "Language");
    EXPECT_STREQ(g_vq_panel.entries[1].name, "VI Zevovudadiri");
    EXPECT_STREQ(g_vq_panel.entries[2].name, "Manage mods");
}

TEST_F(PanelWindow, F1HeldDownDoesNotReopenThePanel)
{
    // Through the platform's event drain: F1 opens, its repeat closes, the
    // next repeat passes on to the game (the previous filter sees it).
    ResetPanel();
    PreviousFilterSeen().clear();
    Push({Key(F1), Key(F1, true), Key(F1, true), Key(A)});
    // At most four passes, so an event that is never consumed fails the test instead of hanging
    // it. Pending counts the event types still queued, not the events, but reaches 0 only when
    // none of the watched types is left.
    for (int i = 0; i < 4 && Pending() > 0; i++)
        Lumo_VideoVSync(0);
    EXPECT_EQ(g_vq_panel.open, 0);
    EXPECT_EQ(PreviousFilterSeen(), (std::vector<int>{SDL_SCANCODE_F1, SDL_SCANCODE_F1, A}))
        << "the first F1 also went past the previous filter before opening";
}

TEST_F(PanelWindow, TheBoundTriggerOpensWithHysteresis)
{
    vq_mod_panel_set_open_binding(0, 27);
    // 20000 is the first rise and opens the panel. 30000 is still the same press and must do
    // nothing; 5000 releases it, and 17000 is the second rise, which closes the panel.
    Push({Axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 3000), Axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 20000),
          Axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 30000), Axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 5000),
          Axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 17000), Key(A)});
    PreviousFilterSeen().clear();
    for (int i = 0; i < 4 && Pending() > 0; i++)
        Lumo_VideoVSync(0);
    EXPECT_EQ(g_vq_panel.open, 0) << "the second rise closed it";
    // A key reaches the previous filter only when the panel does not take it, so seeing A last
    // confirms that the panel had closed by then.
    EXPECT_EQ(PreviousFilterSeen().back(), A);
}

TEST_F(PanelWindow, AQuestionOfTwentyOptionsShowsTwelveAndIgnoresEscape)
{
    static std::vector<std::string> names;
    static std::vector<const char *> options;
    // The vectors are static, so they are emptied in case the test is run again in the same
    // process.
    names.clear();
    options.clear();
    for (int i = 1; i <= 20; i++)
        names.push_back("Option " + std::to_string(i));
    for (const std::string &n : names)
        options.push_back(n.c_str());

    // Escape does nothing, two Downs move from 0 to 2, the repeated Return is ignored and the
    // fresh one accepts option 2.
    Push({Key(Esc), Key(Down), Key(Down), Key(Ret, true), Key(Ret)});
    EXPECT_EQ(vq_menu_choose("Pick", "Help", options.data(), 20, 0), 2);

    // End goes to 19, Down wraps to 0 and Up wraps back to 19. If Down stopped at the end instead,
    // Up would give 18.
    Push({Key(End), Key(Esc), Key(Down), Key(Up), Key(Ret)});
    EXPECT_EQ(vq_menu_choose("Pick", "Help", options.data(), 20, 0), 19);
    EXPECT_EQ(g_vq_question.scroll, 8) << "12 lines visible: 19 - 11";

    PreviousFilterSeen().clear();
    // A quit ends the question with -1 whatever the cursor is on. The Down before it is consumed
    // by the question, so it must not show up in the previous filter's list.
    Push({Key(Down), Quit()});
    EXPECT_EQ(vq_menu_choose("Pick", "Help", options.data(), 20, 15), -1);
    for (int i = 0; i < 2 && Pending() > 0; i++)
        Lumo_VideoVSync(0);
    EXPECT_EQ(PreviousFilterSeen(), (std::vector<int>{QuitSeen})) << "the quit is passed on";

    // No options, or a null list, is refused with -1 at once; no events are queued here that could
    // end a question.
    EXPECT_EQ(vq_menu_choose("Pick", "Help", options.data(), 0, 0), -1);
    EXPECT_EQ(vq_menu_choose("Pick", "Help", nullptr, 3, 0), -1);
}

TEST_F(PanelWindow, APageOfAModThatIsOffIsDimmedWithItsHelp)
{
    ResetPanel();
    // Opens VI Zevovudadiri and closes on it, so its entries can be inspected afterwards.
    Push({Key(Down), Key(Ret), Key(F1)});
    ASSERT_EQ(vq_mod_panel_open(), 1);
    ASSERT_STREQ(g_vq_panel.page, "VI Zevovudadiri");
    // A reference into the panel's own array: it describes this row only until the entries are
    // built again.
    const VqPanelEntry &off = g_vq_panel.entries[0];
    EXPECT_STREQ(off.name, "VI Zevovudadiri/Off page");
    EXPECT_EQ(vq_entry_active(&off), 0);
    EXPECT_EQ(vq_entry_active(&g_vq_panel.entries[1]), 1);
    EXPECT_EQ(vq_page_active("VI Zevovudadiri/Off page"), 0);
    EXPECT_EQ(vq_page_active("VI Zevovudadiri"), 1) << "a page is active when any row below is";
}

// Translations: a service whose answers the test sets.
const char *s_answer;
// Gives the same answer for every text; null stands for having no translation.
const char *Translate(const char *)
{
    return s_answer;
}
const VqInterfaceText kInterfaceText = {Translate, nullptr, nullptr};

// When used is false, the original text is expected back instead of the answer.
struct L10nCase {
    const char *name;
    const char *text;
    const char *answer;
    bool used;
};

TEST_F(PanelWindow, ATranslationIsUsedOnlyWhenItKeepsTheConversions)
{
    ASSERT_EQ(vq_service_publish("interface_text", 1, &kInterfaceText, nullptr), 0);
    // An answer must hold the same conversions in the same order, flags and precision included, or
    // a later printf would read the wrong arguments. %% is no conversion: "%d%% off" and "-%d%%"
    // both hold just one %d, so the text around it may change freely.
    const L10nCase cases[] = {
        {"plain text", "Manage mods", "Mods verwalten", true},
        {"keeps one %d", "%d Junk", "%d Schrott", true},
        {"keeps %d among %%", "%d%% off", "-%d%%", true},
        {"%s in its place", "%d Junk", "%s Schrott", false},
        {"a second conversion", "%d Junk", "%d Schrott %d", false},
        {"a conversion lost", "%d Junk", "Schrott", false},
        {"flags differ", "%5.1f", "%.1f", false},
        {"no answer", "Quit", nullptr, false},
    };
    for (const L10nCase &c : cases) {
        s_answer = c.answer;
        EXPECT_STREQ(vq_l10n_ui(c.text), c.used ? c.answer : c.text) << c.name;
    }
    // Text measuring goes through the translation too.
    s_answer = nullptr;
    const float plain = vq_ui_text_width("i", 20);
    s_answer = "WWWWWWWW";
    // Eight W's are wider than eight i's, so the comparison holds only if the translation was
    // measured and not the "i" itself.
    EXPECT_GT(vq_ui_text_width("i", 20), plain * 8);
    // s_answer outlives the test, so it goes back to null and cannot translate the texts of later
    // tests.
    s_answer = nullptr;
}

// These tests call the layout functions directly and need no PanelWindow. The scale is cut down to
// eighths, so 1.171 becomes 9/8, and it stays between 0.5 and 2.5.
TEST(PanelLayout, ScaleFollowsTheWindowAndClamps)
{
    struct Case {
        const char *name;
        int w, h, height;
        float scale;
    };
    const Case cases[] = {
        // min(1.719, 1.171, 1.282) = 1.171, down to an eighth: 1.125.
        {"1280 x 960, 12 rows", 1280, 960, 704, 1.125f},
        {"tiny window", 200, 150, 704, 0.5f},
        {"huge window", 8000, 6000, 242, 2.5f},
        {"820 high, one row", 1000, 820, 242, 1.0f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(vq_panel_scale(c.w, c.h, c.height), c.scale) << c.name;
    // 1.125: a surface of ceil(787.5) x ceil(792) with the backdrop row.
    ASSERT_TRUE(vq_ui_font_ready());
    // The program's tests share one process, so the state is zeroed to keep an earlier page from
    // being painted here.
    g_vq_panel = {};
    ASSERT_EQ(vq_panel_paint_scaled(1.125f, 704, vq_paint), 1);
    EXPECT_EQ(vq_panel_surface()->width, 788);
    EXPECT_EQ(vq_panel_surface()->height, 793);
}

// The heading starts at size 28 and is made smaller until it fits 640 units, but never below 16.
// The gap shrinks in proportion: 5 at size 28, about 2.86 at size 16.
TEST(PanelLayout, ALongHeadingShrinksToSixteenAtMost)
{
    ASSERT_TRUE(vq_ui_font_ready());
    float gap = 0;
    EXPECT_EQ(vq_heading_size("MODS", 640, 1.0f, &gap), 28);
    EXPECT_FLOAT_EQ(gap, 5);
    const char *longer = "A PAGE NAME FAR TOO LONG FOR THE HEADING LINE OF THE PANEL";
    EXPECT_EQ(vq_heading_size(longer, 640, 1.0f, &gap), 16);
    EXPECT_FLOAT_EQ(gap, 5.0f * 16 / 28);
}

TEST(PanelLayout, AHelpWithoutSpacesPutsItsFirst319BytesOnLineOne)
{
    ASSERT_TRUE(vq_ui_font_ready());
    // With no space to break at, the line is cut at its byte limit, even though 400 bytes were
    // given.
    const std::string solid(400, 'i');
    EXPECT_EQ(vq_help_first_line(solid.c_str(), 1.0f), 319);
    // A text that fits whole returns its full length, here 11.
    const std::string words = "Short help.";
    EXPECT_EQ(vq_help_first_line(words.c_str(), 1.0f), int(words.size()));
    // Words that overflow 640 units break at the last space that fits.
    std::string many;
    for (int i = 0; i < 40; i++)
        many += "word ";
    // The cut is the index of the space itself, so the first line is the text before it. Five more
    // bytes take in that space and the next word, which must overflow; this shows that the break
    // was not made too early.
    const int cut = vq_help_first_line(many.c_str(), 1.0f);
    EXPECT_EQ(many[size_t(cut)], ' ');
    EXPECT_LE(vq_ui_text_width(many.substr(0, size_t(cut)).c_str(), 14), 640);
    EXPECT_GT(vq_ui_text_width(many.substr(0, size_t(cut) + 5).c_str(), 14), 640);
}

} // namespace
