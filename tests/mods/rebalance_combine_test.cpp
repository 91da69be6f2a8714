// Combining medicines from the panel: two presses without a game frame or a
// bag change between them, one stacked slot holding both ingredients, the
// Junk economy and Panacea switches, and the refusals.
#include <string>

#include "mods/builtin/rebalance/rebalance.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/vq_hook.h"
#include "mods/host/vq_menu.h"
#include "mods/host/vq_service.h"
#include "support/field_game.h"
#include "support/wallet_reset.h"

namespace
{

const std::string kPage = "VI Zevovudadiri/Combat/Combine items/";

class Combine : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        ResetWallet();
        row_text((kPage + "Recipe").c_str()); // the row learns its option count
        recipe(0);
        frame(); // disarmed
    }
    void TearDown() override
    {
        g_vq_panacea = 1;
        g_vq_loot_enabled = 1;
        recipe(0);
        FieldGame::TearDown();
    }
    static void frame() { vq_hook_dispatch(VQ_HOOK_FRAME, nullptr); }
    static void recipe(int n) { *row((kPage + "Recipe").c_str())->value = n; }
    static std::string press()
    {
        vq_menu_row_accept(row((kPage + "Combine").c_str()));
        return row_text((kPage + "Result").c_str());
    }
    static const VqStacksApi *stacks()
    {
        return static_cast<const VqStacksApi *>(vq_service_get("stacks", 1));
    }
};

TEST_F(Combine, TwoMedicineOneInOneStackedSlotBecomeMedicineTwoThere)
{
    set_bag(0, 6);
    ASSERT_NE(stacks(), nullptr);
    ASSERT_EQ(stacks()->add(0, 6, -1), 1u);
    ASSERT_EQ(stacks()->count(0, 0), 2u);
    EXPECT_EQ(row_text((kPage + "Ingredients").c_str()), "Ready");
    mark_play();
    EXPECT_EQ(press(), "Press Combine again to consume the two ingredients");
    EXPECT_EQ(bag(0), 6);
    EXPECT_EQ(press(), "Combined into Medicine 2");
    EXPECT_EQ(bag(0), 7);
    EXPECT_EQ(stacks()->count(0, 0), 1u);
    EXPECT_NE(play_since().find("combine from=0x06 into=0x07"), std::string::npos);
}

TEST_F(Combine, AFrameOrABagChangeBetweenThePressesOnlyArmsAgain)
{
    set_bag(0, 7);
    set_bag(3, 7);
    recipe(1);
    EXPECT_EQ(press(), "Press Combine again to consume the two ingredients");
    frame();
    EXPECT_EQ(press(), "Press Combine again to consume the two ingredients");
    set_bag(5, 1);
    EXPECT_EQ(press(), "Press Combine again to consume the two ingredients");
    EXPECT_EQ(press(), "Combined into Medicine 3");
    EXPECT_EQ(bag(0), 8);
    EXPECT_EQ(bag(3), 0);
}

TEST_F(Combine, RefusalsSayWhy)
{
    set_bag(0, 9);
    set_bag(1, 17);
    recipe(3);
    EXPECT_EQ(row_text((kPage + "Recipe").c_str()), "Medicine 4 + Full Cure into Panacea");
    g_vq_panacea = 0;
    const VqSettingsRow *r = row((kPage + "Recipe").c_str());
    EXPECT_EQ(r->count(), 3);
    EXPECT_STREQ(r->name(3), "None");
    EXPECT_EQ(press(), "The ingredients must be in Ezu's bag");
    g_vq_panacea = 1;
    g_vq_loot_enabled = 0;
    EXPECT_EQ(press(), "Turn on Junk economy to combine items");
    g_vq_loot_enabled = 1;
    in_battle(true);
    EXPECT_EQ(press(), "Combine in the field, outside battle and game menus");
    in_battle(false);
    EXPECT_EQ(press(), "Press Combine again to consume the two ingredients");
    EXPECT_EQ(press(), "Combined into Panacea");
    EXPECT_EQ(bag(0) + bag(1), 25);
}

} // namespace
