// The save file: building the 8192-byte card save from the running game,
// reading one back into it, and the scene block the host and the mod host
// build and restore directly.
#pragma once

#include <cstdint>

#include "game/gameplay/saves/memcard.h"

#define SAVE_RUNTIME_STATE_BYTES 4836
#define SAVE_SCENE_BLOCK_BYTES 2216
#define SAVE_TITLE_BUFFER_BYTES 68

/// The arguments of a title: slot, hours, minutes, seconds, then the story
/// day and the location name (day title) or the location name alone.
struct SaveSjisArguments {
    int32_t number[4];
    intptr_t more[2]; // a number for "%d"/"%D", a `const char *` for "%s"
};

/// The runtime state (save-file bytes 0x0100 onwards). Game thread.
extern uint8_t g_SaveRuntimeState[SAVE_RUNTIME_STATE_BYTES];
/// The save writers' and readers' cursor. Game thread.
extern uint8_t *g_SaveIoCursor;
/// The card file name format "bu%d0:VEDEZO-04913000000%c%c" (card,
/// title-style digit, slot letter A to O).
extern const char *g_MemCardFilenameFormatPtr;
/// The card path of the save being written or read. Game thread.
extern char g_MemCardFilePath[64];
/// The clear-data flag: 0 day title, 1 clear-data title. Game thread.
extern int32_t g_SaveTitleStyleFlag;
/// 1 after a load restored the game, else 0. Game thread.
extern int32_t g_MemCardLoadSucceeded;
/// The formatted title and its arguments; the header's staging copy. Game thread.
extern uint8_t g_SaveTitleBuffer[SAVE_TITLE_BUFFER_BYTES];
extern SaveSjisArguments g_SaveSjisFormatArguments;
extern uint8_t g_MemCardIconHeader[256];
/// The two title formats (Shift-JIS, NUL-terminated).
extern const char g_SaveTitleFormatLong[];
extern const char g_SaveTitleFormatShort[];

/// Writes the 2216-byte scene block at g_SaveIoCursor and advances it: 0, or
/// -1 when a battle-state reference points elsewhere than its saved copy.
int Save_SerializeTailData(void);
/// The story day (1..6) of a story stage.
int Save_ClassifyPlaytime(int stage);
/// The room number of the current scene token.
int Save_GetCurrentMapNumber(void);
/// Formats a title from g_SaveSjisFormatArguments into out (68 bytes,
/// zeroed by the caller); never writes past it.
void Save_SprintfSjis(uint8_t *out, const char *format);
/// Builds the card save of the current game in g_MemCardFileBuffer under the
/// card name (a card device path such as "bu00:NAME"): 0, or -1. The caller
/// runs Save_BuildHeader first.
int Save_BuildCardFile(const char *card_name);
/// Builds the card save as Save_BuildCardFile does, for a save the game did
/// not ask for (test saves, checkpoints): the runtime state, the battle-state
/// references and the card-layer word are as before afterwards. 0, or -1.
int Save_BuildCardFileAside(const char *card_name);
/// Copies live values into the runtime state before a save.
void Save_BuildHeader(void);
/// Reads the scene block back at the save cursor: 0, or -1 when a marker
/// word is not allowed (nothing is changed then).
int Save_DeserializeTail(void);
/// Applies the runtime state's header values after a load.
void Save_RestoreHeader(void);
/// Checks the save in g_MemCardFileBuffer (named by g_MemCardFilePath) and,
/// when the checksum, inventory, admission and marker words pass, restores it
/// into the game; opens the result dialog either way.
void Save_LoadCardFileIntoRuntime(void);
/// Sets and reads g_SaveTitleStyleFlag.
void Save_SetTitleStyleFlag(int flag);
int Save_GetTitleStyleFlag(void);
/// Called once by the runtime's start-up; does nothing.
void Save_PostInitStub(void);
/// Hands the mod host the save calls and game-state words it uses; main
/// calls it once before the mod host starts. 1 bound, 0 refused.
int Save_BindModHost(void);
