// The game-state API of the mods over a fake game: accessors, names, item
// menu rows and interface texts in the game's encoding.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/gameapi/vq_game_state.h"
#include "mods/host/services/vq_service.h"
#include "support/game_fake.h"
#include "support/modhost_fixture.h"

// A scene token from six letter indices of the token alphabet (0-9 are the
// digits, 10 'a', 21 'm', 18 'i', 31 'y').
static uint32_t Token(std::vector<uint32_t> letters)
{
    // Six five-bit letters are packed from bit 27 down to bit 2, and the two lowest bits stay
    // zero. M0431I is {21, 0, 4, 3, 1, 18}: 0xA8000000 | 0x80000 | 0x3000 | 0x80 | 0x48 gives
    // 0xA80830C8, the first literal of the room test. The caller has to pass six values below 32,
    // since a larger one would spill into the letter before it.
    uint32_t token = 0;
    for (int k = 0; k < 6; k++)
        token |= letters[k] << (27 - 5 * k);
    return token;
}

VQ_PROCESS_TEST(GameApi, RoomNumberReadsTheThreeRoomLetters)
{
    FakeGame game;
    // Counting from 0, letters 2 to 4 are the decimal digits of the room, so 4, 3, 1 reads as 431.
    // A value of 10 or more in one of those places makes the result -1, while an 'a' at place 1
    // changes nothing.
    const struct {
        const char *name;
        uint32_t token;
        int expected;
    } cases[] = {
        {"new game token M0431I", 0xA80830C8u, 431},
        {"M0353I", 0xA80651C8u, 353},
        {"travel map M0000I", 0xA8000048u, 0},
        {"letters outside the room are free", Token({21, 10, 4, 3, 1, 18}), 431},
        {"'a' as the second digit", Token({21, 0, 4, 10, 1, 18}), -1},
        {"'y' as the last digit", Token({21, 0, 4, 3, 31, 18}), -1},
        {"'m' as the first digit", Token({21, 0, 21, 3, 1, 18}), -1},
    };
    for (const auto &c : cases) {
        game.scene_token = c.token;
        EXPECT_EQ(vq_room_number(), c.expected) << c.name;
    }
}

VQ_PROCESS_TEST(GameApi, NothingBoundMeansNoGame)
{
    // No FakeGame exists in this test, so the accessors have nothing to read. The room answers -1
    // and not 0, because 0 is a valid room (the travel map above).
    EXPECT_EQ(vq_room_number(), -1);
    EXPECT_EQ(vq_player(), nullptr);
    EXPECT_EQ(vq_ezu_core(), nullptr);
    EXPECT_EQ(vq_game_loaded(), 0);
    EXPECT_EQ(vq_equipped(0), nullptr);
    EXPECT_EQ(vq_base_item(1), nullptr);
    EXPECT_EQ(vq_diraz_count(), 0);
    vq_set_diraz_count(5); // no game to write to, and no fault
}

VQ_PROCESS_TEST(GameApi, DirazCountIsTheLowHalfOfVariable48)
{
    FakeGame game;
    // 70000 does not fit in 16 bits: the variable keeps the full value, but the getter returns
    // 70000 - 65536 = 4464. Variables 47 and 49 are checked at the end so that a write of the
    // wrong width or index shows.
    vq_set_diraz_count(70000);
    EXPECT_EQ(game.variables[48], 70000u);
    EXPECT_EQ(vq_diraz_count(), 4464);
    game.variables[48] = 0xFFFF0005u;
    EXPECT_EQ(vq_diraz_count(), 5);
    EXPECT_EQ(game.variables[47], 0u);
    EXPECT_EQ(game.variables[49], 0u);
}

