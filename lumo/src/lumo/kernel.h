// Console kernel services: events, interrupt lines, root counters, VSync,
// critical sections, DMA callbacks, pads and card BIOS calls, under one
// recursive kernel lock. SDK calls keep the console SDK's names.
#pragma once

#include <cstddef>
#include <cstdint>

typedef long (*KernelHandler)(void);
typedef void (*KernelCallback)(void);

// Event classes and specs in use.
enum : uint32_t {
    KEVENT_CLASS_VBLANK = 0xF0000001u,
    KEVENT_CLASS_CD = 0xF0000003u,
    KEVENT_CLASS_SPU = 0xF0000009u,
    KEVENT_CLASS_CARD_HW = 0xF0000011u,
    KEVENT_CLASS_RCNT0 = 0xF2000000u,
    KEVENT_CLASS_RCNT1 = 0xF2000001u,
    KEVENT_CLASS_RCNT2 = 0xF2000002u,
    KEVENT_CLASS_VBLANK_COUNTER = 0xF2000003u,
    KEVENT_CLASS_CARD_SW = 0xF4000001u,
};
enum : uint64_t {
    KEVENT_MODE_CALL = 0x1000, // call the handler on delivery
    KEVENT_MODE_MARK = 0x2000, // mark the slot fired on delivery
};
enum : uint64_t {
    KEVENT_STATE_FREE = 0,
    KEVENT_STATE_DISABLED = 0x1000,
    KEVENT_STATE_ENABLED = 0x2000,
    KEVENT_STATE_FIRED = 0x4000,
};

// --- Critical sections (the kernel lock held across calls) ---
void Con_EnterCriticalSection(void);
void Con_ExitCriticalSection(void);

// --- Interrupt lines 0..10; returns the previous handler, null for a bad line ---
KernelCallback InterruptCallback(int line, KernelCallback handler);

// --- Events; ids are 0xF1000000 + slot ---
long OpenEvent(unsigned long cls, long event_spec, long mode, KernelHandler handler);
long CloseEvent(long id);
long EnableEvent(long id);
long DisableEvent(long id);
long TestEvent(long id);
long WaitEvent(long id);
void DeliverEvent(unsigned long cls, unsigned long event_spec);
void UnDeliverEvent(unsigned long cls, unsigned long event_spec);

// --- Root counters (counter ids 0xF2000000..2) ---
long SetRCnt(unsigned long counter_id, unsigned short target, long mode);
long GetRCnt(unsigned long counter_id);
long StartRCnt(unsigned long counter_id);
long StopRCnt(unsigned long counter_id);
long ResetCallback(void);

// --- VSync ---
/// mode 0 waits for the next vblank, n > 1 for the n-th after the previous
/// target; both return the time since the last presented frame (64 us units,
/// 16 bits), as mode 1 does without waiting. mode < 0: the vblank counter.
/// -1 when no platform is bound. Game thread.
int VSync(int mode);
KernelCallback VSyncCallbacks(int slot, KernelCallback fn);
KernelCallback VSyncCallback(KernelCallback fn);

// --- DMA completion callbacks, channels 0..6 ---
KernelCallback DMACallback(int channel, KernelCallback fn);
void Lumo_DmaComplete(int channel);

// --- Misc SDK services ---
int Lumo_Rand(void);
void Lumo_Srand(unsigned int seed);
void PadInit(int mode);
long GetVideoMode(void);

// --- Card BIOS (complete at once by raising events) ---
void _bu_init(void);
long _card_info(long channel);
long _card_load(long channel);
long _card_write(long channel, long block, unsigned char *buffer);
void _new_card(long channel);
long _card_clear(long channel);

// --- Lumo kernel plumbing ---
/// Queues an event pair for delivery by the kernel service. Any thread holding
/// or able to take the kernel lock; the SDL audio thread posts instead.
void Lumo_KernelRaise(uint32_t cls, uint32_t event_spec);
/// Queues a callback to run under the kernel lock; safe from any thread.
void Lumo_KernelPost(KernelCallback fn);
/// Runs the timer service when timers are due and the caller does not hold the lock.
void Lumo_KernelPoll(void);
/// Marks the VBlank line pending and serves it (events, VSync callbacks).
void Lumo_KernelVBlank(void);
void Lumo_KernelPauseHostClock(int pause);
void Lumo_KernelSetHostClockSpeed(uint64_t speed);
/// Audio frames to make before the next timer is due, at most `limit`, at least 1.
int Lumo_KernelAudioBatch(int limit);
/// Audio-clock mode: advances kernel time by `frames` 44100 Hz frames and runs due timers.
void Lumo_KernelAdvanceAudio(int frames);
/// 1 when LUMO_AUDIO_CLOCK is "video" (decided once, at first use), else 0.
int Lumo_KernelAudioClockMode(void);
/// Kernel time in microseconds (audio time, paused time or scaled host time).
uint64_t Lumo_KernelNowUs(void);

// --- Controller ports: 34-byte frames per port, multitap kinds per slot ---
enum { LUMO_PAD_FRAME_SIZE = 34 };
int Lumo_PadsSetKind(int port, int slot, int kind);
void Lumo_PadsSet(int port, const uint8_t *data, int length);
void Lumo_PadsGet(int port, uint8_t *out, int length);
/// Clears the per-vblank polled flag (VSync does this for every elapsed vblank).
void Lumo_PadsClearPolled(void);
