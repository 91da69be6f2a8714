// Pad packets into game buttons: keyboard through the bindings, the first
// gamepad port, or the automation schedule; mapping, masks, the face-button
// priority, the analogue stick and the hidden pause sequence.
#include "game/runtime/pad.h"

#include "game/runtime/automation/automation.h"
#include "game/runtime/game_state.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/scene_token.h"
#include "lumo/kernel.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "platform/lumo_platform.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vq/bytes_le.h>

// Turns one raw pad packet per frame into held, pressed and released words of game bits. Key
// events fill s_keys, which Boot_PublishKeyboardPacket writes as an active-low packet into
// g_PadPackets[0]; Field_HandleStateTransition merges the gamepad or the schedule into that
// packet, maps it through g_FieldRenderFlagTable and applies the masks. Boot_BuildRenderFlagTable
// must run first, since an empty table maps no button. Scene_CheckFlagBits then runs handlers from
// the three words, so it needs that frame's transition to have finished.
uint8_t g_PadPackets[2][PAD_PACKET_BYTES];
uint32_t g_FieldPadBits;
uint32_t g_FieldPadPressed;
uint32_t g_FieldPadReleased;
uint32_t g_FieldPadLastFrame;
uint32_t g_FieldPadBitsPrevious;
// Counted before the game-state masks and the face-button priority, so a button those steps remove
// still counts as held here.
uint32_t g_FieldPadHeldFrameCounts[32];
uint32_t g_FieldRenderFlagTable[32];
// In the bits of kMapping: Triangle, Cross, Circle, Left, Up, Right, Down, Select, Start.
const uint32_t g_PadComboSequence[9] = {0x10000000, 0x20000000, 0x40000000, 0x40, 0x8,
                                        0x10,       0x20,       0x2,        0x4};
int32_t g_PadComboProgress;
// Percent of the full stick travel of 127 at which ApplyStick sets the run bit outside battle.
int32_t g_FieldAnalogRunThreshold = 85;

