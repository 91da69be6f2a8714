// The bench of the boss-room tests: the effects bench with the player at
// the origin on a floor at height 0, one monster, the instance under test,
// and the module's statics reset before and after each test.
#pragma once

#include "fx_bench.h"

#include "game/render/actor_shadow.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstdint>

namespace roomtest
{

class BossRoomTest : public fxtest::EffectsTest
{
  protected:
    static constexpr uint32_t kPlayerHit = 0x4000;

    /// Puts the module's statics back as a load of its room leaves them.
    virtual void ResetModule() = 0;

    void SetUp() override
    {
        EffectsTest::SetUp();
        floor_y_ = g_RoomFloorY;
        g_RoomFloorY = 0;
        ResetModule();
        fxtest::MakePlayer(&player_, 30);
        player_.actor.position = {0, 0, 0, 0};
    }
    void TearDown() override
    {
        Pm_StopAllBoth();
        RunFrames(2);
        g_RoomFloorY = floor_y_;
        ResetModule();
        EffectsTest::TearDown();
    }
    /// 1 once the instance under test is stopping or gone.
    bool Ended() const
    {
        const uint8_t s = Pm_Slot(slot_)->state;
        return s == PM_FREE || s >= PM_STOP_REQUESTED;
    }
    /// 1 when the player was struck since the last call.
    bool Struck()
    {
        const bool hit = player_.player.status & kPlayerHit;
        player_.player.status &= ~kPlayerHit;
        return hit;
    }
    fxtest::FakeActor player_, owner_;
    int slot_ = -1;
    int32_t floor_y_ = 0;
};

} // namespace roomtest
