// Orvo start-up, initial state and sample uploads into sound RAM.
#include "game/sound/orvo_setup.h"

#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_controls.h"
#include "game/sound/orvo_opcodes.h"
#include "game/sound/orvo_output.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_tick.h"
#include "game/sound/orvo_voice.h"

#include "lumo/kernel.h"
#include "lumo/libcd.h"
#include "lumo/libspu.h"
#include "lumo/lumo_log.h"
#include "lumo/lumo_spu.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstring>
#include <vq/bytes_le.h>

// Loads instrument records and sample bytes into the instrument table and sound RAM, and brings
// the sound chip, sequencer state and tick timer up and down. Each bank path parses the header,
// checks the instrument range and the sound RAM range, starts the sample transfer and then
// installs the records. The transfers share one status: 1 while one runs, 0 after its callback, -1
// when Spu_UploadSampleBlock rejects a block. Streamed banks must first be armed through a mode
// setter, and their address and remaining count carry over between calls. Start-up leaves enabling
// the timer event to the end, so that the tick meets initialised state.
OrvoInstrument g_OrvoInstrumentTable[ORVO_INSTRUMENTS];
std::atomic<int32_t> g_SpuTransferStatus{0};
uint32_t g_OrvoStreamUploadMode;
uint32_t g_OrvoInstrumentUploadAddress, g_OrvoInstrumentUploadRemaining;
uint32_t g_OrvoStreamAAddress, g_OrvoStreamARemaining;
uint32_t g_OrvoVoiceKeyOnState;
const uint8_t *g_OrvoSampleOffsetTable;
const uint8_t *g_OrvoSampleDataBase;
long g_OrvoTimerEventDesc = -1;

// SpuInitMalloc needs one 8-byte record more than the number of blocks: 4 blocks take 5 records,
// or 10 words. Raise both this size and the 4 in Spu_InitHardware together.
static uint32_t g_OrvoSpuMallocTable[(4 + 1) * 2];
static CdAudioVolume g_OrvoCdVolume;

