// The mods' record tail: parsing, typed records, and rewrites that keep
// every byte they do not own.
#include <gtest/gtest.h>

#include <functional>

#include <vq/bytes_le.h>
#include <vq/checksum.h>
#include <vq/save_file.h>

#include "editor/core/mod_save.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

using namespace editor;
using namespace editor::mod_save;
using namespace editor_test;

namespace
{

// The tail starts right after the 32-bit CRC word at 0x1C8C, so 0x1C90 = 7312, and the rest of the
// 8192-byte block leaves it 880 bytes. Offsets in the fixture layouts count from here: a PKEY
// block at 512 sits at save[7824].
constexpr size_t kTail = 7312;

uint32_t U32(const std::vector<uint8_t> &b, size_t at)
{
    // There is no bounds check, so at + 4 must not exceed the size of b.
    return vq::ReadU32(b.data() + at);
}

// The stored word is compared as 32 bits, so a right CRC under a non-zero upper half still fails.
bool CrcValid(const std::vector<uint8_t> &save)
{
    return U32(save, 0x1C8C) == vq::save::SaveCrc16(save.data());
}

// A failed parse is reported with EXPECT and yields an empty ModData, so the calling test runs on
// and reports its own mismatches too. The streamed error text is evaluated only when the check
// fails, so error() is not called on a good result.
ModData Inspect(const std::vector<uint8_t> &save)
{
    Result<ModData> d = ModData::inspect(save);
    EXPECT_TRUE(d.ok()) << d.error().full();
    return d ? *d : ModData{};
}

// Six little-endian 32-bit words, 24 bytes in all: f8230980 reads as 0x800923F8 and 58240980 as
// 0x80092458. SortSettingsReadAndDebugForm expects the same two values in decimal.
const char *kSortHex =
    "01000000f823098058240980010000000200000000000000"; // auto 1, rank A, category A, 1, 2

} // namespace

TEST(ModTail, RecordIdsAreFnv1aOfTheirNames)
{
    // The ids are written out as literals because saves hold the id and not the name: a change to
    // the hash or to a name would turn records in existing saves into unknown ones.
    struct Case {
        const char *name;
        uint32_t id;
    } cases[] = {
        {"vq_host.extlink", 0x839AA1F6u},
        {"vq_economy.loot", 0x396EBA15u},
        {"vq_stacks.counts", 0x9318811Au},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vq::Fnv1a32(c.name), c.id) << c.name;
}

TEST(ModTail, InspectClassifiesTails)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    // Damage turns editing off but does not hide what can still be read: a bad container CRC still
    // lists its record, and of two records with one id a single one is kept. A record whose own
    // checksum fails is dropped, hence 0. Legacy blocks count as records although there is no
    // container.
    struct Case {
        const char *name;
        std::string layout;
        bool editable;
        bool container;
        size_t records;
        std::string summary;
        std::string warning; // start of the first warning, or empty
    } cases[] = {
        {"zero", R"({"container": false})", true, false, 0, "No saved mod data", ""},
        {"valid", R"({"container": true, "header": {"mod_api": 3, "writer": 2}, "records": [
            {"name": "vq_economy.loot", "size": 36, "fill": 7}, {"id": 305419896, "version": 9, "hex": "0102"}]})",
         true, true, 2, "VQMC 1 \u00B7 mod API 3 \u00B7 writer 2", ""},
        {"bad crc",
         R"({"container": true, "damage": ["crc"], "records": [{"id": 5, "hex": "aa"}]})", false,
         true, 1, "VQMC 1 \u00B7 mod API 1 \u00B7 writer 1", "Container checksum mismatch."},
        {"duplicate ids",
         R"({"container": true, "records": [{"id": 5, "hex": "aa"}, {"id": 5, "hex": "bb"}]})",
         false, true, 1, "VQMC 1 \u00B7 mod API 1 \u00B7 writer 1",
         "Invalid checksum, duplicate or excess record 00000005; not editable."},
        {"bad record crc", R"({"container": true, "records": [{"id": 5, "hex": "aa", "crc": 1}]})",
         false, true, 0, "VQMC 1 \u00B7 mod API 1 \u00B7 writer 1",
         "Invalid checksum, duplicate or excess record 00000005"},
        {"newer version", R"({"container": true, "header": {"version": 2}})", false, true, 0,
         "VQMC 2 \u00B7 mod API 1 \u00B7 writer 1", "Unsupported container version or flags."},
        {"legacy", R"({"container": false, "blocks": [{"kind": "VQLT", "offset": 0, "balance": 5},
            {"kind": "SORT", "offset": 608, "hex": "00"}]})",
         true, false, 2, "Legacy / opaque tail", ""},
    };
    // Results are matched by index, so saves[i] has to belong to cases[i].
    const std::vector<std::vector<uint8_t>> saves = BuildModSaves(dir, cases);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        ModData d = Inspect(saves[i]);
        EXPECT_EQ(d.editable, c.editable) << c.name;
        EXPECT_EQ(d.has_container, c.container) << c.name;
        EXPECT_EQ(d.records.size(), c.records) << c.name;
        EXPECT_EQ(d.summary, c.summary) << c.name;
        // An empty expectation means no warnings at all. Otherwise rfind with position 0 tests for
        // a prefix, so text after the expected start is free to vary. front() is evaluated only on
        // failure, when the list is known to hold something.
        if (c.warning.empty())
            EXPECT_TRUE(d.warnings.empty()) << c.name << ": " << d.warnings.front();
        else
            EXPECT_TRUE(!d.warnings.empty() && d.warnings[0].rfind(c.warning, 0) == 0) << c.name;
    }
    // One byte short of 8192 is enough to be refused.
    EXPECT_EQ(ModData::inspect(std::vector<uint8_t>(8191)).error().message(),
              "Expected an 8 KiB save block");
}

