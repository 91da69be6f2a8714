// The Mod Catalog on the real host and inventory: its record and service,
// installing and removing effects, dismantling and salvage, rebuilding, and
// the panel pages.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_bag.h"
#include "game/gameplay/menus/menu_confirm.h"
#include "game/gameplay/menus/menu_equip.h"
#include "game/gameplay/menus/menu_main.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/render/draw2d.h"
#include "game/runtime/loading/resident.h"
#include "mods/builtin/catalog/catalog.h"
#include "mods/builtin/economy/economy_loot.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/panel/vq_harness.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/services/vq_inventory_api.h"
#include "mods/host/panel/vq_menu.h"
#include "mods/host/saves/vq_save.h"
#include "mods/host/services/vq_service.h"
#include "support/draw2d_support.h"
#include "support/field_game.h"
#include "support/item_pack.h"
#include "support/menu_widgets.h"

#include <vq/bytes_le.h>

namespace
{

// Page prefixes end in a slash because the helpers below append the row's label directly to form
// the full path.
constexpr const char *kCat = "VI Zevovudadiri/Economy/Mod Catalog/";
constexpr const char *kDis = "VI Zevovudadiri/Economy/Dismantle/";
constexpr const char *kReb = "VI Zevovudadiri/Economy/Rebuild/";
constexpr const char *kDebug = "VI Zevovudadiri/Debug/Mod Catalog/";

// Mod bytes: effect code with its group in the high three bits.
constexpr uint8_t HEAT = 9, FROST = 10, ROF2 = 1 | 1 << 5, ROF5 = 3 | 1 << 5, ROF10 = 5 | 1 << 5;
// BAG2 is 9 | 5 << 5 = 169. Its low five bits are the same code 9 as HEAT, so a code has a meaning
// only together with the side, gun or armor. SALVAGER has group 0.
constexpr uint8_t BAG2 = 9 | 5 << 5, SALVAGER = 20;

// Fixture for all cases here. The catalog state, wallet, panel rows and last message live in
// globals that outlast a test, so SetUp records or resets them and TearDown puts them back. A case
// that changes another global has to restore it itself.
class Catalog : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        // The host's guard needs the native binding of the whole program;
        // here every game record may change unless a case binds its own.
        vq_legacy_guard_bind(nullptr);
        for (const char *label : kPriceRows)
            saved_rows_.push_back(*row_of(kDebug, label)->value);
        // Kept as a string copy, since later notes replace the message.
        saved_said_ = vq_cat_last_said();
        reset_wallet();
        *vq_catalog_state() = VqCatalogState{};
    }
    void TearDown() override
    {
        // Walks kPriceRows in the same order as SetUp did, so value i goes back to row i.
        int i = 0;
        for (const char *label : kPriceRows)
            *row_of(kDebug, label)->value = saved_rows_[size_t(i++)];
        for (const auto &[page, label] : kChoiceRows)
            *row_of(page, label)->value = 0;
        vq_hook_dispatch(VQ_HOOK_FRAME, nullptr); // the panel's tick sees the reset choices
        vq_cat_note(saved_said_.c_str());
        *vq_catalog_state() = VqCatalogState{};
        Inv_SetBonusSlotCount(0);
        memset(g_InvSavedSelectionIndex, 0, sizeof g_InvSavedSelectionIndex);
        memset(g_InvSavedSelectionFromStorage, 0, sizeof g_InvSavedSelectionFromStorage);
        reset_wallet();
        // Undoes the null binding from SetUp, and any guard a case bound, before the base class
        // tears down.
        vq_legacy_guard_bind(vq_mod_equipment_record_guard);
        FieldGame::TearDown();
    }
    // Gives a known economy: switched on, an empty wallet, balance 0 and the preset under which
    // the price rows count unscaled. Exact Junk amounts in the tests rest on it.
    static void reset_wallet()
    {
        *vq_loot_record() = VqLootRecord{};
        vq_loot_record()->preset = 1; // prices as given
        g_vq_wallet = VqWalletState{};
        g_vq_loot_enabled = 1;
    }
    static void set_junk(uint32_t v) { vq_loot_record()->balance = v; }
    static uint32_t junk() { return vq_loot_record()->balance; }

    // Page and label must match a panel row exactly. A miss is reported here with both names,
    // before the caller uses the pointer.
    static VqSettingsRow *row_of(const char *page, const char *label)
    {
        VqSettingsRow *r = row((std::string(page) + label).c_str());
        EXPECT_NE(r, nullptr) << page << label;
        return r;
    }
    static std::string text_of(const char *page, const char *label)
    {
        return row_text((std::string(page) + label).c_str());
    }
    static void press(const char *page, const char *label)
    {
        vq_menu_row_accept(row_of(page, label));
    }
    // Shows the row as the panel does (its option count is taken), then sets it.
    static void choose(const char *page, const char *label, int value)
    {
        text_of(page, label);
        *row_of(page, label)->value = value;
        // Runs the panel's tick, which reacts to a changed choice. EffectChoiceMovesTheSlot
        // depends on it, because the slot moves in this step and not when the value is written.
        vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
    }

    /// Equipment record n in bag slot `slot`: item, kind, mod bytes, bonus.
    static uint8_t *gear(int n, int slot, int item, int kind, std::vector<uint8_t> mods,
                         std::array<int16_t, 3> bonus = {0, 0, 0}, int count = -1)
    {
        uint8_t *r = Inv_RecordData(n);
        // Records are reused from case to case, so old mod and bonus bytes have to go first.
        memset(r, 0, 32);
        // A non-zero icon marks the record as in use; after a dismantle the tests expect 0 here.
        r[VQ_REC_ICON] = 1;
        r[VQ_REC_ITEM] = uint8_t(item);
        r[VQ_REC_KIND] = uint8_t(kind);
        // Bonuses are 16-bit little-endian. The cast keeps negative values in two's complement: -7
        // is stored as F9 FF.
        for (int i = 0; i < 3; i++)
            vq::WriteU16(r + VQ_REC_BONUS + 2 * i, uint16_t(bonus[size_t(i)]));
        // By default the slot count is the number of mod bytes. An explicit count can be smaller,
        // which leaves bytes behind the last slot to prove that nobody reads them.
        r[VQ_REC_TAIL_COUNT] = uint8_t(count >= 0 ? count : int(mods.size()));
        for (size_t i = 0; i < mods.size(); i++)
            r[VQ_REC_TAIL + i] = mods[i];
        // The bag does not hold the record itself but an id: ITEM_ID_RECORD plus the record's
        // number.
        set_bag(slot, ITEM_ID_RECORD + n);
        return r;
    }
    // Returns as many bytes as the record's own count says, so a changed slot count also fails a
    // comparison.
    static std::vector<uint8_t> tail(const uint8_t *r)
    {
        return std::vector<uint8_t>(r + VQ_REC_TAIL, r + VQ_REC_TAIL + r[VQ_REC_TAIL_COUNT]);
    }
    // 0x1FFFFE sets bits 1 to 20, one per effect code. Bit 0 stays clear because code 0 means an
    // empty slot.
    static void unlock_all(int side) { vq_catalog_state()->unlocked[side] = 0x1FFFFE; }
    // Places n entries in the rebuild list, entry i made by make(i).
    static void fill_rebuild(int n, const std::function<VqRebuildEntry(int)> &make)
    {
        // Writes straight into the state without a bounds check, so n must not exceed the list's
        // 30 entries.
        VqCatalogState *s = vq_catalog_state();
        for (int i = 0; i < n; i++)
            s->rebuild[i] = make(i);
        s->rebuild_count = uint8_t(n);
    }

  private:
    // The debug rows whose values are saved and restored; saved_rows_ has the same order.
    static constexpr const char *kPriceRows[4] = {"Mod price common", "Mod price mid",
                                                  "Mod price premium", "Rebuild markup %"};
    // Rows that select something on a page. A choice left from one test would point a later one at
    // another item, effect or slot.
    static constexpr std::pair<const char *, const char *> kChoiceRows[5] = {
        {kCat, "Item"}, {kCat, "Effect"}, {kCat, "Slot"}, {kDis, "Item"}, {kReb, "Item"}};
    std::vector<int> saved_rows_;
    std::string saved_said_;
};

/* ---- state, record and service ---- */

