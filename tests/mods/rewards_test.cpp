// Battle rewards on the real host: the Enhanced Junk of a won battle, the
// rare chance by preset driven through the stored random word, "Rare drop
// within", held rares placed first, economy mods delivered as Mod Permits and
// unlocked only when taken, the rare pick's path and odds, and the hit
// counts of a battle. The "catalog" service is a fake over a local bit set.
#include <string.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/combat_slots.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/economy/economy_loot.h"
#include "mods/builtin/economy/economy_policy.h"
#include "mods/builtin/economy/economy_routing.h"
#include "mods/builtin/rewards/rewards.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/registry/vq_records.h"
#include "mods/host/registry/vq_registry.h"
#include "support/field_game.h"
#include "support/item_pack.h"
#include "support/wallet_reset.h"

namespace
{

uint32_t s_unlocked; // bit n: armor effect n unlocked

// The range check comes first, so the shift stays within the 32-bit mask. Unknown codes count as
// locked.
int FakeUnlocked(uint32_t code)
{
    return code >= 1 && code <= 20 && (s_unlocked >> code & 1);
}
// Returns 1 only when the bit changes; an effect that is already unlocked or out of range gives 0.
int FakeUnlock(uint32_t code)
{
    if (code < 1 || code > 20 || (s_unlocked >> code & 1)) return 0;
    s_unlocked |= 1u << code;
    return 1;
}
const VqCatalogApi kFakeCatalog = {FakeUnlocked, FakeUnlock};
// A catalog without functions plays the part of an absent service.
const VqCatalogApi kNoCatalog = {nullptr, nullptr};

// Armor effects of the four economy mods.
constexpr uint32_t kScavenger = 18, kLuckyFind = 19, kSalvager = 20, kBargain = 17;
// With this mask there is no economy mod left to offer. Tests that need a certain mod clear just
// its bit, which leaves the pick one choice.
constexpr uint32_t kAllMods =
    1u << kScavenger | 1u << kLuckyFind | 1u << kSalvager | 1u << kBargain;

// The engine's generator, written out again.
uint32_t Xorshift(uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// A stored word whose next draws, modulo 100 or 1000, pass the tests in order.
template <typename... Tests> uint32_t WordFor(uint32_t m, Tests... tests)
{
    const std::vector<std::function<bool(uint32_t)>> list = {tests...};
    // 0 is left out because the generator maps it to itself. The bound turns tests that cannot be
    // met into a failure instead of an endless loop.
    for (uint32_t w = 1; w < 10000000; w++) {
        uint32_t x = w;
        bool ok = true;
        for (const auto &test : list) {
            // The state is carried from test to test, so the nth test sees the nth draw. A call
            // has one modulus m for its whole chain.
            x = Xorshift(x);
            if (!test(x % m)) {
                ok = false;
                break;
            }
        }
        if (ok) return w;
    }
    ADD_FAILURE() << "no word found";
    return 1;
}

// Drives the reward hook on the real host with hand-made reward lists. The loot record, the
// tuning, the mod state and the fake catalog are globals, so SetUp and TearDown both bring them
// back to a known state.
class Rewards : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        reset();
        s_unlocked = kAllMods;
        g_vq_rw_catalog_test = &kFakeCatalog;
        mark_play();
    }
    void TearDown() override
    {
        g_vq_rw_catalog_test = nullptr;
        reset();
        memset(g_BattleEnemySlots, 0, sizeof g_BattleEnemySlots);
        in_battle(false);
        FieldGame::TearDown();
    }
    static void reset()
    {
        ResetWallet();
        // The expected numbers below are worked from these values, not from the shipped defaults.
        // They are filled in by position, so a new or moved field in VqRwTuning shifts them.
        g_vq_rw_tuning = VqRwTuning{1, 8, 12, 25, 25, 4, 1, 25, 8, 8};
        g_vq_rw = VqRwState{};
        g_vq_rw.last_active = 1;
    }
    // Mirrors what the hook is handed, so the field order and the unused word matter. slots may be
    // null, and the Junk then goes to the balance.
    struct Payload {
        int32_t exp;
        uint32_t zero;
        BattleRewardSlot *slots;
    };
    // A won battle: the list's first `used` entries hold item 1.
    struct Battle {
        BattleRewardSlot slots[BATTLE_REWARD_SLOTS];
        explicit Battle(int used)
        {
            // Item 0 marks a free entry. The used ones come first, so a reward added by the mod
            // lands at index `used`.
            for (int i = 0; i < BATTLE_REWARD_SLOTS; i++)
                slots[i] = {uint16_t(i < used ? 1 : 0), -1};
        }
        void win(int exp = 50) { rewards(exp, slots); }
        std::vector<int> items() const
        {
            std::vector<int> v;
            for (const auto &s : slots)
                if (s.item != 0) v.push_back(s.item);
            return v;
        }
    };
    static void rewards(int exp, BattleRewardSlot *slots)
    {
        Payload p = {exp, 0, slots};
        vq_hook_dispatch(VQ_HOOK_BATTLE_REWARDS, &p);
    }
    static void equip_armor(uint32_t effect)
    {
        // Builds an armor record from zeroed bytes, so nothing stays from the previous case, with
        // the effect in byte 21. The armor must be in the bag before its slot is chosen.
        uint8_t *rec = Inv_RecordData(0);
        memset(rec, 0, 32);
        rec[0] = 1, rec[4] = 150, rec[ITEM_KIND] = 9, rec[1] = 2, rec[20] = 1;
        rec[21] = uint8_t(effect);
        set_bag(0, 256);
        Inv_SetArmorSlot(0);
    }
    static VqLootRecord &rec() { return *vq_loot_record(); }
    static VqRewardProgress progress()
    {
        VqRewardProgress p;
        vq_rw_get(&p);
        return p;
    }
};

