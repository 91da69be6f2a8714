// The native table of the host services: built from the game's state once,
// refused whole, and answering "no game, in battle" while unbound.
#include <string.h>

#include <thread>

#include <gtest/gtest.h>

#include "child_process.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/registry/vq_registry.h"
#include "support/game_fake.h"

// Checks how the host services get their table of nine pointers into the game. Tests offer a table
// of their own through vq_api_native_bind or have vq_mod_bind_native build one from a FakeGame,
// then read the result through vq_api_native. A table is accepted once, and from the thread that
// owns the registry. A refused one leaves the earlier state in place.
static int Yes(void)
{
    return 1;
}
static int Limit(const VqNativeApi *)
{
    return 7;
}
static const uint8_t *NoItem(uint32_t)
{
    return nullptr;
}

static uint8_t s_inventory[4612];
static int s_index[2], s_storage[2], s_limit;
static uint16_t *s_override;

// Values follow the member order of VqNativeApi. s_override is itself null, but its address is
// not, so the table counts as complete.
static VqNativeApi FullTable(void)
{
    return VqNativeApi{s_inventory, Yes,       Yes,      Limit,      NoItem,
                       s_index,     s_storage, &s_limit, &s_override};
}

VQ_PROCESS_TEST(NativeBind, UnboundCountsAsNoGameInBattle)
{
    EXPECT_EQ(vq_api_native_in_battle(), 1);
    EXPECT_EQ(vq_api_native_loaded(), 0);
    EXPECT_EQ(vq_api_native()->inventory, nullptr);
    EXPECT_EQ(vq_mod_bind_native(), 0) << "no game state to bind";
    EXPECT_EQ(vq_api_native()->loaded, nullptr);
}

VQ_PROCESS_TEST(NativeBind, ATableWithOneNullEntryIsRefusedWhole)
{
    // The table is copied as nine plain pointers so that entries can be cleared by number. A new
    // member means changing each 9 here.
    for (int entry = 0; entry < 9; entry++) {
        VqNativeApi table = FullTable();
        void *slots[9];
        memcpy(slots, &table, sizeof slots);
        slots[entry] = nullptr;
        memcpy(&table, slots, sizeof slots);
        EXPECT_EQ(vq_api_native_bind(&table), 0) << "entry " << entry;
        EXPECT_EQ(vq_api_native()->inventory, nullptr) << "entry " << entry;
        EXPECT_EQ(vq_api_native()->in_battle, nullptr) << "entry " << entry;
    }
    EXPECT_EQ(vq_api_native_bind(nullptr), 0);
    EXPECT_EQ(vq_api_native_in_battle(), 1);
}

VQ_PROCESS_TEST(NativeBind, TheGameStateIsBoundOnceAndTheSecondCallChangesNothing)
{
    FakeGame game;
    game.slot_limit = 24;
    ASSERT_EQ(vq_mod_bind_native(), 1);
    const VqNativeApi *api = vq_api_native();
    EXPECT_EQ(api->inventory, game.runtime + 64);
    EXPECT_EQ(api->loaded, vq_game_loaded);
    EXPECT_EQ(api->in_battle, vq_in_battle);
    // Compared by its answer, not by its address: it has to give the limit set in the game above.
    EXPECT_EQ(api->slot_limit(api), 24);
    EXPECT_EQ(api->base_item, vq_base_item);
    EXPECT_EQ(api->selection_index, game.selection_index);
    EXPECT_EQ(api->selection_from_storage, game.selection_from_storage);
    EXPECT_EQ(api->override_limit, &game.override_limit);
    EXPECT_EQ(api->active_list_override, &game.active_list_override);

    // Loaded and battle follow the game.
    EXPECT_EQ(vq_api_native_loaded(), 0);
    EXPECT_EQ(vq_api_native_in_battle(), 0);
    // Changed after binding, so the answers below must come from the game at each call, not from
    // values kept at bind time.
    int core = 0;
    void *actor = &core;
    game.player = &actor;
    game.runtime[38] = 50;
    game.block = 0x2;
    EXPECT_EQ(vq_api_native_loaded(), 1);
    EXPECT_EQ(vq_api_native_in_battle(), 1);

    EXPECT_EQ(vq_mod_bind_native(), 0);
    const VqNativeApi other = FullTable();
    EXPECT_EQ(vq_api_native_bind(&other), 0);
    EXPECT_EQ(vq_api_native()->inventory, game.runtime + 64) << "the first table stays";
}

VQ_PROCESS_TEST(NativeBind, AnotherThreadIsRefused)
{
    FakeGame game;
    // Must come before the thread starts, or the other thread could become the owner.
    EXPECT_EQ(vq_reg_registration_access(), VQ_OK); // this thread owns the registry
    int from_thread = -1, direct = -1;
    std::thread t([&] {
        from_thread = vq_mod_bind_native();
        const VqNativeApi table = FullTable();
        direct = vq_api_native_bind(&table);
    });
    // The results are read after the join, so the two threads do not race for them.
    t.join();
    EXPECT_EQ(from_thread, 0);
    EXPECT_EQ(direct, 0);
    EXPECT_EQ(vq_api_native()->inventory, nullptr);
    EXPECT_EQ(vq_mod_bind_native(), 1) << "the owner thread still binds";
}
