// Orvo command queue: staging, enqueueing under the kernel critical section,
// and the handler table the tick dispatches through.
#include "game/sound/orvo_queue.h"

#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_controls.h"
#include "game/sound/orvo_output.h"
#include "game/sound/orvo_setup.h"
#include "game/sound/orvo_tick.h"

#include "lumo/kernel.h"
#include "lumo/libspu.h"
#include "lumo/lumo_log.h"
#include "lumo/lumo_os.h"
#include "platform/sdl3_audio.h"

#include <SDL3/SDL.h>

// Each command function fills the single staged command and hands it to Orvo_EnqueueStagedCommand,
// which works on a copy and queues zero, one or two messages inside the kernel critical section.
// Orvo_ProcessMessageQueue later runs them in order through a table indexed by the low byte of the
// id. The staged command is shared by all command functions, so one must be enqueued before the
// next is staged. Music starts do part of their work at enqueue time, the rest waits for the tick.
OrvoMessage g_OrvoCmd;
OrvoMessage g_OrvoMessageQueue[ORVO_QUEUE_SLOTS];
// Doubles as the index of the next free slot for Push and as the number of messages left while the
// queue is drained.
uint32_t g_OrvoMessageQueueCount;
volatile uint32_t g_OrvoMessageQueueLock;
uint32_t g_OrvoCmd24Sequence = ORVO_HANDLE_FIRST;

void Orvo_MessageNoop(const OrvoMessage *) {}

static std::array<OrvoMessageHandler, 256> BuildHandlerTable()
{
    std::array<OrvoMessageHandler, 256> table{};
    // An id absent from the command list then dispatches to a handler that does nothing instead of
    // to a null pointer.
    for (OrvoMessageHandler &entry : table)
        entry = Orvo_MessageNoop;
#define ORVO_COMMAND(id, handler) table[id] = handler;
#include "game/sound/orvo_commands.def"
#include <vq/bytes_le.h>
#undef ORVO_COMMAND
    return table;
}

const std::array<OrvoMessageHandler, 256> Orvo_MessageHandlers = BuildHandlerTable();

void Orvo_ResetMessageQueue(void)
{
    g_OrvoMessageQueueCount = 0;
    g_OrvoMessageQueueLock = 0;
}

// Must list the same ids as kPairs in Orvo_EnqueueStagedCommand: an id without a pair there would
// reserve two slots and queue nothing.
static bool IsTwoMessageCommand(uint32_t id)
{
    return id == 0x98 || id == 0x99 || id == 0xD8 || id == 0xD9 || id == 0xDA;
}

// Waits, inside the critical section, until `need` slots are free. Leaves the
// section while waiting so the tick can drain the queue. False when no room
// came in time (no tick is running, or the caller holds the kernel lock).
static bool WaitForRoom(uint32_t need)
{
    const uint64_t start = Lumo_OsNowUs();
    // With 15 messages queued, a single command (limit 15) goes ahead, while a pair (limit 14)
    // waits.
    while (g_OrvoMessageQueueCount > ORVO_QUEUE_SLOTS - need) {
        Con_ExitCriticalSection();
        if (!Lumo_AudioWaitForTimer()) {
            VSync(1);
            SDL_Delay(1);
        }
        Con_EnterCriticalSection();
        // Tested before the deadline, so room that appears during the last wait is still used.
        if (g_OrvoMessageQueueCount <= ORVO_QUEUE_SLOTS - need) break;
        if (Lumo_OsNowUs() - start > ORVO_QUEUE_WAIT_US) {
            LUMO_LOGE("Orvo: command 0x%02X dropped: the queue stayed full (no sound tick)",
                      g_OrvoCmd.command_id & 0xFF);
            // Both results return with the critical section held; the caller leaves it.
            return false;
        }
    }
    return true;
}

