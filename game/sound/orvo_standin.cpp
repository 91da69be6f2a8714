// STAND-IN until the sound driver lands: no music plays, so the commands have
// nothing to act on; the SPU starts and sample blocks reach sound RAM.
#include "game/sound/orvo_standin.h"

#include "lumo/libspu.h"

void Orvo_Cmd_F0(void) {}
void Orvo_Cmd_F1(void) {}
void Orvo_Cmd_D8(int) {}
void Orvo_Cmd_98_9A_9C(int) {}
void Orvo_Cmd_99_9B_9D(int) {}
void Spu_InitHardware(void)
{
    SpuInit();
}
void Spu_Shutdown(void) {}

int Spu_UploadSampleBlockBlocking(const uint8_t *block, size_t size)
{
    // Sound RAM is 512 KiB; the first 4 KiB hold the capture buffers.
    if (!block || size == 0 || size > 512 * 1024 - 0x1010) return -1;
    SpuSetTransferMode(0);
    SpuSetTransferStartAddr(0x1010);
    SpuWrite(block, uint32_t(size));
    return 0;
}

int CdRom_ReadAssetSectors(int, int, int, void *, int, int)
{
    return -1;
}
