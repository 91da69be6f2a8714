// Music loading: the room pack's music records, the sample bank streamed
// for them, the sequence copied into a sequence buffer and the two music
// slots that remember what is resident.
#include "game/sound/sound_music.h"

#include "game/runtime/loading/asset.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_load.h"
#include "lumo/kernel.h"
#include "lumo/lumo_log.h"
#include "lumo/lumo_os.h"
#include "platform/sdl3_audio.h"

#include <SDL3/SDL.h>
#include <cstring>
#include <vq/bytes_le.h>

// Loads one music through a step machine whose step lives in g_GameState, so a request may span
// several calls of CdRom_SeekToTrack. Step 0 finds the sample bank and settles requests that need
// no reading, step 7 streams the bank, and step 9 copies the sequence and writes the music's key
// and bank into a slot. CdRom_RegisterAudioSlot marks a slot in use, which changes what a repeated
// load reports. Slot fields and flags are shared through g_GameState, with key 0xFF meaning empty.
int16_t g_CdTrackBank = -1;
// Points into the room pack, not at a copy. Step 0 sets it and step 9 reads it, possibly some
// calls later, so the pack must stay in place until the load ends.
const uint8_t *g_CdTrackRecord;

namespace
{

enum : uint32_t {
    kTrackWord = 12,
    kTrackRecord = 12,
    kSlotInUse0 = 0x40,
    kSlotFlags = 0xF0,
    kNoBank = 0xFF,
};

uint8_t &Key(int slot)
{
    return slot ? g_GameState.music_key_2 : g_GameState.music_key_1;
}
int16_t &Value(int slot)
{
    return slot ? g_GameState.music_id_2 : g_GameState.music_id_1;
}
// Both sides are compared as signed bytes, so key -1 matches an empty slot (0xFF).
bool Holds(int slot, int key)
{
    return int8_t(Key(slot)) == int8_t(key);
}

void Forget(int slot)
{
    Key(slot) = kNoBank;
    g_GameState.music_slot_banks[slot] = kNoBank;
    g_GameState.flags &= ~(kSlotInUse0 << slot);
}

// The first music record of the room pack with id `music`, or null.
const uint8_t *FindTrack(int music)
{
    const LoadedPack pack = {g_GameState.work_areas.room_pack, g_RoomPackBytes};
    uint32_t offset = 0;
    const uint32_t count = Asset_PackTable(&pack, kTrackWord, kTrackRecord, &offset);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *r = pack.data + offset + kTrackRecord * i;
        if (vq::ReadU16(r + 10) == uint16_t(music)) return r;
    }
    return nullptr;
}

// Waits until the driver has run every queued command, so that none still
// refers to the sequence about to be replaced; bounded like the queue's own
// wait for room, so that a stopped tick cannot hang the game thread.
void WaitForEmptyQueue(void)
{
    const uint64_t start = Lumo_OsNowUs();
    for (;;) {
        Con_EnterCriticalSection();
        const uint32_t queued = g_OrvoMessageQueueCount;
        Con_ExitCriticalSection();
        if (queued == 0) return;
        if (Lumo_OsNowUs() - start > ORVO_QUEUE_WAIT_US) break;
        if (!Lumo_AudioWaitForTimer()) {
            VSync(1);
            SDL_Delay(1);
        }
    }
    LUMO_LOGW("music: the sound queue did not drain; replacing the sequence anyway");
}

// Copies the record's sequence into buffer `buffer`; false (nothing copied)
// when it leaves the room pack or does not fit the buffer.
bool PlaceSequence(const uint8_t *record, int buffer)
{
    // Length and pack offset are 24-bit numbers; the top byte of each word is not part of them.
    const uint32_t bytes = vq::ReadU32(record) & 0xFFFFFF;
    const uint32_t at = vq::ReadU32(record + 4) & 0xFFFFFF;
    uint8_t *to = g_GameState.music_buffers[buffer];
    if (uint64_t(at) + bytes > g_RoomPackBytes || bytes > WORK_MUSIC_BUFFER || !to) {
        LUMO_LOGW("music %u: sequence of %u bytes at %u does not fit (pack %u, buffer %u bytes)",
                  vq::ReadU16(record + 10), bytes, at, g_RoomPackBytes, WORK_MUSIC_BUFFER);
        return false;
    }
    if (buffer == 0) WaitForEmptyQueue();
    std::memmove(to, g_GameState.work_areas.room_pack + at, bytes);
    return true;
}

} // namespace

