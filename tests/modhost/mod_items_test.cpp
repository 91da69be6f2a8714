// Mod-granted items: the content ledger's rules, grants, inspection,
// destruction and adoption, the guards and the load checks.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "mods/host/saves/vq_extension.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/services/vq_ledger.h"
#include "mods/host/saves/vq_save.h"
#include "support/item_world.h"

namespace
{

using Ledger = std::vector<uint8_t>;

// FNV-1a as the ledger defines its fingerprint, written out apart from the
// host: the identity bytes of a record, in their order.
uint32_t RefFingerprint(const uint8_t *r)
{
    // The start value of 32-bit FNV-1a. A byte is xored in before the multiply, so the order of
    // the bytes matters.
    uint32_t h = 0x811C9DC5u;
    // Byte 6 comes before byte 1, and this order is part of the result. Bytes 0, 5 and 10 to 31
    // are left out, so changing them keeps the fingerprint.
    for (int at : {2, 3, 4, 6, 1, 7, 8, 9})
        h = (h ^ r[at]) * 0x01000193u;
    return h;
}

// Covers all 128 records of 32 bytes. Byte 0 goes in beside the fingerprint, which leaves it out,
// so taking a record into use or emptying it changes the stamp. The fingerprint is xored in as one
// 32-bit word, not byte by byte.
uint32_t RefStamp(const uint8_t *records)
{
    uint32_t h = 0x811C9DC5u;
    for (int n = 0; n < 128; n++) {
        h = (h ^ records[32 * n]) * 0x01000193u;
        h = (h ^ RefFingerprint(records + 32 * n)) * 0x01000193u;
    }
    return h;
}

// Stores the low byte first on any machine: 0x1234 becomes 34 12 00 00.
void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8_t(v >> (8 * i));
}

// A ledger with one dictionary entry of each kind, two items and one effect.
Ledger GoodLedger(void)
{
    // Dictionary entries start at 16 and take 52 bytes, items start at 640 and take 16, effects
    // start at 1152 and take 32. That gives room for 12, 32 and 16 of them, which is why 13, 33
    // and 17 are refused below.
    Ledger l(2048, 0);
    memcpy(l.data(), "VQC1", 4);
    // Must be above the serials in use, here 1 and 2.
    Put32(&l[4], 3); // next serial
    // The counts of dictionary entries, items and effects, in that order.
    l[12] = 2, l[13] = 2, l[14] = 1;
    // Byte 50 of an entry is its kind: 1 for an item key, 2 for an effect key.
    strcpy((char *)&l[16], "test/blade"), l[16 + 48] = 1, l[16 + 50] = 1;
    strcpy((char *)&l[68], "test/heat"), l[68 + 48] = 3, l[68 + 50] = 2;
    // An item holds its serial, then at byte 4 the dictionary index, at 5 the record, at 6 the
    // state and at 7 the adopted flag. The dictionary index stays 0 here, which is test/blade.
    Put32(&l[640], 1), l[645] = 0, l[646] = 1;
    Put32(&l[656], 2), l[661] = 5, l[662] = 3, l[663] = 1;
    // The effect belongs to serial 2, names dictionary entry 1, test/heat, and sits at position 9,
    // the highest allowed.
    Put32(&l[1152], 2), l[1156] = 1, l[1157] = 9, l[1159] = 1;
    return l;
}