TEST(ModTail, RecordCrossingTheWindowAndUnknownNames)
{
    // The container has 744 of the 880 tail bytes. The other 136 are the window for legacy blocks,
    // which begins at 512, so a long payload is stored in two parts around it.
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    // 20 + 12 + 712 = 744: the payload runs from container 32 to 743, across the window.
    std::vector<uint8_t> save = BuildModSave(
        dir, R"({"container": true, "records": [{"id": 3735928559, "size": 712, "fill": 171}]})");
    ModData d = Inspect(save);
    ASSERT_EQ(d.records.size(), 1u);
    // Getting 712 equal bytes back shows that both parts were joined without any window bytes
    // between them.
    EXPECT_EQ(d.records[0].payload, std::vector<uint8_t>(712, 171));
    // 3735928559 is 0xDEADBEEF; an id with no known name is shown as eight upper-case hex digits.
    EXPECT_EQ(Record::name(d.records[0]), "Unknown record DEADBEEF");
    EXPECT_EQ(save[kTail + 600], 0) << "the window stays outside the container";
    EXPECT_EQ(Record::name({{}, vq::Fnv1a32("vq_qol.keys"), 1}), "vq_qol.keys");
}

TEST(ModTail, RecordsTheEditorReadsShowTheirNames)
{
    // Ids are literals here, so this checks the lookup from id to name apart from the hash that
    // RecordIdsAreFnv1aOfTheirNames covers.
    struct Case {
        uint32_t id;
        std::string shown;
    } cases[] = {
        {0x396EBA15u, "vq_economy.loot"},
        {0x839AA1F6u, "vq_host.extlink"},
        {0x9318811Au, "vq_stacks.counts"},
        {0x12345678u, "Unknown record 12345678"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Record::name({{}, c.id, 1}), c.shown) << c.shown;
}

TEST(ModTail, ChangedWindowTakesPrecedence)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    // A key payload is 68 bytes: a count in the first four, then 32 little-endian 16-bit slots.
    // Here the count is 2 and the keys are 0x38 = 56 and 0x39 = 57; the 120 zero digits fill the
    // other 30 slots.
    std::string keys68 = "0200000038003900" + std::string(120, '0');
    // The container's own key record is 68 zero bytes. The "after" block then puts a different key
    // list into the window, so the two copies disagree.
    std::vector<uint8_t> save = BuildModSave(dir, R"({"container": true, "records": [
        {"name": "vq_qol.keys", "hex": ")" + std::string(136, '0') +
                                                      R"("}],
        "after": [{"kind": "PKEY", "offset": 512, "hex": ")" +
                                                      keys68 + R"("}]})");
    ModData d = Inspect(save);
    EXPECT_TRUE(d.editable);
    ASSERT_EQ(d.records.size(), 1u);
    // Version 0 and 84 bytes show that the record now comes from the window: it holds the whole
    // legacy block, a 16-byte header plus the 68-byte payload.
    EXPECT_EQ(d.records[0].version, 0);
    EXPECT_EQ(d.records[0].payload.size(), 84u);
    // The disagreement is worth one warning but does not stop editing.
    ASSERT_EQ(d.warnings.size(), 1u);
    Result<std::optional<std::vector<uint16_t>>> keys = d.keys();
    ASSERT_TRUE(keys.ok()) << keys.error().full();
    // The first star opens the Result, the second the optional inside it.
    EXPECT_EQ(**keys, (std::vector<uint16_t>{56, 57}));
}

