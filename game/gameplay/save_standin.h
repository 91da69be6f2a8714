// STAND-IN for the game's save file and memory-card manager (the real ones
// come with the battle, inventory, menus and saves subsystem): only what the
// mod host's save road, checkpoints and frame work touch, with the real
// names. Replace this header and save_standin.cpp when the real modules land.
#pragma once

#include <stdint.h>

#define SAVE_CARD_BYTES 8192
#define SAVE_RUNTIME_STATE_BYTES 4836

extern uint8_t g_MemCardFileBuffer[SAVE_CARD_BYTES];             /* the card buffer */
extern uint8_t g_SaveRuntimeState[SAVE_RUNTIME_STATE_BYTES]; /* runtime state image */
extern uint8_t g_SaveScriptBlock[7312 - 5092];               /* script variables and game words */
extern int32_t D_800A5D50;                        /* set to 8192 by Save_BuildCardFile */
extern uint8_t *g_SaveIoCursor;       /* read position of Save_DeserializeTail */
struct EzuBattleState {
    void *weapon_block; /* normally g_SavedBattleStateTail */
    void *armour_block; /* normally g_BattleEquipStateBlock */
};
extern EzuBattleState g_EzuBattleState;       /* the player's battle record references */
extern uint8_t g_SavedBattleStateTail[64]; /* their saved copies */
extern uint8_t g_BattleEquipStateBlock[64];
extern uint32_t g_GameFlags;           /* GameFlags word of the game state */
extern uint32_t g_StateBlockFlags;     /* flags of the game state block */
extern uint16_t g_SceneToken;          /* the running scene */
extern uint16_t g_RequestedSceneToken; /* set by Script_EncodeBarcode */

struct MenuWidgetSimpleDescriptor {
    uint8_t bytes[16];
};
struct MenuWidgetGridDescriptor {
    uint8_t bytes[32];
};
extern const char *g_MemCardFilenameFormatPtr; /* "bu%d0:VEDEZO-04913000000%c%c" */
extern MenuWidgetSimpleDescriptor g_MenuWidgetSimpleDescriptors[65]; /* copied from the disc */
extern MenuWidgetGridDescriptor g_MenuWidgetGridDescriptors[65];

/// Writes the 2216-byte scene block at g_SaveIoCursor and advances it: 0, or
/// -1 when a battle-state reference points elsewhere than its saved copy.
int Save_SerializeTailData(void);
/// The story day (1..6) of a story stage.
int Save_ClassifyPlaytime(int stage);
/// Builds the card save of the current game in g_MemCardFileBuffer under the
/// card name (a card device path such as "bu00:NAME"): 0, or -1.
int Save_BuildCardFile(const char *card_name);
/// Copies live values into the runtime state before a save.
void Save_BuildHeader(void);
/// Reads the script block back from the save cursor: 0, non-zero when a
/// marker word is not allowed.
int Save_DeserializeTail(void);
/// Applies the runtime state's header values after a load.
void Save_RestoreHeader(void);
/// 1 when a runtime-state image holds a valid inventory.
int Inv_ValidateSavedInventory(const uint8_t *runtime_state);
/// The scene token a runtime-state image was saved in.
uint16_t Save_SavedSceneToken(const uint8_t *runtime_state);
/// The go-to-scene script operation: requests a change to token.
void Script_EncodeBarcode(uint16_t token);

/// Writes the card buffer to the hidden temporary file of card_name's card
/// folder; its path goes to temp (4096 bytes). 0, or -1.
int MemCard_WriteTemp(const char *card_name, char *temp);
/// Commits the temporary file: with write_ok and a good publish the card is
/// in place and committed, else the save is cancelled and the temporary
/// file removed. 0 committed, -1 cancelled.
int MemCard_CommitWrite(const char *temp, const char *card_name, int write_ok);
/// Drops the port's write state (an aborted card operation).
void MemCard_AbortActiveOperation(int port);
/// Reads the card file, admits it and applies it to the game: 0, or -1
/// (checksum, inventory, admission or marker words refused).
int Save_LoadCardFileIntoRuntime(const char *card_name);
