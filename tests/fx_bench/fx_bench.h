// The effects test bench: a frame context, the field GTE set-up, fake
// actors with joints and battle records, a synthetic start-up block and
// room pack, recorded sound calls, a Pm driver and an ordering-table dump.
#pragma once

#include "game/effects/field_fx.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/runtime/actors/combat_records.h"
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_areas.h"
#include "lumo/libgpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fxtest
{

enum { kJoints = 32, kOtEntries = 4096, kPacketBytes = 57344 };

/// An actor with its joint matrices and both kinds of battle record.
struct FakeActor {
    FieldActor actor{};
    Matrix joints[kJoints]{};
    EnemyCombatRecord enemy{};
    CombatRecord player{};
};
/// An enemy alive with `hp`, acting (action 2), trigger entry 0 current
/// with status `trigger`, voice tag `voice`, joint 0 at `at`.
void MakeEnemy(FakeActor *f, int32_t hp, uint8_t trigger = 1, uint32_t voice = 4,
               const int32_t at[3] = nullptr);
/// The player (g_PlayerEntity) with `hp`.
void MakePlayer(FakeActor *f, int16_t hp);
/// An actor without a battle record.
void MakeBare(FakeActor *f);

/// One recorded Asset_Find08w call.
struct SoundCall {
    int id, voice;
    int32_t x, y, z;
    bool operator==(const SoundCall &) const = default;
};
/// The sound calls since the last Reset; each returns `g_SoundResult`.
std::vector<SoundCall> &SoundCalls();
extern int g_SoundResult;
/// The common-table sound calls (Asset_Find08Alt) since the last Reset.
std::vector<SoundCall> &CommonSoundCalls();
/// Lumo_Rand calls made by the code under test (counted, never reset).
extern uint64_t g_RandCalls;

/// The frame context: two draw slots with their ordering tables and packet
/// buffers; `Clear` empties the active slot's table.
struct FrameContext {
    PrimTag ot[2][kOtEntries];
    alignas(8) uint8_t packets[2][kPacketBytes];
    void Clear();
};
extern FrameContext g_Frame;

/// One line per packet of the active ordering table, drawn order: entry,
/// chain position, code, xy, uv, clut, tpage, rgb.
std::string DumpOrderingTable(int slot);
/// FNV-1a of the dump.
uint64_t OrderingTableHash(int slot);
/// Runs `draw` with `needs - 8` and then exactly `needs` bytes left in the
/// active packet buffer (`prepare` first each time): the first must take
/// and link nothing, the second must fill the buffer and link something.
void ExpectAllOrNothing(const char *name, uint32_t needs, const std::function<void()> &draw,
                        const std::function<void()> &prepare = {});

/// Adds `bytes` under `key` to a keyed block (start-up block or room pack
/// layout: directory word at offset 4, keyed table in directory word 2).
class KeyedBlock
{
  public:
    void Add(uint32_t key, const std::vector<uint8_t> &bytes);
    /// Writes the block to `out` (at most `capacity` bytes); its size.
    size_t Write(uint8_t *out, size_t capacity) const;

  private:
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> entries_;
};

/// Fixture: binds the game areas, clears the effect tables, installs the
/// task class, sets the field view and sets the effect classes up.
class EffectsTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    /// Creates an effect through the runner: its slot or the runner's code.
    int Create(int type, FieldActor *owner);
    /// Runs `n` frames of the large slots (draw, then update).
    void RunFrames(int n);
    /// Installs `program` as type `type` (85..188).
    void Install(int type, const FieldFxTaskProgram *program);
    Matrix camera_{};
    int32_t projection_ = 512;
    GameAreas saved_{};
};

} // namespace fxtest
