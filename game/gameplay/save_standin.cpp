// STAND-IN for the game's save file and memory-card manager: the least of
// Save_BuildCardFile, the card commit calls and the card load that drive the
// mod host's save road until the real modules exist. The card image gets a
// plain header, the runtime state, the script block and the card checksum;
// writes go to a temporary file in the card folder in one go.
#include "game/gameplay/save_standin.h"

#include <stdio.h>
#include <string.h>

#include <vq/mod_save_format.h>

#include "lumo/lumo_file.h"
#include "mods/host/vq_extension.h"
#include "mods/host/vq_hook.h"

namespace ms = vq::modsave;

uint8_t g_MemCardFileBuffer[SAVE_CARD_BYTES];
uint8_t g_SaveRuntimeState[SAVE_RUNTIME_STATE_BYTES];
uint8_t g_SaveScriptBlock[7312 - 5092];
int32_t D_800A5D50;
uint8_t *g_SaveIoCursor;
EzuBattleState g_EzuBattleState = {g_SavedBattleStateTail, g_BattleEquipStateBlock};
const char *g_MemCardFilenameFormatPtr = "bu%d0:VEDEZO-04913000000%c%c";
MenuWidgetSimpleDescriptor g_MenuWidgetSimpleDescriptors[65];
MenuWidgetGridDescriptor g_MenuWidgetGridDescriptors[65];
uint8_t g_SavedBattleStateTail[64];
uint8_t g_BattleEquipStateBlock[64];
uint32_t g_GameFlags;
uint32_t g_StateBlockFlags;
uint16_t g_SceneToken;
uint16_t g_RequestedSceneToken;

// Stand-in place of the scene token inside the runtime state.
#define STANDIN_SCENE_TOKEN_AT 0x5E

static void host_path(const char *card_name, char *out)
{
    Lumo_AdjustPath(out, card_name, 4096);
}

int Save_BuildCardFile(const char *card_name)
{
    char path[4096];
    host_path(card_name, path);
    if (vq_mod_save_path(path) < 0) return -1;
    uint8_t *card = g_MemCardFileBuffer;
    memset(card, 0, ms::kCardScriptBlock);
    card[0] = 'S';
    card[1] = 'C';
    memset(card + ms::kCardScriptBlock, 0, SAVE_CARD_BYTES - ms::kCardScriptBlock);
    memcpy(card + ms::kCardRuntimeState, g_SaveRuntimeState, SAVE_RUNTIME_STATE_BYTES);
    if (vq_hook_dispatch(VQ_HOOK_SAVE_WRITE, card) < 0) return -1;
    if ((g_EzuBattleState.weapon_block != nullptr && g_EzuBattleState.weapon_block != g_SavedBattleStateTail) ||
        (g_EzuBattleState.armour_block != nullptr && g_EzuBattleState.armour_block != g_BattleEquipStateBlock))
        return -1;
    memcpy(card + ms::kCardScriptBlock, g_SaveScriptBlock, sizeof g_SaveScriptBlock);
    ms::WriteU32(card + ms::kCardMarker1, ms::kCardMarker1Value);
    ms::WriteU32(card + ms::kCardMarker2, ms::kCardMarker2Value);
    ms::WriteU32(card + ms::kCardChecksum, ms::CardChecksum(card));
    D_800A5D50 = SAVE_CARD_BYTES;
    return 0;
}

void Save_BuildHeader(void)
{
    ms::WriteU16(g_SaveRuntimeState + STANDIN_SCENE_TOKEN_AT, g_SceneToken);
}

static int marker_ok(uint32_t v, uint32_t allowed)
{
    return v == 0 || v == allowed;
}

int Save_DeserializeTail(void)
{
    const uint8_t *p = g_SaveIoCursor;
    if (p == nullptr) return 1;
    if (!marker_ok(ms::ReadU32(p + (ms::kCardMarker1 - ms::kCardScriptBlock)),
                   ms::kCardMarker1Value) ||
        !marker_ok(ms::ReadU32(p + (ms::kCardMarker2 - ms::kCardScriptBlock)),
                   ms::kCardMarker2Value))
        return 1;
    memcpy(g_SaveScriptBlock, p, sizeof g_SaveScriptBlock);
    return 0;
}

void Save_RestoreHeader(void) {}

int Inv_ValidateSavedInventory(const uint8_t *runtime_state)
{
    return runtime_state != nullptr ? 1 : 0;
}

uint16_t Save_SavedSceneToken(const uint8_t *runtime_state)
{
    return ms::ReadU16(runtime_state + STANDIN_SCENE_TOKEN_AT);
}

void Script_EncodeBarcode(uint16_t token)
{
    g_RequestedSceneToken = token;
}

int MemCard_WriteTemp(const char *card_name, char *temp)
{
    char path[4096];
    host_path(card_name, path);
    const char *slash = strrchr(path, '/');
    int dir = slash ? (int)(slash - path) + 1 : 0;
    int n_temp = snprintf(temp, 4096, "%.*s.%.24s.tmp", dir, path, path + dir);
    if (n_temp < 0 || n_temp >= 4096) return -1;
    FILE *f = fopen(temp, "wb");
    if (f == nullptr) return -1;
    size_t n = fwrite(g_MemCardFileBuffer, 1, SAVE_CARD_BYTES, f);
    int closed = fclose(f);
    if (n != SAVE_CARD_BYTES || closed != 0) {
        remove(temp);
        return -1;
    }
    return 0;
}

int MemCard_CommitWrite(const char *temp, const char *card_name, int write_ok)
{
    char path[4096];
    host_path(card_name, path);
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

int Save_LoadCardFileIntoRuntime(const char *card_name)
{
    char path[4096];
    host_path(card_name, path);
    FILE *f = fopen(path, "rb");
    if (f == nullptr) return -1;
    size_t n = fread(g_MemCardFileBuffer, 1, SAVE_CARD_BYTES, f);
    fclose(f);
    uint8_t *card = g_MemCardFileBuffer;
    if (n != SAVE_CARD_BYTES ||
        (ms::CardChecksum(card) ^ ms::ReadU32(card + ms::kCardChecksum)) != 0 ||
        !Inv_ValidateSavedInventory(card + ms::kCardRuntimeState))
        return -1;
    if (vq_mod_load_admit(path, card) < 0) return -1;
    g_SaveIoCursor = card + ms::kCardScriptBlock;
    if (Save_DeserializeTail() != 0) return -1;
    memcpy(g_SaveRuntimeState, card + ms::kCardRuntimeState, SAVE_RUNTIME_STATE_BYTES);
    vq_hook_dispatch(VQ_HOOK_SAVE_READ, card);
    return 0;
}

int Save_SerializeTailData(void)
{
    if (!g_SaveIoCursor) return -1;
    if ((g_EzuBattleState.weapon_block != nullptr &&
         g_EzuBattleState.weapon_block != g_SavedBattleStateTail) ||
        (g_EzuBattleState.armour_block != nullptr &&
         g_EzuBattleState.armour_block != g_BattleEquipStateBlock))
        return -1;
    memcpy(g_SaveIoCursor, g_SaveScriptBlock, 2216);
    g_SaveIoCursor += 2216;
    return 0;
}

int Save_ClassifyPlaytime(int stage)
{
    static const int kLimits[5] = {128, 312, 432, 536, 723};
    int day = 1;
    for (int limit : kLimits)
        if (stage >= limit) ++day;
    return day > 6 ? 6 : day;
}
