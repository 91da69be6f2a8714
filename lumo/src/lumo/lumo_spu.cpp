// SPU register side: initialisation, register reads and writes with their
// side effects (key on/off, transfers, reverb base) and sound RAM uploads.
#include "lumo/lumo_spu.h"

#include "lumo/lumo_log.h"
#include "lumo/lumo_spu_internal.h"
#include "lumo/lumo_platform_ops.h"

#include <algorithm>
#include <cstring>

// Register values live in spu_RXX, while g_Spu holds what the mixer advances between frames, such
// as the running transfer and reverb addresses. A write stores the value first, then updates g_Spu
// for the few offsets that have effects. Key writes only mark voices as pending. The audio lock
// covers both stores, so a mixing run never sees half a write.
uint16_t spu_RXX[SPU_REG_COUNT];
SpuState g_Spu;

void Lumo_SpuInit(void)
{
    Lumo_Platform()->AudioLock();
    if (!g_Spu.initialised) {
        Spu_BuildGaussTable();
        std::memset(&g_Spu, 0, sizeof g_Spu);
        // Set after the memset, which would clear it. spu_RXX is not zeroed here, so earlier
        // register writes survive while their effects in g_Spu are lost.
        g_Spu.initialised = 1;
        LUMO_LOGI("SPU emulation initialized");
    }
    Lumo_Platform()->AudioUnlock();
}

static void SetPendingBits(uint32_t offset, uint16_t value, bool key_on)
{
    const int first = (offset & 2) ? 16 : 0;
    // 0x188 covers voices 0-15 and 0x18A voices 16-23; the upper eight bits would index past the
    // 24 voices.
    const int count = first ? 8 : 16;
    for (int i = 0; i < count; i++) {
        if (!(value & (1u << i))) continue;
        SpuVoice *voice = &g_Spu.voices[first + i];
        if (key_on)
            voice->key_on = 1;
        else
            voice->key_off = SPU_KEYOFF_PENDING;
    }
}

void Lumo_SpuWrite(uint32_t offset, uint16_t value)
{
    if ((offset & 1) || offset >= 0x200) {
        LUMO_LOGW("Lumo_SpuWrite: bad offset 0x%X", offset);
        return;
    }
    // The mixer toggles bit 0x800 of this register in the image, so a store would overwrite it.
    if (offset == SPU_STATUS) return;
    Lumo_Platform()->AudioLock();
    spu_RXX[offset >> 1] = value;
    switch (offset) {
    case SPU_KEY_ON_LO:
    case SPU_KEY_ON_HI:
        SetPendingBits(offset, value, true);
        break;
    case SPU_KEY_OFF_LO:
    case SPU_KEY_OFF_HI:
        SetPendingBits(offset, value, false);
        break;
    case SPU_REV_BASE:
        g_Spu.reverb_addr = static_cast<uint32_t>(value) * 8;
        break;
    case SPU_TRANSFER_ADDR:
        g_Spu.transfer_addr = static_cast<uint32_t>(value) * 8;
        break;
    case SPU_TRANSFER_DATA:
        Spu_RamWrite16(g_Spu.transfer_addr, static_cast<int16_t>(value));
        // Wraps at the end of sound RAM: 0x7FFFE + 2 becomes 0.
        g_Spu.transfer_addr = (g_Spu.transfer_addr + 2) & (SPU_RAM_SIZE - 1);
        break;
    default:
        break;
    }
    Lumo_Platform()->AudioUnlock();
}

uint16_t Lumo_SpuRead(uint32_t offset)
{
    if ((offset & 1) || offset >= 0x200) {
        LUMO_LOGW("Lumo_SpuRead: bad offset 0x%X", offset);
        return 0;
    }
    Lumo_Platform()->AudioLock();
    uint16_t value;
    if (offset == SPU_STATUS)
        value =
            static_cast<uint16_t>((Spu_Reg(SPU_CONTROL) & 0x3F) | (Spu_Reg(SPU_STATUS) & 0x800));
    else if (offset == SPU_TRANSFER_ADDR)
        value = static_cast<uint16_t>(g_Spu.transfer_addr / 8);
    else
        value = spu_RXX[offset >> 1];
    Lumo_Platform()->AudioUnlock();
    return value;
}

void Lumo_SpuMemWrite(uint32_t address, const void *source, uint32_t length)
{
    Lumo_Platform()->AudioLock();
    const uint8_t *src = static_cast<const uint8_t *>(source);
    uint32_t at = address & (SPU_RAM_SIZE - 1);
    while (length > 0) {
        // With address 0x7FFF0 and length 0x20, 16 bytes fill the end and 16 continue at 0.
        const uint32_t n = std::min(length, SPU_RAM_SIZE - at);
        std::memcpy(&g_Spu.ram[at], src, n);
        src += n;
        length -= n;
        at = 0;
    }
    Lumo_Platform()->AudioUnlock();
}

void Lumo_SpuFlushCdSamples(void)
{
    Lumo_Platform()->AudioLock();
    g_Spu.cd_read = 0;
    g_Spu.cd_fill = 0;
    Lumo_Platform()->AudioUnlock();
}