// Scavenger's 1.5 on 7 is 10.5, paid as 10. The cap of 12 binds the ordinary battle with EXP 1000
// but not the boss battle, which pays 31. Each row starts from a new game, so the balance read at
// the end is this battle's pay alone.
TEST_F(Rewards, EnhancedJunkFollowsExpHitsBossPresetAndScavenger)
{
    const struct {
        const char *name;
        int preset, boss, exp, hits;
        uint32_t armor;
        uint32_t junk;
    } cases[] = {
        {"Normal, EXP 50, 2 hits", 1, 0, 50, 2, 0, 7},
        {"Relaxed", 0, 0, 50, 2, 0, 10},
        {"Normal with Scavenger", 1, 0, 50, 2, kScavenger, 10},
        {"Grind", 2, 0, 50, 2, 0, 5},
        {"boss, EXP 300, no hit", 1, 1, 300, 0, 0, 31},
        {"capped at 12, 4 hits", 1, 0, 1000, 4, 0, 12},
    };
    for (const auto &c : cases) {
        reset();
        new_game();
        if (c.armor != 0) equip_armor(c.armor);
        rec().preset = uint8_t(c.preset);
        // The hits are put straight into the loot record for one enemy slot, in place of a fought
        // battle.
        rec().hits[3] = uint16_t(c.hits);
        g_vq_rw.boss = c.boss;
        rewards(c.exp, nullptr); // no list: the Junk goes straight to the balance
        EXPECT_EQ(vq_loot_junk(), c.junk) << c.name;
    }
}

