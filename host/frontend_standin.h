// STAND-IN declarations of host parts built later (setup window, settings
// overlay, HD pack job, screenshots, crash reporter), under their final names.
// Each part's own header replaces its block here when it lands.
#pragma once

#include <cstddef>

struct DiscImage;
typedef int (*CrashDescribeFn)(char *buffer, size_t size);
typedef int (*CrashModsDescribeFn)(char *buffer, size_t size, int crashed_on_game_thread);

// Setup window: 1 accepted (storage and discs chosen), 0 quit by the user.
int Host_RunSetupWindow(void);
int Welcome_SwitchStorage(void);
/// Both-disc selection dialog: 1 chosen, 0 cancelled, -1 error.
int Host_ChooseDiscs(const char **paths);
// Settings overlay
void Host_InstallSettingsOverlay(void);
int Host_AddImage(int disc, int required);
void Host_ApplySettingsAction(int page, int row, int step);
int Host_OverlayShowSkipPrompt(void);
// HD background pack job
void Host_HdInit(void);
void Host_HdStop(void);
// Screenshots
void Host_ScreenshotJoinUpload(void);
// Crash reporter
void CrashReport_Install(int interactive, CrashDescribeFn describe);
void CrashReport_SetSaveData(CrashDescribeFn describe);
void CrashReport_SetMods(CrashModsDescribeFn describe);
