// STAND-IN for the save file: the least of the card build, the scene-block
// writer and reader and the card load that drive the mod host's save road.
// The card image gets a plain header, the runtime state, the scene block
// (kept whole as bytes, with the running scene token in its place) and the
// card checksum; no title, icon or live header values are filled in.
#include "game/gameplay/save.h"

#include <stdio.h>
#include <string.h>

#include <vq/mod_save_format.h>
#include <vq/save_file.h>

#include "game/gameplay/combat_record.h"
#include "game/gameplay/inventory_check.h"
#include "game/runtime/game_state.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/script_game_ops.h"
#include "lumo/lumo_file.h"
#include "mods/host/vq_extension.h"
#include "mods/host/vq_game_save.h"
#include "mods/host/vq_hook.h"

namespace ms = vq::modsave;

alignas(4) uint8_t g_SaveRuntimeState[SAVE_RUNTIME_STATE_BYTES];
// Points at a scene block inside a card image. Save_SerializeTailData and Save_DeserializeTail
// move it on by SAVE_SCENE_BLOCK_BYTES when they succeed and leave it alone when they fail.
uint8_t *g_SaveIoCursor;
const char *g_MemCardFilenameFormatPtr = "bu%d0:VEDEZO-04913000000%c%c";

namespace
{

// The scene block as the card holds it, CRC word included.
uint8_t s_scene_block[ms::kCardTail - ms::kCardScriptBlock];
// kSceneToken counts from the start of the card, so the block's own offset is taken off to index
// the block.
constexpr size_t kTokenInBlock = vq::save::kSceneToken - ms::kCardScriptBlock;

// A null reference passes; one that is set must point at its saved copy, or both the card builder
// and the serializer refuse.
bool ForeignBattleReference(void)
{
    return (g_EzuBattleState.weapon_block != nullptr &&
            g_EzuBattleState.weapon_block != &g_SavedBattleStateTail) ||
           (g_EzuBattleState.armour_block != nullptr &&
            g_EzuBattleState.armour_block != &g_BattleEquipStateBlock);
}

// The scene block of the running game at `out` (2216 bytes).
void WriteSceneBlock(uint8_t *out)
{
    // The whole block goes first because it still carries the token it was loaded with, which the
    // next line replaces with the running one.
    memcpy(out, s_scene_block, SAVE_SCENE_BLOCK_BYTES);
    ms::WriteU32(out + kTokenInBlock, g_SceneDispatchToken);
}

bool MarkerAllowed(uint32_t v, uint32_t allowed)
{
    return v == 0 || v == allowed;
}

} // namespace

// The mod host is asked about the path before the buffer is touched. A later refusal leaves the
// buffer half built, but D_800A5D50 is set only on success.
int Save_BuildCardFile(const char *card_name)
{
    char path[4096];
    Lumo_AdjustPath(path, card_name, sizeof path);
    if (vq_mod_save_path(path) < 0) return -1;
    uint8_t *card = g_MemCardFileBuffer;
    memset(card, 0, ms::kCardScriptBlock);
    card[0] = 'S';
    card[1] = 'C';
    memset(card + ms::kCardScriptBlock, 0, SAVE_CARD_BYTES - ms::kCardScriptBlock);
    memcpy(card + ms::kCardRuntimeState, g_SaveRuntimeState, SAVE_RUNTIME_STATE_BYTES);
    // Hooks find the runtime state already in the card. The scene block, markers and checksum
    // follow, so they overwrite whatever a hook put in those places.
    if (vq_hook_dispatch(VQ_HOOK_SAVE_WRITE, card) < 0) return -1;
    if (ForeignBattleReference()) return -1;
    WriteSceneBlock(card + ms::kCardScriptBlock);
    ms::WriteU32(card + ms::kCardMarker1, ms::kCardMarker1Value);
    ms::WriteU32(card + ms::kCardMarker2, ms::kCardMarker2Value);
    // Taken last, since the load recomputes it over the finished card and refuses a mismatch.
    ms::WriteU32(card + ms::kCardChecksum, ms::CardChecksum(card));
    D_800A5D50 = SAVE_CARD_BYTES;
    return 0;
}

