// SPU library: start and stop, allocation table, common volumes, switches
// and transfers. Register writes take effect at once, so the library's
// hardware waits end at the first check and transfers finish in the call.
#include "lumo/libspu.h"

#include "lumo/kernel.h"
#include "lumo/lumo_spu.h"
#include "lumo/lumo_spu_internal.h"

#include <algorithm>
#include <cstring>

// Keeps the sound library's state in globals and turns calls into SPU register writes.
// Initialisation silences the chip, then attaches a DMA handler and opens an event that reports
// finished transfers. For an upload, the caller picks a mode and start address, then SpuWrite
// hands the data to a register loop or a direct memory copy. SPU addresses are mostly held in
// units of 8 bytes, so byte addresses are rounded up and divided before use.
volatile uint16_t *_spu_RXX = spu_RXX;
// Describes the 8-byte address unit: 1 << 3 is 8, and 7 is its mask. _spu_init sets the same four
// values again, so both places must agree.
int32_t _spu_mem_mode = 2;
int32_t _spu_mem_mode_plus = 3;
int32_t _spu_mem_mode_unit = 8;
int32_t _spu_mem_mode_unitM = 7;
// Transfer start in 8-byte units: byte address 0x1010 is held as 0x202. Transfers do not advance
// it, so a second write lands at the same place unless a new start is set.
int32_t _spu_tsa;
int32_t _spu_trans_mode;
int32_t _spu_transMode;
int32_t _spu_addrMode;
int32_t _spu_inTransfer;
// Nonzero while the DMA handler and event are in place; guards against opening the event twice.
int32_t _spu_isCalled;
int32_t _spu_EVdma;
uint32_t _dma_dpcr;
uint16_t _spu_voice_centerNote[24];
SpuTransferCallbackProc _spu_transferCallback;
SpuIRQCallbackProc _spu_IRQCallback;
// Borrowed from the caller of SpuInitMalloc, who must keep it alive. Each block takes two words:
// flags with address, then size in bytes.
uint32_t *_spu_memList;
int32_t _spu_AllocBlockNum;
int32_t _spu_AllocLastNum;
int32_t _spu_keystat;
int32_t _spu_RQmask;
int32_t _spu_RQvoice;
uint16_t _spu_RQ[10];
int32_t _spu_env;
const uint8_t _spu_zerobuf[1024] = {};
static const uint8_t _spu_dummy[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};

enum : uint32_t {
    SPU_ALLOC_EMPTY = 0x80000000u,
    SPU_ALLOC_TAIL = 0x40000000u,
    SPU_ALLOC_ADDR = 0x0FFFFFFFu
};
enum { SPU_DMA_CHANNEL = 4, SPU_IRQ_LINE = 9 };
enum : uint32_t { SPU_EVENT_TRANSFER = 0x20 };

static void WriteReg(uint32_t offset, uint16_t value)
{
    Lumo_SpuWrite(offset, value);
}

// Reads the register and writes it back, so bits outside both masks survive. A bit in both masks
// ends up set.
static void SetControlBits(uint16_t clear, uint16_t set)
{
    WriteReg(SPU_CONTROL, static_cast<uint16_t>((Lumo_SpuRead(SPU_CONTROL) & ~clear) | set));
}

static KernelCallback _SpuDataCallback(KernelCallback handler)
{
    return DMACallback(SPU_DMA_CHANNEL, handler);
}
static KernelCallback _SpuCallback(KernelCallback handler)
{
    return InterruptCallback(SPU_IRQ_LINE, handler);
}

// --- Start and stop ---

