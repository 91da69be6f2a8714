// Keyboard, gamepad and schedule input into game buttons.
#include "game/runtime/game_state.h"
#include "game/runtime/pad.h"
#include "game/runtime/scene_token.h"
#include "host/game_areas.h"
#include "lumo/kernel.h"
#include "platform/lumo_platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace
{

// Scancodes of the default keys and the extra keys.
enum {
    // The values are SDL scancodes, so they name key positions and not characters. The tables
    // below also use bare scancodes: 26 and 4 stand for W and A.
    KEY_V = 25,
    KEY_C = 6,
    KEY_X = 27,
    KEY_Z = 29,
    KEY_TAB = 43,
    KEY_RETURN = 40,
    KEY_SPACE = 44,
    KEY_LSHIFT = 225,
    KEY_RIGHT = 79,
    KEY_LEFT = 80,
    KEY_DOWN = 81,
    KEY_UP = 82
};

class Pad : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(Host_BindGameAreas(), 0); // the pad reads the menus' focus
        g_GameState = GameState{};
        g_GameStateBlock = 0;
        // Packet 0 is put back to all zeros before the pad input is reset, so stick values that a
        // previous test left there do not reach this one.
        uint8_t idle[34] = {};
        Lumo_PadsSet(0, idle, 34);
        Boot_ResetPadInput();
        Boot_BuildRenderFlagTable();
        // KeyboardTable moves binding 5 to scancode 16 and does not put it back, so every test
        // starts by restoring it.
        Lumo_SetKeyboardBinding_SDL3(5, KEY_Z); // Circle back to its default
    }
    void Keys(std::initializer_list<int> down)
    {
        for (int k : down)
            Boot_WatchPadEvent(PAD_EVENT_KEY_DOWN, k);
    }
    void Release(std::initializer_list<int> up)
    {
        for (int k : up)
            Boot_WatchPadEvent(PAD_EVENT_KEY_UP, k);
    }
    // The interactive gather step: the keyboard packet is rebuilt every frame.
    uint32_t Frame(void)
    {
        // Publishing must come first, because Field_HandleStateTransition takes its input from the
        // packets. InvalidPacketGivesOneStart relies on this and edits a packet between the two
        // steps.
        Boot_PublishKeyboardPacket();
        Field_HandleStateTransition();
        return g_FieldPadBits;
    }
};

TEST_F(Pad, KeyboardTable)
{
    struct Case {
        const char *name;
        std::initializer_list<int> keys;
        uint32_t bits;
    } cases[] = {
        {"nothing", {}, 0},
        {"Start", {KEY_RETURN}, 0x4},
        {"keypad Enter is Start", {88}, 0x4},
        {"Select", {KEY_TAB}, 0x2},
        {"arrows", {KEY_UP, KEY_LEFT}, 0x48},
        {"W A S D", {26, 4}, 0x48},
        {"Triangle", {KEY_C}, 0x10000080},
        {"Circle", {KEY_Z}, 0x40000401},
        {"Cross", {KEY_X}, 0x20000300},
        {"Space is Cross", {KEY_SPACE}, 0x20000300},
        {"Square", {KEY_V}, 0x80002000},
        {"Shift and arrows run", {KEY_LSHIFT, KEY_RIGHT}, 0x40000411},
        {"Cross beats Circle", {KEY_X, KEY_Z}, 0x20000300},
        {"Triangle beats Square", {KEY_C, KEY_V}, 0x10002080},
        {"shoulders", {30, 31, 20, 8}, 0x0F000000},
    };
    for (const Case &c : cases) {
        Keys(c.keys);
        EXPECT_EQ(Frame(), c.bits) << c.name;
        // The extra frame after the release lets the next row start with nothing held.
        Release(c.keys);
        Frame();
    }
    Lumo_SetKeyboardBinding_SDL3(5, 16); // Circle rebound: Shift no longer counts
    Keys({KEY_LSHIFT, KEY_RIGHT});
    // Only Right's 0x10 is left; Circle's 0x40000401, which Shift brought in the table above, is
    // gone.
    EXPECT_EQ(Frame(), 0x10u);
}

