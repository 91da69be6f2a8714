// PGXP: float vertices made by projections, carried by stores and copies,
// aged per frame, pinned by the GPU queue, evicted from full buckets.
#include "lumo/gte_internal.h"
#include "lumo/libgte.h"
#include "lumo/lumo_gte.h"
#include "lumo/pgxp.h"

#include "support/gte_camera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

int32_t Pack(int x, int y)
{
    return TestGte_Pack(x, y);
}

void *Addr(uintptr_t a)
{
    return reinterpret_cast<void *>(a);
}

struct Pgxp : ::testing::Test {
    void SetUp() override
    {
        TestGte_LoadCamera();
        Lumo_PgxpSetActive(1);
    }
    // Tracking off, and the switches some tests turn back to how the process starts.
    void TearDown() override
    {
        Lumo_PgxpSetActive(0);
        Lumo_PgxpSetEffectEnabled(0);
        Lumo_PgxpSetCulling(1);
        Lumo_PgxpTraceReasonsEnable(0);
    }

    int Find(const void *addr, int32_t sxy)
    {
        float x, y, w;
        return Lumo_PgxpLookupVertex(addr, sxy, &x, &y, &w);
    }
};

TEST_F(Pgxp, ProjectionCarriesTheFloatPosition)
{
    const double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[3] = {0.25, -0.5, 1000};
    Lumo_GteSetPgxpMatrix(m, t);
    Lumo_GteDataWrite(0, Pack(100, 50));
    Lumo_GteDataWrite(1, 0);
    Lumo_GteCommand(0x180001);
    int32_t word;
    Lumo_GteStoreSxyTo(14, &word);
    EXPECT_EQ(word, Pack(260, 170));
    float x = 0, y = 0, w = 0;
    ASSERT_EQ(Lumo_PgxpLookupVertex(&word, word, &x, &y, &w), 1);
    EXPECT_FLOAT_EQ(x, 260.25f);
    EXPECT_FLOAT_EQ(y, 169.5f);
    EXPECT_FLOAT_EQ(w, 1000.0f);
    EXPECT_EQ(Lumo_GteGetLastPgxpVertex(&x, &y, &w), 1);
    EXPECT_FLOAT_EQ(x, 260.25f);
    // A different value in the same word is not this vertex.
    EXPECT_EQ(Find(&word, word + 1), 0);
}

TEST_F(Pgxp, ClampedAndFarPointsFallBackToTheIntegerPoint)
{
    Lumo_PgxpTraceReasonsEnable(1);
    // Integer SX clamped at 1023: the record uses 1023.5.
    Lumo_GteDataWrite(0, Pack(5000, 0));
    Lumo_GteDataWrite(1, 0);
    Lumo_GteCommand(0x180001);
    int32_t word;
    Lumo_GteStoreSxyTo(15, &word);
    float x, y, w;
    ASSERT_EQ(Lumo_PgxpLookupVertex(&word, word, &x, &y, &w), 1);
    EXPECT_FLOAT_EQ(x, 1023.5f);
    EXPECT_FLOAT_EQ(y, 120.5f);

    // Float point (160 + 17, 120) against integer point (160, 120).
    int32_t far_word = Pack(160, 120);
    Lumo_GteProjectFloatVertex(&far_word, far_word, 17, 0, 0);
    ASSERT_EQ(Lumo_PgxpLookupVertex(&far_word, far_word, &x, &y, &w), 1);
    EXPECT_FLOAT_EQ(x, 160.5f);
    EXPECT_FLOAT_EQ(y, 120.5f);

    PgxpTraceReasons r;
    EXPECT_EQ(Lumo_PgxpTraceReasonsTake(&r), &r);
    EXPECT_EQ(r.gte_transform, 2u);
    EXPECT_EQ(r.fallback_clamped, 1u);
    EXPECT_EQ(r.fallback_far, 1u);
    EXPECT_EQ(r.lookup_hits, 2u);
    ASSERT_EQ(r.sample_count, 2u);
    EXPECT_EQ(r.samples[0].reasons, 1u);
    EXPECT_EQ(r.samples[1].reasons, 2u);
    EXPECT_FLOAT_EQ(r.samples[1].fx, 177.0f);
    Lumo_PgxpTraceReasonsTake(&r);
    EXPECT_EQ(r.lookup_hits, 0u);
}

