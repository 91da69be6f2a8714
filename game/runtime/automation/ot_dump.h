// The ordering table of a drawn frame as text: the harness's "ot-dump"
// command and the effects bench read packets through the same walk.
#pragma once

#include <cstdint>

struct PrimTag;

/// Calls `visit(context, entry, tag)` for every packet linked in the
/// ordering table `ot` of `entries` entries, in drawing order (from the last
/// entry down); `entry` is the table entry the packet hangs from. The walk
/// stops at the chain's end or after 1 << 20 steps.
void OrderingTable_ForEachPacket(const PrimTag *ot, int entries,
                                 void (*visit)(void *context, int entry, const PrimTag *tag),
                                 void *context);

/// Notes the draw slot and the effect buffer bytes of the frame being
/// handed to the GPU (a negative slot: nothing drawn). Game thread.
void Boot_NoteFrameDrawn(int slot, uint32_t effect_bytes);

/// Writes the dump of the frame last drawn to `path` (through a temporary
/// file renamed into place): "pm SLOT STATE TYPE ARG_A ARG_B AGE" for the
/// 22 effect slots, "ot ENTRY CODE E WORDS" per packet (CODE and the words
/// in hex, E 1 when the packet lies in the effect buffer), then
/// "offset N" (effect buffer bytes used). 0, or -1 when nothing was drawn
/// yet or the file cannot be written. Game thread.
int Boot_DumpOrderingTable(const char *path);