TEST(ModTail, SetKeysOnZeroTailWritesOnlyThePkeyBlock)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    std::vector<uint8_t> save = BlankSave();
    std::vector<uint16_t> ids = {56, 210};
    ASSERT_TRUE(set_keys(save, ids).ok());
    // The 512 bytes before the window must stay zero: setting keys on an empty tail must not start
    // a container.
    for (size_t i = 0; i < 512; ++i)
        ASSERT_EQ(save[kTail + i], 0) << i;
    EXPECT_EQ(std::string(save.begin() + kTail + 512, save.begin() + kTail + 516), "PKEY");
    EXPECT_TRUE(CrcValid(save));
    // The block the editor wrote is the block the fixture builder writes.
    std::string keys68 = "020000003800d200" + std::string(120, '0');
    std::vector<uint8_t> expected = BuildModSave(
        dir, R"({"container": false, "blocks": [{"kind": "PKEY", "offset": 512, "hex": ")" +
                 keys68 + R"("}]})");
    // The whole block is compared, so a stray write anywhere, not just in the tail, fails here.
    // 210 is 0xD2, stored as d200.
    EXPECT_EQ(save, expected);
    EXPECT_EQ(**Inspect(save).keys(), ids);
}

TEST(ModTail, SetKeysOnContainerMirrorsIntoTheWindow)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    std::vector<uint8_t> save = BuildModSave(
        dir,
        R"({"container": true, "records": [{"id": 4294967295, "version": 7, "hex": "c0ffee"}]})");
    std::vector<uint16_t> ids = {62, 200, 57};
    // With a container present the keys are written twice, as a record and as the PKEY block in
    // the window, and both must agree or Inspect would warn as in ChangedWindowTakesPrecedence.
    ASSERT_TRUE(set_keys(save, ids).ok());
    ModData d = Inspect(save);
    EXPECT_TRUE(d.editable) << (d.warnings.empty() ? "" : d.warnings[0]);
    EXPECT_TRUE(d.warnings.empty()) << "window CRC must match";
    ASSERT_EQ(d.records.size(), 2u);
    const Record *keys = d.find("vq_qol.keys");
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->version, 1);
    EXPECT_EQ(keys->payload.size(), 68u);
    // The window copy starts with a 16-byte block header, so the payload is compared from 512 +
    // 16.
    EXPECT_TRUE(
        std::equal(keys->payload.begin(), keys->payload.end(), save.begin() + kTail + 512 + 16));
    // 4294967295 is the largest 32-bit id, so it sorts last and the key record must come first.
    // Its version and bytes have to survive a write that was not about it.
    const Record *unknown = d.find(0xFFFFFFFFu);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->version, 7);
    EXPECT_EQ(unknown->payload, (std::vector<uint8_t>{0xC0, 0xFF, 0xEE}));
    EXPECT_EQ(d.records[0].id, vq::Fnv1a32("vq_qol.keys")) << "records sorted by id";
    EXPECT_TRUE(CrcValid(save));
}