TEST_F(Pgxp, VerticesAgeUnlessPinnedByTheQueue)
{
    int32_t game_word = Pack(10, 20), slot = 0, plain = 0;
    Lumo_GteStorePgxpVertex(&game_word, game_word, 10.25f, 20.75f, 300);
    Lumo_GteCopyQueuedPgxpSxy(&game_word, &slot, game_word);
    Lumo_GteCopyPgxpSxy(&game_word, &plain, game_word);
    EXPECT_EQ(Find(&slot, game_word), 1);
    EXPECT_EQ(Find(&plain, game_word), 1);

    Lumo_PgxpNextFrame();
    EXPECT_EQ(Find(&game_word, game_word), 0);
    EXPECT_EQ(Find(&plain, game_word), 0);
    float x, y, w;
    ASSERT_EQ(Lumo_PgxpLookupVertex(&slot, game_word, &x, &y, &w), 1);
    EXPECT_FLOAT_EQ(x, 10.25f);
    EXPECT_FLOAT_EQ(w, 300.0f);
    EXPECT_EQ(Lumo_GteGetLastPgxpVertex(&x, &y, &w), 0);

    // The slot is written again from a word without a vertex: the old one goes.
    int32_t other = Pack(1, 1);
    Lumo_GteCopyQueuedPgxpSxy(&other, &slot, game_word);
    EXPECT_EQ(Find(&slot, game_word), 0);
}

TEST_F(Pgxp, EffectVerticesNeedTheirSwitch)
{
    Lumo_PgxpTraceReasonsEnable(1);
    int32_t word = Pack(3, 4);
    Lumo_GteSetPgxpEffectMode(1);
    Lumo_GteStorePgxpVertex(&word, word, 3, 4, 5);
    Lumo_GteSetPgxpEffectMode(0);
    EXPECT_EQ(Find(&word, word), 0);
    PgxpTraceReasons r;
    Lumo_PgxpTraceReasonsTake(&r);
    EXPECT_EQ(r.lookup_misses, 1u);
    Lumo_PgxpSetEffectEnabled(1);
    EXPECT_EQ(Find(&word, word), 2);
    Lumo_PgxpSetEffectEnabled(0);
}

TEST_F(Pgxp, FullBucketsEvictStaleEntriesFirst)
{
    // Ten addresses of one bucket.
    auto bucket = [](uintptr_t a) { return ((a >> 24) ^ (a >> 14) ^ (a >> 2)) & 0x1FFF; };
    std::vector<uintptr_t> same;
    const uintptr_t base = 0x7000000000ull;
    for (uintptr_t a = base; same.size() < 10; a += 4)
        if (bucket(a) == bucket(base)) same.push_back(a);

    int32_t source = Pack(7, 7);
    Lumo_GteStorePgxpVertex(&source, source, 7, 7, 7);
    for (int i = 0; i < 8; i++)
        Lumo_GteCopyQueuedPgxpSxy(&source, Addr(same[i]), source);
    Lumo_PgxpNextFrame();
    Lumo_GteStorePgxpVertex(&source, source, 7, 7, 7);
    // Every entry pinned: the ninth address drops the oldest (entry 7).
    Lumo_GteStorePgxpVertex(Addr(same[8]), source, 1, 1, 1);
    EXPECT_EQ(Find(Addr(same[0]), source), 0);
    for (int i = 1; i <= 8; i++)
        EXPECT_EQ(Find(Addr(same[i]), source), 1) << i;
    // Unpin one (a queue copy from a word without a vertex): it goes next.
    Lumo_GteCopyQueuedPgxpSxy(&source, Addr(same[4]), source + 1);
    Lumo_GteStorePgxpVertex(Addr(same[9]), source, 1, 1, 1);
    for (int i = 1; i <= 9; i++)
        EXPECT_EQ(Find(Addr(same[i]), source), i == 4 ? 0 : 1) << i;
    // Re-attaching an address already in the bucket moves it, dropping nothing.
    Lumo_GteStorePgxpVertex(Addr(same[1]), source, 2, 2, 2);
    for (int i = 1; i <= 9; i++)
        EXPECT_EQ(Find(Addr(same[i]), source), i == 4 ? 0 : 1) << i;
}

