// The room snapshot's mods block (VQCR) and quick-save checkpoints (VQCP).
#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include <vq/bytes_le.h>

#include "game/gameplay/saves/save.h"
#include "mods/host/saves/vq_checkpoint.h"
#include "mods/host/saves/vq_extension.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/saves/vq_save.h"
#include "platform/lumo_replace.h"
#include "replace_steps.h"
#include "support/modsave_support.h"

// Sixteen bytes of data plus a 12-byte record header make 28; with the 20-byte container header
// that is 48, the figure the crash report test looks for.
static uint8_t s_alpha[16];
static const VqSaveRecord s_record = {"test.alpha", 1,       s_alpha, 16,
                                      nullptr,      nullptr, nullptr, nullptr};
static uint8_t s_big[2048];
static const VqExtensionSection s_section = {"test/big", 1,       1,       2048,
                                             s_big,      nullptr, nullptr, nullptr};

// Brings up the host with one record and one section, both registered from the test mod's init.
// The patterns are written after the new-game hook, so nothing that hook does to the data can
// disturb the values the tests compare later.
static void start(const SaveDir &d, bool companion, uint16_t section_size = 2048)
{
    // Static because the lambda captures nothing yet has to name it, and because the host receives
    // its address, which must stay valid after this function returns.
    static VqExtensionSection section = s_section;
    section.size = section_size;
    map_cards(d);
    start_with_test_mod(d, [] {
        ASSERT_EQ(vq_save_register(&s_record), 0);
        ASSERT_EQ(vq_extension_register(&section), 0);
    });
    vq_hook_dispatch(VQ_HOOK_NEW_GAME, nullptr);
    memset(s_alpha, 0x5A, sizeof s_alpha);
    memset(s_big, 0x3C, sizeof s_big);
    // Registration alone yields no companion: the tests that pass false expect no link record and
    // no staged image.
    if (companion) {
        ASSERT_EQ(vq_extension_enable(&section), 0);
    }
}

// The chained CRC computed apart: header, room state, tail, companion bytes.
static uint32_t chain(const Bytes &room, const uint8_t *tail, const uint8_t *comp, uint32_t n)
{
    // The header words are little-endian: 0x1B8C is 7052, the size of the room state, and 0x0370
    // is 880, the size of the tail. The companion length n follows as the last word, so n = 0
    // still adds four bytes to the checksum.
    Bytes all = {'V', 'Q', 'C', 'R', 1, 0, 0, 0, 0x8C, 0x1B, 0, 0, 0x70, 0x03, 0, 0};
    for (int i = 0; i < 4; i++)
        all.push_back((uint8_t)(n >> (8 * i)));
    all.insert(all.end(), room.begin(), room.end());
    all.insert(all.end(), tail, tail + 880);
    all.insert(all.end(), comp, comp + n);
    return ref_crc32(all.data(), all.size());
}

// The 16396-byte output holds three words (12 bytes), a card image of 8192 bytes and room for 8192
// bytes of companion. The tail therefore begins at 12 + 7312 and the companion at 12 + 8192 =
// 8204.
VQ_PROCESS_TEST(Snapshot, WithoutACompanion)
{
    SaveDir d;
    start(d, false);
    Bytes room(7052);
    for (size_t i = 0; i < room.size(); i++)
        room[i] = (uint8_t)(i * 13);
    static uint8_t out[16396];
    ASSERT_EQ(vq_mod_snapshot_recovery(room.data(), room.size(), out), 0);
    EXPECT_EQ(vq::ReadU32(out), 1u);
    EXPECT_EQ(vq::ReadU32(out + 4), 0u);
    const uint8_t *tail = out + 12 + 7312;
    EXPECT_EQ(tail_record(tail, ref_fnv("test.alpha")), Bytes(16, 0x5A));
    EXPECT_TRUE(tail_record(tail, ref_fnv("vq_host.extlink")).empty());
    // The third word ties the room state to this tail: the caller's room bytes enter the checksum
    // but appear nowhere in the output. With n = 0 nothing is read at out + 8204.
    EXPECT_EQ(vq::ReadU32(out + 8), chain(room, tail, out + 8204, 0));
    for (size_t i = 12; i < 12 + 7312; i++)
        ASSERT_EQ(out[i], 0) << i;
    // A room state one byte short of 7052 is refused, not padded.
    EXPECT_EQ(vq_mod_snapshot_recovery(room.data(), 7051, out), -1);

    char text[2048];
    int n = vq_mod_crash_describe(text, sizeof text, 1);
    std::string report(text, (size_t)n);
    EXPECT_NE(report.find("Mods' save data (the room snapshot): 1 record(s), 48 of 744 bytes, "
                          "writer mod API 1 / save writer 1\r\n"),
              std::string::npos)
        << report;
    char line[128];
    snprintf(line, sizeof line, "  %08X test.alpha (test) v1, 16 bytes, live\r\n",
             ref_fnv("test.alpha"));
    EXPECT_NE(report.find(line), std::string::npos) << report;
}

