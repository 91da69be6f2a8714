// Room loading from a disc made by the builder (fixture "room-cases"), and
// the check and copy of the native background geometry.
#include "game/runtime/actors/actors.h"
#include "game/runtime/loading/archive.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/player_model.h"
#include "game/runtime/loading/scene_load.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_threads.h"
#include "host/disc/disc_image.h"
#include "host/game_areas.h"
#include "lumo/libgpu.h"
#include "support/fixtures.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Filled in by the fake callbacks below. It is a global because the callbacks are plain function
// pointers with no context argument, so each test has to start from a fresh value.
struct RegistryCalls {
    int resets = 0, installs = 0;
    int reset_room = 0, last_room = 0, last_slot = -1;
    const void *last_table = nullptr;
};
RegistryCalls s_calls;
// Only the address of this object matters: the tests compare it with the table pointer that
// reaches Install.
const int kKnownTable = 0; // the one module the fake registry knows: room 10, slot 9

// Answers null for a module it does not know. Room 12 also gets an answer for slot 9, so its load
// fails on a different slot while one of its modules is known. That lets the test see whether a
// failed load installs part of a room.
const void *Resolve(int room, int slot, uint32_t address)
{
    return room == 10 || room == 12 ? (slot == 9 && address == 0x80010000u ? &kKnownTable : nullptr)
                                    : nullptr;
}
void Install(int room, int slot, const void *table)
{
    ++s_calls.installs;
    s_calls.last_room = room;
    s_calls.last_slot = slot;
    s_calls.last_table = table;
}
void Reset(int room)
{
    ++s_calls.resets;
    s_calls.reset_room = room;
}

// Lowercases the token before parsing, so "M0010I" is parsed as "m0010i". The text must have at
// least six characters, since the loop reads six without looking for a terminator.
uint32_t Token(const char *text)
{
    char lower[7];
    for (int i = 0; i < 6; ++i)
        lower[i] = char(text[i] >= 'A' && text[i] <= 'Z' ? text[i] - 'A' + 'a' : text[i]);
    lower[6] = 0;
    return Text_ParseBase32Id(lower);
}

// One disc image serves the whole suite, while each test opens it, rebinds the callbacks and
// initialises the game state again. The tests therefore share the file and must not modify it.
class RoomLoad : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // A failed build leaves path_ empty, which the first assertion of SetUp reports in each
        // test.
        dir_ = vqtest::NewTempDir("rooms");
        path_ = vqtest::BuildDisc(dir_ + "/r", "--format iso --fixture room-cases");
    }
    void SetUp() override
    {
        ASSERT_FALSE(path_.empty());
        ASSERT_EQ(Host_BindGameAreas(), 0);
        // Host_BindGameAreas has to run first: this copy keeps the bindings it made and replaces
        // just the three script-descriptor callbacks before binding again.
        GameAreas areas = g_GameAreas;
        areas.SceneRoom_ResolveScriptDescriptor = Resolve;
        areas.SceneRoom_InstallAndResetScriptDescriptor = Install;
        areas.SceneRoom_ResetRoomOverlayState = Reset;
        ASSERT_EQ(GameAreas_Bind(&areas), 0);
        s_calls = RegistryCalls{};
        ASSERT_TRUE(vq_disc_open(&image_, path_.c_str()));
        CdRom_BindImage(&image_, nullptr);
        ASSERT_EQ(Asset_OpenVqImage(), 0);
        Boot_InitGameState();
        Script_InitNodePool();
        ResetGraph(0);
    }
    void TearDown() override
    {
        // Unbound before closing, so the disc layer is not left with a pointer to a closed image.
        CdRom_BindImage(nullptr, nullptr);
        vq_disc_close(&image_);
    }
    // Turns a room number into its token, so 10 becomes "M0010I", and returns the code from
    // Scene_LoadRoom. Six characters and the terminator fill the buffer, so the number may have at
    // most four digits. Googletest allows one stderr capture at a time, so callers must not start
    // their own around this.
    int Load(int room, std::string *err = nullptr)
    {
        char text[7];
        std::snprintf(text, sizeof text, "M%04dI", room);
        testing::internal::CaptureStderr();
        Orvo_LoadVoiceBankAlt();
        const int rc = Scene_LoadRoom(Token(text));
        const std::string printed = testing::internal::GetCapturedStderr();
        if (err) *err = printed;
        return rc;
    }
    static std::string dir_, path_;
    DiscImage image_{};
};
std::string RoomLoad::dir_, RoomLoad::path_;

