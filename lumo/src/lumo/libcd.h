// The console SDK's CD library as the game uses it: commands through
// CdControlB, positions, the volume matrix and XA ADPCM streaming from a
// sector read callback. The SPU mixer pulls the decoded audio.
#pragma once

#include <cstdint>

typedef struct CdPos {
    uint8_t minute; // BCD
    uint8_t second; // BCD
    uint8_t sector; // BCD
    uint8_t track;
} CdPos;

typedef struct CdAudioVolume {
    uint8_t val0; // left to left
    uint8_t val1; // left to right
    uint8_t val2; // right to right
    uint8_t val3; // right to left
} CdAudioVolume;

typedef struct CdReadRequest {
    uint32_t sector; // absolute sector number (CdPosToInt)
    int32_t size;    // always 2352
    uint8_t *buffer; // the whole raw sector
} CdReadRequest;

/// Fills the raw sector and returns 2352; anything else is a failed read.
typedef int (*CdReadCallback)(CdReadRequest *request);

enum {
    CdlSync = 0,
    CdlNop = 1,
    CdlSetloc = 2,
    CdlPlay = 3,
    CdlForward = 4,
    CdlBackward = 5,
    CdlReadN = 6,
    CdlStandby = 7,
    CdlStop = 8,
    CdlPause = 9,
    CdlReset = 10,
    CdlMute = 11,
    CdlDemute = 12,
    CdlSetfilter = 13,
    CdlSetmode = 14,
    CdlGetparam = 15,
    CdlGetlocL = 16,
    CdlGetlocP = 17,
    CdlGetTN = 19,
    CdlGetTD = 20,
    CdlSeekL = 21,
    CdlSeekP = 22,
    CdlReadS = 27,
};

enum {
    CdlModeDA = 0x01,
    CdlModeSF = 0x08, // XA filter on
    CdlModeRT = 0x40, // XA streaming
    CdlModeSpeed = 0x80,
};

enum { CdlComplete = 2, CdlDiskError = 5 };

/// Issues a command and waits for it; 1 on success, 0 on failure. `param`
/// and `result` as the command needs (result receives up to 8 bytes). Game thread.
int CdControlB(uint8_t command, const uint8_t *param, uint8_t *result);
/// Copies the last result to `result` (when not null); returns its completion code.
int CD_sync(int mode, uint8_t *result);
/// Sets the CD audio volume matrix; returns 1.
int CdMix(const CdAudioVolume *volume);
CdPos *CdIntToPos(int sector, CdPos *pos);
int CdPosToInt(const CdPos *pos);
/// Installs the sector read callback (null removes it); returns it.
CdReadCallback Lumo_CdSetReadCB(CdReadCallback callback);
/// Produces up to `count` stereo 44100 Hz frames of CD audio at `frames`;
/// returns how many. Called by the mixer with the audio lock held.
int Lumo_CdPullSamples(int16_t *frames, int count);
