// Drive and XA decoder state shared by the command side and the stream.
#pragma once

#include "lumo/libcd.h"

#include <cstdint>

enum { CD_XA_MAX_FRAMES = 4032, CD_SECTOR_SIZE = 2352 };

struct CdXaDecoder {
    int16_t buffer[CD_XA_MAX_FRAMES][2];
    int32_t count;        // frames in the buffer
    int32_t read;         // next frame to take
    int32_t hist[2][2];   // ADPCM predictor per channel: [c][0] previous, [c][1] the one before
    int16_t interp[2][4]; // interpolation history per channel, [3] newest
    uint32_t phase;       // 16.16
    int32_t sector;       // current (last read) sector
    uint8_t lost_sync;
    int32_t skip;
};

struct CdDriveState {
    uint8_t status;
    uint8_t mode;
    CdPos pos;
    uint8_t filter_file, filter_channel;
    uint8_t playing, xa_active, muted, track_open;
    uint8_t result[8];
    int result_len;
    int last_intr;
    int32_t passthrough;
    CdAudioVolume volume;
    CdReadCallback read_cb;
    CdXaDecoder xa;
};

/// The drive; stream fields are guarded by the audio lock.
extern CdDriveState g_CdDrive;

/// Clears the XA decoder for a fresh stream (audio lock held).
void CdXa_Reset(void);
