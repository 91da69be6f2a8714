// STAND-IN for the memory-card manager: no card list, dialog or port state
// exists yet. A card write goes to a fresh hidden temporary file in the card folder in one go
// and is committed through the mod host's save road.
#include "game/gameplay/memcard.h"

#include <stdio.h>
#include <string.h>

#include "lumo/lumo_file.h"
#include "game/runtime/standin_calls.h"
#include "mods/host/vq_extension.h"
#include "platform/lumo_replace.h"

uint8_t g_MemCardFileBuffer[SAVE_CARD_BYTES];
int32_t D_800A5D50;

void MemCard_InitManager(void) {}

int MemCard_WriteTemp(const char *card_name, char *temp)
{
    temp[0] = '\0';
    char path[4096];
    Lumo_AdjustPath(path, card_name, sizeof path);
    // A fresh name for every write: a temporary file that a crash left (or
    // that another writer holds) is never reused, removed or in the way.
    char tag[16];
    snprintf(tag, sizeof tag, "vq-save-%u",
             card_name[0] && card_name[1] && card_name[2] == '1' ? 1u : 0u);
    LumoReplace r;
    if (lumo_replace_open_unique(&r, path, tag) != 0) return -1;
    const int n_temp = snprintf(temp, 4096, "%s", r.temp);
    if (n_temp < 0 || n_temp >= 4096 ||
        lumo_replace_write(&r, g_MemCardFileBuffer, SAVE_CARD_BYTES) != 0 ||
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

// No card dialog exists yet, so nothing is ever armed or polled.
void MemCard_DelayedCallback(void) {}
void MemCard_ClearDelayedCallback(void)
{
    Standin_Record("MemCard_ClearDelayedCallback()");
}
void MemCard_UpdateSavePolling(void) {}