TEST_F(Catalog, ServiceUnlocksArmorEffectsOnce)
{
    const VqCatalogApi *api = static_cast<const VqCatalogApi *>(vq_service_get("catalog", 1));
    ASSERT_NE(api, nullptr);
    // The calls run in order on one state: the second unlock of 17 returns 0 only because the
    // first one succeeded, and the queries at the end see its result.
    struct Case {
        const char *name;
        std::function<int()> call;
        int want;
    } cases[] = {
        {"unlock 17", [&] { return api->unlock_armor(17); }, 1},
        {"unlock 17 again", [&] { return api->unlock_armor(17); }, 0},
        {"unlock 21", [&] { return api->unlock_armor(21); }, 0},
        {"unlock 0", [&] { return api->unlock_armor(0); }, 0},
        {"17 unlocked", [&] { return api->armor_unlocked(17); }, 1},
        {"0 unlocked", [&] { return api->armor_unlocked(0); }, 0},
        {"18 unlocked", [&] { return api->armor_unlocked(18); }, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.call(), c.want) << c.name;
    // Comparing the whole word shows that the refused codes 0 and 21 set no bit, and that armor
    // unlocks do not reach the gun side.
    EXPECT_EQ(vq_catalog_state()->unlocked[VQ_CAT_ARMOR], 1u << 17);
    EXPECT_EQ(vq_catalog_state()->unlocked[VQ_CAT_GUN], 0u);
}

TEST_F(Catalog, LoadRepairsARebuildCountAboveThirty)
{
    VqCatalogState *s = vq_catalog_state();
    s->unlocked[0] = (1u << 9) | (1u << 1);
    s->unlocked[1] = 1u << 17;
    // An entry holds item, mod slots, three bonuses and the Junk that was paid for it.
    s->rebuild[0] = VqRebuildEntry{68, 2, {5, 0, 0}, 23};
    // One more than the list can hold. Saving takes it as it is; the repair belongs to loading.
    s->rebuild_count = 31;
    ASSERT_EQ(save_game("bu00:catalog31"), 0);
    // Empties the state in between, so the values checked afterwards can come only from the save.
    new_game();
    EXPECT_EQ(s->unlocked[0], 0u) << "a new game starts empty";
    ASSERT_EQ(load_game("bu00:catalog31"), 0);
    // A bad count empties the list instead of being cut to 30. The unlocked effects are kept, as
    // the checks below show.
    EXPECT_EQ(s->rebuild_count, 0);
    EXPECT_EQ(s->unlocked[0], (1u << 9) | (1u << 1));
    EXPECT_EQ(s->unlocked[1], 1u << 17);
    EXPECT_NE(log().find("vq_economy: Mod Catalog loaded: 2 gun / 1 armor effects, 0 to rebuild"),
              std::string::npos);
}

// The legacy block as the independent tool writes it.
static Bytes legacy_block(const std::string &dir, const std::string &json_block)
{
    // The layout file names the save to write and the blocks to put in it; the Python tool reads
    // the one and produces the other.
    const std::string layout = dir + "vqct.json", save = dir + "vqct.sav";
    FILE *f = fopen(layout.c_str(), "w");
    fprintf(f, "{\"save\": \"%s\", \"blocks\": [%s]}", save.c_str(), json_block.c_str());
    fclose(f);
    const std::string cmd =
        "python3 '" VQ_SOURCE_DIR "/tools/fixtures/save_modtail.py' '" + layout + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
    const Bytes card = read_file(save);
    // The slice below reads up to byte 7704, so the size is checked first.
    EXPECT_EQ(card.size(), 8192u);
    // The block starts at its offset 64 past byte 7312, at 7376. It is 328 bytes long: 16 bytes of
    // header and 312 of data.
    return Bytes(card.begin() + 7312 + 64, card.begin() + 7312 + 64 + 328);
}

TEST_F(Catalog, LegacyBlockUpgradesOnlyWhenWhole)
{
    // Gun set bit 9, armor set bit 17, one rebuild entry: item 68, 2 slots, +5.
    std::string data(312 * 2, '0');
    // Overwrites hex digits in place. Two digits make a byte, so byte 12 starts at digit 24, and
    // the string keeps its length of 624.
    auto put = [&data](int at, const char *hex) { data.replace(size_t(2 * at), strlen(hex), hex); };
    // Values are little-endian: 00 02 00 00 is 0x200, bit 9, and 00 00 02 00 is bit 17. Byte 8 is
    // the count. The entry at 12 has item 0x68 (104 in decimal), 2 slots, three 16-bit bonuses and
    // payout 0x17 = 23. Entries take 10 bytes, so 30 of them fill 12 to 312.
    put(0, "00020000"), put(4, "00000200"), put(8, "01"),
        put(12, "6802050000000000"
                "1700");
    const Bytes good =
        legacy_block(dir().dir, "{\"kind\": \"VQCT\", \"offset\": 64, \"hex\": \"" + data + "\"}");
    // The changes hit one header field each: byte 3 is in the magic, 4 the version, 8 the low byte
    // of the size, 12 the check word. Writing 55 (0x37) over 0x38 turns 312 (0x138) into 311. Byte
    // 100 lies in the data, which the check word covers.
    struct Case {
        const char *name;
        std::function<void(Bytes &)> change;
        uint32_t length, version;
        int want;
    } cases[] = {
        {"as written", [](Bytes &) {}, 328, 0, 0},
        {"327 bytes", [](Bytes &) {}, 327, 0, 1},
        {"block version 2", [](Bytes &b) { b[4] = 2; }, 328, 0, 1},
        {"data size 311", [](Bytes &b) { b[8] = 55; }, 328, 0, 1},
        {"check word off", [](Bytes &b) { b[12] ^= 1; }, 328, 0, 1},
        {"a byte changed", [](Bytes &b) { b[100] ^= 1; }, 328, 0, 1},
        {"other magic", [](Bytes &b) { b[3] = 'X'; }, 328, 0, 1},
        {"stored version 1", [](Bytes &) {}, 328, 1, 1},
    };
    for (const Case &c : cases) {
        Bytes b = good;
        c.change(b);
        VqCatalogState s;
        // A pattern that no valid state has, so a refused upgrade that wrote even a part of the
        // state is noticed.
        memset(&s, 0xAA, sizeof s);
        const VqCatalogState before = s;
        // Returns 0 when the block was taken over and 1 when it was refused. Only stored version 0
        // is accepted here.
        EXPECT_EQ(vq_save_upgrade(&s, b.data(), c.length, c.version), c.want) << c.name;
        if (c.want != 0) {
            EXPECT_EQ(memcmp(&s, &before, sizeof s), 0) << c.name << ": state untouched";
            continue;
        }
        EXPECT_EQ(s.unlocked[0], 1u << 9);
        EXPECT_EQ(s.unlocked[1], 1u << 17);
        EXPECT_EQ(s.rebuild_count, 1);
        EXPECT_EQ(s.rebuild[0].item, 0x68);
        EXPECT_EQ(s.rebuild[0].slots, 2);
        EXPECT_EQ(s.rebuild[0].bonus[0], 5);
        EXPECT_EQ(s.rebuild[0].payout, 23);
    }
}

TEST_F(Catalog, LookupsFollowTheirTables)
{
    // Includes both ends of each table: items 0 and 236 fall outside the names, 235 is the last
    // one. Armor code 16 exists but has an empty name, while a code past 20 reads "?".
    struct Case {
        const char *name;
        std::function<std::string()> got;
        std::string want;
    } cases[] = {
        {"item 0", [] { return std::string(vq_cat_item_name(0)); }, "UNKNOWN"},
        {"item 236", [] { return std::string(vq_cat_item_name(236)); }, "UNKNOWN"},
        {"item 22", [] { return std::string(vq_cat_item_name(22)); }, "TOOL"},
        {"item 41", [] { return std::string(vq_cat_item_name(41)); }, "DEFENSE 1 29"},
        {"item 235", [] { return std::string(vq_cat_item_name(235)); }, "EAGLE T CARD"},
        {"gun 18", [] { return std::string(vq_cat_effect_name(0, 18)); }, "Critical Up"},
        {"armor 18", [] { return std::string(vq_cat_effect_name(1, 18)); }, "Scavenger"},
        {"armor 16", [] { return std::string(vq_cat_effect_name(1, 16)); }, ""},
        {"code 21", [] { return std::string(vq_cat_effect_name(0, 21)); }, "?"},
        {"short armor 20", [] { return std::string(vq_cat_effect_short(1, 20)); }, "SALVAGE"},
        {"armor board end",
         [] {
             // Board positions are not effect codes: position 15 shows effect 18, and the last of
             // the 19 positions, 18, shows effect 17.
             return std::to_string(vq_cat_board_effect(1, 15)) + "," +
                    std::to_string(vq_cat_board_effect(1, 18)) + "/" +
                    std::to_string(vq_cat_board_count(1));
         },
         "18,17/19"},
        {"prices",
         [] {
             // One effect of each price class: 1 is common at 10, 2 is mid at 30 and 5 is premium
             // at 80. Code 25, which is no effect, falls back to the common price.
             return std::to_string(vq_cat_price(0, 1)) + "," + std::to_string(vq_cat_price(0, 2)) +
                    "," + std::to_string(vq_cat_price(0, 5)) + "," +
                    std::to_string(vq_cat_price(0, 25));
         },
         "10,30,80,10"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got(), c.want) << c.name;
}

TEST_F(Catalog, BagLimitAndSidesFollowTheRecord)
{
    Inv_SetEzuSlotCount(45);
    Inv_SetBonusSlotCount(10);
    // 45 + 10 would be 55, so the limit is capped at 50. With 3 bonus slots the sum 48 stays below
    // the cap.
    EXPECT_EQ(vq_cat_bag_limit(), 50);
    Inv_SetBonusSlotCount(3);
    EXPECT_EQ(vq_cat_bag_limit(), 48);

    // Pairs of record kind and expected side: 0 for guns, which includes the Clubs of kind 8, 1
    // for armor, and -1 for anything else.
    const int kinds[][2] = {{0, -1}, {1, 0}, {8, 0}, {9, 1}, {10, -1}};
    for (const auto &k : kinds) {
        uint8_t *r = gear(0, 0, 68, k[0], {HEAT, 0});
        EXPECT_EQ(vq_cat_record_type(r), k[1]) << "kind " << k[0];
    }
    // A kind-10 record equipped as the armor is no armor to the catalog.
    gear(1, 1, 150, 10, {0});
    Inv_SetArmorSlot(1);
    // With all effects unlocked, the result 3 below can come only from the missing armor and not
    // from a lock.
    unlock_all(1);
    EXPECT_EQ(vq_cat_record(1), nullptr);
    EXPECT_EQ(vq_cat_install(1, 0, 11, 1), 3);
    EXPECT_EQ(vq_cat_remove(1, 0, 1), 3);
}

/* ---- install and removal ---- */

TEST_F(Catalog, InstallReplacesWithinItsGroup)
{
    unlock_all(0);
    // Lists what an install displaces: first the effect in the chosen slot, then one of the same
    // group elsewhere. ROF 5 over HEAT also clears ROF 2 in slot 2. Group 0 does not exclude, so
    // FROST goes in beside HEAT.
    struct Case {
        const char *name;
        uint32_t slot, effect;
        std::vector<uint32_t> replaces;
        std::vector<uint8_t> after;
    } cases[] = {
        {"ROF 5 over HEAT", 0, 3, {9, 1}, {ROF5, 0, 0, 0}},
        {"ROF 5 over ROF 2", 2, 3, {1}, {HEAT, 0, ROF5, 0}},
        {"FROST into an empty slot", 1, 10, {}, {HEAT, FROST, ROF2, 0}},
    };
    for (const Case &c : cases) {
        uint8_t *r = gear(0, 0, 68, 1, {HEAT, 0, ROF2, 0});
        Inv_SetWeaponSlot(0);
        set_junk(100);
        uint32_t out[4] = {};
        // Asked before the install, since afterwards the displaced effects are gone from the
        // record.
        const int n = vq_cat_replaces(0, int(c.slot), c.effect, out, 4);
        EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.replaces) << c.name;
        EXPECT_EQ(vq_cat_install(0, c.slot, c.effect, 0), 0) << c.name;
        EXPECT_EQ(tail(r), c.after) << c.name;
        EXPECT_EQ(junk(), 70u) << c.name << ": a mid effect costs 30";
    }
    mark_play();
    gear(0, 0, 68, 1, {HEAT, 0, ROF2, 0});
    ASSERT_EQ(vq_cat_install(0, 0, 3, 0), 0);
    // The log counts slots from 0, and "was" gives only the effect of the chosen slot, HEAT, not
    // the ROF 2 cleared with it.
    EXPECT_NE(play_since().find("install gun slot=0 effect=3 was=9 price=30 tool=0"),
              std::string::npos);
}

TEST_F(Catalog, InstallRefusesBeforeChangingAnything)
{
    unlock_all(0);
    unlock_all(1);
    // Results of install and remove: 1 no game, 2 economy off, 3 no gear, 4 no such slot, 5 locked
    // or guarded, 6 already there, 7 bag mod in the way, 8 too little Junk, 9 no Tool, 10 nothing
    // to remove, 0 allowed. A removal does not ask whether the effect is unlocked.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        int side;
        int slot;
        uint32_t effect;
        int install, remove;
    } cases[] = {
        {"no game", [] { g_PlayerEntity = nullptr; }, 0, 0, 2, 1, 1},
        {"economy off", [] { g_vq_loot_enabled = 0; }, 0, 0, 2, 2, 2},
        {"no gun", [] { Inv_SetWeaponSlot(-1); }, 0, 0, 2, 3, 3},
        {"locked", [] { vq_catalog_state()->unlocked[0] = 0; }, 0, 0, 2, 5, 0},
        {"guarded record", [] { vq_legacy_guard_bind([](const void *) { return 0; }); }, 0, 1, 2, 5,
         5},
        {"same effect", [] {}, 0, 0, 9, 6, 0},
        {"slot past the count", [] {}, 0, 4, 2, 4, 4},
        {"slot 10 of 12", [] { Inv_RecordData(0)[VQ_REC_TAIL_COUNT] = 12; }, 0, 10, 2, 4, 4},
        {"too little Junk", [] { set_junk(29); }, 0, 1, 2, 8, 10},
        {"premium without a Tool", [] {}, 0, 1, 5, 9, 10},
        {"over a bag mod", [] {}, 1, 1, 11, 7, 7},
        {"second bag mod", [] {}, 1, 3, 8, 7, 10},
        {"MAX HP beside a bag mod", [] {}, 1, 3, 11, 0, 10},
    };
    // Gear, Junk and unlocks are built anew for each case and only then changed by arrange. Slot
    // 10 is refused even with a count of 12, because gear has at most 10 usable slots.
    for (const Case &c : cases) {
        uint8_t *gun = gear(0, 0, 68, 1, {HEAT, 0, ROF2, 0});
        uint8_t *armor = gear(1, 1, 151, 9, {1, BAG2, 0, 0});
        Inv_SetWeaponSlot(0);
        Inv_SetArmorSlot(1);
        set_junk(100);
        unlock_all(0);
        // Saved before arrange, since the first case clears the pointer.
        FieldActor *player = g_PlayerEntity;
        c.arrange();
        uint8_t before[2][32];
        // Taken after arrange, so that the case's own change to a record does not count as a
        // difference.
        memcpy(before[0], gun, 32);
        memcpy(before[1], armor, 32);
        const uint32_t balance = junk();
        mark_play();
        // The last argument asks for a dry run. It is set just where success is expected, so
        // refusals face a real install and must leave no trace, while the one allowed case changes
        // nothing either.
        EXPECT_EQ(vq_cat_install(c.side, uint32_t(c.slot), c.effect, c.install == 0), c.install)
            << c.name;
        // Removal is a dry run throughout. Its result differs from install's where the rules
        // differ: the bag mod in slot 1 may not be taken out (7), and an empty slot gives 10.
        EXPECT_EQ(vq_cat_remove(c.side, c.slot, 1), c.remove) << c.name;
        EXPECT_EQ(memcmp(before[0], gun, 32), 0) << c.name;
        EXPECT_EQ(memcmp(before[1], armor, 32), 0) << c.name;
        EXPECT_EQ(junk(), balance) << c.name;
        EXPECT_EQ(play_since(), "") << c.name;
        g_PlayerEntity = player;
        g_vq_loot_enabled = 1;
        vq_legacy_guard_bind(nullptr);
    }
}

