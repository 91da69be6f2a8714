// The playstyle store through real saves: a settings playstyle survives a
// save and load; a save whose policy section cannot be read stays on
// Enhanced, refuses changes, and writes the section back unchanged.
#include <string.h>

#include <string>

#include <vq/mod_save_format.h>

#include "mods/builtin/economy/economy_policy.h"
#include "support/mods_fixture.h"

namespace
{

namespace ms = vq::modsave;

// Offset of a section's data in a companion file, or 0.
size_t section_at(const Bytes &comp, const char *name)
{
    const size_t count = ms::ReadU16(comp.data() + ms::kExCountAt);
    for (size_t i = 0; i < count; i++) {
        const uint8_t *e = comp.data() + ms::kExHeaderSize + ms::kExEntrySize * i;
        if (strcmp(reinterpret_cast<const char *>(e), name) == 0)
            return ms::ReadU32(e + ms::kExEntryOffsetAt);
    }
    return 0;
}

// Changes one byte of a section of a saved game's companion and seals the
// companion, the card's link record, the tail and the card again, as a
// writer with other data would have: only the section's own rules can
// refuse it.
void rewrite_section_byte(const std::string &card_path, const char *name, size_t at, uint8_t value)
{
    const std::string comp_path = ModsTest::companion_path(card_path);
    Bytes comp = read_file(comp_path);
    const size_t off = section_at(comp, name);
    ASSERT_NE(off, 0u);
    comp[off + at] = value;
    const size_t count = ms::ReadU16(comp.data() + ms::kExCountAt);
    for (size_t i = 0; i < count; i++) {
        uint8_t *e = comp.data() + ms::kExHeaderSize + ms::kExEntrySize * i;
        ms::WriteU32(e + ms::kExEntryCrcAt,
                     ms::Crc32(comp.data() + ms::ReadU32(e + ms::kExEntryOffsetAt),
                               ms::ReadU32(e + ms::kExEntrySizeAt)));
    }
    ms::WriteU32(comp.data() + ms::kExCrcAt,
                 ms::Crc32Skipping(comp.data(), comp.size(), ms::kExCrcAt));
    write_file(comp_path, comp);

    Bytes card = read_file(card_path);
    uint8_t c[ms::kContainerSize];
    ms::TailToContainer(card.data() + ms::kCardTail, c);
    const size_t used = ms::ReadU16(c + ms::kTailUsedAt);
    for (size_t p = ms::kTailHeaderSize; p + ms::kRecordHeaderSize <= used;) {
        const size_t n = ms::ReadU16(c + p + ms::kRecordLengthAt);
        if (ms::ReadU32(c + p) == ms::Fnv1a32(ms::kLinkRecordName)) {
            ms::WriteU32(c + p + ms::kRecordHeaderSize + ms::kLinkCrcAt,
                         ms::Crc32(comp.data(), comp.size()));
            ms::WriteU32(c + p + ms::kRecordCrcAt,
                         ms::RecordCrc(c + p, c + p + ms::kRecordHeaderSize, n));
        }
        p += ms::kRecordHeaderSize + n;
    }
    ms::WriteU32(c + ms::kTailHeaderCrcAt, ms::Crc32Skipping(c, used, ms::kTailHeaderCrcAt));
    uint8_t window[ms::kWindowSize];
    memcpy(window, card.data() + ms::kCardTail + ms::kWindowOffset, sizeof window);
    ms::ContainerToTail(c, window, card.data() + ms::kCardTail);
    ms::WriteU32(card.data() + ms::kCardChecksum, ms::CardChecksum(card.data()));
    write_file(card_path, card);
}

class EconomyStore : public ModsTest
{
};

TEST_F(EconomyStore, APlaystyleTravelsWithTheSave)
{
    VqEconomyPolicy steady;
    ASSERT_EQ(vq_econ_builtin(3, 125, &steady), 0);
    ASSERT_EQ(vq_econ_store_apply(&steady), 0);
    const VqEconomyState applied = *vq_econ_store_state();
    EXPECT_EQ(applied.progress.next_event, 1u);
    EXPECT_NE(applied.progress.payment_word, 0u);
    ASSERT_EQ(save_game("bu00:BASLUS-STEADY"), 0);
    new_game();
    EXPECT_EQ(vq_econ_store_active(), nullptr);
    ASSERT_EQ(load_game("bu00:BASLUS-STEADY"), 0);
    ASSERT_NE(vq_econ_store_active(), nullptr);
    EXPECT_EQ(memcmp(vq_econ_store_state(), &applied, sizeof applied), 0);
    EXPECT_EQ(vq_econ_store_status(), 0);
    // The pages take their draft from the store after it has read the save.
    EXPECT_EQ(row_text("VI Zevovudadiri/Economy/Choose playstyle"), "Steady Income");
}

TEST_F(EconomyStore, AnUnreadableSectionIsKeptAndRefusesChanges)
{
    VqEconomyPolicy steady, light;
    ASSERT_EQ(vq_econ_builtin(3, 100, &steady), 0);
    ASSERT_EQ(vq_econ_builtin(2, 100, &light), 0);
    ASSERT_EQ(vq_econ_store_apply(&steady), 0);
    ASSERT_EQ(save_game("bu00:BASLUS-DAMAGED"), 0);
    // The in-use marker 2: a section no writer makes.
    rewrite_section_byte(card_path("BASLUS-DAMAGED"), ms::kPolicySectionName, ms::kPolicyInUseAt,
                         2);
    const Bytes kept = read_file(companion_path(card_path("BASLUS-DAMAGED")));
    const size_t at = section_at(kept, ms::kPolicySectionName);
    const Bytes section(kept.begin() + long(at), kept.begin() + long(at + ms::kPolicySectionSize));

    new_game();
    ASSERT_EQ(load_game("bu00:BASLUS-DAMAGED"), 0);
    EXPECT_EQ(vq_econ_store_status(), 1);
    EXPECT_EQ(vq_econ_store_active(), nullptr);
    EXPECT_EQ(row_text("VI Zevovudadiri/Economy/Current playstyle"), "Enhanced (damaged)");
    EXPECT_NE(log().find("vq_economy: save: policy section refused (The saved Economy settings are "
                         "damaged.); staying on Enhanced, section kept"),
              std::string::npos);
    EXPECT_NE(log().find("host: toast: This save's Economy settings can't be read. Using Enhanced; "
                         "they're kept unchanged."),
              std::string::npos);
    EXPECT_EQ(vq_econ_store_apply(&light), 15);

    // Saved again, the section holds the same bytes.
    ASSERT_EQ(save_game("bu00:BASLUS-RESAVED"), 0);
    const Bytes again = read_file(companion_path(card_path("BASLUS-RESAVED")));
    const size_t at2 = section_at(again, ms::kPolicySectionName);
    ASSERT_NE(at2, 0u);
    EXPECT_EQ(Bytes(again.begin() + long(at2), again.begin() + long(at2 + ms::kPolicySectionSize)),
              section);
}

} // namespace
