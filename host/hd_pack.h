// The HD background pack job: catalog, download, verification and install.
#pragma once

/// Reads the installed pack's state and points VQ_HD_BACKGROUNDS at it.
void Host_HdInit(void);
/// Stops the job's worker and waits for it (program exit).
void Host_HdStop(void);
/// A Mods page action: 0 switches HD backgrounds, 1 starts or cancels the
/// pack download, 2 starts the integrity check. Game thread.
void Host_HdAction(int action);
/// Carries the job's results into the game. Game thread.
void Host_HdPoll(void);
/// The job's status line ("" when none).
const char *Host_HdStatusText(void);
/// 1 while the job runs; its progress 0..100.
int Host_HdRunning(void);
int Host_HdProgress(void);
/// The installed pack's version text, or null when no pack is installed.
const char *Host_HdInstalledVersion(void);
/// 1 while a local preview folder (VQ_HD_BACKGROUNDS) stands in for a pack.
int Host_HdLocalPreview(void);
/// The configured download server's host name.
const char *Host_HdServerHost(void);