// Builds a card while the game keeps its own values: the runtime state, both battle references and
// D_800A5D50 are put back whether or not the build succeeded. The card stays in
// g_MemCardFileBuffer. The static copy rules out nested calls.
int Save_BuildCardFileAside(const char *card_name)
{
    static uint8_t s_kept[SAVE_RUNTIME_STATE_BYTES];
    memcpy(s_kept, g_SaveRuntimeState, sizeof s_kept);
    void *const weapon = g_EzuBattleState.weapon_block;
    void *const armour = g_EzuBattleState.armour_block;
    const int32_t pending = D_800A5D50;
    Save_BuildHeader();
    // The card builder accepts only the saved copies as targets.
    if (weapon != nullptr) g_EzuBattleState.weapon_block = &g_SavedBattleStateTail;
    if (armour != nullptr) g_EzuBattleState.armour_block = &g_BattleEquipStateBlock;
    const int rc = Save_BuildCardFile(card_name);
    g_EzuBattleState.weapon_block = weapon;
    g_EzuBattleState.armour_block = armour;
    memcpy(g_SaveRuntimeState, s_kept, sizeof s_kept);
    D_800A5D50 = pending;
    return rc;
}

void Save_BuildHeader(void) {}

int Save_DeserializeTail(void)
{
    const uint8_t *p = g_SaveIoCursor;
    if (p == nullptr) return -1;
    if (!MarkerAllowed(ms::ReadU32(p + (ms::kCardMarker1 - ms::kCardScriptBlock)),
                       ms::kCardMarker1Value) ||
        !MarkerAllowed(ms::ReadU32(p + (ms::kCardMarker2 - ms::kCardScriptBlock)),
                       ms::kCardMarker2Value))
        return -1;
    // Copied only after both markers passed, so a refused block leaves the held one as it was.
    memcpy(s_scene_block, p, sizeof s_scene_block);
    g_SaveIoCursor += SAVE_SCENE_BLOCK_BYTES;
    return 0;
}

void Save_RestoreHeader(void) {}

int Save_LoadCardFileIntoRuntime(const char *card_name)
{
    char path[4096];
    Lumo_AdjustPath(path, card_name, sizeof path);
    FILE *f = fopen(path, "rb");
    if (f == nullptr) return -1;
    const size_t n = fread(g_MemCardFileBuffer, 1, SAVE_CARD_BYTES, f);
    fclose(f);
    uint8_t *card = g_MemCardFileBuffer;
    if (n != SAVE_CARD_BYTES ||
        (ms::CardChecksum(card) ^ ms::ReadU32(card + ms::kCardChecksum)) != 0 ||
        !Inv_ValidateSavedInventory(card + ms::kCardRuntimeState))
        return -1;
    if (vq_mod_load_admit(path, card) < 0) return -1;
    g_SaveIoCursor = card + ms::kCardScriptBlock;
    if (Save_DeserializeTail() != 0) return -1;
    // Every refusal lies above this line, so a rejected card never reaches the runtime state,
    // though the card buffer has been overwritten by then.
    memcpy(g_SaveRuntimeState, card + ms::kCardRuntimeState, SAVE_RUNTIME_STATE_BYTES);
    vq_hook_dispatch(VQ_HOOK_SAVE_READ, card);
    return 0;
}

int Save_SerializeTailData(void)
{
    if (!g_SaveIoCursor || ForeignBattleReference()) return -1;
    WriteSceneBlock(g_SaveIoCursor);
    g_SaveIoCursor += SAVE_SCENE_BLOCK_BYTES;
    return 0;
}

// Counts the limits reached: stage 127 gives day 1, 312 reaches two limits and gives 3, 723
// reaches all five and gives 6.
int Save_ClassifyPlaytime(int stage)
{
    static const int kLimits[5] = {128, 312, 432, 536, 723};
    int day = 1;
    for (int limit : kLimits)
        if (stage >= limit) ++day;
    return day > 6 ? 6 : day;
}

void Save_PostInitStub(void) {}

int Save_BindModHost(void)
{
    // Static because the mod host receives its address. Entries are matched by position, so their
    // order must follow VqGameSave.
    static const VqGameSave table = {
        g_MemCardFileBuffer,        g_SaveRuntimeState,   &g_SaveIoCursor,
        &g_GameState.flags,         &g_GameStateBlock,    &g_SceneDispatchCur,
        Save_BuildCardFileAside,    Save_DeserializeTail, Save_RestoreHeader,
        Inv_ValidateSavedInventory, Script_EncodeBarcode,
    };
    return vq_save_bind_game(&table);
}
