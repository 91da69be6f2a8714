// Companion files and the safe write: parsing, pairing, publishing new
// generations, and writes that leave nothing behind when they fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include <vq/checksum.h>

#include "editor/core/companion.h"
#include "editor/core/container.h"
#include "editor/core/mod_save.h"
#include "editor/core/safe_write.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

using namespace editor;
using namespace editor_test;

namespace
{

// Companion files carry this name too: generation 3 is kBase + ".00000003.vqx".
const std::string kBase = "VEDEZO-049130000000A";

// Reads four bytes, lowest first, with no bounds check: the caller must know that b holds at least
// at + 4 bytes.
uint32_t U32(const std::vector<uint8_t> &b, size_t at)
{
    return vq::ReadU32(b.data() + at);
}

// A save linked to generation `gen` of a companion in `folder`.
std::string LinkedSpec(const fs::path &folder, uint32_t gen, const std::string &sections)
{
    // The sections go in as ready JSON objects, so an empty string gives an empty list. The folder
    // is not escaped and must hold no quote or backslash.
    return R"({"container": true, "companion": {"folder": ")" + folder.string() +
           R"(", "base": ")" + kBase + R"(", "generation": )" + std::to_string(gen) +
           R"(, "sections": [)" + sections + "]}}";
}

// Not in name order: the built file has vq_economy/policy first, as the load test checks.
const std::string kTwoSections =
    R"({"name": "vq_stacks/counts", "size": 204}, {"name": "vq_economy/policy", "size": 160, "fill": 3})";

// Files in a folder whose names start with a dot and end in ".tmp".
size_t TemporaryFiles(const fs::path &folder)
{
    size_t n = 0;
    for (const auto &e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        // The whole condition adds 0 or 1. Subfolders are not searched, so a test that writes in
        // several folders has to count in each.
        n += name.rfind(".vq-editor-", 0) == 0 && name.size() > 4 &&
             name.substr(name.size() - 4) == ".tmp";
    }
    return n;
}

std::vector<std::string> Names(const fs::path &folder)
{
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so comparing with a literal list needs the sort. Dot
    // files are kept, so a leftover temporary file shows up too.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(Companion, LoadsTheLinkedGenerationAndParsesItsSections)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    const fs::path ext = dir / ".vq-ext";
    // The builder returns the save's bytes and also writes the linked generation into ext, which
    // gives load a file to find.
    std::vector<uint8_t> save = BuildModSave(dir, LinkedSpec(ext, 3, kTwoSections));
    Result<std::optional<Companion>> c = companion::load(save, ext, kBase);
    ASSERT_TRUE(c.ok()) << c.error().full();
    ASSERT_TRUE(c->has_value());
    Result<std::vector<CompanionSection>> s = (*c)->sections();
    ASSERT_TRUE(s.ok()) << s.error().full();
    ASSERT_EQ(s->size(), 2u);
    EXPECT_EQ((*s)[0].name, "vq_economy/policy");
    // Section data starts after the 96-byte header and one 64-byte entry per section: 96 + 2 * 64
    // = 224.
    EXPECT_EQ((*s)[0].offset, 96u + 128u);
    EXPECT_EQ((*s)[1].name, "vq_stacks/counts");
    EXPECT_EQ((*c)->equipment_snapshot.size(), 4096u);

    // Without a link record the folder's files are not looked at.
    EXPECT_FALSE(companion::load(BlankSave(), ext, kBase)->has_value());

    // With the link kept and its file gone, load must fail. An empty optional is the answer for a
    // save without a link and would hide the loss.
    fs::remove(ext / "VEDEZO-049130000000A.00000003.vqx");
    Result<std::optional<Companion>> missing = companion::load(save, ext, kBase);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "Required companion missing: " +
                                             (ext / "VEDEZO-049130000000A.00000003.vqx").string());
}

