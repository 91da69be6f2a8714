// The automation harness from the host's side: button masks of the input
// schedule and of the control command, the JSON state line, and how a quit
// request ends a run.
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_target.h"
#include "game/gameplay/battle/battle_ui.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/game_timers.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/saves/save.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/automation/automation.h"
#include "game/runtime/automation/diagnostics.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/map_order.h"
#include "host/game_areas.h"
#include "host/host_cmdline.h"
#include "platform/lumo_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Button masks are numbers in automatic base: decimal, 0x hexadecimal or a
// leading 0 for octal, with what the C library's reader takes before them.
struct MaskCase {
    const char *name;
    const char *text;
    int pad;     // the --pad-at schedule; -1: refused
    int advance; // the "advance" control command; -1: refused
};
// Both parser tests run this table. The two result columns differ in one row, "5 ", which the
// schedule refuses and the control command accepts. The limit is 16 bits: 0xFFFF passes and 65536
// does not.
const MaskCase kMasks[] = {
    {"decimal", "5", 5, 5},
    {"plus sign", "+5", 5, 5},
    {"hexadecimal", "0x10", 16, 16},
    {"upper-case hexadecimal", "0XfF", 255, 255},
    {"octal", "010", 8, 8},
    {"zero", "0", 0, 0},
    {"leading space", " 5", 5, 5},
    {"largest", "0xFFFF", 0xFFFF, 0xFFFF},
    {"one too large", "65536", -1, -1},
    {"negative wraps past the limit", "-5", -1, -1},
    {"no digits after 0x", "0x", -1, -1},
    {"not octal", "08", -1, -1},
    {"trailing space (a command may end in white space)", "5 ", -1, 5},
    {"trailing letter", "5a", -1, -1},
    {"empty", "", -1, -1},
    {"sign alone", "+", -1, -1},
    {"past 64 bits", "0x10000000000000000", -1, -1},
};

TEST(InputSchedule, ButtonMasks)
{
    for (const MaskCase &c : kMasks) {
        // Parsed events accumulate, so the schedule is emptied before each case; otherwise the
        // counts of 0 and 1 below would include earlier cases.
        Host_FreeSchedules();
        const std::string arg = std::string("100:") + c.text;
        testing::internal::CaptureStderr();
        const int rc = Host_ParsePadEventArg(arg.c_str(), 4);
        // Ends the capture before the first check, so a failing ASSERT cannot leave stderr
        // redirected.
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.pad < 0) {
            EXPECT_EQ(rc, 0) << c.name;
            EXPECT_EQ(err, "Invalid input buttons/order\n") << c.name;
            EXPECT_EQ(g_BootHostPadEventCount, 0u) << c.name;
            // A refused argument adds no event, so there is no entry 0 to inspect.
            continue;
        }
        // These two are ASSERTs because the lines after them read entry 0.
        ASSERT_EQ(rc, 1) << c.name << ": " << err;
        ASSERT_EQ(g_BootHostPadEventCount, 1u) << c.name;
        EXPECT_EQ(g_BootHostPadEvents[0].vblank, 100u) << c.name;
        EXPECT_EQ(g_BootHostPadEvents[0].buttons, c.pad) << c.name;
        EXPECT_EQ(g_BootHostPadEvents[0].reserved, 0) << c.name;
    }
    Host_FreeSchedules();
}

TEST(ControlCommand, AdvanceTakesButtonMasksAsTheCommandLineDoes)
{
    for (const MaskCase &c : kMasks) {
        const std::string line = std::string("advance 4 ") + c.text;
        ControlCommand out{};
        const char *error = nullptr;
        const int rc = Boot_ParseControlCommand(line.c_str(), 100, &out, &error);
        // A refusal is checked here by its return value alone; which message goes with it is the
        // subject of the next test.
        if (c.advance < 0) {
            EXPECT_EQ(rc, -1) << c.name;
            continue;
        }
        // The error pointer may still be null, and streaming a null string is not allowed, hence
        // the fallback to an empty one.
        ASSERT_EQ(rc, 0) << c.name << ": " << (error ? error : "");
        EXPECT_EQ(out.kind, CONTROL_ADVANCE) << c.name;
        EXPECT_EQ(out.frames, 4u) << c.name;
        EXPECT_EQ(out.buttons, uint32_t(c.advance)) << c.name;
    }
}

