// The card save: the image built from a fixed game state (title, icon,
// runtime state, scene block, CRC), the story day, the load round trip and
// the refusals that leave the game untouched.
#include <cstdio>
#include <sys/stat.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vq/bytes_le.h>

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/game_timers.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/notifications.h"
#include "game/gameplay/saves/save.h"
#include "game/gameplay/saves/save_dialogs.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "support/menu_support.h"
#include "support/player_state.h"
#include "support/resident_pack.h"
#include "mod_host_aside.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "temp_dir.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// The last letter of the name gives the number in the title: A is 01, B is 02 and O is 15. The
// part before the colon names the card.
const char *kCardA = "bu00:VEDEZO-049130000000A";
// 100:05:09 is 360309 seconds. Hours above 99 are chosen on purpose: the title has room for two
// digits and shows 00, while the header keeps the full count.
constexpr uint32_t kPlaySeconds = 100 * 3600 + 5 * 60 + 9;

// Gives the two-byte Shift-JIS form of capital letters, where A is 0x82 0x60 and N is 0x82 0x6D.
// Other characters, such as digits or spaces, would come out wrong.
std::string FullWidth(const std::string &ascii)
{
    std::string out;
    for (char c : ascii) {
        out += char(0x82);
        out += char(0x60 + (c - 'A'));
    }
    return out;
}