TEST(Companion, ParseRefusesDamagedFiles)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    const fs::path ext = dir / ".vq-ext";
    std::vector<uint8_t> save = BuildModSave(dir, LinkedSpec(ext, 1, kTwoSections));
    const std::vector<uint8_t> good = ReadFile(ext / (kBase + ".00000001.vqx"));
    // The checksum covers the whole file with its own four bytes at 88 counted as zero, so they
    // are cleared first. Damage meant for a later check has to be resealed, or the checksum test
    // would refuse it before that check is reached.
    auto resealed = [](std::vector<uint8_t> b) {
        if (b.size() >= 96) {
            vq::WriteU32(b.data() + 88, 0);
            vq::WriteU32(b.data() + 88, vq::Crc32(b.data(), b.size()));
        }
        return b;
    };
    struct Case {
        const char *name;
        std::function<std::vector<uint8_t>()> bytes;
        std::string message;
    } cases[] = {
        {"8193 bytes",
         [&] {
             // This case and the bad magic are not resealed: size and magic are refused before the
             // checksum is compared.
             auto b = good;
             b.resize(8193);
             return b;
         },
         "Invalid companion size"},
        {"bad magic",
         [&] {
             auto b = good;
             b[0] = 'X';
             return b;
         },
         "Unsupported companion header"},
        {"bad crc",
         [&] {
             auto b = good;
             // Byte 100 lies in the first section entry. Left unsealed, it has to be caught by the
             // file checksum.
             b[100] ^= 1;
             return b;
         },
         "Companion checksum mismatch"},
        {"reserved",
         [&] {
             auto b = good;
             b[93] = 1;
             return resealed(b);
         },
         "Unsupported companion header fields"},
        {"bad name",
         [&] {
             auto b = good;
             b[22] = '_';
             return resealed(b);
         },
         "Invalid companion binding"},
        {"out of order",
         [&] {
             auto b = good; // swap the first letters: "vq_stacks" < "vq_economy" no more
             // The entries start at 96 and 160. Swapping the fourth letters gives
             // "vq_sconomy/policy" before "vq_etacks/counts", which is no longer ascending.
             std::swap(b[96 + 3], b[160 + 3]);
             return resealed(b);
         },
         "Invalid provider order/checksum"},
        {"section crc",
         [&] {
             auto b = good;
             // This is the first byte of section data, at 224. The file checksum is redone, so
             // only the section's own checksum disagrees.
             b[96 + 128] ^= 1;
             return resealed(b);
         },
         "Invalid provider order/checksum"},
        {"trailing",
         [&] {
             auto b = good;
             b.push_back(0);
             // Byte 12 goes up with the added byte, so that the file gets past the header checks
             // and is refused for its tail.
             b[12] += 1;
             return resealed(b);
         },
         "Trailing companion bytes"},
    };
    for (const Case &c : cases) {
        // Parsed straight from the bytes with an empty snapshot, so no save or link takes part in
        // the refusal.
        Companion comp{c.bytes(), {}};
        Result<std::vector<CompanionSection>> s = comp.sections();
        ASSERT_FALSE(s.ok()) << c.name;
        EXPECT_EQ(s.error().message(), c.message) << c.name;
    }
    (void)save;
}

