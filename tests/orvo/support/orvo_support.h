// Test support for the sound driver: fixtures from the orvo_fixture tool and
// a clean driver state without the hardware timer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Runs tools/orvo_fixture with `args` (after the kind and output path) and
/// returns the file it wrote; empty when the tool failed.
std::vector<uint8_t> OrvoFixture(const std::string &kind, const std::string &args);
/// The driver's initial state, a zeroed register image and instrument table.
void OrvoTest_Reset(void);
/// Little-endian reads of fixture bytes.
uint32_t OrvoTest_U32(const std::vector<uint8_t> &bytes, size_t at);