// An all-zero ledger is well formed because that is how it looks before the first grant. Once any
// byte is set, the magic and all the other rules apply.
VQ_PROCESS_TEST(ModItems, LedgerWellFormedness)
{
    struct Case {
        const char *name;
        void (*change)(Ledger &);
        int well_formed;
    } cases[] = {
        {"all zero", [](Ledger &l) { l.assign(2048, 0); }, 1},
        {"zero but a stray byte", [](Ledger &l) { l.assign(2048, 0), l[1700] = 1; }, 0},
        {"zero but the next serial", [](Ledger &l) { l.assign(2048, 0), l[4] = 1; }, 0},
        {"a good ledger", [](Ledger &) {}, 1},
        {"wrong magic", [](Ledger &l) { l[3] = '2'; }, 0},
        {"byte 15 set", [](Ledger &l) { l[15] = 1; }, 0},
        {"13 dictionary entries", [](Ledger &l) { l[12] = 13; }, 0},
        {"33 items", [](Ledger &l) { l[13] = 33; }, 0},
        {"17 effects", [](Ledger &l) { l[14] = 17; }, 0},
        {"effects without items", [](Ledger &l) { l[13] = 0; }, 0},
        {"empty key", [](Ledger &l) { l[16] = 0; }, 0},
        {"key not ended", [](Ledger &l) { memset(&l[16], 'k', 48); }, 0},
        {"dictionary kind 3", [](Ledger &l) { l[16 + 50] = 3; }, 0},
        {"serial 0", [](Ledger &l) { Put32(&l[640], 0); }, 0},
        {"serial at the next serial", [](Ledger &l) { Put32(&l[656], 3); }, 0},
        {"two items with one serial", [](Ledger &l) { Put32(&l[656], 1); }, 0},
        {"two items on one record", [](Ledger &l) { l[661] = 0; }, 0},
        {"record 128", [](Ledger &l) { l[661] = 128; }, 0},
        {"state 0", [](Ledger &l) { l[646] = 0; }, 0},
        {"state 5", [](Ledger &l) { l[646] = 5; }, 0},
        {"adopted 2", [](Ledger &l) { l[663] = 2; }, 0},
        {"item naming an effect key", [](Ledger &l) { l[644] = 1; }, 0},
        {"item dictionary index past the count", [](Ledger &l) { l[644] = 2; }, 0},
        {"effect of an unknown serial", [](Ledger &l) { Put32(&l[1152], 7); }, 0},
        {"effect naming an item key", [](Ledger &l) { l[1156] = 0; }, 0},
        {"effect position 10", [](Ledger &l) { l[1157] = 10; }, 0},
        {"effect removable 2", [](Ledger &l) { l[1159] = 2; }, 0},
        {"two effects at one position",
         [](Ledger &l) {
             l[14] = 2;
             // The copy goes into the next effect slot, 32 bytes on, so both effects claim
             // position 9 of serial 2.
             memcpy(&l[1184], &l[1152], 32);
         },
         0},
    };
    for (const Case &c : cases) {
        // A new ledger for each case, so that one change does not add to another.
        Ledger l = GoodLedger();
        c.change(l);
        EXPECT_EQ(vq_ledger_well_formed(l.data()), c.well_formed) << c.name;
    }
}

VQ_PROCESS_TEST(ModItems, FingerprintAndStampFollowTheIdentityBytes)
{
    uint8_t records[128 * 32] = {};
    // Neighbouring bytes differ, so hashing them in a wrong order would show.
    for (int i = 0; i < 128 * 32; i++)
        records[i] = uint8_t(i * 7 + 3);
    EXPECT_EQ(vq_record_fingerprint(records), RefFingerprint(records));
    EXPECT_EQ(vq_records_stamp(records), RefStamp(records));
    const uint32_t stamp = vq_records_stamp(records);
    // Byte 14 of record 5. The xor is sure to change it, whatever the pattern put there.
    records[32 * 5 + 14] ^= 0xFF; // a bonus stat is not identity
    records[32 * 5 + 25] ^= 0xFF; // nor a mod slot
    EXPECT_EQ(vq_records_stamp(records), stamp);
    records[32 * 5 + 4] ^= 1; // the item id is
    EXPECT_NE(vq_records_stamp(records), stamp);
}

