// Callbacks the host hands the game runtime and the crash reporter.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct HostRoomSnapshot {
    uint8_t save_image[7052];    // save-file bytes 0x0100..0x1C8B
    uint8_t mod_recovery[16396]; // the mods' recovery snapshot
    int32_t room;
    int32_t story_day;
    int32_t battle_links_repaired;
    uint32_t vblank;
};
extern HostRoomSnapshot host_room_snapshots[2];
extern std::atomic<int32_t> host_room_snapshot; // last complete slot, -1 none
extern uint32_t host_room_snapshots_skipped;

int Host_DescribeCrash(char *buffer, size_t size);
int Host_DescribeSaveData(char *buffer, size_t size);
void Host_TakeRoomSnapshot(void);
/// 0 when the game cannot save now; non-zero once the attempt was made.
int Host_TestSave(void);
void Host_ControlGraphics(int geometry, int antialiasing, int filtering);
void Host_ControlHd(int enabled, const char *folder);
int Host_RequestImage(int disc);
int Host_ConfirmMovieSkip(void);
/// Room number of a scene token (letters 3 to 5 as digits), -1 otherwise.
int Host_TokenRoom(uint32_t token);
