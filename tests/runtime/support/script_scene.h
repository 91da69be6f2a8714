// A field scene for the script and actor tests: the runtime's pools reset
// as at a scene start, a script block assembled by hand in the room pack
// area, and actors created on it.
#pragma once

#include "game/runtime/actors/actors.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/script_threads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace rt
{

/// One operand: its addressing mode and word.
struct Operand {
    unsigned mode;
    uint32_t value;
};
inline Operand Imm(uint32_t v)
{
    return {0, v};
}
inline Operand Local(uint32_t i)
{
    return {1, i};
}
inline Operand Var(uint32_t i)
{
    return {2, i};
}
inline Operand Shared(uint32_t i)
{
    return {3, i};
}
inline Operand Flag(uint32_t i)
{
    return {4, i};
}

/// A script of one actor type, assembled instruction by instruction.
class Script
{
  public:
    /// Appends an instruction; returns its byte offset in the script.
    uint32_t Op(uint32_t opcode, std::initializer_list<Operand> operands = {});
    uint32_t Op(uint32_t opcode, const std::vector<Operand> &operands);
    /// The byte offset of the next instruction.
    uint32_t Here() const { return uint32_t(4 * words_.size()); }
    const std::vector<uint32_t> &Words() const { return words_; }

  private:
    std::vector<uint32_t> words_;
};

/// Jump target of a byte offset: 2-byte units.
inline uint32_t At(uint32_t byte_offset)
{
    return byte_offset / 2;
}

class ScriptScene : public ::testing::Test
{
  protected:
    void SetUp() override;
    /// Places the scripts of types 0, 1, ... and the spawn list in the room
    /// pack area and makes their table current.
    void Load(const std::vector<Script> &scripts, std::vector<uint8_t> spawn = {});
    /// A new scene start: pools reset, ids and serials from 1.
    void StartScene();
    /// Creates an actor (no model unless the type's model slot is set).
    FieldActor *Spawn(int type, int sub = 0, FieldActor *after = nullptr);
    /// One instruction and a wait 0 as the script of types 0 to 2, in a new
    /// scene; the actor of type 1 made on it.
    FieldActor *Prepare(uint32_t opcode, std::initializer_list<Operand> operands);
    /// The instruction, then var[40] := 1 to show that it ended, then a wait
    /// 0, as the script of types 0 to 2, in a new scene (var[40] cleared).
    void LoadMarked(uint32_t opcode, const std::vector<Operand> &operands);
    /// Runs one queue of an actor, as its type callback does.
    void RunQueue(FieldActor *actor, int queue = 2);
    /// The word at a byte offset of a type's script.
    uint32_t &Word(int type, uint32_t byte_offset);
    /// Records on the free list.
    int FreeNodes() const;
    /// The script block in the room pack area.
    uint8_t *block_ = nullptr;
    uint32_t block_bytes_ = 0;
    std::vector<uint32_t> starts_;
};

} // namespace rt
