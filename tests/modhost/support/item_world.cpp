/*
 * Sets up a running host around an inventory that the test can read and write directly.
 * start_item_world binds the native table, installs one test mod, starts the host and begins a new
 * game; during the start, the mod's init registers its records and publishes the wallet. The
 * host's callbacks find their data through s_world, so that pointer must be set before the host
 * runs. Tests then change the world's fields and call the services through the lookup helpers at
 * the end.
 */
#include "item_world.h"

#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "game_fake.h"
#include "modhost_fixture.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/gameapi/vq_native.h"
#include "mods/host/services/vq_profile_tx.h"
#include "mods/host/registry/vq_records.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/services/vq_service.h"

static ItemWorld *s_world;

// Codes take two bytes, low byte first: slot 3 is read from bytes 46 and 47, as W_BAG is 40.
int ItemWorld::bag(int slot) const
{
    return inventory[W_BAG + 2 * slot] | inventory[W_BAG + 2 * slot + 1] << 8;
}

// Writes the same layout as bag reads, for a list starting at any offset. Slot and offset are not
// checked, so the caller must stay inside the block.
void ItemWorld::set_list(int offset, int slot, int code)
{
    inventory[offset + 2 * slot] = uint8_t(code);
    inventory[offset + 2 * slot + 1] = uint8_t(code >> 8);
}

void ItemWorld::set_bag(int slot, int code)
{
    set_list(W_BAG, slot, code);
}

static int Loaded(void)
{
    return s_world->loaded;
}
static int InBattle(void)
{
    return s_world->battle;
}
static int SlotLimit(const VqNativeApi *)
{
    return s_world->limit;
}
// Codes count from 1, so code 10 is base[9]; code 0 and codes above 255 give null.
static const uint8_t *BaseItem(uint32_t code)
{
    return code >= 1 && code <= 255 ? s_world->base[code - 1] : nullptr;
}

static int WalletEnabled(void)
{
    return s_world->wallet_enabled;
}
static uint32_t WalletJunk(void)
{
    // Runs before the balance is read, so a change the callback makes to it already shows in this
    // result.
    if (s_world->on_junk) s_world->on_junk();
    return s_world->balance;
}
static int WalletSpend(uint32_t price)
{
    // Checking first keeps the unsigned balance from wrapping and makes the purchase all or
    // nothing. A price equal to the balance is accepted and leaves 0.
    if (s_world->balance < price) return 0;
    s_world->balance -= price;
    s_world->spends++;
    return 1;
}
static const VqJunkWallet kWallet = {WalletEnabled, WalletJunk, WalletSpend};

template <typename T> static T Record(const char *key, const char *name)
{
    // Starting from zeros and copying one byte less than the field holds keeps key and name
    // terminated, even when a long one is cut.
    T r = {};
    r.version = 1;
    r.size = sizeof(T);
    strncpy(r.key, key, sizeof r.key - 1);
    strncpy(r.name, name, sizeof r.name - 1);
    return r;
}

// The reference to an array of three keeps its size, so sizeof slots is 3 bytes here and not the
// size of a pointer.
static void Content(const char *key, uint16_t ordinal, uint8_t kind, uint8_t base, uint8_t count,
                    const uint8_t (&slots)[3])
{
    VqContentDef d = Record<VqContentDef>(key, "item");
    d.ordinal = ordinal;
    d.kind = kind;
    d.item_code = base;
    d.stat = 7;
    d.stats[0] = 0x34;
    d.stats[1] = 0x12;
    d.capacity = count;
    d.slot_count = count;
    memcpy(d.slots, slots, sizeof slots);
    d.bonus[0] = 999;
    EXPECT_EQ(vq_content_register("base", &d), 1) << key;
}

static void Effect(const char *key, uint16_t ordinal, uint8_t armor, uint8_t id, uint8_t group,
                   uint8_t removable)
{
    VqEffectDef e = Record<VqEffectDef>(key, "effect");
    e.ordinal = ordinal;
    e.armor = armor;
    e.effect_id = id;
    e.group = group;
    e.removable = removable;
    EXPECT_EQ(vq_effect_register("base", &e), 1) << key;
}

static void Offer(const char *key, const char *target, uint32_t price, uint16_t limit, uint8_t kind)
{
    VqShopOffer o = Record<VqShopOffer>(key, "offer");
    strncpy(o.target_key, target, sizeof o.target_key - 1);
    o.price = price;
    o.stock = limit;
    o.kind = kind;
    EXPECT_EQ(vq_shop_offer_register("base", &o), 1) << key;
}

