// The memory-card manager: the card buffer, one record per card port, and the
// moves of a save file between the two card folders and the buffer, one step
// per menu frame. Game thread only.
#pragma once

#include <cstdint>

#define SAVE_CARD_BYTES 8192

enum {
    MEMCARD_PORTS = 2,
    MEMCARD_SLOTS = 15,
    MEMCARD_SLOT_NONE = 255,
    MEMCARD_PREVIEW_BYTES = 128,
    MEMCARD_CHUNK_BYTES = 1024,
    MEMCARD_PATH_BYTES = 4096,
    MEMCARD_TEMP_PATH_BYTES = 4160,
    MEMCARD_PREVIOUS_PATH_BYTES = 4100,
};

/// Slot status.
enum { MEMCARD_SLOT_SAVE = 1, MEMCARD_SLOT_FREE = 2, MEMCARD_SLOT_NO_ROOM = 3 };

/// Port flags: a card answers; the card is unformatted.
enum { MEMCARD_FLAG_PRESENT = 1, MEMCARD_FLAG_UNFORMATTED = 4 };

/// Card file states.
enum {
    MEMCARD_IDLE = 0,
    MEMCARD_WAIT_READY = 1,
    MEMCARD_SCAN = 2,
    MEMCARD_NEXT_PREVIEW = 3,
    MEMCARD_CREATE_TEMP = 4,
    MEMCARD_OPEN_READ = 5,
    MEMCARD_WRITE_SETUP = 6,
    MEMCARD_READ = 7,
    MEMCARD_PREVIEW_READ = 8,
    MEMCARD_WRITE = 9,
    MEMCARD_PREVIEW_STORE = 10,
    MEMCARD_REPLACE = 11,
    MEMCARD_KNOWN = 12,
    MEMCARD_FORMAT_REQUEST = 13,
    MEMCARD_FORMAT = 14,
    MEMCARD_LISTED = 15,
};

/// Card driver states.
enum {
    MEMCARD_DRIVER_NONE = 0,
    MEMCARD_DRIVER_INFO = 1,
    MEMCARD_DRIVER_CLEAR = 2,
    MEMCARD_DRIVER_LOAD = 3,
    MEMCARD_DRIVER_READY = 4,
};

/// Operation of a port (chooses the failure dialog).
enum { MEMCARD_OP_NONE = 0, MEMCARD_OP_WRITE = 1, MEMCARD_OP_READ = 2 };

struct MemCardSlotEntry {
    uint8_t status;
    uint8_t ready;
    uint8_t short_name[8];
    uint32_t play_seconds;
    uint32_t game_seconds;
    uint8_t name[12];
    uint32_t window_colour;
    uint16_t hp, max_hp;
    uint8_t level;
    uint8_t clear_flag;
    uint8_t new_game_count;
    uint16_t story_day;
    uint16_t map;
};

struct MemCardPortState {
    uint8_t flags;
    uint8_t state;
    uint8_t slot_count;
    uint8_t slot;
    uint8_t has_saves;
    uint8_t base_slot;
    uint8_t preview_step;
    uint8_t operation;
    uint8_t driver_state;
    uint8_t blocks_used;
    uint8_t next_state;
    int32_t file_handle;
    int16_t bytes_left;
    int16_t retry_counter;
    uint8_t *transfer;
    MemCardSlotEntry slots[MEMCARD_SLOTS];
};

/// A save being written through its hidden temporary file.
struct MemCardHostWrite {
    void *stream; // SDL_IOStream
    uint32_t created;
    char final_path[MEMCARD_PATH_BYTES];
    char temp_path[MEMCARD_TEMP_PATH_BYTES];
    char previous_path[MEMCARD_PREVIOUS_PATH_BYTES];
};

typedef void (*MemCardCallbackFn)(void);