Bytes Hex(std::initializer_list<int> bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

// CRC-16/GENIBUS, written here apart from the game's.
uint16_t Genibus(const uint8_t *card)
{
    // The sum starts at 0xFFFF, takes the highest bit first with polynomial 0x1021 and is inverted
    // at the end.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < 8192; ++i) {
        // The four bytes of the CRC word count as zero, so the result is the same before and after
        // the word is stored in the image.
        crc ^= uint16_t((i >= 0x1C8C && i < 0x1C90 ? 0 : card[i]) << 8);
        for (int b = 0; b < 8; ++b)
            crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return uint16_t(crc ^ 0xFFFF);
}

// Everything a load may change, as bytes.
Bytes GameSnapshot()
{
    Bytes out;
    // Each object is copied as raw bytes, so two snapshots can be compared whole, with pointers
    // compared as addresses.
    auto add = [&out](const void *p, size_t n) {
        const auto *b = static_cast<const uint8_t *>(p);
        out.insert(out.end(), b, b + n);
    };
    add(g_SaveRuntimeState, sizeof g_SaveRuntimeState);
    add(g_ScriptVariableBank, sizeof g_ScriptVariableBank);
    add(&g_SceneDispatchToken, 4);
    add(&g_GameState, sizeof g_GameState);
    add(&g_GameStateBlock, 4);
    add(&g_FieldMoveLock, 4);
    add(&g_EzuBattleState, sizeof g_EzuBattleState);
    add(&g_SavedBattleStateTail, sizeof g_SavedBattleStateTail);
    add(&g_BattleEquipStateBlock, sizeof g_BattleEquipStateBlock);
    add(&g_GeomScroll, sizeof g_GeomScroll);
    add(&g_GameTimers, sizeof g_GameTimers);
    add(g_InventoryItemWorkspace, sizeof g_InventoryItemWorkspace);
    return out;
}

// Gives null when no such window is open, which the tests use to tell whether a notification
// appeared.
MenuWidgetNode *Window(int id)
{
    return static_cast<MenuWidgetNode *>(
        MenuWidget_FindByModeAndSelectedBase(MENU_WIDGET_WINDOW, id));
}

// A load is admitted by the mod host, so it must have started (without
// mods). It starts once per process and is set aside after each test.
void StartModHost()
{
    vqtest::SetModHostAsideAfterEachTest();
    static bool started = false;
    // Later tests only start the host again; the folder, the empty mod list and the binding from
    // the first call are kept. A failed ASSERT here leaves just this helper, and the calling test
    // runs on.
    if (started) {
        ASSERT_EQ(vq_host_init(nullptr), 0);
        return;
    }
    started = true;
    // These are static so that the path and the list whose addresses go to the host live until the
    // process ends.
    static const std::string home = vqtest::NewTempDir("vq-save-host");
    static const std::string prefs = home + "/vantor-qel.toml";
    static const VqModDescriptor *const none[] = {nullptr};
    vq_host_set_mods(none);
    Save_BindModHost();
    const VqHostConfig config = {0, prefs.c_str()};
    ASSERT_EQ(vq_host_init(&config), 0);
}

class SaveFile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // What the fixed state, the builds and the loads write, put back after
        // each test (a foreign block left behind refuses every later save).
        Keep(g_EzuBattleState), Keep(g_GameState), Keep(g_GameStateBlock);
        Keep(g_FieldMoveLock), Keep(g_SceneDispatchToken), Keep(g_GeomScroll);
        Keep(g_GameTimers), Keep(g_ScriptVariableBank), Keep(g_SavedBattleStateTail);
        Keep(g_BattleEquipStateBlock), Keep(g_SaveRuntimeState);
        LoadPack(FullWidth("NORTH"));
    }
    // The title style flag is not among the kept globals, so it is cleared by hand. The kept bytes
    // are then copied back over whatever the test left.
    void TearDown() override
    {
        menutest::ResetMenus();
        g_SaveTitleStyleFlag = 0;
        for (const Kept &k : kept_)
            std::memcpy(k.at, k.bytes.data(), k.bytes.size());
    }

    struct Kept {
        void *at;
        Bytes bytes;
    };
    std::vector<Kept> kept_;
    // Taking the global by reference keeps an array's type, so sizeof covers the whole array and
    // not a pointer. The bytes are copied back raw, which suits plain data only.
    template <typename T> void Keep(T &global)
    {
        const auto *at = reinterpret_cast<const uint8_t *>(&global);
        kept_.push_back({&global, Bytes(at, at + sizeof global)});
    }

    // Menu text n is the single byte n; room 431 has location code 1.
    static void LoadPack(const std::string &north)
    {
        vqtest::ResidentPackContents pack;
        // The text at index n is the byte n + 1, which keeps index 0 from being a zero byte that
        // ends the string. A dialog line that starts with 85 is therefore the text at index 84.
        for (int n = 0; n < 100; ++n)
            pack.menu_texts.push_back(std::string(1, char(n + 1)));
        // The 192 icon bytes all differ, so a copy taken from a wrong offset shows up.
        for (int i = 0; i < 192; ++i)
            pack.save_icon.push_back(uint8_t(i ^ 0x5A));
        // Rooms other than 431 get code 0 and so the name "x", which would stand out in a title.
        pack.location_codes.assign(451, 0);
        pack.location_codes[431] = 1;
        pack.locations.assign(16, "x");
        pack.locations[1] = north;
        // Entry 15 is the name a clear-data title shows in place of the room's own.
        pack.locations[15] = FullWidth("FAR");
        ASSERT_TRUE(vqtest::LoadResidentPack(pack));
        menutest::ResetMenus();
        for (int id : {40, 61}) {
            menutest::SetWindow(id, {0, 0, 120, 48});
            menutest::SetGrid(id, {72, 28, 1, 1, 1, 40, 14, 0});
        }
    }

    // The fixed game state of the golden image.
    void FixedState()
    {
        const uint8_t name[] = {0x14, 0x29, 0x24, 0xFF}; // "EZU"
        std::memcpy(vqtest::RuntimeAt(0x100), name, sizeof name);
        std::memcpy(vqtest::RuntimeAt(0x110), name, sizeof name);
        *vqtest::RuntimeAt(0x12A) = 7; // level
        // The 59 extra ticks are less than a second. The header stores whole seconds, so a load
        // brings back kPlaySeconds * 60 without them.
        g_GameTimers.timer[2].current = int32_t(kPlaySeconds * 60 + 59);
        g_GameTimers.timer[0].current = 1000 * 60 + 30;
        // Each entry has its own value and a set top byte, so a swapped or shortened word is
        // noticed.
        for (uint32_t i = 0; i < 512; ++i)
            g_ScriptVariableBank[i] = 0x01000000u + 3 * i;
        // Entry 74 is the story stage, and 127 is the last stage of day 1.
        g_ScriptVariableBank[74] = 127;
        g_SceneDispatchToken = TOKEN_NEW_GAME;
        // With every bit set in both words, the bits that a load drops can be seen afterwards.
        g_FieldMoveLock = 0xFFFFFFFFu;
        g_GameStateBlock = 0xFFFFFFFFu;
        auto *gs = reinterpret_cast<uint8_t *>(&g_GameState);
        for (int i = 4; i <= 14; ++i)
            gs[i] = uint8_t(0x40 + i);
        g_GeomScroll.fade_mode = 0x42;
        auto *record = reinterpret_cast<uint8_t *>(&g_EzuBattleState);
        // The pattern 5 * i + 1, cut to a byte, changes at each step, so the gap that the save
        // leaves in this record can be checked byte by byte.
        for (int i = 0; i < 224; ++i)
            record[i] = uint8_t(5 * i + 1);
        // The block references must be null or point to the game's own blocks; with any other
        // address Save_BuildCardFile() returns -1.
        g_EzuBattleState.weapon_block = nullptr; // no weapon equipped
        g_EzuBattleState.armour_block = &g_BattleEquipStateBlock;
        auto *weapon = reinterpret_cast<uint8_t *>(&g_SavedBattleStateTail);
        // These 24 bytes are filled although no weapon is equipped, because the image stores them
        // in either case.
        for (int i = 0; i < 24; ++i)
            weapon[i] = uint8_t(0xA0 + i);
        auto *armor = reinterpret_cast<uint8_t *>(&g_BattleEquipStateBlock);
        for (int i = 0; i < 8; ++i)
            armor[i] = uint8_t(0xC0 + i);
    }

    static Bytes Card() { return Bytes(g_MemCardFileBuffer, g_MemCardFileBuffer + 8192); }

    // Puts the image and its name where the load expects a card file that has been read, then runs
    // the load. The image must hold at least 8192 bytes, since that many are copied.
    static void LoadCard(const Bytes &card, const char *name = kCardA)
    {
        StartModHost();
        std::memcpy(g_MemCardFileBuffer, card.data(), 8192);
        std::snprintf(g_MemCardFilePath, sizeof g_MemCardFilePath, "%s", name);
        Save_LoadCardFileIntoRuntime();
    }

    // As a member it is built before SetUp() and destroyed after TearDown(), so the bytes are kept
    // and put back while it exists.
    vqtest::Player player_;
};

