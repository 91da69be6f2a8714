// Two paths of the host's save records that only a loaded save opens: the
// legacy stack-count record giving stacked copies back into empty slots, and
// the release of a record whose mod is off.
#include <string.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/game_state.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/saves/vq_save.h"
#include "support/modsave_support.h"

namespace
{

// One record to be put into a tail; its length field is taken from the size of data, so the two
// cannot disagree.
struct StoredRecord {
    const char *name;
    uint16_t version;
    Bytes data;
};

// Stores the low 16 bits, low byte first, and drops the rest. put32 relies on this when it passes
// its whole value for the low half.
void put16(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Little-endian whatever the machine: 0x12345678 is stored as 78 56 34 12.
void put32(uint8_t *p, uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

// An 880-byte tail with these records, laid out from the container format
// (header, records of u32 id, u16 version, u16 length, u32 CRC-32 of the
// first 8 header bytes and the data; the legacy window of zeros at 512..647).
Bytes make_tail(const std::vector<StoredRecord> &records)
{
    // The container is 744 bytes in one piece, and the records with their 12-byte headers must fit
    // into the 724 left after its header. It is split around the legacy window only at the end, so
    // offsets here need no correction for the gap.
    uint8_t c[744] = {};
    memcpy(c, "VQMC", 4);
    c[4] = 1;
    size_t used = 20;
    for (const StoredRecord &r : records) {
        uint8_t *h = c + used;
        put32(h, ref_fnv(r.name));
        put16(h + 4, r.version);
        put16(h + 6, uint32_t(r.data.size()));
        // The id, version and length are covered together with the data, so a change to any of
        // them breaks the record's checksum too.
        Bytes covered(h, h + 8);
        covered.insert(covered.end(), r.data.begin(), r.data.end());
        put32(h + 8, ref_crc32(covered.data(), covered.size()));
        memcpy(h + 12, r.data.data(), r.data.size());
        used += 12 + r.data.size();
    }
    put16(c + 6, uint32_t(used));
    // The legacy window has a checksum of its own in the header, here that of 136 zero bytes,
    // which matches the zeros left in the finished tail.
    const uint8_t window[136] = {};
    put32(c + 12, ref_crc32(window, sizeof window));
    put16(c + 16, 1);
    put16(c + 18, 1);
    // This has to be the last field written: it covers all used bytes, records included, and is
    // computed while its own four bytes are still zero.
    put32(c + 8, ref_crc32(c, used));
    Bytes tail(880, 0);
    // Container bytes 0 to 511 keep their offsets; byte 512 moves to 648, behind the 136-byte
    // window. 512 + 136 + 232 gives the 880 bytes of the tail.
    memcpy(tail.data(), c, 512);
    memcpy(tail.data() + 648, c + 512, 232);
    return tail;
}

// Loads a card whose tail is `tail`, as the save-read hook does.
void load_tail(const Bytes &tail)
{
    static uint8_t card[8192];
    // The buffer is shared by all calls, so it is cleared to keep one load's bytes out of the
    // next.
    memset(card, 0, sizeof card);
    memcpy(card + 7312, tail.data(), tail.size());
    vq_hook_dispatch(VQ_HOOK_SAVE_READ, card);
}

// The stack-count record: three entry counts, a zero byte, then {item, extra
// copies} pairs, bag entries first, the rest zero.
Bytes stacks(uint8_t bag, uint8_t storage, uint8_t special, std::vector<uint8_t> pairs,
             uint8_t byte3 = 0)
{
    // 204 bytes are 4 + 100 pairs of 2, so pairs may hold at most 200 bytes. The counts are not
    // checked against the pairs, which lets a case state counts that are wrong on purpose, such as
    // 60 + 41 entries.
    Bytes r(204, 0);
    r[0] = bag;
    r[1] = storage;
    r[2] = special;
    r[3] = byte3;
    std::copy(pairs.begin(), pairs.end(), r.begin() + 4);
    return r;
}

using List = std::vector<uint16_t>;
using Lists = std::array<List, 3>; // bag (50), storage (100), special storage (82)

// The three lists with these first entries, the rest empty.
Lists lists(List bag, List storage = {}, List special = {})
{
    // Padding with 0 makes the remaining slots empty, since item 0 marks an empty slot. The sizes
    // must stay at 50, 100 and 82 because the refill gets bare pointers without lengths.
    bag.resize(50, 0);
    storage.resize(100, 0);
    special.resize(82, 0);
    return {bag, storage, special};
}

// One refill: the record and lists before it, and what both must be afterwards. Capacities are
// given per list and may be smaller than the list itself.
struct RefillCase {
    const char *name;
    uint16_t stored_version; // 0: a new game, no record in the save
    Bytes record;            // the live record when the refill runs
    std::array<int, 3> capacities;
    Lists before, after;
    Bytes expected_record; // empty: unchanged
};

VQ_PROCESS_TEST(LegacyStacks, RefillGivesCopiesBackIntoEmptySlots)
{
    const std::array<int, 3> caps = {5, 100, 82};
    const Lists none = lists({});
    const Bytes two_of_30 = stacks(1, 0, 0, {0x30, 2});
    // In the first case slots 1, 3 and 4 of the bag are empty, so 3 of the 5 copies go there and
    // the entry stays with 2. An entry that is used up is removed: in the third case 0x31 moves to
    // the front and the bag count falls from 2 to 1. Where the check fails, both lists and record
    // must stay as they were.
    const RefillCase cases[] = {
        {"3 empty bag slots, 5 copies: 3 placed, 2 left", 1, stacks(1, 0, 0, {0x30, 5}), caps,
         lists({1, 0, 2, 0, 0}), lists({1, 0x30, 2, 0x30, 0x30}), two_of_30},
        {"each list gets its own entries",
         1,
         stacks(1, 1, 1, {0x31, 1, 0x32, 2, 0x33, 1}),
         {2, 100, 82},
         none,
         lists({0x31}, {0x32, 0x32}, {0x33}),
         stacks(0, 0, 0, {})},
        {"entries fill in stored order",
         1,
         stacks(2, 0, 0, {0x30, 2, 0x31, 2}),
         {3, 100, 82},
         none,
         lists({0x30, 0x30, 0x31}),
         stacks(1, 0, 0, {0x31, 1})},
        {"an empty slot past the bag's capacity stays empty",
         1,
         two_of_30,
         {0, 100, 82},
         none,
         none,
         {}},
        {"98 copies pass the check",
         1,
         stacks(0, 0, 1, {0x30, 98}),
         {0, 100, 2},
         none,
         lists({}, {}, {0x30, 0x30}),
         stacks(0, 0, 1, {0x30, 96})},
        {"one item in two lists passes the check",
         1,
         stacks(1, 1, 0, {0x30, 1, 0x30, 1}),
         {1, 100, 82},
         none,
         lists({0x30}, {0x30}),
         stacks(0, 0, 0, {})},
        {"0 copies fail the check", 1, stacks(1, 0, 0, {0x30, 0}), caps, none, none, {}},
        {"99 copies fail the check", 1, stacks(1, 0, 0, {0x30, 99}), caps, none, none, {}},
        {"item 0 fails the check", 1, stacks(1, 0, 0, {0, 1}), caps, none, none, {}},
        {"an item twice in one list fails the check",
         1,
         stacks(2, 0, 0, {0x30, 1, 0x30, 1}),
         caps,
         none,
         none,
         {}},
        {"byte 3 set fails the check", 1, stacks(1, 0, 0, {0x30, 1}, 1), caps, none, none, {}},
        {"more than 100 entries fail the check", 1, stacks(60, 41, 0, {}), caps, none, none, {}},
        {"a record of a newer version is held: nothing given back",
         2,
         two_of_30,
         caps,
         none,
         none,
         {}},
        {"a new game has no such record enabled", 0, two_of_30, caps, none, none, {}},
    };
    SaveDir d;
    start_with_test_mod(d, [] {});
    const VqSaveRecord *record = vq_save_host_stack_record();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->size, 204u);
    for (const RefillCase &c : cases) {
        // Returns the host to a game without this record, so that the enabled and held flags of
        // one case do not carry over to the next.
        vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
        // The stored contents do not matter, only the version: 1 enables the record, 2 is newer
        // than the host knows and gets it held as well.
        if (c.stored_version != 0)
            load_tail(
                make_tail({{"vq_stacks.counts", c.stored_version, stacks(1, 0, 0, {0x30, 1})}}));
        VqRecordQuery q;
        ASSERT_EQ(vq_save_query_record("vq_stacks.counts", &q), 0) << c.name;
        EXPECT_EQ((q.flags & 0x40) != 0, c.stored_version != 0) << c.name << ": enabled";
        EXPECT_EQ((q.flags & 8) != 0, c.stored_version > 1) << c.name << ": held";
        // Done after the load, which may itself write to the live record, so that the refill sees
        // exactly the case's bytes.
        memcpy(record->data, c.record.data(), 204);
        // The refill changes the lists in place through these pointers, so it works on a copy and
        // the case table stays constant.
        Lists live = c.before;
        uint16_t *const pointers[3] = {live[0].data(), live[1].data(), live[2].data()};
        vq_save_refill_legacy_stacks(pointers, c.capacities.data());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(live[i], c.after[i]) << c.name << ", list " << i;
        const uint8_t *after = static_cast<const uint8_t *>(record->data);
        EXPECT_EQ(Bytes(after, after + 204),
                  c.expected_record.empty() ? c.record : c.expected_record)
            << c.name;
    }
}

// A mod that is off and whose record has a release: the save's record is
// handed to it once, at the first frame in which the player roams freely.
uint8_t s_off_data[8];
int s_released;
Bytes s_released_bytes;
// Counts the calls and copies the bytes at once, so the test does not depend on the pointer
// staying valid after the callback.
void release_off(void *data)
{
    ++s_released;
    s_released_bytes.assign(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + 8);
}
uint8_t s_plain_data[8];
// This record and the next differ in name, buffer and the release callback. Loaded with the same
// bytes, they show that the callback alone decides whether a release becomes pending.
const VqSaveRecord s_off_record = {"off.keys", 1,       s_off_data, 8,
                                   nullptr,    nullptr, nullptr,    release_off};
const VqSaveRecord s_plain_record = {"off.plain", 1,       s_plain_data, 8,
                                     nullptr,     nullptr, nullptr,      nullptr};
// The sole place where the two records are registered: the host must run this init even though the
// mod is switched off, or it would know no callback to hand the record to.
int off_init(const char *)
{
    EXPECT_EQ(vq_save_register(&s_off_record), 0);
    EXPECT_EQ(vq_save_register(&s_plain_record), 0);
    return 0;
}
const VqModDescriptor s_off_mod = {"off", "Off mod", "1", nullptr, off_init, nullptr};

VQ_PROCESS_TEST(Release, ARecordOfAModThatIsOffIsReleasedAtTheFirstFreeFrame)
{
    SaveDir d;
    Save_BindModHost();
    static const VqModDescriptor *const mods[] = {&s_off_mod, nullptr};
    vq_host_set_mods(mods);
    // The master switch is on, so the mod is off through its own line alone.
    const std::string ini = "Manage mods/All mods=1\nManage mods/Off mod=0\n";
    write_file(d.path("vq_mods.ini"), Bytes(ini.begin(), ini.end()));
    const std::string prefs = d.path("vantor-qel.toml");
    const VqHostConfig config = {0, prefs.c_str()};
    ASSERT_EQ(vq_host_init(&config), 0);
    ASSERT_EQ(vq_mod_is_running("off"), 0);

    const Bytes stored = {1, 2, 3, 4, 5, 6, 7, 8};
    load_tail(make_tail({{"off.keys", 1, stored}, {"off.plain", 1, stored}}));
    VqRecordQuery q;
    ASSERT_EQ(vq_save_query_record("off.keys", &q), 0);
    // Bit 0x10 is set by the load and the callback has not run yet; the release waits for a
    // suitable frame.
    EXPECT_EQ(q.flags & 0x10, 0x10u) << "release pending";
    ASSERT_EQ(vq_save_query_record("off.plain", &q), 0);
    EXPECT_EQ(q.flags & 0x10, 0u) << "no release: carried as stored";

    struct Frame {
        const char *name;
        uint32_t state_block;
        uint32_t game_flags;
        int released; // calls so far
    };
    // Each of the first five frames has a single reason to wait, so a missing condition shows up
    // under its own name. The last frame repeats the free one to prove that the record is handed
    // over once and not on each free frame.
    const Frame frames[] = {
        {"menu open", STATE_FIELD_MENU, 0, 0},
        {"battle", STATE_BATTLE, 0, 0},
        {"scene change", STATE_SCENE_CHANGE, 0, 0},
        {"movie", 0, GAME_FLAG_MOVIE_MODE, 0},
        {"dialogue hold", 0, GAME_FLAG_DIALOGUE_HOLD, 0},
        {"free field", 0, 0, 1},
        {"the next free frame", 0, 0, 1},
    };
    for (const Frame &f : frames) {
        g_GameStateBlock = f.state_block;
        g_GameState.flags = f.game_flags;
        vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
        EXPECT_EQ(s_released, f.released) << f.name;
    }
    EXPECT_EQ(s_released_bytes, stored) << "the save's record, as stored";
    ASSERT_EQ(vq_save_query_record("off.keys", &q), 0);
    // The mask 0x14 tests two bits at once: 0x10 must have been cleared and 0x4 must be set.
    EXPECT_EQ(q.flags & 0x14, 0x4u) << "released: written at the next save, nothing pending";
    EXPECT_NE(mods_log(d).find("off: save: off.keys released (the mod is off)"), std::string::npos);
}

} // namespace
