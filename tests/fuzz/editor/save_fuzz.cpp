// One card save as the editor reads it: the slot model, its lossless write,
// the mods' data in its tail and the inventory operations, and for a share
// of the inputs its JSON form.
#include <algorithm>

#include "editor/core/junk_counter.h"
#include "editor/core/mod_save.h"
#include "editor/core/save_slot.h"
#include "editor/core/stacks.h"
#include "editor_fuzz.h"

using namespace editor;

namespace
{

// What an unedited slot must write back: the block itself, apart from the
// header's icon flag and block count where they were 0 and the CRC word.
std::vector<uint8_t> Unedited(std::vector<uint8_t> block)
{
    if (block[2] == 0) block[2] = 0x11;
    if (block[3] == 0) block[3] = 0x01;
    vq::WriteU32(block.data() + vq::save::kCrcWord, vq::save::SaveCrc16(block.data()));
    return block;
}

void Operations(VqSaveSlot slot)
{
    (void)slot.validate_inventory();
    (void)slot.validate_mod_inventory();
    (void)stacks::read(slot);
    for (int16_t v : slot.inventory_items)
        (void)slot.describe_slot_value(v);
    for (const EquipmentRecord &r : slot.equipment)
        (void)slot.format_equipment_mods(r);
    (void)slot.decode_icon_rgba();
    (void)slot.stack_quantity(0, 0);
    (void)slot.move_inventory_slot(0, 0, 1);
    (void)slot.add_item_to_inventory(6);
    slot.sort_ezu_bag();
    slot.sort_diraz_storage();
    const std::vector<uint8_t> once = slot.to_bytes();
    vqfuzz::Require(slot.to_bytes() == once, "a second write without edits changes nothing");
    vqfuzz::Require(slot.crc_valid(), "a written slot carries a valid CRC word");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 2 * vq::save::kSize) return 0;
    const std::vector<uint8_t> input(data, data + size);
    Result<VqSaveSlot> read = VqSaveSlot::from_bytes(input, "VEDEZO-049130000000A", 0);
    if (!read) return 0;
    // A clear-data save (by its title) goes by its clear-data name, as the
    // game names it; under the other name its title would be renewed.
    if (read->is_clear_data) read = VqSaveSlot::from_bytes(input, "VEDEZO-049130000001A", 0);
    const std::vector<uint8_t> block(input.begin(), input.begin() + vq::save::kSize);

    VqSaveSlot slot = *read;
    (void)slot.crc_valid();
    const std::vector<uint8_t> written = slot.to_bytes();
    // A current HP above the maximum is brought down to it even unedited.
    if (vq::ReadU16(block.data() + vq::save::kCurrentHp) <=
        vq::ReadU16(block.data() + vq::save::kMaxHp))
        vqfuzz::Require(vqfuzz::Same(written, Unedited(block)),
                        "an unedited slot writes its block back");

    // The JSON round trip costs as much as a thousand binary reads, and the
    // inventory operations (each writing the slot) as much as a dozen: a
    // share of the inputs take them.
    if (vqfuzz::Sampled(data, size, 1024)) {
        const std::string text = read->serialize();
        Result<VqSaveSlot> back = VqSaveSlot::deserialize(text);
        vqfuzz::Require(back.ok(), "an exported slot imports");
        vqfuzz::Require(back->serialize() == text, "export, import, export gives the same JSON");
    }

    if (Result<mod_save::ModData> mods = mod_save::ModData::inspect(block)) {
        (void)mods->keys();
        (void)mods->sort();
        for (const mod_save::Record &r : mods->records)
            (void)mod_save::Record::name(r);
    }
    (void)junk_counter::read(block);
    if (vqfuzz::Sampled(data, size, 16)) Operations(*read);
    return 0;
}
