// The start-up calls main makes: the console layer, the sound start, the
// subsystem resets, the soft reset, the hand-over from the title, the
// travel-map and credits loaders and the movie-state queries.
#pragma once

#include <cstdint>

/// Once per process after the mod host has started; failures end with status 2.
void Boot_InitSystem(void);
/// Resets the display and draw environments of the two slots for width x height.
void Render_ResetScene(int width, int height);
/// Starts the sound system from silence (top of every outer-loop pass).
void Boot_SyncShutdown(void);
/// Resets the dispatch words, counters, the button table and the subsystems.
void Boot_InitSubsystems(void);
/// The soft reset: stops the sound, remembers the token, goes back to the title.
void Boot_Shutdown(void);
/// After the title: display hand-over and the first scene for result 1 or 3. 0.
int Draw_InitDisplay(int title_result);
/// Travel-map assets: 0, or -1 to -8.
int Boot_LoadOverlayTables(void);
/// Credits data: 0, or -1 to -4.
int CdRom_LoadBootAudio(void);
/// The playing movie's frame, or -1.
int Seq_GetElapsed(void);
/// 0 without an in-game movie frame, else 1 (2 with the depth switch).
int Draw_CheckDrawStatus(void);
/// `table` plus the byte offset in its word `index`.
const uint8_t *Draw_GetTimTableEntry(const uint8_t *table, int index);

enum { CREDITS_LINES = 745, CREDITS_IMAGES = 31 };
/// The credits tables published by CdRom_LoadBootAudio.
extern const uint8_t *g_CreditsLines[CREDITS_LINES];
extern const uint8_t *g_CreditsImages[CREDITS_IMAGES];
extern const char *g_CreditsName;
/// Checks a credits block of `size` bytes and publishes its tables; 0 or -4.
int Boot_PublishCreditsBlock(const uint8_t *block, uint32_t size);