TEST_F(Catalog, PremiumEffectsTakeAToolUnlessAKitIsCarried)
{
    unlock_all(0);
    // Tools lie in bag slot 4 and storage slot 0. A kit in either place spares them; otherwise one
    // Tool is used up, the bag's before the one in storage.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        int bag_tool, storage_tool; // what is left of the Tools afterwards
    } cases[] = {
        {"kit in the bag",
         [] {
             set_bag(3, VQ_ITEM_TOOL_KIT), set_bag(4, VQ_ITEM_TOOL), set_storage(0, VQ_ITEM_TOOL);
         },
         VQ_ITEM_TOOL, VQ_ITEM_TOOL},
        {"super kit in storage",
         [] { set_storage(7, VQ_ITEM_SUPER_TOOL_KIT), set_storage(0, VQ_ITEM_TOOL); }, 0,
         VQ_ITEM_TOOL},
        {"bag Tool first", [] { set_bag(4, VQ_ITEM_TOOL), set_storage(0, VQ_ITEM_TOOL); }, 0,
         VQ_ITEM_TOOL},
        {"storage Tool only", [] { set_storage(0, VQ_ITEM_TOOL); }, 0, 0},
    };
    for (const Case &c : cases) {
        // Clears bag, storage and catalog from the last case, which is why the unlock has to be
        // repeated.
        new_game();
        unlock_all(0);
        uint8_t *r = gear(0, 0, 68, 1, {HEAT, 0});
        Inv_SetWeaponSlot(0);
        set_junk(80);
        c.arrange();
        const int before_bag = bag(4);
        // A dry run makes the same checks as the install but must use up neither Tool nor Junk.
        // The real call after it would fail if it did, as the balance covers the price once.
        ASSERT_EQ(vq_cat_install(0, 1, 5, 1), 0) << c.name;
        EXPECT_EQ(tail(r), (std::vector<uint8_t>{HEAT, 0})) << c.name << ": dry run";
        EXPECT_EQ(bag(4), before_bag) << c.name << ": dry run";
        ASSERT_EQ(vq_cat_install(0, 1, 5, 0), 0) << c.name;
        EXPECT_EQ(tail(r), (std::vector<uint8_t>{HEAT, ROF10})) << c.name;
        EXPECT_EQ(junk(), 0u) << c.name << ": the balance equal to the price is enough";
        EXPECT_EQ(bag(4), c.bag_tool) << c.name;
        EXPECT_EQ(storage(0), c.storage_tool) << c.name;
    }
}

/* ---- dismantle and salvage ---- */

TEST_F(Catalog, PayoutCountsBonusEffectsAndSalvager)
{
    vq_catalog_state()->unlocked[0] = 1u << 9; // HEAT known
    // The 23 adds up as 5 for the gear, 2 x 5 for the bonus, 5 for HEAT, which is known, and 3 for
    // ROF 2, which is new. Salvager adds half: 34.5, cut to 34. A bonus of 100 would give 213 and
    // is capped at 150.
    struct Case {
        const char *name;
        std::array<int16_t, 3> bonus;
        bool salvager;
        uint32_t payout, fresh;
    } cases[] = {
        {"plain", {5, 0, 0}, false, 23, 1},
        {"negative bonus counts 0", {5, -7, 0}, false, 23, 1},
        {"Salvager", {5, 0, 0}, true, 34, 1},
        {"capped", {100, 0, 0}, false, 150, 1},
    };
    for (const Case &c : cases) {
        uint8_t *r = gear(0, 0, 68, 1, {HEAT, ROF2, 0}, c.bonus);
        if (c.salvager) {
            gear(1, 1, 151, 9, {SALVAGER});
            Inv_SetArmorSlot(1);
        }
        // A value no case expects, so the check on fresh proves that the call wrote it.
        uint32_t fresh = 99;
        // Read before the reward. If the reward unlocks ROF 2, that effect pays 5 instead of 3 and
        // a later preview would say 25; the unlocks are set back after each case for the same
        // reason.
        const uint32_t preview = vq_catalog_dismantle_preview(r);
        EXPECT_EQ(vq_catalog_dismantle_reward(r, &fresh), c.payout) << c.name;
        EXPECT_EQ(preview, c.payout) << c.name;
        EXPECT_EQ(fresh, c.fresh) << c.name;
        Inv_SetArmorSlot(-1);
        vq_catalog_state()->unlocked[0] = 1u << 9;
    }
    uint32_t fresh = 99;
    uint8_t *other = gear(2, 2, 70, 15, {HEAT});
    EXPECT_EQ(vq_catalog_dismantle_reward(other, &fresh), 0u) << "neither gun nor armor";
    // The count is written as 0 for gear that pays nothing, not left as it was.
    EXPECT_EQ(fresh, 0u);
}