/// The card layer's save-file buffer. Game thread.
extern uint8_t g_MemCardFileBuffer[SAVE_CARD_BYTES];
/// Card-layer word that Save_BuildCardFile sets to 8192. Game thread.
extern int32_t D_800A5D50;
/// The two port records and their writes. Game thread.
extern MemCardPortState g_MemCardPortStates[MEMCARD_PORTS];
extern MemCardHostWrite card_writes[MEMCARD_PORTS];
extern uint8_t g_MemCardPreviewBuffers[MEMCARD_PORTS][MEMCARD_PREVIEW_BYTES];
extern int32_t g_McOpPending, g_MemCardServicedPort;
/// The port record of the transfer the progress bar shows (null none).
extern MemCardPortState *g_MemCardActiveState;
extern int32_t g_MemCardActiveBytesRemaining;
/// The port (1 or 2) whose format prompt is open, 0 none.
extern int32_t g_MemCardActivePortOneBased;
/// Format-result countdown: 12 after a format, -1 failed, -2 card gone.
extern int32_t g_MemCardSavePollTimeout;
extern int32_t g_MemCardReadContext;
extern int32_t g_MemCardConnectDebounce, g_MemCardConnectPending[MEMCARD_PORTS];
extern MemCardCallbackFn g_MemCardDelayedCallback;
extern int32_t g_MemCardDelayedFrames;

// --- Start and reset ---

/// Start-up of the card manager: opens the card events once; clears both
/// ports' flags on every call.
void MemCard_InitManager(void);
/// Cancels any write (temporary files removed) and clears both port records
/// and the manager's globals, the clear-data flag and the load result too.
void MemCard_InitState(void);
/// Opens (1) or closes (0) the card dialog's polling.
void MemCard_SetDialogActive(int on);
/// One manager step while its dialog runs.
void MemCard_UpdateSavePolling(void);

// --- Operations ---

/// Starts a scan of `port` (state 0 or 12 only); with_list: previews and the
/// save slot list follow.
void MemCard_StartRead(int port, int with_list);
/// Builds the save of the running game and starts writing it to `slot`.
void Save_StartWriteSlot(int port, int slot);
/// Starts reading the save of `slot` into the card buffer.
void Save_StartReadSlot(int port, int slot);
/// The same for the port and slot chosen in the save slot list.
void Save_StartSelectedWriteSlot(void);
void Save_StartSelectedReadSlot(void);
/// Flushes, closes and publishes the port's temporary file: 1 committed, or
/// 0 (staging cancelled, temporary file removed).
int MemCard_CommitWrite(MemCardPortState *port);
/// Drops the port's operation: any write cancelled and its temporary file
/// removed, the slot list closed.
void MemCard_AbortActiveOperation(MemCardPortState *port);
void MemCard_CloseAll(void);
void MemCard_CloseAllAndResetState(void);
void MemCard_MarkActivePortState13(void);
void MemCard_StartActivePortRead(void);
void MemCard_ClearActivePrompt(void);

// --- Queries ---

int MemCard_IsPortPresent(int port);
/// False for an unformatted card, whose format prompt then opens.
int MemCard_CheckPresent(int port);
/// The known slot entry, or null.
MemCardSlotEntry *MemCard_GetSlot(int port, int slot);
/// Blocks used on the port's card.
int MemCard_GetPortSequence(int port);
int MemCard_IsOperationPending(void);
int MemCard_GetActivePort(void);
int MemCard_CanStartSave(int port);
int MemCard_HasAnyPresentFile(void);
/// Filled cells of the progress bar: 0 without a transfer, else 1 to 8.
int MemCard_GetActiveProgressBlocks(void);
/// Runs the card-settle delay; non-zero while it runs.
int MemCard_PollTransferDelay(void);

// --- Delayed callback ---

/// Arms fn to run in the third menu frame from now.
void MemCard_SetDelayedCallback(MemCardCallbackFn fn);
/// Once per menu frame: runs the armed delayed callback in its third frame.
void MemCard_DelayedCallback(void);
/// Disarms the delayed callback (menu start-up).
void MemCard_ClearDelayedCallback(void);

// --- One-shot writes outside the dialogs ---

/// Writes the card buffer to a fresh hidden temporary file of card_name's
/// card folder; its path goes to temp (4096 bytes). 0, or -1.
int MemCard_WriteTemp(const char *card_name, char *temp);
/// Publishes a written temporary file over card_name's file through the mod
/// host: with write_ok and a good publish the save is committed (0), else
/// the staging is cancelled and the temporary file removed (-1).
int MemCard_PublishTemp(const char *temp, const char *card_name, int write_ok);