static void Push(const OrvoMessage &message)
{
    // No bounds check here: the caller must have got room from WaitForRoom and still hold the
    // critical section.
    OrvoMessage &slot = g_OrvoMessageQueue[g_OrvoMessageQueueCount];
    slot.p0 = message.p0;
    slot.p1 = message.p1;
    slot.p2 = message.p2;
    slot.p3 = message.p3;
    slot.handle = message.handle;
    slot.command_id = message.command_id; // the id word last
    g_OrvoMessageQueueCount++;
}

// Music start checks on the caller's thread: magic, duplicate id, reverb mode.
static int StageMusicStart(OrvoMessage *message)
{
    const uint8_t *block = reinterpret_cast<const uint8_t *>(message->p0);
    if (Spu_ValidateSampleHeader(block) != 0) return -1;
    const uint16_t id = vq::ReadU16(block + 4);
    // The duplicate test comes before the reverb change and before the message is altered, so
    // starting the current sequence again changes nothing and returns 0.
    if (id == g_OrvoCurrentBankPointer->sequence_id) return 0;
    Seq_SetParamWithReset(vq::ReadU16(block + 8));
    // The queued message points past the 16-byte header, so the id read from it travels separately
    // in p2.
    message->p0 = reinterpret_cast<uintptr_t>(block + 16);
    message->p2 = id;
    if (message->command_id == 0x12) message->p3 = g_OrvoCmd.p1;
    return id;
}

int Orvo_EnqueueStagedCommand(void)
{
    const uint32_t id = g_OrvoCmd.command_id;
    const bool two = IsTwoMessageCommand(id);
    Con_EnterCriticalSection();
    // Room for both halves of a pair is obtained before either is pushed, and both go in under one
    // critical section, so nothing lands between them.
    if (!WaitForRoom(two ? 2 : 1)) {
        Con_ExitCriticalSection();
        return -1;
    }
    g_OrvoMessageQueueLock = 1;
    int result = 0;
    OrvoMessage message = g_OrvoCmd;
    if (two) {
        static const struct {
            uint32_t staged, first, second;
        } kPairs[] = {{0x98, 0x9A, 0x9C},
                      {0x99, 0x9B, 0x9D},
                      {0xD8, 0xD0, 0xD4},
                      {0xD9, 0xD1, 0xD5},
                      {0xDA, 0xD2, 0xD6}};
        // Both halves carry the same arguments: 0xD8 with p0 = 0x40 is queued as 0xD0 and then
        // 0xD4, each with p0 = 0x40.
        for (const auto &pair : kPairs) {
            if (pair.staged != id) continue;
            message.command_id = pair.first;
            Push(message);
            message.command_id = pair.second;
            Push(message);
        }
    } else if (id == 0x10 || id == 0x12 || id == 0x19) {
        result = StageMusicStart(&message);
        // A bad block (-1) or the sequence already current (0) queues nothing; the result still
        // reaches the caller.
        if (result > 0) Push(message);
    } else if (id == 0x24) {
        message.handle = g_OrvoCmd24Sequence;
        result = int(g_OrvoCmd24Sequence);
        // Handles cycle through 512 values: after 0x5FF, (0x600 & 0x1FF) is 0 and the next handle
        // is 0x400 again.
        g_OrvoCmd24Sequence = ORVO_HANDLE_FIRST | ((g_OrvoCmd24Sequence + 1) & 0x1FF);
        Push(message);
    } else {
        Push(message);
    }
    g_OrvoMessageQueueLock = 0;
    Con_ExitCriticalSection();
    return result;
}

void Orvo_ProcessMessageQueue(void)
{
    // The index rises while the count falls, so three messages run as slots 0, 1 and 2. The slot
    // limit keeps the index inside the array.
    for (uint32_t i = 0; g_OrvoMessageQueueCount > 0 && i < ORVO_QUEUE_SLOTS; i++) {
        const OrvoMessage &message = g_OrvoMessageQueue[i];
        Orvo_MessageHandlers[message.command_id & 0xFF](&message);
        g_OrvoMessageQueueCount--;
    }
    g_OrvoMessageQueueCount = 0;
}