// Two ADPCM blocks of silence; the second ends the loop and repeats it.
static const uint8_t g_OrvoSilentLoopSample[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Four blocks of silence, each flagged loop end: stops whatever plays it.
static const uint8_t g_OrvoSilentEndSample[64] = {
    0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

enum { kSetupTries = 1000, kTransferWaitMs = 1000 };

// --- Transfers ---

void Spu_ClearTransferCallback(void)
{
    // Runs as the transfer-end callback. It unregisters itself before reporting idle, so a new
    // upload that sees status 0 can register it again without having it removed.
    SpuSetTransferCallback(nullptr);
    g_SpuTransferStatus.store(0);
}

void Spu_UploadWithPrepare(const uint8_t *data, uint32_t bytes)
{
    // The status must be 1 before SpuWrite starts. Were it set afterwards, a callback that had
    // already run would have its 0 overwritten, and the status would stay busy. The caller sets
    // the sound RAM address first.
    g_SpuTransferStatus.store(1);
    SpuSetTransferCallback(Spu_ClearTransferCallback);
    SpuWrite(data, bytes);
}

int32_t Spu_GetTransferStatus(void)
{
    return g_SpuTransferStatus.load();
}

// Polls about once a millisecond, 1000 times at most. On a timeout it only logs, and the status
// stays 1, so callers cannot take a return as proof that the transfer ended. A status of -1
// returns at once.
static void WaitForTransfer(void)
{
    for (int i = 0; i < kTransferWaitMs && g_SpuTransferStatus.load() == 1; i++)
        SDL_Delay(1);
    if (g_SpuTransferStatus.load() == 1)
        LUMO_LOGW("Orvo: sound RAM transfer did not report its end");
}

int Spu_ValidateSampleHeader(const uint8_t *block)
{
    return block && vq::ReadU32(block) == ORVO_MAGIC ? 0 : -1;
}

// Decodes a little-endian record field by field, so neither host alignment nor struct padding
// matters. The twelve pitch words take bytes 16 to 63.
OrvoInstrument Orvo_ReadInstrument(const uint8_t *record)
{
    OrvoInstrument ins;
    ins.start = vq::ReadU32(record + 0);
    ins.loop = vq::ReadU32(record + 4);
    ins.attack_rate = record[8];
    ins.decay_rate = record[9];
    ins.sustain_level = record[10];
    ins.sustain_rate = record[11];
    ins.release_rate = record[12];
    ins.attack_mode = record[13];
    ins.sustain_mode = record[14];
    ins.release_mode = record[15];
    for (int i = 0; i < 12; i++)
        ins.pitch[i] = vq::ReadU32(record + 16 + 4 * i);
    return ins;
}

void Spu_RebaseStreamAddrs(OrvoInstrument *records, uint32_t destination, uint32_t count)
{
    // An empty bank has no record 0 to take the delta from.
    if (count == 0) return;
    // Record 0 is taken to sit at the start of the sample data. The delta may wrap, which is well
    // defined for unsigned values: moving 0x2000 to 0x1000 gives 0xFFFFF000, and a record at
    // 0x2400 lands on 0x1400. Adding it to both start and loop keeps the loop's distance from the
    // start.
    const uint32_t delta = destination - records[0].start;
    for (uint32_t i = 0; i < count; i++) {
        records[i].start += delta;
        records[i].loop += delta;
    }
}

// A sample bank header: its records and data sizes, checked against the
// instrument table (from `index`) and sound RAM (from `destination`).
struct BankLayout {
    // Only Spu_UploadSampleBlock installs at this header index; the streamed and slot uploads
    // choose their own and use just the count.
    uint32_t first;
    uint32_t count;
    uint32_t data_bytes;
};

// The header's instrument range and sample byte count; false for a range
// outside the table (the magic is checked by the caller).
static bool ParseLayout(const uint8_t *block, BankLayout *layout)
{
    // A raw end of 0 means the end of the table. The end is exclusive, so 32 and 48 give 16
    // records, and first == end is a valid empty bank. Testing first > end keeps the count from
    // wrapping.
    const uint32_t first = vq::ReadU32(block + 24), end_raw = vq::ReadU32(block + 28);
    const uint32_t end = end_raw == 0 ? ORVO_INSTRUMENTS : end_raw;
    if (first > end || end > ORVO_INSTRUMENTS) return false;
    layout->first = first;
    layout->count = end - first;
    layout->data_bytes = vq::ReadU32(block + 20);
    return true;
}

static int ReadBankLayout(const uint8_t *block, BankLayout *layout)
{
    if (Spu_ValidateSampleHeader(block) != 0)
        return lumo_fail("Orvo: sample bank without the ORVO magic");
    if (!ParseLayout(block, layout))
        return lumo_fail("Orvo: sample bank instrument range %u..%u outside the table",
                         vq::ReadU32(block + 24), vq::ReadU32(block + 28));
    return 0;
}

bool Spu_SampleBlockFits(const uint8_t *block, size_t size)
{
    BankLayout layout;
    if (!block || size < ORVO_BANK_HEADER_SIZE || Spu_ValidateSampleHeader(block) != 0 ||
        !ParseLayout(block, &layout))
        return false;
    // The sum is made in 64 bits because data_bytes comes straight from the header; a value near 4
    // GiB would wrap in 32 bits and appear to fit.
    return ORVO_BANK_HEADER_SIZE + uint64_t(layout.count) * ORVO_INSTRUMENT_SIZE +
               layout.data_bytes <=
           size;
}

static int CheckBankFits(const BankLayout &layout, uint32_t index, uint32_t destination)
{
    if (index + layout.count > ORVO_INSTRUMENTS)
        return lumo_fail("Orvo: %u instrument records from index %u overflow the %u-entry table",
                         layout.count, index, unsigned(ORVO_INSTRUMENTS));
    // The destination is compared with the end of sound RAM before the subtraction, which would
    // otherwise wrap and let an oversized bank through.
    if (destination < ORVO_SILENT_LOOP_ADDR || destination > ORVO_SOUND_RAM_END ||
        layout.data_bytes > ORVO_SOUND_RAM_END - destination)
        return lumo_fail("Orvo: %u sample bytes at 0x%X do not fit sound RAM", layout.data_bytes,
                         destination);
    return 0;
}

// Copies `count` records into the table at `index`, rebased to `destination` when asked.
static void InstallRecords(const uint8_t *records, uint32_t count, uint32_t index,
                           const uint32_t *destination)
{
    // Records are decoded and rebased in a local copy, so the shared table never holds addresses
    // from before the rebase. The caller must have checked index + count against the table, as
    // nothing here does.
    OrvoInstrument loaded[ORVO_INSTRUMENTS];
    for (uint32_t i = 0; i < count; i++)
        loaded[i] = Orvo_ReadInstrument(records + i * ORVO_INSTRUMENT_SIZE);
    if (destination) Spu_RebaseStreamAddrs(loaded, *destination, count);
    std::memcpy(&g_OrvoInstrumentTable[index], loaded, count * sizeof(OrvoInstrument));
}

static void SendAt(uint32_t address, const uint8_t *data, uint32_t bytes)
{
    SpuSetTransferStartAddr(address);
    Spu_UploadWithPrepare(data, bytes);
}

// Sends a whole bank to the address and index its own header names. Returns 0 once the transfer is
// started, 1 without touching anything while another one runs, and -1 for a rejected block, which
// also sets the status to -1.
int Spu_UploadSampleBlock(const uint8_t *block, int wait)
{
    if (g_SpuTransferStatus.load() == 1) return 1;
    BankLayout layout;
    const uint32_t destination =
        block && Spu_ValidateSampleHeader(block) == 0 ? vq::ReadU32(block + 16) : 0;
    if (ReadBankLayout(block, &layout) != 0 ||
        CheckBankFits(layout, layout.first, destination) != 0) {
        g_SpuTransferStatus.store(-1);
        return -1;
    }
    const uint8_t *records = block + ORVO_BANK_HEADER_SIZE;
    SendAt(destination, records + layout.count * ORVO_INSTRUMENT_SIZE, layout.data_bytes);
    // No rebase here: the records already hold addresses for the destination named in the header.
    InstallRecords(records, layout.count, layout.first, nullptr);
    if (wait) WaitForTransfer();
    return 0;
}

int Spu_UploadSampleBlockBlocking(const uint8_t *block, int wait)
{
    int result;
    // Only the busy result is retried; success and rejection both end the loop.
    while ((result = Spu_UploadSampleBlock(block, wait)) == 1)
        WaitForTransfer();
    return result;
}

int Spu_SetStreamModeA(void)
{
    // Makes the next Orvo_StepNoteSequencer call expect a bank header. The mode is assigned, not
    // or-ed, so arming one kind of stream drops an arming of the other that is still unused.
    g_OrvoStreamUploadMode = 1;
    return 0;
}

int Spu_SetStreamModeB(void)
{
    g_OrvoStreamUploadMode = 2;
    return 0;
}

// The half of the music sample area a new bank of `count` records goes to.
static bool ChooseAlternateHalf(uint32_t count)
{
    // A bank with too many records for one half goes to the main position. Otherwise it takes the
    // half opposite the active secondary bank, or opposite the primary when the secondary is
    // inactive, so that bank's samples are not overwritten.
    if (count > ORVO_MUSIC_HALF_RECORDS) return false;
    const OrvoBankState *secondary = g_OrvoSecondaryBank;
    const OrvoBankState *primary = g_OrvoPrimaryBank;
    if (secondary->active) return !(secondary->flags & ORVO_BANK_ALT_HALF);
    if (primary->active) return !(primary->flags & ORVO_BANK_ALT_HALF);
    return false;
}

// One piece of a bank sent in several calls; `slot` < 0 is the music bank.
static int32_t StepBankUpload(uint32_t mode_bit, int slot, uint32_t *address, uint32_t *remaining,
                              const uint8_t *data, uint32_t bytes)
{
    // A clear mode bit means the header was already taken, so these bytes are plain sample data
    // continuing at *address. Bytes beyond *remaining are ignored, and a return of 0 means the
    // bank is complete.
    if (!(g_OrvoStreamUploadMode & mode_bit)) {
        const uint32_t piece = std::min(bytes, *remaining);
        if (piece == 0) return int32_t(*remaining);
        SendAt(*address, data, piece);
        *address += piece;
        *remaining -= piece;
        return int32_t(*remaining);
    }
    BankLayout layout;
    if (!data || bytes < ORVO_BANK_HEADER_SIZE)
        return lumo_fail("Orvo: sample bank piece of %u bytes", bytes);
    if (ReadBankLayout(data, &layout) != 0) return -1;
    uint32_t destination, index;
    if (slot < 0) {
        const bool alternate = ChooseAlternateHalf(layout.count);
        destination = alternate ? ORVO_MUSIC_BANK_ALT : ORVO_MUSIC_BANK_MAIN;
        index = alternate ? ORVO_MUSIC_INDEX_ALT : ORVO_MUSIC_INDEX_MAIN;
        if (CheckBankFits(layout, index, destination) != 0) return -1;
        // Records which half was chosen, leaving the other bits of the word as they were.
        g_OrvoVoiceKeyOnState = (g_OrvoVoiceKeyOnState & ~ORVO_BANK_ALT_HALF) |
                                (alternate ? uint32_t(ORVO_BANK_ALT_HALF) : 0u);
    } else {
        destination = ORVO_SLOT_A_BASE + uint32_t(slot) * ORVO_SLOT_A_STRIDE;
        index = ORVO_SLOT_A_INDEX + 16 * uint32_t(slot);
        if (slot > 16 || CheckBankFits(layout, index, destination) != 0) return -1;
    }
    const uint32_t header = ORVO_BANK_HEADER_SIZE + layout.count * ORVO_INSTRUMENT_SIZE;
    // The header and all records must arrive in the first piece, because later calls pass on
    // sample bytes only.
    if (bytes < header)
        return lumo_fail("Orvo: first piece of %u bytes lacks the %u-byte header and records",
                         bytes, header);
    // With 1000 bytes of header and records and 10000 of samples, a first piece of 4096 sends 3096
    // and leaves 6904 for later calls.
    const uint32_t piece = std::min(bytes - header, layout.data_bytes);
    SendAt(destination, data + header, piece);
    *address = destination + piece;
    *remaining = layout.data_bytes - piece;
    InstallRecords(data + ORVO_BANK_HEADER_SIZE, layout.count, index, &destination);
    // Cleared only on success: after a failure the next call is again read as a first piece.
    g_OrvoStreamUploadMode &= ~mode_bit;
    return int32_t(*remaining);
}

int32_t Orvo_StepNoteSequencer(const uint8_t *data, uint32_t bytes)
{
    return StepBankUpload(1, -1, &g_OrvoInstrumentUploadAddress, &g_OrvoInstrumentUploadRemaining,
                          data, bytes);
}

int32_t Spu_UploadStreamBlockA(int slot, const uint8_t *data, uint32_t bytes)
{
    if (slot < 0) return lumo_fail("Orvo: slot A %d", slot);
    return StepBankUpload(2, slot, &g_OrvoStreamAAddress, &g_OrvoStreamARemaining, data, bytes);
}

// Takes a complete block in one call and does not wait for the transfer. Slots other than 0 and 1
// return 1 without a log line.
int Spu_UploadStreamBlockB(int slot, const uint8_t *block)
{
    if (slot < 0 || slot > 1) return 1;
    BankLayout layout;
    if (ReadBankLayout(block, &layout) != 0) return -1;
    uint32_t destination = ORVO_SLOT_B_BASE + uint32_t(slot) * ORVO_SLOT_B_STRIDE;
    const uint32_t index = ORVO_SLOT_B_INDEX + 16 * uint32_t(slot);
    if (CheckBankFits(layout, index, destination) != 0) return -1;
    const uint8_t *records = block + ORVO_BANK_HEADER_SIZE;
    SendAt(destination, records + layout.count * ORVO_INSTRUMENT_SIZE, layout.data_bytes);
    InstallRecords(records, layout.count, index, &destination);
    return 0;
}

// --- Chip-wide setters ---

void Spu_SetVoiceVolume(uint32_t volume)
{
    // Sets the CD input mix, not a sequencer voice. Mono feeds both CD channels to both outputs at
    // about 0.354 of the level, so 127 becomes 45; stereo sends each channel to its own side only.
    const uint8_t v = uint8_t(volume);
    if (g_OrvoPlaybackMode == ORVO_OUTPUT_MONO) {
        const uint8_t m = uint8_t((volume * 2903) >> 13);
        g_OrvoCdVolume = {m, m, m, m};
    } else {
        g_OrvoCdVolume = {v, 0, v, 0};
    }
    CdMix(&g_OrvoCdVolume);
}

void Spu_WriteKeyOff(uint32_t mask)
{
    // Key-off is a pair of 16-bit registers: voices 0-15 in the first, 16-23 in the low byte of
    // the second.
    Lumo_SpuWrite(0x18C, uint16_t(mask & 0xFFFF));
    Lumo_SpuWrite(0x18E, uint16_t(mask >> 16));
}

// --- Initial state ---

static void InitBank(OrvoBankState *bank)
{
    std::memset(bank, 0, sizeof *bank);
    bank->music_volume = 0x7F0000;
    bank->reverb_depth = 0x3FFF0000;
}

// Resets driver state and chip settings together. It clears every track, so it must not run while
// the tick is using them; Spu_InitHardware calls it before opening the timer event.
void Spu_InitVoiceState(void)
{
    InitBank(g_OrvoPrimaryBank);
    InitBank(g_OrvoSecondaryBank);
    g_OrvoCurrentBankPointer = g_OrvoPrimaryBank;
    g_OrvoPlaybackMode = ORVO_OUTPUT_STEREO;
    g_OrvoCdInputAccumulator = 0x7FFF0000;
    g_OrvoVoiceUpdateFlags = ORVO_DRIVER_REVERB_DEPTH;
    Orvo_ResetControls();
    Orvo_ResetMessageQueue();
    g_OrvoSeqLoopCounter = 0;
    g_OrvoSeqPendingFlags = 0;
    g_OrvoVoicePortamentoResetMask = 0;
    g_OrvoReverbEnableMask = g_OrvoNoiseEnableMask = g_OrvoFmEnableMask = 0;
    g_OrvoTrack34Mask = g_OrvoTrack38Mask = g_OrvoTrack3CMask = 0;
    g_OrvoTrack5ATransposeValue = 0;
    g_OrvoGlobalSlideTick = 0;

    SpuCommonAttr attr = {};
    // Only fields named in the mask are applied. The external reverb and mix are named but not
    // assigned below, so the zeroes from the initialiser switch them off.
    attr.mask = SPU_COMMON_MVOLL | SPU_COMMON_MVOLR | SPU_COMMON_CDVOLL | SPU_COMMON_CDVOLR |
                SPU_COMMON_CDREV | SPU_COMMON_CDMIX | SPU_COMMON_EXTVOLL | SPU_COMMON_EXTVOLR |
                SPU_COMMON_EXTREV | SPU_COMMON_EXTMIX;
    attr.mvol = {0x3FFF, 0x3FFF};
    attr.cd.volume = {0x7FFF, 0x7FFF};
    attr.cd.reverb = 0;
    attr.cd.mix = 1;
    attr.ext.volume = {0, 0};
    SpuSetCommonAttr(&attr);

    std::memset(g_OrvoSequencerTracks, 0, sizeof g_OrvoSequencerTracks);
    // Voice 0 is a real voice, so the cleared value will not do for a track without one; 24 is one
    // past the last voice.
    for (int i = 0; i < 2 * ORVO_TRACKS_PER_BANK; i++)
        g_OrvoSequencerTracks[i].voice = ORVO_NO_VOICE;
    for (uint32_t v = 0; v < 24; v++)
        SpuSetVoiceVolumeAttr(int32_t(v), 0, 0, 0, 0);
    for (uint32_t v = ORVO_FIRST_EFFECT_VOICE; v < 24; v++) {
        OrvoTrack *track = Orvo_EffectTrack(v);
        track->voice = v;
        track->is_effect = 1;
        // 127.0 in 8.8 form.
        track->effect_volume = 0x7F00;
    }
    Orvo_ResetEffectMasks();
    g_OrvoSfxTempo = 0x66A80000;
    g_OrvoSfxTickAccumulator = 1;

    SpuReverbAttr reverb = {};
    SpuGetReverbModeParam(&reverb);
    // Reverb is switched off while the mode changes and its work area is cleared. When the mode is
    // already set, that clearing is skipped.
    if (reverb.mode != SPU_REV_MODE_STUDIO_C) {
        SpuSetReverb(0);
        SpuSetReverbModeType(SPU_REV_MODE_STUDIO_C | SPU_REV_MODE_CLEAR_WA);
    }
    SpuSetReverb(1);
}

// --- Start and stop ---

static void Retry(long (*call)(unsigned long), unsigned long arg, const char *what)
{
    // Stops at the first nonzero result. Attempts follow each other without a delay, and after the
    // last one the failure is only logged, so the caller carries on.
    for (int i = 0; i < kSetupTries; i++)
        if (call(arg)) return;
    LUMO_LOGE("Orvo: %s kept failing", what);
}

void Spu_InitHardware(void)
{
    SpuStart();
    SpuInitMalloc(4, g_OrvoSpuMallocTable);
    SpuSetTransferMode(SPU_TRANSFER_BY_DMA);
    SpuSetTransferStartAddr(ORVO_SILENT_LOOP_ADDR);
    Spu_UploadWithPrepare(g_OrvoSilentLoopSample, sizeof g_OrvoSilentLoopSample);
    // The silent loop has to be in sound RAM before anything is pointed at it, hence the wait
    // before the state is set up.
    WaitForTransfer();
    Spu_InitVoiceState();
    SpuSetIRQ(SPU_OFF);
    SpuSetIRQCallback(nullptr);
    for (int i = 0; i < kSetupTries && !SetRCnt(ORVO_RCNT, ORVO_RCNT_TARGET, 0x1000); i++) {
    }
    Retry(StartRCnt, ORVO_RCNT, "StartRCnt");
    // -1 marks no open event, so a descriptor that is already open is kept and no second one is
    // opened.
    for (int i = 0; i < kSetupTries && g_OrvoTimerEventDesc == -1; i++)
        g_OrvoTimerEventDesc = OpenEvent(ORVO_RCNT, 2, 0x1000, Orvo_TimerCallback);
    if (g_OrvoTimerEventDesc == -1) {
        LUMO_LOGE("Orvo: no event slot for the sound tick");
        return;
    }
    for (int i = 0; i < kSetupTries && !EnableEvent(g_OrvoTimerEventDesc); i++) {
    }
}

// These wrappers adapt the event calls, which take a signed descriptor, to the unsigned argument
// that Retry passes.
static long DisableTimerEvent(unsigned long desc)
{
    return DisableEvent(long(desc));
}
static long CloseTimerEvent(unsigned long desc)
{
    return CloseEvent(long(desc));
}

void Spu_Shutdown(void)
{
    if (g_SpuTransferStatus.load() == 1) {
        Spu_UploadWithPrepare(g_OrvoSilentEndSample, sizeof g_OrvoSilentEndSample);
        WaitForTransfer();
    }
    Retry(StopRCnt, ORVO_RCNT, "StopRCnt");
    UnDeliverEvent(ORVO_RCNT, 2);
    if (g_OrvoTimerEventDesc != -1) {
        Retry(DisableTimerEvent, static_cast<unsigned long>(g_OrvoTimerEventDesc), "DisableEvent");
        Retry(CloseTimerEvent, static_cast<unsigned long>(g_OrvoTimerEventDesc), "CloseEvent");
        // Lets a later Spu_InitHardware open a new event and keeps a second shutdown from closing
        // this one again.
        g_OrvoTimerEventDesc = -1;
    }
    // Keys off all 24 voices after the timer event is shut down, so that the tick does not start
    // notes again behind it.
    Spu_WriteKeyOff(0xFFFFFF);
    SpuQuit();
}