TEST_F(Catalog, DismantlePageKeepsTheLastClub)
{
    set_junk(0);
    gear(0, 0, 68, 1, {HEAT});
    Inv_SetWeaponSlot(0);
    gear(1, 1, 63, 8, {});
    EXPECT_EQ(text_of(kDis, "Item"), "CLUB 1") << "the equipped gun is not listed";
    press(kDis, "Dismantle");
    EXPECT_EQ(std::string(vq_cat_last_said()), "Keep your last Club");
    // If the refusal had armed the row, this second press would dismantle the Club.
    press(kDis, "Dismantle");
    EXPECT_EQ(bag(1), ITEM_ID_RECORD + 1) << "a refusal disarms";

    // A second Club in the bag makes the first one expendable. The bonus of 3 tells the two apart
    // in the list.
    gear(2, 2, 64, 8, {}, {3, 0, 0});
    press(kDis, "Dismantle");
    EXPECT_EQ(std::string(vq_cat_last_said()),
              "Dismantle CLUB 1: +5 Junk, 0 new effect(s). Press again");
    // The first press only announces the payout; the Club must still be there.
    EXPECT_EQ(bag(1), ITEM_ID_RECORD + 1);
    mark_play();
    press(kDis, "Dismantle");
    EXPECT_EQ(std::string(vq_cat_last_said()), "Dismantled CLUB 1: +5 Junk (total 5)");
    EXPECT_EQ(bag(1), 0);
    // The record is freed together with the bag slot, otherwise it could not be used again.
    EXPECT_EQ(Inv_RecordData(1)[VQ_REC_ICON], 0);
    EXPECT_NE(play_since().find("dismantle item=0x3F gun plus=0/0/0 mods=0 new=0 payout=5"),
              std::string::npos);
    EXPECT_EQ(text_of(kDis, "Item"), "CLUB 2 +3");
    // 5 for the gear plus 2 x 3 for the bonus.
    EXPECT_EQ(text_of(kDis, "Gives"), "11 Junk, 0 new effects");
    press(kDis, "Dismantle");
    press(kDis, "Dismantle");
    EXPECT_EQ(std::string(vq_cat_last_said()), "Keep your last Club");
}

TEST_F(Catalog, AFullRebuildListDropsAnEntryWithoutBoughtSlots)
{
    // Item 68's base has 2 mod slots: 3 slots means one was bought.
    struct Case {
        const char *name;
        std::function<VqRebuildEntry(int)> make;
        int dropped;
    } cases[] = {
        {"all plain",
         [](int i) {
             return VqRebuildEntry{68, 2, {int16_t(i), 0, 0}, 10};
         },
         29},
        {"only 12 plain",
         [](int i) {
             return VqRebuildEntry{68, uint8_t(i == 12 ? 2 : 3), {int16_t(i), 0, 0}, 10};
         },
         12},
        {"all bought",
         [](int i) {
             return VqRebuildEntry{68, 3, {int16_t(i), 0, 0}, 10};
         },
         29},
    };
    for (const Case &c : cases) {
        fill_rebuild(30, c.make);
        // 99 lies outside the indices 0 to 29, so the new entry cannot be taken for an old one.
        const int16_t bonus[3] = {99, 0, 0};
        vq_record_salvage(0, 70, 1, bonus, nullptr, 0, 7);
        const VqCatalogState *s = vq_catalog_state();
        EXPECT_EQ(s->rebuild_count, 30) << c.name;
        EXPECT_EQ(s->rebuild[0].bonus[0], 99) << c.name;
        EXPECT_EQ(s->rebuild[0].item, 70) << c.name;
        std::vector<int> kept;
        for (int i = 1; i < 30; i++)
            kept.push_back(s->rebuild[i].bonus[0]);
        std::vector<int> want;
        for (int i = 0; i < 30; i++)
            if (i != c.dropped) want.push_back(i);
        // Checks the order as well as the loss: when 12 is dropped, the rest must read 0 to 11 and
        // then 13 to 29.
        EXPECT_EQ(kept, want) << c.name;
    }
}

TEST_F(Catalog, ToolTransferSalvagesTheDestroyedSource)
{
    // Flag 1 means the source survives the transfer. Position is the moved mod's slot in the
    // source, or -1 when the bonus moves. What leaves the source is not salvaged; what is left in
    // a destroyed source is.
    struct Case {
        const char *name;
        uint32_t flags;
        int32_t position;
        uint32_t junk;
        uint32_t gun_unlocked;
        int rebuilt;
        const char *said;
    } cases[] = {
        // The source survives: only the replaced target effect ROF 5 unlocks.
        {"source kept", 1, 1, 0, 1u << 3, 0, "Rate of Fire 5 replaced: kept in the Mod Catalog"},
        // ROF 2 moves out of the copy: HEAT and the +4 are salvaged (2 x 4 + 5 + 3)
        // and ROF 5 unlocked.
        {"source destroyed", 0, 1, 16, (1u << 3) | (1u << 9), 1,
         "Salvaged M9: +16 Junk, 2 new effect(s)"},
        // The bonus moves: HEAT and ROF 2 stay in the copy (5 + 6).
        {"bonus moves", 0, -1, 11, (1u << 1) | (1u << 9), 1,
         "Salvaged M9: +11 Junk, 2 new effect(s)"},
    };
    for (const Case &c : cases) {
        *vq_catalog_state() = VqCatalogState{};
        // Replaces the last case's message, so an old one cannot pass for the expected text.
        vq_cat_note("-");
        set_junk(0);
        gear(0, 0, 69, 1, {HEAT, ROF2}, {4, 0, 0});
        // ROF 5 shares its group with the source's ROF 2, so moving ROF 2 here displaces it.
        gear(1, 1, 68, 1, {ROF5, 0});
        // Bag slots of the two records picked in the game's Tool screen: entry 0 is the source,
        // entry 1 the target.
        g_InvSavedSelectionIndex[0] = 0;
        g_InvSavedSelectionIndex[1] = 1;
        // Has to match the layout the hook's handlers read: four 32-bit fields in this order.
        struct {
            uint32_t source;
            int32_t position;
            uint32_t flags;
            int32_t extra;
        } payload = {0, c.position, c.flags, 0};
        // Only the event is sent. No transfer takes place, so the handler sees both records as
        // they are before the move.
        vq_hook_dispatch(VQ_HOOK_ITEM_TRANSFER, &payload);
        EXPECT_EQ(junk(), c.junk) << c.name;
        EXPECT_EQ(vq_catalog_state()->unlocked[0], c.gun_unlocked) << c.name;
        EXPECT_EQ(vq_catalog_state()->rebuild_count, c.rebuilt) << c.name;
        EXPECT_EQ(std::string(vq_cat_last_said()), c.said) << c.name;
    }
}

/* ---- the item menu's Discard on gear ---- */

static std::vector<uint8_t> letters(const uint8_t *text)
{
    // Game text ends with 0xFF, not zero. The terminator is left out so that results compare by
    // letters alone.
    size_t n = 0;
    while (text[n] != 0xFF)
        n++;
    return std::vector<uint8_t>(text, text + n);
}

static std::vector<uint8_t> letters(const char *text)
{
    // Turns ASCII into the game's letter codes, so an expected text can be written plainly and
    // compared with what a menu shows.
    uint8_t buf[96];
    vq_tr_ascii(buf, sizeof buf, text);
    return letters(buf);
}

