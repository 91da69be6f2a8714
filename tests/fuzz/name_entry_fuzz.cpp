// Name entry over hostile names: a name field as a save might hold it, the
// letters the grid appends, and a resident pack whose default names may be
// any length. Every edit must stay inside the edited field (the bytes around
// it are checked), and the dialogue copy inside its 17 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/gameplay/menus/name_entry.h"
#include "game/gameplay/saves/save.h"
#include "game/render/dialogue.h"
#include "game/runtime/loading/resident.h"

namespace
{

constexpr size_t kHead = 24; // 8 operation bytes, then a 16-byte name
constexpr uint8_t kFill = 0xA5;
constexpr size_t kItemNames[2] = {4804, 4820};
constexpr size_t kPlayerName = 16;

// The field a selection edits: its offset and size.
size_t FieldSize(size_t at)
{
    return at == kPlayerName ? 13 : 16;
}

void CheckOutside(size_t at)
{
    const size_t size = FieldSize(at);
    for (size_t i = 0; i < sizeof g_SaveRuntimeState; ++i)
        if ((i < at || i >= at + size) && g_SaveRuntimeState[i] != kFill) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHead || size - kHead > RESIDENT_PACK_BYTES) return 0;
    const uint8_t *ops = data, *name = data + 8;
    std::memcpy(g_ResidentDataPack, data + kHead, size - kHead);
    const bool pack = Resident_Validate(size - kHead) == 0;

    std::memset(g_SaveRuntimeState, kFill, sizeof g_SaveRuntimeState);
    uint8_t record[32] = {};
    record[4] = ops[0];
    record[6] = ops[1] & 15;
    const bool item = ops[2] & 1;
    Save_SelectMetadataWindow(item ? record : nullptr);
    const size_t at = item ? kItemNames[record[6] == 9] : kPlayerName;
    uint8_t *field = g_SaveRuntimeState + at;
    if (Save_GetMetadataCursor() != field) std::abort();
    std::memcpy(field, name, FieldSize(at) - 1);
    field[FieldSize(at) - 1] = 0xFF; // a save's name always ends inside its field
    if (pack && (ops[2] & 2)) Save_LoadMetadataWindowText();
    for (int i = 3; i < 8; ++i) {
        if (ops[i] == 0) {
            Save_DeleteMetadataChar();
        } else {
            const uint8_t letter[2] = {ops[i], uint8_t(ops[i] ^ 0x5A)};
            Save_AppendMetadataLetter(letter, ops[i] >= 0xFB ? 2 : 1);
        }
        if (Save_GetMetadataRemainingChars() < 0) std::abort();
        CheckOutside(at);
    }
    Menu_CopyPromptCodes(field);
    if (g_TextboxNameGlyphs[TEXTBOX_NAME_BYTES] > TEXTBOX_NAME_BYTES - 1) std::abort();
    return 0;
}
