// Equip sync over a fake game: a change of the equipped gear in the free
// field rebuilds the combat blocks once with one play-log line, and a bag
// that would shrink under its items keeps its size.
#include <string.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "game/gameplay/battle/combat_record.h"
#include "mods/host/gameapi/vq_equip_sync.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "support/game_fake.h"
#include "support/modhost_fixture.h"

namespace
{

// Runtime-state offsets of the fake game.
enum { BASE_SLOTS = 44, WEAPON_SLOT = 64, ARMOR_SLOT = 66, BAG = 104, RECORDS = 204 };

struct Builders {
    uint8_t weapon_block[8] = {}, armor_block[8] = {};
    int bonus = 0;
    int armor_bonus = 0; // what the modifiers of the equipped armor give
    int rebuilds = 0, recalcs = 0, weapon_lists = 0, armor_lists = 0;
} s_b;

void LoadModifiers(void)
{
    s_b.bonus = s_b.armor_bonus;
    s_b.rebuilds++;
}
void Recalc(void)
{
    s_b.recalcs++;
}
void BuildWeapons(void *block)
{
    EXPECT_EQ(block, s_b.weapon_block);
    s_b.weapon_lists++;
}
void BuildArmor(void *block)
{
    EXPECT_EQ(block, s_b.armor_block);
    s_b.armor_lists++;
}

void SetBag(FakeGame &g, int slot, int code)
{
    g.runtime[BAG + 2 * slot] = uint8_t(code);
    g.runtime[BAG + 2 * slot + 1] = uint8_t(code >> 8);
}

int Lines(const ModhostDir &d)
{
    int n = 0;
    for (const std::string &line : split_lines(d.read("vq_play.log")))
        n += line.rfind("equip_sync ", 0) == 0;
    return n;
}

VQ_PROCESS_TEST(EquipSync, AGearChangeRebuildsOnceAndKeepsAFilledBag)
{
    FakeGame game;
    CombatRecord core = {};
    core.weapon_block = s_b.weapon_block;
    core.armour_block = s_b.armor_block;
    void *actor[1] = {&core};
    game.player = actor;
    game.runtime[38] = 100; // a game runs
    game.runtime[BASE_SLOTS] = 10;
    // Bag: the gun (record 0), an armor with two bonus slots (record 1) and
    // a plain armor (record 2).
    for (int r = 0; r < 3; r++) {
        SetBag(game, r, 256 + r);
        game.runtime[RECORDS + 32 * r] = uint8_t(5 + r);
    }
    game.runtime[WEAPON_SLOT] = 0;
    game.runtime[ARMOR_SLOT] = 1;
    s_b.bonus = s_b.armor_bonus = 2;
    const VqGameEquip table = {s_b.weapon_block, s_b.armor_block, &s_b.bonus, LoadModifiers,
                               Recalc,           BuildWeapons,    BuildArmor};
    ASSERT_EQ(vq_equip_bind_game(&table), 1);
    ASSERT_EQ(vq_equip_bind_game(&table), 0) << "bound once";

    ModhostDir d;
    use_mod_table({});
    d.write("vq_mods.ini", "Manage mods/All mods=1\n");
    start_host(d);
    auto frame = [] { vq_hook_dispatch(VQ_HOOK_FRAME, nullptr); };
    auto wear = [&](int slot, int bonus) {
        game.runtime[ARMOR_SLOT] = uint8_t(slot);
        s_b.armor_bonus = bonus;
    };

    frame(); // the first signature is only stored
    frame();
    EXPECT_EQ(s_b.rebuilds, 0);

    wear(2, 0);
    frame();
    frame();
    EXPECT_EQ(s_b.rebuilds, 1);
    EXPECT_EQ(s_b.recalcs, 1);
    EXPECT_EQ(s_b.weapon_lists, 1);
    EXPECT_EQ(s_b.armor_lists, 1);
    EXPECT_EQ(s_b.bonus, 0) << "the bonus slots were empty";
    EXPECT_EQ(d.read("vq_play.log"), "equip_sync weapon_slot=0 armor_slot=2\n");

    wear(1, 2);
    frame();
    EXPECT_EQ(s_b.bonus, 2);
    SetBag(game, 11, 7); // an item in the last bonus slot
    wear(2, 0);
    frame();
    EXPECT_EQ(s_b.bonus, 2) << "no item drops out of the bag";
    EXPECT_EQ(Lines(d), 3);

    // Changes the handler does not see, or sees only as its first signature.
    struct Case {
        const char *name;
        std::function<void()> set, reset;
    } quiet[] = {
        {"in battle", [&] { game.block = 0x2; }, [&] { game.block = 0; }},
        {"in a menu (not free field)", [&] { game.block = 0x4; }, [&] { game.block = 0; }},
        {"combat blocks elsewhere", [&] { core.weapon_block = nullptr; },
         [&] { core.weapon_block = s_b.weapon_block; }},
        {"no game", [&] { game.runtime[38] = 0; }, [&] { game.runtime[38] = 100; }},
    };
    for (const Case &c : quiet) {
        const int before = s_b.rebuilds;
        c.set();
        wear(game.runtime[ARMOR_SLOT] == 1 ? 2 : 1, 0);
        frame();
        EXPECT_EQ(s_b.rebuilds, before) << c.name;
        c.reset();
        frame();
        EXPECT_EQ(s_b.rebuilds, before + 1) << c.name << ": seen once it ends";
    }
    // A scene start or a load forgets the signature: the next frame only stores.
    for (int hook : {VQ_HOOK_SCENE_START, VQ_HOOK_SAVE_READ}) {
        const int before = s_b.rebuilds;
        static uint8_t card[8192];
        vq_hook_dispatch(hook, card);
        wear(game.runtime[ARMOR_SLOT] == 1 ? 2 : 1, 0);
        frame();
        EXPECT_EQ(s_b.rebuilds, before) << hook;
    }
}

} // namespace
