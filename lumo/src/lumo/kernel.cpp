// The console kernel on the host: one recursive kernel lock, interrupt lines,
// sixteen event slots, the raised-event and posted-callback queues, critical
// sections, the "lumo_irq" thread, DMA callbacks, the random generator, the
// controller ports and the card BIOS calls.
#include "lumo/kernel.h"
#include "lumo/kernel_internal.h"
#include "lumo/lumo_log.h"
#include "lumo/lumo_os.h"
#include "lumo/lumo_platform_ops.h"

#include <atomic>
#include <cstring>

// Delivers the console's interrupts and events on host threads under one recursive lock. Interrupt
// lines, raised events and posted callbacks are recorded as pending, and Kernel_ServicePending
// works them off under that lock; a critical section holds the lock and so keeps them back.
// Delivering an event either calls its handler or marks its slot fired, and TestEvent and
// WaitEvent take the mark and re-arm the slot without the lock. Timers are served from the irq
// thread and from Lumo_KernelPoll. The DMA callbacks, random generator and controller frames keep
// their own state outside the lock, while the card calls answer through raised events.
enum {
    kEventSlots = 16,
    kRaisedMax = 32,
    kPostedMax = 16,
    kDmaChannels = 7,
    kPadPorts = 2,
    kPadSlots = 4,
};
static constexpr uint32_t kEventIdBase = 0xF1000000u;

// The state is atomic because TestEvent and WaitEvent read and change it without the kernel lock.
// The other fields are written by OpenEvent under the lock, while the slot is still free.
struct KernelEvent {
    std::atomic<uint64_t> state; // KEVENT_STATE_*
    uint32_t cls;
    uint32_t event_spec;
    uint64_t mode; // KEVENT_MODE_*
    KernelHandler handler;
};

struct RaisedEvent {
    uint32_t cls;
    uint32_t event_spec;
};

struct PadPort {
    uint8_t frame[LUMO_PAD_FRAME_SIZE];
    int32_t kinds[kPadSlots];
};

KernelCore g_KernelCore = {1u << KERNEL_LINE_VBLANK, 0, 0, 0};

// Synchronisation objects, created together on first use.
static std::atomic<int> s_objects_state; // 0 missing, 1 being made, 2 ready
static LumoOsLock *s_kernel_mutex;
static LumoOsLock *s_post_mutex;
static LumoOsBell *s_event_bell;
static LumoOsBell *s_irq_bell;
// Atomic because Kernel_OwnsLock compares it from threads that do not hold the lock.
static std::atomic<uint64_t> s_owner; // thread holding the kernel lock, 0 when free
static int32_t s_depth;               // levels held by the owner

// Threads inside WaitEvent's loop; DeliverPair rings the event bell only when this is above zero.
static std::atomic<int32_t> s_waiters;
static std::atomic<int32_t> s_irq_state{KERNEL_IRQ_NONE};

static KernelCallback s_line_handlers[KERNEL_LINE_COUNT] = {Kernel_VSyncDispatch};
static KernelEvent s_events[kEventSlots];

static RaisedEvent s_raised[kRaisedMax]; // ring, under the kernel lock
static int s_raised_head;
static int s_raised_count;

static KernelCallback s_posted[kPostedMax]; // ring, under the post lock
static int s_posted_head;
static int s_posted_count;

static KernelCallback s_dma_callbacks[kDmaChannels];
static uint32_t s_dma_pending;
static bool s_dma_dispatching;

static uint32_t s_rand_seed = 1;

static PadPort s_ports[kPadPorts] = {
    {{}, {0x41, 0xFF, 0xFF, 0xFF}},
    {{}, {0x41, 0xFF, 0xFF, 0xFF}},
};
// Set once the frames are current, so Lumo_PadsGet polls the platform at most once until
// Lumo_PadsClearPolled.
static bool s_pads_polled;

// --- Synchronisation objects and the kernel lock ---