TEST(ControlCommand, RefusedMasksKeepTheirMessages)
{
    // Two messages are told apart. Without a digit to read, as after a lone sign, the mask counts
    // as missing. A number that is read but exceeds 16 bits is invalid, which includes -1, as it
    // wraps to a huge unsigned value.
    struct Case {
        const char *name;
        const char *line;
        const char *error;
    } cases[] = {
        {"no mask", "advance 4 ", "Missing control buttons\n"},
        {"sign alone", "advance 4 +", "Missing control buttons\n"},
        {"too large", "advance 4 0x10000", "Invalid control advance/buttons\n"},
        {"negative", "advance 4 -1", "Invalid control advance/buttons\n"},
        {"overflow", "advance 4 99999999999999999999", "Invalid control advance/buttons\n"},
    };
    for (const Case &c : cases) {
        ControlCommand out{};
        const char *error = nullptr;
        EXPECT_EQ(Boot_ParseControlCommand(c.line, 100, &out, &error), -1) << c.name;
        EXPECT_STREQ(error, c.error) << c.name;
    }
}

// The value text of a key of the outermost object ("" when absent).
std::string Value(const std::string &json, const std::string &key)
{
    // A small scanner instead of a JSON parser. It tracks nesting depth and whether it is inside a
    // string, so a key of the same name in a nested object is passed over.
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (in_string) {
            // A string ends at the next quote, so the text must not contain escaped quotes.
            in_string = c != '"';
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') --depth;
        if (c != '"') continue;
        in_string = true;
        // The match includes both quotes and the colon, three characters beyond the key. A longer
        // key that starts the same way, or a string value with the same text, therefore does not
        // match.
        if (depth != 1 || json.compare(i, key.size() + 3, "\"" + key + "\":") != 0) continue;
        const size_t from = i + key.size() + 3;
        // Nesting within the value. In {"a":[1,2],"b":3} the bracket raises it to 1, so the comma
        // between 1 and 2 is skipped and a yields [1,2].
        int inner = 0;
        for (size_t k = from; k < json.size(); ++k) {
            const char v = json[k];
            if (v == '{' || v == '[') ++inner;
            // A closing bracket at level 0 belongs to the outer object and ends the last value, as
            // for b above; deeper ones just lower the level. Brackets and commas inside strings
            // are counted too, so values must not hold them in text.
            if ((v == '}' || v == ']') && inner-- == 0) return json.substr(from, k - from);
            if (v == ',' && inner == 0) return json.substr(from, k - from);
        }
    }
    return "";
}

void Put16(size_t offset, uint16_t v)
{
    // The low byte goes first whatever the byte order of the host.
    g_SaveRuntimeState[offset] = uint8_t(v);
    g_SaveRuntimeState[offset + 1] = uint8_t(v >> 8);
}

void Put32(size_t offset, uint32_t v)
{
    // Low half first: 74565 is 0x12345 and is stored as 45 23 01 00.
    Put16(offset, uint16_t(v));
    Put16(offset + 2, uint16_t(v >> 16));
}

std::string Numbers(const std::vector<unsigned> &values)
{
    // Written without spaces, because the result is compared as text with the printed JSON. An
    // empty list gives [].
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + std::to_string(values[i]);
    return text + "]";
}