// --- Command functions ---

static int Stage(uint32_t id, uint64_t p0 = 0, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0)
{
    // Every field is rewritten, so no argument of the previous command carries over into one that
    // takes fewer.
    g_OrvoCmd.command_id = id;
    g_OrvoCmd.p0 = p0;
    g_OrvoCmd.p1 = p1;
    g_OrvoCmd.p2 = p2;
    g_OrvoCmd.p3 = p3;
    g_OrvoCmd.handle = 0;
    return Orvo_EnqueueStagedCommand();
}

static uint64_t Address(const uint8_t *block)
{
    return reinterpret_cast<uintptr_t>(block);
}

int Orvo_Cmd_10(const uint8_t *block)
{
    return Stage(0x10, Address(block));
}
int Orvo_Cmd_11(int32_t id)
{
    // The cast to 32 bits comes first, so -1 is stored in the 64-bit p0 as 0xFFFFFFFF without sign
    // extension.
    return Stage(0x11, uint32_t(id));
}

int Orvo_Cmd_19_Then_C0(const uint8_t *block, uint32_t volume)
{
    const int result = Stage(0x19, Address(block));
    // Queued whatever the music start returned, even when that sequence was already current. Its
    // own result is dropped; the caller gets that of 0x19.
    Stage(0xC0, volume & 0x7F, 0, 0, 0);
    return result;
}

int Orvo_Cmd_24(const uint8_t *block, uint32_t flags, uint32_t pan, uint32_t volume)
{
    // A failed check is returned unchanged before anything is staged. Otherwise the result is the
    // new effect handle, or -1 if the queue stayed full.
    const int check = Spu_ValidateSampleHeader(block);
    if (check != 0) return check;
    // Masks wrap rather than clamp: a volume of 128 becomes 0, not 127.
    return Stage(0x24, Address(block + 4), flags & 0xFFFFFF, pan & 0xFF, volume & 0x7F);
}

int Orvo_Cmd_21(uint32_t id, uint32_t flags)
{
    return Stage(0x21, id & 0xFFFF, flags & 0xFFFFFF);
}
int Orvo_Cmd_40(void)
{
    return Stage(0x40);
}
int Orvo_Cmd_80_81_82(int type)
{
    return Stage(type == 1 ? 0x81 : type == 2 ? 0x82 : 0x80);
}
int Orvo_Cmd_90(uint32_t mask)
{
    return Stage(0x90, mask & 0xFFFFFF);
}
int Orvo_Cmd_92(uint32_t value)
{
    return Stage(0x92, value);
}
int Orvo_Cmd_99_9B_9D(int type)
{
    // Any type other than 1 or 2 stages 0x99, which the enqueue splits into 0x9B and 0x9D, so it
    // covers what both other types do.
    return Stage(type == 1 ? 0x9B : type == 2 ? 0x9D : 0x99);
}
int Orvo_Cmd_98_9A_9C(int type)
{
    return Stage(type == 1 ? 0x9A : type == 2 ? 0x9C : 0x98);
}

