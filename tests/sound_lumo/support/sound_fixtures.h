// Test-side encoders and helpers: console ADPCM blocks for the SPU, CD-ROM
// XA audio sectors for the CD layer, and a fresh emulator state.
#pragma once

#include <cstdint>
#include <vector>

/// Encodes 28 samples as one 16-byte SPU ADPCM block (filter 0, the smallest
/// shift that fits) with the given flags byte.
std::vector<uint8_t> SpuEncodeBlock(const int16_t *samples, uint8_t flags);

/// Decodes a block the way the chip does (for the expected values).
void SpuDecodeBlockRef(const uint8_t *block, int32_t *old, int32_t *older, int16_t *out);

struct XaSectorSpec {
    uint8_t file;
    uint8_t channel;
    bool audio; // real-time audio sector (else a data sector)
    bool stereo;
};

/// Builds a raw 2352-byte XA audio sector of 4-bit ADPCM from `samples`
/// (stereo: 2016 interleaved frames; mono: 4032 samples), cycling the four
/// prediction filters per sound unit. `hist` carries the encoder's
/// predictor state across sectors ([channel][0] last, [1] the one before).
std::vector<uint8_t> XaEncodeSector(const XaSectorSpec &sector, const int16_t *samples,
                                    int32_t hist[2][2]);

/// Zeroes the SPU emulator and its registers and marks it initialised.
void SoundTest_ResetSpu(void);
