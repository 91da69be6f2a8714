// The console SDK's sound library over the emulated SPU: start and stop, the
// sound-RAM allocation table, common volumes, reverb presets, noise clock,
// IRQ switch, envelope read-back and transfers into sound RAM. Game thread.
#pragma once

#include <cstdint>

typedef void (*SpuTransferCallbackProc)(void);
typedef void (*SpuIRQCallbackProc)(void);

typedef struct SpuVolume {
    int16_t left;
    int16_t right;
} SpuVolume;

typedef struct SpuExtAttr {
    SpuVolume volume;
    int32_t reverb;
    int32_t mix;
} SpuExtAttr;

typedef struct SpuCommonAttr {
    uint64_t mask;
    SpuVolume mvol;
    SpuVolume mvolmode;
    SpuVolume mvolx;
    SpuExtAttr cd;
    SpuExtAttr ext;
} SpuCommonAttr;

typedef struct SpuReverbAttr {
    uint64_t mask;
    int32_t mode; // + SPU_REV_MODE_CLEAR_WA to clear the work area
    SpuVolume depth;
    int32_t delay;
    int32_t feedback;
} SpuReverbAttr;

// A reverb register set: mask bit k selects register 0x1C0 + 2k (0: all).
typedef struct SpuReverbRegs {
    uint32_t mask;
    uint16_t regs[32];
} SpuReverbRegs;

enum : uint64_t {
    SPU_COMMON_MVOLL = 0x1,
    SPU_COMMON_MVOLR = 0x2,
    SPU_COMMON_MVOLMODEL = 0x4,
    SPU_COMMON_MVOLMODER = 0x8,
    SPU_COMMON_CDVOLL = 0x40,
    SPU_COMMON_CDVOLR = 0x80,
    SPU_COMMON_CDREV = 0x100,
    SPU_COMMON_CDMIX = 0x200,
    SPU_COMMON_EXTVOLL = 0x400,
    SPU_COMMON_EXTVOLR = 0x800,
    SPU_COMMON_EXTREV = 0x1000,
    SPU_COMMON_EXTMIX = 0x2000,
};

enum : uint64_t {
    SPU_REV_MODE = 0x1,
    SPU_REV_DEPTHL = 0x2,
    SPU_REV_DEPTHR = 0x4,
    SPU_REV_DELAYTIME = 0x8,
    SPU_REV_FEEDBACK = 0x10,
};

enum {
    SPU_REV_MODE_OFF = 0,
    SPU_REV_MODE_ROOM = 1,
    SPU_REV_MODE_STUDIO_A = 2,
    SPU_REV_MODE_STUDIO_B = 3,
    SPU_REV_MODE_STUDIO_C = 4,
    SPU_REV_MODE_HALL = 5,
    SPU_REV_MODE_SPACE = 6,
    SPU_REV_MODE_ECHO = 7,
    SPU_REV_MODE_DELAY = 8,
    SPU_REV_MODE_PIPE = 9,
    SPU_REV_MODE_CLEAR_WA = 0x100,
};

enum { SPU_TRANSFER_BY_DMA = 0, SPU_TRANSFER_BY_IO = 1 };
enum { SPU_OFF = 0, SPU_ON = 1, SPU_RESET = 3 };

// --- Library state (the SDK's names) ---
extern volatile uint16_t *_spu_RXX;
extern int32_t _spu_tsa;
extern int32_t _spu_trans_mode;
extern SpuTransferCallbackProc _spu_transferCallback;
extern const uint8_t _spu_zerobuf[1024];
extern int32_t _spu_transMode;
extern int32_t _spu_inTransfer;
extern int32_t _spu_isCalled;
extern int32_t _spu_EVdma;
extern int32_t _spu_rev_flag;
extern int32_t _spu_rev_reserve_wa;
extern int32_t _spu_rev_offsetaddr;
extern SpuReverbAttr _spu_rev_attr;
extern uint32_t _dma_dpcr;
extern uint16_t _spu_voice_centerNote[24];
extern uint32_t *_spu_memList; // the caller's allocation table, null before SpuInitMalloc
extern int32_t _spu_AllocBlockNum;
extern int32_t _spu_AllocLastNum;
extern const uint16_t _spu_rev_startaddr[10];
extern const SpuReverbRegs _spu_rev_param[10];

// --- Start and stop ---
void SpuInit(void);
void _SpuInit(int mode);
void _spu_init(int mode);
void SpuStart(void);
void SpuQuit(void);

// --- Sound-RAM allocation: pairs of (address | flags, size) ---
/// Records `table` (count + 1 pairs) with one free tail; count, or 0 when count < 1.
int32_t SpuInitMalloc(int32_t count, uint32_t *table);
/// 1 when an allocation overlaps sound RAM from address x 8 to the end.
int32_t _SpuIsInAllocateArea_(uint32_t address);

// --- Volumes and switches ---
void SpuSetCommonAttr(const SpuCommonAttr *attr);
int32_t SpuSetNoiseClock(int32_t n);
int32_t SpuSetIRQ(int32_t mode);
SpuIRQCallbackProc SpuSetIRQCallback(SpuIRQCallbackProc callback);
void SpuGetVoiceEnvelope(int32_t voice, int16_t *out);

// --- Reverb ---
int32_t SpuSetReverb(int32_t on);
/// 0, or -1 for a mode above 9 or a work area overlapping an allocation.
int32_t SpuSetReverbModeParam(const SpuReverbAttr *attr);
void SpuGetReverbModeParam(SpuReverbAttr *attr);
int32_t SpuSetReverbModeType(int32_t mode);
void SpuSetReverbModeDepth(int16_t left, int16_t right);
void _spu_setReverbAttr(const SpuReverbRegs *set);
/// 0, or -1 for a mode above 9 or an allocated work area.
int32_t SpuClearReverbWorkArea(int32_t mode);

// --- Transfers ---
int32_t SpuSetTransferMode(int32_t mode);
SpuTransferCallbackProc SpuSetTransferCallback(SpuTransferCallbackProc callback);
/// The address rounded up to 8, or 0 outside 0x1010..0x7FFF8.
uint32_t SpuSetTransferStartAddr(uint32_t address);
/// Copies up to 0x7EFF0 bytes to sound RAM at the transfer start; the size sent.
uint32_t SpuWrite(const uint8_t *buffer, uint32_t size);
uint32_t _spu_Fw(const uint8_t *buffer, uint32_t size);
void _spu_FwriteByIO(const uint8_t *buffer, uint32_t size);
void _spu_FiDMA(void);
void _spu_DmaDone(void);
void _spu_FsetRXX(int32_t reg, uint32_t value, int32_t shift);
uint32_t _spu_FsetRXXa(int32_t reg, uint32_t address);

// --- Voice attributes (libspu_voice.cpp) ---
/// Writes a voice's two volume registers: value & 0x7FFF, plus the sweep
/// form (mode - 1) << 12 | 0x8000 when mode is 1..7. Voices above 23 are ignored.
void SpuSetVoiceVolumeAttr(int32_t voice, int16_t left, int16_t right, int16_t left_mode,
                           int16_t right_mode);
