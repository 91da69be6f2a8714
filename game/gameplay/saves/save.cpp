// The save file: the 8192-byte card save built from the running game, its
// Shift-JIS title, the scene block, and the checked load back into the game.
#include "game/gameplay/saves/save.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/game_timers.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/inventory_check.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/menus/name_entry.h"
#include "game/gameplay/menus/notifications.h"
#include "game/gameplay/saves/save_dialogs.h"
#include "game/render/draw2d.h"
#include "game/render/menu_window.h"
#include "game/render/view_state.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/resident.h"
#include "game/runtime/scene_token.h"
#include "game/runtime/scripts/script_game_ops.h"
#include "lumo/lumo_file.h"
#include "mods/host/saves/vq_extension.h"
#include "mods/host/gameapi/vq_game_save.h"
#include "mods/host/lifecycle/vq_hook.h"

namespace sf = vq::save;

// Saving runs in two steps: Save_BuildHeader packs timers, item counts and menu options into
// g_SaveRuntimeState, then Save_BuildCardFile joins header, runtime state and scene block in
// g_MemCardFileBuffer and adds the checksum. The second step does not call the first, so a caller
// must have packed the state already, or the play time in the title is stale. Loading checks the
// whole buffer first, then unpacks the scene block and the runtime state. g_SaveIoCursor is shared
// by these paths and the mod host, and marks where the next scene block is read or written.
static_assert(SAVE_CARD_BYTES == sf::kSize);
static_assert(SAVE_RUNTIME_STATE_BYTES == sf::kRuntimeStateSize);
static_assert(SAVE_SCENE_BLOCK_BYTES == sf::kSceneBlockSize);
// The combat record and its blocks are stored as their little-endian images.
static_assert(std::endian::native == std::endian::little);
// The combat record is stored in two pieces, and the second is copied from record byte 32, so
// max_hp has to stay at that offset.
static_assert(offsetof(CombatRecord, max_hp) == 32);
static_assert(sizeof(WeaponCombatBlock) == sf::kWeaponBlockSize);
static_assert(sizeof(ArmorCombatBlock) == sf::kArmorBlockSize);

alignas(4) uint8_t g_SaveRuntimeState[SAVE_RUNTIME_STATE_BYTES];
uint8_t *g_SaveIoCursor;
const char *g_MemCardFilenameFormatPtr = "bu%d0:VEDEZO-04913000000%c%c";
char g_MemCardFilePath[64];
int32_t g_SaveTitleStyleFlag;
// Cleared when a load begins and set to 1 only after the state is restored, so a refused load
// leaves 0.
int32_t g_MemCardLoadSucceeded;
uint8_t g_SaveTitleBuffer[SAVE_TITLE_BUFFER_BYTES];
SaveSjisArguments g_SaveSjisFormatArguments;
uint8_t g_MemCardIconHeader[256];

// "ＶＱ−%d／%d：%d：%d／ＤＡＹ%D　%s" and "ＶＱ−%d／%d：%d：%d／%s".
const char g_SaveTitleFormatLong[] =
    "\x82\x75\x82\x70\x81\x7C%d\x81\x5E%d\x81\x46%d\x81\x46%d\x81\x5E"
    "\x82\x63\x82\x60\x82\x78%D\x81\x40%s";
const char g_SaveTitleFormatShort[] =
    "\x82\x75\x82\x70\x81\x7C%d\x81\x5E%d\x81\x46%d\x81\x46%d\x81\x5E%s";