// What the test mod declares: two guns and an armor, gun and armor effects
// (groups as the game's effect table gives them), 21 catalog entries and
// three offers.
static int TestInit(const char *)
{
    // The batch is declared before the first record, and a target is registered before the record
    // that names it: test/heat before the catalog entries, test/blade and test/cat0 before their
    // offers.
    EXPECT_EQ(vq_reg_declare_batch("base", 1, nullptr, 0), 0);
    Content("test/blade", 1, 1, 10, 3, {0, 0, 12});
    Content("test/plate", 2, 9, 20, 3, {0, 0, 0});
    Content("test/bare", 3, 1, 10, 0, {0, 0, 0});
    Effect("test/rof2", 1, 0, 1, 1, 1);
    Effect("test/rof3", 2, 0, 2, 1, 1);
    Effect("test/heat", 3, 0, 9, 0, 1);
    Effect("test/frost", 4, 0, 10, 0, 0);
    Effect("test/guard", 5, 1, 1, 0, 1);
    Effect("test/armor9", 6, 1, 9, 5, 1);
    Effect("test/armor18", 7, 1, 18, 0, 1);
    for (int i = 0; i < 21; i++) {
        const std::string key = "test/cat" + std::to_string(i);
        VqCatalogEntry c = Record<VqCatalogEntry>(key.c_str(), "entry");
        strncpy(c.effect_key, "test/heat", sizeof c.effect_key - 1);
        c.slot = uint16_t(i);
        c.amount = 5;
        EXPECT_EQ(vq_catalog_entry_register("base", &c), 1) << key;
    }
    Offer("test/offer_blade", "test/blade", 100, 0, 1);
    Offer("test/offer_two", "test/blade", 10, 2, 1);
    Offer("test/offer_cat", "test/cat0", 50, 0, 2);
    // Publishing from init means the wallet is there as soon as start_host returns.
    EXPECT_EQ(vq_service_publish("junk", 1, &kWallet, "test"), 0);
    return 0;
}

static const VqModDescriptor kTestMod = {"test", "Test", "1", nullptr, TestInit, nullptr};

ItemWorld &start_item_world(void)
{
    // These are static because the native table points into the world, which must last as long as
    // the host uses it.
    static FakeGame game;
    static ItemWorld world;
    static ModhostDir dir;
    s_world = &world;
    world.inventory[W_WEAPON_SLOT] = world.inventory[W_ARMOR_SLOT] = 0xFF;
    // Base item 10 is a gun (kind 1), base item 20 an armor (kind 9).
    world.base[9][0] = 5;
    // Index 9 belongs to code 10. Byte 4 repeats the item's code and byte 6 holds its kind.
    world.base[9][4] = 10;
    world.base[9][6] = 1;
    world.base[9][10] = 6;
    world.base[19][0] = 6;
    world.base[19][4] = 20;
    world.base[19][6] = 9;
    const VqNativeApi table = {world.inventory,
                               Loaded,
                               InBattle,
                               SlotLimit,
                               BaseItem,
                               world.selection_index,
                               world.selection_from_storage,
                               &world.override_limit,
                               &world.override_list};
    EXPECT_EQ(vq_api_native_bind(&table), 1);
    // The mod table and the settings file have to be in place before start_host, which starts the
    // mods.
    use_mod_table({&kTestMod});
    dir.write("vq_mods.ini", "Manage mods/All mods=1\n");
    start_host(dir);
    EXPECT_EQ(vq_mod_is_running("test"), 1);
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
    return world;
}

void new_game(void)
{
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
}

// The lookup returns an untyped pointer, so the name and version must match the type in the cast;
// the compiler can't check it. The three helpers below work the same way.
const VqInventoryActions *actions(void)
{
    return (const VqInventoryActions *)vq_service_get("inventory_actions", 1);
}
const VqEquipmentEffects *effects(void)
{
    return (const VqEquipmentEffects *)vq_service_get("equipment_effects", 1);
}
const VqCatalogEntries *catalog(void)
{
    return (const VqCatalogEntries *)vq_service_get("catalog_entries", 1);
}
const VqEconomyShop *shop(void)
{
    return (const VqEconomyShop *)vq_service_get("economy_shop", 1);
}

int guard_hook(uint32_t kind, uint32_t value, const void *record, uint32_t extra)
{
    // The order of the fields is what the hook's handlers rely on. The two leading words put
    // record at offset 8 whether pointers take 4 or 8 bytes.
    struct {
        uint32_t kind, value;
        const void *record;
        uint32_t extra, zero;
    } payload = {kind, value, record, extra, 0};
    return vq_hook_dispatch(VQ_HOOK_INVENTORY_GUARD, &payload);
}