namespace
{

// Raw pad bits (console layout, active-high here).
enum : uint32_t {
    RAW_SELECT = 1u << 0,
    RAW_START = 1u << 3,
    RAW_UP = 1u << 4,
    RAW_RIGHT = 1u << 5,
    RAW_DOWN = 1u << 6,
    RAW_LEFT = 1u << 7,
    RAW_L2 = 1u << 8,
    RAW_R2 = 1u << 9,
    RAW_L1 = 1u << 10,
    RAW_R1 = 1u << 11,
    RAW_TRIANGLE = 1u << 12,
    RAW_CIRCLE = 1u << 13,
    RAW_CROSS = 1u << 14,
    RAW_SQUARE = 1u << 15,
    // Where Circle and Cross sit once they have been exchanged.
    MAPPED_CIRCLE = RAW_CROSS,
    MAPPED_CROSS = RAW_CIRCLE,
};

struct MapEntry {
    uint32_t game_bit;
    uint32_t raw;
};
constexpr MapEntry kMapping[] = {
    {0x1, MAPPED_CIRCLE},
    {0x2, RAW_SELECT},
    {0x4, RAW_START},
    {0x8, RAW_UP},
    {0x10, RAW_RIGHT},
    {0x20, RAW_DOWN},
    {0x40, RAW_LEFT},
    {0x80, RAW_TRIANGLE},
    {0x100, MAPPED_CROSS},
    {0x200, MAPPED_CROSS},
    {0x400, MAPPED_CIRCLE},
    {0x2000, RAW_SQUARE},
    {0x1000000, RAW_L2},
    {0x2000000, RAW_R2},
    {0x4000000, RAW_L1},
    {0x8000000, RAW_R1},
    {0x10000000, RAW_TRIANGLE},
    {0x20000000, MAPPED_CROSS},
    {0x40000000, MAPPED_CIRCLE},
    {0x80000000, RAW_SQUARE},
};

// Binding order: L2, R2, L1, R1, Triangle, Circle, Cross, Square, Select, L3, R3, Start, Up, Right,
// Down, Left.
constexpr int kDefaultKeys[16] = {30, 31, 20, 8, 6, 29, 27, 25, 43, 58, 59, 40, 82, 79, 81, 80};
enum {
    BIND_CIRCLE = 5,
    BIND_CROSS = 6,
    BIND_START = 11,
    BIND_UP = 12,
    BIND_RIGHT = 13,
    BIND_DOWN = 14,
    BIND_LEFT = 15
};
struct ExtraKey {
    int button;
    int scancode;
};
// W, D, S, A; both Shifts; Space; keypad Enter.
constexpr ExtraKey kExtraKeys[] = {{BIND_UP, 26},    {BIND_RIGHT, 7},    {BIND_DOWN, 22},
                                   {BIND_LEFT, 4},   {BIND_CIRCLE, 225}, {BIND_CIRCLE, 229},
                                   {BIND_CROSS, 44}, {BIND_START, 88}};

std::atomic<uint8_t> s_keys[PAD_KEY_TABLE];
std::atomic<uint8_t> s_focus{1};
uint8_t s_not_headless;
bool s_bindings_set;

void ClearKeys(void)
{
    for (auto &k : s_keys)
        k.store(0, std::memory_order_relaxed);
}

// The range check lets a binding of 0 or an out-of-range number simply read as not pressed.
bool KeyDown(int scancode)
{
    return scancode > 0 && scancode < PAD_KEY_TABLE && s_keys[scancode].load() != 0;
}

bool BoundToAnyButton(int scancode)
{
    for (int i = 0; i < 16; ++i)
        if (Lumo_GetKeyboardBinding_SDL3(i) == scancode) return true;
    return false;
}

// Active-high raw word from the key table.
uint16_t KeyboardWord(void)
{
    uint16_t word = 0;
    // Bindings start at L2 while the raw word has L2 at bit 8, hence the rotation by 8: L2 (0)
    // gives bit 8, Select (8) gives bit 0 and Left (15) gives bit 7.
    for (int i = 0; i < 16; ++i)
        if (KeyDown(Lumo_GetKeyboardBinding_SDL3(i))) word |= uint16_t(1u << ((i + 8) % 16));
    for (const ExtraKey &e : kExtraKeys) {
        // An extra key works only while its button keeps the default key and no button is bound to
        // the extra key itself. Rebinding Up therefore turns W off as Up, and binding W to
        // Triangle makes it Triangle alone.
        if (Lumo_GetKeyboardBinding_SDL3(e.button) != kDefaultKeys[e.button] ||
            BoundToAnyButton(e.scancode))
            continue;
        if (KeyDown(e.scancode)) word |= uint16_t(1u << ((e.button + 8) % 16));
    }
    return word;
}

// Status 0 marks a valid packet. The buttons go low byte first with 0 meaning pressed, so Start
// alone (0xFFF7) is stored as F7 FF.
void SetPacket(uint8_t *packet, uint8_t status, uint8_t kind, uint16_t active_low)
{
    packet[0] = status;
    packet[1] = kind;
    packet[2] = uint8_t(active_low);
    packet[3] = uint8_t(active_low >> 8);
}

// The analogue stick's directions and the run bit.
uint32_t ApplyStick(uint32_t word, const uint8_t *packet)
{
    const int x = packet[6], y = packet[7];
    // Drops the four directions and the run bit, so that with the stick active they come from its
    // position alone.
    word &= ~0x79u;
    const bool widget = g_GameAreas.MenuWidget_FindByModeAndSelectedBase(1, 0) != nullptr;
    if (widget) {
        // With the menu widget present a direction needs nearly full travel, and run is never set.
        if (y < 20) word |= GAME_BUTTON_UP;
        if (y > 230) word |= GAME_BUTTON_DOWN;
        if (x < 20) word |= GAME_BUTTON_LEFT;
        if (x > 230) word |= GAME_BUTTON_RIGHT;
    } else {
        if (y < 90) word |= GAME_BUTTON_UP | (y < 20 ? uint32_t(GAME_BUTTON_RUN) : 0u);
        if (y > 160) word |= GAME_BUTTON_DOWN | (y > 230 ? uint32_t(GAME_BUTTON_RUN) : 0u);
        if (x < 90) word |= GAME_BUTTON_LEFT | (x < 20 ? uint32_t(GAME_BUTTON_RUN) : 0u);
        if (x > 160) word |= GAME_BUTTON_RIGHT | (x > 230 ? uint32_t(GAME_BUTTON_RUN) : 0u);
    }
    if (!(g_GameStateBlock & STATE_BATTLE) && !widget) {
        // Outside battle the per-axis run result above is discarded and replaced by a test of the
        // distance from the centre.
        word &= ~GAME_BUTTON_RUN;
        if (word & 0x78) {
            // Raising 0 to 1 gives both sides the same reach: 1 - 128 = -127 and 255 - 128 = 127.
            const int64_t dx = (x > 1 ? x : 1) - 128, dy = (y > 1 ? y : 1) - 128;
            const int64_t t = g_FieldAnalogRunThreshold;
            // Compares squares to avoid a root: distance >= t% of 127, with 16129 = 127 * 127. At
            // t = 85 the limit is about 107.95, so with y centred x = 236 (108) runs and x = 235
            // (107) does not.
            if ((dx * dx + dy * dy) * 10000 >= t * t * 16129) word |= GAME_BUTTON_RUN;
        }
    }
    return word;
}

// Square must stay held throughout. The word arrives before the priority rules, which would clear
// Square's 0x80000000 bit while Triangle, Circle or Cross is held.
void PauseSequence(uint32_t word)
{
    if (word & GAME_BUTTON_SQUARE) {
        // The mask keeps one bit for each of the nine sequence buttons. Triangle, for example,
        // also sets 0x80, which is left out so that it cannot count as a wrong press.
        const uint32_t pressed = word & ~g_FieldPadBitsPrevious & 0x7000007Eu;
        if (pressed) {
            if (pressed & g_PadComboSequence[g_PadComboProgress]) {
                // Going back to 0 on reaching 9 keeps the index within the nine entries.
                if (++g_PadComboProgress == 9) {
                    g_PadComboProgress = 0;
                    g_SceneDispatchToken = TOKEN_CREDITS;
                    g_GameStateBlock |= STATE_CREDITS_REQUESTED | STATE_SCENE_CHANGE;
                }
            } else {
                // The wrong button is not tried as a new first step; the sequence must be started
                // again with a fresh press.
                g_PadComboProgress = 0;
            }
        }
    } else {
        g_PadComboProgress = 0;
    }
    // Separate from g_FieldPadLastFrame because this word is unmasked and is updated only on
    // paused frames.
    g_FieldPadBitsPrevious = word;
}

} // namespace