int Orvo_Cmd_A0(uint32_t id, uint32_t flags, uint32_t volume)
{
    return Stage(0xA0, id & 0xFFFF, flags & 0xFFFFFF, volume & 0x7F);
}
int Orvo_Cmd_A1(uint32_t id, uint32_t flags, uint32_t ticks, uint32_t volume)
{
    return Stage(0xA1, id & 0xFFFF, flags & 0xFFFFFF, ticks & 0xFF, volume & 0x7F);
}
int Orvo_Cmd_A2(uint32_t id, uint32_t flags, uint32_t pan)
{
    return Stage(0xA2, id & 0xFFFF, flags & 0xFFFFFF, pan & 0xFF);
}
int Orvo_Cmd_A3(uint32_t id, uint32_t flags, uint32_t ticks, uint32_t pan)
{
    return Stage(0xA3, id & 0xFFFF, flags & 0xFFFFFF, ticks & 0xFF, pan & 0xFF);
}
int Orvo_Cmd_A4(uint32_t id, uint32_t flags, uint32_t offset)
{
    return Stage(0xA4, id & 0xFFFF, flags & 0xFFFFFF, offset & 0xFF);
}
int Orvo_Cmd_A5(uint32_t id, uint32_t flags, uint32_t ticks, uint32_t offset)
{
    return Stage(0xA5, id & 0xFFFF, flags & 0xFFFFFF, ticks & 0xFF, offset & 0xFF);
}
int Orvo_Cmd_A8(uint32_t volume)
{
    return Stage(0xA8, volume & 0x7F);
}
int Orvo_Cmd_A9(uint32_t ticks, uint32_t volume)
{
    return Stage(0xA9, ticks & 0xFF, volume & 0x7F);
}
int Orvo_Cmd_AA(uint32_t pan)
{
    return Stage(0xAA, pan & 0xFF);
}
int Orvo_Cmd_AB(uint32_t ticks, uint32_t pan)
{
    return Stage(0xAB, ticks & 0xFF, pan & 0xFF);
}
int Orvo_Cmd_AC(uint32_t offset)
{
    return Stage(0xAC, offset & 0xFF);
}
int Orvo_Cmd_AD(uint32_t ticks, uint32_t offset)
{
    return Stage(0xAD, ticks & 0xFF, offset & 0xFF);
}
int Orvo_Cmd_C0_WithSlot(uint32_t id, uint32_t volume)
{
    // The id goes in p3, the field that Orvo_Cmd_19_Then_C0 leaves at 0.
    return Stage(0xC0, volume & 0x7F, 0, 0, id);
}
int Orvo_Cmd_C1_WithSlot(uint32_t id, uint32_t ticks, uint32_t volume)
{
    // The tick count is passed whole here, unlike the 0xA1 to 0xAD fades, which keep its low 8
    // bits.
    return Stage(0xC1, ticks, volume & 0x7F, 0, id);
}
int Orvo_Cmd_C2_WithSlot(uint32_t id, uint32_t ticks, uint32_t from, uint32_t to)
{
    return Stage(0xC2, ticks, from & 0x7F, to & 0x7F, id);
}
int Orvo_Cmd_D0(uint32_t scale)
{
    return Stage(0xD0, scale & 0xFF);
}
int Orvo_Cmd_D1(uint32_t ticks, uint32_t scale)
{
    return Stage(0xD1, ticks, scale & 0xFF);
}
int Orvo_Cmd_D2(uint32_t ticks, uint32_t from, uint32_t to)
{
    return Stage(0xD2, ticks, from & 0xFF, to & 0xFF);
}
int Orvo_Cmd_D4(uint32_t scale)
{
    return Stage(0xD4, scale & 0xFF);
}
int Orvo_Cmd_D5(uint32_t ticks, uint32_t scale)
{
    return Stage(0xD5, ticks, scale & 0xFF);
}
int Orvo_Cmd_D6(uint32_t ticks, uint32_t from, uint32_t to)
{
    return Stage(0xD6, ticks, from & 0xFF, to & 0xFF);
}
int Orvo_Cmd_D8(uint32_t scale)
{
    // Reaches the queue as 0xD0 followed by 0xD4; likewise 0xD9 becomes 0xD1 and 0xD5, and 0xDA
    // becomes 0xD2 and 0xD6.
    return Stage(0xD8, scale & 0xFF);
}
int Orvo_Cmd_D9(uint32_t ticks, uint32_t scale)
{
    return Stage(0xD9, ticks, scale & 0xFF);
}
int Orvo_Cmd_DA(uint32_t ticks, uint32_t from, uint32_t to)
{
    return Stage(0xDA, ticks, from & 0xFF, to & 0xFF);
}
int Orvo_Cmd_F0(void)
{
    return Stage(0xF0);
}
int Orvo_Cmd_F1(void)
{
    return Stage(0xF1);
}
