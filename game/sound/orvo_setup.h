// Orvo start-up and shutdown on the emulated sound chip, the driver's initial
// state, the sound data formats ("ORVO" blocks, 64-byte instrument records)
// and the uploads of sample data into sound RAM.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

enum : uint32_t {
    ORVO_MAGIC = 0x4F56524Fu, // "ORVO" read little-endian
    ORVO_INSTRUMENTS = 256,
    ORVO_INSTRUMENT_SIZE = 64,
    ORVO_BANK_HEADER_SIZE = 64,
    ORVO_SILENT_LOOP_ADDR = 0x1010,
    ORVO_MUSIC_BANK_MAIN = 0x8000,
    ORVO_MUSIC_BANK_ALT = 0x38000,
    ORVO_MUSIC_INDEX_MAIN = 32,
    ORVO_MUSIC_INDEX_ALT = 80,
    ORVO_MUSIC_HALF_RECORDS = 48,
    ORVO_SLOT_A_BASE = 0x4F000,
    ORVO_SLOT_A_STRIDE = 0xA000,
    ORVO_SLOT_A_INDEX = 144,
    ORVO_SLOT_B_BASE = 0x68000,
    ORVO_SLOT_B_STRIDE = 0x2000,
    ORVO_SLOT_B_INDEX = 128,
    ORVO_SOUND_RAM_END = 0x80000,
};

/// An instrument: a sample in sound RAM, its envelope and the pitch register
/// values of notes 72-83. File layout (64 bytes): 0 start u32, 4 loop u32,
/// 8 attack rate, 9 decay rate, 10 sustain level, 11 sustain rate,
/// 12 release rate, 13 attack mode, 14 sustain mode, 15 release mode,
/// 16 twelve u32 pitch values.
struct OrvoInstrument {
    uint32_t start;
    uint32_t loop;
    uint8_t attack_rate, decay_rate, sustain_level, sustain_rate, release_rate;
    uint8_t attack_mode, sustain_mode, release_mode;
    uint32_t pitch[12];
};
static_assert(sizeof(OrvoInstrument) == 64);

/// The instrument table. Written by the uploads (game thread), read by the tick.
extern OrvoInstrument g_OrvoInstrumentTable[ORVO_INSTRUMENTS];
/// 1 while a transfer runs, 0 idle, -1 after a refused block. Any thread.
extern std::atomic<int32_t> g_SpuTransferStatus;
/// Upload mode bits: 1 a new music bank starts, 2 a new slot A bank starts. Game thread.
extern uint32_t g_OrvoStreamUploadMode;
extern uint32_t g_OrvoInstrumentUploadAddress, g_OrvoInstrumentUploadRemaining;
extern uint32_t g_OrvoStreamAAddress, g_OrvoStreamARemaining;
/// Bit 8: the last music sample bank went to the alternate half.
extern uint32_t g_OrvoVoiceKeyOnState;
/// Indexed effects: pairs of u16 stream offsets and the base they are relative to (unset: none).
extern const uint8_t *g_OrvoSampleOffsetTable;
extern const uint8_t *g_OrvoSampleDataBase;
/// The root-counter event of the tick, -1 when stopped.
extern long g_OrvoTimerEventDesc;

/// Starts the chip and the driver: silent loop sample, initial state, the
/// 240 Hz root counter and its event. Game thread.
void Spu_InitHardware(void);
/// Stops the tick, keys off every voice and stops the chip library. Game thread.
void Spu_Shutdown(void);
/// Puts every driver record into its initial state.
void Spu_InitVoiceState(void);
/// 0 for a block that starts with "ORVO", -1 otherwise (also for null).
int Spu_ValidateSampleHeader(const uint8_t *block);
/// True when a sample block or bank of `size` bytes holds everything its
/// header claims: the 64-byte header, the records of its instrument range and
/// its sample bytes. Spu_UploadSampleBlock and Spu_UploadStreamBlockB read
/// that much; their callers check it first. Any thread.
bool Spu_SampleBlockFits(const uint8_t *block, size_t size);
/// Uploads a sample block to its own address and instrument range. Returns 0,
/// 1 while a transfer runs, -1 for a bad magic or records/data that do not fit
/// (status -1, table unchanged). Game thread.
int Spu_UploadSampleBlock(const uint8_t *block, int wait);
int Spu_UploadSampleBlockBlocking(const uint8_t *block, int wait);
int32_t Spu_GetTransferStatus(void);
void Spu_UploadWithPrepare(const uint8_t *data, uint32_t bytes);
void Spu_ClearTransferCallback(void);
int Spu_SetStreamModeA(void);
int Spu_SetStreamModeB(void);
/// Uploads a music sample bank piece by piece: the bytes still to send (0 done),
/// -1 for a bad magic, a first piece without all records, or a bank that does
/// not fit the instrument table or sound RAM. Game thread.
int32_t Orvo_StepNoteSequencer(const uint8_t *data, uint32_t bytes);
/// The same for sample bank slot A `slot`.
int32_t Spu_UploadStreamBlockA(int slot, const uint8_t *data, uint32_t bytes);
/// A whole bank into slot B `slot` (0 or 1): 0, -1 bad block, 1 bad slot.
int Spu_UploadStreamBlockB(int slot, const uint8_t *block);
/// Adds (destination - first start) to every record's start and loop address.
void Spu_RebaseStreamAddrs(OrvoInstrument *records, uint32_t destination, uint32_t count);
/// Reads one 64-byte instrument record.
OrvoInstrument Orvo_ReadInstrument(const uint8_t *record);
/// CD audio mix through CdMix for the output mode. Game thread.
void Spu_SetVoiceVolume(uint32_t volume);
/// Writes a 24-bit voice mask to the key-off registers.
void Spu_WriteKeyOff(uint32_t mask);