namespace
{

// Offsets inside the runtime state and inside the scene block.
constexpr size_t Rs(size_t file_offset)
{
    return file_offset - sf::kRuntimeState;
}
constexpr size_t Sb(size_t file_offset)
{
    return file_offset - sf::kSceneBlock;
}

// Cleared on load, not on save: a stored 0xD987 comes back as 0x1.
constexpr uint32_t kStateBlockDropped = 0xD986; // pause, battle, menu and event bits
constexpr uint32_t kMoveLockDropped = 0x9;
constexpr int kStoryStageVariable = 74;
// Five characters of "bu00:" plus twenty of the name make 25, so index 24 is the last character.
constexpr size_t kSlotLetterInPath = 24; // "bu00:" then the 20-character name
constexpr size_t kIconPalette = 20;      // inside the resident save-icon section
constexpr size_t kIconPixels = 64;
// The game-state bytes the scene block keeps: 4..14.
constexpr size_t kGameStateFirst = 4;
constexpr size_t kGameStateBytes = 11;
static_assert(offsetof(GameState, persist_word) == 4 && offsetof(GameState, room_type) == 8 &&
              offsetof(GameState, requested_entity_bank) == 10 &&
              offsetof(GameState, story_day_flags) == 14);
// The eleven game-state bytes end exactly where the fade mode byte begins, so neither copy
// overwrites the other.
static_assert(sf::kStateWord + kGameStateBytes == sf::kFadeMode);
constexpr size_t kCategoryQuantity = 200 + 10; // workspace: first category record's ammo
constexpr size_t kCategoriesSaved = sf::kCategoryCountEntries;

// True if a battle pointer is set but aims at something other than its saved copy. The file
// records only whether each pointer was set, so any other target would be lost on load.
bool ForeignBattleReference(void)
{
    return (g_EzuBattleState.weapon_block != nullptr &&
            g_EzuBattleState.weapon_block != &g_SavedBattleStateTail) ||
           (g_EzuBattleState.armour_block != nullptr &&
            g_EzuBattleState.armour_block != &g_BattleEquipStateBlock);
}

// Accepts 0 or the expected marker value only. ReadSceneBlock treats any non-zero marker as a set
// pointer, so this test has to come before it.
bool MarkersAllowed(const uint8_t *block)
{
    const uint32_t weapon = vq::ReadU32(block + Sb(sf::kWeaponMarker));
    const uint32_t armor = vq::ReadU32(block + Sb(sf::kArmorMarker));
    return (weapon == 0 || weapon == sf::kWeaponMarkerValue) &&
           (armor == 0 || armor == sf::kArmorMarkerValue);
}

// The scene block of the running game at `out` (2216 bytes).
void WriteSceneBlock(uint8_t *out)
{
    for (size_t i = 0; i < sf::kScriptBankEntries; ++i)
        vq::WriteU32(out + 4 * i, g_ScriptVariableBank[i]);
    vq::WriteU32(out + Sb(sf::kMoveLock), g_FieldMoveLock);
    vq::WriteU32(out + Sb(sf::kSceneToken), g_SceneDispatchToken);
    vq::WriteU32(out + Sb(sf::kStateBlock), g_GameStateBlock);
    memcpy(out + Sb(sf::kStateWord),
           reinterpret_cast<const uint8_t *>(&g_GameState) + kGameStateFirst, kGameStateBytes);
    out[Sb(sf::kFadeMode)] = g_GeomScroll.fade_mode;
    const auto *record = reinterpret_cast<const uint8_t *>(&g_EzuBattleState);
    uint8_t *image = out + Sb(sf::kCombatImage);
    memcpy(image, record, sf::kCombatImageSplit);
    // The record bytes between the split and offset 32 are left out of the image.
    memcpy(image + sf::kCombatImageSplit, record + 32,
           sf::kCombatImageSize - sf::kCombatImageSplit);
    vq::WriteU32(out + Sb(sf::kWeaponMarker),
                 g_EzuBattleState.weapon_block ? sf::kWeaponMarkerValue : 0);
    vq::WriteU32(out + Sb(sf::kArmorMarker),
                 g_EzuBattleState.armour_block ? sf::kArmorMarkerValue : 0);
    // Both blocks are stored even when their pointers are null; the markers alone tell which were
    // in use.
    memcpy(out + Sb(sf::kWeaponBlock), &g_SavedBattleStateTail, sf::kWeaponBlockSize);
    memcpy(out + Sb(sf::kArmorBlock), &g_BattleEquipStateBlock, sf::kArmorBlockSize);
}

// Restores the game from a scene block whose markers were checked.
void ReadSceneBlock(const uint8_t *in)
{
    for (size_t i = 0; i < sf::kScriptBankEntries; ++i)
        g_ScriptVariableBank[i] = vq::ReadU32(in + 4 * i);
    g_SceneDispatchToken = vq::ReadU32(in + Sb(sf::kSceneToken));
    memcpy(reinterpret_cast<uint8_t *>(&g_GameState) + kGameStateFirst, in + Sb(sf::kStateWord),
           kGameStateBytes);
    g_GeomScroll.fade_mode = in[Sb(sf::kFadeMode)];

    auto *record = reinterpret_cast<uint8_t *>(&g_EzuBattleState);
    const uint8_t *image = in + Sb(sf::kCombatImage);
    // This must precede the two copies, or it would wipe restored fields. Bytes in this range that
    // the image does not cover end up zero instead of keeping values from the game that was
    // running.
    memset(record + sf::kCombatImageSplit, 0,
           offsetof(CombatRecord, weapon_block) - sf::kCombatImageSplit);
    memcpy(record, image, sf::kCombatImageSplit);
    memcpy(record + 32, image + sf::kCombatImageSplit,
           sf::kCombatImageSize - sf::kCombatImageSplit);
    // Addresses are not stored, so each pointer is rebuilt from its marker and aimed at the saved
    // copy, whose contents are filled in just below.
    g_EzuBattleState.weapon_block =
        vq::ReadU32(in + Sb(sf::kWeaponMarker)) ? &g_SavedBattleStateTail : nullptr;
    g_EzuBattleState.armour_block =
        vq::ReadU32(in + Sb(sf::kArmorMarker)) ? &g_BattleEquipStateBlock : nullptr;
    memcpy(&g_SavedBattleStateTail, in + Sb(sf::kWeaponBlock), sf::kWeaponBlockSize);
    memcpy(&g_BattleEquipStateBlock, in + Sb(sf::kArmorBlock), sf::kArmorBlockSize);

    g_GameStateBlock = vq::ReadU32(in + Sb(sf::kStateBlock)) & ~kStateBlockDropped;
    g_FieldMoveLock = vq::ReadU32(in + Sb(sf::kMoveLock)) & ~kMoveLockDropped;
}

// The next title argument as a number or as a string.
intptr_t TitleArgument(int index)
{
    if (index < 4) return g_SaveSjisFormatArguments.number[index];
    if (index < 6) return g_SaveSjisFormatArguments.more[index - 4];
    return 0;
}

// Appends a byte while the output has room.
void Put(uint8_t *out, size_t &at, uint8_t byte)
{
    if (at < SAVE_TITLE_BUFFER_BYTES) out[at++] = byte;
}

// In Shift-JIS the full-width digits start at 0x82 0x4F, so 7 becomes 0x82 0x56. Only the last
// decimal digit of n is used, and n must not be negative.
void PutFullWidthDigit(uint8_t *out, size_t &at, int32_t n)
{
    Put(out, at, 0x82);
    Put(out, at, uint8_t(0x4F + n % 10));
}

} // namespace