VQ_PROCESS_TEST(Snapshot, WithACompanionAndRefusedDuringASave)
{
    SaveDir d;
    start(d, true);
    ASSERT_EQ(save_game("bu00:BASLUS-00001A"), 0); // the staged link names generation 1 on disk
    Bytes room(7052, 0x77);
    static uint8_t out[16396];
    ASSERT_EQ(vq_mod_snapshot_recovery(room.data(), room.size(), out), 0);
    uint32_t n = vq::ReadU32(out + 4);
    // 96 + 64 + 2048 = 2208: the section's data and 160 bytes that the image adds around it.
    ASSERT_EQ(n, 96u + 64 + 2048);
    const uint8_t *image = out + 8204;
    // Nine bytes take in the terminating zero. The image bears this fixed name, not the name of
    // the card saved above.
    EXPECT_EQ(memcmp(image + 20, "vq-crash", 9), 0);
    const uint8_t *card = out + 12;
    Bytes link = tail_record(card + 7312, ref_fnv("vq_host.extlink"));
    // Of the link's 20 bytes, the words at 4, 8 and 12 hold the companion's generation, length and
    // CRC-32. The length and checksum must describe the image in this output, or the pair could
    // not be matched again.
    ASSERT_EQ(link.size(), 20u);
    EXPECT_EQ(vq::ReadU32(&link[4]), 1u);
    EXPECT_EQ(vq::ReadU32(&link[8]), n);
    EXPECT_EQ(vq::ReadU32(&link[12]), ref_crc32(image, n));
    // The patched tail's header checksum holds.
    EXPECT_EQ(vq_save_peek(card, "vq_host.extlink", nullptr, nullptr, 0, nullptr), 1);
    EXPECT_EQ(vq::ReadU32(out + 8), chain(room, card + 7312, image, n));

    // From here to the abort a save is open, and a snapshot must refuse to run in the middle of
    // it. The two entry points report this differently: -1 from the snapshot, -3 from the crash
    // tail.
    ASSERT_EQ(vq_save_begin_write(), 0);
    EXPECT_EQ(vq_mod_snapshot_recovery(room.data(), room.size(), out), -1);
    EXPECT_EQ(vq_save_try_crash_tail(out + 12), -3);
    vq_save_abort_write(-3);
    char text[4096];
    int len = vq_mod_crash_describe(text, sizeof text, 1);
    EXPECT_NE(
        std::string(text, (size_t)len)
            .find("Not taken: save admission refused; no partial mod tail was published.\r\n"),
        std::string::npos);
}

/* ---- checkpoints ---- */

