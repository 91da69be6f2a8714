// STAND-IN for the memory-card manager: no card list, dialog or port state
// exists yet. A card write goes to a temporary file in the card folder in
// one go and is committed through the mod host's save road.
#include "game/gameplay/memcard.h"

#include <stdio.h>
#include <string.h>

#include "lumo/lumo_file.h"
#include "mods/host/vq_extension.h"
#include "platform/lumo_replace.h"

uint8_t g_MemCardFileBuffer[SAVE_CARD_BYTES];
int32_t D_800A5D50;

void MemCard_InitManager(void) {}

int MemCard_WriteTemp(const char *card_name, char *temp)
{
    char path[4096];
    Lumo_AdjustPath(path, card_name, sizeof path);
    const char *slash = strrchr(path, '/');
    const int dir = slash ? (int)(slash - path) + 1 : 0;
    const int n_temp = snprintf(temp, 4096, "%.*s.%.24s.tmp", dir, path, path + dir);
    if (n_temp < 0 || n_temp >= 4096) return -1;
    // A temporary file left by an earlier failed write is not ours to keep.
    remove(temp);
    LumoReplace r;
    if (lumo_replace_open(&r, path, temp) != 0) return -1;
    if (lumo_replace_write(&r, g_MemCardFileBuffer, SAVE_CARD_BYTES) != 0 ||
        lumo_replace_finish_temp(&r) != 0) {
        lumo_replace_cancel(&r);
        return -1;
    }
    return 0;
}

int MemCard_CommitWrite(const char *temp, const char *card_name, int write_ok)
{
    char path[4096];
    Lumo_AdjustPath(path, card_name, sizeof path);
    if (write_ok && vq_mod_save_publish(temp, path) == 1) {
        vq_mod_save_committed(path);
        return 0;
    }
    vq_mod_save_cancelled();
    remove(temp);
    return -1;
}

void MemCard_AbortActiveOperation(int port)
{
    (void)port;
    vq_mod_save_cancelled();
}