void _spu_init(int mode)
{
    // Each DMA channel has four bits in this register, so channel 4 owns bits 16 to 19. 0xB there
    // means enabled with priority 3. Only the variable changes here.
    _dma_dpcr |= 0xB0000;
    WriteReg(SPU_MAIN_VOL_L, 0);
    WriteReg(SPU_MAIN_VOL_R, 0);
    WriteReg(SPU_CONTROL, 0);
    _spu_transMode = 0;
    _spu_addrMode = 0;
    _spu_tsa = 0;
    _spu_mem_mode = 2;
    _spu_mem_mode_plus = 3;
    _spu_mem_mode_unit = 8;
    _spu_mem_mode_unitM = 7;
    WriteReg(SPU_TRANSFER_CTRL, 4);
    WriteReg(SPU_REV_VOL_L, 0);
    WriteReg(SPU_REV_VOL_R, 0);
    WriteReg(SPU_KEY_OFF_LO, 0xFFFF);
    WriteReg(SPU_KEY_OFF_HI, 0xFFFF);
    WriteReg(SPU_REVERB_ON_LO, 0);
    WriteReg(SPU_REVERB_ON_LO + 2, 0);
    std::memset(_spu_RQ, 0, sizeof _spu_RQ);
    // Only a cold start goes in here. Other modes leave CD and external volumes, noise and
    // modulation switches and voice registers as they were.
    if (mode == 0) {
        WriteReg(SPU_PMON_LO, 0);
        WriteReg(SPU_PMON_LO + 2, 0);
        WriteReg(SPU_NOISE_LO, 0);
        WriteReg(SPU_NOISE_LO + 2, 0);
        WriteReg(SPU_CD_VOL_L, 0);
        WriteReg(SPU_CD_VOL_R, 0);
        WriteReg(SPU_EXT_VOL_L, 0);
        WriteReg(SPU_EXT_VOL_R, 0);
        // The 16 bytes end at 0x1010, the lowest address that allocation and
        // SpuSetTransferStartAddr hand out, so user data does not overwrite them.
        _spu_tsa = 0x1000 / 8;
        _spu_FwriteByIO(_spu_dummy, sizeof _spu_dummy);
        for (uint32_t v = 0; v < SPU_VOICE_COUNT; v++) {
            // Each voice has 16 bytes of registers, so voice 2 starts at 0x20. Volume is zero and
            // the start address is the block just uploaded, which must be in memory before the
            // key-on below.
            const uint32_t base = v * 16;
            WriteReg(base + 0x0, 0);
            WriteReg(base + 0x2, 0);
            WriteReg(base + 0x4, 0x3FFF);
            WriteReg(base + 0x6, 0x1000 / 8);
            WriteReg(base + 0x8, 0);
            WriteReg(base + 0xA, 0);
        }
        // 16 bits plus 8 bits cover all 24 voices. Keying them on and then off moves each to the
        // block at 0x1000 and releases it.
        WriteReg(SPU_KEY_ON_LO, 0xFFFF);
        WriteReg(SPU_KEY_ON_HI, 0xFF);
        WriteReg(SPU_KEY_OFF_LO, 0xFFFF);
        WriteReg(SPU_KEY_OFF_HI, 0xFF);
    }
    // Replaces the whole register, which also drops transfer bits left by the upload. It comes
    // last, once the volumes are zero.
    WriteReg(SPU_CONTROL, SPU_CTRL_ENABLE | SPU_CTRL_UNMUTE);
    _spu_inTransfer = 1;
    _spu_transferCallback = nullptr;
    _spu_IRQCallback = nullptr;
}

// Runs in a critical section so that no interrupt sees the handler installed without its event.
static void SetUpEvents(void)
{
    Con_EnterCriticalSection();
    _SpuDataCallback(_spu_FiDMA);
    _spu_EVdma = static_cast<int32_t>(
        OpenEvent(KEVENT_CLASS_SPU, SPU_EVENT_TRANSFER, KEVENT_MODE_MARK, nullptr));
    EnableEvent(_spu_EVdma);
    _spu_isCalled = 1;
    Con_ExitCriticalSection();
}