// The protagonist and the inventory come from the runtime state record (its
// offsets as the save file lays them out, counted from 0x100); the timers
// print as their three fields, in timer order.
TEST(DiagnosticJson, PrintsTheRuntimeStateTheTimersAndNullForStateNobodyKeeps)
{
    ASSERT_EQ(Host_BindGameAreas(), 0);
    // Starts from zeros, so the fields and slots not set below have a known printed value.
    std::memset(g_SaveRuntimeState, 0, SAVE_RUNTIME_STATE_BYTES);
    // Larger than 16 bits, so both halves of the field have to be read.
    Put32(32, 74565);              // total EXP
    Put16(38, 456);                // maximum HP
    Put16(40, 321);                // current HP
    // The index counts from 0 and is printed twice, as level_index 4 and as level 5.
    g_SaveRuntimeState[42] = 4;    // level index
    g_SaveRuntimeState[43] = 2;    // new-game count
    g_SaveRuntimeState[44] = 60;   // bag base capacity, above the bag's 50 slots
    // The printed capacity must be 50, not 60.
    Put32(48, 7);                  // bonus points
    Put16(62, 9);                  // energy bonus pool
    // 0xFF is printed as slot -1.
    g_SaveRuntimeState[64] = 0xFF; // no weapon
    g_SaveRuntimeState[66] = 3;    // armour in bag slot 3
    Put32(68, 0x80001);            // spell flags
    // Seven 16-bit values from offset 72, each different, so a swapped or shifted one shows.
    for (int i = 0; i < 7; ++i)
        Put16(72 + 2 * i, uint16_t(11 + i));
    Put16(104, 0x36);               // bag slot 0
    // The last of 50 two-byte slots; the bag ends at 204, where the equipment records begin.
    // Setting the first and last element of an area checks both its start and its length.
    Put16(104 + 2 * 49, 0x101);     // bag slot 49
    g_SaveRuntimeState[204] = 0xAB; // equipment record 0, byte 0
    // The last of 4096 record bytes, just before the six counts at 4300.
    g_SaveRuntimeState[204 + 4095] = 0x5C;
    for (int i = 0; i < 6; ++i)
        Put16(4300 + 2 * i, uint16_t(100 + i));
    // Storage holds 100 two-byte entries, so the special storage follows at 4312 + 200 = 4512.
    Put16(4312, 0x22);          // storage entry 0
    Put16(4512 + 2 * 81, 0x33); // special storage entry 81
    std::memset(g_InventoryItemWorkspace, 0, sizeof g_InventoryItemWorkspace);
    g_InventoryItemWorkspace[200] = 0x13;       // category record 0, byte 0
    // Nine records of 32 bytes make 288 bytes, so 287 is the last one.
    g_InventoryItemWorkspace[200 + 287] = 0xE7; // category record 8, byte 31
    // The bonus adds to the printed capacity and is kept outside the record, so clearing the
    // record does not reset it.
    Inv_SetBonusSlotCount(0);
    g_GameTimers = GameTimers{};
    // The flags print as a number: running alone is 1, and with counting down it is 3. Timers 1
    // and 2 stay zero and must still be printed, so that the position tells which timer it is.
    g_GameTimers.timer[0] = {TIMER_RUNNING, 1234, 21600000};
    g_GameTimers.timer[3] = {TIMER_RUNNING | TIMER_COUNT_DOWN, -5, 0};

    testing::internal::CaptureStdout();
    Boot_PrintHostDiagnosticJson(1);
    const std::string line = testing::internal::GetCapturedStdout();

    EXPECT_EQ(Value(line, "character"),
              "{\"level_index\":4,\"level\":5,\"total_exp\":74565,\"saved_hp\":321,"
              "\"saved_max_hp\":456,\"bonus_points\":7,\"new_game_count\":2,\"spell_flags\":"
              "524289,\"vq_bonus_pool\":9,\"stat_allocation\":[11,12,13,14,15,16,17]}");
    // The lists are printed at full length, empty slots included: 50, 100 and 82 entries.
    std::vector<unsigned> bag(50, 0), storage(100, 0), special(82, 0);
    bag[0] = 0x36;
    bag[49] = 0x101;
    storage[0] = 0x22;
    special[81] = 0x33;
    // Two hex digits a byte: the first and last byte are set, with 4094 zero bytes between them.
    const std::string records = "ab" + std::string(2 * 4094, '0') + "5c";
    EXPECT_EQ(Value(line, "inventory"),
              "{\"capacity\":50,\"slots\":" + Numbers(bag) + ",\"equipment_records\":\"" + records +
                  "\",\"special_records\":\"13" + std::string(2 * 286, '0') +
                  "e7\",\"category_counts\":" + Numbers({100, 101, 102, 103, 104, 105}) +
                  ",\"storage\":" + Numbers(storage) + ",\"special_storage\":" + Numbers(special) +
                  ",\"weapon_slot\":-1,\"armor_slot\":3}");
    EXPECT_EQ(Value(line, "timers"),
              "[{\"flags\":1,\"current\":1234,\"limit\":21600000},"
              "{\"flags\":0,\"current\":0,\"limit\":0},{\"flags\":0,\"current\":0,\"limit\":0},"
              "{\"flags\":3,\"current\":-5,\"limit\":0}]");
    EXPECT_EQ(Value(line, "event"), "\"frame_limit\"");
}