TEST_F(SaveFile, GoldenImageFromAFixedState)
{
    FixedState();
    Save_BuildHeader();
    // Copied after Save_BuildHeader(), which writes the header values into this state. The 4836
    // bytes are the card's range 0x100 to 0x13E4.
    const Bytes state(g_SaveRuntimeState, g_SaveRuntimeState + 4836);
    // Cleared first, so the 8192 checked below must come from the build.
    D_800A5D50 = 0;
    ASSERT_EQ(Save_BuildCardFile(kCardA), 0);
    const Bytes card = Card();
    EXPECT_EQ(D_800A5D50, 8192);

    // A PlayStation card file starts with the letters SC, followed here by the icon flag 0x11 and
    // a size of one 8192-byte block.
    EXPECT_EQ(Bytes(card.begin(), card.begin() + 4), Hex({0x53, 0x43, 0x11, 0x01}));
    // In Shift-JIS full-width characters this reads VQ-01/00:05:09/DAY1 NORTH. The hours are 00
    // because 100 is cut to two digits.
    Bytes title =
        Cat({Hex({0x82, 0x75, 0x82, 0x70, 0x81, 0x7C}), Hex({0x82, 0x4F, 0x82, 0x50}),
             Hex({0x81, 0x5E}), Hex({0x82, 0x4F, 0x82, 0x4F}), Hex({0x81, 0x46}),
             Hex({0x82, 0x4F, 0x82, 0x54}), Hex({0x81, 0x46}), Hex({0x82, 0x4F, 0x82, 0x58}),
             Hex({0x81, 0x5E}), Hex({0x82, 0x63, 0x82, 0x60, 0x82, 0x78}), Hex({0x82, 0x50}),
             Hex({0x81, 0x40}), Text(FullWidth("NORTH"))});
    // The text takes 50 bytes, 40 up to the room name and 10 for NORTH; the other 14 of the field
    // must be zero.
    title.resize(64);
    EXPECT_EQ(Bytes(card.begin() + 4, card.begin() + 68), title);
    EXPECT_EQ(Bytes(card.begin() + 0x44, card.begin() + 0x60), Bytes(28, 0));
    // The palette is taken from offset 20 of the pack's icon and the pixels from offset 64, whose
    // 128 bytes end exactly at the icon's last byte, 191.
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(card[0x60 + i], uint8_t((20 + i) ^ 0x5A)) << "palette " << i;
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(card[0x80 + i], uint8_t((64 + i) ^ 0x5A)) << "pixel " << i;

    // Runtime state: the header values, then the image as it was built.
    EXPECT_EQ(vq::ReadU32(&card[0x108]), kPlaySeconds);
    // Timer 0 holds 60030 ticks, which gives 1000 whole seconds.
    EXPECT_EQ(vq::ReadU32(&card[0x10C]), 1000u);
    EXPECT_EQ(card[0x11E], 0);
    EXPECT_EQ(vq::ReadU16(&card[0x15C]), 1);   // story day
    EXPECT_EQ(vq::ReadU16(&card[0x15E]), 431); // room
    EXPECT_EQ(Bytes(card.begin() + 0x100, card.begin() + 0x13E4), state);

    // Scene block.
    for (uint32_t i = 0; i < 512; ++i)
        ASSERT_EQ(vq::ReadU32(&card[0x13E4 + 4 * i]), g_ScriptVariableBank[i]) << i;
    // This word and the one at 0x1BEC are stored with all their bits; the transient ones are
    // dropped when the save is loaded, not when it is written.
    EXPECT_EQ(vq::ReadU32(&card[0x1BE4]), 0xFFFFFFFFu);
    EXPECT_EQ(vq::ReadU32(&card[0x1BE8]), 0xA80830C8u);
    EXPECT_EQ(vq::ReadU32(&card[0x1BEC]), 0xFFFFFFFFu);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(card[0x1BF0 + i], 0x44 + i) << "game-state byte " << 4 + i;
    EXPECT_EQ(card[0x1BFB], 0x42);
    // Record bytes 28 to 31 are left out of the image, so image byte 28 comes from record byte 32
    // and is 5 * 32 + 1 = 161. The 104 bytes end with record byte 107.
    for (int i = 0; i < 104; ++i) {
        const int from = i < 28 ? i : i + 4;
        ASSERT_EQ(card[0x1BFC + i], uint8_t(5 * from + 1)) << "combat image " << i;
    }
    // A zero word stands for no weapon block.
    EXPECT_EQ(vq::ReadU32(&card[0x1C64]), 0u);
    // The armor reference is stored as this fixed word, not as the block's address in the running
    // process. The load turns it back into a pointer to g_BattleEquipStateBlock.
    EXPECT_EQ(vq::ReadU32(&card[0x1C68]), 0x8009D1B0u);
    // First and last of the 24 weapon bytes, then of the 8 armor bytes, which end right before the
    // CRC word at 0x1C8C.
    EXPECT_EQ(card[0x1C6C], 0xA0);
    EXPECT_EQ(card[0x1C83], 0xA0 + 23);
    EXPECT_EQ(card[0x1C84], 0xC0);
    EXPECT_EQ(card[0x1C8B], 0xC7);

    // CRC word and the empty tail.
    EXPECT_EQ(vq::ReadU32(&card[0x1C8C]), Genibus(card.data()));
    EXPECT_EQ(Bytes(card.begin() + 0x1C90, card.end()), Bytes(880, 0));

    // The editor's independent builder accepts the checksum.
    vqtest::TempDir dir("vq-save");
    const std::string file = dir.file("VEDEZO-049130000000A");
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(card.data(), 1, card.size(), f), card.size());
    // Closed before the script runs, so that the buffered bytes are in the file when it is read.
    std::fclose(f);
    const std::string check =
        "python3 '" VQ_SOURCE_DIR "/tools/save_fixture.py' check '" + file + "' > /dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST_F(SaveFile, TitleForms)
{
    // 40 letters take 80 bytes, more than the whole 64-byte title field.
    const std::string long_name = FullWidth(std::string(40, 'Q'));
    const Bytes time =
        Cat({Hex({0x82, 0x4F, 0x82, 0x4F}), Hex({0x81, 0x46}), Hex({0x82, 0x4F, 0x82, 0x54}),
             Hex({0x81, 0x46}), Hex({0x82, 0x4F, 0x82, 0x58}), Hex({0x81, 0x5E})});
    const Bytes vq = Hex({0x82, 0x75, 0x82, 0x70, 0x81, 0x7C});
    const Bytes day = Hex({0x82, 0x63, 0x82, 0x60, 0x82, 0x78});
    struct Case {
        const char *name;
        const char *card;
        int clear;
        uint32_t stage;
        std::string north;
        Bytes title;
    } cases[] = {
        {"clear data: digit 1, no day", "bu00:VEDEZO-049130000001O", 1, 500, FullWidth("NORTH"),
         Cat({vq, Hex({0x82, 0x50, 0x82, 0x54, 0x81, 0x5E}), time, Text(FullWidth("FAR"))})},
        {"day 6 on slot B", "bu10:VEDEZO-049130000000B", 0, 723, FullWidth("NORTH"),
         Cat({vq, Hex({0x82, 0x4F, 0x82, 0x51, 0x81, 0x5E}), time, day,
              Hex({0x82, 0x55, 0x81, 0x40}), Text(FullWidth("NORTH"))})},
        {"cut at 64 bytes", kCardA, 0, 1, long_name,
         Cat({vq, Hex({0x82, 0x4F, 0x82, 0x50, 0x81, 0x5E}), time, day,
              Hex({0x82, 0x50, 0x81, 0x40}), Text(long_name)})},
    };
    // Not const, because each expected title is brought to 64 bytes below.
    for (Case &c : cases) {
        // The pack is loaded again for each case because the room name is part of it.
        LoadPack(c.north);
        FixedState();
        // Must follow FixedState(), which writes 127 to the same entry.
        g_ScriptVariableBank[74] = c.stage;
        Save_SetTitleStyleFlag(c.clear);
        Save_BuildHeader();
        ASSERT_EQ(Save_BuildCardFile(c.card), 0) << c.name;
        // Pads the short titles with zeros and cuts the long one. 40 bytes before the name leave
        // 24, so 12 of the 40 letters remain.
        c.title.resize(64);
        EXPECT_EQ(Bytes(g_MemCardFileBuffer + 4, g_MemCardFileBuffer + 68), c.title) << c.name;
        // The cut title fills its field without a closing zero, so the byte after it must still be
        // 0 and not the rest of the name.
        EXPECT_EQ(g_MemCardFileBuffer[0x44], 0) << c.name;
    }
}