void _SpuInit(int mode)
{
    ResetCallback();
    _spu_init(mode);
    if (mode == 0)
        for (uint16_t &note : _spu_voice_centerNote)
            note = 0xC000;
    // On a repeated init the event from the first call is still open and is kept.
    if (!_spu_isCalled) SetUpEvents();
    _spu_rev_flag = 0;
    _spu_rev_reserve_wa = 0;
    std::memset(&_spu_rev_attr, 0, sizeof _spu_rev_attr);
    // The variable and the base register must name the same reverb start, here that of entry 0.
    _spu_rev_offsetaddr = _spu_rev_startaddr[0];
    WriteReg(SPU_REV_BASE, static_cast<uint16_t>(_spu_rev_offsetaddr));
    // Forgets the allocation table, so SpuInitMalloc has to be called again after an init.
    _spu_memList = nullptr;
    _spu_AllocBlockNum = 0;
    _spu_AllocLastNum = 0;
    _spu_trans_mode = 0;
    _spu_transMode = 0;
    _spu_keystat = 0;
    _spu_RQmask = 0;
    _spu_RQvoice = 0;
    _spu_env = 0;
}

void SpuInit(void)
{
    _SpuInit(0);
}

// Attaches the handler and event again after SpuQuit without touching registers or volumes.
void SpuStart(void)
{
    if (!_spu_isCalled) SetUpEvents();
}

void SpuQuit(void)
{
    if (!_spu_isCalled) return;
    _spu_isCalled = 0;
    Con_EnterCriticalSection();
    _spu_transferCallback = nullptr;
    _spu_IRQCallback = nullptr;
    _SpuDataCallback(nullptr);
    CloseEvent(_spu_EVdma);
    DisableEvent(_spu_EVdma);
    Con_ExitCriticalSection();
}

// --- Allocation ---

int32_t SpuInitMalloc(int32_t count, uint32_t *table)
{
    // A refused count leaves any earlier table in use.
    if (count < 1) return 0;
    _spu_memList = table;
    // All memory above 0x1010 starts as one tail block, with no used blocks before it.
    table[0] = SPU_ALLOC_TAIL | 0x1010;
    table[1] = SPU_RAM_SIZE - 0x1010;
    _spu_AllocBlockNum = count;
    _spu_AllocLastNum = 0;
    return count;
}

// Takes an address in 8-byte units and tells whether a used block starts at or after it, or
// reaches past it. The test thus covers everything up to the end of memory. With a used block at
// 0x2000 of 0x100 bytes, 0x400 gives 1 and 0x420 gives 0.
int32_t _SpuIsInAllocateArea_(uint32_t address)
{
    if (!_spu_memList) return 0;
    const uint32_t bytes = address * 8;
    for (int32_t i = 0; i <= _spu_AllocBlockNum; i++) {
        const uint32_t word = _spu_memList[i * 2];
        if (word & SPU_ALLOC_TAIL) break;
        if (word & SPU_ALLOC_EMPTY) continue;
        const uint32_t start = word & SPU_ALLOC_ADDR;
        if (start >= bytes || start + _spu_memList[i * 2 + 1] > bytes) return 1;
    }
    return 0;
}

// --- Volumes and switches ---

static uint16_t MasterVolume(int16_t volume, int16_t mode, bool mode_selected)
{
    // Sweep modes set bit 15 and put the mode in the bits above the volume: mode 3 with volume 100
    // gives 0xA064.
    if (mode_selected && mode >= 1 && mode <= 7)
        return static_cast<uint16_t>(0x8000 + 0x1000 * (mode - 1) +
                                     std::clamp<int>(volume, 0, 127));
    // Bit 15 is cleared because it would select a sweep, so a volume of -1 is written as 0x7FFF.
    return static_cast<uint16_t>(volume & 0x7FFF);
}