TEST(Companion, PublishWritesTheNextFreeGenerationAndKeepsOlderOnes)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    const fs::path ext = dir / ".vq-ext";
    std::vector<uint8_t> save = BuildModSave(dir, LinkedSpec(ext, 5, kTwoSections));
    Companion c = **companion::load(save, ext, kBase);
    // The link says 5, so 6 would be next. This file takes that number, and publish must move on
    // to 7 without overwriting it.
    WriteFile(ext / (kBase + ".00000006.vqx"), {1, 2, 3}); // a generation someone else wrote
    const std::vector<uint8_t> gen5 = ReadFile(ext / (kBase + ".00000005.vqx"));

    ASSERT_TRUE(companion::publish(c, save, ext, kBase).ok());
    EXPECT_EQ(Names(ext),
              (std::vector<std::string>{kBase + ".00000005.vqx", kBase + ".00000006.vqx",
                                        kBase + ".00000007.vqx"}));
    EXPECT_EQ(ReadFile(ext / (kBase + ".00000005.vqx")), gen5);
    EXPECT_EQ(ReadFile(ext / (kBase + ".00000006.vqx")), (std::vector<uint8_t>{1, 2, 3}));
    const std::vector<uint8_t> gen7 = ReadFile(ext / (kBase + ".00000007.vqx"));
    // publish updates the caller's companion as well as the folder, so both hold the same bytes
    // afterwards.
    EXPECT_EQ(gen7, c.bytes);
    EXPECT_EQ(U32(gen7, 8), 7u);
    // The previous generation is the one the save was linked to, 5, not the highest number found
    // in the folder, 6.
    EXPECT_EQ(U32(gen7, 84), 5u) << "previous generation";

    Result<std::optional<companion::Link>> link = companion::link(save);
    ASSERT_TRUE(link.ok() && link->has_value());
    EXPECT_EQ((*link)->generation, 7u);
    EXPECT_EQ((*link)->length, gen7.size());
    // The link's checksum runs over the finished file, stored checksum included, unlike the
    // header's own value at 88, which counts those four bytes as zero.
    EXPECT_EQ((*link)->crc, vq::Crc32(gen7.data(), gen7.size()));
    EXPECT_EQ((*link)->section_count, 2);
    EXPECT_TRUE(companion::load(save, ext, kBase).ok());
    EXPECT_EQ(TemporaryFiles(ext), 0u);
}

TEST(Companion, PublishFailuresLeaveTheOldState)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    const fs::path ext = dir / ".vq-ext";
    // This is the highest 32-bit number: one more would wrap to 0, so publish has to refuse.
    std::vector<uint8_t> save = BuildModSave(dir, LinkedSpec(ext, 0xFFFFFFFFu, ""));
    Companion c = **companion::load(save, ext, kBase);
    // A successful publish changes save and companion in place, so copies are kept to show that a
    // failed one changes neither.
    const std::vector<uint8_t> before = save;
    const Companion cBefore = c;
    Status s = companion::publish(c, save, ext, kBase);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "Companion generation exhausted");
    EXPECT_EQ(Names(ext).size(), 1u);

    std::vector<uint8_t> save2 = BuildModSave(dir, LinkedSpec(ext, 2, kTwoSections));
    Companion c2 = **companion::load(save2, ext, kBase);
    const std::vector<uint8_t> before2 = save2;
    for (companion::WriteStep step :
         {companion::WriteStep::Write, companion::WriteStep::Sync, companion::WriteStep::ReadBack,
          companion::WriteStep::Place}) {
        companion::write_faults::fail_at(step);
        Status f = companion::publish(c2, save2, ext, kBase);
        // Cleared before the ASSERT, because a failed ASSERT returns from the test at once and
        // would skip a reset placed after it.
        companion::write_faults::fail_at(std::nullopt);
        ASSERT_FALSE(f.ok()) << static_cast<int>(step);
        EXPECT_EQ(save2, before2);
        EXPECT_EQ(TemporaryFiles(ext), 0u);
        // Generation 3 would follow the linked 2. It must not appear even when the fault hits as
        // late as Place.
        EXPECT_FALSE(fs::exists(ext / (kBase + ".00000003.vqx")));
    }
    companion::write_faults::fail_at(companion::WriteStep::ReadBack);
    // An EXPECT lets the test run on to the reset below. The same step has its own wording in
    // atomic_write: "Native save read-back failed".
    EXPECT_EQ(companion::publish(c2, save2, ext, kBase).error().message(),
              "Companion read-back failed");
    companion::write_faults::fail_at(std::nullopt);
    EXPECT_EQ(c, cBefore);
    EXPECT_EQ(save, before);
}