// Expands %d to two full-width digits, %D to one and %s to a string, taking the arguments in
// order. With %d, 123 prints as 23 because higher digits are dropped. No terminator is written, so
// the caller zeroes the buffer first. Other letters after % print nothing and use up no argument.
void Save_SprintfSjis(uint8_t *out, const char *format)
{
    size_t at = 0;
    int arg = 0;
    for (const char *f = format; *f != '\0' && at < SAVE_TITLE_BUFFER_BYTES; ++f) {
        if (*f != '%') {
            Put(out, at, uint8_t(*f));
            continue;
        }
        const char kind = *++f;
        // Stops here because the loop's own increment would otherwise step past the terminator.
        if (kind == '\0') break;
        if (kind == 'd') {
            const auto n = int32_t(TitleArgument(arg++));
            PutFullWidthDigit(out, at, n / 10);
            PutFullWidthDigit(out, at, n);
        } else if (kind == 'D') {
            PutFullWidthDigit(out, at, int32_t(TitleArgument(arg++)));
        } else if (kind == 's') {
            const auto *text = reinterpret_cast<const char *>(TitleArgument(arg++));
            for (; text != nullptr && *text != '\0'; ++text)
                Put(out, at, uint8_t(*text));
        }
    }
}

// The input is the story-stage script variable, not a time. Stages below 128, negative ones
// included, give day 1; above that the day is 2 plus the number of limits reached, so 500 passes
// 312 and 432 and gives 4. The highest result is 6, which fits the single digit of %D.
int Save_ClassifyPlaytime(int stage)
{
    if (stage < 128) return 1;
    static const uint32_t kLimits[4] = {312, 432, 536, 723};
    int day = 2;
    for (uint32_t limit : kLimits)
        if (uint32_t(stage) >= limit) ++day;
    return day;
}

