// Emulator state shared by the register side, the voices and the mixer.
#pragma once

#include "lumo/lumo_spu.h"

#include <cstdint>

enum SpuEnvPhase : uint8_t {
    SPU_ENV_ATTACK = 0,
    SPU_ENV_DECAY = 1,
    SPU_ENV_SUSTAIN = 2,
    SPU_ENV_RELEASE = 3,
    SPU_ENV_OFF = 4,
};

enum SpuKeyOff : uint8_t { SPU_KEYOFF_NONE = 0, SPU_KEYOFF_PENDING = 1, SPU_KEYOFF_TAKEN = 2 };

// Register byte offsets the emulator acts on.
enum : uint32_t {
    SPU_MAIN_VOL_L = 0x180,
    SPU_MAIN_VOL_R = 0x182,
    SPU_REV_VOL_L = 0x184,
    SPU_REV_VOL_R = 0x186,
    SPU_KEY_ON_LO = 0x188,
    SPU_KEY_ON_HI = 0x18A,
    SPU_KEY_OFF_LO = 0x18C,
    SPU_KEY_OFF_HI = 0x18E,
    SPU_PMON_LO = 0x190,
    SPU_NOISE_LO = 0x194,
    SPU_REVERB_ON_LO = 0x198,
    SPU_REV_BASE = 0x1A2,
    SPU_TRANSFER_ADDR = 0x1A6,
    SPU_TRANSFER_DATA = 0x1A8,
    SPU_TRANSFER_CTRL = 0x1AC,
    SPU_CONTROL = 0x1AA,
    SPU_STATUS = 0x1AE,
    SPU_CD_VOL_L = 0x1B0,
    SPU_CD_VOL_R = 0x1B2,
    SPU_EXT_VOL_L = 0x1B4,
    SPU_EXT_VOL_R = 0x1B6,
    SPU_REV_REGS = 0x1C0,
};

// Control register bits.
enum : uint16_t {
    SPU_CTRL_CD_AUDIO = 0x0001,
    SPU_CTRL_EXT_AUDIO = 0x0002,
    SPU_CTRL_CD_REVERB = 0x0004,
    SPU_CTRL_EXT_REVERB = 0x0008,
    SPU_CTRL_TRANSFER_MASK = 0x0030,
    SPU_CTRL_IRQ = 0x0040,
    SPU_CTRL_REVERB_WRITE = 0x0080,
    SPU_CTRL_UNMUTE = 0x4000,
    SPU_CTRL_ENABLE = 0x8000,
};

struct SpuVoice {
    uint32_t addr;      // current ADPCM block (bytes)
    uint32_t loop_addr; // bytes
    int16_t old;        // last decoded sample
    int16_t older;      // the one before
    int16_t block[28];
    uint8_t flags;    // byte 1 of the current block
    uint8_t index;    // next sample of the block, 0..28
    uint32_t counter; // 16.16 source position
    uint32_t step;
    int16_t hist[4]; // consumed samples; hist[hist_pos] is the oldest
    uint8_t hist_pos;
    uint8_t on, key_on, decode_pending, noise;
    int16_t vol_l, vol_r; // latched for the next sample
    int32_t env_level;    // 0..0x7FFF
    uint32_t env_counter;
    uint8_t phase;   // SpuEnvPhase
    uint8_t key_off; // SpuKeyOff
    uint8_t kon_delay;
    uint16_t adsr1, adsr2;
};

struct SpuState {
    uint8_t ram[SPU_RAM_SIZE];
    uint32_t transfer_addr; // bytes
    uint32_t capture_pos;   // bytes, 0..0x3FE
    uint32_t reverb_addr;   // bytes
    uint32_t reverb_pos;    // ring position 0..63
    int32_t noise_timer;
    uint16_t noise_level;
    // [0] left, [1] right; each sample sits at its ring position and 64
    // after it, so a filter reads its taps without wrapping.
    int16_t rev_in[2][128];
    int16_t rev_out[2][128];
    SpuVoice voices[SPU_VOICE_COUNT];
    int16_t main_l, main_r; // applied to the current frame
    int16_t cd_ring[4096][2];
    uint32_t cd_read; // 0..4095
    uint32_t cd_fill;
    uint8_t initialised;
};

/// The one emulator record; guarded by the audio lock.
extern SpuState g_Spu;

/// Gaussian interpolation weights: group f holds the weights for the oldest,
/// older, old and newest history sample at fraction f / 256.
extern int32_t spu_gauss_tbl[256][4];
/// Fills spu_gauss_tbl (idempotent). Called by Lumo_SpuInit.
void Spu_BuildGaussTable(void);

static inline int16_t Spu_Clamp16(int32_t v)
{
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

static inline uint16_t Spu_Reg(uint32_t offset)
{
    return spu_RXX[offset >> 1];
}
static inline int16_t Spu_RegS(uint32_t offset)
{
    return static_cast<int16_t>(spu_RXX[offset >> 1]);
}

/// A volume register as applied: 15-bit signed value doubled, sweep mode silent.
static inline int16_t Spu_LatchVolume(uint16_t reg)
{
    return (reg & 0x8000) ? 0 : static_cast<int16_t>(static_cast<uint16_t>(reg << 1));
}

static inline int16_t Spu_RamRead16(uint32_t address)
{
    const uint32_t a = address & (SPU_RAM_SIZE - 2);
    return static_cast<int16_t>(g_Spu.ram[a] | (g_Spu.ram[a + 1] << 8));
}

static inline void Spu_RamWrite16(uint32_t address, int16_t value)
{
    const uint32_t a = address & (SPU_RAM_SIZE - 2);
    g_Spu.ram[a] = static_cast<uint8_t>(value & 0xFF);
    g_Spu.ram[a + 1] = static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xFF);
}

/// Most frames the mixer runs the voices for at once.
enum { SPU_MIX_RUN = 128 };

/// One run of the 24 voices over consecutive frames. The registers cannot
/// change during a run (the audio lock is held), so every voice is stepped
/// through all the run's frames before the next one starts.
struct SpuVoiceRun {
    int frames;                 // 1..SPU_MIX_RUN
    uint32_t reverb_on;         // voices (bits) that feed the reverb
    int16_t noise[SPU_MIX_RUN]; // in: the noise level of each frame
    int32_t dry_l[SPU_MIX_RUN]; // out: sums of all voices at their volumes
    int32_t dry_r[SPU_MIX_RUN];
    int32_t wet_l[SPU_MIX_RUN]; // out: sums of the voices in `reverb_on`
    int32_t wet_r[SPU_MIX_RUN];
    int32_t voice1[SPU_MIX_RUN]; // out: the outputs of voices 1 and 3
    int32_t voice3[SPU_MIX_RUN];
};

/// Steps every voice through `run->frames` frames (ADPCM, interpolation,
/// pitch modulation, envelope, volume) and fills the run's sums. Audio lock held.
void Spu_RunVoices(SpuVoiceRun *run);

/// True when a voice may read sound RAM in [lo, hi) (bytes) within the next
/// `frames` frames. The mixer writes the capture and reverb areas every frame,
/// so a run longer than one frame is only taken when no voice reads them.
bool Spu_VoicesMayRead(uint32_t lo, uint32_t hi, int frames);