void Boot_BuildRenderFlagTable(void)
{
    g_FieldPadBits = g_FieldPadPressed = g_FieldPadReleased = g_FieldPadLastFrame =
        g_FieldPadBitsPrevious = 0;
    std::memset(g_FieldPadHeldFrameCounts, 0, sizeof g_FieldPadHeldFrameCounts);
    std::memset(g_FieldRenderFlagTable, 0, sizeof g_FieldRenderFlagTable);
    // Turns each single game bit into a table index: 0x1000000 becomes entry 24, holding the L2
    // mask. Bits without an entry keep mask 0 and so are never set.
    for (const MapEntry &m : kMapping)
        for (int i = 0; i < 32; ++i)
            if (m.game_bit == (1u << i)) g_FieldRenderFlagTable[i] = m.raw;
    // Starting as lost keeps an invalid packet on the first frame from producing the synthetic
    // Start press.
    g_GameStateBlock |= STATE_PAD_LOST;
}

void Boot_InitHostBindings(void)
{
    // Only the first call writes the defaults, so bindings changed later survive another
    // Boot_ResetPadInput.
    if (s_bindings_set) return;
    s_bindings_set = true;
    for (int i = 0; i < 16; ++i)
        Lumo_SetKeyboardBinding_SDL3(i, kDefaultKeys[i]);
}

void Boot_ResetPadInput(void)
{
    Boot_InitHostBindings();
    const char *headless = std::getenv("LUMO_HEADLESS");
    // Any non-empty value of the variable counts as headless, even "0".
    s_not_headless = (!headless || !*headless) ? 1 : 0;
    if (s_not_headless && g_BootHostActive) {
        PadInit(0);
        Lumo_PadsSetKind(0, 0, 0x73);
    }
    ClearKeys();
    s_focus.store(1);
    std::memset(g_PadPackets, 0, sizeof g_PadPackets);
    g_PadPackets[1][0] = 255;
    Boot_PublishKeyboardPacket();
}

