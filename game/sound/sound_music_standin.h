// STAND-IN controls for the sequence loader stand-in: tests make a load stay
// busy for some frames and name the music slot it ends in.
#pragma once

/// Calls of CdRom_SeekToTrack that report busy before one completes.
extern int g_SeqLoadStandinBusyCalls;
/// The slot a completed load reports (-1: nothing to start).
extern int g_SeqLoadStandinSlot;