TEST_F(Pad, PressedReleasedAndFocus)
{
    Keys({KEY_RETURN});
    Frame();
    EXPECT_EQ(g_FieldPadPressed, 0x4u);
    Frame();
    EXPECT_EQ(g_FieldPadPressed, 0u) << "held, not newly pressed";
    Boot_WatchPadEvent(PAD_EVENT_FOCUS_LOST, 0);
    EXPECT_EQ(Frame(), 0u) << "losing focus releases every key";
    // The released word reports the bit in the same frame in which focus loss drops it, just as a
    // key-up would.
    EXPECT_EQ(g_FieldPadReleased, 0x4u);
    Boot_WatchPadEvent(PAD_EVENT_FOCUS_GAINED, 0);
    // Return never had a key-up event, yet regaining focus does not bring its bit back.
    EXPECT_EQ(Frame(), 0u);
}

TEST_F(Pad, AnalogueThresholds)
{
    struct Case {
        const char *name;
        uint8_t x, y;
        uint32_t bits;
    } cases[] = {
        {"centre", 128, 128, 0},           {"x 200 below 85 percent", 200, 128, 0x10},
        {"x 240 runs", 240, 128, 0x11},    {"y 60 up", 128, 60, 0x8},
        {"y 10 up and run", 128, 10, 0x9}, {"inside 90..160", 100, 150, 0},
    };
    for (const Case &c : cases) {
        // Bytes 6 and 7 carry the stick's x and y. No key is held, and the centre row gives 0 with
        // the same other bytes, so any bit seen comes from the stick.
        uint8_t packet[34] = {0, 0x73, 0xFF, 0xFF, 0x80, 0x80, c.x, c.y};
        Lumo_PadsSet(0, packet, 34);
        EXPECT_EQ(Frame(), c.bits) << c.name;
    }
}

TEST_F(Pad, MasksOfTheGameState)
{
    g_GameState.flags = GAME_FLAG_MOVIE_MODE;
    g_GameState.movie = 0;
    // Cross is held too, but it does not remove 0x40000000 as it does in KeyboardTable; its own
    // bits are masked away.
    Keys({KEY_RETURN, KEY_X, KEY_Z, KEY_UP});
    EXPECT_EQ(Frame(), 0x40000004u) << "movie mode keeps Start and 0x40000000 only";
    // Cross and Up are still held after this, so the remaining 0x4 shows that the mask hides them.
    Release({KEY_Z});
    EXPECT_EQ(Frame(), 0x4u);
}

TEST_F(Pad, PauseSequenceStartsTheCredits)
{
    g_SceneDispatchToken = 0;
    g_GameStateBlock = STATE_PAUSED;
    // This key is never released in the test, so it stays held through the wrong button and the
    // whole sequence.
    Keys({KEY_V});
    Frame();
    const int sequence[] = {KEY_C,     KEY_X,    KEY_Z,   KEY_LEFT,  KEY_UP,
                            KEY_RIGHT, KEY_DOWN, KEY_TAB, KEY_RETURN};
    // A wrong button first restarts the count.
    Keys({KEY_X});
    Frame();
    Release({KEY_X});
    Frame();
    for (int key : sequence) {
        // Checked before every key, so the token may change only on the ninth press, not earlier.
        EXPECT_EQ(g_SceneDispatchToken, 0u);
        Keys({key});
        Frame();
        Release({key});
        // The frame with the key up makes the next key a new press.
        Frame();
    }
    EXPECT_EQ(g_SceneDispatchToken, TOKEN_CREDITS);
    EXPECT_EQ(g_GameStateBlock & 0x12000u, 0x12000u);
}

TEST_F(Pad, InvalidPacketGivesOneStart)
{
    g_GameStateBlock = 0;
    Frame(); // a valid packet clears the pad-lost mark
    // As a pad-read handler would: packet 0 marked invalid for this frame.
    g_PadPackets[0][0] = 0xFF;
    // The handler is called directly because Frame would publish the keyboard packet over the
    // invalid mark.
    Field_HandleStateTransition();
    EXPECT_EQ(g_FieldPadPressed, 0x4u);
    g_PadPackets[0][0] = 0xFF;
    // A second invalid frame in a row gives no bits: the Start press is made once, when the pad is
    // first lost.
    Field_HandleStateTransition();
    EXPECT_EQ(g_FieldPadBits, 0u);
}

} // namespace