int Save_GetCurrentMapNumber(void)
{
    char letters[7];
    Text_EncodeBase32(letters, g_SceneDispatchToken);
    return Text_ParseMapNumber(letters);
}

void Save_SetTitleStyleFlag(int flag)
{
    g_SaveTitleStyleFlag = flag;
}

int Save_GetTitleStyleFlag(void)
{
    return g_SaveTitleStyleFlag;
}

// Updates only the fields listed here; other bytes of the runtime state, such as the character
// name, keep what they held.
void Save_BuildHeader(void)
{
    uint8_t *rs = g_SaveRuntimeState;
    for (size_t k = 0; k < kCategoriesSaved; ++k)
        vq::WriteU16(
            rs + Rs(sf::kCategoryCounts) + 2 * k,
            vq::ReadU16(g_InventoryItemWorkspace + kCategoryQuantity + INV_RECORD_BYTES * k));
    vq::WriteU32(rs + Rs(sf::kMenuTint), Draw_GetBlendColor());
    vq::WriteU16(rs + Rs(sf::kMenuClamp), uint16_t(Menu_GetItemContextFlag()));
    // Timers are divided by 60 to whole seconds, so the remainder is lost: 3659 is stored as 60
    // and comes back as 3600.
    vq::WriteU32(rs + Rs(sf::kPlayTime), uint32_t(g_GameTimers.timer[2].current) / 60);
    vq::WriteU32(rs + Rs(sf::kGameTime), uint32_t(g_GameTimers.timer[0].current) / 60);
    rs[Rs(sf::kDrawBaseY)] = Draw_GetBaseY();
    // The submenu selection takes the low two bits and the layout mode the bit above, so selection
    // 1 with layout 1 packs to 5. A selection above 3 would spill into the layout bit.
    rs[Rs(sf::kMenuLayout)] =
        uint8_t(Menu_GetActionSubmenuSelection() | MenuWidget_GetColumnLayoutMode() << 2);
    rs[Rs(sf::kMenuLayoutZero)] = 0;
    vq::WriteU16(rs + Rs(sf::kStoryDay),
                 uint16_t(Save_ClassifyPlaytime(int(g_ScriptVariableBank[kStoryStageVariable]))));
    vq::WriteU16(rs + Rs(sf::kMapNumber), uint16_t(Save_GetCurrentMapNumber()));
}

// Reverses Save_BuildHeader from g_SaveRuntimeState, which must already hold the loaded bytes.
// Story day and map number are not read back, since both are worked out again from the script
// variables and the scene token.
void Save_RestoreHeader(void)
{
    const uint8_t *rs = g_SaveRuntimeState;
    for (size_t k = 0; k < kCategoriesSaved; ++k)
        vq::WriteU16(g_InventoryItemWorkspace + kCategoryQuantity + INV_RECORD_BYTES * k,
                     vq::ReadU16(rs + Rs(sf::kCategoryCounts) + 2 * k));
    Draw_BlendColor(vq::ReadU32(rs + Rs(sf::kMenuTint)));
    Menu_ClampRange(int16_t(vq::ReadU16(rs + Rs(sf::kMenuClamp))));
    g_GameTimers.timer[2].current = int32_t(vq::ReadU32(rs + Rs(sf::kPlayTime)) * 60u);
    g_GameTimers.timer[0].current = int32_t(vq::ReadU32(rs + Rs(sf::kGameTime)) * 60u);
    // Passes the difference between saved and current base Y, reading the saved byte as signed:
    // 0xFE is -2, so with a current value of 3 the call gets -5.
    Draw_SetBaseOffsetPosition(0, int(int8_t(rs[Rs(sf::kDrawBaseY)])) - int(Draw_GetBaseY()));
    const uint8_t options = rs[Rs(sf::kMenuLayout)];
    Menu_SetActionSubmenuSelection(options & 0x3);
    MenuWidget_SetColumnLayoutMode((options >> 2) & 1);
    Menu_CopyPromptCodes(rs + Rs(sf::kCharacterName));
}