// In battle the combat, reward and detail members show the battle's state:
// the player's gauges and each enemy's record; outside it the detail is empty.
TEST(DiagnosticJson, BattleMembersFollowTheBattle)
{
    ASSERT_EQ(Host_BindGameAreas(), 0);
    // The globals set below point at these locals, so they have to be cleared before the test
    // returns.
    FieldActor player{}, enemy{};
    // A copy, so the shared initial record stays unchanged. Fields not set here, such as the
    // defence, are compared with what the copy holds.
    EnemyCombatRecord record = g_EnemyCombatantInitial;
    record.hp = 30;
    record.max_hp = 30;
    record.gauge = 40;
    record.gauge_speed = 20;
    record.instance = 2;
    enemy.type = 3;
    enemy.sub = 1;
    enemy.combat_record = &record;
    // The test sets no player HP; the 45 of 45 expected below is what the state holds after this
    // call. The player's fields are set after it.
    Save_InitSystem();
    player.combat_record = &g_EzuBattleState;
    player.action = 4;
    // Player and enemy share one actor list, yet the enemies member must list just the enemy.
    player.next = &enemy;
    g_EzuBattleState.gauge = 9000;
    // Without a weapon block the ammo is printed as null.
    g_EzuBattleState.weapon_block = nullptr;
    g_PlayerEntity = &player;
    g_FieldActorListHead = &player;
    g_BattleModeState = BATTLE_VICTORY;
    g_BattleLiveEnemyCount = 0;
    g_BattleFrameCounter = 12;
    g_BattleExpReward = 30;
    g_BattleVqBonusReward = 10;
    // Gives all slots the same empty value, so the eight unused ones print as id 0, extra -1.
    for (BattleRewardSlot &r : g_BattleRewardSlots)
        r = {0, -1};
    // Two equal rewards on purpose: they must stay separate entries and not be merged.
    g_BattleRewardSlots[0] = {6, -1};
    g_BattleRewardSlots[1] = {6, -1};
    g_GameStateBlock |= STATE_BATTLE;
    testing::internal::CaptureStdout();
    Boot_PrintHostDiagnosticJson(1);
    std::string line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Value(line, "combat"), "{\"mode\":2,\"live_enemies\":0,\"player_hp\":45,"
                                     "\"player_max_hp\":45}");
    // Ten slots are printed: the two set above and eight empty ones.
    std::string rolled = "{\"id\":6,\"extra\":-1},{\"id\":6,\"extra\":-1}";
    for (int i = 2; i < 10; ++i)
        rolled += ",{\"id\":0,\"extra\":-1}";
    // Victory makes result_phase true, but the remaining list is null until the rewards are shown.
    EXPECT_EQ(Value(line, "battle_rewards"), "{\"result_phase\":true,\"exp\":30,\"vq_bonus\":10,"
                                             "\"rolled\":[" +
                                                 rolled + "],\"remaining\":null}");
    // Once the review shows the rewards, the reward list is listed.
    MenuWidget_InitPool();
    Ezu_SetTotalExp(30, 10, g_BattleRewardSlots);
    testing::internal::CaptureStdout();
    Boot_PrintHostDiagnosticJson(1);
    const std::string rewards = Value(testing::internal::GetCapturedStdout(), "battle_rewards");
    // The search stops before the item number, which the test does not fix.
    const size_t at = rewards.find("\"remaining\":[{\"value\":6,\"item\":");
    EXPECT_NE(at, std::string::npos) << rewards;
    // Searching on from the first match finds the second reward, which has the same value 6.
    EXPECT_NE(rewards.find("},{\"value\":6,\"item\":", at), std::string::npos) << rewards;
    // Drops the reward list and its widgets so that they do not show in later prints.
    MenuWidget_InitPool();
    Inv_ResetActiveList();
    const CombatRecord &r = g_EzuBattleState;
    // The line checked here is still the first print, taken before the rewards were shown. Numbers
    // the test does not fix are read from the live state now, so nothing in between may change
    // them.
    EXPECT_EQ(Value(line, "battle_detail"),
              "{\"frame\":12,\"rng_frame\":" + std::to_string(g_FrameRngCounter) +
                  ",\"player\":{\"vq_raw\":" + std::to_string(r.energy) +
                  ",\"vq_max_raw\":" + std::to_string(r.energy_max) +
                  ",\"atb\":9000,\"state_flags\":0,\"ammo\":null,\"vq_recovery_step\":" +
                  std::to_string(r.energy_regen) +
                  ",\"vq_recovery_divisor\":" + std::to_string(r.regen_counter) +
                  ",\"vq_full_guard_frames\":" + std::to_string(r.energy_full_count) +
                  ",\"action_mode\":4},\"enemies\":[{\"type\":3,"
                  "\"sub\":1,\"model_bank\":3,\"identity\":2,\"mode\":0,\"hp\":30,"
                  "\"hp_limit\":30,\"defense\":" +
                  std::to_string(record.defense) +
                  ",\"core_flags\":0,\"state_flags\":0,\"status_flags\":" +
                  std::to_string(record.resistances) + ",\"atb\":40,\"atb_step\":20}]}");

    // The actors are still linked at this point. Clearing the battle bit alone has to turn the
    // player into null and empty the enemy list.
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
    g_BattleModeState = 0;
    g_BattleFrameCounter = 0;
    testing::internal::CaptureStdout();
    Boot_PrintHostDiagnosticJson(1);
    line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Value(line, "battle_detail"),
              "{\"frame\":0,\"rng_frame\":" + std::to_string(g_FrameRngCounter) +
                  ",\"player\":null,\"enemies\":[]}");
    // The player and enemy are locals, so these pointers would dangle after the return.
    g_PlayerEntity = nullptr;
    g_FieldActorListHead = nullptr;
    g_BattleExpReward = 0;
    g_BattleVqBonusReward = 0;
    for (BattleRewardSlot &slot : g_BattleRewardSlots)
        slot = {};
}