TEST_F(SaveFile, StoryDayOfAStage)
{
    // The cases stand on both sides of each change of day: 128, 312, 432, 536 and 723 are the
    // first stages of days 2 to 6. The lowest int must give day 1, which an unsigned comparison
    // would turn into day 6.
    const struct {
        int stage, day;
    } cases[] = {
        {-1, 1},  {0, 1},   {127, 1}, {128, 2}, {311, 2}, {312, 3},  {431, 3},
        {432, 4}, {535, 4}, {536, 5}, {722, 5}, {723, 6}, {9999, 6}, {int(0x80000000u), 1}};
    for (const auto &c : cases)
        EXPECT_EQ(Save_ClassifyPlaytime(c.stage), c.day) << "stage " << c.stage;
}

TEST_F(SaveFile, LoadRestoresTheGameAndDropsTransientBits)
{
    FixedState();
    Save_BuildHeader();
    ASSERT_EQ(Save_BuildCardFile(kCardA), 0);
    const Bytes card = Card();
    const Bytes state(g_SaveRuntimeState, g_SaveRuntimeState + 4836);
    // The record expected after the load: bytes 28 to 31 and those from 108 on are not in the save
    // and come back as zero.
    Bytes record(reinterpret_cast<uint8_t *>(&g_EzuBattleState),
                 reinterpret_cast<uint8_t *>(&g_EzuBattleState) + 224);
    std::memset(&record[28], 0, 4);
    std::memset(&record[108], 0, 224 - 108);
    const std::vector<uint32_t> bank(g_ScriptVariableBank, g_ScriptVariableBank + 512);

    // A different game is running when the save is loaded.
    std::memset(g_SaveRuntimeState + 0x200, 0x33, 64);
    std::memset(g_ScriptVariableBank, 0x77, sizeof g_ScriptVariableBank);
    g_SceneDispatchToken = TOKEN_TITLE;
    std::memset(reinterpret_cast<uint8_t *>(&g_GameState) + 4, 0, 11);
    g_GeomScroll.fade_mode = 0;
    // 0x99 fills the unsaved bytes too, so the zeros expected there must be written by the load.
    // The weapon reference is set for the same reason: the load has to make it null.
    std::memset(&g_EzuBattleState, 0x99, 224);
    g_EzuBattleState.weapon_block = &g_SavedBattleStateTail;
    std::memset(&g_SavedBattleStateTail, 0, 24);
    g_GameTimers.timer[2].current = 0;

    LoadCard(card);
    EXPECT_EQ(g_MemCardLoadSucceeded, 1);
    EXPECT_EQ(Bytes(g_SaveRuntimeState, g_SaveRuntimeState + 4836), state);
    EXPECT_EQ(std::vector<uint32_t>(g_ScriptVariableBank, g_ScriptVariableBank + 512), bank);
    EXPECT_EQ(g_SceneDispatchToken, TOKEN_NEW_GAME);
    // The load clears the bits of 0xD986 here and bits 0 and 3 of the field lock, which turns
    // 0xFFFFFFFF into 0xFFFFFFF6.
    EXPECT_EQ(g_GameStateBlock, 0xFFFFFFFFu & ~0xD986u);
    EXPECT_EQ(g_FieldMoveLock, 0xFFFFFFF6u);
    const auto *gs = reinterpret_cast<const uint8_t *>(&g_GameState);
    for (int i = 4; i <= 14; ++i)
        EXPECT_EQ(gs[i], 0x40 + i) << "game-state byte " << i;
    EXPECT_EQ(g_GeomScroll.fade_mode, 0x42);
    EXPECT_EQ(Bytes(reinterpret_cast<uint8_t *>(&g_EzuBattleState),
                    reinterpret_cast<uint8_t *>(&g_EzuBattleState) + 224),
              record);
    EXPECT_EQ(g_EzuBattleState.weapon_block, nullptr);
    EXPECT_EQ(g_EzuBattleState.armour_block, &g_BattleEquipStateBlock);
    // The weapon bytes are restored even though the weapon reference is null.
    EXPECT_EQ(reinterpret_cast<uint8_t *>(&g_SavedBattleStateTail)[23], 0xA0 + 23);
    EXPECT_EQ(g_GameTimers.timer[2].current, int32_t(kPlaySeconds * 60));

    // The load-complete notification, whose confirmation ends the menu.
    ASSERT_NE(Window(40), nullptr);
    EXPECT_EQ(g_MenuDialogLines[0][0], 85); // menu text 84
    EXPECT_EQ(g_MenuDeferredCallback, &Save_CancelUiFlow);
}

