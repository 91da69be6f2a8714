// Lumo's GPU packet queue: the 16384-entry queue every GP0 word passes
// through, its execution, custom command handlers, GP1 display commands and
// the native VRAM mirror. Game thread only.
#pragma once

#include <cstdint>

enum { LUMO_GPU_QUEUE_SIZE = 16384 };

/// A custom GP0 command handler: `entries` points at the command word's queue
/// entry, `remaining` counts the entries from there to the end of the queue.
/// Returns the number of entries consumed, command word included (1..remaining).
typedef int (*GpuCommandHandler)(const uint64_t *entries, int remaining, void *user);

/// Copies the packet chain that starts at `packet` into the queue. A packet
/// longer than the whole queue is logged and skipped.
void GPU_Enqueue(const void *packet);
/// Executes and empties the queue; 0.
int Lumo_GpuExeque(void);
/// Executes one GP1 display command word.
void Lumo_GpuDisplayCommand(uint32_t word);
/// Routes GP0 command byte `code` (only those no built-in command uses) to
/// `handler`; -1 for a code above 255, else 0.
int Lumo_GpuRegisterCommandHandler(int code, GpuCommandHandler handler, void *user);
/// Switches the native VRAM mirror on (allocated zeroed) or off; 0, or -1
/// when it cannot be allocated.
int Lumo_GpuSetVramCopy(int on);
/// The mirror's 1024x512 pixels (null when off); its known-mask through `out_mask`.
uint16_t *Lumo_GpuGetVramCopy(uint8_t **out_mask);
/// Entries currently queued (for tests and diagnostics).
int Lumo_GpuQueueCount(void);
