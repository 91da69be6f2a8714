// Random battles: "No random battles" sets the game's own no-encounter flag
// (bit 31 of script variable 10, so the switch travels with the save), and
// "Battle frequency" narrows the range of the field scripts' encounter rolls.
#include "game/runtime/loading/archive.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "mods/builtin/qol/qol.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/panel/vq_menu.h"

#include <vq/bytes_le.h>

// Two settings act on random battles in different ways. The switch writes a flag bit in the script
// variables, and s_force makes the tick set it again until a load, a new game or a switch to off.
// The frequency changes no stored data: a hook on the script random command recognises an
// encounter roll by the instructions around it and lowers the roll's upper bound, unless the flag
// is set.
int g_vq_battle_frequency;
static int s_force; // the player switched the flag on since the last load or new game

enum : uint32_t { kNoEncounters = 0x80000000u, kFlagVariable = 10 };
enum { kRooms = 450 };

static const char *const s_skip_names[] = {"Off", "On"};
static const char *const s_names[] = {"Normal", "More (2x)", "Lots (4x)", "Every check"};

static int flag_set(void)
{
    return (g_ScriptVariableBank[kFlagVariable] & kNoEncounters) != 0;
}

static void set_flag(int on)
{
    if (on)
        g_ScriptVariableBank[kFlagVariable] |= kNoEncounters;
    else
        g_ScriptVariableBank[kFlagVariable] &= ~kNoEncounters;
}

int vq_get_skip(void)
{
    // Reads the flag itself rather than s_force, so a switch that came with the loaded save shows
    // as on.
    return vq_game_loaded() && flag_set() ? 1 : 0;
}

int vq_set_skip(int on)
{
    if (!vq_game_loaded()) return 0;
    set_flag(on != 0);
    // Set only after the loaded-game test, so a refused call leaves nothing for the tick to
    // enforce.
    s_force = on != 0;
    return 1;
}

static void set_skip(int on)
{
    vq_set_skip(on);
}

void vq_encounters_tick(void)
{
    if (!vq_game_loaded())
        s_force = 0;
    else if (s_force)
        set_flag(1);
}

static int vq_encounters_reset(void *, void *)
{
    // Without this, a switch made in the previous game would be forced into the one just loaded or
    // started.
    s_force = 0;
    return 0;
}

static uint32_t word(const uint8_t *p, int i)
{
    return vq::ReadU32(p + 4 * i);
}

int vq_encounter_roll(const uint8_t *p, uint32_t avail)
{
    // 52 bytes are the least that hold the 20-byte roll, the 24-byte test and the 8 bytes at the
    // start of the jump.
    if (p == nullptr || avail <= 51) return 0;
    const uint32_t random = word(p, 0);
    // Random with three operands, operands 2 and 3 immediate, the low bound 0.
    if ((random & 0x03F1FFFFu) != 0x601Au || word(p, 3) != 0) return 0;
    // The test of the roll: eval with four operands comparing variable 10
    // against the roll's target.
    const uint32_t eval = word(p, 5);
    // An instruction has two header words, then its operands: the test starts at word 5, so word 7
    // is its first operand and word 9 its third. Bits 23 to 25 hold the third operand's mode,
    // which must equal that of the roll's target.
    if ((eval & 0x1FFFFu) != 0x8009u || word(p, 7) != 10 || word(p, 9) != word(p, 2) ||
        ((eval >> 23) & 7) != ((random >> 17) & 7))
        return 0;
    if ((word(p, 11) & 0x1FFFu) != 5) return 0; // the jump
    uint32_t at = 44;
    for (int n = 0; n < 16; n++) {
        if (avail - at < 8) return 0;
        const uint32_t first = word(p + at, 0);
        // Bits 13 to 16 count the operands: 0x601A has 3, giving 3 * 4 + 8 = 20 bytes, and 0x2055
        // has 1, giving 12.
        const uint32_t size = ((first >> 13) & 15) * 4 + 8;
        // Keeps at within avail, so the unsigned subtraction at the top of the loop can't wrap.
        if (avail - at < size) return 0;
        if ((first & 0x1FFFFu) == 0x2055u) return 1; // a battle start
        at += size;
    }
    return 0;
}

// The current map number 1..450, or 0.
static int map_number(void)
{
    char name[8];
    Text_EncodeBase32(name, g_SceneDispatchCur);
    for (int i = 2; i <= 4; i++)
        if (name[i] < '0' || name[i] > '9') return 0;
    const int n = Text_ParseMapNumber(name);
    return n >= 1 && n <= kRooms ? n : 0;
}

struct RandomPayload {
    int32_t *low, *high;
    const uint8_t *cursor;
};

static int vq_on_random(void *payload, void *)
{
    const RandomPayload *r = static_cast<const RandomPayload *>(payload);
    if (r == nullptr || r->low == nullptr || r->high == nullptr) return 0;
    if (g_vq_battle_frequency <= 0 || g_vq_battle_frequency > 3 || !vq_game_loaded() ||
        vq_in_battle() || flag_set() || r->cursor == nullptr || *r->low != 0 || *r->high < 2 ||
        *r->high > 4096)
        return 0;
    const uint8_t *room = g_GameState.work_areas.room_pack;
    const int n = map_number();
    if (room == nullptr || n == 0) return 0;
    // The top 12 bits of counts are the room's length in sectors of 2048 bytes.
    const uint64_t size = uint64_t(g_RoomSectorTable[n - 1].counts >> 20) * 2048;
    if (r->cursor < room + 20) return 0;
    const uint64_t at = uint64_t(r->cursor - room);
    // The cursor is already past the 20-byte random instruction, so the match starts 20 bytes back
    // and those bytes are added to what remains.
    if (at > size || !vq_encounter_roll(r->cursor - 20, uint32_t(size - at + 20))) return 0;
    static const int divisor[] = {1, 2, 4};
    // A bound of 100 becomes 50 at setting 1, 25 at setting 2 and 1 at setting 3. A bound of 2 at
    // setting 2 divides to 0 and is raised to 1.
    const int high = g_vq_battle_frequency == 3 ? 1 : *r->high / divisor[g_vq_battle_frequency];
    *r->high = high < 2 ? 1 : high;
    return 0;
}

int vq_encounters_register(const char *owner)
{
    vq_menu_register_live_choice("Combat", "No random battles",
                                 "Stops random battles. This switch is saved with the game.",
                                 s_skip_names, 2, vq_get_skip, set_skip);
    vq_menu_register_tick(vq_encounters_tick);
    vq_hook_add(VQ_HOOK_SAVE_READ, vq_encounters_reset, nullptr, 0, owner);
    return vq_hook_add(VQ_HOOK_NEW_GAME, vq_encounters_reset, nullptr, 0, owner);
}

int vq_battle_frequency_register(const char *owner)
{
    vq_menu_register_choice("Combat", "Battle frequency",
                            "More random encounter checks succeed. No random battles overrides "
                            "this.",
                            &g_vq_battle_frequency, s_names, 4);
    return vq_hook_add(VQ_HOOK_SCRIPT_RANDOM, vq_on_random, nullptr, 0, owner);
}