VQ_PROCESS_TEST(GameApi, GameStateTests)
{
    FakeGame game;
    int actor_core = 0;
    // The core is found through the first pointer of the actor, so vq_ezu_core has to return
    // &actor_core where vq_player returns the actor itself.
    void *actor[2] = {&actor_core, nullptr};
    // A save counts as loaded once the maximum HP is not zero, and a game only when there is a
    // player as well. Free field is independent of both, as the title row shows: it is lost
    // through block bits 0x2, 0x4 and 0x2000 or through game flags such as 0x200 and 0x8000. The
    // two "other" rows set many remaining bits at once to show that those do not matter.
    const struct {
        const char *name;
        uint16_t max_hp;
        bool player;
        uint32_t flags, block;
        int save_loaded, game_loaded, in_battle, free_field;
    } cases[] = {
        {"title: nothing runs", 0, false, 0, 0, 0, 0, 0, 1},
        {"loaded, walking", 120, true, 0, 0, 1, 1, 0, 1},
        {"loaded, no player yet", 120, false, 0, 0, 1, 0, 0, 1},
        {"battle bit", 120, true, 0, 0x2, 1, 1, 1, 0},
        {"state bit 0x4", 1, true, 0, 0x4, 1, 1, 0, 0},
        {"state bit 0x2000", 0x100, true, 0, 0x2000, 1, 1, 0, 0},
        {"other state bits", 0x100, true, 0, 0x1FF9, 1, 1, 0, 1},
        {"game flag 0x200", 9, true, 0x200, 0, 1, 1, 0, 0},
        {"game flag 0x8000", 9, true, 0x8000, 0, 1, 1, 0, 0},
        {"other game flags", 9, true, ~0xB600u, 0, 1, 1, 0, 1},
    };
    for (const auto &c : cases) {
        // The maximum HP is stored low byte first. The rows with 0x100 have a zero low byte, so a
        // test of that byte alone would take them for no save.
        game.runtime[38] = uint8_t(c.max_hp);
        game.runtime[39] = uint8_t(c.max_hp >> 8);
        game.player = c.player ? actor : nullptr;
        game.flags = c.flags;
        game.block = c.block;
        EXPECT_EQ(vq_save_loaded(), c.save_loaded) << c.name;
        EXPECT_EQ(vq_game_loaded(), c.game_loaded) << c.name;
        EXPECT_EQ(vq_in_battle(), c.in_battle) << c.name;
        EXPECT_EQ(vq_free_field(), c.free_field) << c.name;
        EXPECT_EQ(vq_player(), c.player ? (void *)actor : nullptr) << c.name;
        EXPECT_EQ(vq_ezu_core(), c.player ? (void *)&actor_core : nullptr) << c.name;
    }
}

VQ_PROCESS_TEST(GameApi, EquippedGearIsARecordFromTheBag)
{
    FakeGame game;
    // The equipped slot selects a two-byte bag entry, and entries 256 to 383 stand for gear
    // records 0 to 127. Entry 300 is therefore record 44. Base items below 256, and codes from 384
    // up, give NULL even when they sit in the equipped slot.
    const struct {
        const char *name;
        int armor;
        uint8_t slot;
        uint16_t entry;
        int record; // -1: NULL
    } cases[] = {
        {"weapon record 5", 0, 3, 256 + 5, 5},
        {"armor record 44", 1, 4, 300, 44},
        {"last slot, last record", 1, 49, 383, 127},
        {"base item in the weapon slot", 0, 3, 17, -1},
        {"category item", 0, 3, 512, -1},
        {"one past the records", 0, 3, 384, -1},
        {"empty slot", 1, 7, 0, -1},
        {"none equipped (-1)", 0, 0xFF, 256, -1},
        {"slot 50", 1, 50, 256, -1},
    };
    for (const auto &c : cases) {
        memset(game.runtime, 0, sizeof game.runtime);
        game.runtime[c.armor ? 66 : 64] = c.slot;
        // The bag has 50 entries from offset 104, so slot 50 would land on 104 + 100 = 204, the
        // first byte of the records. Rows with such a slot write no entry.
        if (c.slot < 50) {
            game.runtime[64 + 40 + 2 * c.slot] = uint8_t(c.entry);
            game.runtime[64 + 40 + 2 * c.slot + 1] = uint8_t(c.entry >> 8);
        }
        // Records start at offset 204 and take 32 bytes each: record 5 is at 204 + 160 = 364.
        const uint8_t *want = c.record < 0 ? nullptr : game.runtime + 64 + 140 + 32 * c.record;
        EXPECT_EQ(vq_equipped(c.armor), want) << c.name;
    }
}

