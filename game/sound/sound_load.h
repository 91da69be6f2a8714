// Sound data loading: archive entries streamed in chunks into the load
// buffer and uploaded to the sound chip, the battle sound data and the sound
// switch at a battle's start and end. Game thread, one step per call.
#pragma once

#include <cstdint>

/// What an archive entry holds, and so which upload each chunk goes to.
enum AssetLoadType {
    ASSET_MUSIC_BANK = 0,   // music sample bank, piece by piece
    ASSET_SAMPLE_BLOCK = 1, // sample block, whole per chunk
    ASSET_SLOT_B_BANK = 2,  // sample bank for slot B `slot`, whole per chunk
    ASSET_SLOT_A_BANK = 3,  // sample bank for slot A `slot`, piece by piece
};

enum { SOUND_ARCHIVE_ENTRIES = 250, SOUND_LOAD_CHUNK = 33 };

/// Game-state loader step bytes (g_GameState.sound_loader_states).
enum { SOUND_STEP_STREAM, SOUND_STEP_MUSIC, SOUND_STEP_SWITCH, SOUND_STEP_BATTLE_DATA };

/// The entry being streamed: its sectors, those still to read, its first
/// absolute sector and the sectors of the chunk in flight. Game thread.
extern uint32_t g_CdReadTotalSectors, g_CdReadRemainingSectors, g_CdReadStartLba,
    g_CdReadChunkSectors;
/// Position in the room's sound-bank list of the battle data loader.
extern uint32_t g_CdRangeIndex;
/// The slot B bank (0 or 1) being reloaded after a battle.
extern uint32_t g_CdStreamBankIndex;
/// Music fade timing in g_GlobalFrameCounter frames.
extern uint32_t g_CdFadeStartTime;
extern int32_t g_CdFadeFramesLeft;

/// Loads archive entry `entry` (0-249) of asset type `type` (0-3) into
/// `buffer` in chunks of `chunk` sectors and uploads each chunk; one step, or
/// the whole load when bit 0 of `flags` is set. 1 busy, 0 loaded, -1 bad
/// arguments, a broken directory entry, a failed read or a refused upload.
int CdRom_ReadAssetSectors(int type, int entry, int slot, void *buffer, int chunk, int flags);
/// One step of loading the battle sound data: 1 busy, 0 done.
int CdRom_FindNextDataSector(void);
/// One step of the battle sound switch (`battle_start` 1 at a battle's start,
/// 0 after it): 1 busy, 0 done.
int CdRom_StepReadState(int battle_start);
/// Frames of a music fade still to wait: started `fade_start`, now `now`,
/// cut to 8 (with a quicker fade) above 8 and to 0 below 0.
int32_t CdRom_FadeFramesLeft(uint32_t fade_start, uint32_t now);