void Boot_WatchPadEvent(PadWatchEvent kind, int scancode)
{
    switch (kind) {
    case PAD_EVENT_FOCUS_LOST:
        s_focus.store(0);
        // Key events are ignored without focus, so a key released meanwhile would otherwise stay
        // down after focus returns.
        ClearKeys();
        break;
    case PAD_EVENT_FOCUS_GAINED:
        s_focus.store(1);
        break;
    case PAD_EVENT_KEY_DOWN:
    case PAD_EVENT_KEY_UP:
        if (s_focus.load() && scancode >= 1 && scancode < PAD_KEY_TABLE)
            s_keys[scancode].store(kind == PAD_EVENT_KEY_DOWN ? 1 : 0);
        break;
    }
    Boot_PublishKeyboardPacket();
}

void Boot_PublishKeyboardPacket(void)
{
    const uint16_t word = s_focus.load() ? KeyboardWord() : 0;
    SetPacket(g_PadPackets[0], 0, 0x41, uint16_t(~word));
    // 0x80 is the centre position for all four stick bytes.
    std::memset(g_PadPackets[0] + 4, 0x80, 4);
}

void Field_HandleStateTransition(void)
{
    uint8_t *packet = g_PadPackets[0];
    // Gather: keyboard, then the first gamepad port merged into it.
    if (g_BootHostActive && s_not_headless) Boot_PublishKeyboardPacket();
    if (s_focus.load()) {
        uint8_t pad[PAD_PACKET_BYTES];
        Lumo_PadsGet(0, pad, PAD_PACKET_BYTES);
        if (pad[0] == 0 && (pad[1] == 0x73 || pad[1] == 0x41)) {
            // With active-low words, AND joins the presses: Select (0xFFFE) and Start (0xFFF7)
            // give 0xFFF6, both down.
            const uint16_t merged = uint16_t(vq::ReadU16(packet + 2) & vq::ReadU16(pad + 2));
            packet[2] = uint8_t(merged);
            packet[3] = uint8_t(merged >> 8);
            // A digital direction from either source wins: the packet then keeps its kind and the
            // gamepad's stick bytes are not copied.
            const bool direction = (~merged & 0xF0) != 0;
            const bool tilted = pad[6] < 90 || pad[6] > 160 || pad[7] < 90 || pad[7] > 160;
            if (pad[1] == 0x73 && !direction && tilted) {
                packet[1] = 0x73;
                std::memcpy(packet + 4, pad + 4, 4);
            }
        }
    }
    // The automation schedule replaces both.
    if (g_BootHostActive && g_BootHostPadEventCount > 0) {
        // Kind 0x40 has high nibble 4, so scheduled input counts as digital and skips ApplyStick.
        SetPacket(packet, 0, 0x40, uint16_t(~g_BootHostScheduledButtons));
        std::memset(packet + 4, 0x80, 4);
    }
    // Mods may change the raw packet.
    vq_hook_dispatch(VQ_HOOK_PAD_READ, nullptr);
    // Invalid packet: one synthetic Start press, then nothing.
    if (packet[0] != 0) {
        // Start is given only on the first invalid frame, and not at all if the game is already
        // paused.
        const bool was = (g_GameStateBlock & (STATE_PAD_LOST | STATE_PAUSED)) != 0;
        g_GameStateBlock |= STATE_PAD_LOST;
        g_FieldPadBits = g_FieldPadPressed = was ? 0u : uint32_t(GAME_BUTTON_START);
        g_FieldPadReleased = 0;
        return;
    }
    // Only digital and analogue pads give buttons.
    const int nibble = packet[1] >> 4;
    if (nibble != 0x4 && nibble != 0x7) {
        g_FieldPadBits = g_FieldPadPressed = g_FieldPadReleased = 0;
        return;
    }
    // The pad is back: keep last frame's word, read the buttons (bits 13 and 14
    // swapped into the game's order) and let mods change the run mask.
    g_GameStateBlock &= ~STATE_PAD_LOST;
    g_FieldPadLastFrame = g_FieldPadBits;
    uint32_t raw = uint16_t(~vq::ReadU16(packet + 2));
    // Circle arrives as 0x2000 and leaves as 0x4000, which is the MAPPED_CIRCLE that kMapping
    // expects.
    raw = (raw & ~0x6000u) | ((raw >> 1) & 0x2000u) | ((raw << 1) & 0x4000u);
    // A local copy, so a mod's change lasts for this frame only; nothing else in the payload is
    // read back.
    uint32_t run_mask = g_FieldRenderFlagTable[0];
    struct {
        uint32_t word;
        uint32_t zero;
        uint32_t *run_mask;
    } payload = {raw, 0, &run_mask};
    vq_hook_dispatch(VQ_HOOK_PAD_MAP, &payload);
    // Map the raw buttons through the button table, counting held frames.
    uint32_t word = 0;
    for (int i = 0; i < 32; ++i) {
        const uint32_t mask = i == 0 ? run_mask : g_FieldRenderFlagTable[i];
        if (raw & mask) {
            word |= 1u << i;
            ++g_FieldPadHeldFrameCounts[i];
        } else {
            g_FieldPadHeldFrameCounts[i] = 0;
        }
    }
    // While paused the hidden pause sequence watches the buttons.
    if (g_GameStateBlock & STATE_PAUSED) PauseSequence(word);
    // Masks of the game state.
    if (g_GameState.flags & GAME_FLAG_LIMITED_INPUT) word &= 0x40FFDC7Fu;
    if (g_GameState.flags & GAME_FLAG_MOVIE_MODE)
        word &= g_GameState.movie == 1 ? 0x60FFDB04u : 0x40FFD804u;
    // One face button at a time, by priority.
    if (word & 0x10000080u) word &= ~0x80000000u;
    if (word & 0x40000401u) word &= ~0x90000080u;
    // Cross beats Circle, Circle beats Triangle, and Triangle beats Square's high bit. Circle with
    // Cross gives 0x60000701, which this line cuts to 0x20000300, Cross alone. Square's 0x2000 bit
    // is outside these rules.
    if (word & 0x20000300u) word &= ~0xD0000481u;
    // The analogue stick adds its directions and run.
    if (nibble == 0x7) word = ApplyStick(word, packet);
    // Held, pressed and released words of this frame.
    g_FieldPadBits = word;
    // For example, 0x8 last frame and 0x30 now gives pressed 0x30 and released 0x8.
    g_FieldPadPressed = word & ~g_FieldPadLastFrame;
    g_FieldPadReleased = g_FieldPadLastFrame & ~word;
}