// Numbers 0, 451 and 5000 are well-formed tokens outside the room range, and each must give -1.
TEST_F(RoomLoad, TokensThatNameNoRoom)
{
    for (const char *token : {"M0000I", "M0451I", "M5000I"})
        EXPECT_EQ(Scene_LoadRoom(Token(token)), -1) << token;
}

TEST_F(RoomLoad, ARoomPublishesItsTablesModulesAndSounds)
{
    ASSERT_EQ(Load(10), 0);
    const GameState &g = g_GameState;
    EXPECT_EQ(g.requested_entity_bank, 12) << "directory word 0, byte 1";
    EXPECT_EQ(g.room_type, 5) << "directory word 0, byte 3";
    // One reset and one install per successful load. The slot and table show that the pointer
    // returned by Resolve is the one handed to Install.
    EXPECT_EQ(s_calls.resets, 1);
    EXPECT_EQ(s_calls.installs, 1);
    EXPECT_EQ(s_calls.last_room, 10);
    EXPECT_EQ(s_calls.last_slot, 9);
    EXPECT_EQ(s_calls.last_table, &kKnownTable);
    EXPECT_EQ(g.room_script_block, g_SceneDataTable1);
    ASSERT_NE(g.field_background, nullptr);
    EXPECT_EQ(g.field_background, Scene_RoomGeometry());
    // Each geometry entry gets a 64-byte slot behind the copied block. With no entries nothing is
    // added, so the length and the slot offset are both 112.
    EXPECT_EQ(g.geometry_length, 112u) << "112 bytes and no entries";
    EXPECT_EQ(g.geometry_prims_offset, 112u);
    EXPECT_NE(g.room_collision_data, nullptr);
    EXPECT_NE(g.message_blocks[0], nullptr);
    EXPECT_EQ(g.loader_states[LOADER_SOUND_KEY_A], 5);
    EXPECT_EQ(g.loader_states[LOADER_SOUND_KEY_B], 6);
    EXPECT_EQ(g.scene_sound_key, 7) << "the entry with flag 0x10 is not a bank";
    EXPECT_EQ(g.sound_set_a, 21);
    EXPECT_EQ(g.sound_set_b, 22);
    // Step sound of slot 1, value 0x123 (odd): u16 index 4 + 1 of both tables.
    EXPECT_EQ(g.step_sound_records[1][2] | g.step_sound_records[1][3] << 8, 0x123);
    // Bytes 2 and 3 hold the value low byte first: 0x23 | 0x01 << 8 is 0x123. Records 1 and 3 are
    // the same slot in the two tables.
    EXPECT_EQ(g.step_sound_records[3][2] | g.step_sound_records[3][3] << 8, 0x123);
}

// The reset callback must run even when a room lists no modules, or the previous room's overlay
// state would stay in place.
TEST_F(RoomLoad, ARoomWithAnEmptyListStillRunsItsRoomReset)
{
    ASSERT_EQ(Load(11), 0);
    EXPECT_EQ(s_calls.resets, 1);
    EXPECT_EQ(s_calls.reset_room, 11);
    EXPECT_EQ(s_calls.installs, 0);
}

// The second load of room 10 must leave all three sound keys as they were.
TEST_F(RoomLoad, TheSameRoomTwiceKeepsItsSoundBanks)
{
    ASSERT_EQ(Load(10), 0);
    ASSERT_EQ(Load(10), 0);
    const GameState &g = g_GameState;
    EXPECT_EQ(g.loader_states[LOADER_SOUND_KEY_A], 5);
    EXPECT_EQ(g.loader_states[LOADER_SOUND_KEY_B], 6);
    EXPECT_EQ(g.scene_sound_key, 7);
    // Another room: its key A is taken, the banks it does not name are dropped.
    ASSERT_EQ(Load(11), 0);
    // A bank the room does not name reads 0 in the loader states but -1 in scene_sound_key, so the
    // two need different tests for "none".
    EXPECT_EQ(g.loader_states[LOADER_SOUND_KEY_A], 8);
    EXPECT_EQ(g.loader_states[LOADER_SOUND_KEY_B], 0);
    EXPECT_EQ(g.scene_sound_key, -1);
}