TEST(SafeWrite, EveryFailingStepLeavesTheTargetAndNoTemporaryFile)
{
    using companion::WriteStep;
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    const fs::path target = dir / "sub" / "save.bin";
    const std::vector<uint8_t> old = {9, 9, 9};
    // Differs from the old bytes in length as well as content, so a partly replaced target cannot
    // pass for the old one.
    const std::vector<uint8_t> fresh(8192, 0x5A);
    fs::create_directories(target.parent_path());
    WriteFile(target, old);
    // SyncFolder is left out because it comes after the rename, when the target already holds the
    // new bytes. It is tried further down on a path of its own.
    for (WriteStep step :
         {WriteStep::CreateFolder, WriteStep::Create, WriteStep::Write, WriteStep::Sync,
          WriteStep::Close, WriteStep::ReadBack, WriteStep::Place}) {
        companion::write_faults::fail_at(step);
        Status s = companion::atomic_write(target, fresh, true);
        companion::write_faults::fail_at(std::nullopt);
        ASSERT_FALSE(s.ok()) << static_cast<int>(step);
        EXPECT_EQ(ReadFile(target), old) << static_cast<int>(step);
        EXPECT_EQ(TemporaryFiles(target.parent_path()), 0u) << static_cast<int>(step);
    }
    companion::write_faults::fail_at(WriteStep::ReadBack);
    EXPECT_EQ(companion::atomic_write(target, fresh, true).error().message(),
              "Native save read-back failed");
    // A folder that cannot be synced is reported; the renamed file is complete.
    companion::write_faults::fail_at(WriteStep::SyncFolder);
    EXPECT_FALSE(companion::atomic_write(dir / "synced.bin", fresh, true).ok());
    companion::write_faults::fail_at(std::nullopt);
    EXPECT_EQ(TemporaryFiles(dir), 0u);

    // Without replacement an existing target stays as it was.
    EXPECT_FALSE(companion::atomic_write(target, fresh, false).ok());
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(TemporaryFiles(target.parent_path()), 0u);

    ASSERT_TRUE(companion::atomic_write(target, fresh, true).ok());
    EXPECT_EQ(ReadFile(target), fresh);
    // With replacement off, the write still succeeds where nothing exists yet, and the missing
    // folder is made on the way.
    ASSERT_TRUE(companion::atomic_write(dir / "new" / "other.bin", fresh, false).ok());
    EXPECT_EQ(ReadFile(dir / "new" / "other.bin"), fresh);
    EXPECT_EQ(Names(dir / "new"), std::vector<std::string>{"other.bin"});
}