static void KernelInitObjects(void)
{
    if (s_objects_state.load(std::memory_order_acquire) == 2) return;
    int expected = 0;
    // The thread that moves the state from 0 to 1 creates the objects; others spin here until it
    // stores 2, or take over if it failed and stored 0.
    while (!s_objects_state.compare_exchange_weak(expected, 1)) {
        if (expected == 2) return;
        expected = 0; // another thread is creating them: wait for its result
    }
    // Keep what was made on an earlier attempt; make only what is missing.
    if (!s_kernel_mutex) s_kernel_mutex = Lumo_OsLockCreate();
    if (!s_post_mutex) s_post_mutex = Lumo_OsLockCreate();
    if (!s_event_bell) s_event_bell = Lumo_OsBellCreate();
    if (!s_irq_bell) s_irq_bell = Lumo_OsBellCreate();
    if (s_kernel_mutex && s_post_mutex && s_event_bell && s_irq_bell) {
        s_objects_state.store(2, std::memory_order_release);
        return;
    }
    lumo_log(LUMO_LOG_E, __FILE__, __LINE__, "KernelInit",
             "cannot create the kernel synchronisation objects");
    // Back to missing, so the next call tries again and keeps the objects already made.
    s_objects_state.store(0, std::memory_order_release);
}

bool Kernel_OwnsLock(void)
{
    return s_owner.load() == Lumo_OsThreadSelf();
}

void Kernel_Lock(void)
{
    KernelInitObjects();
    const uint64_t self = Lumo_OsThreadSelf();
    // Only this thread stores its own id, so a match means it already holds the lock and only the
    // depth grows.
    if (s_owner.load() == self) {
        ++s_depth;
        return;
    }
    if (s_kernel_mutex) Lumo_OsLock(s_kernel_mutex);
    s_owner.store(self);
    s_depth = 1;
}

void Kernel_Unlock(void)
{
    if (!Kernel_OwnsLock()) return;
    if (--s_depth > 0) return;
    s_depth = 0;
    // Cleared before the mutex is released; afterwards the store could wipe out the id of the next
    // owner.
    s_owner.store(0);
    if (s_kernel_mutex) Lumo_OsUnlock(s_kernel_mutex);
}

void Kernel_RingIrq(void)
{
    Lumo_OsBellRing(s_irq_bell);
}

int Kernel_IrqState(void)
{
    return s_irq_state.load();
}

// --- Delivery and service ---

// Visits the slots in order; handler-mode slots run at once, mark-mode slots fire.
static void DeliverPair(uint32_t cls, uint32_t event_spec)
{
    bool fired = false;
    for (KernelEvent &ev : s_events) {
        // A slot that has fired no longer matches, so repeated deliveries before the mark is taken
        // count as one.
        if (ev.state.load() != KEVENT_STATE_ENABLED || ev.cls != cls || ev.event_spec != event_spec)
            continue;
        if (ev.mode == KEVENT_MODE_CALL) {
            if (ev.handler) ev.handler();
        } else if (ev.mode == KEVENT_MODE_MARK) {
            uint64_t expected = KEVENT_STATE_ENABLED;
            if (ev.state.compare_exchange_strong(expected, KEVENT_STATE_FIRED)) fired = true;
        }
    }
    // WaitEvent raises s_waiters before it tests the slot, so a waiter either sees the mark itself
    // or is counted here and gets the bell.
    if (fired && s_waiters.load() > 0) Lumo_OsBellRing(s_event_bell);
}

// Needs a line from 0 to KERNEL_LINE_COUNT - 1, as it indexes the handler table unchecked. The
// pending bit is cleared first, so a line raised again by its own handler is served once more.
// Events go out before the line's handler runs.
void Kernel_ServiceLine(int line)
{
    g_KernelCore.pending &= ~(1u << line);
    if (line == KERNEL_LINE_VBLANK) {
        DeliverPair(KEVENT_CLASS_VBLANK_COUNTER, 2);
        DeliverPair(KEVENT_CLASS_VBLANK, 0x1000);
    } else if (line >= KERNEL_LINE_RCNT0 && line < KERNEL_LINE_RCNT0 + 3) {
        DeliverPair(KEVENT_CLASS_RCNT0 + uint32_t(line - KERNEL_LINE_RCNT0), 2);
    }
    if (s_line_handlers[line]) s_line_handlers[line]();
}

