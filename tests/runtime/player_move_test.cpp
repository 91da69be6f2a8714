// Player movement: the rule lists by action, the walk, run, stand and turn
// handlers, camera-relative velocity and the mirrored room.
#include "game/gameplay/battle/combat_record.h"
#include "game/render/view_state.h"
#include "game/runtime/actors/actions.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/pad.h"
#include "game/runtime/actors/player_move.h"
#include "support/script_scene.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Velocities are fixed point with 16 fraction bits, so 5.0 is 5 × 65536 = 0x50000.
constexpr int32_t D = 0x50000;  // walk: 5.0 × speed 1.0 × scale 1.0
// 46340 / 65536 is about 0.7071, the share of each axis on a diagonal: 5 × 46340 = 231700.
// Diagonal walking is therefore as fast as straight walking.
constexpr int32_t F = 231700;   // D × 46340 / 65536
constexpr int32_t R = 0x168000; // run: 22.5

class Movement : public rt::ScriptScene
{
  protected:
    void SetUp() override
    {
        rt::ScriptScene::SetUp();
        Load({rt::Script{}});
        // The actions these tests enter need an entry in the clip table, and all share one clip. A
        // test that uses another action must add its entry first, as ActionsWithoutAListOrADefault
        // does for action 4.
        for (int action :
             {int(ACTION_TURN), int(ACTION_STAND), int(ACTION_WALK), int(ACTION_RUN), 40, 41})
            g_GameState.room_block_ptrs[ACTION_TABLE_SLOT + action] = clip_;
        view_ = g_GameAreas.g_GeomScroll;
        // The view belongs to the shared game areas, so it is saved here and TearDown puts it
        // back.
        saved_view_ = *view_;
        view_->direction = Matrix{};
        // With 4096 as 1.0 this is the identity matrix, so the camera does not turn the velocity
        // and the expected values can be read straight from the pad direction.
        for (int i = 0; i < 3; ++i)
            view_->direction.m[i][i] = 4096;
        view_->digital_yaw = 0;
        view_->analogue_yaw = 0;
        std::memset(g_PadPackets[0], 0, PAD_PACKET_BYTES);
        g_PadPackets[0][1] = 0x41; // digital pad
        g_FieldMoveLock = 0;
        g_GameStateBlock = 0;
        player_ = Spawn(0);
        ASSERT_NE(player_, nullptr);
        // The tests steer the handlers through g_EzuBattleState, which works only if the spawned
        // player uses that very record.
        ASSERT_EQ(player_->combat_record, &g_EzuBattleState);
        g_EzuBattleState.status = 0;
    }
    void TearDown() override
    {
        *view_ = saved_view_;
        g_FieldMoveLock = 0;
        g_GameStateBlock = 0;
        g_FieldPadBits = g_FieldPadPressed = 0;
        g_EzuBattleState.status = 0;
        rt::ScriptScene::TearDown();
    }
    // Runs the rule list of `action` with `buttons` held; the action value
    // the handlers left.
    int Rules(int action, uint32_t buttons)
    {
        // ASSERT macros cannot be used in a function that returns a value. The -1 matches no
        // action, so the caller's comparison fails as well.
        if (!g_EntityInputRulesByMode[action]) {
            ADD_FAILURE() << "no rule list for action " << action;
            return -1;
        }
        Entity_SetActionMode(player_, uint16_t(action));
        g_FieldPadBits = buttons;
        // Only held buttons are supplied; no new press is reported to the rules.
        g_FieldPadPressed = 0;
        int value = action;
        // The value goes in as the action whose list is run and comes back as the action chosen by
        // the handlers.
        Scene_CheckFlagBits(player_, g_EntityInputRulesByMode, &value);
        return value;
    }
    uint8_t clip_[12] = {2, 0, 4};
    GeomScrollState *view_ = nullptr;
    GeomScrollState saved_view_{};
    FieldActor *player_ = nullptr;
};

