// Music blocks as a room pack might hand them over, played through the sound
// driver's tick the way the audio clock drives it (no timer thread, no audio
// device) for a bounded number of ticks. The block sits alone in a sequence
// buffer of its own size, so a track reading outside it is caught. Header
// bytes the driver does not read (10-13) choose commands sent on the way:
// pause and resume, parking the music under a second copy, a stop, a branch
// value and a tempo slide.
#include "game/sound/orvo_banks.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_setup.h"
#include "game/sound/orvo_tick.h"
#include "lumo/lumo_spu.h"
#include "platform/lumo_platform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <vq/bytes_le.h>

namespace
{

enum { kBuffer = ORVO_MUSIC_BLOCK_BYTES, kTicks = 1200 };

bool Start()
{
    setenv("LUMO_HEADLESS", "1", 0);
    Lumo_PlatformBind();
    return true;
}

void Reset()
{
    std::memset(spu_RXX, 0, sizeof spu_RXX);
    g_SpuTransferStatus.store(0);
    for (uint32_t i = 0; i < ORVO_INSTRUMENTS; i++) {
        OrvoInstrument &ins = g_OrvoInstrumentTable[i];
        ins = {};
        ins.start = ins.loop = 0x1010 + 16 * i;
        ins.attack_rate = uint8_t(i & 0x7F);
        ins.sustain_level = 15;
        ins.release_rate = uint8_t(i & 0x1F);
        for (uint32_t s = 0; s < 12; s++)
            ins.pitch[s] = i == 7 ? 0 : 0x1000 + 0x100 * s + i; // 7: a zero pitch to divide by
    }
    Spu_InitVoiceState();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool s_started = Start();
    (void)s_started;
    if (size < 32) return 0;
    Reset();
    // Each block in a buffer of its own: the first plays, the second parks it.
    std::vector<uint8_t> first(kBuffer), second(kBuffer);
    std::memcpy(first.data(), data, std::min<size_t>(size, kBuffer));
    std::memcpy(first.data(), "ORVO", 4);
    if (vq::ReadU16(first.data() + 4) == 0) first[4] = 1; // id 0 is "nothing playing"
    second = first;
    second[4] ^= 0x80; // another id
    const uint8_t commands = first[10], branch = first[11], scale = first[12];
    const int at = 1 + first[13] * 4;
    if (Orvo_Cmd_10(first.data()) <= 0) return 0;
    for (int tick = 0; tick < kTicks; tick++) {
        if (tick == at) {
            if (commands & 0x01) Orvo_Cmd_99_9B_9D(tick & 1 ? 1 : 0);
            if (commands & 0x02) Orvo_Cmd_19_Then_C0(second.data(), 100);
            if (commands & 0x04) Orvo_Cmd_92(branch);
            if (commands & 0x08) Orvo_Cmd_D1(scale & 15, scale);
            if (commands & 0x10) Orvo_Cmd_99_9B_9D(2);
        }
        if (tick == at + 200) {
            if (commands & 0x01) Orvo_Cmd_98_9A_9C(tick & 1 ? 1 : 0);
            if (commands & 0x20) Orvo_Cmd_11(0);
            if (commands & 0x40) Orvo_Cmd_F1();
            if (commands & 0x80) Orvo_Cmd_F0();
        }
        Orvo_Tick();
    }
    Orvo_Cmd_F0();
    Orvo_Tick();
    Orvo_Tick();
    return 0;
}
