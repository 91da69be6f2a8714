// Room 272's VRAM snapshot class.
#include "game/rooms/m272/room_m272.h"

#include "game/runtime/frame.h"
#include "game/runtime/game_state.h"
#include "lumo/kernel.h"

#include <cstring>

// Each create acts on whatever g_RoomM272Phase holds, so a create in phase 0 has to run before the
// command sets 1 and a second create copies the strip and the block back.
const Rect RoomM272_BlobA = {0, 448, 320, 64};
const Rect RoomM272_BlobB = {320, 256, 192, 256};
const Rect RoomM272_BlobC = {768, 256, 192, 256};
uint16_t RoomM272_Rec[ROOMM272_REC_PIXELS];
int32_t g_RoomM272Phase;

namespace
{

int Nop(void)
{
    return 0;
}

int Idle(PmInstance *)
{
    return 0;
}

} // namespace

const PmClass g_RoomM272Handlers = {
    Nop, RoomM272_Cinematic, RoomM272_SetPhase, Idle, Idle, Idle, Nop,
};

int RoomM272_Cinematic(PmInstance *)
{
    if (g_RoomM272Phase == 0) {
        StoreImage(&RoomM272_BlobA, RoomM272_Rec);
        MoveImage(&RoomM272_BlobB, 768, 256);
        // Waits for the queued copies, so the strip is complete in RoomM272_Rec before the handler
        // returns.
        DrawSync(0);
    } else if (g_RoomM272Phase == 1) {
        LoadImage(&RoomM272_BlobA, RoomM272_Rec);
        MoveImage(&RoomM272_BlobC, 320, 256);
        // Both copies have to be finished before the display is switched on below.
        DrawSync(0);
        VSync(2);
        PutDispEnv(&g_RenderDispEnvArray[g_ActiveDrawSlot]);
        SetDispMask(1);
    }
    return 0;
}

int RoomM272_SetPhase(PmInstance *, int, int, intptr_t x, intptr_t, intptr_t)
{
    g_RoomM272Phase = int32_t(x);
    return 0;
}

void RoomM272_Reset(void)
{
    g_RoomM272Phase = 0;
    std::memset(RoomM272_Rec, 0, sizeof RoomM272_Rec);
}