void SpuSetCommonAttr(const SpuCommonAttr *attr)
{
    // A zero mask means every attribute, so all fields of attr must then be filled in. A volume
    // mode counts only when its volume bit is set too.
    const uint64_t mask = attr->mask ? attr->mask : ~0ull;
    if (mask & SPU_COMMON_MVOLL)
        WriteReg(SPU_MAIN_VOL_L,
                 MasterVolume(attr->mvol.left, attr->mvolmode.left, mask & SPU_COMMON_MVOLMODEL));
    if (mask & SPU_COMMON_MVOLR)
        WriteReg(SPU_MAIN_VOL_R,
                 MasterVolume(attr->mvol.right, attr->mvolmode.right, mask & SPU_COMMON_MVOLMODER));
    if (mask & SPU_COMMON_CDVOLL)
        WriteReg(SPU_CD_VOL_L, static_cast<uint16_t>(attr->cd.volume.left));
    if (mask & SPU_COMMON_CDVOLR)
        WriteReg(SPU_CD_VOL_R, static_cast<uint16_t>(attr->cd.volume.right));
    if (mask & SPU_COMMON_EXTVOLL)
        WriteReg(SPU_EXT_VOL_L, static_cast<uint16_t>(attr->ext.volume.left));
    if (mask & SPU_COMMON_EXTVOLR)
        WriteReg(SPU_EXT_VOL_R, static_cast<uint16_t>(attr->ext.volume.right));
    const struct {
        uint64_t bit;
        int32_t on;
        uint16_t control;
    } switches[4] = {
        {SPU_COMMON_CDREV, attr->cd.reverb, SPU_CTRL_CD_REVERB},
        {SPU_COMMON_CDMIX, attr->cd.mix, SPU_CTRL_CD_AUDIO},
        {SPU_COMMON_EXTREV, attr->ext.reverb, SPU_CTRL_EXT_REVERB},
        {SPU_COMMON_EXTMIX, attr->ext.mix, SPU_CTRL_EXT_AUDIO},
    };
    // Each selected switch changes just its own control bit; unselected ones keep their state.
    for (const auto &s : switches)
        if (mask & s.bit) SetControlBits(s.control, s.on ? s.control : 0);
}

int32_t SpuSetNoiseClock(int32_t n)
{
    // The clock fills the six bits 8 to 13, so 70 becomes 63 and is written as 0x3F00. The clamped
    // value is returned.
    n = std::clamp(n, 0, 63);
    SetControlBits(0x3F00, static_cast<uint16_t>(n << 8));
    return n;
}

int32_t SpuSetIRQ(int32_t mode)
{
    // Reset passes both tests, and the order matters: the bit goes off to acknowledge the
    // interrupt, then on again. Swapped, it would end disabled.
    if (mode == SPU_OFF || mode == SPU_RESET) SetControlBits(SPU_CTRL_IRQ, 0);
    if (mode == SPU_ON || mode == SPU_RESET) SetControlBits(0, SPU_CTRL_IRQ);
    return mode;
}

SpuIRQCallbackProc SpuSetIRQCallback(SpuIRQCallbackProc callback)
{
    const SpuIRQCallbackProc previous = _spu_IRQCallback;
    // The interrupt line is touched only when the callback really changes.
    if (callback != previous) {
        _spu_IRQCallback = callback;
        _SpuCallback(callback);
    }
    return previous;
}

void SpuGetVoiceEnvelope(int32_t voice, int16_t *out)
{
    if (!out) return;
    *out = voice >= 0 && voice < SPU_VOICE_COUNT
               ? static_cast<int16_t>(Lumo_SpuRead(static_cast<uint32_t>(voice) * 16 + 0xC))
               : 0;
}

// --- Transfers ---

int32_t SpuSetTransferMode(int32_t mode)
{
    // Any value other than the I/O mode selects DMA.
    const int32_t io = mode == SPU_TRANSFER_BY_IO ? 1 : 0;
    _spu_trans_mode = io;
    _spu_transMode = io;
    return io;
}

SpuTransferCallbackProc SpuSetTransferCallback(SpuTransferCallbackProc callback)
{
    const SpuTransferCallbackProc previous = _spu_transferCallback;
    if (callback != previous) _spu_transferCallback = callback;
    return previous;
}

uint32_t SpuSetTransferStartAddr(uint32_t address)
{
    // A rejected address returns 0 and keeps the old start. The upper limit 0x7FFF8 becomes
    // 0xFFFF, the largest value the 16-bit address register can hold.
    if (address < 0x1010 || address > 0x7FFF8) return 0;
    // Rounds up to the unit: 0x1011 becomes 0x1018, stored as 0x203.
    const uint32_t rounded = (address + 7) & ~7u;
    _spu_tsa = static_cast<int32_t>(rounded / 8);
    return rounded;
}