VQ_PROCESS_TEST(ModItems, AGrantWritesTheRecordTheBagAndTheLedger)
{
    ItemWorld &w = start_item_world();
    // Takes the first bag slot, so the grant has to look further, as it does for the record.
    w.set_bag(0, 1);
    w.record(0)[0] = 9; // record 0 is in use
    uint32_t serial = 0;
    ASSERT_EQ(actions()->grant("test/blade", &serial), 0);
    EXPECT_EQ(serial, 1u);
    EXPECT_EQ(w.bag(1), 256 + 1) << "the first free slot and record";
    // Bytes 1 to 4 and 6 to 9 of this record also feed the fingerprint checked below, so a change
    // here changes the ledger entry too.
    const uint8_t want[32] = {5, 3, 10, 0, 10, 0, 1, 7,  0x34, 0x12, 6, 0, 0, 0, 0xE7, 0x03,
                              0, 0, 0,  0, 3,  0, 0, 12, 0,    0,    0, 0, 0, 0, 0,    0};
    EXPECT_EQ(memcmp(w.record(1), want, 32), 0);
    VqItemReport r;
    ASSERT_EQ(actions()->inspect(serial, &r), 0);
    EXPECT_STREQ(r.key, "test/blade");
    EXPECT_EQ(r.ordinal, 1);
    EXPECT_EQ(r.record, 1);
    EXPECT_EQ(r.state, 1);
    const uint8_t *l = vq_inventory_ledger();
    EXPECT_EQ(memcmp(l, "VQC1", 4), 0);
    // Serial 1 was handed out, so the next one is 2.
    EXPECT_EQ(vq_ledger_u32(l + 4), 2u);
    // The stamp at byte 8 has to include the new record, so it must be worked out after the record
    // is written.
    EXPECT_EQ(vq_ledger_u32(l + 8), RefStamp(w.inventory + W_RECORDS));
    // The first item entry starts at 640 and keeps its record's fingerprint at byte 8.
    EXPECT_EQ(vq_ledger_u32(l + 640 + 8), RefFingerprint(want));
    uint32_t second = 0;
    ASSERT_EQ(actions()->grant("test/blade", &second), 0);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(l[12], 1) << "the key is reused";
}

VQ_PROCESS_TEST(ModItems, GrantsWithoutRoomChangeNothing)
{
    ItemWorld &w = start_item_world();
    struct Case {
        const char *name;
        void (*setup)(ItemWorld &);
        int status;
    } cases[] = {
        {"full bag",
         [](ItemWorld &w) {
             // Fills all 20 slots that the limit set below allows.
             for (int i = 0; i < 20; i++)
                 w.set_bag(i, 1);
         },
         9},
        {"all records in use",
         [](ItemWorld &w) {
             for (int n = 0; n < 128; n++)
                 w.record(n)[0] = 1;
         },
         9},
        {"slot limit 51", [](ItemWorld &w) { w.limit = 51; }, 7},
        {"in battle", [](ItemWorld &w) { w.battle = 1; }, 5},
        {"no game", [](ItemWorld &w) { w.loaded = 0; }, 5},
        {"unknown key", [](ItemWorld &) {}, 2},
        {"base item of another kind", [](ItemWorld &w) { w.base[9][6] = 2; }, 11},
    };
    for (const Case &c : cases) {
        new_game();
        memset(w.inventory, 0, sizeof w.inventory);
        // 0xFF means nothing equipped. The zeros from memset would mean that bag slot 0 is.
        w.inventory[W_WEAPON_SLOT] = w.inventory[W_ARMOR_SLOT] = 0xFF;
        // Undoes what earlier setups changed, since the world is shared by all cases.
        w.limit = 20, w.battle = 0, w.loaded = 1, w.base[9][6] = 1;
        c.setup(w);
        // Copied after the setup, so the comparison sees just what the grant did.
        const std::vector<uint8_t> before(w.inventory, w.inventory + sizeof w.inventory);
        // A marker value: a refused grant must leave the output alone.
        uint32_t serial = 77;
        // The key depends on the case's name, so renaming that case here or in the table alone
        // would make it grant test/blade.
        const char *key = strcmp(c.name, "unknown key") == 0 ? "test/none" : "test/blade";
        EXPECT_EQ(actions()->grant(key, &serial), c.status) << c.name;
        EXPECT_EQ(serial, 77u) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(w.inventory, w.inventory + sizeof w.inventory), before)
            << c.name;
        // No magic was written, so the ledger is still empty.
        EXPECT_EQ(vq_inventory_ledger()[0], 0) << c.name;
    }
    // A record that the ledger names counts as used even when emptied.
    new_game();
    w.base[9][6] = 1;
    uint32_t serial = 0;
    // Leaves record 0 as the one free record, which the grant then takes.
    for (int n = 1; n < 128; n++)
        w.record(n)[0] = 1;
    ASSERT_EQ(actions()->grant("test/blade", &serial), 0);
    // The record and its bag slot look free again, but the ledger still names record 0, so the
    // next grant finds no room.
    w.record(0)[0] = 0;
    w.set_bag(0, 0);
    EXPECT_EQ(actions()->grant("test/blade", &serial), 9);
}