// Clip pointers start at index 10 with 48 per set, so these are entries 61 and 62. The bad clip
// becomes null while its neighbour and the load itself succeed, so code using the table has to
// accept null entries.
TEST_F(RoomLoad, AClipWhoseChannelsRunPastThePackIsLeftOut)
{
    ASSERT_EQ(Load(18), 0);
    const GameState &g = g_GameState;
    EXPECT_NE(g.room_block_ptrs[10 + 48 * 1 + 3], nullptr);
    EXPECT_EQ(g.room_block_ptrs[10 + 48 * 1 + 4], nullptr);
}

// Room 10 goes first so there is something to keep. Room 12 then fails with -2, and the message
// names the slot and the address that could not be resolved.
TEST_F(RoomLoad, AnUnknownModuleKeepsThePreviousClasses)
{
    ASSERT_EQ(Load(10), 0);
    std::string err;
    EXPECT_EQ(Load(12, &err), -2);
    EXPECT_EQ(err,
              "Scene_LoadRoom: native descriptor missing for M012 slot 3 (console 80123456)\n");
    // Slot 9 of room 12 does resolve, so an unchanged count requires every module to be resolved
    // before the first reset or install.
    EXPECT_EQ(s_calls.resets, 1) << "nothing of room 12 was installed, not even its known module";
    EXPECT_EQ(s_calls.installs, 1);
    EXPECT_EQ(s_calls.last_room, 10);
}

TEST_F(RoomLoad, InvalidGeometryOrTaskBlockKeepThePreviousGeometry)
{
    ASSERT_EQ(Load(10), 0);
    const uint8_t *geometry = Scene_RoomGeometry();
    // A copy of the contents, because an unchanged pointer alone would not show that the block had
    // been overwritten in place. 112 is the geometry length of room 10.
    std::vector<uint8_t> bytes(geometry, geometry + 112);
    ScriptBlockTable *table = g_SceneDataTable1;
    struct Case {
        int room;
        const char *line;
    } cases[] = {
        {13, "Scene_LoadRoom: invalid native geometry for M013\n"},
        {14, "Scene_LoadRoom: invalid task block for M014\n"},
    };
    // Both rooms return -3, so the printed line is what tells bad geometry from a bad task block.
    // The install count stays at 1 from room 10.
    for (const Case &c : cases) {
        std::string err;
        EXPECT_EQ(Load(c.room, &err), -3) << c.room;
        EXPECT_EQ(err, c.line);
        EXPECT_EQ(Scene_RoomGeometry(), geometry) << c.room;
        EXPECT_EQ(std::memcmp(geometry, bytes.data(), bytes.size()), 0) << c.room;
        EXPECT_EQ(g_SceneDataTable1, table) << c.room;
        EXPECT_EQ(s_calls.installs, 1) << c.room;
    }
}

TEST_F(RoomLoad, APartLargerThanItsAreaIsRefusedBeforeReading)
{
    // Stand-in areas with room to spare behind them: nothing may be written.
    static uint8_t scratch[WORK_SCRATCH + 4096];
    // The extra bytes catch an overrun inside the array, where the scan below can see it, instead
    // of in unrelated memory.
    static uint8_t room_pack[WORK_ROOM_PACK + 8192];
    GameWorkAreas &w = g_GameState.work_areas;
    // Swapped in after SetUp has initialised the game state and before the first load, so the
    // loader sees these buffers as its areas.
    w.scratch = scratch;
    w.room_pack = room_pack;
    struct Case {
        int room;
        const char *what;
    } cases[] = {{15, "part 1 of 65 sectors"}, {16, "part 3 of 257 sectors"}};
    for (const Case &c : cases) {
        // Refilled for each case, so a write made by one room is not blamed on the next. The
        // pattern is nonzero, which makes cleared bytes show up too.
        std::memset(scratch, 0xA5, sizeof scratch);
        std::memset(room_pack, 0xA5, sizeof room_pack);
        EXPECT_EQ(Load(c.room), -1) << c.what;
        // Gathered into one flag, so a failure prints once per room and not once per byte.
        bool untouched = true;
        for (uint8_t b : scratch)
            untouched = untouched && b == 0xA5;
        for (uint8_t b : room_pack)
            untouched = untouched && b == 0xA5;
        EXPECT_TRUE(untouched) << c.what;
    }
    Boot_SetWorkAreas();
}

// --- The geometry check and copy, over blocks laid out by hand ---

