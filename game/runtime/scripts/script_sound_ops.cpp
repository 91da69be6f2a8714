// Script opcode 234: the field scripts' sound commands. Most sub-commands
// convert their operands and queue one driver command; the music loads are
// multi-frame and retry.
#include "game/runtime/actors/actors.h"
#include "game/runtime/loading/asset.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "game/runtime/scripts/script_game_ops.h"
#include "game/runtime/scripts/script_interp.h"
#include "game/runtime/scripts/script_ops.h"
#include "game/sound/anim_sound_triggers.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_music.h"
#include "lumo/libcd.h"

#include <cstdio>
#include <vq/bytes_le.h>

// Carries out the script's sound commands, with op[0] choosing the sub-command.
// Orvo_ProcessCommand first looks in a table of simple driver calls and then in a switch for the
// rest; results go back through op[5]. Music is tracked in two slots of g_GameState: starting a
// track registers its key, handle and volume, and stopping it or changing its volume finds the
// slot by key. Music loads are polled, so their handlers run again from the top until the load
// stops reporting 1. The volume kept here is the last one set by sub-command 409, which the movie
// opcode reads to restore the mix.
uint8_t g_ScriptCdVolume = 127;

namespace
{

enum : uint32_t {
    // Shifted left by the slot number, so slot 0 uses 0x40 and slot 1 uses 0x80.
    kMusicSlotInUse0 = 0x40,
    // Covers the bits of both slots and the two below them; sub-command 217 clears the whole
    // group.
    kMusicSlotFlags = 0xF0,
    kMoviePlaying = GAME_FLAG_DIALOGUE_HOLD, // set while an in-game movie plays
};

using Ops = uint32_t **;
uint32_t U(Ops op, int i)
{
    return *op[i];
}
int32_t S(Ops op, int i)
{
    return int32_t(*op[i]);
}
// Durations go to the driver doubled.
uint32_t D(Ops op, int i)
{
    return *op[i] * 2;
}

// The music slot registry in the game state: key, handle and volume.
uint8_t &Key(int slot)
{
    // Returns a reference, so callers can assign through it. Any slot other than 0 means the
    // second one.
    return slot ? g_GameState.music_key_2 : g_GameState.music_key_1;
}
int16_t &Handle(int slot)
{
    return slot ? g_GameState.music_id_2 : g_GameState.music_id_1;
}
// Compares the low byte only, as that is what Register stores: music 0x105 finds key 5. The value
// 255 marks an empty slot and is therefore never found.
int SlotOf(uint32_t music)
{
    for (int s = 0; s < 2; ++s)
        if (Key(s) == (music & 0xFF) && Key(s) != 255) return s;
    return -1;
}
// The slot must be 0 or 1, since it indexes the volume array and picks the flag bit. Key and
// volume keep 8 bits, the handle 16.
void Register(int slot, uint32_t music, int handle, uint32_t volume)
{
    Key(slot) = uint8_t(music);
    Handle(slot) = int16_t(handle);
    g_GameState.audio_slot_volume[slot] = uint8_t(volume);
    g_GameState.flags |= kMusicSlotInUse0 << slot;
}

// Sub-commands with one shape share a row: the driver call and how its
// operands are read (o2 onwards; "d" operands are durations).
enum Shape { V, DV, DAB, EM, EMV, EMDV, TYPE, NONE };
struct Plain {
    int sub;
    // Decides which of the pointers below is called, so a row must fill the one its shape uses;
    // the others stay null.
    Shape shape;
    int (*v)(uint32_t);
    // Also used by EM, which passes its first operand as it is instead of doubling it.
    int (*dv)(uint32_t, uint32_t);
    // Also used by EMV, again without doubling.
    int (*dab)(uint32_t, uint32_t, uint32_t);
    int (*emdv)(uint32_t, uint32_t, uint32_t, uint32_t);
    int (*type)(int);
    int (*none)(void);
};
// Row 209 has shape DV, so operands 30 and 100 end up as Orvo_Cmd_D1(60, 100).
constexpr Plain kPlain[] = {
    {100, TYPE, nullptr, nullptr, nullptr, nullptr, Orvo_Cmd_99_9B_9D, nullptr},
    {101, TYPE, nullptr, nullptr, nullptr, nullptr, Orvo_Cmd_98_9A_9C, nullptr},
    {204, V, Orvo_Cmd_90, nullptr, nullptr, nullptr, nullptr, nullptr},
    {208, V, Orvo_Cmd_D0, nullptr, nullptr, nullptr, nullptr, nullptr},
    {209, DV, nullptr, Orvo_Cmd_D1, nullptr, nullptr, nullptr, nullptr},
    {210, DAB, nullptr, nullptr, Orvo_Cmd_D2, nullptr, nullptr, nullptr},
    {211, V, Orvo_Cmd_D4, nullptr, nullptr, nullptr, nullptr, nullptr},
    {212, DV, nullptr, Orvo_Cmd_D5, nullptr, nullptr, nullptr, nullptr},
    {213, DAB, nullptr, nullptr, Orvo_Cmd_D6, nullptr, nullptr, nullptr},
    {214, V, Orvo_Cmd_D8, nullptr, nullptr, nullptr, nullptr, nullptr},
    {215, DV, nullptr, Orvo_Cmd_D9, nullptr, nullptr, nullptr, nullptr},
    {216, DAB, nullptr, nullptr, Orvo_Cmd_DA, nullptr, nullptr, nullptr},
    {301, EM, nullptr, Orvo_Cmd_21, nullptr, nullptr, nullptr, nullptr},
    {302, EMV, nullptr, nullptr, Orvo_Cmd_A0, nullptr, nullptr, nullptr},
    {303, EMDV, nullptr, nullptr, nullptr, Orvo_Cmd_A1, nullptr, nullptr},
    {304, V, Orvo_Cmd_A8, nullptr, nullptr, nullptr, nullptr, nullptr},
    {305, DV, nullptr, Orvo_Cmd_A9, nullptr, nullptr, nullptr, nullptr},
    {306, EMV, nullptr, nullptr, Orvo_Cmd_A2, nullptr, nullptr, nullptr},
    {307, EMDV, nullptr, nullptr, nullptr, Orvo_Cmd_A3, nullptr, nullptr},
    {308, V, Orvo_Cmd_AA, nullptr, nullptr, nullptr, nullptr, nullptr},
    {309, DV, nullptr, Orvo_Cmd_AB, nullptr, nullptr, nullptr, nullptr},
    {310, EMV, nullptr, nullptr, Orvo_Cmd_A4, nullptr, nullptr, nullptr},
    {311, EMDV, nullptr, nullptr, nullptr, Orvo_Cmd_A5, nullptr, nullptr},
    {312, V, Orvo_Cmd_AC, nullptr, nullptr, nullptr, nullptr, nullptr},
    {313, DV, nullptr, Orvo_Cmd_AD, nullptr, nullptr, nullptr, nullptr},
    {314, NONE, nullptr, nullptr, nullptr, nullptr, nullptr, Orvo_Cmd_F1},
    {410, V, Orvo_Cmd_92, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Returns false when no row matches, which sends the caller on to its switch. What the driver
// calls return is dropped.
bool RunPlain(Ops op)
{
    const int sub = S(op, 0);
    for (const Plain &p : kPlain) {
        if (p.sub != sub) continue;
        switch (p.shape) {
        case V:
            p.v(U(op, 1));
            break;
        case DV:
            p.dv(D(op, 1), U(op, 2));
            break;
        case DAB:
            p.dab(D(op, 1), U(op, 2), U(op, 3));
            break;
        case EM:
            p.dv(U(op, 1), U(op, 2));
            break;
        case EMV:
            p.dab(U(op, 1), U(op, 2), U(op, 3));
            break;
        case EMDV:
            // Only the third operand is a duration here: 1, 2, 30, 100 are passed on as 1, 2, 60,
            // 100.
            p.emdv(U(op, 1), U(op, 2), D(op, 3), U(op, 4));
            break;
        case TYPE:
            p.type(S(op, 1));
            break;
        case NONE:
            p.none();
            break;
        }
        return true;
    }
    return false;
}

// Start music into sequence buffer `buffer` (200, 408: 0; 203: 1).
int32_t StartMusic(Ops op, int count, int buffer, bool over)
{
    // Sub-command 203 brings its own volume, which moves the keep operand from op[2] to op[3]; the
    // others start at 127.
    const uint32_t music = U(op, 1), volume = over ? U(op, 2) : 127;
    const uint32_t keep = over ? U(op, 3) : U(op, 2);
    int slot = -1;
    // While this returns 1 the opcode retries, so the driver commands below are sent once, after
    // the load has ended.
    if (CdRom_SeekToTrack(int(music), 1, buffer, &slot, keep == 0) == 1) return Script_Retry(count);
    // Without a valid slot nothing is started or registered, and op[5] keeps its old value.
    if (slot != 0 && slot != 1) return 1;
    int handle;
    if (over) {
        handle = Orvo_Cmd_19_Then_C0(Orvo_SequenceBuffer(slot), volume);
    } else {
        handle = Orvo_Cmd_10(Orvo_SequenceBuffer(slot));
        Orvo_Cmd_C0_WithSlot(0, 127);
    }
    *op[5] = uint32_t(handle);
    Register(slot, music, handle, volume);
    // Remembers as a bit mask which slots got music during a movie: slot 1 sets bit 2.
    // Script_LoadSceneData zeroes the mask before it starts a movie.
    if (g_GameState.flags & kMoviePlaying) g_MovieMusicSlots |= uint8_t(1u << slot);
    return 1;
}

// Sub-command 400: the first track record of the room pack (directory word
// 12) flagged 0x10 with id `music` becomes the room's track; none changes
// nothing, and a record pointing past the pack is passed over.
void SelectRoomTrack(uint32_t music)
{
    enum { kTrackWord = 12, kTrackFlag = 0x10 };
    const LoadedPack pack = {g_GameState.work_areas.room_pack, g_RoomPackBytes};
    uint32_t offset = 0;
    // Yields the number of records and, through offset, where the table begins inside the pack.
    const uint32_t count = Asset_PackTable(&pack, kTrackWord, sizeof(PackDirectoryEntry), &offset);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *record = pack.data + offset + i * sizeof(PackDirectoryEntry);
        if (!(record[3] & kTrackFlag) || vq::ReadU16(record + 10) != uint16_t(music)) continue;
        // The low 24 bits are the track's offset from the start of the pack; the top byte is
        // masked off.
        const uint32_t at = vq::ReadU32(record + 4) & 0xFFFFFF;
        // Moves on instead of giving up, so a later record with the same id can still be chosen.
        if (at >= pack.size) continue;
        g_GameState.room_track_id = uint16_t(music);
        g_GameState.room_track_index = record[8];
        // Points into the room pack without copying, so it depends on the pack staying loaded.
        g_GameState.room_track_data = pack.data + at;
        return;
    }
}

// The slot is looked up again on each retry, and the opcode simply continues once the music is no
// longer registered. The stop command goes to the driver before the track is released.
int32_t StopMusic(Ops op, int count)
{
    const int s = SlotOf(U(op, 1));
    if (s < 0) return 1;
    Orvo_Cmd_11(Handle(s));
    int slot = -1;
    if (CdRom_SeekToTrack(int(U(op, 1)), 0, 0, &slot, 1) == 1) return Script_Retry(count);
    return 1;
}

// Loads without starting or registering the music. The script gets the slot number in op[5], or -1
// if the call left slot untouched.
int32_t LoadMusic(Ops op, int count, int buffer)
{
    int slot = -1;
    if (CdRom_SeekToTrack(int(U(op, 1)), 1, buffer, &slot, U(op, 2) == 0) == 1)
        return Script_Retry(count);
    *op[5] = uint32_t(slot);
    return 1;
}

// Volume of registered music (205, 206, 207); unregistered music: nothing.
int32_t MusicVolume(Ops op, int sub)
{
    const int s = SlotOf(U(op, 1));
    if (s < 0) return 1;
    const uint32_t handle = uint32_t(Handle(s));
    uint32_t volume;
    if (sub == 205) {
        volume = U(op, 2);
        Orvo_Cmd_C0_WithSlot(handle, volume);
    } else if (sub == 206) {
        volume = U(op, 3);
        // The duration is doubled for the driver, and the new volume sits one operand later than
        // in 205; in 207 it is one later still.
        Orvo_Cmd_C1_WithSlot(handle, D(op, 2), volume);
    } else {
        volume = U(op, 4);
        Orvo_Cmd_C2_WithSlot(handle, D(op, 2), U(op, 3), volume);
    }
    // Records the target volume at once, even when the driver takes a duration to reach it.
    g_GameState.audio_slot_volume[s] = uint8_t(volume);
    return 1;
}

void PlayAt(Ops op, const FieldActor *at)
{
    // Entity_FindOther may have found no actor; op[5] then keeps its old value.
    if (!at) return;
    *op[5] = uint32_t(Asset_Find08w(S(op, 1), 0, at->position.vx >> 16, at->position.vy >> 16,
                                    at->position.vz >> 16));
}

void AddTrigger(Ops op, bool two)
{
    const FieldActor *self = g_CurrentEntity;
    AnimSoundTrigger t = {};
    t.type = self->type;
    t.sub = self->sub;
    t.action = uint8_t(U(op, 1));
    t.frame = uint8_t(U(op, 2));
    t.sound[0] = uint16_t(U(op, 3));
    // With a single sound both entries get the same id, so either one gives that sound.
    t.sound[1] = uint16_t(two ? U(op, 4) : U(op, 3));
    Orvo_AddAnimSoundTrigger(&t);
}

} // namespace

int32_t Orvo_ProcessCommand(uint32_t **op, int count)
{
    // Operands up to op[5] are read or written below, so a shorter list is refused before the
    // first access.
    if (count < 6) {
        std::fprintf(stderr, "Orvo_ProcessCommand: %d operands, 6 needed\n", count);
        return -1;
    }
    // The table is tried first, so a number added both there and in the switch would never reach
    // the switch.
    if (RunPlain(op)) return 1;
    GameState &g = g_GameState;
    const int sub = S(op, 0);
    switch (sub) {
    case 200:
    case 408:
        return StartMusic(op, count, 0, false);
    case 203:
        return StartMusic(op, count, 1, true);
    case 201:
        return StopMusic(op, count);
    case 205:
    case 206:
    case 207:
        return MusicVolume(op, sub);
    case 217:
        // Empties both slots with the 255 marker so that later stop and volume commands find
        // nothing, then clears the flag bits and tells the driver.
        for (int s = 0; s < 2; ++s) {
            Key(s) = 255;
            Handle(s) = 255;
        }
        g.flags &= ~kMusicSlotFlags;
        Orvo_Cmd_F0();
        return 1;
    case 300:
        *op[5] = uint32_t(
            Orvo_SendTableCommand(g.work_areas.room_pack, S(op, 1), U(op, 2), U(op, 3), U(op, 4)));
        return 1;
    case 350:
        // The distances are cut to 16 bits and the volumes to 8.
        g.pan_near = int16_t(U(op, 1));
        g.pan_min_volume = uint8_t(U(op, 2));
        g.pan_far = int16_t(U(op, 3));
        g.pan_max_volume = uint8_t(U(op, 4));
        return 1;
    case 351:
        PlayAt(op, g_CurrentEntity);
        return 1;
    case 352:
        PlayAt(op, Entity_FindOther(S(op, 2), S(op, 3)));
        return 1;
    // The position comes from the operands in 16.16, and the shifts reduce it to whole units:
    // 0x50000 becomes 5.
    case 353:
        *op[5] =
            uint32_t(Asset_Find08w(S(op, 1), 0, S(op, 2) >> 16, S(op, 3) >> 16, S(op, 4) >> 16));
        return 1;
    case 400:
        SelectRoomTrack(U(op, 1));
        return 1;
    case 401:
        return LoadMusic(op, count, 0);
    case 402:
        return LoadMusic(op, count, 1);
    case 405:
        // Just raises a flag; nothing is sent to the driver in this call.
        g_DeferredOrvoSoundSet = 1;
        return 1;
    case 406:
        AddTrigger(op, false);
        return 1;
    case 407:
        AddTrigger(op, true);
        return 1;
    case 409: {
        g_ScriptCdVolume = uint8_t(U(op, 1));
        // Sends left to left and right to right at the same level, with both crossed paths at 0.
        const CdAudioVolume mix = {g_ScriptCdVolume, 0, g_ScriptCdVolume, 0};
        CdMix(&mix);
        return 1;
    }
    // An unknown sub-command is ignored and the script carries on.
    default:
        return 1;
    }
}