// Runs queued posted callbacks until the queue is empty or a null entry ends
// the run. Returns whether the queue held anything.
static bool RunPosted(void)
{
    Lumo_OsLock(s_post_mutex);
    const bool any = s_posted_count > 0;
    Lumo_OsUnlock(s_post_mutex);
    if (!any) return false;
    for (;;) {
        Lumo_OsLock(s_post_mutex);
        if (s_posted_count == 0) {
            Lumo_OsUnlock(s_post_mutex);
            break;
        }
        // The entry is taken out under the post lock but called after its release, so a callback
        // can itself call Lumo_KernelPost.
        const KernelCallback fn = s_posted[s_posted_head];
        s_posted_head = (s_posted_head + 1) % kPostedMax;
        --s_posted_count;
        Lumo_OsUnlock(s_post_mutex);
        if (!fn) break;
        fn();
    }
    return true;
}

// Expects the kernel lock to be held. Lines go first, lowest number first, then raised events,
// then posted callbacks; after each step the search restarts at the lines, so a newly pending line
// overtakes the queues.
void Kernel_ServicePending(void)
{
    // The servicing flag stops a handler that raises more work from nesting; the loop already
    // running picks that work up. Under a critical section everything stays queued until
    // Con_ExitCriticalSection.
    if (g_KernelCore.critical || g_KernelCore.servicing) return;
    g_KernelCore.servicing = 1;
    for (;;) {
        const uint32_t ready = g_KernelCore.pending & g_KernelCore.mask;
        if (ready) {
            Kernel_ServiceLine(__builtin_ctz(ready));
            continue;
        }
        if (s_raised_count > 0) {
            const RaisedEvent ev = s_raised[s_raised_head];
            s_raised_head = (s_raised_head + 1) % kRaisedMax;
            --s_raised_count;
            DeliverPair(ev.cls, ev.event_spec);
            continue;
        }
        if (RunPosted()) continue;
        break;
    }
    g_KernelCore.servicing = 0;
}

// --- Critical sections ---

void Con_EnterCriticalSection(void)
{
    // A thread that already holds the lock, such as one in a handler, gains no critical section,
    // and its matching exit then finds critical clear and leaves the lock alone.
    if (Kernel_OwnsLock()) return;
    Kernel_Lock();
    g_KernelCore.critical = 1;
}

void Con_ExitCriticalSection(void)
{
    if (!Kernel_OwnsLock() || !g_KernelCore.critical) return;
    // Must be cleared before the service call, which returns at once while critical is set. The
    // held-back work then runs before another thread can get the lock.
    g_KernelCore.critical = 0;
    Kernel_ServicePending();
    Kernel_Unlock();
}

// --- The irq thread ---

static void IrqThread(void)
{
    for (;;) {
        uint64_t deadline = 0;
        uint64_t wait = LUMO_OS_WAIT_FOREVER;
        if (Kernel_ServiceTimers(&deadline)) {
            const uint64_t now = Lumo_KernelNowUs();
            // The deadline passed while the timers were served, so serve again without sleeping.
            if (now >= deadline) continue;
            wait = deadline - now;
            // Caps the sleep at about 2147 seconds; waking early only repeats the loop and
            // computes the rest anew.
            if (wait > 0x7FFFFFFF) wait = 0x7FFFFFFF;
        }
        Lumo_OsBellWait(s_irq_bell, wait);
    }
}

void Kernel_StartIrqThread(void)
{
    if (s_irq_state.load() != KERNEL_IRQ_NONE) return;
    KernelInitObjects();
    int32_t expected = KERNEL_IRQ_NONE;
    if (Lumo_KernelAudioClockMode()) {
        // With the audio clock no thread is started, and TestEvent and WaitEvent poll the timers
        // themselves.
        s_irq_state.compare_exchange_strong(expected, KERNEL_IRQ_NEVER);
        return;
    }
    // The exchange lets one caller through, so concurrent first calls start one thread. A failed
    // start falls back to KERNEL_IRQ_NEVER and thus to polling.
    if (!s_irq_state.compare_exchange_strong(expected, KERNEL_IRQ_RUNNING)) return;
    if (Lumo_OsThreadStart(IrqThread, "lumo_irq") != 0) s_irq_state.store(KERNEL_IRQ_NEVER);
}

