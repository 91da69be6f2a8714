// A bench for room task programs: runs single handlers the way the task
// runner does, on a pool laid in a buffer of the test's own, with an enemy
// owner (the instance's owner, held) and a player.
#pragma once

#include "fx_bench.h"

#include "game/effects/field_fx.h"
#include "game/effects/fx_pool.h"
#include "game/render/actor_shadow.h"
#include "game/runtime/actors/collision.h"
#include "game/runtime/scripts/pm_runner.h"

#include <cstring>

namespace fxtest
{

class TaskBench : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        saved_floor_ = g_RoomFloorY;
        g_RoomFloorY = 0;
        MakePlayer(&player_, 100);
        player_.actor.action = 5;
        MakeEnemy(&enemy_, 50, 1);
        instance_.owner = &enemy_.actor;
        g_FieldFxOwner = &instance_;
        context_.held = 1;
        g_FieldFxTaskContext = &context_;
    }
    void TearDown() override
    {
        if (floor_set_) {
            g_FloorPolygonVertices = saved_vertices_;
            g_FloorPolygonVertexCount = saved_count_;
        }
        g_FieldFxActiveTaskSlot = nullptr;
        g_FieldFxCurrentAge = 0;
        g_RoomFloorY = saved_floor_;
        EffectsTest::TearDown();
    }
    // Initialises `handler` on an empty pool.
    int Init(FieldFxTaskHandler handler, void *shared = nullptr)
    {
        std::memset(arena_, 0, sizeof arena_);
        slot_ = FieldFxTaskSlot{};
        slot_.state = state_;
        slot_.pool = reinterpret_cast<FieldFxCallbackList *>(arena_);
        g_FieldFxActiveTaskSlot = &slot_;
        g_FieldFxCurrentAge = 0;
        return handler(FIELDFX_INIT, state_, shared);
    }
    int Update(FieldFxTaskHandler handler, int age, void *shared = nullptr)
    {
        g_FieldFxActiveTaskSlot = &slot_;
        g_FieldFxCurrentAge = age;
        return handler(FIELDFX_UPDATE, state_, shared);
    }
    // The pool's update pass, as the runner runs it after the handler.
    int PoolPass() { return FieldFx_UpdateCallbackList(Pool()); }
    FieldFxCallbackList *Pool() { return slot_.pool; }
    FieldFxPoolRecord *Header(int i)
    {
        return reinterpret_cast<FieldFxPoolRecord *>(arena_ + 16 + i * Pool()->stride);
    }
    int Live()
    {
        int n = 0;
        for (int i = 0; i < Pool()->count; ++i)
            n += Header(i)->live != 0;
        return n;
    }
    template <typename T> T *Record(int i) { return reinterpret_cast<T *>(Header(i) + 1); }
    // The animation at whole frame f, coming from frame f - 1.
    void At(int f)
    {
        enemy_.actor.previous_frame = (f - 1) * 65536;
        enemy_.actor.frame = f * 65536;
    }
    void PlaceActor(FakeActor &a, int x, int y, int z)
    {
        a.actor.position = {x * 65536, y * 65536, z * 65536, 0};
        a.actor.render.matrix.t[0] = x, a.actor.render.matrix.t[1] = y;
        a.actor.render.matrix.t[2] = z;
    }
    uint32_t PlayerFlags() const { return player_.player.status; }
    // The room's floor polygon: x and z within -1000..1000 (put back by
    // TearDown).
    void SquareFloor()
    {
        static constexpr int32_t kFloor[8] = {-1000 << 16, -1000 << 16, 1000 << 16,  -1000 << 16,
                                              1000 << 16,  1000 << 16,  -1000 << 16, 1000 << 16};
        if (!floor_set_) {
            saved_vertices_ = g_FloorPolygonVertices;
            saved_count_ = g_FloorPolygonVertexCount;
            floor_set_ = true;
        }
        g_FloorPolygonVertices = kFloor;
        g_FloorPolygonVertexCount = 4;
    }

    FakeActor player_, enemy_;
    PmInstance instance_{};
    FieldFxTaskContext context_{};
    FieldFxTaskSlot slot_{};
    alignas(8) uint8_t state_[400]{};
    alignas(8) uint8_t arena_[4096]{};
    int32_t saved_floor_ = 0;
    const int32_t *saved_vertices_ = nullptr;
    int32_t saved_count_ = 0;
    bool floor_set_ = false;
};

} // namespace fxtest
