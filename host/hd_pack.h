// The HD background pack job: catalog, download, verification and install.
#pragma once

/// Reads the installed pack's state and points VQ_HD_BACKGROUNDS at it.
void Host_HdInit(void);
/// Stops the job's worker and waits for it (program exit).
void Host_HdStop(void);