// --- Interrupt lines ---

KernelCallback InterruptCallback(int line, KernelCallback handler)
{
    if (line < 0 || line >= KERNEL_LINE_COUNT) return nullptr;
    if (handler && line >= KERNEL_LINE_RCNT0 && line < KERNEL_LINE_RCNT0 + 3)
        Kernel_StartIrqThread();
    Kernel_Lock();
    const KernelCallback previous = s_line_handlers[line];
    s_line_handlers[line] = handler;
    if (handler)
        g_KernelCore.mask |= 1u << line;
    else
        g_KernelCore.mask &= ~(1u << line);
    Kernel_ServicePending();
    Kernel_Unlock();
    Kernel_RingIrq();
    return previous;
}

void Lumo_KernelVBlank(void)
{
    // Has to come before the lock is taken, because Lumo_KernelPoll does nothing for a thread that
    // owns it.
    Lumo_KernelPoll();
    Kernel_Lock();
    g_KernelCore.pending |= 1u << KERNEL_LINE_VBLANK;
    Kernel_ServicePending();
    Kernel_Unlock();
}

// --- Events ---

static int EventSlot(long id)
{
    return int(uint32_t(id) & 0xFFFF);
}

long OpenEvent(unsigned long cls, long event_spec, long mode, KernelHandler handler)
{
    long id = -1;
    Kernel_Lock();
    for (int slot = 0; slot < kEventSlots; ++slot) {
        KernelEvent &ev = s_events[slot];
        if (ev.state.load() != KEVENT_STATE_FREE) continue;
        ev.cls = uint32_t(cls);
        ev.event_spec = uint32_t(event_spec);
        ev.mode = uint64_t(mode);
        ev.handler = handler;
        // Stored last, once the other fields are filled. The event receives nothing until
        // EnableEvent.
        ev.state.store(KEVENT_STATE_DISABLED);
        id = long(kEventIdBase + uint32_t(slot));
        break;
    }
    Kernel_Unlock();
    return id;
}

long CloseEvent(long id)
{
    const int slot = EventSlot(id);
    if (slot >= kEventSlots) return 0;
    Kernel_Lock();
    s_events[slot].state.store(KEVENT_STATE_FREE);
    Kernel_Unlock();
    return 1;
}

// A closed slot stays closed. Enabling or disabling a fired slot drops its untaken mark.
static long SetOpenEventState(long id, uint64_t state)
{
    const int slot = EventSlot(id);
    if (slot >= kEventSlots) return 0;
    Kernel_Lock();
    if (s_events[slot].state.load() != KEVENT_STATE_FREE) s_events[slot].state.store(state);
    Kernel_Unlock();
    return 1;
}

long EnableEvent(long id)
{
    return SetOpenEventState(id, KEVENT_STATE_ENABLED);
}
long DisableEvent(long id)
{
    return SetOpenEventState(id, KEVENT_STATE_DISABLED);
}

// Takes the mark and re-arms the slot in one atomic step, so of several threads testing the same
// event just one gets it.
static bool TakeFired(int slot)
{
    uint64_t expected = KEVENT_STATE_FIRED;
    return s_events[slot].state.compare_exchange_strong(expected, KEVENT_STATE_ENABLED);
}

long TestEvent(long id)
{
    const int slot = EventSlot(id);
    if (slot >= kEventSlots) return 0;
    if (TakeFired(slot)) return 1;
    // Without an irq thread this poll is what moves the timers along. An event it fires is
    // reported by the next call, not by this one.
    if (s_irq_state.load() == KERNEL_IRQ_NEVER) Lumo_KernelPoll();
    return 0;
}

