// A room pack as a hostile archive entry might hand it over, through the
// sound loaders that read it: every sound entry of list 11 looked up and
// played, every music record of list 12 loaded and released, and the battle
// sound data walking list 9. No disc is bound, so every bank read fails and
// the loaders go on as after a failed entry.
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "game/sound/sound_load.h"
#include "game/sound/sound_music.h"
#include "platform/lumo_platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

bool Start()
{
    setenv("LUMO_HEADLESS", "1", 0);
    // Hostile packs make every loader log its refusals: millions of lines
    // that would only slow the run.
    if (FILE *quiet = std::fopen("/dev/null", "w")) stderr = quiet;
    Lumo_PlatformBind();
    Boot_SetWorkAreas();
    return true;
}

uint16_t U16(const std::vector<uint8_t> &b, size_t at)
{
    return at + 2 <= b.size() ? uint16_t(b[at] | b[at + 1] << 8) : 0;
}

// The ids named by the first records of a list word, whatever the word says.
std::vector<int> Ids(const std::vector<uint8_t> &b, int word, size_t record, size_t id_at)
{
    std::vector<int> ids;
    if (b.size() < 8) return ids;
    const uint32_t dir = uint32_t(b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24);
    const size_t at = size_t(dir) + 4 * size_t(word);
    if (dir > b.size() || at + 4 > b.size()) return ids;
    const uint32_t w =
        uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
    const size_t first = w & 0x3FFFFF;
    for (size_t i = 0; i < (w >> 22) && i < 16; ++i)
        ids.push_back(U16(b, first + record * i + id_at));
    return ids;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool s_started = Start();
    (void)s_started;
    GameState &g = g_GameState;
    // Exactly the input's bytes, so a read past the pack is caught.
    std::vector<uint8_t> pack(data, data + size);
    g.work_areas.room_pack = pack.data();
    g_RoomPackBytes = uint32_t(size);
    g.music_buffers[0] = g.work_areas.music_area;
    g.music_buffers[1] = g.work_areas.music_area + WORK_MUSIC_BUFFER;
    std::memset(g.sound_loader_states, 0, sizeof g.sound_loader_states);
    g.music_key_1 = g.music_key_2 = 0xFF;
    g.music_slot_banks[0] = g.music_slot_banks[1] = 0xFF;
    g.flags = 0;
    g.battle_sound_bank = size ? data[0] : 0;

    for (int id : Ids(pack, 11, 12, 10)) {
        Orvo_ResetMessageQueue();
        Orvo_SendTableCommand(pack.data(), id, 0, 128, 127);
    }
    for (int id : Ids(pack, 12, 12, 10)) {
        int slot = 0;
        // Buffer 1: the loader does not wait for the (stopped) sound tick.
        CdRom_SeekToTrack(id, 1, 1, &slot, 1);
        CdRom_SeekToTrack(id, 0, 0, &slot, 1);
    }
    for (int calls = 0; calls < 64 && CdRom_FindNextDataSector() == 1; ++calls) {
    }
    Orvo_ResetMessageQueue();
    Asset_ForgetSoundCopies();
    g.work_areas.room_pack = nullptr;
    g_RoomPackBytes = 0;
    return 0;
}
