// Particle pools: carving, strides, the arena check, acquisition and the
// update and draw passes, alone and under the task runner.
#include "fx_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_pool.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstring>
#include <vector>

namespace fxtest
{
namespace
{

// Record of what the pool passes hand to Particle. Ages are appended in call order, so a test can
// compare whole sequences. The default end_at_age of 1000 outlasts the few updates a test runs;
// tests that need an ending lower it.
struct PoolLog {
    std::vector<int> update_ages, draw_ages;
    int end_at_age = 1000;
};
PoolLog s_log;

// Pool callback that reads its age from g_FieldFxCurrentAge, which the passes set for each record.
// A nonzero return from an update ends the record: with end_at_age 1 the update at age 0 returns 0
// and the one at age 1 returns 1.
int Particle(int phase, void *, void *)
{
    if (phase == FIELDFX_UPDATE) {
        s_log.update_ages.push_back(g_FieldFxCurrentAge);
        return g_FieldFxCurrentAge >= s_log.end_at_age;
    }
    s_log.draw_ages.push_back(g_FieldFxCurrentAge);
    return 0;
}

class ParticlePool : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        // The log is shared by the tests, so an end_at_age of 0 left by one would end the next
        // one's particles on their first update.
        s_log = PoolLog{};
    }
    // The "misaligned" case relies on this alignment: only then is block_ + 4 certain to be off an
    // 8-byte boundary.
    alignas(8) uint8_t block_[1024] = {};
};

TEST_F(ParticlePool, StrideAndBlockSize)
{
    struct Case {
        const char *name;
        int32_t size, count;
        int32_t stride, expected;
    };
    // The stride is the data size plus an 8-byte record header, rounded up to a multiple of 8: 20
    // + 8 = 28 becomes 32. A 16-byte list header comes on top, so two such records take 16 + 2 x
    // 32 = 80 bytes.
    const Case cases[] = {
        {"data 8", 8, 3, 16, 16 + 48},   {"data 20", 20, 2, 32, 16 + 64},
        {"data 24", 24, 2, 32, 16 + 64}, {"data 0", 0, 4, 8, 16 + 32},
        {"count 0", 24, 0, 32, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FieldFx_InitCallbackList(block_, c.size, c.count, Particle), c.expected);
        const auto *l = reinterpret_cast<const FieldFxCallbackList *>(block_);
        EXPECT_EQ(l->stride, c.stride);
        EXPECT_EQ(l->count, c.count);
    }
}