// Returns 1 while the bank read is unfinished; the caller must then call again with the same
// arguments, because `music` and `buffer` are taken anew from each call. A return of 0 means done,
// with the result in *slot_out: the slot number, -1 for failure, or -2 when a slot in use already
// holds the music.
int CdRom_SeekToTrack(int music, int load, int buffer, int *slot_out, int flags)
{
    GameState &g = g_GameState;
    uint8_t &state = g.sound_loader_states[SOUND_STEP_MUSIC];
    int ignored = 0;
    int &slot = slot_out ? *slot_out : ignored;
    const int into = buffer ? 1 : 0;
    for (;;) {
        switch (state) {
        case 0: {
            g_CdTrackBank = -1;
            g_CdTrackRecord = FindTrack(music);
            if (g_CdTrackRecord && vq::ReadU16(g_CdTrackRecord + 8) != 0xFFFF) {
                g_CdTrackBank = int16_t(vq::ReadU16(g_CdTrackRecord + 8));
            } else {
                // Without a usable record, the bank remembered by a slot that holds this music
                // still serves, so the music can be found or released after the room pack has
                // changed.
                g_CdTrackRecord = nullptr;
                for (int s = 0; s < 2; ++s) {
                    if (!Holds(s, music)) continue;
                    g_CdTrackBank = g.music_slot_banks[s];
                    break;
                }
            }
            // Slots keep the bank in one byte with 0xFF as none, so bank 255 counts as missing
            // too.
            if (g_CdTrackBank == -1 || g_CdTrackBank == kNoBank) {
                slot = -1;
                return 0;
            }
            // A release request: both slots are checked, and *slot_out stays as the caller set it
            // when neither holds the music.
            if (!load) {
                for (int s = 0; s < 2; ++s) {
                    if (!Holds(s, music)) continue;
                    Forget(s);
                    slot = s;
                }
                return 0;
            }
            for (int s = 0; s < 2; ++s) {
                if (!Holds(s, music)) continue;
                slot = (g.flags & (kSlotInUse0 << s)) ? -2 : s;
                return 0;
            }
            if (!into) Orvo_Cmd_F0();
            state = 7;
            break;
        }
        case 7: {
            const int rc = CdRom_ReadAssetSectors(ASSET_MUSIC_BANK, g_CdTrackBank, 0,
                                                  g.work_areas.scratch, SOUND_LOAD_CHUNK, flags);
            if (rc == 1) {
                // Bit 0 of `flags` makes the call loop here until the read ends; without it the
                // caller gets control back and step 7 resumes on the next call.
                if (!(flags & 1)) return 1;
                break;
            }
            if (rc < 0)
                LUMO_LOGW("music %d: sample bank entry %d did not load; going on without it", music,
                          g_CdTrackBank);
            state = 9;
            break;
        }
        case 9:
            // Reset before the copy, so that a failed placement also leaves the machine ready for
            // a new request.
            state = 0;
            if (g_CdTrackRecord && !PlaceSequence(g_CdTrackRecord, into)) {
                slot = -1;
                return 0;
            }
            slot = into;
            Key(into) = uint8_t(music);
            g.music_slot_banks[into] = uint8_t(g_CdTrackBank);
            return 0;
        default:
            state = 0;
            slot = -1;
            return 0;
        }
    }
}

const uint8_t *Orvo_SequenceBuffer(int buffer)
{
    return g_GameState.music_buffers[buffer ? 1 : 0];
}

int CdRom_RegisterAudioSlot(int slot, int key, int value, int volume)
{
    const int s = slot ? 1 : 0;
    Key(s) = uint8_t(key);
    // Kept as a signed byte: 200 is stored as -56.
    Value(s) = int16_t(int8_t(value));
    g_GameState.audio_slot_volume[s] = uint8_t(volume);
    g_GameState.flags |= kSlotInUse0 << s;
    return 0;
}

int CdRom_GetAudioSlotByKey(int key)
{
    const int s = CdRom_FindAudioSlotIndex(key);
    return s < 0 ? -1 : int8_t(Value(s));
}

int CdRom_FindAudioSlotIndex(int key)
{
    for (int s = 0; s < 2; ++s)
        if (Holds(s, key)) return s;
    return -1;
}

// Empties both slots; clearing 0xF0 drops both in-use bits (0x40 and 0x80) along with 0x10 and
// 0x20.
void Orvo_ResetPositionalState(void)
{
    for (int s = 0; s < 2; ++s) {
        Key(s) = kNoBank;
        Value(s) = -1;
        g_GameState.music_slot_banks[s] = kNoBank;
    }
    g_GameState.flags &= ~kSlotFlags;
    Orvo_Cmd_F0();
}
