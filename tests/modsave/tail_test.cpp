// The record tail: checksums, golden tails of the fixture builder, the
// budget, packing, and what records become at a load.
#include <string.h>

#include <gtest/gtest.h>

#include "child_process.h"

#include <vq/mod_save_format.h>

#include "mods/host/saves/vq_extension.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/saves/vq_save.h"
#include "support/modsave_support.h"

namespace ms = vq::modsave;

// Pins the host's checksums to published check values. This matters because the format is stored
// in saves: a change here would make existing records unreadable.
VQ_PROCESS_TEST(Checksums, KnownCheckValues)
{
    const char *nine = "123456789";
    EXPECT_EQ(ms::Crc32(nine, 9), 0xCBF43926u);
    EXPECT_EQ(ms::Fnv1a32("a"), 0xE40C292Cu);
    EXPECT_EQ(ms::Fnv1a32(""), 0x811C9DC5u);
    uint8_t h[8] = {1, 2, 3, 4, 5, 6, 7, 8}, data[3] = {9, 10, 11};
    uint8_t all[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The record checksum runs over the 8 header bytes and then the data as if they were one
    // block, here the bytes 1 to 11.
    EXPECT_EQ(vq_record_crc(h, data, 3), ref_crc32(all, 11));
}

// What the parser must report for one fixture: the number of records or a negative code, whether
// the header checksum failed, and how many records were dropped.
struct GoldenTail {
    const char *file;
    int result;
    uint32_t mismatch;
    uint32_t lost;
};

VQ_PROCESS_TEST(Tail, GoldenTailsParse)
{
    SaveDir d;
    const std::string fx = fixtures(d);
    // A bad header checksum alone does not cost any records: both are still found by their own
    // checksums. Only with a damaged record on top does the result become -1. Of two records with
    // one id, one is kept and the other counted as lost.
    const GoldenTail cases[] = {
        {"tail_712_record.bin", 1, 0, 0},     {"tail_two_records.bin", 2, 0, 0},
        {"tail_header_crc_bad.bin", 2, 1, 0}, {"tail_header_crc_bad_record_bad.bin", -1, 1, 1},
        {"tail_duplicate_id.bin", 1, 0, 1},   {"tail_zero.bin", 0, 0, 0},
        {"tail_format2.bin", -2, 0, 0},       {"tail_legacy.bin", 2, 0, 0},
    };
    for (const GoldenTail &c : cases) {
        Bytes tail = read_file(fx + c.file);
        ASSERT_EQ(tail.size(), 880u) << c.file;
        uint8_t copy[744];
        // 64 entries suffice for any tail: with 12 bytes per record header, no more than 60
        // records fit into the 724 bytes after the container header.
        VqTailRecord records[64];
        VqTailStats stats;
        EXPECT_EQ(vq_parse(tail.data(), copy, records, &stats), c.result) << c.file;
        EXPECT_EQ(stats.header_mismatch, c.mismatch) << c.file;
        EXPECT_EQ(stats.lost, c.lost) << c.file;
    }
}

VQ_PROCESS_TEST(Tail, RecordCrossingOffset512AndFirstOfTwinsKept)
{
    SaveDir d;
    const std::string fx = fixtures(d);
    Bytes tail = read_file(fx + "tail_712_record.bin");
    uint8_t copy[744];
    VqTailRecord r[64];
    VqTailStats stats;
    ASSERT_EQ(vq_parse(tail.data(), copy, r, &stats), 1);
    EXPECT_EQ(r[0].id, ref_fnv("test.big"));
    // 712 = 744 - 20 - 12 is the largest a single record can be, so this one fills the container
    // and must cross the split.
    ASSERT_EQ(r[0].length, 712);
    // Data starts at container offset 32; byte 480 of it is container 512,
    // which lies at tail offset 648.
    EXPECT_EQ(r[0].data[479], tail[511]);
    EXPECT_EQ(r[0].data[480], tail[648]);
    for (int i = 0; i < 712; i++)
        ASSERT_EQ(r[0].data[i], (uint8_t)(i * 7 + 3)) << i;

    Bytes twins = read_file(fx + "tail_duplicate_id.bin");
    ASSERT_EQ(vq_parse(twins.data(), copy, r, &stats), 1);
    EXPECT_EQ(r[0].data[0], 1); // the first copy (seed 1), not the second (seed 9)

    Bytes legacy = read_file(fx + "tail_legacy.bin");
    ASSERT_EQ(vq_parse(legacy.data(), copy, r, &stats), 2);
    EXPECT_EQ(r[0].id, ref_fnv("vq_economy.loot"));
    EXPECT_EQ(r[0].length, 32);
    EXPECT_EQ(r[1].id, ref_fnv("vq_qol.keys"));
    // Version 0 sets this record apart from the versioned ones that the current format writes in
    // these tests.
    EXPECT_EQ(r[1].version, 0);
    EXPECT_EQ(r[1].length, 84);
}

static uint8_t s_big[712];
static const VqSaveRecord s_big_record = {"test.big", 1,       s_big,   712,
                                          nullptr,    nullptr, nullptr, nullptr};

// Packs the record through the save hook and compares all 880 bytes with the builder's file, so
// header fields, checksums and the window are checked along with the data.
VQ_PROCESS_TEST(Tail, PackedTailMatchesTheGoldenBytes)
{
    SaveDir d;
    const std::string fx = fixtures(d);
    start_with_test_mod(d, [] { ASSERT_EQ(vq_save_register(&s_big_record), 0); });
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
    // The fixture's own pattern, written after the new-game hook so that the hook cannot overwrite
    // it.
    for (int i = 0; i < 712; i++)
        s_big[i] = (uint8_t)(i * 7 + 3);
    static uint8_t card[8192];
    ASSERT_EQ(vq_hook_dispatch(VQ_HOOK_SAVE_WRITE, card), 0);
    EXPECT_EQ(Bytes(card + 7312, card + 8192), read_file(fx + "tail_712_record.bin"));
    uint8_t got[712];
    uint32_t version = 0, length = 0;
    EXPECT_EQ(vq_save_peek(card, "test.big", &version, got, sizeof got, &length), 1);
    EXPECT_EQ(length, 712u);
    // A buffer one byte too small is refused with -1 instead of receiving a shortened record.
    EXPECT_EQ(vq_save_peek(card, "test.big", nullptr, got, 711, nullptr), -1);
}

static uint8_t s_budget[3][712];
static const VqSaveRecord s_fill = {"test.fill", 1,       s_budget[0], 699,
                                    nullptr,     nullptr, nullptr,     nullptr};
static const VqSaveRecord s_last = {"test.last", 1,       s_budget[1], 1,
                                    nullptr,     nullptr, nullptr,     nullptr};
static const VqSaveRecord s_more = {"test.more", 1,       s_budget[2], 1,
                                    nullptr,     nullptr, nullptr,     nullptr};
// Shares its name with s_fill but has other data and another size, so the clash can only come from
// the name.
static const VqSaveRecord s_twin = {"test.fill", 1,       s_budget[2], 1,
                                    nullptr,     nullptr, nullptr,     nullptr};

VQ_PROCESS_TEST(Tail, BudgetOfExactly744Bytes)
{
    SaveDir d;
    start_with_test_mod(d, [] {
        // 20 + (699 + 12) + (1 + 12) = 744.
        EXPECT_EQ(vq_save_register(&s_fill), 0);
        // This brings the total from 731 to exactly 744, which must still be accepted. One more
        // record of 1 byte would need 13 more, 757 in all.
        EXPECT_EQ(vq_save_register(&s_last), 0);
        EXPECT_EQ(vq_save_register(&s_more), -1);
        // The tail is full by now, so this would fail for lack of room too; the log check below
        // shows that the name clash is what gets reported.
        EXPECT_EQ(vq_save_register(&s_twin), -1);
        EXPECT_EQ(vq_save_register_conditional(&s_more), 0); // takes no budget yet
    });
    std::string log = mods_log(d);
    EXPECT_NE(log.find("test: save: no room for test.more (1 bytes; 744 of 744 in use), not "
                       "registered"),
              std::string::npos);
    EXPECT_NE(log.find("test: save: test.fill clashes with test.fill (test), not registered"),
              std::string::npos);
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
    // The conditional record was accepted without room being set aside, so the shortage surfaces
    // only when it is enabled, with -2.
    EXPECT_EQ(vq_save_enable_record(&s_more), -2);
    static uint8_t card[8192];
    EXPECT_EQ(vq_hook_dispatch(VQ_HOOK_SAVE_WRITE, card), 0);
    // The used length is stored low byte first: 0xE8 + 0x02 * 256 = 232 + 512 = 744.
    EXPECT_EQ(card[7312 + 6] | (card[7312 + 7] << 8), 744);
}

/* ---- loading ---- */

static uint8_t s_data[7][16];
// Clears the buffer first because the stored data may be shorter than 16 bytes. The 0x42 in the
// last byte is a marker by which the tests tell that this function ran.
static int upgrade_ok(void *data, const uint8_t *stored, uint32_t length, uint32_t)
{
    memset(data, 0, 16);
    memcpy(data, stored, length);
    ((uint8_t *)data)[15] = 0x42;
    return 0;
}
// Returns 1 when the last byte is 0xFF and 0 for anything else, so for a record that upgrade_ok
// has just marked with 0x42 it returns 0.
static int last_byte_ok(void *data)
{
    return ((uint8_t *)data)[15] == 0xFF;
}
// 0xAA throughout makes a record that was reset easy to tell from one holding zeros or stored
// bytes.
static void reset_to_aa(void *data)
{
    memset(data, 0xAA, 16);
}
// All six are version 2 with 16 bytes, so the outcome depends on what is stored and on the
// callbacks given. The position in this table matches the index into s_data, which check_outcomes
// uses.
static const VqSaveRecord s_versions[] = {
    {"test.same", 2, s_data[0], 16, last_byte_ok, nullptr, reset_to_aa, nullptr},
    {"test.old", 2, s_data[1], 16, last_byte_ok, upgrade_ok, reset_to_aa, nullptr},
    {"test.newer", 2, s_data[2], 16, nullptr, upgrade_ok, reset_to_aa, nullptr},
    {"test.len", 2, s_data[3], 16, nullptr, nullptr, reset_to_aa, nullptr},
    {"test.bad", 2, s_data[4], 16, last_byte_ok, nullptr, reset_to_aa, nullptr},
    {"test.none", 2, s_data[5], 16, nullptr, nullptr, reset_to_aa, nullptr},
};

struct Outcome {
    const char *name;
    uint32_t outcome;
    bool held;
};

// Shared by both load paths, which must lead to the same result; path_name tells in a failure
// which of them went wrong.
static void check_outcomes(const char *path_name)
{
    const Outcome want[] = {
        {"test.same", VQ_OUTCOME_LOADED, false},     {"test.old", VQ_OUTCOME_UPGRADED, false},
        {"test.newer", VQ_OUTCOME_NEWER_KEPT, true}, {"test.len", VQ_OUTCOME_RESET_KEPT, true},
        {"test.bad", VQ_OUTCOME_RESET_KEPT, true},   {"test.none", VQ_OUTCOME_DEFAULTS, false},
    };
    // Held records are those whose stored form could not be used: too new, of the wrong length or
    // failing the check. A record missing from the save gets defaults and is not held, as there is
    // nothing to keep.
    for (const Outcome &w : want) {
        VqRecordQuery q;
        ASSERT_EQ(vq_save_query_record(w.name, &q), 0) << w.name;
        EXPECT_EQ(q.outcome, w.outcome) << path_name << " " << w.name;
        EXPECT_EQ((q.flags & 8) != 0, w.held) << path_name << " " << w.name;
    }
    VqRecordQuery q;
    // No registered record has this name, yet the query finds it: the host carries stored records
    // it does not know and reports their version.
    ASSERT_EQ(vq_save_query_record("other.kept", &q), 0);
    EXPECT_EQ(q.outcome, (uint32_t)VQ_OUTCOME_STORED);
    EXPECT_EQ(q.stored_version, 7u);
    EXPECT_EQ(s_data[0][0], 1); // stored bytes, pattern seed 1
    EXPECT_EQ(s_data[1][15], 0x42);
    EXPECT_EQ(vq_mod_data_available("test"), 0); // held records make the mod unavailable
}

// Loads the fixture tail on both paths (prepared by the admission, and
// direct), then saves: held and carried records go back byte for byte.
VQ_PROCESS_TEST(Tail, LoadOutcomesAndHeldRecordsWrittenBackUnchanged)
{
    SaveDir d;
    const std::string fx = fixtures(d);
    start_with_test_mod(d, [] {
        for (const VqSaveRecord &r : s_versions)
            ASSERT_EQ(vq_save_register(&r), 0);
    });
    Bytes stored = read_file(fx + "tail_versions.bin");
    static uint8_t card[8192];
    memcpy(card + 7312, stored.data(), 880);

    // The admission comes first and prepares the load that the read hook then completes; the
    // second read below has no admission before it.
    ASSERT_EQ(vq_mod_load_admit("cards/BASLUS-00001A", card), 0);
    vq_hook_dispatch(VQ_HOOK_SAVE_READ, card);
    check_outcomes("prepared");
    // Clears the result of the first load, so that the direct path cannot pass on values left from
    // it.
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
    vq_hook_dispatch(VQ_HOOK_SAVE_READ, card);
    check_outcomes("direct");
    EXPECT_NE(mods_log(d).find("test: save: test.old upgraded from v1"), std::string::npos);

    static uint8_t out[8192];
    ASSERT_EQ(vq_hook_dispatch(VQ_HOOK_SAVE_WRITE, out), 0);
    // The live data of the held records has been reset, so equality with the stored bytes shows
    // that the save wrote the kept copy and not the defaults.
    for (const char *name : {"test.newer", "test.len", "test.bad", "other.kept"}) {
        uint32_t id = ref_fnv(name);
        EXPECT_EQ(tail_record(out + 7312, id), tail_record(stored.data(), id)) << name;
    }
}

struct LoadClass {
    const char *file;
    int state;
};

VQ_PROCESS_TEST(Tail, DamagedNewerAndEmptyTailsAtLoad)
{
    SaveDir d;
    const std::string fx = fixtures(d);
    start_with_test_mod(d, [] { ASSERT_EQ(vq_save_register(&s_versions[0]), 0); });
    // The newer tail must stay last: the write-back check after the loop works on whatever the
    // final load left in the host.
    const LoadClass cases[] = {
        {"tail_zero.bin", VQ_LOAD_EMPTY},
        {"tail_legacy.bin", VQ_LOAD_LEGACY},
        {"tail_header_crc_bad.bin", VQ_LOAD_PARTLY_OVERWRITTEN},
        {"tail_header_crc_bad_record_bad.bin", VQ_LOAD_DAMAGED},
        {"tail_format2.bin", VQ_LOAD_NEWER},
    };
    static uint8_t card[8192];
    for (const LoadClass &c : cases) {
        Bytes tail = read_file(fx + c.file);
        // Only the tail is replaced for each case; the rest of the card stays zero.
        memcpy(card + 7312, tail.data(), 880);
        int admitted = vq_mod_load_admit("cards/BASLUS-00001A", card);
        // Just the empty and the legacy tail are admitted. A partly overwritten one is refused as
        // well, although its records can still be read.
        bool readable = c.state == VQ_LOAD_EMPTY || c.state == VQ_LOAD_LEGACY;
        EXPECT_EQ(admitted, readable ? 0 : -1) << c.file;
        // Dispatched even after a refusal, because the load state has to name the right class in
        // that case too.
        vq_hook_dispatch(VQ_HOOK_SAVE_READ, card);
        EXPECT_EQ(vq_save_load_state(), c.state) << c.file;
    }
    // A newer tail is written back unchanged, window included.
    static uint8_t out[8192];
    ASSERT_EQ(vq_hook_dispatch(VQ_HOOK_SAVE_WRITE, out), 0);
    EXPECT_EQ(Bytes(out + 7312, out + 8192), read_file(fx + "tail_format2.bin"));
}
