// Movie bitstream decoding: one frame's version 2 or 3 bitstream into the
// run-length words the motion decoder reads. Shared by the movie player and
// the credits' pictures. Game thread.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    MOVIE_CODE_TABLE_BYTES = 69632,
    MOVIE_CODE_LONG_AT = 67584,  // long codes: after eight 0 bits
    MOVIE_CODE_MAIN_AT = 2048,   // 13-bit lookups
    MOVIE_CODE_CHROMA_AT = 1024, // chrominance DC sizes
    MOVIE_RL_END_OF_BLOCK = 0xFE00,
    MOVIE_RL_ESCAPE = 0x7C1F,
};

/// Builds the 69632-byte decoder table (DC sizes, 13-bit main lookups, long codes).
void MdecDiag_ExpandDecoderTable(void *table);
/// Output limit per call of 2 x n halfwords; no limit when n is below 2. Returns the previous
/// limit.
int DecDCTvlcSize2(int n);
/// Decodes the frame bitstream of `bytes` bytes (header included) into `output`:
/// 0 complete, 1 stopped at the limit (resume with a null bitstream), -1 error
/// (bad arguments, nothing to resume, the output or the bitstream ran out
/// before the end marker, an invalid code).
int DecDCTvlc2(const void *bitstream, void *output, const void *table, size_t bytes);