void Put16(std::vector<uint8_t> &b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// Stores the low byte first whatever the host's byte order, and at any alignment. The caller must
// leave four bytes from `at`, as nothing here checks the bounds.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// 60-byte header, two entries at 60 (each with one u32 and one 8-byte item at
// 172 and 176), one record at 184 whose two indices (value 0x200) sit at 200
// and 202, one 52-byte camera item at 204: 256 bytes.
std::vector<uint8_t> Geometry()
{
    // The pieces adjoin exactly: 60 + 2 * 56 = 172 ends the entries, and 204 + 52 = 256 ends the
    // camera item. Increasing a count or offset by a little therefore crosses a boundary the check
    // must notice.
    std::vector<uint8_t> b(256, 0);
    Put32(b, 0, 256);
    Put16(b, 4, 1);  // records
    Put16(b, 6, 2);  // entries
    Put16(b, 10, 1); // camera items
    Put32(b, 16, 184);
    Put32(b, 20, 60);
    Put32(b, 28, 204);
    for (int e = 0; e < 2; ++e) {
        const size_t at = 60 + 56 * e;
        Put16(b, at + 38, 1);
        // Offsets count from the entry holding them, not from the block. Both entries share the
        // same data, so entry 0 stores 172 - 60 = 112 and entry 1 stores 172 - 116 = 56.
        Put32(b, at + 40, uint32_t(172 - at));
        Put32(b, at + 44, uint32_t(176 - at));
    }
    // The index count is this word over 256, so 0x200 means two. Word 12 of the record gives their
    // position relative to the record: 200 - 184 = 16.
    Put32(b, 184, 0x200); // two indices
    Put32(b, 184 + 12, 200 - 184);
    // The indices are 16-bit and name entries 1 and 0, both below the entry count of 2.
    b[200] = 1;
    b[202] = 0;
    return b;
}

TEST(RoomGeometry, CheckAndCopy)
{
    // Each patch breaks one rule of the valid block. Four entries would end at 60 + 4 * 56 = 284,
    // past 256. An offset of -61 from the entry at 60 lands on byte -1. A word of 0x3000 means 48
    // indices, or 96 bytes from 200, ending at 296.
    struct Case {
        const char *name;
        void (*patch)(std::vector<uint8_t> &);
        bool valid;
    } cases[] = {
        {"as built", [](std::vector<uint8_t> &) {}, true},
        {"length below 60", [](std::vector<uint8_t> &b) { Put32(b, 0, 59); }, false},
        {"length past the block", [](std::vector<uint8_t> &b) { Put32(b, 0, 257); }, false},
        {"no camera item", [](std::vector<uint8_t> &b) { Put16(b, 10, 0); }, false},
        {"camera items inside the header", [](std::vector<uint8_t> &b) { Put32(b, 28, 56); },
         false},
        {"entry table past the length", [](std::vector<uint8_t> &b) { Put16(b, 6, 4); }, false},
        {"record table off its word", [](std::vector<uint8_t> &b) { Put32(b, 16, 186); }, false},
        {"an entry's u32 array past the block",
         [](std::vector<uint8_t> &b) { Put32(b, 60 + 40, 256 - 60); }, false},
        {"an entry's item array off its word",
         [](std::vector<uint8_t> &b) { Put32(b, 60 + 44, 176 - 60 + 2); }, false},
        {"an entry's array before the block",
         [](std::vector<uint8_t> &b) { Put32(b, 60 + 40, uint32_t(-61)); }, false},
        {"a record index naming no entry", [](std::vector<uint8_t> &b) { b[202] = 2; }, false},
        {"record indices past the block", [](std::vector<uint8_t> &b) { Put32(b, 184, 0x3000); },
         false},
        {"one index (a value up to 256)", [](std::vector<uint8_t> &b) { Put32(b, 184, 256); },
         true},
        // Scripts write hold values into frame lists: none may lie in the header.
        {"a record's frame list inside the header",
         [](std::vector<uint8_t> &b) { Put32(b, 196, uint32_t(40 - 184)); }, false},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> block = Geometry();
        c.patch(block);
        uint32_t size = 0, slots = 0;
        uint8_t *copy = Scene_CopyGeometry(block.data(), uint32_t(block.size()), &size, &slots);
        EXPECT_EQ(copy != nullptr, c.valid) << c.name;
        // A refused block gives null, so there is nothing to inspect or free.
        if (!copy) continue;
        EXPECT_EQ(slots, 256u) << c.name;
        // The valid cases keep both entries, so two 64-byte slots follow the 256 copied bytes, for
        // 384 in total.
        EXPECT_EQ(size, 256u + 2 * 64) << c.name;
        EXPECT_EQ(Get32(copy), size) << "the copy's size in its first word";
        EXPECT_EQ(Get32(copy + 20), slots) << "and its slots' offset at 20";
        for (int e = 0; e < 2; ++e) {
            // The slots stand at 256 and 320, behind the data they refer to, so the rebased
            // offsets are negative: 172 - 256 = -84 for the first and 172 - 320 = -148 for the
            // second. Reading them needs the signed cast.
            const uint8_t *slot = copy + 256 + 64 * e;
            // Rebased: 172 and 176 of the copy seen from the slot.
            EXPECT_EQ(int32_t(Get32(slot + 40)), 172 - int32_t(256 + 64 * e)) << c.name;
            EXPECT_EQ(int32_t(Get32(slot + 44)), 176 - int32_t(256 + 64 * e)) << c.name;
            EXPECT_EQ(slot[38], 1) << "the entry's first 48 bytes";
            for (int i = 48; i < 64; ++i)
                EXPECT_EQ(slot[i], 0) << "the rest of the slot is zero";
        }
        // The caller owns the copy and releases it with free, not delete.
        std::free(copy);
    }
}

} // namespace

