// Linked in place of the drive's read and poll and of the sound chip's
// uploads (--wrap), so that a load's order of reads and uploads can be read
// back without a disc or a running chip.
#include "support/sound_io.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// Stands in for the drive and the sound chip and writes what a load does, in order, into one
// string. Reads note themselves directly; the four upload wrappers go through Upload, which also
// spends the one-shot failure flag. Polling, transfer status and the fit check answer at once and
// leave no trace. Take hands the log over and empties it, but does not disarm a pending failure.
std::string s_log;
bool s_failNext;

void Note(const std::string &event)
{
    if (!s_log.empty()) s_log += ' ';
    s_log += event;
}

int Upload(const std::string &event)
{
    // Noted before the failure check, so a failed upload shows in the log too.
    Note(event);
    if (!s_failNext) return 0;
    s_failNext = false;
    return -1;
}
} // namespace

namespace sndtest
{
std::string Take()
{
    std::string out;
    out.swap(s_log);
    return out;
}
void FailNextUpload()
{
    s_failNext = true;
}
} // namespace sndtest

extern "C" {
// The linker's --wrap matches symbols, so each name is __wrap_ plus the mangled C++ name, and
// extern "C" keeps it from being mangled again.
int __wrap__Z24CdRom_ReadSectorsFromLbajPvj(uint32_t sector, void *buffer, uint32_t count);
int __wrap__Z15CdRom_PollReadyv(void);
int32_t __wrap__Z22Orvo_StepNoteSequencerPKhj(const uint8_t *data, uint32_t bytes);
int __wrap__Z29Spu_UploadSampleBlockBlockingPKhi(const uint8_t *block, int wait);
int __wrap__Z22Spu_UploadStreamBlockBiPKh(int slot, const uint8_t *block);
int32_t __wrap__Z22Spu_UploadStreamBlockAiPKhj(int slot, const uint8_t *data, uint32_t bytes);
int32_t __wrap__Z21Spu_GetTransferStatusv(void);
bool __wrap__Z19Spu_SampleBlockFitsPKhm(const uint8_t *block, size_t size);

int __wrap__Z24CdRom_ReadSectorsFromLbajPvj(uint32_t sector, void *buffer, uint32_t count)
{
    Note("read " + std::to_string(sector) + "+" + std::to_string(count));
    // The fill is the low byte of the sector number: sector 300 gives 2048 bytes of 44.
    for (uint32_t i = 0; i < count; ++i)
        std::memset(static_cast<uint8_t *>(buffer) + size_t(i) * 2048, int(sector + i), 2048);
    return 1;
}
int __wrap__Z15CdRom_PollReadyv(void)
{
    return 0;
}
int32_t __wrap__Z22Orvo_StepNoteSequencerPKhj(const uint8_t *, uint32_t bytes)
{
    return Upload("music " + std::to_string(bytes));
}
int __wrap__Z29Spu_UploadSampleBlockBlockingPKhi(const uint8_t *, int)
{
    return Upload("block");
}
int __wrap__Z22Spu_UploadStreamBlockBiPKh(int slot, const uint8_t *)
{
    return Upload("slotB" + std::to_string(slot));
}
int32_t __wrap__Z22Spu_UploadStreamBlockAiPKhj(int slot, const uint8_t *, uint32_t bytes)
{
    return Upload("slotA" + std::to_string(slot) + " " + std::to_string(bytes));
}
int32_t __wrap__Z21Spu_GetTransferStatusv(void)
{
    return 0;
}
bool __wrap__Z19Spu_SampleBlockFitsPKhm(const uint8_t *, size_t)
{
    return true;
}
}
