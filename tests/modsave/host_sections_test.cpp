// The host's companion sections "vq_host/content", "vq_host/catalog" and
// "vq_host/shop" through the game's own card save and load: what a granted
// item, a discovered entry and a bought offer leave in them comes back byte
// for byte, and a damaged section is refused or held as its checks say.
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/mod_state.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/resident.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/services/vq_inventory_api.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/registry/vq_records.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/services/vq_service.h"
#include "mods/host/services/vq_shop.h"
#include "resident_pack_bytes.h"
#include "support/modsave_support.h"

namespace
{

const int kTail = 7312;
const int kCardRecords = 460; // the 128 equipment records in the card

uint32_t s_balance = 1000;
int WalletOn(void)
{
    return 1;
}
uint32_t WalletJunk(void)
{
    return s_balance;
}
int WalletSpend(uint32_t price)
{
    if (s_balance < price) return 0;
    s_balance -= price;
    return 1;
}
const VqJunkWallet kWallet = {WalletOn, WalletJunk, WalletSpend};

FieldActor s_player;

template <typename T> T Record(const char *key)
{
    T r = {};
    r.version = 1;
    r.size = sizeof(T);
    strncpy(r.key, key, sizeof r.key - 1);
    strncpy(r.name, "test", sizeof r.name - 1);
    return r;
}

// A resident pack whose base item 10 is a gun (kind 1) with icon 5.
void LoadResidentPack(void)
{
    vqtest::ResidentPackBytes pack;
    pack.Section(1, vqtest::ResidentTextSection({}));
    std::vector<uint8_t> items(32 * 16, 0);
    items[32 * 9 + 0] = 5;
    items[32 * 9 + 4] = 10;
    items[32 * 9 + 6] = 1;
    pack.Section(2, std::vector<uint8_t>(16, 0));
    pack.Section(3, items);
    for (int k = 4; k <= 11; k++)
        pack.Section(k, std::vector<uint8_t>(k == 5 ? 99 * 24 : 8, 0));
    memcpy(g_ResidentDataPack, pack.bytes().data(), pack.bytes().size());
    ASSERT_EQ(Resident_Validate(pack.bytes().size()), 0);
}

// The game with the test mod's gun, catalog entry and limited offer, and a
// new game in the field.
void StartGame(const SaveDir &d)
{
    LoadResidentPack();
    map_cards(d);
    Save_BindModHost();
    ModState_BindModHost();
    ASSERT_EQ(vq_mod_bind_native(), 1);
    start_with_test_mod(d, [] {
        ASSERT_EQ(vq_reg_declare_batch("base", 1, nullptr, 0), 0);
        VqContentDef gun = Record<VqContentDef>("test/gun");
        gun.ordinal = 1;
        gun.kind = 1;
        gun.item_code = 10;
        EXPECT_EQ(vq_content_register("base", &gun), 1);
        VqEffectDef heat = Record<VqEffectDef>("test/heat");
        heat.ordinal = 1;
        heat.effect_id = 9;
        heat.removable = 1;
        EXPECT_EQ(vq_effect_register("base", &heat), 1);
        VqCatalogEntry entry = Record<VqCatalogEntry>("test/entry");
        strncpy(entry.effect_key, "test/heat", sizeof entry.effect_key - 1);
        entry.amount = 5;
        EXPECT_EQ(vq_catalog_entry_register("base", &entry), 1);
        VqShopOffer offer = Record<VqShopOffer>("test/offer");
        strncpy(offer.target_key, "test/gun", sizeof offer.target_key - 1);
        offer.price = 10;
        offer.stock = 3;
        offer.kind = VQ_OFFER_ITEM;
        EXPECT_EQ(vq_shop_offer_register("base", &offer), 1);
        EXPECT_EQ(vq_service_publish("junk", 1, &kWallet, "test"), 0);
    });
    g_SaveRuntimeState[38] = 100; // a game runs
    Inv_SetEzuSlotCount(10);
    g_PlayerEntity = &s_player;
    g_GameStateBlock = 0;
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
}

// A gun granted, the entry discovered and unlocked, the offer bought once.
void PlayAndSave(const char *card)
{
    uint32_t serial = 0;
    ASSERT_EQ(vq_inventory_actions()->grant("test/gun", &serial), 0);
    ASSERT_EQ(serial, 1u);
    ASSERT_EQ(vq_catalog_entries()->discover("test/entry", 1), 0);
    VqShopQuote q;
    ASSERT_EQ(vq_economy_shop()->quote("test/offer", &q), 0);
    ASSERT_EQ(vq_economy_shop()->buy(&q, &serial), 0);
    ASSERT_EQ(serial, 2u);
    ASSERT_EQ(save_game(card), 0);
}

struct Saved {
    std::string card_path, companion_path;
    Bytes card, companion;
};

// The card and the companion its link names, read from disk.
Saved ReadSaved(const SaveDir &d, const std::string &name)
{
    Saved s;
    s.card_path = d.path("cards/" + name);
    s.card = read_file(s.card_path);
    EXPECT_EQ(s.card.size(), 8192u);
    if (s.card.size() != 8192u) return s;
    const Bytes link = tail_record(s.card.data() + kTail, ref_fnv("vq_host.extlink"));
    EXPECT_EQ(link.size(), 20u) << name << " links no companion";
    if (link.size() != 20u) return s;
    char file[256];
    snprintf(file, sizeof file, "cards/.vq-ext/%s.%08x.vqx", name.c_str(),
             vq::ReadU32(link.data() + 4));
    s.companion_path = d.path(file);
    s.companion = read_file(s.companion_path);
    return s;
}

// The entry of the named section in a companion file: its byte offset in
// the file, or 0 when absent.
size_t SectionEntry(const Bytes &companion, const char *name)
{
    if (companion.size() < 96) return 0;
    const size_t count = vq::ReadU16(companion.data() + 16);
    for (size_t i = 0; i < count && 96 + 64 * (i + 1) <= companion.size(); i++) {
        const size_t at = 96 + 64 * i;
        if (strncmp((const char *)companion.data() + at, name, 48) == 0) return at;
    }
    return 0;
}

Bytes Section(const Bytes &companion, const char *name)
{
    const size_t at = SectionEntry(companion, name);
    if (at == 0) return {};
    const size_t offset = vq::ReadU32(companion.data() + at + 52);
    const size_t size = vq::ReadU32(companion.data() + at + 56);
    if (offset + size > companion.size()) return {};
    return Bytes(companion.begin() + long(offset), companion.begin() + long(offset + size));
}

// Seals the card's CRC-16 again and writes it.
void ResealCard(Saved &s)
{
    const uint16_t crc = vq::save::SaveCrc16(s.card.data());
    s.card[vq::save::kCrcWord] = uint8_t(crc);
    s.card[vq::save::kCrcWord + 1] = uint8_t(crc >> 8);
    write_file(s.card_path, s.card);
}

// Changes a section's bytes and seals everything again as a writer would:
// the section and file CRCs, the card's link record, the tail and the card.
void RewriteSection(Saved &s, const char *name, const std::function<void(uint8_t *)> &change)
{
    const size_t at = SectionEntry(s.companion, name);
    ASSERT_NE(at, 0u) << name;
    uint8_t *data = s.companion.data() + vq::ReadU32(s.companion.data() + at + 52);
    const uint32_t size = vq::ReadU32(s.companion.data() + at + 56);
    change(data);
    vq::WriteU32(s.companion.data() + at + 60, ref_crc32(data, size));
    vq::WriteU32(s.companion.data() + 88, 0);
    vq::WriteU32(s.companion.data() + 88, ref_crc32(s.companion.data(), s.companion.size()));
    write_file(s.companion_path, s.companion);

    // The tail's container: bytes 0..511 and 648..879.
    uint8_t *tail = s.card.data() + kTail;
    uint8_t c[744];
    memcpy(c, tail, 512);
    memcpy(c + 512, tail + 648, 232);
    const size_t used = vq::ReadU16(c + 6);
    bool found = false;
    for (size_t off = 20; off + 12 <= used;) {
        const size_t n = vq::ReadU16(c + off + 6);
        if (vq::ReadU32(c + off) == ref_fnv("vq_host.extlink")) {
            vq::WriteU32(c + off + 12 + 12, ref_crc32(s.companion.data(), s.companion.size()));
            uint8_t head[8];
            memcpy(head, c + off, 8);
            Bytes covered(head, head + 8);
            covered.insert(covered.end(), c + off + 12, c + off + 12 + n);
            vq::WriteU32(c + off + 8, ref_crc32(covered.data(), covered.size()));
            found = true;
        }
        off += 12 + n;
    }
    ASSERT_TRUE(found);
    vq::WriteU32(c + 8, 0);
    vq::WriteU32(c + 8, ref_crc32(c, used));
    memcpy(tail, c, 512);
    memcpy(tail + 648, c + 512, 232);
    ResealCard(s);
}

int CatalogState(void)
{
    int state = -1;
    const int rc = vq_catalog_entries()->state("test/entry", &state);
    return rc == 0 ? state : -100 - rc;
}

VQ_PROCESS_TEST(HostSections, GrantCatalogAndShopComeBackFromTheCard)
{
    SaveDir d;
    StartGame(d);
    PlayAndSave("bu00:SAVE1");
    const Saved first = ReadSaved(d, "SAVE1");
    const char *const names[] = {"vq_host/catalog", "vq_host/content", "vq_host/shop"};
    for (const char *name : names)
        ASSERT_FALSE(Section(first.companion, name).empty()) << name;

    // A new game forgets all three; the load brings them back.
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
    EXPECT_EQ(CatalogState(), 0);
    ASSERT_EQ(load_game("bu00:SAVE1"), 0);
    EXPECT_EQ(CatalogState(), 3);
    VqItemReport report;
    ASSERT_EQ(vq_inventory_actions()->inspect(2, &report), 0);
    EXPECT_EQ(report.state, 1) << "held";
    EXPECT_STREQ(report.key, "test/gun");
    VqShopQuote q;
    ASSERT_EQ(vq_economy_shop()->quote("test/offer", &q), 0);
    EXPECT_EQ(q.remaining, 2);

    // Saved again unchanged, the sections are the same bytes.
    ASSERT_EQ(save_game("bu00:SAVE2"), 0);
    const Saved second = ReadSaved(d, "SAVE2");
    for (const char *name : names)
        EXPECT_EQ(Section(second.companion, name), Section(first.companion, name)) << name;
}

VQ_PROCESS_TEST(HostSections, DamagedSectionsAtLoad)
{
    SaveDir d;
    StartGame(d);
    PlayAndSave("bu00:SAVE1");
    const Saved good = ReadSaved(d, "SAVE1");
    ASSERT_FALSE(good.companion.empty());
    struct Case {
        const char *name;
        std::function<void(Saved &)> damage;
        int load;          // load_game's result
        int catalog_state; // after the load (-113: the service reports damage)
    } cases[] = {
        {"ledger magic broken",
         [](Saved &s) { RewriteSection(s, "vq_host/content", [](uint8_t *p) { p[0] = 'X'; }); }, -1,
         0},
        {"granted record's identity changed on the card",
         [](Saved &s) {
             s.card[kCardRecords + 32 * 0 + 4] ^= 1;
             ResealCard(s);
         },
         -1, 0},
        {"catalog state above 3: held, the load goes on",
         [](Saved &s) { RewriteSection(s, "vq_host/catalog", [](uint8_t *p) { p[48] = 7; }); }, 0,
         -113},
        {"untouched", [](Saved &) {}, 0, 3},
    };
    for (const Case &c : cases) {
        Saved s = good;
        c.damage(s);
        vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
        EXPECT_EQ(load_game("bu00:SAVE1"), c.load) << c.name;
        EXPECT_EQ(CatalogState(), c.catalog_state) << c.name;
        write_file(good.card_path, good.card);
        write_file(good.companion_path, good.companion);
    }
}

} // namespace