VQ_PROCESS_TEST(ModItems, DestroyingTheEquippedItemWaitsForUnequip)
{
    ItemWorld &w = start_item_world();
    uint32_t serial = 0;
    ASSERT_EQ(actions()->grant("test/blade", &serial), 0);
    const int code = 256;
    ASSERT_EQ(w.bag(0), code);
    // The same code now stands in the bag, storage and the special list, and destroying the item
    // must clear all three.
    w.set_list(W_STORAGE, 40, code);
    w.set_list(W_SPECIAL, 81, code);
    // An unrelated item that has to survive.
    w.set_bag(7, 3);
    ASSERT_EQ(effects()->apply(serial, "test/heat", 0), 0);
    // The equipment slots hold a bag slot number, so 0 means that the item in bag slot 0 is
    // equipped.
    w.inventory[W_WEAPON_SLOT] = 0;
    EXPECT_EQ(actions()->destroy(serial), 12);
    EXPECT_EQ(w.bag(0), code);
    EXPECT_EQ(vq_inventory_ledger()[14], 1) << "the effect stays";
    w.inventory[W_WEAPON_SLOT] = 0xFF;
    w.inventory[W_ARMOR_SLOT] = 0;
    EXPECT_EQ(actions()->destroy(serial), 12) << "the armor slot counts too";
    w.inventory[W_ARMOR_SLOT] = 0xFF;
    ASSERT_EQ(actions()->destroy(serial), 0);
    EXPECT_EQ(w.bag(0), 0);
    EXPECT_EQ(w.bag(7), 3);
    // List entries are two bytes, so entry 40 lies at bytes 80 and 81. The OR is 0 when both are.
    EXPECT_EQ(w.inventory[W_STORAGE + 80] | w.inventory[W_STORAGE + 81], 0);
    // Entry 81 lies at bytes 162 and 163.
    EXPECT_EQ(w.inventory[W_SPECIAL + 162] | w.inventory[W_SPECIAL + 163], 0);
    const uint8_t zero[32] = {};
    EXPECT_EQ(memcmp(w.record(0), zero, 32), 0);
    const uint8_t *l = vq_inventory_ledger();
    EXPECT_EQ(l[13], 0);
    EXPECT_EQ(l[14], 0);
    EXPECT_EQ(vq_ledger_well_formed(l), 1);
    VqItemReport r;
    EXPECT_EQ(actions()->inspect(serial, &r), 2);
}

