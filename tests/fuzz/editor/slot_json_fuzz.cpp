// A slot JSON document as import-json reads it: refused cleanly, or read into
// a slot whose export reads back to the same document and whose bytes can be
// written.
#include "editor/core/save_slot.h"
#include "editor_fuzz.h"

using namespace editor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    Result<VqSaveSlot> slot = VqSaveSlot::deserialize(text);
    if (!slot) return 0;
    const std::string exported = slot->serialize();
    Result<VqSaveSlot> back = VqSaveSlot::deserialize(exported);
    vqfuzz::Require(back.ok(), "an exported slot imports");
    vqfuzz::Require(back->serialize() == exported, "export, import, export gives the same JSON");

    // What import-json does next: the slot takes its place and is written.
    VqSaveSlot placed = *slot;
    placed.slot_index = std::min<size_t>(placed.slot_index, 14);
    const std::vector<uint8_t> bytes = placed.to_bytes();
    vqfuzz::Require(bytes.size() == vq::save::kSize, "a written slot is one block");
    vqfuzz::Require(placed.crc_valid(), "a written slot carries a valid CRC word");
    (void)placed.validate_inventory();
    return 0;
}
