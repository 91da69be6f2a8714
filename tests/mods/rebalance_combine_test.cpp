// Combining medicines from the panel: two presses without a game frame or a
// bag change between them, one stacked slot holding both ingredients, the
// Junk economy and Panacea switches, and the refusals; and from the item
// menu, where a medicine with its partner in the bag gets "Combine".
#include <functional>
#include <string>

#include "game/gameplay/menus/item_menu.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_main.h"
#include "mods/builtin/rebalance/rebalance.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/services/vq_service.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_menu.h"
#include "support/field_game.h"
#include "support/menu_widgets.h"
#include "support/wallet_reset.h"

namespace
{

// The tests reach the mod in two ways. The panel tests find rows by path, set the recipe and
// accept the Combine row: the first press arms, the second consumes the ingredients, and a frame
// or a bag change in between disarms. The menu tests open an item's action list or send the bag's
// row hook, and there a single confirm on the added row combines at once. Both ways write a
// "combine from= into=" line to the play log, which the menu ends with menu=1.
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
        // The tests switch these globals off, and they outlive the fixture, so they are turned on
        // again for whatever runs next.
        g_vq_panacea = 1;
        g_vq_loot_enabled = 1;
        recipe(0);
        FieldGame::TearDown();
    }
    static void frame() { vq_hook_dispatch(VQ_HOOK_FRAME, nullptr); }
    // Writes the row's value directly. 0 is two Medicine 1, 1 is two Medicine 2 and 3 is Medicine
    // 4 with Full Cure.
    static void recipe(int n) { *row((kPage + "Recipe").c_str())->value = n; }
    // Runs no frame, so two calls in a row count as the two presses of one combine.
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
    // Puts a second Medicine 1 on the stack in slot 0. The count becomes 2, and that one slot
    // supplies both ingredients.
    ASSERT_EQ(stacks()->add(0, 6, -1), 1u);
    ASSERT_EQ(stacks()->count(0, 0), 2u);
    EXPECT_EQ(row_text((kPage + "Ingredients").c_str()), "Ready");
    mark_play();
    EXPECT_EQ(press(), "Press Combine again to consume the two ingredients");
    EXPECT_EQ(bag(0), 6);
    EXPECT_EQ(press(), "Combined into Medicine 2");
    EXPECT_EQ(bag(0), 7);
    // Two units of item 6 became one of item 7, so the count must drop from 2 to 1 along with the
    // change of code.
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
    // Slot 5 is no ingredient of this recipe, yet the change cancels the arming. The next press
    // arms again and the one after it combines.
    set_bag(5, 1);
    EXPECT_EQ(press(), "Press Combine again to consume the two ingredients");
    EXPECT_EQ(press(), "Combined into Medicine 3");
    // The result takes the first ingredient's slot and the other one is emptied.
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
    // With Panacea off only recipes 0 to 2 remain. The selected 3 is now out of range, so it reads
    // "None" and is refused although both ingredients are in the bag.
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
    // The refused presses above armed nothing, so this one still only arms.
    EXPECT_EQ(press(), "Press Combine again to consume the two ingredients");
    EXPECT_EQ(press(), "Combined into Panacea");
    // 25 is Panacea and 0 an empty slot; the sum accepts the result in either of the two slots.
    EXPECT_EQ(bag(0) + bag(1), 25);
}

// The medicines as the game's usable items (kind 10), whose action list is
// the one for usable items.
void MedicinesUsable()
{
    // Codes 6 to 9 are Medicine 1 to 4 and 17 is Full Cure. Byte 6 of a base record is the item's
    // kind, changed here in place.
    for (uint32_t code : {6u, 7u, 8u, 9u, 17u})
        const_cast<uint8_t *>(vq_base_item(code))[6] = 10;
}