TEST_F(ParticlePool, RefusedCarvingWritesNothing)
{
    struct Case {
        const char *name;
        int offset; // into the block
        int32_t size, count;
    };
    // INT32_MAX - 14 is the smallest size for which adding 15 passes INT32_MAX. In the last case
    // one stride still fits a signed 32-bit value, but the total of two does not.
    const Case cases[] = {
        {"misaligned", 4, 8, 1},
        {"negative size", 0, -1, 1},
        {"negative count", 0, 8, -1},
        {"size + 15 overflows", 0, INT32_MAX - 14, 1},
        {"block above 2 GiB", 0, 0x7FFF0000, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pattern is laid over the whole block before each call, so a stray write shows up
        // even in front of the misaligned address.
        std::memset(block_, 0xAB, sizeof block_);
        EXPECT_EQ(FieldFx_InitCallbackList(block_ + c.offset, c.size, c.count, Particle), -1);
        for (uint8_t b : block_)
            ASSERT_EQ(b, 0xAB);
    }
    EXPECT_EQ(FieldFx_InitCallbackList(nullptr, 8, 1, Particle), -1);
}

TEST_F(ParticlePool, CountZeroPool)
{
    auto *l = reinterpret_cast<FieldFxCallbackList *>(block_);
    ASSERT_EQ(FieldFx_InitCallbackList(l, 16, 0, Particle), 16);
    EXPECT_EQ(FieldFx_AcquireCallbackSlot(l), nullptr);
    EXPECT_EQ(FieldFx_UpdateCallbackList(l), 0);
    EXPECT_EQ(FieldFx_DrawCallbackList(l), 0);
}

TEST_F(ParticlePool, AcquireTakesTheFirstFreeRecord)
{
    auto *l = reinterpret_cast<FieldFxCallbackList *>(block_);
    ASSERT_EQ(FieldFx_InitCallbackList(l, 8, 3, Particle), 64);
    // Acquisition returns the record's data, which lies behind the 16-byte list header and the
    // 8-byte record header. The next records follow at the stride of 16.
    uint8_t *first = block_ + 16 + 8;
    EXPECT_EQ(FieldFx_AcquireCallbackSlot(l), first);
    EXPECT_EQ(FieldFx_AcquireCallbackSlot(l), first + 16);
    EXPECT_EQ(FieldFx_AcquireCallbackSlot(l), first + 32);
    EXPECT_EQ(FieldFx_AcquireCallbackSlot(l), nullptr) << "every record live";
    // With an end age of 0 the update at age 0 already ends all three records, so the draw pass
    // finds none and acquisition starts at the first again.
    s_log.end_at_age = 0;
    EXPECT_EQ(FieldFx_UpdateCallbackList(l), 3) << "ended records still count as visited";
    EXPECT_EQ(FieldFx_DrawCallbackList(l), 0);
    EXPECT_EQ(FieldFx_AcquireCallbackSlot(l), first);
    const auto *header = reinterpret_cast<const FieldFxPoolRecord *>(first - 8);
    EXPECT_EQ(header->age, 0) << "an ended record is freed without ageing";
}

TEST_F(ParticlePool, PassesAgeRecordsAndRestoreTheCurrentAge)
{
    auto *l = reinterpret_cast<FieldFxCallbackList *>(block_);
    ASSERT_EQ(FieldFx_InitCallbackList(l, 8, 2, Particle), 48);
    FieldFx_AcquireCallbackSlot(l);
    // The marker 77 must survive although the passes write this global. The first update sees age
    // 0 and leaves the first record at 1; the second record then starts at 0, so the draw logs 1,
    // 0 and the last update 1, 0.
    g_FieldFxCurrentAge = 77;
    FieldFx_UpdateCallbackList(l);
    FieldFx_AcquireCallbackSlot(l);
    FieldFx_DrawCallbackList(l);
    FieldFx_UpdateCallbackList(l);
    EXPECT_EQ(g_FieldFxCurrentAge, 77);
    EXPECT_EQ(s_log.update_ages, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(s_log.draw_ages, (std::vector<int>{1, 0}));
}

// A task whose init carves a pool of 4 particles behind its 16-byte state
// and a second pool behind the first; it spawns one particle per update
// for three updates and then asks to end once the pool is empty.
FieldFxCallbackList *s_second;
int s_second_result;
int PoolTask(int phase, void *, void *)
{
    if (phase == FIELDFX_INIT) {
        const int first = FieldFx_InitCallbackList(g_FieldFxActiveTaskSlot->pool, 8, 4, Particle);
        if (first < 0) return -1;
        // The second pool starts where the first ends, 16 + 4 x 16 = 80 bytes on. Init returns the
        // sum of both, 80 + 48 = 128, so that the arena accounts for the two pools; a negative
        // result passes the refusal on.
        s_second_result = FieldFx_AllocCallbackList(&s_second, first, 8, 2, Particle);
        return s_second_result < 0 ? -1 : first + s_second_result;
    }
    if (phase == FIELDFX_UPDATE) {
        // In this handler the global holds the task's age, not a particle's, so exactly three
        // particles are spawned.
        if (g_FieldFxCurrentAge < 3) FieldFx_AcquireCallbackSlot(g_FieldFxActiveTaskSlot->pool);
        return 2;
    }
    return 0;
}

TEST_F(ParticlePool, TaskEndsAfterItsLastParticle)
{
    const FieldFxTaskCommand list[] = {{2, 0, 0}, {0, 0, 0}};
    FieldFxTaskProgram program{};
    program.handlers[0] = PoolTask;
    program.state_sizes[0] = 16;
    program.commands = list;
    Install(120, &program);
    s_log.end_at_age = 1; // each particle lives two updates
    const int slot = Create(120, nullptr);
    ASSERT_GE(slot, 0);
    PmInstance *p = Pm_Slot(slot);
    const FieldFxTaskContext *ctx = FieldFx_TaskContextOf(p);
    RunFrames(1);
    ASSERT_EQ(ctx->live, 1);
    EXPECT_EQ(ctx->arena_used, 16 + 16 + 4 * 16 + 16 + 2 * 16);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(ctx->slots[0].pool),
              static_cast<uint8_t *>(ctx->slots[0].state) + 16);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(s_second),
              reinterpret_cast<uint8_t *>(ctx->slots[0].pool) + 80);
    // Particles spawned at task ages 0, 1, 2 (frames 1-3) end on their
    // second update (frames 2-4); frame 5's pool pass visits none.
    int ended = 0;
    // Keeps the first frame with no live task; ended stays 0 if the task outlasts frame 8.
    for (int frame = 2; frame <= 8 && !ended; ++frame) {
        RunFrames(1);
        if (ctx->live == 0) ended = frame;
    }
    EXPECT_EQ(ended, 5);
}

