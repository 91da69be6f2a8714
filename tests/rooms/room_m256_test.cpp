// Room 256's swing class driven through the effect runner.
#include "fx_bench.h"

#include "game/rooms/m256/room_m256.h"
#include "game/runtime/scripts/pm_runner.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using fxtest::FakeActor;

// Fixture that installs the swing class in slot 76 and drives one instance by hand. Commands set
// durations and angles, action 11 starts the swing, and the joint override on the monster shows
// the result.
class RoomM256Swing : public fxtest::EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        fxtest::MakeEnemy(&monster_, 50);
        // A short animation of frames 0 to 5, so a 60-frame swing has to loop it many times.
        monster_.actor.last_frame = 5;
        g_PmCmdHandlerArray[76] = &g_RoomM256SwingClass;
        slot_ = Create(76, &monster_.actor);
        // The instance gets the address of flag_, sets it to 1 and clears it when the swing ends
        // or is stopped; flag_ must therefore outlive the instance.
        Pm_SendCmd(slot_, 1, 25, reinterpret_cast<intptr_t>(&flag_), 0, 0);
    }
    // Runs frames until the instance stops: the joint's y angle each frame.
    std::vector<int> Swing(int limit = 200)
    {
        std::vector<int> angles;
        monster_.actor.action = 11;
        Frame(); // sees the swinging animation
        // The limit ends the loop if the instance does not stop, and the size checks in the tests
        // then fail.
        while (Pm_Slot(slot_)->state <= PM_RUNNING && int(angles.size()) < limit) {
            // The frame is 16.16 fixed point, so this moves the animation on by one whole frame.
            monster_.actor.frame += 0x10000;
            Frame();
            angles.push_back(monster_.actor.render.override_a.angle[1]);
            // The override is already cleared on the frame the instance stops, so bone and mode
            // are checked only before that.
            if (Pm_Slot(slot_)->state <= PM_RUNNING) {
                EXPECT_EQ(monster_.actor.render.override_a.bone, 3);
                EXPECT_EQ(monster_.actor.render.override_a.mode, 2);
            }
        }
        return angles;
    }
    void Frame()
    {
        Pm_Start(slot_);
        Pm_Exec(slot_);
    }
    FakeActor monster_;
    int32_t flag_ = 0;
    int slot_ = -1;
};

TEST_F(RoomM256Swing, ThreeEasedSegments)
{
    EXPECT_EQ(flag_, 1);
    // Command 257 sets the three durations and 256 the three target angles: 10 + 20 + 30 gives the
    // 60 frames expected below.
    Pm_SendCmd(slot_, 0, 257, 10, 20, 30);
    Pm_SendCmd(slot_, 0, 256, 512, -512, 0);
    const std::vector<int> a = Swing();
    ASSERT_EQ(a.size(), 60u);
    // Each segment ends on its target: 512, then -512, then 0.
    EXPECT_EQ(a[9], 512);
    // Segment two covers indexes 10 to 29 and segment three 30 to 59.
    EXPECT_EQ(a[29], -512);
    EXPECT_EQ(a[59], 0);
    // Half way through a segment the joint is half way (cosine easing).
    EXPECT_EQ(a[4], 256);
    // Ten of twenty frames from 512 to -512 give 0; fifteen of thirty from -512 to 0 give -256.
    EXPECT_EQ(a[19], 0);
    EXPECT_EQ(a[44], -256);
    // Eased: slow at the ends, fastest in the middle.
    EXPECT_LT(a[0] - 0, a[5] - a[4]);
    EXPECT_EQ(monster_.actor.render.override_a.bone, 0);
    EXPECT_EQ(monster_.actor.render.override_a.mode, 0);
    EXPECT_EQ(flag_, 0);
    EXPECT_EQ(Pm_Slot(slot_)->state, PM_STOP_REQUESTED);
    EXPECT_LE(monster_.actor.frame >> 16, 5) << "the animation loops while the swing runs";
}

TEST_F(RoomM256Swing, ZeroDurationSegmentsEndAtOnce)
{
    // A segment of duration 0 still uses one frame, so 0, 4, 0 takes 1 + 4 + 1 = 6 frames.
    Pm_SendCmd(slot_, 0, 257, 0, 4, 0);
    Pm_SendCmd(slot_, 0, 256, 1000, 2000, 0);
    const std::vector<int> a = Swing();
    ASSERT_EQ(a.size(), 6u) << "one frame, four frames, one frame";
    EXPECT_EQ(a[0], 0) << "phase 0: still at the start";
    EXPECT_EQ(a[4], 2000);
    EXPECT_EQ(a[5], 2000);
    EXPECT_EQ(flag_, 0);
}

TEST_F(RoomM256Swing, StopClearsTheOverrideAndFlag)
{
    Pm_SendCmd(slot_, 0, 257, 10, 10, 10);
    Pm_SendCmd(slot_, 0, 256, 300, 300, 0);
    monster_.actor.action = 11;
    // The first frame sees action 11 and the second runs the swing, so the stop comes well before
    // its 30 frames are over.
    Frame();
    Frame();
    ASSERT_EQ(monster_.actor.render.override_a.bone, 3);
    Pm_Stop(slot_, nullptr, 1);
    EXPECT_EQ(monster_.actor.render.override_a.bone, 0);
    EXPECT_EQ(flag_, 0);
}

} // namespace