TEST_F(Combine, TheItemMenuCombinesAMedicineWithItsPartner)
{
    Widgets widgets;
    Widgets::grid(2, 1, 3, 3); // the action rows of a usable item
    int *toggle = row((kPage + "Combine in item menu").c_str())->value;
    ASSERT_EQ(*toggle, 1) << "on by default";
    // arrange runs before the action list opens and so decides whether Combine is offered.
    // before_confirm runs with the list already open, to test that the bag is looked at again on
    // confirm.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        int slot, partner;
        bool offered;
        std::function<void()> before_confirm;
        int result; // in `slot` afterwards; 0: nothing combined
        const char *toast;
    } cases[] = {
        {"two Medicine 1", [] {}, 0, 3, true, [] {}, 7, "Combined into Medicine 2"},
        {"Full Cure with Medicine 4", [] {}, 2, 1, true, [] {}, 25, "Combined into Panacea"},
        {"the partner left before the confirm", [] {}, 2, 1, true, [] { set_bag(1, 0); }, 0,
         nullptr},
        {"Panacea switch off", [] { g_vq_panacea = 0; }, 2, 1, false, [] {}, 0, nullptr},
        {"toggle off", [toggle] { *toggle = 0; }, 0, 3, false, [] {}, 0, nullptr},
        {"Junk economy off", [] { g_vq_loot_enabled = 0; }, 0, 3, false, [] {}, 0, nullptr},
        {"in battle", [] { in_battle(true); }, 0, 3, false, [] {}, 0, nullptr},
        {"no partner", [] { set_bag(3, 0); }, 0, 3, false, [] {}, 0, nullptr},
    };
    for (const Case &c : cases) {
        new_game();
        MedicinesUsable();
        // Both recipes are ready at the start of each case, so a case that expects no offer has to
        // take away just one condition.
        set_bag(0, 6);
        set_bag(3, 6);
        set_bag(1, 9);
        set_bag(2, 17);
        c.arrange();
        const int item = bag(c.slot), partner = bag(c.partner);
        MenuWidget_InitPool();
        Inv_SelectBag();
        mark_play();
        const size_t log_mark = log().size();
        Menu_OpenItemActionSubmenu(nullptr, 0, c.slot);
        MenuWidgetNode *rows = Widgets::focus();
        ASSERT_NE(rows, nullptr) << c.name;
        EXPECT_EQ(g_MenuItemActionContext, 0) << c.name;
        EXPECT_EQ(rows->list.total_rows, c.offered ? 4 : 3) << c.name;
        EXPECT_EQ(rows->draw != Menu_DrawContextActionList, c.offered) << c.name;
        // The window's normal height is the 32-bit word at offset 12 of its descriptor; the added
        // fourth row makes it 16 taller.
        const int height = int(vq::ReadU32(MenuWidget_LookupSimpleDescriptor(2) + 12));
        EXPECT_EQ(rows->parent->window.height, height + (c.offered ? 16 : 0)) << c.name;
        *toggle = 1;
        // The switches go back on before the continue below, so a case that turned one off cannot
        // affect the next.
        g_vq_panacea = 1;
        g_vq_loot_enabled = 1;
        in_battle(false);
        if (!c.offered) continue;
        c.before_confirm();
        MenuWidget_ClampCursor(rows, 0, 3);
        ASSERT_EQ(MenuWidget_GridCellIndex(rows), 3) << c.name << ": the fourth row";
        Widgets::press(MENU_EVENT_CONFIRM);
        const std::string toasts = log().substr(log_mark);
        if (c.result == 0) {
            // The partner was gone at the confirm, so nothing may be consumed: the list keeps the
            // focus, the chosen item stays and no combine line is logged.
            EXPECT_EQ(Widgets::focus(), rows) << c.name << ": refused, the list stays";
            EXPECT_EQ(bag(c.slot), item) << c.name;
            EXPECT_EQ(play_since().find("combine"), std::string::npos) << c.name;
            continue;
        }
        EXPECT_FALSE(MenuWidget_IsLive(rows)) << c.name << ": the action list closes";
        EXPECT_EQ(bag(c.slot), c.result) << c.name;
        EXPECT_EQ(bag(c.partner), 0) << c.name << ": was " << partner;
        EXPECT_NE(toasts.find(std::string("host: toast: ") + c.toast + "\n"), std::string::npos)
            << toasts;
        char line[64];
        // The line names the medicine, not the chosen item: Medicine 1 gives 0x06 into 0x07, and
        // Full Cure with Medicine 4 gives 0x09 into 0x19.
        snprintf(line, sizeof line, "combine from=0x%02X into=0x%02X menu=1\n",
                 c.result == 25 ? 9 : c.result - 1, c.result);
        EXPECT_NE(play_since().find(line), std::string::npos) << play_since();
    }
}

TEST_F(Combine, BagRowsWithAPartnerCanBeChosen)
{
    // A hand-built parent chain, grid to window to item list, stands in for the open bag menu. The
    // nodes live on the stack and start zeroed.
    MenuWidgetNode items{}, window{}, grid{};
    items.kind = MENU_WIDGET_LIST;
    items.draw = Menu_DrawItemList;
    window.kind = MENU_WIDGET_WINDOW;
    window.id = MENU_BAG_ID;
    window.step = Menu_InventoryInputHandler;
    window.parent = &items;
    grid.kind = MENU_WIDGET_LIST;
    grid.draw = Menu_DrawSelectableEquipSlotList;
    grid.parent = &window;
    // Zero would mean that column 0 is marked, as one case below sets on purpose; -1 means no
    // mark.
    grid.list.marked_column = -1;
    set_bag(0, 7);
    set_bag(4, 7);
    set_bag(5, 8);
    struct Case {
        const char *name;
        int slot;
        std::function<void()> arrange;
        int dimmed;
    } cases[] = {
        {"a partner", 0, [] {}, 0},
        {"no partner", 5, [] {}, 1},
        {"an item picked up to move", 0, [] { g_InvSelectedItemIndex = 2; }, 1},
        {"a marked row", 0, [&grid] { grid.list.marked_column = 0; }, 1},
        {"selection locked", 0, [] { g_MenuSelectionLocked = 1; }, 1},
        {"in battle", 0, [] { in_battle(true); }, 1},
    };
    for (const Case &c : cases) {
        c.arrange();
        // Starts dimmed, so a 0 afterwards shows that the hook cleared it and a 1 that it left the
        // row alone.
        int32_t dimmed = 1;
        VqEquipSlotRowPayload payload = {&grid, c.slot, 0, &dimmed};
        vq_hook_dispatch(VQ_HOOK_EQUIP_SLOT_ROW, &payload);
        EXPECT_EQ(dimmed, c.dimmed) << c.name;
        // Undoes whatever arrange changed, so each case differs from the plain bag in one
        // condition only.
        g_InvSelectedItemIndex = -1;
        grid.list.marked_column = -1;
        g_MenuSelectionLocked = 0;
        in_battle(false);
    }
}

} // namespace