// The cursor must point at room for 2216 bytes. It moves on only after a successful write; on -1
// neither the cursor nor the target has changed.
int Save_SerializeTailData(void)
{
    if (g_SaveIoCursor == nullptr || ForeignBattleReference()) return -1;
    WriteSceneBlock(g_SaveIoCursor);
    g_SaveIoCursor += SAVE_SCENE_BLOCK_BYTES;
    return 0;
}

// The markers are checked before anything is restored, so a refusal leaves both the game and the
// cursor untouched.
int Save_DeserializeTail(void)
{
    if (g_SaveIoCursor == nullptr || !MarkersAllowed(g_SaveIoCursor)) return -1;
    ReadSceneBlock(g_SaveIoCursor);
    g_SaveIoCursor += SAVE_SCENE_BLOCK_BYTES;
    return 0;
}

// Returns 0 with a complete card in g_MemCardFileBuffer, or -1. The path check refuses before any
// buffer is touched, but a refusal by the hook or the battle pointer test leaves the card half
// built and without its checksum, so the buffer must not be written out then.
int Save_BuildCardFile(const char *card_name)
{
    char path[4096];
    Lumo_AdjustPath(path, card_name, sizeof path);
    if (vq_mod_save_path(path) < 0) return -1;
    const uint8_t *icon = Text_GetSaveIconData();

    uint8_t *header = g_MemCardIconHeader;
    memset(header, 0, sizeof g_MemCardIconHeader);
    vq::WriteU32(header + sf::kMagic, sf::kMagicWord);

    SaveSjisArguments &args = g_SaveSjisFormatArguments;
    args = {};
    // A final letter A (0x41) gives slot 1; a name too short to hold the letter gives 0.
    args.number[0] =
        strlen(card_name) > kSlotLetterInPath ? card_name[kSlotLetterInPath] - 0x40 : 0;
    const auto s = int32_t(vq::ReadU32(g_SaveRuntimeState + Rs(sf::kPlayTime)));
    // 3725 seconds split into 1 hour, 2 minutes and 5 seconds.
    args.number[1] = s / 3600;
    args.number[2] = s / 60 - args.number[1] * 60;
    args.number[3] = s % 60;
    memset(g_SaveTitleBuffer, 0, sizeof g_SaveTitleBuffer);
    const char *format;
    // The arguments must match the chosen format. The short one reads a string pointer from
    // more[0], while the long one reads the day there and the string from more[1]; mixing them
    // would use a day number as an address.
    if (g_SaveTitleStyleFlag) {
        args.more[0] = reinterpret_cast<intptr_t>(Text_GetMapLocationName(-1));
        format = g_SaveTitleFormatShort;
    } else {
        args.more[0] = Save_ClassifyPlaytime(int(g_ScriptVariableBank[kStoryStageVariable]));
        args.more[1] =
            reinterpret_cast<intptr_t>(Text_GetMapLocationName(Save_GetCurrentMapNumber()));
        format = g_SaveTitleFormatLong;
    }
    Save_SprintfSjis(g_SaveTitleBuffer, format);
    memcpy(header + sf::kTitle, g_SaveTitleBuffer, sf::kTitleSize);
    // Without icon data the palette and pixels stay zero from the earlier clearing.
    if (icon != nullptr) {
        memcpy(header + sf::kPalette, icon + kIconPalette, sf::kPaletteSize);
        memcpy(header + sf::kIcon, icon + kIconPixels, sf::kIconSize);
    }

    uint8_t *card = g_MemCardFileBuffer;
    memcpy(card, header, sf::kHeaderSize);
    // Clears through to the end of the card, so leftovers of an earlier save cannot remain behind
    // the scene block.
    memset(card + sf::kSceneBlock, 0, sf::kSize - sf::kSceneBlock);
    memcpy(card + sf::kRuntimeState, g_SaveRuntimeState, SAVE_RUNTIME_STATE_BYTES);
    g_SaveIoCursor = card + sf::kSceneBlock;
    // The hook sees the finished header and runtime state but a still empty scene block. The mod
    // host holds the cursor's address, which is why the cursor is tested again afterwards.
    if (vq_hook_dispatch(VQ_HOOK_SAVE_WRITE, card) < 0) return -1;
    if (g_SaveIoCursor == nullptr || ForeignBattleReference()) return -1;
    WriteSceneBlock(g_SaveIoCursor);
    // Computed last so that it takes in the hook's changes; a later edit to the covered bytes
    // would make the load check fail.
    vq::WriteU32(card + sf::kCrcWord, sf::SaveCrc16(card));
    g_SaveIoCursor = card + sf::kTail;
    D_800A5D50 = SAVE_CARD_BYTES;
    return 0;
}

