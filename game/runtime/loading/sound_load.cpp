// Sound data loading: the stepped reader that streams one archive entry into
// the load buffer and hands each chunk to its upload, the battle sound data
// loader and the battle sound switch.
#include "game/sound/sound_load.h"

#include "game/runtime/loading/archive.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/loading/game_disc.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/orvo_setup.h"
#include "game/sound/sound_fx.h"
#include "game/sound/sound_music.h"
#include "lumo/lumo_log.h"

#include <algorithm>
#include <vq/bytes_le.h>

// Loads sound data in small steps, so that a caller can repeat a call while reads and transfers
// are under way. The battle switch drives the battle data loader, and both pass their archive
// entries down to CdRom_ReadAssetSectors, which reads, uploads and waits chunk by chunk. Each of
// the three keeps its own state byte in GameState and returns 1 while unfinished and 0 when done;
// the reader alone returns -1. Its state byte, the scratch area and the read globals serve one
// stream at a time, so a stream must end before another starts.
uint32_t g_CdReadTotalSectors, g_CdReadRemainingSectors, g_CdReadStartLba, g_CdReadChunkSectors;
uint32_t g_CdRangeIndex;
uint32_t g_CdStreamBankIndex;
uint32_t g_CdFadeStartTime;
// Calls still to wait for the fade, 0 to 8; states 63 and 64 take one off per call.
int32_t g_CdFadeFramesLeft;

namespace
{

enum : uint32_t {
    kTransitionPending = 0x4,
    kSlot0InUse = 0x40,
    kNoBattleStartSounds = GAME_FLAG_SCRIPT_SOUND, // 0x400000
    kSectorBytes = 2048,
    kBankWord = 9,
    kBattleBankFlag = 0x10,
    kBattleStartSoundA = 1105,
    kBattleStartSoundB = 1106,
    kFadeSteps = 60,
};

uint8_t &Step(int loader)
{
    return g_GameState.sound_loader_states[loader];
}

// Back to state 0, so the next call starts the entry from its beginning instead of resuming it.
int Fail(uint8_t &state)
{
    state = 0;
    return -1;
}

// The entry's sectors from the archive directory: a u32 base sector and
// u16 sector offsets, entry n from offset n to offset n + 1.
bool EntryExtent(int entry, uint32_t *start, uint32_t *sectors)
{
    const uint8_t *d = g_SceneSectorDirectory;
    const uint32_t base = vq::ReadU32(d);
    // With base 100 and offsets 40 and 48, the entry starts at archive_lba + 140 and holds 8
    // sectors. Equal offsets give 0 sectors, which the reader ends as a success without an upload.
    const uint32_t first = vq::ReadU16(d + 4 + 2 * entry);
    const uint32_t next = vq::ReadU16(d + 4 + 2 * (entry + 1));
    if (next < first) return false;
    const uint64_t at = uint64_t(g_GameState.archive_lba) + base + first;
    if (at > UINT32_MAX) return false;
    *start = uint32_t(at);
    *sectors = next - first;
    return true;
}

// The upload of one chunk; a negative result fails the load. Whole-block
// uploads read as far as the block's header says, so a block that claims
// more than the chunk holds is refused here.
int Upload(int type, int slot, const uint8_t *buffer, uint32_t bytes)
{
    // Each call sees one chunk from its start, so a sample block or slot B bank must fit whole in
    // one chunk: a second chunk would be taken for a new block. Slot A banks go to the default
    // case.
    switch (type) {
    case ASSET_MUSIC_BANK:
        return Orvo_StepNoteSequencer(buffer, bytes) < 0 ? -1 : 0;
    case ASSET_SAMPLE_BLOCK:
        if (!Spu_SampleBlockFits(buffer, bytes)) return -1;
        return Spu_UploadSampleBlockBlocking(buffer, 0) < 0 ? -1 : 0;
    case ASSET_SLOT_B_BANK:
        if (!Spu_SampleBlockFits(buffer, bytes)) return -1;
        return Spu_UploadStreamBlockB(slot, buffer) != 0 ? -1 : 0;
    default:
        return Spu_UploadStreamBlockA(slot, buffer, bytes) < 0 ? -1 : 0;
    }
}

// A loader that goes on after a failed entry says so once.
int Streamed(int rc, const char *loader, int entry)
{
    if (rc < 0) LUMO_LOGW("%s: archive entry %d did not load; going on without it", loader, entry);
    return rc;
}

// One step of streaming `entry` for a loader that treats failure as done:
// true once it has ended either way.
bool StreamDone(int type, int entry, int slot, const char *loader)
{
    // The reader keeps its position but not the type, slot or buffer, so callers must repeat the
    // same arguments until this returns true.
    const int rc = CdRom_ReadAssetSectors(type, entry, slot, g_GameState.work_areas.scratch,
                                          SOUND_LOAD_CHUNK, 0);
    if (rc == 1) return false;
    Streamed(rc, loader, entry);
    return true;
}

// The room pack's sound-bank list (8-byte records): its count, and record n.
uint32_t BankRecords(const uint8_t **first)
{
    const LoadedPack pack = {g_GameState.work_areas.room_pack, g_RoomPackBytes};
    uint32_t offset = 0;
    const uint32_t count = Asset_PackTable(&pack, kBankWord, 8, &offset);
    if (first) *first = pack.data + offset;
    return count;
}
const uint8_t *BankRecord(uint32_t n)
{
    const uint8_t *first = nullptr;
    BankRecords(&first);
    return first + 8 * n;
}
// Banks loaded with the battle data: flag 0x10 and an entry past the two
// common blocks.
bool BattleBank(const uint8_t *r)
{
    return (r[3] & kBattleBankFlag) && vq::ReadU16(r + 4) > 1;
}

void FadeOut(void)
{
    g_CdFadeStartTime = g_GlobalFrameCounter;
    Orvo_Cmd_C1_WithSlot(0, kFadeSteps, 0);
}

void StartFadeWait(void)
{
    // Frames left of the 60-step fade. If it began at frame 1000, frame 1020 leaves 40, so a
    // 16-step fade replaces it and the wait is 8; at 1055 the 5 left are waited out; from 1060 on
    // the wait is 0.
    const int32_t raw = int32_t(g_CdFadeStartTime - g_GlobalFrameCounter) + kFadeSteps;
    if (raw > 8) Orvo_Cmd_C1_WithSlot(0, 16, 0);
    g_CdFadeFramesLeft = CdRom_FadeFramesLeft(g_CdFadeStartTime, g_GlobalFrameCounter);
}

} // namespace