// Returns 1 once the mark is taken, and 0 for a bad id or when the event is not enabled, including
// when another thread disables or closes it during the wait.
long WaitEvent(long id)
{
    const int slot = EventSlot(id);
    if (slot >= kEventSlots) return 0;
    if (TakeFired(slot)) return 1;
    if (s_events[slot].state.load() != KEVENT_STATE_ENABLED) return 0;

    // Leave the caller's own critical section so the event can be delivered.
    const bool left_critical = Kernel_OwnsLock() && g_KernelCore.critical;
    // Keeping the lock would shut out the other threads that deliver events. Pending work is
    // served on the way out and may already fire the event.
    if (left_critical) {
        g_KernelCore.critical = 0;
        Kernel_ServicePending();
        Kernel_Unlock();
    }
    KernelInitObjects();
    s_waiters.fetch_add(1);
    long result = 0;
    for (;;) {
        if (TakeFired(slot)) {
            result = 1;
            break;
        }
        if (s_events[slot].state.load() != KEVENT_STATE_ENABLED) break;
        if (s_irq_state.load() == KERNEL_IRQ_NEVER) {
            Lumo_KernelPoll();
            // Waits at most 1 ms, since this thread must return to polling the timers; with an irq
            // thread 100 ms is enough to recheck the state.
            Lumo_OsBellWait(s_event_bell, 1000);
        } else {
            Lumo_OsBellWait(s_event_bell, 100000);
        }
    }
    s_waiters.fetch_sub(1);
    if (left_critical && !Kernel_OwnsLock()) {
        Kernel_Lock();
        g_KernelCore.critical = 1;
    }
    return result;
}

void DeliverEvent(unsigned long cls, unsigned long event_spec)
{
    Kernel_Lock();
    DeliverPair(uint32_t(cls), uint32_t(event_spec));
    Kernel_Unlock();
}

// Takes back marks not yet collected by re-arming the fired slots of the pair. Handler-mode events
// have already run and are left out.
void UnDeliverEvent(unsigned long cls, unsigned long event_spec)
{
    Kernel_Lock();
    for (KernelEvent &ev : s_events) {
        if (ev.cls != uint32_t(cls) || ev.event_spec != uint32_t(event_spec) ||
            ev.mode != KEVENT_MODE_MARK)
            continue;
        uint64_t expected = KEVENT_STATE_FIRED;
        ev.state.compare_exchange_strong(expected, KEVENT_STATE_ENABLED);
    }
    Kernel_Unlock();
}

void Lumo_KernelRaise(uint32_t cls, uint32_t event_spec)
{
    Kernel_Lock();
    if (s_raised_count >= kRaisedMax) {
        LUMO_LOGW("dropped event %08X/%04X", cls, event_spec);
    } else {
        // The slot after the newest entry, wrapping round: head 30 with 3 queued gives 33 % 32 =
        // 1. A full ring drops the new event, not an old one.
        s_raised[(s_raised_head + s_raised_count) % kRaisedMax] = {cls, event_spec};
        ++s_raised_count;
    }
    Kernel_ServicePending();
    Kernel_Unlock();
}

// Uses the post lock rather than the kernel lock, so queuing need not wait for running handlers.
void Lumo_KernelPost(KernelCallback fn)
{
    KernelInitObjects();
    Lumo_OsLock(s_post_mutex);
    if (s_posted_count >= kPostedMax) {
        LUMO_LOGW("dropped a posted interrupt");
    } else {
        s_posted[(s_posted_head + s_posted_count) % kPostedMax] = fn;
        ++s_posted_count;
    }
    Lumo_OsUnlock(s_post_mutex);
    Kernel_StartIrqThread();
    Kernel_RingIrq();
}

void Lumo_KernelPoll(void)
{
    // Does nothing until Kernel_StartIrqThread has picked a mode, nor for a thread inside the
    // kernel lock.
    if (s_irq_state.load() == KERNEL_IRQ_NONE || Kernel_OwnsLock()) return;
    if (!Lumo_KernelAudioClockMode() && Lumo_KernelNowUs() < Kernel_NextDeadline()) return;
    uint64_t next_tick = 0;
    Kernel_ServiceTimers(&next_tick);
}

// --- DMA completion ---

KernelCallback DMACallback(int channel, KernelCallback fn)
{
    if (channel < 0 || channel >= kDmaChannels) return nullptr;
    const KernelCallback previous = s_dma_callbacks[channel];
    s_dma_callbacks[channel] = fn;
    return previous;
}