// With a control point the command menu's state shows, and in battle the
// target list nearest first, a target whose actor has left as null.
TEST(DiagnosticJson, ControlShowsTheCommandMenuAndTheTargets)
{
    ASSERT_EQ(Host_BindGameAreas(), 0);
    // Two targets are made, but just one is linked into the actor list further down. The other
    // stands for an actor that has left.
    FieldActor player{}, near{}, gone{};
    EnemyCombatRecord record = g_EnemyCombatantInitial;
    near.type = 3;
    near.sub = 2;
    near.combat_record = &record;
    // The actor's top point is what the targets print as aim_position.
    near.render.top_point[0] = 30;
    near.render.top_point[1] = -40;
    near.render.top_point[2] = 50;
    Save_InitSystem();
    WeaponCombatBlock weapon{};
    weapon.range = 1500;
    g_EzuBattleState.weapon_block = &weapon;
    player.combat_record = &g_EzuBattleState;
    player.next = &near;
    g_PlayerEntity = &player;
    g_FieldActorListHead = &player;
    // An entry holds the actor, its distance and its angle. The third, empty entry marks the end,
    // so two targets are printed.
    g_BattleTargetList[0] = {&near, 58, 559, 0};
    g_BattleTargetList[1] = {&gone, 90, -12, 0};
    g_BattleTargetList[2] = {};
    g_BattleItemMenuState = 2;
    g_BattleTargetCycleMode = 5;
    g_BattleTargetIndex = 1;
    g_BattleActiveTurnSlot = 2;
    g_BattleRemainingActions = 3;
    g_BattleActionQueueCount = 4;
    std::memset(g_SaveRuntimeState, 0, SAVE_RUNTIME_STATE_BYTES);
    Put32(48, 7); // bonus points
    g_GameStateBlock |= STATE_BATTLE;
    // Kept and put back at the end, because a value that stays set would add the control member to
    // later prints.
    const uint32_t control_at = g_BootHostControlAt;
    g_BootHostControlAt = 40;
    testing::internal::CaptureStdout();
    Boot_PrintHostDiagnosticJson(0);
    std::string line = testing::internal::GetCapturedStdout();
    // This part is shared by both checks: the menu state prints the same in battle and outside it.
    const std::string head = "{\"item_state\":2,\"target_cycle\":5,\"target_index\":1,"
                             "\"turn_slot\":2,\"remaining_actions\":3,\"queue_count\":4,";
    EXPECT_EQ(Value(line, "control"),
              head + "\"range\":1500,\"bonus_points\":7,\"targets\":[{\"type\":3,\"sub\":2,"
                     "\"distance\":58,\"angle\":559,\"aim_position\":[30,-40,50]},null]}");
    // Outside battle there are no targets; without a weapon no range.
    g_GameStateBlock &= ~uint32_t(STATE_BATTLE);
    // Also drops the pointer to the local weapon before it goes out of scope.
    g_EzuBattleState.weapon_block = nullptr;
    testing::internal::CaptureStdout();
    Boot_PrintHostDiagnosticJson(0);
    line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Value(line, "control"), head + "\"range\":null,\"bonus_points\":7,\"targets\":[]}");
    g_BootHostControlAt = control_at;
    g_BattleTargetList[0] = {};
    Save_ResetGlobalFlags();
    g_BattleTargetCycleMode = 0;
    g_BattleTargetIndex = 0;
    g_PlayerEntity = nullptr;
    g_FieldActorListHead = nullptr;
}