TEST_F(Movement, RuleListsFollowThePad)
{
    // Yaw has 4096 units to a turn: Down is 0, Left 1024, Up 2048 and Right 3072. A diagonal lies
    // halfway, so Up with Right is 2560. When opposite directions are held, Up wins over Down and
    // Left over Right.
    struct Case {
        const char *name;
        int action;
        uint32_t buttons;
        int16_t camera_yaw;
        int expected_action;
        int16_t yaw;
        int32_t vx, vz;
    } cases[] = {
        {"Up walks up-screen", ACTION_WALK, 0x8, 0, ACTION_WALK, 2048, 0, D},
        {"Up+Down walks up", ACTION_WALK, 0x28, 0, ACTION_WALK, 2048, 0, D},
        {"Down walks down", ACTION_WALK, 0x20, 0, ACTION_WALK, 0, 0, -D},
        {"Left+Right walks left", ACTION_WALK, 0x50, 0, ACTION_WALK, 1024, -D, 0},
        {"Right", ACTION_WALK, 0x10, 0, ACTION_WALK, 3072, D, 0},
        {"Up+Right diagonal", ACTION_WALK, 0x18, 0, ACTION_WALK, 2560, F, F},
        {"Down+Left diagonal", ACTION_WALK, 0x60, 0, ACTION_WALK, 512, -F, -F},
        {"camera yaw added", ACTION_WALK, 0x8, 100, ACTION_WALK, 2148, 0, D},
        {"game button 0x1 with Up runs", ACTION_WALK, 0x9, 0, ACTION_RUN, 2048, 0, R},
        {"standing, a direction walks", ACTION_STAND, 0x40, 0, ACTION_WALK, 1024, -D, 0},
        {"running, the direction alone walks", ACTION_RUN, 0x20, 0, ACTION_WALK, 0, 0, -D},
        {"walking, 0x1 alone stands", ACTION_WALK, 0x1, 0, ACTION_STAND, 0, 0, 0},
        {"walking, nothing stands", ACTION_WALK, 0, 0, ACTION_STAND, 0, 0, 0},
    };
    for (const Case &c : cases) {
        player_->rotation.vy = 0;
        player_->velocity = Vector{};
        // Only the yaw follows this field. With camera yaw 100, Up gives 2048 + 100 = 2148, but
        // the velocity is still straight along z because it is turned by the direction matrix.
        view_->digital_yaw = c.camera_yaw;
        const int value = Rules(c.action, c.buttons);
        EXPECT_EQ(value, c.expected_action) << c.name;
        // The returned value and the actor's own field are checked apart, because the handlers
        // have to keep both in step.
        EXPECT_EQ(player_->action, c.expected_action) << c.name;
        EXPECT_EQ(player_->rotation.vy, c.yaw) << c.name;
        EXPECT_EQ(player_->velocity.vx, c.vx) << c.name;
        EXPECT_EQ(player_->velocity.vy, 0) << c.name;
        EXPECT_EQ(player_->velocity.vz, c.vz) << c.name;
    }
}

TEST_F(Movement, ActionsWithoutAListOrADefault)
{
    // Action 21's list has no default: no direction leaves everything.
    player_->velocity = {7, 0, 9, 0};
    EXPECT_EQ(Rules(ACTION_STAND, 0), ACTION_STAND);
    EXPECT_EQ(player_->velocity.vx, 7);
    EXPECT_EQ(player_->velocity.vz, 9);
    // Action 40 is used as a battle stand further down, but it can only be a result: passing it to
    // Rules would fail for lack of a list.
    EXPECT_EQ(g_EntityInputRulesByMode[40], nullptr);
    // Action 4 runs on a direction without game button 0x1.
    g_GameState.room_block_ptrs[ACTION_TABLE_SLOT + 4] = clip_;
    EXPECT_EQ(Rules(4, 0x8), ACTION_RUN);
    EXPECT_EQ(player_->velocity.vz, R);
}

TEST_F(Movement, MirroredRoomNegatesYawAndX)
{
    struct Case {
        const char *name;
        uint32_t buttons;
        uint32_t status;
        int16_t yaw;
        int32_t vx;
    } cases[] = {
        // Right: 3072 + 2048 = 1024 (mod 4096), negated 3072.
        {"right", 0x10, 0, 3072, -D},
        // A quarter turn in bits 17-18 adds 1024 first: 2048, negated 2048.
        {"right, one quarter turn", 0x10, 0x20000, 2048, -D},
        // Up-Left: 1536 + 2048 = 3584, negated 512; local x -F negated.
        {"up-left", 0x48, 0, 512, F},
    };
    // Bit 0x10 of the movement lock selects the mirrored handling. Camera yaw is 0 here, so the
    // rows show only the half turn, the quarter turns and the negation.
    g_FieldMoveLock = 0x10;
    for (const Case &c : cases) {
        g_EzuBattleState.status = c.status;
        Rules(ACTION_WALK, c.buttons);
        EXPECT_EQ(player_->rotation.vy, c.yaw) << c.name;
        // The quarter turn changes the yaw but not the velocity: both Right rows expect -D.
        EXPECT_EQ(player_->velocity.vx, c.vx) << c.name;
    }
}