TEST_F(Rewards, TheRareChanceGrowsByPresetUntilCertain)
{
    // Chance in tenths of a percent at dry battles d, and the dry count at
    // which the rare no longer draws.
    const struct {
        const char *name;
        int preset;
        uint32_t base, step;
        uint16_t certain_dry;
    } cases[] = {
        {"Normal 4.0 + 1.0, 25th battle", 1, 40, 10, 24},
        {"Relaxed 6.0 + 1.5, 18th battle", 0, 60, 15, 17},
        {"Grind 2.0 + 0.6, 33rd battle", 2, 20, 6, 32},
    };
    for (const auto &c : cases) {
        for (uint16_t d : {uint16_t(0), uint16_t(5)}) {
            // A draw below the threshold wins. Normal with 5 dry battles gives 40 + 5 x 10 = 90,
            // so 89 hits and 90 misses. The two draws next to the threshold pin both the chance
            // and the comparison.
            const uint32_t threshold = c.base + d * c.step;
            for (const bool hit : {true, false}) {
                reset();
                rec().preset = uint8_t(c.preset);
                rec().dry = d;
                rec().random = WordFor(
                    1000, [&](uint32_t r) { return hit ? r == threshold - 1 : r == threshold; });
                // The list is empty, so a rare that drops has room and nothing is held over to the
                // next case.
                Battle(0).win();
                EXPECT_EQ(rec().dry, hit ? 0 : d + 1)
                    << c.name << " dry " << d << " draw " << (hit ? threshold - 1 : threshold);
            }
        }
        // The last dry battle before the limit still draws (and misses); at
        // the limit the rare is certain.
        for (const int before : {1, 0}) {
            reset();
            rec().preset = uint8_t(c.preset);
            rec().dry = uint16_t(c.certain_dry - before);
            // 999 loses against each chance reached here. For Normal that is 40 + 23 x 10 = 270 at
            // 23 dry battles and would be 280 at 24, so the drop at 24 comes from the guarantee
            // and not from the growing chance.
            const uint32_t word = WordFor(1000, [](uint32_t r) { return r == 999; });
            rec().random = word;
            s_unlocked = kAllMods;
            Battle(0).win();
            if (before) {
                EXPECT_EQ(rec().dry, c.certain_dry) << c.name << ": one battle before";
            } else {
                EXPECT_EQ(rec().dry, 0) << c.name << ": certain";
            }
        }
    }
}

TEST_F(Rewards, RareDropWithinCountsDownTheGuarantee)
{
    // Normal is certain in the 25th battle, so 20 dry leave 5. At 30 dry the count would be -5 and
    // is held at 1, the next battle. The row keeps counting with the economy off.
    const char *key = "VI Zevovudadiri/Economy/Rare drop within";
    const struct {
        const char *name;
        uint16_t dry;
        uint32_t armor;
        int economy;
        const char *text;
    } cases[] = {
        {"Normal, 20 dry", 20, 0, 1, "5 battles"}, {"Lucky Find", 20, kLuckyFind, 1, "3 battles"},
        {"24 dry", 24, 0, 1, "1 battle"},          {"past the guarantee", 30, 0, 1, "1 battle"},
        {"economy off", 20, 0, 0, "5 battles"},
    };
    for (const auto &c : cases) {
        reset();
        new_game();
        if (c.armor != 0) equip_armor(c.armor);
        rec().dry = c.dry;
        g_vq_loot_enabled = c.economy;
        EXPECT_EQ(row_text(key), c.text) << c.name;
    }
    // The last row leaves the economy off, and reset() does not touch this switch.
    g_vq_loot_enabled = 1;
}

TEST_F(Rewards, ARareThatFindsTheListFullComesFirstNextBattle)
{
    rec().dry = 24; // certain
    // With each entry taken, the rare has no place. It has to move to held_rare, and the game's
    // own items must not be overwritten.
    Battle full(BATTLE_REWARD_SLOTS);
    full.win();
    const uint16_t held = rec().held_rare;
    ASSERT_NE(held, 0) << "the rare waits";
    EXPECT_EQ(full.items(), std::vector<int>(BATTLE_REWARD_SLOTS, 1));
    EXPECT_NE(play_since().find("rolled=0x"), std::string::npos);

    rec().dry = 24;
    // Two entries are used, so index 2 is the first free one. The held rare takes it, and the rare
    // rolled in this battle follows at index 3.
    Battle next(2);
    next.win();
    ASSERT_GE(next.items().size(), 4u);
    EXPECT_EQ(next.slots[2].item, held) << "the held rare first";
    EXPECT_NE(next.slots[3].item, 0) << "this battle's rare after it";
    EXPECT_EQ(rec().held_rare, 0);
    EXPECT_NE(play_since().find("carried=0x" +
                                [&] {
                                    char hex[8];
                                    snprintf(hex, sizeof hex, "%04X", held);
                                    return std::string(hex);
                                }()),
              std::string::npos);
}