// The bag's capacity counts the equipped armour's bonus slots, up to 50.
TEST(DiagnosticJson, InventoryCapacityCountsTheBonusSlots)
{
    ASSERT_EQ(Host_BindGameAreas(), 0);
    // The sum is capped, not the base: 20 + 4 = 24 passes through, while 48 + 4 = 52 is cut to 50.
    struct Case {
        const char *name;
        int base, bonus;
        const char *prefix;
    } cases[] = {
        {"20 + 4", 20, 4, "{\"capacity\":24,"},
        {"48 + 4 stops at 50", 48, 4, "{\"capacity\":50,"},
    };
    for (const Case &c : cases) {
        std::memset(g_SaveRuntimeState, 0, SAVE_RUNTIME_STATE_BYTES);
        g_SaveRuntimeState[44] = uint8_t(c.base);
        // Set again for each case, as clearing the record does not touch the bonus count.
        Inv_SetBonusSlotCount(c.bonus);
        testing::internal::CaptureStdout();
        Boot_PrintHostDiagnosticJson(1);
        const std::string line = testing::internal::GetCapturedStdout();
        // Searching backwards from position 0 can match just there, so a result of 0 means that
        // the text starts with the prefix.
        EXPECT_EQ(Value(line, "inventory").rfind(c.prefix, 0), 0u) << c.name;
    }
    // The bonus count is global and would raise the capacity seen by later tests.
    Inv_SetBonusSlotCount(0);
}

// The map order prints its state, and its active record only while one is
// loaded with a list the record can hold.
TEST(Diagnostics, GlyphSelectionPrintsTheMapOrder)
{
    ASSERT_EQ(Host_BindGameAreas(), 0);
    // The layout used below: 24 codes from byte 4, the list count at 28, then two parallel lists
    // of up to 100 bytes, indices from 29 and keys from 129.
    uint8_t record[1 + MAP_ORDER_RECORD_BYTES] = {};
    record[0] = 20;
    for (int i = 0; i < 24; ++i)
        record[4 + i] = uint8_t(i + 1);
    record[28] = 2;
    record[29] = 5, record[30] = 6;
    // The keys start 100 bytes after the indices. With a count of 101 the last index would already
    // be the first key, which is why that case must print null.
    record[129] = 9, record[130] = 8;
    const std::string state = "\"active\":1,\"code_index\":2,\"code\":7,\"selected\":0,"
                              "\"load_failed\":0,\"seed\":1234,\"table\":";
    const std::string codes = "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24]";
    struct Case {
        const char *name;
        uint8_t active, list_count;
        bool table;
        std::string expected;
    } cases[] = {
        {"inactive", 0, 2, false,
         "{\"active\":0,\"code_index\":2,\"code\":7,\"selected\":0,\"load_failed\":0,"
         "\"seed\":1234,\"table\":null}"},
        {"active", 1, 2, true,
         "{" + state + "{\"count\":2,\"codes\":" + codes + ",\"indices\":[5,6],\"keys\":[9,8]}}"},
        {"list past 100", 1, 101, true, "{" + state + "null}"},
        {"no record", 1, 2, false, "{" + state + "null}"},
    };
    // Put back after the loop, since the state set in it points at the local record.
    const FontSelectionState saved = g_FontSelectionState;
    for (const Case &c : cases) {
        // The cases share one record and differ in its count, so the count is written anew each
        // time.
        record[28] = c.list_count;
        g_FontSelectionState = {c.active, 2, 7, 0, 0, 1234, c.table ? record : nullptr};
        testing::internal::CaptureStdout();
        Boot_PrintHostDiagnosticJson(1);
        const std::string line = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Value(line, "glyph_selection"), c.expected) << c.name;
    }
    g_FontSelectionState = saved;
}

// A quit request ends the run at the next vblank through exit, so the
// program's clean-up runs; nothing else in the vblank happens first.
TEST(QuitRequestDeathTest, TheNextVBlankExitsWithStatus0)
{
    // The threadsafe style runs the test program again for the child instead of continuing from a
    // fork, so other threads of the parent cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit status 0 can come just from the second poll. If that poll returns, the block prints a
    // line and leaves through _Exit with status 3, which fails the test.
    EXPECT_EXIT(
        {
            g_BootHostVBlankLimit = 0;
            g_BootHostControlAt = 0;
            Boot_PollHost(); // no request: the vblank only counts
            Lumo_RequestQuit();
            Boot_PollHost();
            std::fputs("still running\n", stderr);
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Lumo_QuitRequested(), 0) << "the request stayed in the child";
}

} // namespace
