// Presentation and frame pacing: the present of one vblank, the choice
// between the driver's vsync and the internal frame limiter, the pause of the
// host clock and the presentation statistics. Game thread only.
#pragma once

#include <cstdint>

/// Resets the pacing clock, installs the lifecycle watch once and chooses
/// the vsync for 59.94 Hz.
void Sdl3Common_TimingInit(void);
/// Driver vsync when the monitor's rate is within 5% of `target_rate` and a
/// swapchain exists, else the frame limiter; logs the choice.
void ConfigureVSync(double target_rate);
/// One present: the current picture (or black) and the overlays into the
/// window, or the frame through the fence ring without a swapchain.
void PlatformBackend_Present(void);
/// Asks the swapchain for vsync, or for a mode that does not wait.
void PlatformBackend_SetDriverVsync(int vsync);
/// Runs just before a submission: paces it when the last present asked.
void Present_PaceBeforeSubmit(void);
/// Runs after each successful submission: counts presented frames and logs
/// the rate once a second.
void RecordPresentedCommit(void);
/// Forgets that the open command buffer carries a frame to count.
void Present_ClearStatisticsMark(void);
/// Releases the frame fences and the 24-bit source texture (platform stop).
void Present_Release(void);

/// Restarts the pacing base and clears the drift (a rate or speed change).
void Pacing_Restart(void);
/// After a speed change: keeps the real-time vblank counter at `count`.
void Pacing_KeepCounter(uint32_t count);
/// Forgets the last fast-forward present.
void Pacing_ClearFastForward(void);
/// The paced state a test can look at.
bool Pacing_DriverVsync(void);
double Pacing_MonitorPeriod(void);
/// Where ConfigureVSync reads the monitor's refresh rate; null restores the
/// display's current mode (tests inject rates).
void Pacing_SetMonitorRateSource(double (*source)(void));