int32_t CdRom_FadeFramesLeft(uint32_t fade_start, uint32_t now)
{
    // The unsigned difference survives a wrap of the counter: start 0xFFFFFFFE and now 54 give
    // -56, so 4 frames are left.
    const int32_t left = int32_t(fade_start - now) + kFadeSteps;
    return std::clamp(left, 0, 8);
}

// State 0 finds the entry, 7 starts a read, 8 polls it, 9 uploads the chunk and 10 waits for the
// transfer. Flag bit 0 runs all of it in one call. Otherwise 1 is returned at each wait and after
// each chunk, the last included, so the final 0 comes on a later call. Bad arguments also reset
// the state, which drops a stream under way.
int CdRom_ReadAssetSectors(int type, int entry, int slot, void *buffer, int chunk, int flags)
{
    uint8_t &state = Step(SOUND_STEP_STREAM);
    if (type < 0 || type > 3 || entry < 0 || entry >= SOUND_ARCHIVE_ENTRIES || !buffer ||
        chunk <= 0)
        return Fail(state);
    uint8_t *data = static_cast<uint8_t *>(buffer);
    const bool blocking = flags & 1;
    for (;;) {
        switch (state) {
        case 0: {
            uint32_t start = 0, sectors = 0;
            if (!EntryExtent(entry, &start, &sectors)) return Fail(state);
            g_CdReadTotalSectors = g_CdReadRemainingSectors = sectors;
            g_CdReadStartLba = start;
            if (type == ASSET_MUSIC_BANK) Spu_SetStreamModeA();
            if (type == ASSET_SLOT_A_BANK) Spu_SetStreamModeB();
            state = 7;
            break;
        }
        case 7: {
            if (g_CdReadRemainingSectors == 0) {
                state = 0;
                return 0;
            }
            g_CdReadChunkSectors = std::min(uint32_t(chunk), g_CdReadRemainingSectors);
            // A 40-sector entry with chunk 16 is read at start + 0, + 16 and + 32, the last read
            // taking 8 sectors.
            const uint32_t at = g_CdReadStartLba + g_CdReadTotalSectors - g_CdReadRemainingSectors;
            if (CdRom_ReadSectorsFromLba(at, data, g_CdReadChunkSectors) < 0) return Fail(state);
            state = 8;
            if (!blocking) return 1;
            break;
        }
        case 8: {
            const int rc = CdRom_PollReady();
            if (rc < 0) return Fail(state);
            if (rc != 0) {
                if (!blocking) return 1;
                break;
            }
            state = 9;
            break;
        }
        case 9:
            if (Upload(type, slot, data, g_CdReadChunkSectors * kSectorBytes) < 0)
                return Fail(state);
            state = 10;
            break;
        case 10: {
            const int32_t rc = Spu_GetTransferStatus();
            if (rc < 0) return Fail(state);
            if (rc != 0) {
                if (!blocking) return 1;
                break;
            }
            // Counted down only once the transfer is over, because the next read overwrites the
            // same buffer.
            g_CdReadRemainingSectors -= g_CdReadChunkSectors;
            state = 7;
            if (!blocking) return 1;
            break;
        }
        default:
            return Fail(state);
        }
    }
}