VQ_PROCESS_TEST(ModItems, AdoptingTwiceGivesTheSameSerial)
{
    ItemWorld &w = start_item_world();
    uint8_t *rec = w.record(4);
    // An item within the limits: kind 2, capacity 2 and two mod slots. Its id 0x2A comes back in
    // hex as the end of the key.
    rec[0] = 3, rec[4] = 0x2A, rec[6] = 2, rec[1] = 2, rec[20] = 2;
    // An item must be in some list to be adopted, as the last case below shows.
    w.set_list(W_STORAGE, 3, 256 + 4);
    uint32_t a = 0, b = 0;
    ASSERT_EQ(actions()->adopt(256 + 4, &a), 0);
    ASSERT_EQ(actions()->adopt(256 + 4, &b), 0);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, a);
    VqItemReport r;
    ASSERT_EQ(actions()->inspect(a, &r), 0);
    EXPECT_STREQ(r.key, "vq_host/native-2a");
    EXPECT_EQ(r.state, 1) << "an adopted item has no definition to lose";
    EXPECT_EQ(vq_inventory_ledger()[13], 1);
    // The cases build on each other, because record 9 is not reset between them. Each setup mends
    // the fault before it and adds its own, until the last one leaves a good record that no list
    // holds. Keep their order.
    struct Case {
        const char *name;
        // Codes 256 to 383 name records 0 to 127, so 255 and 384 lie just outside.
        uint32_t code;
        void (*setup)(ItemWorld &);
        int status;
    } cases[] = {
        {"code 255", 255, nullptr, 7},
        {"code 384", 384, nullptr, 7},
        {"free record", 256 + 9, nullptr, 11},
        {"kind 10", 256 + 9, [](ItemWorld &w) { w.record(9)[0] = 1, w.record(9)[6] = 10; }, 11},
        {"eleven mod slots", 256 + 9,
         [](ItemWorld &w) { w.record(9)[6] = 1, w.record(9)[20] = 11; }, 11},
        {"capacity eleven", 256 + 9, [](ItemWorld &w) { w.record(9)[20] = 0, w.record(9)[1] = 11; },
         11},
        {"in no list", 256 + 9, [](ItemWorld &w) { w.record(9)[1] = 0; }, 2},
    };
    for (const Case &c : cases) {
        if (c.setup) c.setup(w);
        // A marker that shows whether a refused call wrote its output.
        uint32_t serial = 55;
        EXPECT_EQ(actions()->adopt(c.code, &serial), c.status) << c.name;
        EXPECT_EQ(serial, 55u) << c.name;
    }
    // The item is already adopted, yet a null output is still an error.
    EXPECT_EQ(actions()->adopt(256 + 4, nullptr), 7);
}

VQ_PROCESS_TEST(ModItems, InspectWorksOutTheStateAndDestroyNeedsAHeldItem)
{
    ItemWorld &w = start_item_world();
    uint32_t s1 = 0, s2 = 0;
    ASSERT_EQ(actions()->grant("test/blade", &s1), 0);
    ASSERT_EQ(actions()->grant("test/blade", &s2), 0);
    VqItemReport r;
    EXPECT_EQ(actions()->inspect(0, &r), 7);
    EXPECT_EQ(actions()->inspect(s1, nullptr), 7);
    EXPECT_EQ(actions()->inspect(99, &r), 2);
    w.record(0)[0] = 0; // emptied by the game
    ASSERT_EQ(actions()->inspect(s1, &r), 0);
    EXPECT_EQ(r.state, 4);
    EXPECT_EQ(actions()->destroy(s1), 2);
    // Byte 4 is part of the fingerprint, so the record no longer matches its ledger entry.
    w.record(1)[4] = 99; // its identity changed
    ASSERT_EQ(actions()->inspect(s2, &r), 0);
    EXPECT_EQ(r.state, 3);
    EXPECT_EQ(actions()->destroy(s2), 2);
    // Putting the granted id back brings the state back to 1: inspect works it out from the record
    // at each call and does not store the 3.
    w.record(1)[4] = 10;
    w.record(1)[25] = 7; // a mod slot is not identity
    ASSERT_EQ(actions()->inspect(s2, &r), 0);
    EXPECT_EQ(r.state, 1);
    w.loaded = 0;
    EXPECT_EQ(actions()->inspect(s2, &r), 2);
}

VQ_PROCESS_TEST(ModItems, ADamagedLedgerBlocksEverythingAndGuardsEveryRecord)
{
    ItemWorld &w = start_item_world();
    uint32_t serial = 0;
    ASSERT_EQ(actions()->grant("test/blade", &serial), 0);
    // In use but not named by the ledger. It is guarded below because a damaged ledger cannot tell
    // which records it names.
    w.record(7)[0] = 1;
    // Byte 15 must be 0 in a well-formed ledger, so this is enough to damage it.
    vq_inventory_ledger()[15] = 1;
    VqItemReport r;
    EXPECT_EQ(actions()->grant("test/blade", &serial), 13);
    EXPECT_EQ(actions()->inspect(serial, &r), 13);
    EXPECT_EQ(actions()->destroy(serial), 13);
    EXPECT_EQ(actions()->adopt(256 + 7, &serial), 13);
    // The two guards answer in opposite senses: here 0 means refused, while guard_hook refuses
    // with a nonzero result.
    EXPECT_EQ(vq_mod_equipment_record_guard(w.record(7)), 0);
    EXPECT_EQ(guard_hook(0, 256 + 7, nullptr, 0), 1);
    EXPECT_EQ(guard_hook(0, 12, nullptr, 0), 0) << "base items stay free";
}