TEST_F(Catalog, DiscardOnGearDismantlesItAfterTheQuestion)
{
    // Sets up the menu widgets for this test. The grids stand in for the layouts of the menus
    // opened below, by their ids.
    Widgets widgets;
    Widgets::grid(2, 1, 3, 3);  // the action rows of a gun
    Widgets::grid(3, 1, 3, 3);  // those of an armor or a Club
    Widgets::grid(41, 2, 1, 2); // yes / no
    int *toggle = row_of("VI Zevovudadiri/Economy/", "Discard dismantles")->value;
    ASSERT_EQ(*toggle, 1) << "on by default";
    // An answer of 1 is yes and 0 is no; 2 swaps the record while the question is open and then
    // says yes. A null question means that the game's own discard question is expected, not the
    // catalog's.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        int slot;
        bool relabelled;
        int answer; // -1: no question asked
        const char *question;
        uint32_t junk;
        bool removed;
    } cases[] = {
        {"unequipped gun, yes", [] {}, 3, true, 1, ": 23 Junk, 2 mods recovered, rebuildable", 23,
         true},
        {"unequipped gun, no", [] {}, 3, true, 0, ": 23 Junk, 2 mods recovered, rebuildable", 0,
         false},
        {"armor without slots", [] {}, 4, true, 1, ": 5 Junk, rebuildable", 5, true},
        {"record changed before the answer", [] {}, 3, true, 2,
         ": 23 Junk, 2 mods recovered, rebuildable", 0, true},
        {"toggle off", [toggle] { *toggle = 0; }, 3, false, 1, nullptr, 0, true},
        {"economy off", [] { g_vq_loot_enabled = 0; }, 3, false, 1, nullptr, 0, true},
        {"equipped gun", [] {}, 0, false, -1, nullptr, 0, false},
        {"plain item", [] {}, 5, false, 1, nullptr, 0, true},
        {"only kind-7 gun", [] { Inv_RecordData(1)[VQ_REC_KIND] = 7; }, 3, false, 1, nullptr, 0,
         true},
    };
    for (const Case &c : cases) {
        new_game();
        reset_wallet();
        *vq_catalog_state() = VqCatalogState{};
        vq_catalog_state()->unlocked[0] = 1u << 9; // HEAT known
        // The bag for each case: the equipped gun in slot 0, a gun with two mods in 3, an armor
        // without slots in 4 and a plain item in 5. The case's slot picks one of them.
        gear(0, 0, 68, 1, {HEAT});
        Inv_SetWeaponSlot(0);
        gear(1, 3, 69, 1, {HEAT, ROF2}, {5, 0, 0});
        gear(2, 4, 151, 9, {});
        set_bag(5, 6);
        c.arrange();
        MenuWidget_InitPool();
        Inv_SelectBag();
        mark_play();
        Menu_OpenItemActionSubmenu(nullptr, 0, c.slot);
        MenuWidgetNode *rows = Widgets::focus();
        ASSERT_NE(rows, nullptr) << c.name;
        // The catalog takes over gear by giving the action list a draw of its own and widening its
        // window. For other items the game's list has to stay as it was.
        EXPECT_EQ(rows->draw != Menu_DrawContextActionList, c.relabelled) << c.name;
        EXPECT_EQ(rows->parent->window.width, c.relabelled ? 16 : 0) << c.name;
        int discard = 0;
        // Finds the row of action 2, Discard, in the table for the current context, since the row
        // differs between kinds of item.
        while (g_MenuItemActionStateTable[g_MenuItemActionContext][discard] != 2)
            discard++;
        MenuWidget_ClampCursor(rows, 0, discard);
        Widgets::press(MENU_EVENT_CONFIRM);
        MenuWidgetNode *options = Widgets::focus();
        // Confirming leaves the focus on the action list when the game refuses to discard equipped
        // gear.
        if (c.answer < 0) {
            EXPECT_EQ(options, rows) << c.name << ": the game refuses, no question";
            EXPECT_EQ(bag(c.slot), ITEM_ID_RECORD) << c.name;
            *toggle = 1;
            g_vq_loot_enabled = 1;
            continue;
        }
        ASSERT_NE(options, rows) << c.name << ": the question is open";
        if (c.question != nullptr) {
            EXPECT_EQ(letters(g_MenuItemLabelBuffer), letters(c.question)) << c.name;
            // The question's window grows with its text but is at least 120 wide inside, plus 20
            // for the frame, and stays centred. At w = 120 it is 140 wide at x 90, with the
            // options at x 6.
            const int w = std::max(120, Draw_MeasureTextWidth(g_MenuItemLabelBuffer));
            EXPECT_EQ(options->parent->window.width, w + 20) << c.name;
            EXPECT_EQ(options->parent->x, (300 - w) / 2) << c.name;
            EXPECT_EQ(options->x, (w - 108) / 2) << c.name;
        } else {
            EXPECT_EQ(g_MenuConfirmCallback, Menu_OnItemDiscardConfirm) << c.name;
        }
        // The new record was not the one asked about. The yes then empties the slot as a plain
        // discard: no Junk, no unlocks and no rebuild entry.
        if (c.answer == 2) gear(3, 3, 70, 1, {HEAT}); // another record in the slot
        // Column 0 is yes and column 1 is no.
        MenuWidget_ClampCursor(options, c.answer ? 0 : 1, 0);
        Widgets::press(MENU_EVENT_CONFIRM);
        EXPECT_EQ(junk(), c.junk) << c.name;
        EXPECT_EQ(bag(c.slot) == 0, c.removed) << c.name;
        const std::string play = play_since();
        // The payout tells the paths apart: 23 is the gun, 5 the bare armor and 0 no dismantling.
        // A dismantle from the menu logs twice, once for the catalog's own entry and once with
        // menu=1.
        if (c.junk == 23) {
            EXPECT_NE(play.find("dismantle item=0x45 gun plus=5/0/0 mods=2 new=1 payout=23\n"),
                      std::string::npos)
                << play;
            EXPECT_NE(play.find("dismantle item=0x45 junk=23 unlocks=1 menu=1\n"),
                      std::string::npos)
                << play;
            EXPECT_NE(log().find("host: toast: Dismantled M9: +23 Junk, 1 new effect\n"),
                      std::string::npos);
            EXPECT_EQ(vq_catalog_state()->rebuild_count, 1) << c.name;
            EXPECT_TRUE(vq_cat_unlocked(0, 1)) << c.name;
        } else if (c.junk == 5) {
            EXPECT_NE(play.find("dismantle item=0x97 junk=5 unlocks=0 menu=1\n"), std::string::npos)
                << play;
            EXPECT_NE(log().find("host: toast: Dismantled N PROTECTOR: +5 Junk\n"),
                      std::string::npos);
        } else {
            EXPECT_EQ(play.find("dismantle"), std::string::npos) << c.name << ": " << play;
            EXPECT_EQ(vq_catalog_state()->rebuild_count, 0) << c.name;
        }
        *toggle = 1;
        // Put back here as well as in the refused case above, since that one leaves the loop body
        // early.
        g_vq_loot_enabled = 1;
    }
}

// The help line the game would show now.
static std::vector<uint8_t> help_line()
{
    // Stays null when no handler supplies a line, which is returned as an empty vector.
    const uint8_t *line = nullptr;
    vq_hook_dispatch(VQ_HOOK_HELP_TEXT, &line);
    return line != nullptr ? letters(line) : std::vector<uint8_t>();
}

// Finds the entry by its label among those the main menu shows now, and returns null when it is
// hidden.
static const VqMainMenuEntry *catalog_entry()
{
    for (int i = 0; i < vq_main_menu_visible_count(); i++)
        if (strcmp(vq_main_menu_visible(i)->label, "Mod Catalog") == 0)
            return vq_main_menu_visible(i);
    return nullptr;
}

TEST_F(Catalog, TheScreenAppliesAReviewOnlyWhenNothingChanged)
{
    Widgets widgets;
    Widgets::grid(41, 2, 1, 2); // yes / no
    int *common = row_of(kDebug, "Mod price common")->value;
    // After the yes, the screen compares balance, price and record with the review. A balance of
    // 99 would still pay the price of 10, so what stops that install is the change itself and not
    // a lack of Junk.
    struct Case {
        const char *name;
        std::function<void()> change; // between the review and the yes
        const char *status;
        std::vector<uint8_t> tail;
        uint32_t junk;
    } cases[] = {
        {"nothing changed", [] {}, "Installed. Effects stay unlocked", {ROF2, 0, 0}, 90},
        {"balance changed",
         [] { set_junk(99); },
         "Equipment or price changed. Review again",
         {0, 0, 0},
         99},
        {"price changed",
         [common] { *common = 15; },
         "Equipment or price changed. Review again",
         {0, 0, 0},
         100},
        {"record changed",
         [] { Inv_RecordData(0)[VQ_REC_BONUS] = 1; },
         "Equipment or price changed. Review again",
         {0, 0, 0},
         100},
    };
    for (const Case &c : cases) {
        *common = 10;
        uint8_t *r = gear(0, 0, 68, 1, {0, 0, 0});
        Inv_SetWeaponSlot(0);
        vq_catalog_state()->unlocked[0] = 1u << 1; // ROF 2 only
        set_junk(100);
        MenuWidget_InitPool();
        ASSERT_NE(catalog_entry(), nullptr);
        mark_play();
        catalog_entry()->open(nullptr);
        // The board has 21 rows: the 20 gun effects and Remove.
        EXPECT_NE(play_since().find("catalog_menu open native panels slots=3 board=21"),
                  std::string::npos)
            << c.name;
        Widgets::press(MENU_EVENT_CONFIRM); // the selector's Weapon: to the slots
        Widgets::press(MENU_EVENT_CONFIRM); // slot 1: to the board
        // The board remembers its cursor across openings: placed here.
        MenuWidget_ClampCursor(Widgets::focus(), 0, 2); // ROF 3, locked
        EXPECT_EQ(help_line(), letters("????")) << c.name;
        Widgets::press(MENU_EVENT_CONFIRM);
        EXPECT_EQ(help_line(), letters("????")) << c.name << ": no review of a locked effect";
        // Moves from row 2 to row 1, ROF 2, the one effect unlocked here.
        Widgets::press(MENU_EVENT_UP);
        EXPECT_EQ(help_line(), letters("Rate of Fire 2 / Junk 100")) << c.name;
        Widgets::press(MENU_EVENT_CONFIRM); // review
        EXPECT_EQ(help_line(), std::vector<uint8_t>()) << c.name << ": the effect's row";
        // The box opens with the cursor on no, so the yes has to be chosen on purpose further
        // down.
        Widgets::press(MENU_EVENT_CONFIRM); // the yes/no box, on no
        ASSERT_TRUE(vq_confirm_open()) << c.name;
        // Comes after the review and before the answer, the only stretch in which a change can
        // make the review out of date.
        c.change();
        MenuWidget_ClampCursor(Widgets::focus(), 0, 0);
        Widgets::press(MENU_EVENT_CONFIRM);
        EXPECT_FALSE(vq_confirm_open()) << c.name;
        EXPECT_EQ(help_line(), letters(c.status)) << c.name;
        EXPECT_EQ(tail(r), c.tail) << c.name;
        EXPECT_EQ(junk(), c.junk) << c.name;
        for (int i = 0; i < 3; i++)
            Widgets::press(MENU_EVENT_CANCEL); // board, slots, selector: closed
        const char *mod = nullptr;
        int rows = 0, cursor = 0;
        // Returns 0 once no screen is open, which shows that three cancels were enough to leave.
        EXPECT_EQ(vq_screen_describe(&mod, &rows, &cursor), 0) << c.name;
        Inv_RecordData(0)[VQ_REC_BONUS] = 0;
    }
    *common = 10;
}