VQ_PROCESS_TEST(GameApi, BaseItemsAreCodesOneTo255)
{
    FakeGame game;
    const struct {
        const char *name;
        uint32_t code;
        int index; // -1: NULL
    } cases[] = {
        {"code 0", 0, -1},
        {"code 1", 1, 0},
        {"code 255", 255, 254},
        {"code 256", 256, -1},
        {"huge code", 0x80000001u, -1},
    };
    // Code 0 means no item, so the table starts with code 1: code 255 is entry 254, at byte 8128.
    // The huge code has its top bit set and must not pass the range check as a negative number.
    for (const auto &c : cases)
        EXPECT_EQ(vq_base_item(c.code), c.index < 0 ? nullptr : game.items + 32 * c.index)
            << c.name;
}

VQ_PROCESS_TEST(GameApi, RecordEffectsLookAtTheCountedModSlots)
{
    uint8_t record[32] = {};
    // Byte 20 is the slot count and bytes 21 to 30 are the ten mod slots. The low five bits of a
    // slot are the effect and the upper three its group, so 0xE3 is effect 3 in group 7. Byte 31
    // holds 12 to catch a count of 12 that is not cut to ten.
    record[20] = 2;
    record[21] = 0xE3; // group bits above effect 3
    record[22] = 5;
    record[23] = 7;  // past the count
    record[30] = 9;  // tenth slot
    record[31] = 12; // not a mod slot
    const struct {
        const char *name;
        uint8_t count;
        int id, expected;
    } cases[] = {
        {"low five bits", 2, 3, 1},          {"second slot", 2, 5, 1},
        {"past the count", 2, 7, 0},         {"tenth slot counted", 10, 9, 1},
        {"count 12 stops at 10", 12, 12, 0}, {"no slots", 0, 3, 0},
    };
    for (const auto &c : cases) {
        record[20] = c.count;
        EXPECT_EQ(vq_rec_has_effect(record, c.id), c.expected) << c.name;
    }
    EXPECT_EQ(vq_rec_has_effect(nullptr, 0), 0);
}

VQ_PROCESS_TEST(GameApi, EffectNamesGroupsAndPowerTags)
{
    // Guns and armors number their effects separately: 16 is past the end for an armor but a valid
    // gun effect. Ids outside a list give a NULL name and group 0, which valid effects without a
    // group share, so the group alone does not tell whether an id exists.
    const struct {
        int armor, id;
        const char *name;
        int group;
    } effects[] = {
        {1, 0, "Empty", 0},
        {1, 8, "Bag +1", 5},
        {1, 10, "Bag +4", 5},
        {1, 11, "Max HP Up", 0},
        {1, 15, "Attack Down", 0},
        {1, 16, nullptr, 0},
        {1, -1, nullptr, 0},
        {0, 1, "Rate of Fire 2", 1},
        {0, 5, "Rate of Fire 10", 1},
        {0, 6, "Random Fire", 2},
        {0, 8, "Attack All", 2},
        {0, 9, "Heat Bullets", 0},
        {0, 16, "Steal, half attack", 4},
        {0, 17, "Steal on Attack", 4},
        {0, 18, "Critical Up", 0},
        {0, 19, "2 Commands", 3},
        {0, 20, "3 Commands", 3},
        {0, 21, nullptr, 0},
    };
    for (const auto &e : effects) {
        const std::string what = std::to_string(e.armor) + "/" + std::to_string(e.id);
        const char *name = vq_mod_effect_name(e.armor, e.id);
        if (e.name == nullptr)
            EXPECT_EQ(name, nullptr) << what;
        else
            EXPECT_STREQ(name, e.name) << what;
        EXPECT_EQ(vq_mod_effect_group(e.armor, e.id), e.group) << what;
    }
    const struct {
        int id;
        const char *tag;
    } tags[] = {{0, "Heal1"},     {6, "EnergyShot"}, {13, "Rozi14"},
                {19, "Liberate"}, {20, "?"},         {-1, "?"}};
    for (const auto &t : tags)
        EXPECT_STREQ(vq_power_tag(t.id), t.tag) << t.id;
}