TEST_F(Movement, TurnKeepsVelocity)
{
    // Left with camera yaw 50 is 1074. Mirrored, -1074 - 2048 = -3122, which is 974 modulo 4096.
    // Status 0x40000 puts 2 into bits 17-18, so another 2048 comes off and the result is 3022.
    struct Case {
        const char *name;
        uint32_t buttons;
        uint16_t lock;
        uint32_t status;
        int16_t yaw;
    } cases[] = {
        {"left", 0x40, 0, 0, 1024 + 50},
        // Mirrored: -(1024 + 50) - 2048.
        {"left, mirrored", 0x40, 0x10, 0, int16_t((-(1074) - 2048) & 0xFFF)},
        // Two quarter turns take 2048 more.
        {"left, mirrored, two quarter turns", 0x40, 0x10, 0x40000,
         int16_t((-(1074) - 2048 - 2048) & 0xFFF)},
    };
    view_->digital_yaw = 50;
    for (const Case &c : cases) {
        g_FieldMoveLock = c.lock;
        g_EzuBattleState.status = c.status;
        player_->velocity = {3, 0, 4, 0};
        g_FieldPadBits = c.buttons;
        int value = ACTION_TURN;
        ASSERT_NE(g_EntityInputRulesByMode[value], nullptr);
        // The list is run directly and not through Rules, which would first call
        // Entity_SetActionMode.
        Scene_CheckFlagBits(player_, g_EntityInputRulesByMode, &value);
        EXPECT_EQ(player_->action, ACTION_TURN) << c.name;
        EXPECT_EQ(player_->rotation.vy, c.yaw) << c.name;
        EXPECT_EQ(player_->velocity.vx, 3) << c.name;
        EXPECT_EQ(player_->velocity.vz, 4) << c.name;
    }
    // No direction: the turn list's default stands.
    g_FieldMoveLock = 0;
    // Unlike the stand list, this one has a default that also clears the velocity, so the x value
    // 3 left by the loop becomes 0.
    EXPECT_EQ(Rules(ACTION_TURN, 0), ACTION_STAND);
    EXPECT_EQ(player_->velocity.vx, 0);
}

TEST_F(Movement, BattleRunSpeedsAndActions)
{
    struct Case {
        const char *name;
        uint32_t status;
        int32_t vz;
    } cases[] = {
        {"slow stance", 0x40, 0xB4000},
        {"fast run", 0x100, 0x21C000},
        {"slow stance wins over fast run", 0x140, 0xB4000},
        {"plain", 0, R},
    };
    // In battle these two entries take the place of the normal stand and run actions, so the rules
    // must return 40 and 41.
    g_EzuBattleState.actions[0] = 40; // battle stand
    g_EzuBattleState.actions[1] = 41; // battle run
    g_GameStateBlock = STATE_BATTLE;
    for (const Case &c : cases) {
        g_EzuBattleState.status = c.status;
        // In battle the walk rule runs too.
        EXPECT_EQ(Rules(ACTION_WALK, 0x8), 41) << c.name;
        EXPECT_EQ(player_->action, 41) << c.name;
        EXPECT_EQ(player_->velocity.vz, c.vz) << c.name;
    }
    EXPECT_EQ(Rules(ACTION_WALK, 0), 40);
    EXPECT_EQ(player_->action, 40);
    EXPECT_EQ(player_->velocity.vz, 0);
}

TEST_F(Movement, AnalogueStickUpMovesUpScreen)
{
    g_PadPackets[0][1] = 0x73;
    g_PadPackets[0][6] = 128; // x centred
    g_PadPackets[0][7] = 0;   // y full up
    view_->analogue_yaw = 200;
    Rules(ACTION_WALK, 0x8);
    // With an analogue packet the yaw is taken from analogue_yaw; digital_yaw is still 0 from
    // SetUp.
    EXPECT_EQ(player_->rotation.vy, 2048 + 200);
    EXPECT_EQ(player_->velocity.vx, 0);
    // The stick is fully up, but the speed is that of walking: Rules writes the pad bits itself
    // and leaves out the run bit 0x1.
    EXPECT_EQ(player_->velocity.vz, D);
}

} // namespace