TEST_F(Rewards, AnEconomyModIsUnlockedOnlyWhenItsPermitIsTaken)
{
    for (const bool take : {true, false}) {
        SCOPED_TRACE(take ? "taken" : "left");
        reset();
        new_game();
        mark_play();
        // Bargain is the only locked mod, so the forced economy pick can have just one result.
        s_unlocked = kAllMods & ~(1u << kBargain);
        rec().dry = 24;
        rec().economy_pity = 7; // forced by the guarantee of 8
        Battle b(1);
        b.win();
        EXPECT_NE(play_since().find("path=+econ!"), std::string::npos) << play_since();
        ASSERT_EQ(b.slots[1].item, VQ_RW_MOD_PERMIT) << "shown as a Mod Permit";
        // An index into the economy mods, not the armor effect number: Salvager is 2 and Bargain
        // 3, while their effects are 20 and 17.
        EXPECT_EQ(g_vq_rw.pending_econ, 3);

        // The reward row shows the mod's name in its own colour.
        invtest::PackExtras names;
        // Text entries count from 0, so the Mod Permit's name is at its code minus 1, and the
        // table has to reach that far. The row hook must replace this name.
        names.item_names.resize(VQ_RW_MOD_PERMIT);
        names.item_names[VQ_RW_MOD_PERMIT - 1] = {28, 20, 33, 15, 31, 20, 33, 28, 24, 35};
        ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems(), 235, names));
        show_list({1, VQ_RW_MOD_PERMIT, VQ_JUNK});
        // Read before the hook runs, because the row changes the global draw colour and the next
        // tick has to bring this value back.
        const uint32_t colour = g_DrawPrimColor;
        const uint8_t *text = Text_LookupTable8(VQ_RW_MOD_PERMIT - 1);
        ASSERT_NE(text, nullptr);
        g_vq_routing.pending = 0; // the Junk row is not this one
        vq_hook_dispatch(VQ_HOOK_SLOT_ROW, &text);
        const uint8_t bargain[] = {17, 48, 65, 54, 48, 56, 61, 15, 60, 62, 51, 0xFF};
        EXPECT_EQ(memcmp(text, bargain, sizeof bargain), 0) << "\"Bargain mod\" in game letters";
        EXPECT_EQ(g_DrawPrimColor, 0x30A8D0u);
        // The shaded colour is the row colour with each byte halved: 0x30, 0xA8, 0xD0 become 0x18,
        // 0x54, 0x68.
        EXPECT_EQ(g_DrawColorShaded, 0x185468u);
        vq_rw_tick();
        EXPECT_EQ(g_DrawPrimColor, colour) << "the colours come back";
        ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems()));

        // Taking the entry is imitated by putting the permit in the bag. A tick runs with the list
        // open and another after it has closed; what the bag holds then decides between the unlock
        // and "econ_left".
        if (take) set_bag(5, VQ_RW_MOD_PERMIT);
        vq_rw_tick();
        close_list();
        vq_rw_tick();
        EXPECT_EQ(FakeUnlocked(kBargain), take ? 1 : 0);
        EXPECT_EQ(bag(5), 0) << "the Mod Permit leaves the bag";
        EXPECT_EQ(g_vq_rw.pending_econ, -1);
        const std::string log = play_since();
        EXPECT_EQ(log.find("econ_unlock mod=Bargain mod source=drop") != std::string::npos, take);
        EXPECT_EQ(log.find("econ_left mod=Bargain mod") != std::string::npos, !take);
    }
}