VQ_PROCESS_TEST(Checkpoint, PlainAndWithACompanionRoundTrip)
{
    // Follows one checkpoint through its whole life: build the card and stage its companion, pack
    // both into one file, drop the staged file, read the checkpoint back and commit it to the live
    // section.
    SaveDir d;
    start(d, true, 2048);
    ASSERT_EQ(vq_checkpoint_build_card(), 0);
    static uint8_t buf[16416];
    size_t length = 0;
    uint32_t staged = 0;
    ASSERT_NE(vq_extension_staged_image(&staged), nullptr);
    EXPECT_EQ(staged, 96u + 64 + 2048);
    ASSERT_EQ(vq_checkpoint_pack(buf, sizeof buf, &length, g_MemCardFileBuffer), 0);
    // The card sits behind a 32-byte header, so the companion starts at 32 + 8192 = 8224 and the
    // file ends at 8224 + 2208 = 10432.
    EXPECT_EQ(length, 8224u + staged);
    // The tag is stored as "VQU1" reversed; the damage test below writes it the other way round
    // and expects a refusal.
    EXPECT_EQ(memcmp(buf + 16, "1UQV", 4), 0);
    EXPECT_EQ(memcmp(buf + 8224, vq_extension_staged_image(nullptr), staged), 0);
    // The checksum lies inside the bytes it covers, so its own four bytes count as zero while it
    // is computed.
    EXPECT_EQ(vq::ReadU32(buf + 20), [&] {
        Bytes zeroed(buf, buf + length);
        memset(&zeroed[20], 0, 4);
        return ref_crc32(zeroed.data(), zeroed.size());
    }());
    // The companion the build staged is not needed once the file is written.
    std::string path = d.path("quicksave_1.vqc");
    ASSERT_EQ(vq_checkpoint_write(path.c_str(), g_MemCardFileBuffer), 0);
    std::string staged_file = d.path(".vq-ext/VEDEZO-04913VQQUICKS.00000001.vqx");
    EXPECT_TRUE(file_exists(staged_file));
    // Cancelling removes the generation 1 file that the build left in .vq-ext. The checkpoint
    // carries its own copy of the companion and must keep its full length.
    vq_mod_save_cancelled();
    EXPECT_FALSE(file_exists(staged_file));
    EXPECT_EQ(read_file(path).size(), length);

    static uint8_t dst[8192];
    ASSERT_EQ(vq_checkpoint_read(path.c_str(), "VEDEZO-04913VQQUICKS", dst), 0);
    EXPECT_EQ(memcmp(dst, g_MemCardFileBuffer, 8192), 0);
    EXPECT_EQ(vq_checkpoint_native_valid(dst), 1);
    // Wiped so that the 0x3C found at the end can only have come out of the checkpoint.
    memset(s_big, 0, sizeof s_big);
    // The commit takes no argument, so the card has to be back in the shared buffer before the
    // call.
    memcpy(g_MemCardFileBuffer, dst, 8192);
    ASSERT_EQ(vq_checkpoint_commit_portable(), 0);
    EXPECT_EQ(s_big[100], 0x3C); // the section came back from the checkpoint's companion
}

struct Damage {
    const char *name;
    size_t at;
    uint8_t value; // XORed in
};