// A card kept elsewhere behind a link is the file that gets the bytes; a
// write-protected file is never replaced; a replaced file keeps its mode.
TEST(SafeWrite, ReplacingWritesThroughLinksAndKeepsProtection)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    const std::vector<uint8_t> old = {9, 9, 9};
    const std::vector<uint8_t> fresh(8192, 0x5A);
    fs::create_directories(dir / "cards");
    WriteFile(dir / "cards" / "card.srm", old);
    fs::create_symlink("cards/card.srm", dir / "link.srm");
    fs::create_symlink("link.srm", dir / "link2.srm");
    // link2.srm leads to link.srm and that one to cards/card.srm, so following a single link would
    // not be enough.
    ASSERT_TRUE(companion::atomic_write(dir / "link2.srm", fresh, true).ok());
    // A rename onto the given path would put a plain file in place of the link and leave the card
    // with its old bytes.
    EXPECT_TRUE(fs::is_symlink(dir / "link2.srm"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.srm"));
    EXPECT_EQ(ReadFile(dir / "cards" / "card.srm"), fresh);
    EXPECT_EQ(TemporaryFiles(dir), 0u);
    // The count does not descend into subfolders, so the card's folder is checked apart from the
    // links' folder.
    EXPECT_EQ(TemporaryFiles(dir / "cards"), 0u);

    struct Case {
        const char *name;
        fs::perms mode;
        bool written;
    } cases[] = {
        {"private save", fs::perms::owner_read | fs::perms::owner_write, true},
        {"read-only save", fs::perms::owner_read | fs::perms::group_read, false},
    };
    for (const Case &c : cases) {
        const fs::path target = dir / c.name;
        WriteFile(target, old);
        fs::permissions(target, c.mode);
        Status s = companion::atomic_write(target, fresh, true);
        EXPECT_EQ(s.ok(), c.written) << c.name;
        if (!c.written) {
            // A rename needs write permission on the folder, not on the file, so by itself it
            // would replace a read-only save. atomic_write has to refuse on its own account.
            EXPECT_EQ(s.error().message(),
                      "Cannot replace " + target.string() + ": the file is read-only");
        }
        EXPECT_EQ(ReadFile(target), c.written ? fresh : old) << c.name;
        // For the private save this means 0600 stays 0600: the new bytes must not become readable
        // to other users.
        EXPECT_EQ(fs::status(target).permissions(), c.mode) << c.name;
        EXPECT_EQ(TemporaryFiles(dir), 0u) << c.name;
        fs::permissions(target, fs::perms::owner_all);
    }
}

// Whatever waits at the next temporary name (a link to another file, a FIFO)
// is neither written through nor waited on: the write fails naming its target.
TEST(SafeWrite, SomethingAtTheTemporaryNameIsNeverFollowed)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    const std::vector<uint8_t> old = {9, 9, 9};
    WriteFile(dir / "target.srm", old);
    WriteFile(dir / "victim", old);
    for (const char *kind : {"link", "fifo"}) {
        // Has to match the name atomic_write builds from process id and counter. The counter is
        // read without raising it, so this is the name the next write will try, worked out afresh
        // in each round.
        const fs::path temp =
            dir / (".vq-editor-" + std::to_string(::getpid()) + "-" +
                   std::to_string(companion::atomic_write_counter::NEXT.load()) + ".tmp");
        if (std::string(kind) == "link")
            fs::create_symlink("victim", temp);
        else
            ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0);
        // Opening a FIFO for writing normally waits for a reader, so a plain open of the temporary
        // name would hang here.
        Status s = companion::atomic_write(dir / "target.srm", std::vector<uint8_t>(8192, 1), true);
        ASSERT_FALSE(s.ok()) << kind;
        // Only the start of the message is fixed; the reason after the path may differ between the
        // two kinds.
        EXPECT_EQ(s.error().message().rfind("Cannot write " + (dir / "target.srm").string(), 0), 0u)
            << s.error().message();
        EXPECT_EQ(ReadFile(dir / "target.srm"), old) << kind;
        EXPECT_EQ(ReadFile(dir / "victim"), old) << kind;
        // symlink_status looks at the entry itself, not at what it points to. The write did not
        // create this entry, so its cleanup must not remove it.
        EXPECT_TRUE(fs::exists(fs::symlink_status(temp))) << kind;
        fs::remove(temp);
    }
}

TEST(Companion, CopyNativeRepublishesUnderTheTargetName)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    const fs::path ext = dir / ".vq-ext";
    std::vector<uint8_t> save = BuildModSave(dir, LinkedSpec(ext, 4, kTwoSections));
    const fs::path source = dir / kBase;
    WriteFile(source, save);
    const fs::path target = dir / "out" / "VEDEZO-049130000000B";
    ASSERT_TRUE(companion::copy_native(source, target).ok());
    std::vector<uint8_t> copied = ReadFile(target);
    // Loading with the name ending in B, from the target's own folder, shows that the companion
    // was bound to the new name and not just copied.
    Result<std::optional<Companion>> c =
        companion::load(copied, companion::directory(target, false), "VEDEZO-049130000000B");
    ASSERT_TRUE(c.ok()) << c.error().full();
    // The checksum stored in the copy has to match the bytes of the copy, whose link was rewritten
    // for the new name.
    EXPECT_EQ(U32(copied, 0x1C8C), vq::save::SaveCrc16(copied.data()));

    // A second copy onto the same target changes nothing and leaves no new generation.
    auto namesBefore = Names(dir / "out" / ".vq-ext");
    // The target exists by now, so the copy is refused. A companion published before that refusal
    // would show up as an extra name in the folder.
    EXPECT_FALSE(companion::copy_native(source, target).ok());
    EXPECT_EQ(ReadFile(target), copied);
    EXPECT_EQ(Names(dir / "out" / ".vq-ext"), namesBefore);
    // With true, the folder takes the card file's whole name, extension included: card.mcd.vq-ext.
    EXPECT_EQ(companion::directory(dir / "card.mcd", true),
              fs::path((dir / "card.mcd").string() + ".vq-ext"));
}