TEST_F(Pgxp, PreciseCullingCorrectsTheSign)
{
    int32_t w[4] = {Pack(0, 0), Pack(1, 0), Pack(0, 1), Pack(1, 1)};
    auto put = [&](int i, float x, float y) { Lumo_GteStorePgxpVertex(&w[i], w[i], x, y, 10); };
    put(0, 0, 0);
    put(1, 0.01f, 0);
    put(2, 0, 0.005f);
    // Area 0.00005: too small to decide.
    EXPECT_EQ(Lumo_GtePgxpNclip3(&w[0], w[0], &w[1], w[1], &w[2], w[2], -3), -3);
    put(1, 2, 0);
    put(2, 0, 2);
    EXPECT_EQ(Lumo_GtePgxpNclip3(&w[0], w[0], &w[1], w[1], &w[2], w[2], -3), 1);
    EXPECT_EQ(Lumo_GtePgxpNclip3(&w[0], w[0], &w[1], w[1], &w[2], w[2], 9), 9);
    EXPECT_EQ(Lumo_GtePgxpNclip3(&w[0], w[0], &w[2], w[2], &w[1], w[1], 0), -1);
    // A missing vertex keeps the integer value.
    EXPECT_EQ(Lumo_GtePgxpNclip3(&w[0], w[0], &w[1], w[1], &w[2], w[2] + 1, -3), -3);
    // Quad: the second triangle decides when the first is degenerate.
    put(1, 0, 0);
    put(3, 2, 2);
    put(2, 0, 2);
    // Second triangle (1, 3, 2): 2 x (2 - 0) = 4 > 0.
    EXPECT_EQ(Lumo_GtePgxpNclip4(&w[0], w[0], &w[1], w[1], &w[2], w[2], &w[3], w[3], 0), 1);
    Lumo_PgxpSetCulling(0);
    EXPECT_EQ(Lumo_GtePgxpNclip3(&w[0], w[0], &w[2], w[2], &w[3], w[3], 5), 5);
    Lumo_PgxpSetCulling(1);
}

TEST_F(Pgxp, SwitchingTrackingOffForgetsEverything)
{
    int32_t word = Pack(1, 2), slot = 0;
    Lumo_GteStorePgxpVertex(&word, word, 1, 2, 3);
    Lumo_GteCopyQueuedPgxpSxy(&word, &slot, word);
    Lumo_PgxpSetActive(0);
    EXPECT_EQ(Find(&slot, word), 0);
    Lumo_GteStorePgxpVertex(&word, word, 1, 2, 3); // ignored while off
    Lumo_PgxpSetActive(1);
    EXPECT_EQ(Find(&slot, word), 0);
    EXPECT_EQ(Find(&word, word), 0);
}

TEST_F(Pgxp, EffectModeProjectionsAttachToTheirOutputs)
{
    const SVector a = {0, 0, 0, 0}, b = {10, 0, 0, 0}, c = {0, 10, 0, 0};
    int32_t s[3], p, flag;
    RotTransPers3(&a, &b, &c, &s[0], &s[1], &s[2], &p, &flag);
    EXPECT_EQ(Find(&s[1], s[1]), 0); // not in effect mode
    Lumo_PgxpSetEffectEnabled(1);
    Lumo_GteSetPgxpEffectMode(1);
    RotTransPers3(&a, &b, &c, &s[0], &s[1], &s[2], &p, &flag);
    float x, y, w;
    ASSERT_EQ(Lumo_PgxpLookupVertex(&s[1], s[1], &x, &y, &w), 2);
    EXPECT_FLOAT_EQ(x, 170.0f);
    Lumo_PgxpNextFrame(); // also ends effect mode
    RotTransPers3(&a, &b, &c, &s[0], &s[1], &s[2], &p, &flag);
    EXPECT_EQ(Find(&s[1], s[1]), 0);
}

} // namespace