VQ_PROCESS_TEST(Checkpoint, FixturesReadAndDamageRefused)
{
    SaveDir d;
    const std::string fx = fixtures(d);
    start(d, false);
    static uint8_t dst[8192];
    const char *name = "VEDEZO-04913VQQUICKS";
    const std::string plain = fx + "checkpoint_plain.vqc";
    const std::string big = fx + "checkpoint_companion.vqc";
    EXPECT_EQ(read_file(plain).size(), 8224u);
    EXPECT_EQ(read_file(big).size(), 11224u);
    EXPECT_EQ(vq_checkpoint_read(plain.c_str(), name, dst), 0);
    EXPECT_EQ(vq_checkpoint_read(big.c_str(), name, dst), 0);
    // Only the last letter of the name differs: an intact checkpoint is still refused under
    // another name.
    EXPECT_EQ(vq_checkpoint_read(big.c_str(), "VEDEZO-04913VQQUICKT", dst), -1);

    const Bytes good = read_file(big);
    // Offsets count from the start of the file: 32 + 100 is byte 100 of the card, 8224 + 500 is
    // byte 500 of the companion.
    const Damage cases[] = {
        {"card byte", 32 + 100, 0x01},  {"companion byte", 8224 + 500, 0x80},
        {"stored crc", 20, 0x01},       {"reserved word", 24, 0x01},
        {"tag as VQU1", 16, 'V' ^ '1'}, {"version", 4, 0x02},
    };
    for (const Damage &c : cases) {
        // Each case starts from an intact copy, so a refusal is due to that one change alone.
        Bytes bad = good;
        bad[c.at] ^= c.value;
        // The XOR alters just one byte; this case needs all four replaced, so the copy overwrites
        // its result.
        if (c.at == 16) memcpy(&bad[16], "VQU1", 4);
        EXPECT_EQ(vq_checkpoint_unpack(bad.data(), bad.size(), name, dst), -1) << c.name;
    }
    Bytes shorter(good.begin(), good.end() - 1);
    EXPECT_EQ(vq_checkpoint_unpack(shorter.data(), shorter.size(), name, dst), -1);

    // Bare 8192-byte quick saves.
    const std::string legacy = fx + "quicksave_legacy.mcd";
    EXPECT_EQ(vq_checkpoint_read_legacy(legacy.c_str(), dst), 0);
    EXPECT_EQ(vq_checkpoint_native_valid(dst), 1);
    Bytes longer = read_file(legacy);
    longer.push_back(0);
    write_file(d.path("long.mcd"), longer);
    EXPECT_EQ(vq_checkpoint_read_legacy(d.path("long.mcd").c_str(), dst), -1);
    dst[300] ^= 1;
    EXPECT_EQ(vq_checkpoint_native_valid(dst), 0);

    // With both files present the checkpoint wins (1); the bare quick save counts only when there
    // is no checkpoint (2); 0 means the slot is empty.
    EXPECT_EQ(vq_checkpoint_slot_state(plain.c_str(), legacy.c_str()), 1);
    EXPECT_EQ(vq_checkpoint_slot_state(d.path("none.vqc").c_str(), legacy.c_str()), 2);
    EXPECT_EQ(vq_checkpoint_slot_state(d.path("none.vqc").c_str(), d.path("none.mcd").c_str()), 0);
}

VQ_PROCESS_TEST(Checkpoint, WithoutSectionsTheFileIs8224Bytes)
{
    SaveDir d;
    start(d, false);
    ASSERT_EQ(vq_checkpoint_build_card(), 0);
    EXPECT_EQ(vq_extension_staged_image(nullptr), nullptr);
    static uint8_t buf[16416];
    size_t length = 0;
    // One byte less than the 8224 needed: packing fails instead of cutting the file short.
    ASSERT_EQ(vq_checkpoint_pack(buf, 8223, &length, g_MemCardFileBuffer), -1);
    ASSERT_EQ(vq_checkpoint_pack(buf, sizeof buf, &length, g_MemCardFileBuffer), 0);
    EXPECT_EQ(length, 8224u);
    EXPECT_EQ(vq_save_peek(g_MemCardFileBuffer, "vq_host.extlink", nullptr, nullptr, 0, nullptr),
              0);
}

VQ_PROCESS_TEST(Checkpoint, AFailedWriteKeepsThePreviousCheckpoint)
{
    SaveDir d;
    start(d, false);
    ASSERT_EQ(vq_checkpoint_build_card(), 0);
    const std::string path = d.path("quicksave_2.vqc");
    ASSERT_EQ(vq_checkpoint_write(path.c_str(), g_MemCardFileBuffer), 0);
    const Bytes previous = read_file(path);
    g_MemCardFileBuffer[300] ^= 0xFF; // the next checkpoint differs
    // Each step of the file replacement is made to fail in turn. Whichever one fails, the old
    // checkpoint must still be there byte for byte and the temporary file, named after the process
    // id, must be gone.
    for (const vqtest::ReplaceStep &s : vqtest::kReplaceSteps) {
        lumo_replace_fail_at(s.step);
        EXPECT_EQ(vq_checkpoint_write(path.c_str(), g_MemCardFileBuffer), -1) << s.name;
        EXPECT_EQ(read_file(path), previous) << s.name;
        EXPECT_FALSE(file_exists(path + ".tmp." + std::to_string(getpid()))) << s.name;
    }
    // Step 0 turns the forced failure off. The write that now succeeds shows that the earlier
    // refusals came from the forced failures and not from the changed card.
    lumo_replace_fail_at(0);
    ASSERT_EQ(vq_checkpoint_write(path.c_str(), g_MemCardFileBuffer), 0);
    EXPECT_NE(read_file(path), previous);
}