TEST_F(SaveFile, ARefusedLoadLeavesTheGameUntouched)
{
    FixedState();
    Save_BuildHeader();
    ASSERT_EQ(Save_BuildCardFile(kCardA), 0);
    const Bytes good = Card();
    // Lets a case make its changed image pass the checksum again. It captures nothing, so the
    // unary plus below can turn it into the plain function pointer that change takes.
    auto recrc = [](Bytes &c) { vq::WriteU32(&c[0x1C8C], Genibus(c.data())); };
    // The first two cases keep the old CRC word or damage it, so the checksum refuses them. The
    // first shows that the empty tail is covered, the second that the upper half of the word must
    // be zero. The other three repair the CRC, so the refusal has to come from the content itself.
    const struct {
        const char *name;
        void (*change)(Bytes &, void (*)(Bytes &));
    } cases[] = {
        {"a changed tail byte", [](Bytes &c, void (*)(Bytes &)) { c[0x1FFF] ^= 1; }},
        {"a changed CRC high half", [](Bytes &c, void (*)(Bytes &)) { c[0x1C8F] = 1; }},
        {"armor marker 1",
         [](Bytes &c, void (*fix)(Bytes &)) {
             vq::WriteU32(&c[0x1C68], 1);
             fix(c);
         }},
        {"weapon marker of the armor",
         [](Bytes &c, void (*fix)(Bytes &)) {
             vq::WriteU32(&c[0x1C64], 0x8009D1B0u);
             fix(c);
         }},
        {"a refused inventory (bag of 51 slots)",
         [](Bytes &c, void (*fix)(Bytes &)) {
             c[0x12C] = 51;
             fix(c);
         }},
    };
    for (const auto &c : cases) {
        // The running game differs from the save in every restored part.
        g_SceneDispatchToken = TOKEN_TITLE;
        g_ScriptVariableBank[3] = 0;
        g_SaveRuntimeState[0x300] ^= 0xFF;
        // Both values lie within the bits that a successful load drops, so a refused load that
        // cleared them anyway would change the snapshot.
        g_GameStateBlock = 0x2;
        g_FieldMoveLock = 0x9;
        // Set to 1 so that the 0 expected below has to be written by the refused load.
        g_MemCardLoadSucceeded = 1;
        const Bytes before = GameSnapshot();
        Bytes card = good;
        c.change(card, +recrc);
        LoadCard(card);
        EXPECT_EQ(g_MemCardLoadSucceeded, 0) << c.name;
        EXPECT_TRUE(GameSnapshot() == before) << c.name;
        ASSERT_NE(Window(40), nullptr) << c.name;
        EXPECT_EQ(g_MenuDialogLines[0][0], 86) << c.name; // menu texts 85 and 86
        EXPECT_EQ(g_MenuDialogLines[1][0], 87) << c.name;
        EXPECT_EQ(g_MenuDeferredCallback, nullptr) << c.name;
        // Without this the window of one case would still be open when the next one looks for its
        // own.
        menutest::ResetMenus();
    }
}

