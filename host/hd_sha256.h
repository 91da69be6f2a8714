// SHA-256 of the HD pack job: the archive while it streams in and every
// installed file when a pack is verified.
#pragma once

#include <cstddef>
#include <cstdint>

struct HdSha256 {
    uint32_t h[8];   // hash words
    uint64_t length; // bytes added so far
    uint32_t fill;   // bytes waiting in block
    unsigned char block[64];
};

/// Starts a hash with the standard's initial words.
void HdShaStart(HdSha256 *state);
/// Adds `length` bytes.
void HdShaAdd(HdSha256 *state, const void *data, size_t length);
/// Pads, finishes and writes the digest as 64 lowercase hexadecimal digits
/// and a NUL into `text` (65 bytes).
void HdShaEnd(HdSha256 *state, char *text);