// The live list whose window sits at (x, y).
static MenuWidgetNode *list_at(int x, int y)
{
    // The screen's lists are told apart by their window's position, so moving a panel in the
    // catalog's layout means changing the callers' coordinates too.
    for (MenuWidgetNode *n = g_MenuWidgetActiveListHead; n != nullptr; n = n->next)
        if (n->kind == MENU_WIDGET_LIST && n->parent != nullptr && n->parent->x == x &&
            n->parent->y == y)
            return n;
    return nullptr;
}

// Runs a draw from (0, 0) into the test arena and shows each packet it
// made to `visit`; the drawing state is put back.
static void each_packet(const std::function<void()> &draw,
                        const std::function<void(const d2dtest::Packet &)> &visit)
{
    for (const d2dtest::Packet &p : d2dtest::DrawnPackets(draw))
        visit(p);
}

// The letters a draw prints, row by row (by their height on the screen), as
// the texels of their quads in drawing order; dimming changes only their
// colour.
constexpr int ROW_PIXELS = 14; // the catalog's rows
using Printed = std::vector<std::vector<std::array<int, 2>>>;
static Printed printed(const std::function<void()> &draw)
{
    std::map<int, std::vector<std::array<int, 2>>> rows;
    each_packet(draw, [&](const d2dtest::Packet &p) {
        // Masking the two low bits accepts 0x2C to 0x2F, the textured quads letters are drawn
        // with. A letter at y 27 belongs to row 27 / 14 = 1.
        if ((p.code & 0xFC) == 0x2C) rows[p.y(0) / ROW_PIXELS].push_back({p.u(0), p.v(0)});
    });
    Printed out;
    // The map is ordered, so rows come out from top to bottom. A row without letters has no entry,
    // which means that an index here is not a screen row.
    for (const auto &[row, letters] : rows)
        out.push_back(letters);
    return out;
}

TEST_F(Catalog, TheScreenHidesLockedEffectsBehindQuestionMarks)
{
    Widgets widgets;
    const std::vector<uint8_t> marks = letters("????");
    std::vector<uint8_t> text = marks;
    text.push_back(0xFF);
    const Printed drawn = printed([&] { Draw_PrintRawText(text.data()); });
    ASSERT_EQ(drawn.size(), 1u);
    const auto question = drawn[0];
    ASSERT_EQ(question.size(), 4u) << "the font draws the marks";
    // Counts rows that consist of exactly the four marks. A row with a price or name beside them
    // does not count.
    auto rows_of_marks = [&](const Printed &rows) {
        return std::count(rows.begin(), rows.end(), question);
    };

    gear(0, 0, 68, 1, {0, 0});
    Inv_SetWeaponSlot(0);
    vq_catalog_state()->unlocked[0] = 1u << 1 | 1u << 3; // ROF 2 and ROF 5 of rows 1-7
    set_junk(100);
    MenuWidget_InitPool();
    ASSERT_NE(catalog_entry(), nullptr);
    catalog_entry()->open(nullptr);
    Widgets::press(MENU_EVENT_CONFIRM); // to the slots
    Widgets::press(MENU_EVENT_CONFIRM); // to the board
    // The board has the focus after the second confirm. The detail panel never takes it, so it is
    // looked up by its position.
    MenuWidgetNode *board = Widgets::focus(), *detail = list_at(170, 158);
    ASSERT_NE(board, nullptr);
    ASSERT_NE(detail, nullptr);
    // One column each, and the rows the game's frames would have slid open.
    for (MenuWidgetNode *list : {board, detail}) {
        // No frames run in this test, so the opening animation is skipped by setting its final
        // sizes directly.
        list->list.columns = 1;
        list->list.visible_rows = list->list.descriptor_visible_rows;
    }
    MenuWidget_ClampCursor(board, 0, 0);
    // Rows 0-7 show: Remove, ROF 2, ROF 3, ROF 5, ROF 7, ROF 10, RND ROF, BURST.
    const Printed board_rows = printed([&] { board->draw(board); });
    EXPECT_EQ(board_rows.size(), 8u);
    // Of the eight rows shown, Remove, ROF 2 and ROF 5 are readable, which leaves five.
    EXPECT_EQ(rows_of_marks(board_rows), 5) << "a locked row reads ????";
    const struct {
        const char *name;
        int row;
        bool locked;
    } cases[] = {{"ROF 3, locked", 2, true}, {"ROF 5, unlocked", 3, false}, {"Remove", 0, false}};
    for (const auto &c : cases) {
        // The detail panel follows the board's cursor when it is drawn, so moving the cursor is
        // all that has to happen between cases.
        MenuWidget_ClampCursor(board, 0, c.row);
        const auto shown = printed([&] { detail->draw(detail); });
        if (c.locked) {
            EXPECT_EQ(shown, Printed{question}) << c.name << ": ???? and nothing else";
        } else {
            EXPECT_EQ(shown.size(), 4u) << c.name << ": four rows of text";
            EXPECT_EQ(rows_of_marks(shown), 0) << c.name;
        }
        EXPECT_EQ(help_line() == marks, c.locked) << c.name;
    }
    unlock_all(0);
    // The board is drawn again without being reopened: locks are read while drawing, not when the
    // screen opens.
    EXPECT_EQ(rows_of_marks(printed([&] { board->draw(board); })), 0) << "all unlocked";
    for (int i = 0; i < 3; i++)
        Widgets::press(MENU_EVENT_CANCEL);
}

// An armor's economy effect names itself on the help line of the game's item
// list (11) and of the equipment screen's mod-slot list (6); any other cell,
// code, record or side leaves the game's line alone.
TEST_F(Catalog, TheHelpLineNamesAnArmorsEconomyEffectOnBothItemLists)
{
    Widgets widgets;
    const int saved_usable = g_InvItemUsableFlag;
    const uint8_t *const saved_shown = g_MenuActionItemData;
    // Compared by address further down, so a handler that passes on an equal copy would fail as
    // well.
    static const uint8_t kGameLine[] = {1, 2, 3, 0xFF};
    struct Case {
        const char *name;
        int item, kind;
        uint8_t mod; // in cell 1, and in the byte after the three slots
        int usable, cell;
        const char *help; // null: the game's line stays
    } cases[] = {
        {"code 16", 151, 9, 16, 0, 1, nullptr},
        {"Bargain, code 17", 151, 9, 17, 0, 1, "Bargain"},
        {"Scavenger, code 18 in a group", 151, 9, 18 | 2 << 5, 0, 1, "Scavenger"},
        {"Lucky Find, code 19", 151, 9, 19, 0, 1, "Lucky Find"},
        {"Salvager, code 20", 151, 9, SALVAGER, 0, 1, "Salvager"},
        {"code 21", 151, 9, 21, 0, 1, nullptr},
        {"a weapon record", 69, 1, 18, 0, 1, nullptr},
        {"the weapon side's flag", 151, 9, 18, 1, 1, nullptr},
        {"an empty slot", 151, 9, 18, 0, 0, nullptr},
        {"a cell past the mod slots", 151, 9, 18, 0, 3, nullptr},
    };
    // The same cases run on both lists, because the two are built and find their record in
    // different ways.
    for (const int id : {11, int(MENU_EQUIP_MODS_ID)}) {
        for (const Case &c : cases) {
            const std::string name =
                std::string(id == 11 ? "item list, " : "mod-slot list, ") + c.name;
            // Three slots but four bytes: cell 1 holds the effect, 0 and 2 are empty, and cell 3
            // lies past the count with the same effect in its byte. A handler that ignored the
            // count would name it there.
            gear(0, 0, c.item, c.kind, {0, c.mod, 0, c.mod}, {0, 0, 0}, 3);
            Inv_RememberSelection(0, 0);
            MenuWidget_InitPool();
            Widgets::grid(id, 1, 4, 4);
            g_InvItemUsableFlag = 0; // the armor side builds the screen
            // Null for the item list, so a stale pointer cannot supply the record there. The
            // mod-slot list sets it when it is drawn.
            g_MenuActionItemData = nullptr;
            MenuWidgetNode *list = nullptr;
            if (id == 11) {
                MenuWidgetNode *window = MenuWidget_CreateSimpleNode(11, nullptr, nullptr, 0);
                list = MenuWidget_CreateNode(11, window, window);
            } else {
                Menu_CreateInventoryListView(nullptr);
                list = static_cast<MenuWidgetNode *>(
                    MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_LIST, id));
                ASSERT_NE(list, nullptr) << name;
                list->draw(list); // the list remembers the record it shows
                ASSERT_EQ(g_MenuActionItemData, Inv_RecordData(0)) << name;
            }
            ASSERT_NE(list, nullptr) << name;
            list->list.cursor_column = 0;
            list->list.cursor_row = c.cell;
            MenuWidget_SetCurrentNode(list);
            // Set only after the list was built for the armor side, so the case tests the help
            // line and not the building of the menu.
            g_InvItemUsableFlag = c.usable;
            const uint8_t *line = kGameLine;
            vq_hook_dispatch(VQ_HOOK_HELP_TEXT, &line);
            if (c.help != nullptr) {
                ASSERT_NE(line, nullptr) << name;
                EXPECT_EQ(letters(line), letters(c.help)) << name;
            } else {
                EXPECT_EQ(line, kGameLine) << name;
            }
        }
    }
    // Neither global belongs to the fixture, so the test restores them itself.
    g_InvItemUsableFlag = saved_usable;
    g_MenuActionItemData = saved_shown;
}

