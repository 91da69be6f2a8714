// The HD background pack job: catalog, download, verification and install.
#pragma once

/// Reads the installed pack's state and points VQ_HD_BACKGROUNDS at it.
/// Once per run, after the preferences path is known. Game thread.
void Host_HdInit(void);
/// The pack rows of the settings overlay and the command-line runs: 0
/// toggles HD backgrounds, 1 downloads (or cancels a running job), 2
/// verifies the installed pack. Updates the status text. Game thread.
void Host_HdAction(int action);
/// Collects a finished job: installs a new pack and takes its status text.
/// Every overlay frame and the command-line wait loop. Game thread.
void Host_HdPoll(void);
/// Stops the job's worker and waits for it (program exit).
void Host_HdStop(void);
/// The whole command-line run of action 1 or 2 after Host_HdInit: progress
/// lines, then the status line. Returns the exit status (0 success).
int Host_HdRunCommandLine(int action);

/// 1 while a job runs or waits to be collected.
int Host_HdRunning(void);
/// The running job's progress, 0 to 100.
int Host_HdProgress(void);
/// The status line; empty when nothing was done yet.
const char *Host_HdStatus(void);
/// The line shown when the status is empty: where the pack comes from.
const char *Host_HdHint(void);
/// HD backgrounds switched on (0 while no pack is installed).
int Host_HdEnabled(void);
/// The version the metadata names: the installed pack's, "local-preview"
/// under a local folder, else "none".
const char *Host_HdPackVersion(void);

/// Where the backgrounds come from, for the overlay's rows and status.
enum HostHdPackState { HOST_HD_NO_PACK, HOST_HD_INSTALLED, HOST_HD_LOCAL_PREVIEW };
/// The pack's state: a local folder wins over an installed pack. Game thread.
HostHdPackState Host_HdPackState(void);