TEST_F(Rewards, AFullBagUnlocksTheShownModAtOnce)
{
    s_unlocked = kAllMods & ~(1u << kSalvager);
    rec().dry = 24;
    rec().economy_pity = 7;
    Battle(1).win();
    ASSERT_EQ(g_vq_rw.pending_econ, 2);
    // With no free place the permit cannot be taken, so waiting for the list to close would lose
    // the mod. The tick unlocks it while the list is still open and clears its entry.
    fill_bag(20);
    show_list({1, VQ_RW_MOD_PERMIT});
    vq_rw_tick();
    EXPECT_EQ(Inv_ListGet(g_InvActiveListItems, 1), 0) << "the entry leaves the list";
    EXPECT_EQ(FakeUnlocked(kSalvager), 1);
    EXPECT_NE(play_since().find("econ_unlock mod=Salvager mod source=drop no_room=1"),
              std::string::npos);
}

TEST_F(Rewards, WithoutTheCatalogAHeldModWaitsAndANewRareIsPicked)
{
    // Codes from VQ_RW_ECON on stand for economy mods, so this holds the second one. Without a
    // catalog it cannot be unlocked, and the battle must not set pending_econ for it.
    rec().held_rare = VQ_RW_ECON + 1;
    g_vq_rw_catalog_test = &kNoCatalog;
    rec().dry = 24;
    Battle b(1);
    b.win();
    EXPECT_EQ(g_vq_rw.pending_econ, -1);
    EXPECT_LT(b.slots[1].item, VQ_RW_ECON) << "an item in place of the mod";
    EXPECT_NE(b.slots[1].item, 0);
}

TEST_F(Rewards, ThePickWalksTheCascade)
{
    VqRewardProgress p{};
    // No Super Tool Kit and no Mod Permit held, every economy mod unlocked:
    // "supertool", "permit" and "duper" lose their draws, "super" wins.
    p.random = WordFor(
        100, [](uint32_t r) { return r >= 6; }, [](uint32_t r) { return r >= 15; },
        [](uint32_t r) { return r >= 4; }, [](uint32_t r) { return r < 8; });
    EXPECT_EQ(vq_rw_pick_rare(&p, 50), 11);
    // A step that is passed over is written with "-" and takes no draw, and the chosen one with
    // "+". Steps that draw and lose do not appear, which is why the path has three names for four
    // draws.
    EXPECT_STREQ(g_vq_rw.path, "-econ-charm+super");
    EXPECT_EQ(p.economy_pity, 0) << "no mod left: the pity stays";
    // The permit step drew and lost, so its pity rises from 0 to 1. A step that is passed over
    // keeps its count.
    EXPECT_EQ(p.permit_pity, 1);

    // Two Mod Permits held: "permit" is passed over and its pity stays.
    set_bag(3, VQ_RW_MOD_PERMIT);
    // One permit lies in the bag and one in storage: both places count towards the two that close
    // the step.
    set_storage(7, VQ_RW_MOD_PERMIT);
    p = VqRewardProgress{};
    p.permit_pity = 7;
    p.random = 5;
    vq_rw_pick_rare(&p, 50);
    EXPECT_NE(std::string(g_vq_rw.path).find("-permit"), std::string::npos) << g_vq_rw.path;
    EXPECT_EQ(p.permit_pity, 7);
}

TEST_F(Rewards, BoostersFollowTheExpTier)
{
    // Everything but the bundles and the booster is out of reach.
    s_unlocked = kAllMods;
    set_bag(3, VQ_RW_SUPER_TOOL_KIT);
    set_bag(4, VQ_RW_MOD_PERMIT);
    set_bag(5, VQ_RW_MOD_PERMIT);
    std::set<int> boosters;
    VqRewardProgress p{};
    // A fixed start: each pick moves the word on, so the 300 picks differ from each other but
    // repeat on each run.
    p.random = 12345;
    for (int i = 0; i < 300; i++) {
        const int code = vq_rw_pick_rare(&p, 150);
        if (std::string(g_vq_rw.path).ends_with("+booster")) boosters.insert(code);
    }
    // Comparing the whole set shows both that the six codes turn up and that no booster from
    // outside this tier does.
    EXPECT_EQ(boosters, (std::set<int>{32, 36, 40, 44, 48, 52}));
}

