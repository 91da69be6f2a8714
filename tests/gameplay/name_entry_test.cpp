// Name entry: letters appended within the field's limits, default names cut
// to the field, the dialogue's copy of the player's name, the new-game state.
#include <gtest/gtest.h>

#include <string>

#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/name_entry.h"
#include "game/render/dialogue.h"
#include "call_log.h"
#include "support/player_state.h"
#include "support/resident_pack.h"

namespace
{

// Checks the bytes that name editing leaves before the 0xFF terminator, with limits counted in
// letters and in bytes. The editing tests load a resident pack holding the default names, then
// call Save_SelectMetadataWindow with null for the player's name or with a record for an item's
// name. The append, delete and load calls then act on that selection, so selecting comes first.
// The last two tests cover the dialogue's copy of a name and the state Save_InitMetadataState
// builds.
const std::string kPair = "\xFB\x01"; // one two-byte letter

// The edited name up to (not including) its terminator.
std::string Name(const uint8_t *name)
{
    std::string s;
    // The bound of 16 is the spacing of the two item-name fields (4804 and 4820), so a lost
    // terminator cannot make the loop run on.
    for (int i = 0; i < 16 && name[i] != 0xFF; ++i)
        s += char(name[i]);
    return s;
}

// Does no bounds check: the text must leave one byte of the field for the terminator, as the
// longest 15-byte case does.
void SetName(uint8_t *field, const std::string &text)
{
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = 0xFF;
}

std::string Repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

bool LoadNames(const std::string &player_default, const std::string &item_default)
{
    vqtest::ResidentPackContents contents;
    contents.menu_texts.assign(31, "\x01");
    // Entry 30 is the player's default name; the other 30 are one-byte fillers that put it at that
    // index.
    contents.menu_texts[30] = player_default;
    contents.item_names = {item_default};
    return vqtest::LoadResidentPack(contents);
}

TEST(NameEntry, AppendingLetters)
{
    ASSERT_TRUE(LoadNames("\x0E\x1D\x18", "W"));
    vqtest::Player player;
    uint8_t armor[32] = {};
    armor[4] = 1;
    // The records in this test and in the default-name test differ only in byte 6: 9 here leads to
    // the second item-name field.
    armor[6] = 9;
    // A player's name holds 8 letters and 12 bytes. When full, the last letter gives way: six
    // pairs (12 bytes) lose one pair and gain "A", 11 bytes. With "A", five pairs and "B",
    // removing "B" leaves 11, and a new pair would need 13, so the name stays as it was.
    struct Case {
        const char *name;
        bool item;
        std::string before, letter, after;
    } cases[] = {
        {"one more letter", false, "EZU", "A", "EZUA"},
        {"the 9th letter replaces the 8th", false, "ABCDEFGH", "I", "ABCDEFGI"},
        {"a one-byte letter after six pairs", false, Repeat(kPair, 6), "A", Repeat(kPair, 5) + "A"},
        {"a pair replaces a pair at 12 bytes", false, "AB" + Repeat(kPair, 5), "\xFB\x02",
         "AB" + Repeat(kPair, 4) + "\xFB\x02"},
        {"no room even after removing", false, "A" + Repeat(kPair, 5) + "B", "\xFB\x02",
         "A" + Repeat(kPair, 5) + "B"},
        {"item names hold 15 bytes", true, Repeat(kPair, 7) + "A", "B", Repeat(kPair, 7) + "B"},
        {"item name, one more", true, Repeat(kPair, 6), "A", Repeat(kPair, 6) + "A"},
    };
    for (const Case &c : cases) {
        Save_SelectMetadataWindow(c.item ? armor : nullptr);
        SetName(Save_GetMetadataCursor(), c.before);
        Save_AppendMetadataLetter(reinterpret_cast<const uint8_t *>(c.letter.data()),
                                  int(c.letter.size()));
        EXPECT_EQ(Name(Save_GetMetadataCursor()), c.after) << c.name;
    }
    // The last case is an item, so the armor record is still selected here.
    EXPECT_EQ(Save_GetMetadataCursor(), vqtest::RuntimeAt(vq::save::kRuntimeState + 4820))
        << "armor uses the second item name";
}

TEST(NameEntry, DeletingLetters)
{
    ASSERT_TRUE(LoadNames("E", "W"));
    vqtest::Player player;
    Save_SelectMetadataWindow(nullptr);
    SetName(Save_GetMetadataCursor(), "A" + kPair);
    // Letters are counted, not bytes: "A" and a pair are 3 bytes but 2 letters, so 8 - 2 = 6.
    EXPECT_EQ(Save_GetMetadataRemainingChars(), 6);
    EXPECT_EQ(Save_DeleteMetadataChar(), 1);
    EXPECT_EQ(Name(Save_GetMetadataCursor()), "A") << "a pair goes as a whole";
    EXPECT_EQ(Save_DeleteMetadataChar(), 1);
    EXPECT_EQ(Save_DeleteMetadataChar(), 0) << "empty";
    EXPECT_EQ(Name(Save_GetMetadataCursor()), "");
    EXPECT_EQ(Save_GetMetadataRemainingChars(), 8);
}

TEST(NameEntry, DefaultNamesAreCutToTheField)
{
    // The cut falls between letters and ends the copy. Seven pairs are 14 bytes and the eighth
    // would reach 16, past 15; the "A" after it is not taken either, though one byte would still
    // fit.
    struct Case {
        const char *name;
        bool item;
        std::string text, expected;
    } cases[] = {
        {"player: fits", false, "\x0E\x1D\x18", "\x0E\x1D\x18"},
        {"player: 13 bytes", false, "ABCDEFGHIJKLM", "ABCDEFGHIJKL"},
        {"player: a pair across byte 12", false, "ABCDEFGHIJK" + kPair, "ABCDEFGHIJK"},
        {"item: 17 bytes", true, Repeat(kPair, 8) + "A", Repeat(kPair, 7)},
        {"item: 15 bytes fit", true, "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(LoadNames(c.text, c.text)) << c.name;
        vqtest::Player player;
        uint8_t record[32] = {};
        record[4] = 1; // item-name text 0
        record[6] = 1;
        uint8_t *field = vqtest::RuntimeAt(vq::save::kRuntimeState + 4804);
        // Fills both 16-byte fields, so a write past the first one shows up at field[16].
        std::memset(field, 0x33, 32); // the second name follows the first
        Save_SelectMetadataWindow(c.item ? record : nullptr);
        Save_LoadMetadataWindowText();
        EXPECT_EQ(Name(Save_GetMetadataCursor()), c.expected) << c.name;
        EXPECT_EQ(field[16], 0x33) << c.name << ": the next field is kept";
        if (!c.item) {
            Save_InitMetadataState();
            EXPECT_EQ(Name(Save_GetActiveMetadataBuffer()), c.expected) << c.name;
            // Name() also stops after 16 bytes without a terminator, so the terminator is checked
            // on its own.
            EXPECT_EQ(Save_GetActiveMetadataBuffer()[c.expected.size()], 0xFF) << c.name;
            EXPECT_EQ(*vqtest::RuntimeAt(vq::save::kMenuLayout), 0)
                << c.name << ": nothing past the name";
        }
    }
}

TEST(NameEntry, DialogueNameCopy)
{
    // The byte at TEXTBOX_NAME_BYTES holds the copied length. After 15 letters a pair would need
    // bytes 16 and 17, so the length stays 15. A lone 0xFB before the terminator is copied as it
    // is, giving 3.
    struct Case {
        const char *name;
        std::string text, copied;
    } cases[] = {
        {"short", "\x0E\x1D\x18", "\x0E\x1D\x18"},
        {"16 of 17 bytes", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP"},
        {"a pair past byte 16 ends the copy", "ABCDEFGHIJKLMNO" + kPair, "ABCDEFGHIJKLMNO"},
        {"a pair inside", "A" + kPair + "B", "A" + kPair + "B"},
        {"a prefix before the end", "AB\xFB", "AB\xFB"},
    };
    for (const Case &c : cases) {
        std::string text = c.text + "\xFF";
        Menu_CopyPromptCodes(reinterpret_cast<const uint8_t *>(text.data()));
        EXPECT_EQ(g_TextboxNameGlyphs[TEXTBOX_NAME_BYTES], c.copied.size()) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(g_TextboxNameGlyphs), c.copied.size()),
                  c.copied)
            << c.name;
    }
}

TEST(NameEntry, NewGameState)
{
    ASSERT_TRUE(LoadNames("\x0E\x1D\x18", "W"));
    vqtest::Player player;
    // A nonzero fill, so the zero expected below must really have been written.
    std::memset(g_SaveRuntimeState, 0x77, sizeof g_SaveRuntimeState);
    CallLog_Take();
    Save_InitMetadataState();
    EXPECT_EQ(Name(Save_GetActiveMetadataBuffer()), "\x0E\x1D\x18");
    EXPECT_EQ(g_TextboxNameGlyphs[TEXTBOX_NAME_BYTES], 3);
    EXPECT_EQ(vq::ReadU16(vqtest::RuntimeAt(vq::save::kVault)), 515);
    EXPECT_EQ(vq::ReadU32(vqtest::RuntimeAt(vq::save::kMenuTint)), 0x404040u);
    EXPECT_EQ(*vqtest::RuntimeAt(vq::save::kDrawBaseY), 8);
    // A terminator in the first byte makes each item name start out empty.
    EXPECT_EQ(*vqtest::RuntimeAt(vq::save::kRuntimeState + 4804), 0xFF);
    EXPECT_EQ(*vqtest::RuntimeAt(vq::save::kRuntimeState + 4820), 0xFF);
    EXPECT_EQ(*vqtest::RuntimeAt(vq::save::kTotalExp), 0) << "the rest is cleared";
    EXPECT_EQ(Menu_GetItemContextFlag(), 61u) << "the new-game inventory ran";
}

} // namespace