// Walks the rule list chosen by *index up to the entry with flags 0. The list is picked once, so a
// handler that changes *index does not redirect the walk in progress.
void Scene_CheckFlagBits(void *actor, const ButtonRule *const *lists, int *index)
{
    const ButtonRule *rule = lists[*index];
    bool fired_any = false;
    for (; rule->flags != 0; ++rule) {
        // A rule with flags but no handler ends the walk at once, skipping the closing handler
        // too.
        if (!rule->handler) return;
        const uint32_t f = rule->flags;
        bool fire = (f & 0x20) != 0;
        if (!fire) {
            bool base;
            // Bit 0x1 demands that the whole of all_mask is held, and 0x4 or 0x8 can add an edge
            // on any_mask. Flags 0x5 with all_mask 0x8 and any_mask 0x100 fires when 0x100 is
            // newly pressed while 0x8 is held.
            if (f & 0x1)
                base = (g_FieldPadBits & rule->all_mask) == rule->all_mask;
            else
                base = (f & 0x2) ? (g_FieldPadBits & rule->any_mask) != 0 : (f & (0x4 | 0x8)) != 0;
            if (base) {
                if (f & 0x4)
                    fire = (g_FieldPadPressed & rule->any_mask) != 0;
                else if (f & 0x8)
                    fire = (g_FieldPadReleased & rule->any_mask) != 0;
                else if (f & 0x2)
                    fire = (g_FieldPadBits & rule->any_mask) != 0;
                else
                    fire = (f & 0x1) != 0;
            }
        }
        if (fire) {
            rule->handler(actor, index);
            fired_any = true;
        }
        // Once a rule has fired, the walk goes on only past rules with bit 0x10; a later rule
        // without it is still tested, then ends the walk whether it fired or not.
        if (fired_any && !(f & 0x10)) return;
    }
    // The closing entry's handler is the fallback: it runs when no rule fired, and also when the
    // rules from the first fired one onwards all carry 0x10.
    if (rule->handler) rule->handler(actor, index);
}