// Loads entry 1, then entry battle_sound_bank if that is 2 or more, then the room's battle banks
// one by one, alternating between states 42 and 43. Failed entries are logged and passed over, so
// the result is only 1 or 0.
int CdRom_FindNextDataSector(void)
{
    GameState &g = g_GameState;
    uint8_t &state = Step(SOUND_STEP_BATTLE_DATA);
    for (;;) {
        switch (state) {
        case 0:
            g_CdRangeIndex = 0;
            state = 40;
            break;
        case 40:
            if (!StreamDone(ASSET_SAMPLE_BLOCK, 1, 0, "battle sound data")) return 1;
            if (g.battle_sound_bank >= 2) {
                state = 41;
                return 1;
            }
            state = 42;
            break;
        case 41:
            if (!StreamDone(ASSET_SAMPLE_BLOCK, g.battle_sound_bank, 0, "battle sound data"))
                return 1;
            state = 42;
            break;
        case 42: {
            const uint32_t count = BankRecords(nullptr);
            while (g_CdRangeIndex < count && !BattleBank(BankRecord(g_CdRangeIndex)))
                ++g_CdRangeIndex;
            if (g_CdRangeIndex >= count) {
                state = 0;
                return 0;
            }
            state = 43;
            break;
        }
        case 43: {
            const uint8_t *r = BankRecord(g_CdRangeIndex);
            if (!StreamDone(ASSET_SLOT_A_BANK, vq::ReadU16(r + 4), vq::ReadU16(r + 6),
                            "battle sound data"))
                return 1;
            // Moved on only after the stream has ended, since state 43 looks the record up again
            // on each call.
            ++g_CdRangeIndex;
            state = 42;
            break;
        }
        default:
            state = 0;
            return 0;
        }
    }
}