// A completion reported from within a callback only sets its bit, and the outer loop serves it
// without recursion. Completions of one channel that arrive before its turn merge into one call.
void Lumo_DmaComplete(int channel)
{
    if (channel < 0 || channel >= kDmaChannels) return;
    s_dma_pending |= 1u << channel;
    if (s_dma_dispatching) return; // the running dispatch serves it
    s_dma_dispatching = true;
    while (s_dma_pending) {
        const int ch = __builtin_ctz(s_dma_pending);
        // Cleared before the call, so a transfer that completes again inside its own callback is
        // served again.
        s_dma_pending &= ~(1u << ch);
        if (s_dma_callbacks[ch]) s_dma_callbacks[ch]();
    }
    s_dma_dispatching = false;
}

// --- Random generator, video mode ---

int Lumo_Rand(void)
{
    // Wraps modulo 2^32. From seed 1 the new seed is 1103527590, and its bits 16 to 30 give 16838.
    s_rand_seed = s_rand_seed * 1103515245u + 12345u;
    return int((s_rand_seed >> 16) & 0x7FFF);
}

void Lumo_Srand(unsigned int seed)
{
    s_rand_seed = seed;
}

long GetVideoMode(void)
{
    return 0;
}

// --- Controller ports ---

void PadInit(int mode)
{
    (void)mode;
    Lumo_Platform()->PadInit();
}

// Returns the previous kind. Kind 0 only queries, and 0 also comes back for a bad port or slot.
int Lumo_PadsSetKind(int port, int slot, int kind)
{
    if (port < 0 || port >= kPadPorts || slot < 0 || slot >= kPadSlots) return 0;
    const int previous = s_ports[port].kinds[slot];
    if (kind != 0) s_ports[port].kinds[slot] = kind;
    return previous;
}

void Lumo_PadsSet(int port, const uint8_t *data, int length)
{
    if (port < 0 || port >= kPadPorts || !data || length < 1) return;
    const int n = length < LUMO_PAD_FRAME_SIZE ? length : LUMO_PAD_FRAME_SIZE;
    // A shorter frame replaces only its first bytes; the rest keep their earlier values.
    std::memcpy(s_ports[port].frame, data, size_t(n));
    s_pads_polled = true;
}

void Lumo_PadsGet(int port, uint8_t *out, int length)
{
    if (port < 0 || port >= kPadPorts || !out || length < 1) return;
    if (!s_pads_polled) {
        // Set before the poll, so a read made during the poll does not start another.
        s_pads_polled = true;
        Lumo_Platform()->PadsPoll();
    }
    const int n = length < LUMO_PAD_FRAME_SIZE ? length : LUMO_PAD_FRAME_SIZE;
    std::memcpy(out, s_ports[port].frame, size_t(n));
}

void Lumo_PadsClearPolled(void)
{
    s_pads_polled = false;
}

// --- Card BIOS: every call completes at once ---

static bool CardChannelValid(long channel)
{
    // Accepts 0 to 3 and 0x10 to 0x13: bit 4 picks the port and the low two bits the slot. 0x04
    // and negative values fail.
    return (channel & ~0x13L) == 0;
}

// Slot 0 of a port answers "done"; the multitap slots 1..3 time out.
static uint32_t CardSpec(long channel)
{
    return (channel & 3) == 0 ? 4u : 0x100u;
}

// The answer arrives as two raised events, software class first; the return value only tells
// whether the channel was valid.
long _card_info(long channel)
{
    if (!CardChannelValid(channel)) return 0;
    Lumo_KernelRaise(KEVENT_CLASS_CARD_SW, CardSpec(channel));
    Lumo_KernelRaise(KEVENT_CLASS_CARD_HW, CardSpec(channel));
    return 1;
}

long _card_load(long channel)
{
    return _card_info(channel);
}

long _card_write(long channel, long block, unsigned char *buffer)
{
    (void)block;
    (void)buffer; // the card files are written through the host file calls
    if (!CardChannelValid(channel)) return 0;
    Lumo_KernelRaise(KEVENT_CLASS_CARD_HW, CardSpec(channel));
    return 1;
}

void _new_card(long channel)
{
    (void)channel;
}

long _card_clear(long channel)
{
    _new_card(channel);
    // The null buffer is fine because _card_write does not read it.
    return _card_write(channel, 63, nullptr);
}
