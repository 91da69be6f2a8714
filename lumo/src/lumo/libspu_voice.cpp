// SPU library voice attributes written straight to the voice registers.
#include "lumo/libspu.h"

#include "lumo/lumo_spu.h"

// Packs volume and sweep mode into one register word per side and writes both; a mode of 0 or
// below wraps to a large unsigned value, fails the range test and leaves plain volume.
static uint16_t VoiceVolume(int16_t value, int16_t mode)
{
    const uint16_t volume = uint16_t(value) & 0x7FFF;
    const uint32_t sweep = uint32_t(mode) - 1;
    return sweep < 7 ? uint16_t(volume | sweep << 12 | 0x8000) : volume;
}

void SpuSetVoiceVolumeAttr(int32_t voice, int16_t left, int16_t right, int16_t left_mode,
                           int16_t right_mode)
{
    if (voice < 0 || voice >= SPU_VOICE_COUNT) return;
    // Voices are 16 bytes apart: voice 2 uses 0x20 and 0x22.
    Lumo_SpuWrite(uint32_t(voice) * 16 + 0, VoiceVolume(left, left_mode));
    Lumo_SpuWrite(uint32_t(voice) * 16 + 2, VoiceVolume(right, right_mode));
}