VQ_PROCESS_TEST(ModItems, TheGuardsRefuseChangesToLedgerRecords)
{
    ItemWorld &w = start_item_world();
    uint32_t serial = 0;
    ASSERT_EQ(actions()->grant("test/blade", &serial), 0); // record 0, bag slot 0
    w.set_bag(1, 12);
    w.set_bag(2, 256 + 5);
    w.record(5)[0] = 1;
    // Entry 1 holds the ledger item's code, while bag slot 1 holds base item 12. Selecting index 1
    // is therefore refused just when it is read from storage.
    static uint16_t storage[4] = {0, 256, 0, 0};
    // Kind 0 removes by code in value, kind 1 changes by the pointer in record, kind 2 transfers
    // by the selections. Other kinds are refused.
    struct Case {
        const char *name;
        uint32_t kind, value;
        // Matched by the start of a record, so a pointer one byte further in is not refused.
        const void *record;
        // For a transfer this is an index that must be 0 or 1, so 2 is refused even between free
        // items.
        uint32_t extra;
        int sel0, sel1, from_storage0;
        int refused;
    } cases[] = {
        {"remove a ledger code", 0, 256, nullptr, 0, 0, 0, 0, 1},
        {"remove another record", 0, 256 + 5, nullptr, 0, 0, 0, 0, 0},
        {"remove a base item", 0, 12, nullptr, 0, 0, 0, 0, 0},
        {"change a ledger record", 1, 0, w.record(0), 0, 0, 0, 0, 1},
        {"change another record", 1, 0, w.record(5), 0, 0, 0, 0, 0},
        {"change inside a record", 1, 0, w.record(0) + 1, 0, 0, 0, 0, 0},
        {"change a base item", 1, 0, w.base[3], 0, 0, 0, 0, 0},
        {"transfer from a ledger record", 2, 0, nullptr, 0, 0, 1, 0, 1},
        {"transfer to a ledger record", 2, 0, nullptr, 1, 1, 0, 0, 1},
        {"transfer between others", 2, 0, nullptr, 0, 1, 2, 0, 0},
        {"transfer index 2", 2, 0, nullptr, 2, 1, 2, 0, 1},
        {"transfer from storage", 2, 0, nullptr, 0, 1, 2, 1, 1},
        {"selection out of range", 2, 0, nullptr, 0, 20, -1, 0, 0},
        {"kind 3", 3, 0, nullptr, 0, 1, 2, 0, 1},
    };
    // The number of entries in storage.
    w.override_limit = 4;
    for (const Case &c : cases) {
        w.selection_index[0] = c.sel0;
        w.selection_index[1] = c.sel1;
        w.selection_from_storage[0] = c.from_storage0;
        w.override_list = c.from_storage0 ? storage : nullptr;
        // Any nonzero answer is a refusal, so both sides are reduced to yes or no.
        EXPECT_EQ(guard_hook(c.kind, c.value, c.record, c.extra) != 0, c.refused != 0) << c.name;
    }
    EXPECT_GT(vq_hook_dispatch(VQ_HOOK_INVENTORY_GUARD, nullptr), 0) << "no payload";
    EXPECT_EQ(vq_equipment_guard()->guard(w.record(0)), 0);
    EXPECT_EQ(vq_equipment_guard()->guard(w.record(5)), 1);
    EXPECT_EQ(vq_legacy_record_editable(w.record(0)), 0) << "the economy mods ask the same guard";
}

