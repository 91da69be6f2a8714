// The memory-card manager: the card buffer, the card-layer words and the
// moves of a save file between the card folder and the buffer.
#pragma once

#include <cstdint>

#define SAVE_CARD_BYTES 8192

/// The card layer's save-file buffer. Game thread.
extern uint8_t g_MemCardFileBuffer[SAVE_CARD_BYTES];
/// Card-layer word that Save_BuildCardFile sets to 8192. Game thread.
extern int32_t D_800A5D50;

/// Start-up of the card manager (once per process).
void MemCard_InitManager(void);
/// Writes the card buffer to the hidden temporary file of card_name's card
/// folder; its path goes to temp (4096 bytes). 0, or -1.
int MemCard_WriteTemp(const char *card_name, char *temp);
/// Commits the temporary file: with write_ok and a good publish the card is
/// in place and committed, else the save is cancelled and the temporary
/// file removed. 0 committed, -1 cancelled.
int MemCard_CommitWrite(const char *temp, const char *card_name, int write_ok);
/// Drops the port's write state (an aborted card operation).
void MemCard_AbortActiveOperation(int port);
/// Once per menu frame: runs the armed delayed callback in its third frame.
void MemCard_DelayedCallback(void);
/// Disarms the delayed callback (menu start-up).
void MemCard_ClearDelayedCallback(void);
/// One step of the card manager while its dialog runs.
void MemCard_UpdateSavePolling(void);