// Battle start runs 0, 44, 46, 63, 47, 48; the other path runs 0, 45 and 49 in turn, 50, 64, 62,
// 51. The argument is read in state 0 only; after that the state byte carries the path. With no
// transition pending, 47, 62 and 51 are left out.
int CdRom_StepReadState(int battle_start)
{
    GameState &g = g_GameState;
    uint8_t &state = Step(SOUND_STEP_SWITCH);
    for (;;) {
        switch (state) {
        case 0:
            g_CdStreamBankIndex = 0;
            Orvo_Cmd_F1();
            if (battle_start) {
                if (!(g.flags & kNoBattleStartSounds)) {
                    Orvo_SendTableCommand(g.common_sound_pack, kBattleStartSoundA, 0, 128, 127);
                    Orvo_SendTableCommand(g.common_sound_pack, kBattleStartSoundB, 0, 128, 127);
                }
                state = 44;
            } else {
                if (g.flags & kTransitionPending) FadeOut();
                state = 45;
            }
            break;
        case 44:
            // Only the low bytes count, so 255 equals -1. Equal values skip the fade and the music
            // load. Otherwise the pending flag is set and outlives this switch: it tells a later
            // call with battle_start 0 to bring the earlier music back.
            if (int8_t(g.battle_music_id) != int8_t(g.music_key_1)) {
                if (g.flags & kSlot0InUse) FadeOut();
                g.flags |= kTransitionPending;
            }
            state = 46;
            break;
        case 46:
            if (CdRom_FindNextDataSector() != 0) return 1;
            // Worked out after the battle data has loaded, so the frames spent loading count
            // towards the fade.
            if ((g.flags & kTransitionPending) && (g.flags & kSlot0InUse)) StartFadeWait();
            state = 63;
            break;
        case 63:
            if (!(g.flags & kTransitionPending)) {
                state = 48;
                break;
            }
            if (g.flags & kSlot0InUse) {
                if (g_CdFadeFramesLeft > 0) {
                    --g_CdFadeFramesLeft;
                    return 1;
                }
                Orvo_Cmd_40();
                Orvo_Cmd_F0();
            }
            state = 47;
            break;
        case 47:
            if (!StreamDone(ASSET_MUSIC_BANK, g.battle_music_bank, 0, "battle music")) return 1;
            state = 48;
            break;
        case 48:
            Orvo_Cmd_10(g.battle_music_block);
            Orvo_Cmd_C0_WithSlot(0, 127);
            state = 0;
            return 0;
        case 45:
            // Each loader_states word read here is the archive entry of a slot B bank, 0 for none.
            // Index 1 reads the word after LOADER_SOUND_KEY_A.
            if (g_CdStreamBankIndex > 1) {
                state = 50;
            } else if (g.loader_states[LOADER_SOUND_KEY_A + g_CdStreamBankIndex] != 0) {
                state = 49;
            } else {
                //! An empty first slot B bank ends the reload: the second is not looked at.
                ++g_CdStreamBankIndex;
                state = 50;
            }
            break;
        case 49:
            if (!StreamDone(ASSET_SLOT_B_BANK,
                            g.loader_states[LOADER_SOUND_KEY_A + g_CdStreamBankIndex],
                            int(g_CdStreamBankIndex), "slot B reload"))
                return 1;
            ++g_CdStreamBankIndex;
            state = 45;
            break;
        case 50:
            if (g.scene_sound_key != -1 &&
                !StreamDone(ASSET_SAMPLE_BLOCK, g.scene_sound_key, 0, "battle sample block"))
                return 1;
            if (g.flags & kTransitionPending) StartFadeWait();
            state = 64;
            break;
        case 64:
            if (!(g.flags & kTransitionPending)) {
                state = 0;
                return 0;
            }
            if (g_CdFadeFramesLeft > 0) {
                --g_CdFadeFramesLeft;
                return 1;
            }
            Orvo_Cmd_F0();
            // The pending flag stays set through the music reload; state 51 clears it and sets
            // kSlot0InUse again once Orvo_Cmd_10 gives a handle.
            if (g.flags & kSlot0InUse) {
                g.flags &= ~kSlot0InUse;
                state = 62;
                break;
            }
            g.flags &= ~kTransitionPending;
            state = 0;
            return 0;
        case 62:
            if (!StreamDone(ASSET_MUSIC_BANK, g.music_slot_banks[0], 0, "music reload")) return 1;
            state = 51;
            break;
        case 51: {
            int slot = -1;
            CdRom_SeekToTrack(int8_t(g.music_key_1), 1, 0, &slot, 1);
            const int handle = Orvo_Cmd_10(Orvo_SequenceBuffer(0));
            // Without a handle the bank is streamed again, starting on the next call, before
            // another try.
            if (handle == -1) {
                state = 62;
                return 1;
            }
            Orvo_Cmd_C1_WithSlot(uint32_t(handle), kFadeSteps, g.audio_slot_volume[0]);
            if (handle != 0) g.music_id_1 = int16_t(handle);
            g.flags = (g.flags & ~kTransitionPending) | kSlot0InUse;
            state = 0;
            return 0;
        }
        default:
            state = 0;
            return 0;
        }
    }
}
