// Movie decoder (MDEC): the SDK's DecDCT calls over a software decoder that
// decodes a whole input at once and completes every transfer immediately
// (DMA channel 0 for input, 1 for output). Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

/// Decoder tables: luminance and chrominance quantisation (zig-zag order), IDCT.
struct DecDctEnv {
    uint8_t iq_y[64];
    uint8_t iq_c[64];
    int16_t dct[64];
};

/// Mode 0: ResetCallback, then reset positions, status and tables; other modes
/// as MDEC_reset(mode).
void DecDCTReset(int mode);
/// Fills env with the default tables; returns env.
DecDctEnv *DecDCTGetEnv(DecDctEnv *env);
/// Rewrites the command word of `data` for the output depth (mode bit 0:
/// 1 = 24-bit, 0 = 15-bit) and mask bit (mode bit 1), then decodes it.
/// `words` is how many 32-bit words `data` holds, the command word included:
/// a command whose count asks for more sets the status to -1 and reads
/// nothing past them (0 words: nothing is read or rewritten).
void DecDCTin(uint32_t *data, int mode, size_t words);
/// Copies `words` decoded 32-bit words to `buffer` and runs the output
/// callback; a short or failed decode sets the status to -1 and copies nothing.
void DecDCTout(uint32_t *buffer, int words);
/// 0 good, -1 error.
int DecDCToutSync(int mode);
/// Installs the output callback (DMA channel 1); returns the previous one.
void (*DecDCToutCallback(void (*fn)(void)))(void);

/// Modes 0 and 1 clear positions, command word and status (0 also loads the
/// default tables); other modes set the status to -1.
void MDEC_reset(int mode);
/// Runs the command at data[0] with `words` 32-bit words after it.
void MDEC_in(const uint32_t *data, int words);
void MDEC_out(uint32_t *buffer, int words);
int MDEC_out_sync(void);
