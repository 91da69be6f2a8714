// STAND-IN until the sound driver lands: the commands and start-up calls the
// host and the game runtime make, under their final names.
#pragma once

#include <cstddef>
#include <cstdint>

/// Stops all music in both music banks.
void Orvo_Cmd_F0(void);
/// Stops all sound effects.
void Orvo_Cmd_F1(void);
/// Global tempo and pitch scale.
void Orvo_Cmd_D8(int scale);
/// Resumes music and effects.
void Orvo_Cmd_98_9A_9C(int arg);
/// Pauses music and effects.
void Orvo_Cmd_99_9B_9D(int arg);
/// Starts the SPU and the driver's tick.
void Spu_InitHardware(void);
/// Stops the driver's tick and the SPU.
void Spu_Shutdown(void);
/// Uploads a sample block of `size` bytes to sound RAM; 0, or -1 when refused.
int Spu_UploadSampleBlockBlocking(const uint8_t *block, size_t size);
/// Reads sound archive entry `index` for the uploader of `type`; the sound
/// archive is not read yet, so this reports failure (-1).
int CdRom_ReadAssetSectors(int type, int index, int slot, void *buffer, int chunk, int blocking);