// Interface texts in the game's encoding.
static std::vector<int> Encoded(const char *text, size_t size)
{
    uint8_t buffer[80];
    // The fill byte 0xAA marks what the encoder left alone, and the loop below stops at the first
    // one. As the buffer is larger than the sizes passed in, bytes written directly after the end
    // mark would turn up in the result and fail the comparison. A size of 0 gives an empty vector.
    memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(vq_tr_ascii(buffer, size, text), buffer);
    std::vector<int> out;
    for (size_t i = 0; i < sizeof buffer && buffer[i] != 0xAA; i++)
        out.push_back(buffer[i]);
    return out;
}

VQ_PROCESS_TEST(GameApi, TrAsciiEncodesWithTheGameLetters)
{
    // Digits are 0 to 9, capitals start at 16 and small letters at 48, so 'K' is 16 + 10 = 26 and
    // 'e' is 48 + 4 = 52. A byte without a letter becomes 15, the code of the space; the two UTF-8
    // bytes of one accented letter thus give two. The size includes the 0xFF end mark.
    const struct {
        const char *name;
        const char *text;
        size_t size;
        std::vector<int> expected;
    } cases[] = {
        {"Key Items", "Key Items", 64, {26, 52, 72, 15, 24, 67, 52, 60, 66, 0xFF}},
        {"digits and ends of the alphabets", "09AZaz", 64, {0, 9, 16, 41, 48, 73, 0xFF}},
        {"punctuation", "!%'+,-./:?", 64, {43, 14, 46, 10, 75, 11, 47, 76, 74, 44, 0xFF}},
        {"letters the game lacks", "#\xC3\xA9", 64, {15, 15, 15, 0xFF}},
        {"empty text", "", 64, {0xFF}},
        {"NULL text", nullptr, 64, {0xFF}},
        {"size 4 keeps 3 letters", "Key Items", 4, {26, 52, 72, 0xFF}},
        {"size 1 holds the end mark", "Key", 1, {0xFF}},
        {"size 0 writes nothing", "Key", 0, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Encoded(c.text, c.size), c.expected) << c.name;
}

static const char *s_translation;
static const char *Translate(const char *)
{
    return s_translation;
}

VQ_PROCESS_TEST(GameApi, TrAsciiTranslatesOnlyWhenTheConversionsStay)
{
    static const VqInterfaceText service = {Translate, nullptr, nullptr};
    ASSERT_EQ(vq_service_publish("interface_text", 1, &service, nullptr), 0);
    // A translation is taken only if it has the same conversions as the source text, because the
    // arguments of a later format call are chosen for the source. A "%s" in place of "%d" would
    // make printf treat a number as a pointer. Refused or absent translations fall back to the
    // source text.
    const struct {
        const char *name;
        const char *text, *translation;
        std::vector<int> expected;
    } cases[] = {
        {"translated", "%d Junk", "%d Zu", {14, 51, 15, 41, 68, 0xFF}},
        {"%s for %d", "%d Junk", "%s Zu", {14, 51, 15, 25, 68, 61, 58, 0xFF}},
        {"one %d dropped", "%d of %d", "%d", {14, 51, 15, 62, 53, 15, 14, 51, 0xFF}},
        {"no translation", "Ok", nullptr, {30, 58, 0xFF}},
    };
    for (const auto &c : cases) {
        s_translation = c.translation;
        EXPECT_EQ(Encoded(c.text, 64), c.expected) << c.name;
    }
}

static size_t EncodeStars(uint8_t *buffer, size_t size, const char *text)
{
    // Copies at most size bytes and adds no end mark, so the absence of 0xFF in the result shows
    // that the host's own encoder did not run.
    const size_t n = strlen(text) < size ? strlen(text) : size;
    memset(buffer, '*', n);
    return n;
}

VQ_PROCESS_TEST(GameApi, TrAsciiLeavesTheEncodingToTheLanguageModWhenItHasOne)
{
    static const VqInterfaceText service = {Translate, EncodeStars, nullptr};
    ASSERT_EQ(vq_service_publish("interface_text", 1, &service, nullptr), 0);
    s_translation = "Zu";
    // Two stars and not four: the text is translated to "Zu" before the mod's encoder gets it.
    EXPECT_EQ(Encoded("Junk", 64), (std::vector<int>{'*', '*'}));
    EXPECT_EQ(Encoded("Junk", 0), (std::vector<int>{})) << "size 0 is not handed on";
}

// Item menu rows.
static int s_shown = 1;
static int Shown(void)
{
    return s_shown;
}
// Only the last row has a visibility callback. The others leave it NULL, which means shown.
static const VqMainMenuEntry kRows[10] = {
    {"r0", 0, nullptr, nullptr, nullptr}, {"r1", 0, nullptr, nullptr, nullptr},
    {"r2", 0, nullptr, nullptr, nullptr}, {"r3", 0, nullptr, nullptr, nullptr},
    {"r4", 0, nullptr, nullptr, nullptr}, {"r5", 0, nullptr, nullptr, nullptr},
    {"r6", 0, nullptr, nullptr, nullptr}, {"r7", 0, nullptr, nullptr, nullptr},
    {"r8", 0, nullptr, nullptr, nullptr}, {"hideable", 0, Shown, nullptr, nullptr},
};

static std::vector<std::string> VisibleLabels()
{
    std::vector<std::string> labels;
    // Indices count visible rows only, without gaps for hidden ones, and the index just past the
    // last gives NULL.
    for (int i = 0; i < vq_main_menu_visible_count(); i++)
        labels.push_back(vq_main_menu_visible(i)->label);
    EXPECT_EQ(vq_main_menu_visible(vq_main_menu_visible_count()), nullptr);
    return labels;
}

VQ_PROCESS_TEST(GameApi, MenuRowsKeepOrderThenAdditionAndStopAtEight)
{
    // A NULL row is ignored and takes no place in the table.
    vq_main_menu_add(nullptr, 0);
    const int orders[] = {30, 10, 20, 10};
    for (int i = 0; i < 4; i++)
        vq_main_menu_add(&kRows[i], orders[i]);
    // Rows sort by order number, and equal numbers keep the sequence of adding: r1 and r3 both
    // have 10, and r1 came first.
    EXPECT_EQ(VisibleLabels(), (std::vector<std::string>{"r1", "r3", "r2", "r0"}));
    vq_main_menu_add(&kRows[9], 25);
    // A hidden row stays in the table and its callback is asked again on later calls, so it
    // returns to its place between 20 and 30 without being added anew.
    s_shown = 0;
    EXPECT_EQ(VisibleLabels(), (std::vector<std::string>{"r1", "r3", "r2", "r0"}));
    s_shown = 1;
    EXPECT_EQ(VisibleLabels(), (std::vector<std::string>{"r1", "r3", "r2", "hideable", "r0"}));
    // Five rows are in the table already, so r4, r5 and r6 fill it. Order 0 would put r7 and r8
    // ahead of r1, but a full table does not push out a row to make room.
    for (int i = 4; i < 9; i++)
        vq_main_menu_add(&kRows[i], 0); // the table holds 8: r7 and r8 are ignored
    EXPECT_EQ(VisibleLabels(),
              (std::vector<std::string>{"r4", "r5", "r6", "r1", "r3", "r2", "hideable", "r0"}));
    EXPECT_EQ(vq_main_menu_visible(-1), nullptr);
}

static int AddThenSucceed(const char *)
{
    vq_main_menu_add(&kRows[1], 20);
    return 0;
}
static int AddThenFail(const char *)
{
    // The row is added before the failure is reported, so it has to be hidden afterwards. With
    // order 10 it would otherwise come first.
    vq_main_menu_add(&kRows[2], 10);
    return 1;
}

VQ_PROCESS_TEST(GameApi, RowsOfAModThatFailedAreHidden)
{
    static const VqModDescriptor failing = {"vq_failing", "Failing",   "1",
                                            nullptr,      AddThenFail, nullptr};
    static const VqModDescriptor working = {"vq_working", "Working",      "1",
                                            nullptr,      AddThenSucceed, nullptr};
    ModhostDir d;
    use_mod_table({&failing, &working});
    // The mod table and the settings must be in place before start_host, which runs the init
    // functions.
    d.write("vq_mods.ini", "Manage mods/All mods=1\n");
    vq_main_menu_add(&kRows[0], 30); // a host row, outside any init
    start_host(d);
    EXPECT_EQ(VisibleLabels(), (std::vector<std::string>{"r1", "r0"}));
}