TEST_F(Rewards, SalvagerAndBargainComeFourToThree)
{
    s_unlocked = kAllMods & ~(1u << kSalvager | 1u << kBargain);
    VqRewardProgress p{};
    p.random = 777;
    int salvager = 0, bargain = 0;
    for (int i = 0; i < 7000; i++) {
        // Set again before each pick, so that one pick's change to the pity does not let a later
        // one leave the economy step.
        p.economy_pity = 7; // "econ" forced every time
        const int code = vq_rw_pick_rare(&p, 50);
        salvager += code == VQ_RW_ECON + 2;
        bargain += code == VQ_RW_ECON + 3;
    }
    EXPECT_EQ(salvager + bargain, 7000);
    // 7000 x 4 / 7 = 4000 and 7000 x 3 / 7 = 3000. The margin of 140 is a little over three
    // standard deviations (about 41), and the fixed start keeps the result the same on each run.
    EXPECT_NEAR(salvager, 4000, 140);
    EXPECT_NEAR(bargain, 3000, 140);
}

TEST_F(Rewards, HitCountsResetAtBattleStartAndNeverFall)
{
    // Entering battle has to clear this 9 first. Otherwise the rule that counts do not fall would
    // keep it above the 3 read from the slot.
    rec().hits[2] = 9; // left from an earlier battle
    vq_rw_tick();
    g_BattleEnemySlots[2].in_use = 1;
    g_BattleEnemySlots[2].record.hits_landed = 3;
    in_battle(true);
    vq_rw_tick();
    EXPECT_EQ(rec().hits[2], 3);
    EXPECT_EQ(g_vq_rw.boss, 0);
    g_BattleEnemySlots[2].record.hits_landed = 1;
    // The boss mark is read from the record's flags during the battle, so it can appear after the
    // first tick.
    g_BattleEnemySlots[2].record.flags = 4;
    vq_rw_tick();
    EXPECT_EQ(rec().hits[2], 3) << "never lower";
    EXPECT_EQ(g_vq_rw.boss, 1);
    in_battle(false);
    // A tick outside battle is needed between the two, because the reset happens on the change
    // from out of battle to in battle.
    vq_rw_tick();
    g_BattleEnemySlots[2] = EnemyCombatSlot{};
    in_battle(true);
    vq_rw_tick();
    EXPECT_EQ(rec().hits[2], 0) << "a new battle starts from 0";
    EXPECT_EQ(g_vq_rw.boss, 0);
}

