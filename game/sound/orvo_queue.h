// Orvo command interface: the staged command, the 16-message queue the tick
// drains, the 256-entry handler table and one Orvo_Cmd_ function per command.
#pragma once

#include <array>
#include <cstdint>

enum {
    ORVO_QUEUE_SLOTS = 16,
    ORVO_HANDLE_FIRST = 0x400,
    // A writer waits at most this long for room while no tick drains the queue.
    ORVO_QUEUE_WAIT_US = 1000000,
};

/// One command as staged and as queued.
struct OrvoMessage {
    uint32_t command_id; // low byte selects the handler
    uint64_t p0;         // an address or a 32-bit value
    uint32_t p1;
    uint32_t p2;
    uint32_t p3;
    uint32_t handle; // effect handle of command 0x24
};

typedef void (*OrvoMessageHandler)(const OrvoMessage *message);

/// The staged command; command functions must not run on two threads at once.
extern OrvoMessage g_OrvoCmd;
/// The queue, its count and its write flag. Kernel lock.
extern OrvoMessage g_OrvoMessageQueue[ORVO_QUEUE_SLOTS];
extern uint32_t g_OrvoMessageQueueCount;
extern volatile uint32_t g_OrvoMessageQueueLock;
/// The next effect handle (0x400-0x5FF). Game thread.
extern uint32_t g_OrvoCmd24Sequence;
/// Handlers by command id & 0xFF.
extern const std::array<OrvoMessageHandler, 256> Orvo_MessageHandlers;

/// Queues the staged command (two messages for 0x98, 0x99, 0xD8-0xDA) under
/// the kernel critical section, waiting for room while the queue is full.
/// Returns the command's result (0, a sequence id or a handle), -1 for a bad
/// block, and -1 when no room came within ORVO_QUEUE_WAIT_US (nothing queued).
/// Game thread, outside any critical section.
int Orvo_EnqueueStagedCommand(void);
/// Runs every queued message in order and empties the queue. Tick only.
void Orvo_ProcessMessageQueue(void);
/// Empties the queue and clears its flag (driver start-up).
void Orvo_ResetMessageQueue(void);
void Orvo_MessageNoop(const OrvoMessage *message);

// Command functions: each stages its id and masked arguments and returns the
// enqueue result. Game thread.
int Orvo_Cmd_10(const uint8_t *block);
int Orvo_Cmd_11(int32_t id);
int Orvo_Cmd_19_Then_C0(const uint8_t *block, uint32_t volume);
int Orvo_Cmd_24(const uint8_t *block, uint32_t flags, uint32_t pan, uint32_t volume);
int Orvo_Cmd_21(uint32_t id, uint32_t flags);
int Orvo_Cmd_40(void);
int Orvo_Cmd_80_81_82(int type);
int Orvo_Cmd_90(uint32_t mask);
int Orvo_Cmd_92(uint32_t value);
int Orvo_Cmd_99_9B_9D(int type);
int Orvo_Cmd_98_9A_9C(int type);
int Orvo_Cmd_A0(uint32_t id, uint32_t flags, uint32_t volume);
int Orvo_Cmd_A1(uint32_t id, uint32_t flags, uint32_t ticks, uint32_t volume);
int Orvo_Cmd_A2(uint32_t id, uint32_t flags, uint32_t pan);
int Orvo_Cmd_A3(uint32_t id, uint32_t flags, uint32_t ticks, uint32_t pan);
int Orvo_Cmd_A4(uint32_t id, uint32_t flags, uint32_t offset);
int Orvo_Cmd_A5(uint32_t id, uint32_t flags, uint32_t ticks, uint32_t offset);
int Orvo_Cmd_A8(uint32_t volume);
int Orvo_Cmd_A9(uint32_t ticks, uint32_t volume);
int Orvo_Cmd_AA(uint32_t pan);
int Orvo_Cmd_AB(uint32_t ticks, uint32_t pan);
int Orvo_Cmd_AC(uint32_t offset);
int Orvo_Cmd_AD(uint32_t ticks, uint32_t offset);
int Orvo_Cmd_C0_WithSlot(uint32_t id, uint32_t volume);
int Orvo_Cmd_C1_WithSlot(uint32_t id, uint32_t ticks, uint32_t volume);
int Orvo_Cmd_C2_WithSlot(uint32_t id, uint32_t ticks, uint32_t from, uint32_t to);
int Orvo_Cmd_D0(uint32_t scale);
int Orvo_Cmd_D1(uint32_t ticks, uint32_t scale);
int Orvo_Cmd_D2(uint32_t ticks, uint32_t from, uint32_t to);
int Orvo_Cmd_D4(uint32_t scale);
int Orvo_Cmd_D5(uint32_t ticks, uint32_t scale);
int Orvo_Cmd_D6(uint32_t ticks, uint32_t from, uint32_t to);
int Orvo_Cmd_D8(uint32_t scale);
int Orvo_Cmd_D9(uint32_t ticks, uint32_t scale);
int Orvo_Cmd_DA(uint32_t ticks, uint32_t from, uint32_t to);
int Orvo_Cmd_F0(void);
int Orvo_Cmd_F1(void);