int HugePoolTask(int phase, void *, void *)
{
    if (phase != FIELDFX_INIT) return 0;
    // The refused carving's -1 becomes the init result, which makes the spawn fail.
    return FieldFx_InitCallbackList(g_FieldFxActiveTaskSlot->pool, 8, 300, Particle);
}

TEST_F(ParticlePool, PoolCrossingTheArenaEndIsRefused)
{
    // 16 + 300 x 16 = 4816 bytes behind a 48-byte state runs past 4856.
    const FieldFxTaskCommand list[] = {{2, 0, 0}, {4, 0, 1}, {0, 0, 0}};
    FieldFxTaskProgram program{};
    program.handlers[0] = HugePoolTask;
    program.state_sizes[0] = 48;
    program.commands = list;
    Install(121, &program);
    const int slot = Create(121, nullptr);
    ASSERT_GE(slot, 0);
    FieldFxTaskContext *ctx = FieldFx_TaskContextOf(Pm_Slot(slot));
    // Filled before the first frame, so the check below also proves that the 48 state bytes stay
    // unwritten when the pool is refused.
    std::memset(ctx->arena, 0x5A, sizeof ctx->arena);
    RunFrames(1);
    EXPECT_EQ(ctx->live, 0);
    EXPECT_EQ(ctx->arena_used, 0);
    for (uint8_t b : ctx->arena)
        ASSERT_EQ(b, 0x5A);
}

// Read by SizedPoolTask during init, so it has to be set before the SpawnTask call it is meant
// for.
int s_pool_records;
int SizedPoolTask(int phase, void *, void *)
{
    if (phase != FIELDFX_INIT) return 0;
    return FieldFx_InitCallbackList(g_FieldFxActiveTaskSlot->pool, 8, s_pool_records, Particle);
}

TEST_F(ParticlePool, PoolIsNotLaidOverALiveTask)
{
    // Task 0 (state 2000) ends, task 1 (state 2000) stays at 2000..4000.
    // Task 2 (state 8) wraps to the arena start; its pool may use the 1992
    // bytes up to task 1's block and no more.
    const FieldFxTaskCommand list[] = {{4, 0, 1}, {0, 0, 0}};
    FieldFxTaskProgram program{};
    program.handlers[0] = SizedPoolTask;
    program.handlers[1] = SizedPoolTask;
    program.handlers[2] = SizedPoolTask;
    program.state_sizes[0] = 2000;
    program.state_sizes[1] = 2000;
    program.state_sizes[2] = 2000;
    program.commands = list;
    Install(122, &program);
    struct Case {
        const char *name;
        int records;
        int expected;
    };
    // With no records each task takes 2000 + 16 = 2016 bytes, which puts task 1 at 2016 to 4032.
    // Another 2016 do not fit before 4856, so task 2 goes to the start, where an empty pool
    // exactly fills the gap. 840 / 16 = 52 records would add 832 bytes and end at 2848, inside
    // task 1.
    const Case cases[] = {
        {"pool reaching into the live block", (2856 - 2000 - 16) / 16, -1},
        {"pool inside the gap", 0, 2000 + 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int slot = Create(122, nullptr);
        ASSERT_GE(slot, 0);
        FieldFxTaskContext *ctx = FieldFx_TaskContextOf(Pm_Slot(slot));
        // SpawnTask takes no context argument, and here it is called outside a frame, so the
        // global is set by hand.
        g_FieldFxTaskContext = ctx;
        s_pool_records = 0;
        ASSERT_EQ(FieldFx_SpawnTask(0), 2000 + 16);
        ASSERT_EQ(FieldFx_SpawnTask(1), 2000 + 16);
        // The slot and the live count are changed together, leaving task 1 as the only occupant of
        // the arena.
        ctx->slots[0].handler = FIELDFX_FREE_TASK; // task 0 has ended
        ctx->live = 1;
        s_pool_records = c.records;
        std::memset(ctx->arena + 2016, 0x5A, 2016);
        EXPECT_EQ(FieldFx_SpawnTask(2), c.expected);
        for (int i = 2016; i < 4032; ++i)
            ASSERT_EQ(ctx->arena[i], 0x5A) << "task 1's block, byte " << i;
        Pm_Stop(slot, nullptr, 1);
    }
}

} // namespace
} // namespace fxtest
