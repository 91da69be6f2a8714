/*
 * Assembles script instructions into words and stages them as the room's script block, so that
 * tests can create actors on it and run their queues. Load writes the offset table, the scripts
 * and the spawn list, then relocates the block and makes it current; the starts it records let
 * Word find an instruction later. Prepare and LoadMarked start a new scene before loading, and
 * Spawn needs a loaded block.
 */
#include "script_scene.h"

#include "game/runtime/game_state.h"
#include "game/runtime/scripts/script_interp.h"
#include "host/game_areas.h"

#include <cstring>

namespace rt
{

uint32_t Script::Op(uint32_t opcode, std::initializer_list<Operand> operands)
{
    return Op(opcode, std::vector<Operand>(operands));
}

uint32_t Script::Op(uint32_t opcode, const std::vector<Operand> &operands)
{
    const uint32_t at = Here();
    // The operand count sits at bit 13 and the modes take three bits each from bit 17, so five fit
    // in the first word and the rest go in the second. Op(10, {Var(40), Imm(1)}) gives 0x4400A,
    // then 0, 40 and 1: 16 bytes.
    uint32_t w0 = opcode | uint32_t(operands.size()) << 13, w1 = 0;
    int k = 0;
    for (const Operand &o : operands) {
        if (k < 5)
            w0 |= o.mode << (17 + 3 * k);
        else
            w1 |= o.mode << (3 * (k - 5));
        ++k;
    }
    words_.push_back(w0);
    words_.push_back(w1);
    for (const Operand &o : operands)
        words_.push_back(o.value);
    return at;
}

void ScriptScene::SetUp()
{
    ASSERT_EQ(Host_BindGameAreas(), 0);
    Boot_InitGameState();
    std::memset(g_GameState.room_block_ptrs, 0, sizeof g_GameState.room_block_ptrs);
    g_GameStateBlock = 0;
    g_FieldMoveLock = 0;
    Script_InitNodePool();
    Entity_ResetAllPools();
    Script_ClearSfxTable();
    StartScene();
}

void ScriptScene::StartScene()
{
    g_EntitySerialCounter = 1;
    g_ScriptNodeSeqCounter = 1;
    Entity_InitFreePool();
    Script_InitNodeFreeList();
}

void ScriptScene::Load(const std::vector<Script> &scripts, std::vector<uint8_t> spawn)
{
    std::vector<uint32_t> words = {0, uint32_t(scripts.size())};
    // Offsets count from the block's start, past two header words and the table: with three
    // scripts the first begins at 20.
    uint32_t at = 8 + 4 * uint32_t(scripts.size());
    starts_.clear();
    for (const Script &s : scripts) {
        words.push_back(at);
        starts_.push_back(at);
        at += s.Here();
    }
    for (const Script &s : scripts)
        words.insert(words.end(), s.Words().begin(), s.Words().end());
    words[0] = at;
    block_ = g_GameState.work_areas.room_pack;
    std::memcpy(block_, words.data(), 4 * words.size());
    // The spawn list is a count byte followed by two-byte entries.
    block_[at] = uint8_t(spawn.size() / 2);
    if (!spawn.empty()) std::memcpy(block_ + at + 1, spawn.data(), spawn.size());
    // Rounded up to whole words: with no spawn entries the size is at + 4.
    block_bytes_ = (at + 1 + uint32_t(spawn.size()) + 3) & ~3u;
    ASSERT_NE(Script_RelocBlock(block_, block_bytes_), nullptr);
    g_GameState.room_script_block = g_SceneDataTable1;
}

FieldActor *ScriptScene::Prepare(uint32_t opcode, std::initializer_list<Operand> operands)
{
    Script s;
    s.Op(opcode, operands);
    s.Op(2, {Imm(0)});
    StartScene();
    Load({s, s, s});
    return Spawn(1);
}

void ScriptScene::LoadMarked(uint32_t opcode, const std::vector<Operand> &operands)
{
    Script s;
    s.Op(opcode, operands);
    s.Op(10, {Var(40), Imm(1)});
    s.Op(2, {Imm(0)});
    StartScene();
    g_ScriptVariableBank[40] = 0;
    Load({s, s, s});
}

FieldActor *ScriptScene::Spawn(int type, int sub, FieldActor *after)
{
    const uint8_t descriptor[2] = {uint8_t(type), uint8_t(sub)};
    return Scene_LoadMap(descriptor, after, 1);
}

void ScriptScene::RunQueue(FieldActor *actor, int queue)
{
    g_CurrentEntity = actor;
    // An empty queue has nothing to run, but the actor has still become the current entity.
    if (!actor->queues[queue]) return;
    g_ScriptNodePool = actor->queues[queue];
    Script_RunQueue();
}

uint32_t &ScriptScene::Word(int type, uint32_t byte_offset)
{
    // The reference points into the loaded block, so writing through it changes the script in
    // place. Load must have run first.
    return *reinterpret_cast<uint32_t *>(block_ + starts_[type] + byte_offset);
}

int ScriptScene::FreeNodes() const
{
    int n = 0;
    for (const ScriptNode *node = g_ScriptNodeFreeListHead; node; node = node->next)
        ++n;
    return n;
}

} // namespace rt
