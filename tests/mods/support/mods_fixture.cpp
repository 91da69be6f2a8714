#include "support/mods_fixture.h"

#include <stdio.h>
#include <string.h>

#include <cstdlib>
#include <fstream>

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/game_state.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/panel/vq_menu_internal.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "support/item_pack.h"

const SaveDir &ModsTest::dir()
{
    static SaveDir d;
    static bool started = false;
    if (!started) {
        started = true;
        vq_host_set_mods(g_vq_mods);
        Save_BindModHost();
        // VQ_TEST_MODS_OFF names mods (by title, "," between) this process
        // starts without, for the few tests that need their room.
        std::ofstream ini(d.path("vq_mods.ini"));
        ini << "Manage mods/All mods=1\n";
        if (const char *off = std::getenv("VQ_TEST_MODS_OFF")) {
            std::string list = off;
            for (size_t at = 0; at < list.size();) {
                size_t end = list.find(',', at);
                if (end == std::string::npos) end = list.size();
                if (end > at) ini << "Manage mods/" << list.substr(at, end - at) << "=0\n";
                at = end + 1;
            }
        }
        ini.close();
        static std::string prefs = d.path("vantor-qel.toml");
        VqHostConfig config = {0, prefs.c_str()};
        EXPECT_EQ(vq_host_init(&config), 0);
        map_cards(d);
    }
    return d;
}

std::string ModsTest::card_path(const char *name)
{
    return dir_path("cards/") + name;
}

std::string ModsTest::companion_path(const std::string &card)
{
    const long gen = disk_state(card);
    if (gen <= 0) return {};
    char suffix[32];
    snprintf(suffix, sizeof suffix, ".%08lx.vqx", gen);
    const size_t slash = card.rfind('/');
    return card.substr(0, slash + 1) + ".vq-ext/" + card.substr(slash + 1) + suffix;
}

void ModsTest::new_game()
{
    memset(g_SaveRuntimeState, 0, sizeof g_SaveRuntimeState);
    ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems()));
    Inv_SetBonusSlotCount(0);
    Inv_SetEzuSlotCount(20);
    Inv_SetWeaponSlot(-1);
    Inv_SetArmorSlot(-1);
    Inv_SelectBag();
    g_SaveRuntimeState[38] = 150; // maximum HP: a game runs
    int choice = 1;
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, &choice);
}

void ModsTest::SetUp()
{
    dir();
    ASSERT_EQ(vq_mod_is_running("vq_stacks"), 1);
    ASSERT_EQ(vq_mod_is_running("vq_economy"), 1);
    new_game();
}

void ModsTest::TearDown()
{
    Inv_ResetActiveList();
    memset(g_SaveRuntimeState, 0, sizeof g_SaveRuntimeState);
}

int ModsTest::bag(int slot)
{
    return Inv_ListGet(Inv_Bag(), slot);
}

void ModsTest::set_bag(int slot, int code)
{
    Inv_ListSet(Inv_Bag(), slot, code);
}

int ModsTest::storage(int slot)
{
    return Inv_ListGet(Inv_Storage(), slot);
}

void ModsTest::set_storage(int slot, int code)
{
    Inv_ListSet(Inv_Storage(), slot, code);
}

VqSettingsRow *ModsTest::row(const char *key)
{
    for (int i = 0; i < vq_menu_row_count(); i++) {
        VqSettingsRow *r = vq_menu_row(i);
        char k[VQ_MENU_KEY_MAX];
        vq_menu_row_key(r, k, sizeof k);
        if (strcmp(k, key) == 0) return r;
    }
    return nullptr;
}

std::string ModsTest::row_text(const char *key)
{
    VqSettingsRow *r = row(key);
    if (r == nullptr) return "<no row>";
    char buf[128];
    vq_menu_row_value_text(r, buf, sizeof buf);
    return buf;
}

std::string ModsTest::log()
{
    return mods_log(dir());
}
