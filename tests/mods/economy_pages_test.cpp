// The playstyle rows of "Economy": what a fresh save shows, an edited number
// turning the draft into Custom or the built-in it matches, the price level
// a built-in takes from the save, and Apply in and outside free field.
#include <string.h>

#include "mods/builtin/economy/economy_loot.h"
#include "mods/builtin/economy/economy_policy.h"
#include "mods/host/panel/vq_menu.h"
#include "support/field_game.h"

namespace
{

const char kPage[] = "VI Zevovudadiri/Economy/";

class Pages : public FieldGame
{
  protected:
    void TearDown() override
    {
        // The preset lives in a global record and one test sets it to Grind, so Normal is put back
        // before the base fixture goes away.
        vq_loot_record()->preset = 1;
        FieldGame::TearDown();
    }
    static std::string text(const char *label)
    {
        return row_text((std::string(kPage) + label).c_str());
    }
    // Gives the row itself, for tests that set or accept it; text() reads only what the row shows.
    static VqSettingsRow *at(const char *label)
    {
        return row((std::string(kPage) + label).c_str());
    }
};

TEST_F(Pages, AFreshSaveIsEnhancedWithNothingToApply)
{
    EXPECT_EQ(text("Current playstyle"), "Enhanced");
    EXPECT_EQ(text("Choose playstyle"), "Enhanced");
    // The draft starts equal to what is in use, so there is nothing for Apply to change.
    EXPECT_EQ(text("Apply would"), "No change");
    EXPECT_EQ(text("Added rewards"), "Battle Junk + rares");
    EXPECT_EQ(text("Shop prices"), "100%");
}

TEST_F(Pages, AnEditedNumberMakesCustomOrTheMatchingBuiltIn)
{
    // An edit while the draft is Enhanced starts from the custom record.
    VqSettingsRow *income = at("Battle Income/Junk per battle");
    ASSERT_NE(income, nullptr);
    income->set(7);
    EXPECT_EQ(text("Battle Income/Junk per battle"), "7");
    EXPECT_EQ(text("Apply would"), "Leaves Enhanced");

    VqEconomyPolicy light;
    // Price level 100 is what a fresh save shows, so the draft and this copy can differ only in
    // the income edited below.
    ASSERT_EQ(vq_econ_builtin(2, 100, &light), 0);
    at("Choose playstyle")->set(2);
    // One Junk off is enough to lose the built-in's name, and setting the number back restores it.
    // The name follows from the draft's numbers, not from the last choice made.
    income->set(light.income + 1);
    EXPECT_EQ(text("Choose playstyle"), "Custom");
    income->set(light.income);
    EXPECT_EQ(text("Choose playstyle"), "Light economy");
}

TEST_F(Pages, ABuiltInTakesTheSavesPriceLevel)
{
    vq_loot_record()->preset = 2; // Grind
    VqSettingsRow *choose = at("Choose playstyle");
    ASSERT_NE(choose, nullptr);
    choose->set(2);
    EXPECT_EQ(text("Choose playstyle"), "Light economy");
    // The built-in brings no price level of its own here: Grind's 125% carries over into the
    // draft.
    EXPECT_EQ(text("Shop prices"), "125%");
    choose->set(99);
    EXPECT_EQ(text("Choose playstyle"), "Light economy") << "an index out of range is refused";
}

TEST_F(Pages, ApplyWorksOnlyInFreeField)
{
    at("Choose playstyle")->set(2);
    g_GameStateBlock |= STATE_FIELD_MENU;
    vq_menu_row_accept(at("Apply playstyle"));
    EXPECT_NE(log().find("toast: Settings can only change in free field."), std::string::npos);
    // A refused Apply must leave the store untouched, not merely show the message.
    EXPECT_EQ(vq_econ_store_active(), nullptr);

    g_GameStateBlock = 0;
    vq_menu_row_accept(at("Apply playstyle"));
    EXPECT_NE(log().find("vq_economy: applied Light economy"), std::string::npos) << log();
    EXPECT_NE(log().find("toast: Economy settings applied. Save your game to keep them."),
              std::string::npos);
    ASSERT_NE(vq_econ_store_active(), nullptr);
    EXPECT_EQ(text("Current playstyle"), "Light economy");
    EXPECT_EQ(text("Apply would"), "No change");
    // With draft and active playstyle equal, a second Apply only reports that and changes nothing.
    vq_menu_row_accept(at("Apply playstyle"));
    EXPECT_NE(log().find("toast: Already in use"), std::string::npos);

    // The economy off pauses the playstyle.
    g_vq_loot_enabled = 0;
    // Switching the economy off keeps the applied playstyle stored and only marks it paused.
    EXPECT_EQ(text("Current playstyle"), "Light economy (paused)");
    EXPECT_EQ(text("Added rewards"), "Paused");
    // TearDown of this class restores just the preset, so the flag is put back here for later
    // tests.
    g_vq_loot_enabled = 1;
}

} // namespace