TEST(ModTail, RefusedWritesLeaveTheSaveUnchanged)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    SortSettings good{1, 0x800923F8u, 0x80092458u, 1, 2};
    std::vector<uint8_t> damaged = BuildModSave(
        dir, R"({"container": true, "damage": ["crc"], "records": [{"id": 5, "hex": "aa"}]})");
    std::vector<uint8_t> zero = BlankSave();
    // Sixty empty records fill the container: 20 + 60 x 12 = 740 of 744.
    std::string sixty = R"({"container": true, "records": [)";
    // Ids run from 1000 to 1059, so none repeats and the container stays valid. Only 4 bytes are
    // left, while even an empty record needs 12.
    for (int i = 0; i < 60; ++i)
        sixty += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(1000 + i) +
                 R"(, "hex": ""})";
    std::vector<uint8_t> full = BuildModSave(dir, sixty + "]}");
    // Were this save not editable, the later cases would be refused for damage and not for lack of
    // room.
    ASSERT_TRUE(Inspect(full).editable);

    // Each case holds its own copy of the save, since op works in place and several cases start
    // from the same block.
    struct Case {
        const char *name;
        std::vector<uint8_t> save;
        std::function<Status(std::vector<uint8_t> &)> op;
        std::string message;
    } cases[] = {
        {"sort on damaged container", damaged, [&](auto &s) { return set_sort(s, good); },
         "Damaged or unsupported mod container: editing is disabled"},
        {"sort rank off by one", zero,
         [](auto &s) {
             // The rank is one above the value in good, which shows that ranks are matched
             // exactly.
             return set_sort(s, SortSettings{1, 0x800923F9u, 0x80092458u, 0, 0});
         },
         "Unsupported sort settings"},
        {"duplicate keys", zero,
         [](auto &s) {
             std::vector<uint16_t> k{56, 56};
             return set_keys(s, k);
         },
         "Invalid or duplicate key"},
        {"33 keys", zero,
         [](auto &s) {
             std::vector<uint16_t> k(33, 56);
             return set_keys(s, k);
         },
         "Invalid or duplicate key"},
        {"record without legacy block", zero,
         [](auto &s) {
             // A blank tail has no container to hold a record, so the caller must supply the
             // legacy block; nullopt does not.
             return replace_record(s, "vq_x.y", 1, std::vector<uint8_t>{1}, std::nullopt);
         },
         "A legacy save requires an explicit legacy block"},
        {"record past the budget", full,
         [](auto &s) {
             return replace_record(s, "vq_x.y", 1, std::vector<uint8_t>{}, std::nullopt);
         },
         "Mod records do not fit; nothing was changed"},
        {"window write over container", full,
         [](auto &s) {
             // Offset 500 lies below the window start at 512, so the two bytes would land in
             // container data.
             return replace_record(s, "vq_x.y", 1, {}, CompatibilityWrite{500, {1, 2}});
         },
         "Compatibility write overlaps the container"},
        {"compatibility range", zero,
         [](auto &s) {
             // 879 + 2 = 881, one byte past the 880-byte tail.
             return replace_record(s, "vq_x.y", 1, {}, CompatibilityWrite{879, {1, 2}});
         },
         "Invalid compatibility range"},
    };
    for (Case &c : cases) {
        // The copy is taken before the call, and comparing all 8192 bytes afterwards also catches
        // a CRC rewritten by a refused edit.
        std::vector<uint8_t> before = c.save;
        Status s = c.op(c.save);
        ASSERT_FALSE(s.ok()) << c.name;
        EXPECT_EQ(s.error().message(), c.message) << c.name;
        EXPECT_EQ(c.save, before) << c.name;
    }
}

TEST(ModTail, SortSettingsReadAndDebugForm)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    std::vector<uint8_t> save = BuildModSave(
        dir, R"({"container": false, "blocks": [{"kind": "SORT", "offset": 608, "hex": ")" +
                 std::string(kSortHex) + R"("}]})");
    // Calling sort() on a temporary is fine here because the Result holds the settings by value.
    Result<std::optional<SortSettings>> s = Inspect(save).sort();
    ASSERT_TRUE(s.ok()) << s.error().full();
    EXPECT_EQ(
        (*s)->debug(),
        "SortSettings { auto: 1, rank: 2148082680, category: 2148082776, weapon: 1, armor: 2 }");
    // A wrong block checksum makes sort() return an error, not an empty optional, so a caller can
    // tell damaged settings from absent ones.
    std::vector<uint8_t> badCheck = BuildModSave(
        dir,
        R"({"container": false, "blocks": [{"kind": "SORT", "offset": 608, "check": 1, "hex": ")" +
            std::string(kSortHex) + R"("}]})");
    EXPECT_EQ(Inspect(badCheck).sort().error().message(),
              "Invalid legacy block for vq_qol.sort; preserved unchanged");
    // One byte stands where the 24-byte sort payload belongs; the size is judged when sort()
    // decodes the record.
    std::vector<uint8_t> wrongSize = BuildModSave(
        dir, R"({"container": true, "records": [{"name": "vq_qol.sort", "hex": "00"}]})");
    EXPECT_EQ(Inspect(wrongSize).sort().error().message(),
              "Unsupported size for vq_qol.sort; preserved unchanged");
}