// A save on the "Steady Income" playstyle (3 Junk a battle): the payment
// goes through the host's preview (Scavenger's 1.5 leaves half a Junk as
// carry) and is handed to its notify, a payment beyond the counter's room
// waits with its toast, and a held item joins the list and leaves the held
// slot once the list has closed; the Enhanced counters stay as they were.
TEST_F(Rewards, ASettingsPlaystylePaysThroughThePreviewAndNotify)
{
    // Scavenger: 3 x 1.5 = 4.5, so 4 are paid and the half stays as a carry of 50000000, where one
    // Junk is 100000000. At 99998 the 3 do not fit, and the payment waits whole: 0 paid, 3 held.
    const struct {
        const char *name;
        uint32_t armor, balance;
        uint32_t paid, carry, held;
        const char *line;
    } cases[] = {
        {"plain", 0, 0, 3, 0, 0, "loot policy exp=50 junk=3 hits=0 boss=0 dry=0 item=0"},
        {"Scavenger", kScavenger, 0, 4, 50000000, 0, "loot policy exp=50 junk=4 hits=0"},
        {"the counter nearly full", 0, 99998, 0, 0, 3,
         "junk=0 hits=0 boss=0 dry=0 item=0 "
         "bundle=0 held=3"},
    };
    for (const auto &c : cases) {
        reset();
        new_game();
        if (c.armor != 0) equip_armor(c.armor);
        VqEconomyPolicy steady;
        ASSERT_EQ(vq_econ_builtin(3, 100, &steady), 0);
        ASSERT_EQ(vq_econ_store_apply(&steady), 0) << c.name;
        VqEconomyProgress &progress = vq_econ_store_state()->progress;
        const uint32_t event = progress.next_event;
        rec().balance = c.balance;
        // Marker values: the Enhanced drop's counter and its random word must come out of this
        // playstyle's battle unchanged.
        rec().dry = 9, rec().random = 1234;
        mark_play();
        // The log grows over the cases, so the toast is searched for only from here on.
        const size_t log_at = log().size();
        rewards(50, nullptr); // no list: the Junk goes straight to the balance
        EXPECT_EQ(vq_loot_junk(), c.balance + c.paid) << c.name;
        EXPECT_EQ(progress.carry, c.carry) << c.name;
        EXPECT_EQ(progress.next_event, event + 1) << c.name << ": one payment decided";
        EXPECT_EQ(progress.junk.count, c.held) << c.name;
        VqEconomyEvent e = {};
        e.version = 1, e.size = sizeof e, e.generation = vq_reg_generation();
        // Rebuilds the payment that was just decided, 3 Junk given as 30000. Its sequence number
        // has already been settled, so a second notify is refused, which proves that the first one
        // took place.
        e.sequence = event, e.amount = 30000, e.kind = 1;
        const VqEconomyPayout out = {c.paid, c.carry};
        EXPECT_EQ(vq_economy_policy_notify(&e, &out), VQ_CONFLICT)
            << c.name << ": the payment was handed to the notify";
        EXPECT_NE(play_since().find(c.line), std::string::npos) << c.name << ": " << play_since();
        EXPECT_EQ(log().find("toast: Junk counter is full", log_at) != std::string::npos,
                  c.held != 0)
            << c.name;
        EXPECT_EQ(rec().dry, 9) << c.name;
        EXPECT_EQ(rec().random, 1234u) << c.name;
    }

    // A held Tool is placed in the list and cleared once the list has closed.
    VqEconomyProgress &progress = vq_econ_store_state()->progress;
    // The last case left 3 Junk held. Clearing them and the balance leaves only the held Tool and
    // this battle's own Junk to place.
    progress.junk = VqEconomyHeld{};
    rec().balance = 0;
    progress.item = VqEconomyHeld{1, 0, 0, VQ_RW_TOOL, 0, 1, 77};
    Battle b(1);
    b.win();
    EXPECT_EQ(b.items(), (std::vector<int>{1, VQ_RW_TOOL, VQ_JUNK}))
        << "after the game's entry, before the Junk";
    EXPECT_EQ(progress.item.kind, 1) << "held until the list has closed";
    show_list({1, VQ_RW_TOOL});
    // The tick with the list open comes before the one after closing. The Tool is not in the bag
    // by then, so it is logged as left, and the held slot is emptied all the same.
    vq_rw_tick();
    close_list();
    vq_rw_tick();
    EXPECT_EQ(progress.item.kind, 0);
    EXPECT_NE(play_since().find("rare_left item=0x16"), std::string::npos) << play_since();
    // Drops the stored playstyle, which would otherwise decide the rewards of the next test.
    new_game();
}

TEST_F(Rewards, TheEconomyOffLeavesBattlesToTheGame)
{
    g_vq_loot_enabled = 0;
    // 24 dry battles would make the rare certain, so an unchanged list and counter show that the
    // hook does nothing while the economy is off.
    rec().dry = 24;
    Battle b(1);
    b.win();
    EXPECT_EQ(b.items(), std::vector<int>{1});
    EXPECT_EQ(rec().dry, 24);
    EXPECT_EQ(g_vq_wallet.battle_junk, 0u);
    g_vq_loot_enabled = 1;
}

} // namespace