// A user callback replaces the event, so code waiting on the event is not woken while one is set.
// The flag picks how the event is signalled: true from the DMA handler, false for transfers
// finished inside a call.
static void TransferDone(bool deliver)
{
    if (_spu_transferCallback)
        _spu_transferCallback();
    else if (deliver)
        DeliverEvent(KEVENT_CLASS_SPU, SPU_EVENT_TRANSFER);
    else
        Lumo_KernelRaise(KEVENT_CLASS_SPU, SPU_EVENT_TRANSFER);
}

void _spu_FwriteByIO(const uint8_t *buffer, uint32_t size)
{
    WriteReg(SPU_TRANSFER_ADDR, static_cast<uint16_t>(_spu_tsa));
    uint32_t done = 0;
    while (done < size) {
        // 64 bytes is what the SPU's transfer FIFO holds, so the data goes in portions of at most
        // 32 halfwords.
        const uint32_t chunk = std::min<uint32_t>(64, size - done);
        for (uint32_t i = 0; i < chunk; i += 2) {
            const uint32_t at = done + i;
            // Low byte first. An odd size is padded with zero: bytes 1, 2, 3 go out as 0x0201 and
            // 0x0003.
            const uint16_t hi = at + 1 < size ? buffer[at + 1] : 0;
            WriteReg(SPU_TRANSFER_DATA, static_cast<uint16_t>(buffer[at] | (hi << 8)));
        }
        done += chunk;
        // Selects manual write, which moves the queued data to sound memory, so it follows the
        // fill.
        SetControlBits(SPU_CTRL_TRANSFER_MASK, 0x10);
    }
    SetControlBits(SPU_CTRL_TRANSFER_MASK, 0);
}

uint32_t _spu_Fw(const uint8_t *buffer, uint32_t size)
{
    // This path returns without TransferDone, so neither callback nor event follows it.
    if (_spu_trans_mode == SPU_TRANSFER_BY_IO) {
        _spu_FwriteByIO(buffer, size);
        return size;
    }
    WriteReg(SPU_TRANSFER_ADDR, static_cast<uint16_t>(_spu_tsa));
    Lumo_SpuMemWrite(static_cast<uint32_t>(_spu_tsa) * 8, buffer, size);
    // The copy is complete, so a callback runs before this function returns and may start another
    // transfer from inside it.
    TransferDone(false);
    return size;
}

uint32_t SpuWrite(const uint8_t *buffer, uint32_t size)
{
    // 0x7EFF0 is 512 KB less the first 0x1010 bytes. A larger request is cut, and the return value
    // tells how much was taken.
    size = std::min<uint32_t>(size, 0x7EFF0);
    _spu_Fw(buffer, size);
    if (!_spu_transferCallback) _spu_inTransfer = 0;
    return size;
}

void _spu_FiDMA(void)
{
    // Transfer mode is cleared before the callback runs, so a transfer started there is not
    // switched off afterwards.
    SetControlBits(SPU_CTRL_TRANSFER_MASK, 0);
    TransferDone(true);
}

void _spu_DmaDone(void)
{
    TransferDone(false);
}

void _spu_FsetRXX(int32_t reg, uint32_t value, int32_t shift)
{
    // reg counts 16-bit registers, hence the doubling. With shift set, a byte address becomes
    // 8-byte units, rounded down.
    WriteReg(static_cast<uint32_t>(reg) * 2, static_cast<uint16_t>(shift ? value >> 3 : value));
}

uint32_t _spu_FsetRXXa(int32_t reg, uint32_t address)
{
    const uint32_t rounded = (address + 7) & ~7u;
    // Negative numbers only convert and write nothing: for 0x1009, -2 returns 0x1010 and -1
    // returns 0x202. A real register gets the latter value, which is also returned.
    if (reg == -2) return rounded;
    if (reg == -1) return rounded / 8;
    WriteReg(static_cast<uint32_t>(reg) * 2, static_cast<uint16_t>(rounded / 8));
    return rounded / 8;
}
