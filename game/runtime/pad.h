// Pad input: the raw pad packet (keyboard, first gamepad port or the
// automation schedule) turned once per game frame into the game button word.
#pragma once

#include <cstdint>

enum { PAD_PACKET_BYTES = 34, PAD_KEY_TABLE = 512 };

/// Game button bits the runtime itself tests.
enum : uint32_t {
    GAME_BUTTON_RUN = 0x1,
    GAME_BUTTON_SELECT = 0x2,
    GAME_BUTTON_START = 0x4,
    GAME_BUTTON_UP = 0x8,
    GAME_BUTTON_RIGHT = 0x10,
    GAME_BUTTON_DOWN = 0x20,
    GAME_BUTTON_LEFT = 0x40,
    GAME_BUTTON_SQUARE = 0x80000000u,
};

/// The two raw packets (port 0, port 1). Game thread; packet 0 also the event watch.
extern uint8_t g_PadPackets[2][PAD_PACKET_BYTES];
extern uint32_t g_FieldPadBits;
extern uint32_t g_FieldPadPressed;
extern uint32_t g_FieldPadReleased;
extern uint32_t g_FieldPadLastFrame;
extern uint32_t g_FieldPadBitsPrevious;
extern uint32_t g_FieldPadHeldFrameCounts[32];
/// Raw pad bits of each game bit.
extern uint32_t g_FieldRenderFlagTable[32];
extern const uint32_t g_PadComboSequence[9];
extern int32_t g_PadComboProgress;
/// Analogue run threshold in percent (0..100), from the preferences.
extern int32_t g_FieldAnalogRunThreshold;

/// One button rule of the player's per-frame update (24 bytes on the console).
struct ButtonRule {
    uint32_t flags;
    uint32_t all_mask;
    uint32_t any_mask;
    uint32_t reserved;
    void (*handler)(void *actor, int *index);
};

/// What the event watch hears: window focus and keys.
enum PadWatchEvent {
    PAD_EVENT_FOCUS_LOST,
    PAD_EVENT_FOCUS_GAINED,
    PAD_EVENT_KEY_DOWN,
    PAD_EVENT_KEY_UP
};

/// Fills the mapping table, clears the button words and marks the pad as not yet seen.
void Boot_BuildRenderFlagTable(void);
/// Default key bindings, once per process.
void Boot_InitHostBindings(void);
/// Pad start-up at the end of Boot_InitSystem.
void Boot_ResetPadInput(void);
/// Event watch: focus and key changes into the key table, then the keyboard packet. Any thread.
void Boot_WatchPadEvent(PadWatchEvent kind, int scancode);
/// Builds packet 0 from the key table and the bindings.
void Boot_PublishKeyboardPacket(void);
/// The per-frame input step.
void Field_HandleStateTransition(void);
/// Runs the button-rule list selected by *index against the button words.
void Scene_CheckFlagBits(void *actor, const ButtonRule *const *lists, int *index);
