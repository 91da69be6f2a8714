// The bestiary's purchases through the host's profile purchases: the Junk is
// spent and the tier known at once, but vq_collection.ini learns it only
// when the game that paid is saved.
#include <string.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "game/gameplay/mod_state.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "mods/builtin/collection/collection.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/services/vq_service.h"
#include "support/modsave_support.h"

namespace
{

uint32_t s_balance = 100;
int Enabled(void)
{
    return 1;
}
uint32_t Junk(void)
{
    return s_balance;
}
// All or nothing: a price above the balance returns 0 and leaves the balance as it was.
int SpendJunk(uint32_t price)
{
    if (s_balance < price) return 0;
    s_balance -= price;
    return 1;
}
const VqJunkWallet kWallet = {Enabled, Junk, SpendJunk};
FieldActor s_player;

// Runs as a callback of the wallet's mod descriptor, so the service is published under the id the
// host passes in.
int PublishWallet(const char *id)
{
    return vq_service_publish("junk", 1, &kWallet, id);
}

VQ_PROCESS_TEST(BestiaryTx, ASavedGameWritesTheBoughtTier)
{
    SaveDir d;
    map_cards(d);
    Save_BindModHost();
    ModState_BindModHost();
    ASSERT_EQ(vq_mod_bind_native(), 1);
    static const VqModDescriptor wallet = {"test", "Test", "1", nullptr, PublishWallet, nullptr};
    static const VqModDescriptor *const mods[] = {&vq_mod_vq_collection, &wallet, nullptr};
    // The list ends at its null entry. It is set before vq_host_init, which starts the mods.
    vq_host_set_mods(mods);
    g_SaveRuntimeState[64] = g_SaveRuntimeState[66] = 0xFF; // nothing equipped
    std::ofstream(d.path("vq_mods.ini")) << "Manage mods/All mods=1\n";
    const std::string prefs = d.path("vantor-qel.toml");
    VqHostConfig config = {0, prefs.c_str()};
    ASSERT_EQ(vq_host_init(&config), 0);
    ASSERT_EQ(vq_mod_is_running("vq_collection"), 1);
    // These three lines put the game in the field with a player before the new-game hook runs.
    g_SaveRuntimeState[38] = 100; // a game runs
    g_PlayerEntity = &s_player;
    g_GameStateBlock = 0;
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);

    const int rat = vq_creature_find("vq1/rat");
    ASSERT_GE(rat, 0);
    // Starts the rat at tier bits 1 with a count of 3. Saving the profile at once puts that state
    // on disk.
    vq_profile_set_creature("vq1/rat", 1, 3);
    ASSERT_EQ(vq_profile_save(), 1);
    // The baseline that shows the purchase alone leaves the file untouched.
    const Bytes before = read_file(d.path("vq_collection.ini"));

    ASSERT_EQ(vq_bestiary_buy(rat), 1) << vq_col_last_said();
    EXPECT_STREQ(vq_col_last_said(), "Information available; save the game to keep this purchase");
    // The tier cost 2, taken from the wallet's 100 at the time of purchase, not at the save.
    EXPECT_EQ(s_balance, 98u);
    // Known bits join the stored 1 with the pending 2, giving 3, while the profile itself still
    // answers 1 on the next line.
    EXPECT_EQ(vq_known_bits(rat), 3);
    EXPECT_EQ(vq_profile_creature("vq1/rat", nullptr), 1u);
    EXPECT_EQ(read_file(d.path("vq_collection.ini")), before);
    // With weaknesses pending, the next tier on sale is the loot.
    int tier = 0;
    // Bits 1 and 2 both count as known here, so the offer moves on to bit 4 at a price of 3.
    // Ignoring the pending bit would offer the same tier twice.
    EXPECT_EQ(vq_bestiary_next_price(rat, &tier), 3u);
    EXPECT_EQ(tier, 4);

    // Saving the game is what commits the pending tier, so the profile now answers 3 where it
    // answered 1 before.
    ASSERT_EQ(save_game("bu00:BESTIARY"), 0);
    EXPECT_EQ(vq_profile_creature("vq1/rat", nullptr), 3u);
    const Bytes after = read_file(d.path("vq_collection.ini"));
    const std::string text(after.begin(), after.end());
    // The first 3 is the tier bits, 1 | 2. The second is the count set at the start, which the
    // purchase must not change.
    EXPECT_NE(text.find("creature vq1/rat 3 3 0\n"), std::string::npos) << text;
}

} // namespace
