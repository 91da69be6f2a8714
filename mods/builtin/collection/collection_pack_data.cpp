// The built-in creature pack's game data. Names, areas, prices, bosses and
// the rows the bestiary's documentation spells out are written here as they
// are; everything else is filled by one rule, kept in this file only:
//
// - Creature row r (not one of the written rows 0, 3, 35, 39, 46, 71):
//   HP = 24 + 16 r for the main game (r < 40), 300 + 40 (r - 40) in the EX
//   area, times 4 for a boss; defence = 2 + r / 2 (main) or 40 + r - 40 (EX);
//   weak element bit 1 << (r mod 5), strong bit 1 << ((r + 2) mod 5); the
//   drop "Medicine 1 20%" ("nothing" for a boss), the steal "Medicine 1 10%".
// - Enemy keys: the written keys (room 2's actress, room 14's rat and parrot,
//   room 418's three bees) and the pairs that name two creatures (room 67
//   type 8, room 80 type 12, rooms 197-227 type 29, rooms 263, 265, 333 type
//   26: model slots 1 and 2, creature rows (room + 0) and (room + 1) mod 40
//   for the main game, EX rows for rooms 400 and up); then the odd rooms from
//   3 upwards not named above until there are 171 rooms, the first 29 of them
//   with three keys and the rest with two: key k of room R has enemy type
//   k + 1, model slot k + 1 and creature row (R + 3 k) mod 40 for R below
//   400, 40 + (R + 3 k) mod 35 from 400.
// - Models: for each creature row in order, its first enemy key's room and
//   model slot (room 2 + r and slot 1 when it has none); creature 3 has the
//   written rooms 23, 273 and 432 (slot 2), creature 46 room 318 slots 3 and
//   4; the first 23 other rows r with r mod 3 = 1 get a second model, the
//   next model slot of the same room.
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "mods/builtin/collection/collection.h"