// The stats panel's column heads and stat labels: the font's glyphs 135-136
// and 124-129 where the font has them small enough, the words elsewhere.
TEST_F(Catalog, TheStatsPanelDrawsTheFontsGlyphsOrTheWords)
{
    Widgets widgets;
    // What a draw shows per row (14 pixels): the glyphs drawn as sprites by
    // their number (the test font's CLUT is 1000 + the glyph), and the
    // letters as their texels.
    struct Row {
        std::vector<int> glyphs;
        std::vector<std::array<int, 2>> letters;
    };
    // Groups a draw's output by row. Sorting makes the comparison independent of drawing order but
    // keeps duplicates, so a letter printed twice still counts twice.
    auto shown = [](const std::function<void()> &draw) {
        std::map<int, Row> rows;
        each_packet(draw, [&](const d2dtest::Packet &p) {
            Row &r = rows[p.y(0) / ROW_PIXELS];
            if ((p.code & 0xFC) == 0x64) r.glyphs.push_back(p.clut() - 1000);
            if ((p.code & 0xFC) == 0x2C) r.letters.push_back({p.u(0), p.v(0)});
        });
        for (auto &[n, r] : rows) {
            std::sort(r.glyphs.begin(), r.glyphs.end());
            std::sort(r.letters.begin(), r.letters.end());
        }
        return rows;
    };
    // Draws the texts on their own and returns their letters sorted, the same form as a row from
    // shown, so the two compare directly.
    auto words = [&](const std::vector<const char *> &texts) {
        std::vector<std::array<int, 2>> out;
        for (const char *t : texts) {
            std::vector<uint8_t> text = letters(t);
            text.push_back(0xFF);
            for (const auto &[n, r] : shown([&] { Draw_PrintRawText(text.data()); }))
                out.insert(out.end(), r.letters.begin(), r.letters.end());
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    // Font glyph n resized; 0 x 0 is an empty glyph, one the font lacks.
    auto resize = [](int n, int w, int h) {
        // Edits the loaded font in place. The change lasts until the pack is loaded again, which
        // each case below does first.
        uint8_t *d =
            const_cast<uint8_t *>(reinterpret_cast<const uint8_t *>(Draw_LookupGlyphDescriptor(n)));
        ASSERT_NE(d, nullptr);
        // Bytes 4 and 5 of a glyph's descriptor are its width and height.
        d[4] = uint8_t(w), d[5] = uint8_t(h);
    };
    // A label of 0 means that the word is expected in place of the glyph. The last case sits on
    // the limits: a label 51 x 14 still fits, 52 wide or 15 high does not, and a head 34 wide fits
    // PLUS but not BASE.
    struct Case {
        const char *name;
        int side;
        std::function<void()> font; // changes to the test font
        std::vector<int> heads;     // glyphs of row 1
        std::vector<const char *> head_words;
        std::vector<int> labels; // the glyph of rows 2-4, 0 for the words
    };
    const Case cases[] = {
        {"a gun with every glyph", 0, [] {}, {135, 136}, {}, {124, 125, 126}},
        {"an armor with every glyph", 1, [] {}, {135, 136}, {}, {127, 128, 129}},
        {"a font without them",
         0,
         [&] {
             for (int n = 124; n <= 136; n++)
                 resize(n, 0, 0);
         },
         {},
         {"BASE", "PLUS"},
         {0, 0, 0}},
        {"heads as wide as their columns, labels as high as a row",
         1,
         [&] {
             resize(135, 34, 8), resize(136, 34, 14); // 34 is too wide for BASE only
             resize(127, 51, 14), resize(128, 52, 8), resize(129, 8, 15);
         },
         {136},
         {"BASE"},
         {127, 0, 0}},
    };
    const char *const labels[2][3] = {{"Attack", "Range", "Bullets"},
                                      {"Defense", "VEnergy", "Critical"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        invtest::PackExtras extras;
        extras.glyphs = true;
        // The pack must be in place before font() changes it and before the screen opens.
        ASSERT_TRUE(invtest::LoadItems(invtest::DefaultItems(), 235, extras));
        c.font();
        // Item 150 of kind 9 is the armor and item 68 of kind 1 the gun. Both use record 0 and bag
        // slot 0, so a case has one piece of gear.
        gear(0, 0, c.side ? 150 : 68, c.side ? 9 : 1, {0});
        c.side ? Inv_SetArmorSlot(0) : Inv_SetWeaponSlot(0);
        MenuWidget_InitPool();
        ASSERT_NE(catalog_entry(), nullptr);
        catalog_entry()->open(nullptr);
        // The screen keeps its side between openings: chosen on the selector.
        Widgets::press(c.side ? MENU_EVENT_RIGHT : MENU_EVENT_LEFT);
        // Looked up after the side was chosen. The panel at this position shows that side's stats.
        MenuWidgetNode *stats = list_at(30, 58);
        ASSERT_NE(stats, nullptr);
        stats->list.columns = 1;
        stats->list.visible_rows = stats->list.descriptor_visible_rows;
        std::map<int, Row> rows = shown([&] { stats->draw(stats); });
        EXPECT_EQ(rows[1].glyphs, c.heads);
        EXPECT_EQ(rows[1].letters, words(c.head_words));
        for (int i = 0; i < 3; i++) {
            const Row &r = rows[2 + i];
            // The base stat "0" and the bonus "+0" follow every label.
            if (c.labels[size_t(i)] != 0) {
                EXPECT_EQ(r.glyphs, std::vector<int>{c.labels[size_t(i)]}) << "row " << 2 + i;
                EXPECT_EQ(r.letters, words({"0", "+0"})) << "row " << 2 + i;
            } else {
                // The word, cut with dots to its 52 pixels where it is wider.
                EXPECT_EQ(r.glyphs, std::vector<int>{}) << "row " << 2 + i;
                std::vector<std::array<int, 2>> label;
                const std::vector<std::array<int, 2>> numbers = words({"0", "+0"});
                // Takes the numbers out of the row and leaves the label's letters. Both ranges
                // have to be sorted, which shown and words take care of.
                std::set_difference(r.letters.begin(), r.letters.end(), numbers.begin(),
                                    numbers.end(), std::back_inserter(label));
                // Holds only if all letters of "0" and "+0" were in the row, since a missing one
                // would not have been subtracted.
                EXPECT_EQ(label.size() + numbers.size(), r.letters.size()) << "row " << 2 + i;
                EXPECT_GE(label.size(), 3u) << "row " << 2 + i;
                const std::vector<std::array<int, 2>> word = words({labels[c.side][i], "."});
                // The cut may fall at any letter, so the test does not fix the text. It asks that
                // each remaining letter come from the word or be a dot.
                for (const auto &l : label)
                    EXPECT_TRUE(std::binary_search(word.begin(), word.end(), l))
                        << "row " << 2 + i << ": a letter of " << labels[c.side][i];
            }
        }
        Widgets::press(MENU_EVENT_CANCEL); // the selector closes the screen
        // The next case may place the other kind of gear in bag slot 0, which must not stay
        // equipped as this one.
        Inv_SetWeaponSlot(-1), Inv_SetArmorSlot(-1);
    }
    // The screen keeps its side between openings: leave it on the weapon
    // side, where the other tests expect to find it.
    catalog_entry()->open(nullptr);
    Widgets::press(MENU_EVENT_LEFT);
    Widgets::press(MENU_EVENT_CANCEL);
    new_game(); // the plain pack
}

/* ---- rebuild ---- */

TEST_F(Catalog, RebuildPricesFollowPayoutMarkupAndBonus)
{
    // A price is the payout plus half, at most 150: 120 gives 180, so 150. Below it lies a floor
    // of 1.5 x (5 + 2 x bonus), rounded up: 30 points give 97.5, so 98, and no bonus gives 8. Item
    // 120 costs at least 150, but its floor with 60 points, 187.5, goes above that, to 188.
    struct Case {
        const char *name;
        VqRebuildEntry entry;
        uint32_t price;
    } cases[] = {
        {"payout 40", {68, 2, {0, 0, 0}, 40}, 60},
        {"payout 120", {68, 2, {0, 0, 0}, 120}, 150},
        {"bonus floor", {68, 2, {20, 10, 0}, 10}, 98},
        {"negative bonus counts 0", {68, 2, {-20, 0, 0}, 4}, 8},
        {"item 120", {120, 2, {0, 0, 0}, 5}, 150},
        {"item 120 with a bonus", {120, 2, {60, 0, 0}, 5}, 188},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vq_rebuild_price(&c.entry), c.price) << c.name;
}

TEST_F(Catalog, RebuildCreatesEmptySlotsOrRefusesUntouched)
{
    const VqRebuildApi *api = static_cast<const VqRebuildApi *>(vq_service_get("rebuild", 1));
    ASSERT_NE(api, nullptr);
    // 49 filled slots leave exactly one free, the last that can work. 11 slots is one more than
    // gear may have, so the entry itself is refused even though the bag is empty.
    struct Case {
        const char *name;
        VqRebuildEntry entry;
        int filled; // bag slots filled before the rebuild (capacity 50)
        int done;
        const char *text;
    } cases[] = {
        {"49 of 50 filled", {68, 3, {5, 0, 0}, 40}, 49, 1, "Rebuilt M84F (-60 Junk)"},
        {"all 50 filled", {68, 3, {5, 0, 0}, 40}, 50, 0, "Bag full"},
        {"11 slots", {68, 11, {0, 0, 0}, 40}, 0, 0, "Saved equipment data is invalid"},
    };
    for (const Case &c : cases) {
        new_game();
        Inv_SetEzuSlotCount(50);
        fill_bag(c.filled);
        set_junk(100);
        // The second entry, item 70, must survive: it shows that the rebuild removes entry 0 and
        // moves the rest up.
        fill_rebuild(2, [&](int i) { return i == 0 ? c.entry : VqRebuildEntry{70, 1, {}, 9}; });
        uint8_t preview[32] = {};
        // The preview succeeds for the refused cases too. It looks neither at the room in the bag
        // nor at the slot limit.
        ASSERT_EQ(api->preview(0, preview), 1) << c.name;
        mark_play();
        char text[80];
        EXPECT_EQ(api->index(0, text, sizeof text), c.done) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
        const VqCatalogState *s = vq_catalog_state();
        // A refusal has to keep the entry and the Junk and log nothing, so the player can try
        // again.
        if (!c.done) {
            EXPECT_EQ(s->rebuild_count, 2) << c.name;
            EXPECT_EQ(junk(), 100u) << c.name;
            EXPECT_EQ(play_since(), "") << c.name;
            continue;
        }
        EXPECT_EQ(s->rebuild_count, 1) << c.name;
        EXPECT_EQ(s->rebuild[0].item, 70) << c.name;
        EXPECT_EQ(junk(), 40u) << c.name;
        EXPECT_NE(play_since().find("rebuild item=0x44 price=60"), std::string::npos) << c.name;
        // With 0 to 48 filled, slot 49 is the one place where the new record can be.
        const int code = bag(49);
        ASSERT_TRUE(Inv_IsRecordId(code)) << c.name;
        const uint8_t *r = Inv_RecordData(code - ITEM_ID_RECORD);
        EXPECT_EQ(r[VQ_REC_KIND], 1) << c.name;
        EXPECT_EQ(r[VQ_REC_TAIL_COUNT], 3) << c.name;
        EXPECT_EQ(vq_cat_bonus(r, 0), 5) << c.name;
        EXPECT_EQ(tail(r), (std::vector<uint8_t>{0, 0, 0})) << c.name;
        EXPECT_EQ(memcmp(r, preview, 32), 0) << c.name << ": the preview is the record";
    }
    // Out-of-range indices, past the end and negative, give 0. The list holds two entries at this
    // point, from the refused last case.
    EXPECT_EQ(api->item(5), 0u);
    EXPECT_EQ(api->price_index(-1), 0u);
}

TEST_F(Catalog, DismantledGearComesBackWithEmptySlots)
{
    set_junk(0);
    // Not equipped, so the page lists it as its first item.
    gear(0, 0, 68, 1, {HEAT, ROF2}, {5, 0, 0});
    press(kDis, "Dismantle");
    press(kDis, "Dismantle");
    // 5 for the gear, 2 x 5 for the bonus and 3 for each of two new effects. The rebuild price is
    // 21 plus half, 31.5, cut to 31.
    EXPECT_EQ(junk(), 21u);
    EXPECT_EQ(text_of(kReb, "Item"), "M84F 31");
    EXPECT_EQ(text_of(kReb, "Cost"), "31 Junk");
    set_junk(100);
    press(kReb, "Rebuild");
    EXPECT_EQ(std::string(vq_cat_last_said()), "Rebuilt M84F (-31 Junk)");
    const uint8_t *r = vq_cat_bag_record(0);
    ASSERT_NE(r, nullptr);
    // Both slots come back but not the effects in them; those are in the catalog now.
    EXPECT_EQ(tail(r), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(text_of(kReb, "Item"), "NOTHING DISMANTLED YET");
    EXPECT_EQ(text_of(kReb, "Cost"), "-");
}

/* ---- the panel's Mod Catalog page ---- */

TEST_F(Catalog, EffectChoiceMovesTheSlot)
{
    unlock_all(0);
    // Choosing an effect moves the slot to the one holding its group, if there is one. Otherwise
    // an occupied slot gives way to the first empty one, and an empty slot is kept. Position 2 is
    // ROF 5 and position 8 is HEAT.
    struct Case {
        const char *name;
        std::vector<uint8_t> mods;
        int slot_before, effect_pos, slot_after;
    } cases[] = {
        {"ROF 5 to the ROF 2 slot", {HEAT, FROST, 0, ROF2}, 0, 2, 3},
        {"HEAT to the first empty slot", {ROF2, FROST, 0, 0}, 0, 8, 2},
        {"an empty slot stays", {ROF2, 0, 0, 0}, 1, 8, 1},
    };
    for (const Case &c : cases) {
        gear(0, 0, 68, 1, c.mods);
        Inv_SetWeaponSlot(0);
        // Starts from another effect, so the choice under test is a change the tick reacts to. The
        // slot is set after it, because this choice may move the slot itself.
        choose(kCat, "Effect", 19);
        choose(kCat, "Slot", c.slot_before);
        choose(kCat, "Effect", c.effect_pos);
        EXPECT_EQ(*row_of(kCat, "Slot")->value, c.slot_after) << c.name;
    }
}

TEST_F(Catalog, InstallArmsThenInstalls)
{
    unlock_all(0);
    uint8_t *r = gear(0, 0, 68, 1, {0, 0, 0});
    Inv_SetWeaponSlot(0);
    set_junk(100);
    choose(kCat, "Effect", 1); // ROF 3
    choose(kCat, "Slot", 0);
    EXPECT_EQ(text_of(kCat, "Price"), "Rate of Fire 3 30");
    EXPECT_EQ(text_of(kCat, "Replaces"), "NOTHING (EMPTY SLOT)");
    press(kCat, "Install");
    // The message counts slots from 1 while the row's value counts from 0. Nothing is installed
    // yet.
    EXPECT_EQ(std::string(vq_cat_last_said()), "Slot 1, 30 Junk: press again");
    choose(kCat, "Effect", 8); // HEAT: the new effect is armed instead
    press(kCat, "Install");
    // Changing the effect takes back the first press, so this one arms HEAT instead of installing
    // it.
    EXPECT_EQ(std::string(vq_cat_last_said()), "Slot 1, 30 Junk: press again");
    EXPECT_EQ(tail(r), (std::vector<uint8_t>{0, 0, 0}));
    choose(kCat, "Slot", 2); // only the slot changes: still armed
    press(kCat, "Install");
    EXPECT_EQ(std::string(vq_cat_last_said()), "M84F: installed Heat Bullets (-30 Junk)");
    EXPECT_EQ(tail(r), (std::vector<uint8_t>{0, 0, HEAT}));
    EXPECT_EQ(text_of(kCat, "Effect"), "HEAT *");
    EXPECT_EQ(text_of(kCat, "Slot"), "3 Heat Bullets");

    vq_cat_note("before");
    choose(kCat, "Slot", 7); // no such slot
    press(kCat, "Remove");
    // The mods have three slots, so value 7 names none. The press does nothing and leaves the old
    // message standing.
    EXPECT_EQ(std::string(vq_cat_last_said()), "before");
    choose(kCat, "Slot", 2);
    press(kCat, "Remove");
    // Removing works at the first press, unlike installing, and costs no unlock: the effect can be
    // installed again.
    EXPECT_EQ(std::string(vq_cat_last_said()), "M84F: removed Heat Bullets (stays unlocked)");
    EXPECT_TRUE(vq_cat_unlocked(0, 9));
}

TEST_F(Catalog, ClearedCatalogShowsOnlyWhatBagGearCarries)
{
    gear(0, 0, 68, 1, {0, 0});
    Inv_SetWeaponSlot(0);
    // Lies in the bag unequipped. It is the one source from which the cleared catalog can know
    // that HEAT exists.
    gear(1, 1, 69, 1, {HEAT});
    press(kDebug, "Unlock all effects");
    EXPECT_EQ(std::string(vq_cat_last_said()), "Mod Catalog: all effects unlocked");
    fill_rebuild(1, [](int) { return VqRebuildEntry{68, 2, {}, 5}; });
    press(kDebug, "Clear catalog");
    EXPECT_EQ(vq_catalog_state()->unlocked[0], 0u);
    // Goes through all 20 gun effects. Position 8, HEAT, is named but locked because a bag item
    // carries it; the others stay hidden.
    for (int pos = 0; pos < 20; pos++) {
        choose(kCat, "Effect", pos);
        EXPECT_EQ(text_of(kCat, "Effect"), pos == 8 ? "HEAT (locked)" : "?") << pos;
    }
    // The loop ended on position 19, an effect that no gear in the bag has. For HEAT the row tells
    // the player to dismantle the gear instead.
    EXPECT_EQ(text_of(kCat, "Price"), "NOT FOUND YET");
    choose(kCat, "Effect", 8);
    EXPECT_EQ(text_of(kCat, "Price"), "Heat Bullets: DISMANTLE");
    EXPECT_EQ(text_of(kReb, "Item"), "NOTHING DISMANTLED YET");
}

TEST_F(Catalog, TestGunNeedsRoomInTheBag)
{
    // Fills the whole bag at its capacity in this game, so the gift has nowhere to go.
    fill_bag(20);
    press(kDebug, "Give test gun");
    EXPECT_EQ(std::string(vq_cat_last_said()), "Bag full");
    // A refused gift must not leave a record in use that no bag slot points to.
    for (int n = 0; n < INV_RECORDS; n++)
        EXPECT_EQ(Inv_RecordData(n)[VQ_REC_ICON], 0) << n;
    set_bag(5, 0);
    press(kDebug, "Give test gun");
    EXPECT_EQ(std::string(vq_cat_last_said()), "Test gun added: M9 +5 with 4 mods");
    const uint8_t *r = vq_cat_bag_record(5);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[VQ_REC_ITEM], 69);
    EXPECT_EQ(r[VQ_REC_TAIL_COUNT], 6);
    // Four mods and two empty slots. The bytes carry their groups: 34 is code 2 in group 1, 9 is
    // HEAT, 116 is code 20 in group 3 and 145 is code 17 in group 4.
    EXPECT_EQ(tail(r), (std::vector<uint8_t>{34, 9, 116, 145, 0, 0}));
    // Without a player no game counts as loaded, and that is reported before the bag is looked at.
    g_PlayerEntity = nullptr;
    press(kDebug, "Give test armor");
    EXPECT_EQ(std::string(vq_cat_last_said()), "Load a game first");
}

} // namespace