// Builds a save of the running game, then puts back the runtime state, battle pointers and
// D_800A5D50. The card buffer, the title buffers and g_SaveIoCursor are not put back, so their
// previous contents are lost.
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
    // Reached on failure as well, so the battle never keeps the temporary pointers.
    g_EzuBattleState.weapon_block = weapon;
    g_EzuBattleState.armour_block = armour;
    memcpy(g_SaveRuntimeState, s_kept, sizeof s_kept);
    D_800A5D50 = pending;
    return rc;
}

void Save_LoadCardFileIntoRuntime(void)
{
    g_MemCardLoadSucceeded = 0;
    uint8_t *card = g_MemCardFileBuffer;
    char path[4096];
    Lumo_AdjustPath(path, g_MemCardFilePath, sizeof path);
    // Every check before any change: a refused save leaves the game as it was.
    const bool admitted = vq::ReadU32(card + sf::kCrcWord) == sf::SaveCrc16(card) &&
                          Inv_ValidateSavedInventory(card + sf::kRuntimeState) != 0 &&
                          vq_mod_load_admit(path, card) >= 0 &&
                          MarkersAllowed(card + sf::kSceneBlock);
    if (!admitted) {
        Menu_DestroyMemCardProgressWidget();
        Menu_CreateTwoLineDialog(85, 86);
        return;
    }
    ReadSceneBlock(card + sf::kSceneBlock);
    // Must come before Save_RestoreHeader, which reads this copy and not the card.
    memcpy(g_SaveRuntimeState, card + sf::kRuntimeState, SAVE_RUNTIME_STATE_BYTES);
    g_SaveIoCursor = card + sf::kTail;
    Save_RestoreHeader();
    g_MemCardLoadSucceeded = 1;
    // Runs after the restore, so the hook finds the loaded game in place; its result is not used,
    // and it cannot refuse the load.
    vq_hook_dispatch(VQ_HOOK_SAVE_READ, card);
    Menu_DestroyMemCardProgressWidget();
    Menu_CreateNotificationDialog(84, 0);
    Menu_SetDeferredCallback(Save_CancelUiFlow);
}

void Save_PostInitStub(void) {}

int Save_BindModHost(void)
{
    // Static so that the table's address stays valid after the return. It hands out the address of
    // the cursor, letting the host move it, and the aside builder, so a build requested by the
    // host keeps the runtime state intact.
    static const VqGameSave table = {
        g_MemCardFileBuffer,        g_SaveRuntimeState,   &g_SaveIoCursor,
        &g_GameState.flags,         &g_GameStateBlock,    &g_SceneDispatchCur,
        Save_BuildCardFileAside,    Save_DeserializeTail, Save_RestoreHeader,
        Inv_ValidateSavedInventory, Script_EncodeBarcode,
    };
    return vq_save_bind_game(&table);
}
