// Script opcodes of in-game movies: starting one and waiting for it.
#include "game/runtime/game_areas.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scripts/script_game_ops.h"
#include "game/runtime/scripts/script_interp.h"
#include "game/runtime/scripts/script_ops.h"
#include "lumo/kernel.h"
#include "lumo/libcd.h"
#include "lumo/libgpu.h"
#include "lumo/mdec.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{

enum { kMovies = 47, kMoviePlays = 2 };
// The music and movie words of the game state, from the first music key to
// the scene sound key: what a failed start puts back.
constexpr size_t kWordsAt = offsetof(GameState, music_key_1);
constexpr size_t kWordsBytes = offsetof(GameState, audio_slot_volume) - kWordsAt;
static_assert(kWordsBytes == 16);

bool MoviePlays(void)
{
    return g_GameState.video_state >= kMoviePlays;
}

// In-game movies decode into the travel-map area: the travel map is a scene
// of its own, so the area is free while a field scene plays a movie.
void *MovieBuffer(void)
{
    return g_GameState.work_areas.travel_map;
}

} // namespace

int32_t Script_LoadSceneData(uint32_t **op, int)
{
    const int movie = int16_t(*op[0] & 0xFFFF);
    void *buffer = MovieBuffer();
    if (movie < 0 || movie >= kMovies || !g_CdImage || !buffer ||
        (reinterpret_cast<uintptr_t>(buffer) & 15)) {
        std::fprintf(stderr, "Script_LoadSceneData: movie %d cannot be played\n", movie);
        return -1;
    }
    if (MoviePlays()) {
        std::fprintf(stderr, "Script_LoadSceneData: movie %d asked for while one plays\n", movie);
        return -2;
    }
    GameState &g = g_GameState;
    const uint32_t flags = g.flags;
    uint8_t words[kWordsBytes];
    std::memcpy(words, reinterpret_cast<const uint8_t *>(&g) + kWordsAt, kWordsBytes);
    const uint8_t cd_volume = g_ScriptCdVolume;
    g.flags |= GAME_FLAG_DIALOGUE_HOLD | GAME_FLAG_MOVIE_MODE;
    DrawSync(0);
    VSync(0);
    SetDispMask(0);
    ResetGraph(1);
    g.video_state = 0;
    g.movie_frame = -1;
    g_MovieMusicSlots = 0;
    void *regions[1] = {buffer};
    if (g_GameAreas.MenuCardFirst_InitVideoBuffers(1, regions) &&
        g_GameAreas.MenuCardFirst_OpenVideo(movie)) {
        g_GameAreas.MenuCardFirst_RequestVideoDepthFlip(1);
        return 1;
    }
    DecDCToutCallback(nullptr);
    g_GameAreas.MenuCardFirst_ResetDisplayState();
    g.flags = flags;
    std::memcpy(reinterpret_cast<uint8_t *>(&g) + kWordsAt, words, kWordsBytes);
    const CdAudioVolume mix = {cd_volume, 0, cd_volume, 0};
    CdMix(&mix);
    std::fprintf(stderr, "Script_LoadSceneData: movie %d did not start\n", movie);
    return -3;
}

int32_t Script_WaitFrameOrDraw(uint32_t **op, int count)
{
    if (!MoviePlays() || int32_t(g_GameState.movie_frame) == int32_t(*op[0])) return 1;
    return Script_Retry(count);
}

int32_t Entity_YieldOnDrawBusy(uint32_t **, int count)
{
    return MoviePlays() ? Script_Retry(count) : 1;
}