namespace
{

// Rows 0..74 in order: display names; the keys are made from them.
const char *const kNames[VQ1_CREATURES] = {
    "Qel (stage)",  "Rat",          "Parrot",      "Qel",          "Frog",
    "Alligator",    "Green Snake",  "Red Snake",   "Blackbird",    "Monkey",
    "Plant",        "Bear",         "Worm",        "Yellow Rat",   "Spider",
    "Dogman",       "Giant Dogman", "Skarva",      "Slime",        "Fly",
    "Ratman",       "Spawn",        "Giant Slime", "Giant Spider", "Snake",
    "Cat",          "Bat",          "Mole",        "Centipede",    "Lizard",
    "Armadillo",    "Dinosaur",     "Pterodactyl", "Scorpion",     "Triceratops",
    "Tyrannosaur",  "Grey Rat",     "Gold Spider", "Crab",         "Ultimate Being",
    "Giant Spider", "Dinosaur",     "Bat",         "Monster Box",  "Bird",
    "Rat",          "Qel",          "Alligator",   "Snake",        "Monkey",
    "Mole",         "Centipede",    "Plant",       "Spider",       "Fly",
    "Triceratops",  "Lizard",       "Cat",         "Spawn",        "Cockroach",
    "Frog",         "Parrot",       "Armadillo",   "Scorpion",     "Crab",
    "Gold Rat",     "Ratman",       "Giant Rat",   "Squirrel",     "Small Bee",
    "Large Bee",    "Queen Bee",    "Slime",       "Bear",         "Dogman"};

const uint8_t kBosses[] = {0,  3,  5,  12, 16, 17, 21, 22, 23, 28, 30, 32, 34, 35, 38,
                           39, 40, 41, 42, 43, 46, 47, 51, 55, 58, 59, 64, 69, 70, 71};
static_assert(sizeof kBosses == 30, "thirty bosses");

struct Area {
    const char *label;
    int last_row;
    uint8_t weak_price, loot_price;
};
const Area kAreas[] = {{"Day 1", 5, 2, 3},           {"Day 2", 12, 3, 6},
                       {"Day 3", 23, 4, 8},          {"Day 4", 28, 8, 16},
                       {"Days 4-5", 38, 10, 20},     {"late addition", 39, 12, 24},
                       {"Halbrook (EX)", 74, 12, 24}};

VqPackCreatureRow s_rows[VQ1_CREATURES];
VqPackEnemyKey s_keys[VQ1_ENEMY_KEYS];
VqPackModelRow s_models[VQ1_MODELS];
bool s_built;

bool is_boss(int r)
{
    for (uint8_t b : kBosses)
        if (b == r) return true;
    return false;
}

void build_rows()
{
    for (int r = 0; r < VQ1_CREATURES; r++) {
        VqPackCreatureRow &row = s_rows[r];
        const Area *a = kAreas;
        while (r > a->last_row)
            a++;
        const bool ex = r >= 40, boss = is_boss(r);
        row = {kNames[r],
               uint8_t(ex),
               uint8_t(boss),
               a->weak_price,
               a->loot_price,
               a->label,
               0,
               0,
               0,
               0,
               "Medicine 1 20%",
               "Medicine 1 10%"};
        const int hp = ex ? 300 + 40 * (r - 40) : 24 + 16 * r;
        row.hp = uint16_t(boss ? hp * 4 : hp);
        row.defence = uint16_t(ex ? 40 + r - 40 : 2 + r / 2);
        row.weak = uint8_t(1u << (r % 5));
        row.strong = uint8_t(1u << ((r + 2) % 5));
        if (boss) row.drop = "nothing";
    }
    auto set = [](int r, uint16_t hp, uint16_t def) {
        s_rows[r].hp = hp;
        s_rows[r].defence = def;
    };
    set(0, 40, 9);
    s_rows[0].weak = 0;
    s_rows[0].strong = 28;
    s_rows[0].drop = s_rows[0].steal = "nothing";
    set(3, 92, 5);
    s_rows[3].strong = 31;
    s_rows[3].drop = "nothing";
    set(35, 2400, 78);
    s_rows[35].drop = "M8000";
    set(39, 1500, 60);
    set(46, 40000, 130);
    set(71, 12000, 200);
    s_rows[71].drop = "Royal Jelly 100%";
}

int creature_for(int room, int k)
{
    return room < 400 ? (room + 3 * k) % 40 : 40 + (room + 3 * k) % 35;
}

int cmp_room(const void *a, const void *b)
{
    const VqPackEnemyKey *x = static_cast<const VqPackEnemyKey *>(a);
    const VqPackEnemyKey *y = static_cast<const VqPackEnemyKey *>(b);
    if (x->room != y->room) return x->room - y->room;
    // Keep the order the keys were made in within a room.
    return x < y ? -1 : (x > y ? 1 : 0);
}

void build_keys()
{
    int n = 0;
    const VqPackEnemyKey written[] = {{2, 513, 2, 0},    {14, 2, 6, 1},     {14, 2, 7, 2},
                                      {418, 586, 3, 69}, {418, 586, 4, 70}, {418, 586, 5, 71}};
    for (const VqPackEnemyKey &k : written)
        s_keys[n++] = k;
    struct Pair {
        uint16_t room, type;
    };
    const Pair pairs[] = {{67, 8},   {80, 12},  {197, 29}, {198, 29}, {199, 29},
                          {206, 29}, {207, 29}, {217, 29}, {220, 29}, {226, 29},
                          {227, 29}, {263, 26}, {265, 26}, {333, 26}};
    for (const Pair &p : pairs)
        for (int k = 0; k < 2; k++)
            s_keys[n++] = {p.room, p.type, uint8_t(k + 1), uint8_t(creature_for(p.room, k))};
    auto named = [&](int room) {
        for (int i = 0; i < n; i++)
            if (s_keys[i].room == room) return true;
        return false;
    };
    const int named_rooms = 3 + int(sizeof pairs / sizeof pairs[0]);
    int extra_rooms = 0;
    for (int room = 3; room <= 437 && named_rooms + extra_rooms < 171; room += 2) {
        if (named(room)) continue;
        const int keys = extra_rooms < 29 ? 3 : 2;
        for (int k = 0; k < keys; k++)
            s_keys[n++] = {uint16_t(room), uint16_t(k + 1), uint8_t(k + 1),
                           uint8_t(creature_for(room, k))};
        extra_rooms++;
    }
    qsort(s_keys, size_t(n), sizeof s_keys[0], cmp_room);
}

void build_models()
{
    int n = 0, seconds = 0;
    for (int r = 0; r < VQ1_CREATURES; r++) {
        if (r == 3) {
            for (uint16_t room : {23, 273, 432})
                s_models[n++] = {3, room, 2};
            continue;
        }
        if (r == 46) {
            s_models[n++] = {46, 318, 3};
            s_models[n++] = {46, 318, 4};
            continue;
        }
        VqPackModelRow m = {uint8_t(r), uint16_t(2 + r), 1};
        for (const VqPackEnemyKey &k : s_keys)
            if (k.creature == r) {
                m = {uint8_t(r), k.room, k.model_slot};
                break;
            }
        s_models[n++] = m;
        if (r % 3 == 1 && seconds < 23) {
            seconds++;
            s_models[n++] = {uint8_t(r), m.room, uint8_t(m.model_slot + 1)};
        }
    }
}

void build()
{
    if (s_built) return;
    s_built = true;
    build_rows();
    build_keys();
    build_models();
}

} // namespace

const VqPackCreatureRow *vq_pack_vq1_rows(void)
{
    build();
    return s_rows;
}

const VqPackEnemyKey *vq_pack_vq1_enemy_keys(void)
{
    build();
    return s_keys;
}

const VqPackModelRow *vq_pack_vq1_models(void)
{
    build();
    return s_models;
}
