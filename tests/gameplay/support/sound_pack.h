// A common sound pack of a few effect entries, and a count of the entries
// queued to the sound driver, for tests that check which sound played.
#pragma once

#include <stdint.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/runtime/game_state.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"

namespace battletest
{

inline void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

/// A common sound pack holding one effect entry per id: the directory at 16,
/// list word 11 holding 12-byte records {length, offset, -, id}.
inline std::vector<uint8_t> SoundPack(std::initializer_list<int> ids)
{
    std::vector<uint8_t> b(WORK_MUSIC_BUFFER, 0);
    Put32(b, 4, 16);
    const size_t list = 128;
    Put32(b, 16 + 4 * 11, uint32_t(ids.size()) << 22 | uint32_t(list));
    size_t i = 0;
    for (int id : ids) {
        const size_t rec = list + 12 * i, at = 256 + 32 * i;
        Put32(b, rec, 16);
        Put32(b, rec + 4, uint32_t(at));
        b[rec + 10] = uint8_t(id);
        b[rec + 11] = uint8_t(id >> 8);
        const uint8_t effect[16] = {'O', 'R', 'V', 'O', 12, 0, 12, 0, uint8_t(i + 1)};
        std::memcpy(b.data() + at, effect, sizeof effect);
        ++i;
    }
    return b;
}

/// How many times entry `id` of `pack` was queued to the sound driver.
inline int Played(const std::vector<uint8_t> &pack, int id)
{
    const uint8_t *entry = Asset_FindTable2CByU16Key(pack.data(), id);
    int n = 0;
    for (uint32_t i = 0; i < g_OrvoMessageQueueCount; ++i)
        if ((g_OrvoMessageQueue[i].command_id & 0xFF) == 0x24 &&
            g_OrvoMessageQueue[i].p0 == uint64_t(uintptr_t(entry + 4)))
            ++n;
    return n;
}

/// A common sound pack of `ids` installed while it lives; Played counts the
/// queued entries.
class SoundPackScope
{
  public:
    explicit SoundPackScope(std::initializer_list<int> ids)
        : pack_(SoundPack(ids)), saved_(g_GameState.common_sound_pack)
    {
        g_GameState.common_sound_pack = pack_.data();
        g_OrvoMessageQueueCount = 0;
    }
    ~SoundPackScope()
    {
        g_GameState.common_sound_pack = saved_;
        g_OrvoMessageQueueCount = 0;
    }
    SoundPackScope(const SoundPackScope &) = delete;
    SoundPackScope &operator=(const SoundPackScope &) = delete;
    int Played(int id) const { return battletest::Played(pack_, id); }

  private:
    std::vector<uint8_t> pack_;
    uint8_t *saved_;
};

} // namespace battletest