TEST_F(SaveFile, AForeignBlockReferenceRefusesTheBuildAndTheSceneBlock)
{
    // Valid blocks of the right types, but not the ones the game owns, so a save has no word to
    // stand for them.
    static WeaponCombatBlock other_weapon;
    static ArmorCombatBlock other_armor;
    const struct {
        const char *name;
        void *weapon, *armor;
    } cases[] = {
        {"foreign weapon block", &other_weapon, &g_BattleEquipStateBlock},
        {"foreign armor block", &g_SavedBattleStateTail, &other_armor},
    };
    for (const auto &c : cases) {
        FixedState();
        g_EzuBattleState.weapon_block = c.weapon;
        g_EzuBattleState.armour_block = c.armor;
        Save_BuildHeader();
        EXPECT_EQ(Save_BuildCardFile(kCardA), -1) << c.name;

        // The writer is also called directly, and on a refusal the cursor must stay where it was.
        uint8_t block[2216] = {};
        g_SaveIoCursor = block;
        EXPECT_EQ(Save_SerializeTailData(), -1) << c.name;
        EXPECT_EQ(g_SaveIoCursor, block) << c.name;
        EXPECT_EQ(block[0], 0) << c.name;
    }
}

TEST_F(SaveFile, SceneBlockWriterAndReaderMoveTheCursor)
{
    FixedState();
    static uint8_t block[2216 + 4];
    g_SaveIoCursor = block;
    ASSERT_EQ(Save_SerializeTailData(), 0);
    // 2216 is the length of the scene block, 0x1C8C - 0x13E4. Card offsets below are turned into
    // block offsets by taking off 0x13E4.
    EXPECT_EQ(g_SaveIoCursor, block + 2216);
    EXPECT_EQ(vq::ReadU32(block + (0x1BE8 - 0x13E4)), TOKEN_NEW_GAME);

    g_SceneDispatchToken = TOKEN_TITLE;
    // 1 is neither zero nor the armor's word, so the reader must refuse the block.
    vq::WriteU32(block + (0x1C68 - 0x13E4), 1);
    g_SaveIoCursor = block;
    EXPECT_EQ(Save_DeserializeTail(), -1);
    EXPECT_EQ(g_SaveIoCursor, block);
    // The token lies before the bad marker in the block and is still unchanged, so the markers are
    // checked before anything is restored.
    EXPECT_EQ(g_SceneDispatchToken, TOKEN_TITLE);

    // Zero is a valid marker here too and loads as a null armor reference.
    vq::WriteU32(block + (0x1C68 - 0x13E4), 0);
    ASSERT_EQ(Save_DeserializeTail(), 0);
    EXPECT_EQ(g_SaveIoCursor, block + 2216);
    EXPECT_EQ(g_SceneDispatchToken, TOKEN_NEW_GAME);
    EXPECT_EQ(g_EzuBattleState.armour_block, nullptr);
}

