// The Junk wallet on the real host: the services "junk" and "wallet", the
// price rule, the loot record's check, reset and legacy upgrade, the debug
// rows, and the balance and preset through a save.
#include <string.h>

#include <vector>

#include <vq/bytes_le.h>
#include <vq/mod_save_format.h>

#include "game/gameplay/inventory/inventory.h"
#include "mods/builtin/economy/economy_loot.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/services/vq_service.h"
#include "support/item_pack.h"
#include "support/mods_fixture.h"

namespace
{

// The loot record, wallet state and enabled flag are globals that outlive a test, so they are
// reset both before and after each one. The base fixture is set up before the first reset and torn
// down after the last.
class Loot : public ModsTest
{
  protected:
    void SetUp() override
    {
        ModsTest::SetUp();
        reset_wallet();
    }
    void TearDown() override
    {
        reset_wallet();
        ModsTest::TearDown();
    }
    // The wallet as the program starts: balance 0, "Normal", economy on.
    static void reset_wallet()
    {
        *vq_loot_record() = VqLootRecord{};
        // A zeroed record would mean preset 0, which is Relaxed, so Normal has to be written
        // explicitly.
        vq_loot_record()->preset = 1;
        g_vq_wallet = VqWalletState{};
        g_vq_loot_enabled = 1;
    }
    static const VqJunkApi *junk()
    {
        // The service lookup is by name and version, and the cast must name the struct that
        // belongs to that pair, since the compiler cannot check it.
        return static_cast<const VqJunkApi *>(vq_service_get("junk", 1));
    }
    static const VqWalletApi *wallet()
    {
        return static_cast<const VqWalletApi *>(vq_service_get("wallet", 1));
    }
    // Equips armor holding the Bargain effect in bag slot 0.
    static void equip_bargain()
    {
        uint8_t *rec = Inv_RecordData(0);
        // All 32 bytes of record 0 are cleared first, so nothing left there can add to the effect
        // written at byte 21.
        memset(rec, 0, 32);
        rec[0] = 1, rec[4] = 150, rec[ITEM_KIND] = 9, rec[1] = 2, rec[20] = 1, rec[21] = VQ_BARGAIN;
        set_bag(0, 256);
        Inv_SetArmorSlot(0);
    }
};

TEST_F(Loot, PricesFollowPresetBargainAndPlaystyle)
{
    struct Case {
        const char *name;
        uint8_t preset;
        bool bargain;
        uint32_t base, price;
    };
    // Grind is the 125% level: 15 * 1.25 = 18.75 and the expected price is 19, so the rule does
    // not simply drop the fraction. A base of 1 still costs 1 after both discounts, while a base
    // of 0 stays free even on Grind. An unknown stored preset falls back to Normal instead of
    // failing.
    const Case cases[] = {
        {"Normal", 1, false, 15, 15},
        {"Relaxed", 0, false, 15, 11},
        {"Grind", 2, false, 15, 19},
        {"Normal with Bargain", 1, true, 15, 13},
        {"Relaxed with Bargain", 0, true, 1, 1},
        {"a grenade on Relaxed with Bargain", 0, true, 15, 9},
        {"a stored preset 7 is Normal", 7, false, 15, 15},
        {"base 0", 2, true, 0, 0},
    };
    for (const Case &c : cases) {
        // Each case needs a new game because the Bargain armor of an earlier case would otherwise
        // still lower the price. The preset is written afterwards, so the price is taken from the
        // case's value.
        new_game();
        vq_loot_record()->preset = c.preset;
        if (c.bargain) equip_bargain();
        EXPECT_EQ(junk()->price(c.base), c.price) << c.name;
    }
}

TEST_F(Loot, BalanceNeverPassesTheCapNorWraps)
{
    const VqJunkApi *j = junk();
    ASSERT_NE(j, nullptr);
    vq_loot_record()->balance = 500;
    // Spending is all or nothing: 501 from a balance of 500 returns 0 and takes nothing, while
    // exactly 500 is paid and leaves 0.
    EXPECT_EQ(j->spend_junk(501), 0);
    EXPECT_EQ(j->junk(), 500u);
    EXPECT_EQ(j->spend_junk(500), 1);
    EXPECT_EQ(j->junk(), 0u);
    vq_loot_record()->balance = 99998;
    j->give_junk(5);
    EXPECT_EQ(j->junk(), 99999u);
    // In 32 bits 99999 + 0xFFFFFFFF wraps to 99998, which is under the cap. A clamp applied after
    // a plain addition would therefore lose one Junk here instead of staying at 99999.
    j->give_junk(0xFFFFFFFFu);
    EXPECT_EQ(j->junk(), 99999u);

    const VqWalletApi *w = wallet();
    ASSERT_NE(w, nullptr);
    // The table reports its own size, which is checked before the test calls through its function
    // pointers.
    ASSERT_GE(w->size, 64u);
    vq_loot_record()->balance = 99990;
    w->battle_junk(5);
    // Junk earned in the battle but not yet credited already takes up room: 99999 - 99990 - 5 = 4.
    EXPECT_EQ(w->room(), 4u);
    w->battle_junk(0xFFFFFFF0u);
    // Battle Junk has the same cap of its own. Balance and battle Junk now add up to more than
    // 99999, and the room must then read 0, not a wrapped negative number.
    EXPECT_EQ(g_vq_wallet.battle_junk, 99999u);
    EXPECT_EQ(w->room(), 0u);
    EXPECT_EQ(w->policy(), nullptr);
}

TEST_F(Loot, RecordCheckResetAndRewardsCopy)
{
    VqLootRecord r = {};
    // One above the cap makes the check return 1. The reset that follows clears the balance but
    // keeps the player's preset of 2.
    r.balance = 100000, r.preset = 2;
    EXPECT_EQ(vq_loot_check(&r), 1);
    vq_loot_reset(&r);
    EXPECT_EQ(r.balance, 0u);
    EXPECT_EQ(r.preset, 2);
    r = {};
    // A balance exactly at the cap is accepted, and the other fields are repaired instead of
    // refused: preset 7 becomes 1, flags 0xFF are masked to 1, and hits and random are cleared.
    // The counters dry and charm must survive.
    r.balance = 99999, r.preset = 7, r.flags = 0xFF, r.hits[3] = 4, r.random = 9, r.dry = 3,
    r.charm = 2;
    EXPECT_EQ(vq_loot_check(&r), 0);
    EXPECT_EQ(r.preset, 1);
    EXPECT_EQ(r.flags, 1);
    EXPECT_EQ(r.hits[3], 0);
    EXPECT_EQ(r.random, 0u);
    EXPECT_EQ(r.dry, 3);
    EXPECT_EQ(r.charm, 2);

    VqLootRecord *live = vq_loot_record();
    live->dry = 5, live->preset = 2, live->economy_pity = 7;
    VqRewardProgress p = {};
    // Reward progress travels by copy: a change to p reaches the live record only through
    // put_rewards.
    wallet()->get_rewards(&p);
    EXPECT_EQ(p.dry, 5);
    EXPECT_EQ(p.economy_pity, 7);
    p.charm = 3, p.untouched[0] = 0xEE;
    wallet()->put_rewards(&p);
    EXPECT_EQ(live->charm, 3);
    EXPECT_EQ(live->preset, 2); // not part of the copy
    EXPECT_EQ(wallet()->preset(), 2);
}

// A legacy Junk block: tag, version, balance and the version's words, with
// its check words closed (or the first one broken).
std::vector<uint8_t> junk_block(uint32_t version, uint32_t balance, bool first_check_holds)
{
    namespace ms = vq::modsave;
    std::vector<uint8_t> b(32, 0);
    memcpy(b.data(), "VQLT", 4);
    vq::WriteU32(&b[4], version);
    vq::WriteU32(&b[8], balance);
    const uint32_t rewards = 0x00070003u;              // held rare 7, dry 3
    // Split up, the low 16 bits are the 9 charm battles, the next byte is preset 2 and the top
    // byte is flag 1.
    const uint32_t settings = 0x01020009u;             // economy off, Grind, 9 charm battles
    const uint32_t broken = first_check_holds ? 0 : 1; // flips the check
    // The first check word sits behind the data it covers, so it moves from byte 12 to 16 to 20 as
    // the versions add words. It is the XOR of a constant with each of those words.
    switch (version) {
    case 1:
        vq::WriteU32(&b[12], (ms::kJunkCheckA ^ balance) + broken);
        break;
    case 2:
        vq::WriteU32(&b[12], rewards);
        vq::WriteU32(&b[16], (ms::kJunkCheckA ^ balance ^ rewards) + broken);
        break;
    default:
        vq::WriteU32(&b[12], rewards);
        vq::WriteU32(&b[16], settings);
        vq::WriteU32(&b[20], (ms::kJunkCheckA ^ balance ^ rewards ^ settings) + broken);
        // The low byte, 5, is the pity that only version 4 is expected to read; version 3 gets the
        // same bytes and must report 0. The second check covers this word alone and stays right
        // even when the first is broken.
        vq::WriteU32(&b[24], 0x0605u);
        vq::WriteU32(&b[28], ms::kJunkCheckB ^ 0x0605u);
    }
    return b;
}

TEST_F(Loot, LegacyJunkBlockVersions)
{
    struct Case {
        const char *name;
        uint32_t version;
        bool holds;
        uint32_t balance;
        uint16_t dry, held, charm;
        uint8_t preset, flags, pity;
    };
    // A failed check or an unknown version 5 is not an error to the caller: the upgrade still
    // returns 0, but the record comes out empty with the Normal preset. Versions 1 and 2 carry no
    // settings word, so they end at preset 1 and flags 0.
    const Case cases[] = {
        {"version 1", 1, true, 1230, 0, 0, 0, 1, 0, 0},
        {"version 2", 2, true, 1230, 3, 7, 0, 1, 0, 0},
        {"version 3", 3, true, 1230, 3, 7, 9, 2, 1, 0},
        {"version 4", 4, true, 1230, 3, 7, 9, 2, 1, 5},
        {"version 1, first check fails", 1, false, 0, 0, 0, 0, 1, 0, 0},
        {"version 2, first check fails", 2, false, 0, 0, 0, 0, 1, 0, 0},
        {"version 3, first check fails", 3, false, 0, 0, 0, 0, 1, 0, 0},
        {"version 4, first check fails", 4, false, 0, 0, 0, 0, 1, 0, 0},
        {"version 5", 5, true, 0, 0, 0, 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VqLootRecord r = {};
        r.preset = 1;
        // The 77 shows that the old balance is replaced even when the block is rejected, where 0
        // is expected.
        r.balance = 77;
        const std::vector<uint8_t> b = junk_block(c.version, 1230, c.holds);
        EXPECT_EQ(vq_loot_upgrade(&r, b.data(), uint32_t(b.size()), 0), 0);
        EXPECT_EQ(r.balance, c.balance);
        EXPECT_EQ(r.dry, c.dry);
        EXPECT_EQ(r.held_rare, c.held);
        EXPECT_EQ(r.charm, c.charm);
        EXPECT_EQ(r.preset, c.preset);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.economy_pity, c.pity);
    }
    VqLootRecord r = {};
    // Here the check word is right but the balance is one above the cap, and this does return 1.
    // The calls below each spoil one more thing: a length of 31, a last argument of 1, and the
    // tag.
    std::vector<uint8_t> b = junk_block(1, 100000, true);
    EXPECT_EQ(vq_loot_upgrade(&r, b.data(), 32, 0), 1);
    b = junk_block(1, 5, true);
    EXPECT_EQ(vq_loot_upgrade(&r, b.data(), 31, 0), 1);
    EXPECT_EQ(vq_loot_upgrade(&r, b.data(), 32, 1), 1);
    b[0] = 'X';
    EXPECT_EQ(vq_loot_upgrade(&r, b.data(), 32, 0), 1);
}

TEST_F(Loot, DebugRowsAndTheBalanceThroughASave)
{
    EXPECT_EQ(row_text("VI Zevovudadiri/Economy/Junk"), "0");
    vq_menu_row_accept(row("VI Zevovudadiri/Debug/Loot tuning/Give 1000 Junk"));
    vq_menu_row_accept(row("VI Zevovudadiri/Debug/Loot tuning/Give 1000 Junk"));
    EXPECT_NE(log().find("host: toast: +1000 Junk (total 1000)"), std::string::npos);
    EXPECT_EQ(row_text("VI Zevovudadiri/Economy/Junk"), "2000");
    vq_loot_record()->balance = 1230;
    vq_loot_record()->preset = 2;
    ASSERT_EQ(save_game("bu00:BASLUS-JUNK"), 0);
    new_game();
    // A balance of 5 differs from both the saved 1230 and a new game's 0, so only a real load can
    // bring back 1230.
    vq_loot_record()->balance = 5;
    ASSERT_EQ(load_game("bu00:BASLUS-JUNK"), 0);
    EXPECT_EQ(vq_loot_record()->balance, 1230u);
    EXPECT_EQ(row_text("VI Zevovudadiri/Economy/Junk"), "1230");
    EXPECT_EQ(row_text("VI Zevovudadiri/Economy/Advanced Legacy/Difficulty"), "Grind");
    EXPECT_NE(log().find("vq_economy: save loaded: Junk 1230, preset Grind, economy on"),
              std::string::npos);
    EXPECT_NE(log().find("vq_economy: service junk v1"), std::string::npos);
    EXPECT_NE(log().find("vq_stacks: service stacks v1"), std::string::npos);
}

TEST_F(Loot, JunkStacksOnlyWhileTheEconomyIsOff)
{
    ASSERT_TRUE(invtest::LoadItems({{1, 10}})); // Junk a plain item, as on the disc
    set_bag(0, 20), set_bag(1, 20);
    ASSERT_EQ(Inv_AddItem(20), 0);
    EXPECT_EQ(bag(2), 20); // the economy counts Junk: no stack
    g_vq_loot_enabled = 0;
    ASSERT_EQ(Inv_AddItem(20), 0);
    EXPECT_EQ(bag(3), 0);
    const VqStacksApi *s = static_cast<const VqStacksApi *>(vq_service_get("stacks", 1));
    // Two Junk placed by hand, one added to slot 2 and one stacked make 4, although only three
    // slots are filled.
    EXPECT_EQ(s->total(0, 20), 4u);
}

} // namespace