VQ_PROCESS_TEST(ModItems, TheStampDecidesWhetherACardMayLoad)
{
    ItemWorld &w = start_item_world();
    uint8_t card[8192] = {};
    const VqExtensionSection *section = vq_inventory_section();
    EXPECT_EQ(section->validate(section->data, card), 0) << "an empty ledger never refuses";
    uint32_t serial = 0;
    ASSERT_EQ(actions()->grant("test/blade", &serial), 0);
    // The card keeps its records from byte 460 on, 128 times 32 bytes. With the same records as
    // the live game, the stamp matches.
    memcpy(card + 460, w.inventory + W_RECORDS, 4096);
    EXPECT_EQ(section->validate(section->data, card), 0);
    card[460 + 32 * 9 + 14] = 50; // a bonus stat
    EXPECT_EQ(section->validate(section->data, card), 0);
    card[460 + 32 * 9 + 4] = 50; // the identity of another record
    EXPECT_NE(section->validate(section->data, card), 0);
    // Restored, so that the next refusal can come from byte 0 alone.
    card[460 + 32 * 9 + 4] = 0;
    card[460 + 32 * 9] = 1; // a record taken into use
    EXPECT_NE(section->validate(section->data, card), 0);
    // A copy, so the live ledger stays whole. check judges the ledger's own form, while validate
    // compares it with a card.
    std::vector<uint8_t> damaged(vq_inventory_ledger(), vq_inventory_ledger() + 2048);
    damaged[15] = 1;
    EXPECT_NE(section->check(damaged.data()), 0);
}

VQ_PROCESS_TEST(ModItems, ALoadMarksChangedAndEmptiedItems)
{
    ItemWorld &w = start_item_world();
    uint32_t s1 = 0, s2 = 0, s3 = 0;
    ASSERT_EQ(actions()->grant("test/blade", &s1), 0);
    ASSERT_EQ(actions()->grant("test/blade", &s2), 0);
    ASSERT_EQ(actions()->grant("test/blade", &s3), 0);
    // Record 0 is emptied, record 1 gets another identity byte and record 2 is left as granted.
    w.record(0)[0] = 0;
    w.record(1)[7] = 1;
    vq_inventory_api_loaded();
    const uint8_t *l = vq_inventory_ledger();
    // Item entries are 16 bytes apart, from 640, with the state at byte 6.
    EXPECT_EQ(l[640 + 6], 4);
    EXPECT_EQ(l[656 + 6], 3);
    // Record 2 did not change, but the stamp covers all records, so its item is marked as well.
    EXPECT_EQ(l[672 + 6], 3) << "the stamp no longer matches";
    // Saving stamps the ledger again; the states stay.
    w.record(1)[7] = 7;
    vq_inventory_api_before_save();
    EXPECT_EQ(vq_ledger_u32(l + 8), RefStamp(w.inventory + W_RECORDS));
    // Unlike the result of inspect, the state stored by a load stays 3 although the record matches
    // again.
    EXPECT_EQ(l[656 + 6], 3);
}

VQ_PROCESS_TEST(ModItems, TheSnapshotStampsOverTheGivenRecords)
{
    ItemWorld &w = start_item_world();
    uint8_t out[2048];
    std::vector<uint8_t> runtime(4676, 0);
    EXPECT_EQ(vq_inventory_snapshot_ledger(out, 2048, runtime.data(), 4676), 0);
    EXPECT_EQ(out[0], 0) << "an empty ledger stays empty";
    uint32_t serial = 0;
    ASSERT_EQ(actions()->grant("test/blade", &serial), 0);
    // Makes the given records differ from the live ones, so a stamp over the wrong set would fail
    // below.
    runtime[204 + 4] = 33;
    ASSERT_EQ(vq_inventory_snapshot_ledger(out, 2048, runtime.data(), 4676), 0);
    EXPECT_EQ(vq_ledger_u32(out + 8), RefStamp(runtime.data() + 204));
    // From byte 12 on, past the magic, next serial and stamp, the snapshot is a plain copy of the
    // live ledger.
    EXPECT_EQ(memcmp(out + 12, vq_inventory_ledger() + 12, 2048 - 12), 0);
    // Either size one byte short is refused, as is a null output.
    EXPECT_EQ(vq_inventory_snapshot_ledger(out, 2047, runtime.data(), 4676), -1);
    EXPECT_EQ(vq_inventory_snapshot_ledger(out, 2048, runtime.data(), 4675), -1);
    EXPECT_EQ(vq_inventory_snapshot_ledger(nullptr, 2048, runtime.data(), 4676), -1);
    (void)w;
}

} // namespace