TEST(Companion, LinkSearchInDamagedContainer)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    // The link id stands unaligned inside a record that fails its checks.
    uint32_t id = vq::Fnv1a32("vq_host.extlink");
    char hex[9];
    // Writes the id lowest byte first, as it would stand in the save: 0x11223344 becomes
    // "44332211". Eight digits and the ending zero fill the nine chars.
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", id & 0xFF, (id >> 8) & 0xFF,
                  (id >> 16) & 0xFF, id >> 24);
    // The 00 before the id puts it one byte into the record's data, so a search in steps of four
    // from the start of that data would pass over it.
    std::vector<uint8_t> save = BuildModSave(
        dir, R"({"container": true, "damage": ["crc"], "records": [{"id": 7, "hex": "00)" +
                 std::string(hex) + R"("}]})");
    Result<std::optional<companion::Link>> l = companion::link(save);
    // This must be an error and not an empty result, or a save with a damaged link would look like
    // one that never had a companion.
    ASSERT_FALSE(l.ok());
    EXPECT_EQ(l.error().message(), "Damaged or unsupported companion link");
}

TEST(Companion, JsonRoundTrip)
{
    Companion c{{1, 2, 255}, {0, 7}};
    nlohmann::ordered_json j = companion_to_json(c);
    // ordered_json keeps keys in the order they were added, which makes comparing the exact text
    // possible.
    EXPECT_EQ(j.dump(), R"({"bytes":[1,2,255],"equipment_snapshot":[0,7]})");
    EXPECT_EQ(*companion_from_json(j), c);
    // Reading also takes the fields by position, bytes first and then the snapshot, though writing
    // uses the named form.
    EXPECT_EQ(*companion_from_json(nlohmann::ordered_json::parse("[[1,2,255],[0,7]]")), c);
    EXPECT_EQ(companion_from_json(nlohmann::ordered_json(5)).error().message(),
              "invalid type: expected struct Companion");
}

// A link to a save's companion file is a file of the card: exports refuse it
// by identity, whatever the link's own name and folder.
TEST(Companion, LinksToACardsCompanionAreTheCardsOwnFiles)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    const fs::path card = dir / "bu00", ext = card / ".vq-ext";
    // The builder runs first, as an argument, and puts generation 3 into the card's own .vq-ext
    // folder, where opening the card looks for it.
    WriteFile(card / kBase, BuildModSave(dir, LinkedSpec(ext, 3, kTwoSections)));
    const fs::path generation = ext / (kBase + ".00000003.vqx");
    fs::create_symlink(generation, dir / "soft.json");
    // A hard link is a second name for the same file and has no target to resolve, so comparing
    // paths cannot find it.
    fs::create_hard_link(generation, dir / "hard.json");
    WriteFile(dir / "other.json", {1});
    Result<MemoryCardContainer> c = MemoryCardContainer::open(card);
    ASSERT_TRUE(c.ok()) << c.error().full();
    // Without a loaded companion, the checks below would say nothing about companion files.
    ASSERT_TRUE(c->slots[0] && c->slots[0]->companion);
    EXPECT_TRUE(c->holds_file(dir / "soft.json"));
    EXPECT_TRUE(c->holds_file(dir / "hard.json"));
    // Same folder and extension as the two links, so a match by place or name would wrongly count
    // it in.
    EXPECT_FALSE(c->holds_file(dir / "other.json"));
    const std::vector<uint8_t> before = ReadFile(generation);
    Status s = c->export_to_console_card_image(dir / "hard.json");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), "Refusing to export onto " + (dir / "hard.json").string() +
                                       ": it is a file of " + card.string() +
                                       ", the card being exported");
    // Both names share one set of bytes, so an export written in place through hard.json would
    // have changed the companion.
    EXPECT_EQ(ReadFile(generation), before);
}
