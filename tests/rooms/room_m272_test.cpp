// Room 272's VRAM snapshot class, with VRAM read back.
#include "fx_bench.h"

#include "game/rooms/m272/room_m272.h"
#include "game/rooms/room_registry.h"
#include "game/runtime/scripts/pm_runner.h"
#include "lumo/libgpu.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The VRAM area where a snapshot keeps its copy of RoomM272_BlobB. The tests compare the pixels of
// both, so the two must be equal in size.
const Rect kParked = {768, 256, 192, 256};

// Copies a VRAM rectangle into a vector. DrawSync waits for the transfer to finish, so the pixels
// are complete on return.
std::vector<uint16_t> Read(const Rect &r)
{
    std::vector<uint16_t> out(size_t(r.w) * r.h);
    StoreImage(&r, out.data());
    DrawSync(0);
    return out;
}

// Writes a pattern that grows by 7 per pixel and wraps at 16 bits, so a shifted copy differs from
// the right one: seed 100 gives 100, 107, 114. The wait also keeps px alive until the upload is
// done.
void Fill(const Rect &r, uint16_t seed)
{
    std::vector<uint16_t> px(size_t(r.w) * r.h);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint16_t(seed + i * 7);
    LoadImage(&r, px.data());
    DrawSync(0);
}

// Fixture that installs the class in slot 15 and works on real VRAM. It saves the three areas the
// tests overwrite and puts them back afterwards.
class RoomM272 : public fxtest::EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        // TearDown finds the saved pixels by index, so both lists must keep the same order.
        for (const Rect &r : {RoomM272_BlobA, RoomM272_BlobB, kParked})
            saved_.push_back(Read(r));
        RoomM272_Reset();
        g_PmCmdHandlerArray[15] = &g_RoomM272Handlers;
    }
    void TearDown() override
    {
        const Rect rects[] = {RoomM272_BlobA, RoomM272_BlobB, kParked};
        for (int i = 0; i < 3; ++i) {
            LoadImage(&rects[i], saved_[i].data());
            DrawSync(0);
        }
        RoomM272_Reset();
        EffectsTest::TearDown();
    }
    // Sets the phase through the command of an instance created in a phase
    // that does nothing, then creates one in that phase.
    void CreateInPhase(int phase)
    {
        // The phase acts when an instance is created, so a phase left at 0 or 1 would take or
        // restore a snapshot here; 2 does neither.
        g_RoomM272Phase = 2;
        const int slot = Create(15, nullptr);
        ASSERT_GE(slot, 0);
        Pm_SendCmd(slot, 0, 0, phase, 0, 0);
        // The command only stores the phase; this second instance is the one that carries it out.
        const int again = Create(15, nullptr);
        ASSERT_GE(again, 0);
        // Both instances are stopped, so repeated calls within a test do not use up the slots.
        Pm_Stop(slot, nullptr, 1);
        Pm_Stop(again, nullptr, 1);
    }
    std::vector<std::vector<uint16_t>> saved_;
};

TEST_F(RoomM272, SnapshotThenRestore)
{
    Fill(RoomM272_BlobA, 100);
    Fill(RoomM272_BlobB, 5000);
    const auto strip = Read(RoomM272_BlobA), block = Read(RoomM272_BlobB);
    CreateInPhase(0);
    EXPECT_EQ(Read(kParked), block) << "the block is parked";
    // Both areas are overwritten, so the old pixels can only come back from the snapshot.
    Fill(RoomM272_BlobA, 900);
    Fill(RoomM272_BlobB, 1);
    CreateInPhase(1);
    EXPECT_EQ(Read(RoomM272_BlobA), strip) << "the strip comes back";
    EXPECT_EQ(Read(RoomM272_BlobB), block) << "the parked block moves back";
}

TEST_F(RoomM272, ASecondSnapshotOverwritesTheFirst)
{
    Fill(RoomM272_BlobA, 100);
    CreateInPhase(0);
    Fill(RoomM272_BlobA, 300);
    const auto latest = Read(RoomM272_BlobA);
    CreateInPhase(0);
    // A third pattern, so a restore that does nothing cannot pass for the second snapshot.
    Fill(RoomM272_BlobA, 700);
    CreateInPhase(1);
    EXPECT_EQ(Read(RoomM272_BlobA), latest);
}

TEST_F(RoomM272, RestoreWithoutSnapshotLoadsBlackAndOtherPhasesDoNothing)
{
    Fill(RoomM272_BlobA, 100);
    CreateInPhase(1);
    // After a reset the stored strip is all zeros, and restoring it writes 320 by 64 zero pixels.
    EXPECT_EQ(Read(RoomM272_BlobA), std::vector<uint16_t>(320 * 64, 0));
    Fill(RoomM272_BlobA, 100);
    Fill(RoomM272_BlobB, 200);
    Fill(kParked, 300);
    const auto a = Read(RoomM272_BlobA), b = Read(RoomM272_BlobB), p = Read(kParked);
    // Values just past the two working phases, far above them and below zero must leave all three
    // areas as they were.
    for (int phase : {2, 7, -1}) {
        CreateInPhase(phase);
        EXPECT_EQ(Read(RoomM272_BlobA), a) << phase;
        EXPECT_EQ(Read(RoomM272_BlobB), b) << phase;
        EXPECT_EQ(Read(kParked), p) << phase;
    }
}

TEST_F(RoomM272, EachLoadOfTheRoomClearsPhaseAndSnapshot)
{
    struct Case {
        const char *name;
        int room;
        bool clears;
    };
    for (const Case &c : {Case{"room 272", 272, true}, Case{"room 273", 273, false}}) {
        g_RoomM272Phase = 1;
        // Marking the first and last pixel shows whether the whole buffer is cleared and not just
        // its start.
        RoomM272_Rec[0] = RoomM272_Rec[ROOMM272_REC_PIXELS - 1] = 0x1234;
        SceneRoom_ResetRoomOverlayState(c.room);
        // For room 273 clears is false, so the same line demands that the phase survives.
        EXPECT_EQ(g_RoomM272Phase == 0, c.clears) << c.name;
        EXPECT_EQ(RoomM272_Rec[0] == 0 && RoomM272_Rec[ROOMM272_REC_PIXELS - 1] == 0, c.clears)
            << c.name;
    }
}

} // namespace
