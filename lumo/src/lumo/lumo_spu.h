// The emulated sound chip: register image, sound RAM, 24 voices and the
// mixer that turns them into 44100 Hz stereo frames. Every entry point takes
// the audio lock (recursive), so the audio thread and the game may both call.
#pragma once

#include <cstdint>

enum {
    SPU_RAM_SIZE = 0x80000,
    SPU_VOICE_COUNT = 24,
    SPU_REG_COUNT = 0x100, // 16-bit registers, 0x200 bytes
};

/// The register image at the console's offsets (index = byte offset / 2).
/// The sound driver stores voice registers straight into it under the audio lock.
extern uint16_t spu_RXX[SPU_REG_COUNT];

/// Zeroes the emulator state (sound RAM included) on the first call; later
/// calls do nothing. Any thread.
void Lumo_SpuInit(void);
/// Stores a 16-bit register and runs its side effects (key on/off, transfer
/// address and data, reverb base). Odd or out-of-range offsets are logged and ignored.
void Lumo_SpuWrite(uint32_t offset, uint16_t value);
/// Reads a 16-bit register; bad offsets are logged and read 0.
uint16_t Lumo_SpuRead(uint32_t offset);
/// Copies `length` bytes into sound RAM at `address` (wrapping at 512 KiB).
void Lumo_SpuMemWrite(uint32_t address, const void *source, uint32_t length);
/// Empties the CD input ring (the CD drive seeks or stops).
void Lumo_SpuFlushCdSamples(void);
/// Fills `frames` interleaved stereo frames; silence before Lumo_SpuInit.
void Lumo_SpuPullSamples(int16_t *out, int frames);