TEST_F(RoomLoad, ARoomWithItsOwnPlayerAndFloor)
{
    // Room 17: the player's model and action clips come with the room, bank
    // byte 9, and a walled floor x -256..256, z -1024..1024.
    g_GameState.flags &= ~uint32_t(GAME_FLAG_BANK_CHANGE);
    ASSERT_EQ(Load(17), 0);
    const GameState &g = g_GameState;
    EXPECT_EQ(g.requested_entity_bank, 9);
    // Entry 0 of the pointer table is the player's model, whose byte 2 is the group count.
    const auto *model = static_cast<const uint8_t *>(g.room_block_ptrs[0]);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model[2], 1) << "one group";
    struct Clip {
        int action, frames;
    } clips[] = {{17, 4}, {21, 6}, {22, 8}, {23, 8}};
    // Action clips follow from index 10, so action 17 is entry 27. Byte 2 of a clip is its frame
    // count.
    for (const Clip &c : clips) {
        const auto *clip = static_cast<const uint8_t *>(g.room_block_ptrs[10 + c.action]);
        ASSERT_NE(clip, nullptr) << c.action;
        EXPECT_EQ(clip[2], c.frames) << c.action;
    }
    // Bank 9 is no player bank: the loaders leave the room's player alone.
    CdRom_DetectDiscChange();
    // The flag was cleared before the load, so finding it still clear shows that neither the load
    // nor the disc check asked for a bank change.
    EXPECT_EQ(g.flags & GAME_FLAG_BANK_CHANGE, 0u);
    EXPECT_EQ(Scene_LoadEntityTextures(), 0);

    ASSERT_NE(g.room_collision_data, nullptr);
    // The floor queries below need the collision data bound first.
    ASSERT_EQ(Entity_BindCollision(static_cast<const uint8_t *>(g.room_collision_data),
                                   g.room_collision_size),
              0);
    FieldActor actor{};
    actor.scale = 4096;
    // Positions carry 16 fraction bits. The outer x values lie one unit inside the walls at -256
    // and 256, and each start 5 units off the floor must end with vy at 0.
    for (const int32_t x : {-255, 0, 255}) {
        actor.position = {x << 16, 5 << 16, 1000 << 16, 0};
        // Cleared on each pass, so a floor found for the previous x cannot satisfy the check.
        actor.floor = nullptr;
        Entity_FindFloor(&actor);
        EXPECT_NE(actor.floor, nullptr) << x;
        EXPECT_EQ(actor.position.vy, 0) << x;
    }
    // 300 lies past the wall at 256 while z stays in range, so only x can be the reason no floor
    // is found.
    actor.position = {300 << 16, 0, 0, 0};
    actor.floor = nullptr;
    Entity_FindFloor(&actor);
    EXPECT_EQ(actor.floor, nullptr) << "beyond the wall";
    // Unbinds the room's collision data so that later tests do not query it.
    Entity_BindCollision(nullptr, 0);
}