TEST_F(SaveFile, ASaveTheEditorChangedStillLoads)
{
    FixedState();
    Save_BuildHeader();
    ASSERT_EQ(Save_BuildCardFile(kCardA), 0);
    vqtest::TempDir dir("vq-save-editor");
    const std::string folder = dir.file("bu00");
    // On disk the card is a folder and the file name goes without the card prefix.
    const std::string file = folder + "/VEDEZO-049130000000A";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(g_MemCardFileBuffer, 1, 8192, f), 8192u);
    std::fclose(f);

    // The editor runs without a display, with its settings inside the temporary folder and with a
    // limit of 60 seconds, so it can neither touch the user's settings nor hang the test.
    const std::string edit =
        "cd '" + dir.path() + "' && env -u DISPLAY VQ_CONFIG_HOME='" + dir.file("home") +
        "' timeout 60 '" VQ_BINARY_DIR "/vq_save_editor' edit bu00 --slot 1 --level 50 > /dev/null";
    ASSERT_EQ(std::system(edit.c_str()), 0);
    f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Bytes edited(8192);
    ASSERT_EQ(std::fread(edited.data(), 1, 8192, f), 8192u);
    std::fclose(f);

    *vqtest::RuntimeAt(0x12A) = 0;
    // The load checks the CRC, so it succeeds only if the editor also wrote a new checksum for the
    // changed level.
    LoadCard(edited);
    EXPECT_EQ(g_MemCardLoadSucceeded, 1);
    // The stored level counts from 0, so level 50 in the editor is 49 here.
    EXPECT_EQ(*vqtest::RuntimeAt(0x12A), 49);
}

} // namespace
