// The mods' record tail (the last 880 bytes of a card save) as the editor
// reads and writes it: every refused write leaves the save as it was, and a
// stored record reads back.
#include "editor/core/companion.h"
#include "editor/core/junk_counter.h"
#include "editor/core/mod_save.h"
#include "editor/core/save_slot.h"
#include "editor/core/stacks.h"
#include "editor_fuzz.h"

using namespace editor;

namespace
{

// Runs a write on a copy of the save: refused, the copy must be unchanged.
template <typename Write>
std::vector<uint8_t> Attempt(const std::vector<uint8_t> &save, Write write)
{
    // The write gets a copy, so `save` stays the reference for the comparison below and the next
    // attempt can start from the same bytes.
    std::vector<uint8_t> copy = save;
    Status s = write(copy);
    if (!s) vqfuzz::Require(copy == save, "a refused write leaves the save unchanged");
    return copy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > vq::save::kTailSize) return 0;
    std::vector<uint8_t> save = vqfuzz::SaveWithEmptyContainer();
    // Wipes the ready-made container, so the tail is exactly the input followed by zeros; the size
    // check above keeps the copy inside it. The CRC word is not recomputed afterwards.
    std::fill(save.begin() + vq::save::kTail, save.end(), 0);
    std::copy(data, data + size, save.begin() + vq::save::kTail);

    Result<mod_save::ModData> mods = mod_save::ModData::inspect(save);
    // The writes below are tried only on a tail that inspects without error.
    if (!mods) return 0;
    for (const mod_save::Record &r : mods->records)
        (void)mod_save::Record::name(r);
    (void)mods->keys();
    (void)mods->sort();
    (void)junk_counter::read(save);
    (void)companion::link(save);

    Attempt(save, [](std::vector<uint8_t> &s) { return junk_counter::write(s, 4321); });
    const uint16_t keys[] = {56, 200, 220};
    Attempt(save, [&](std::vector<uint8_t> &s) { return mod_save::set_keys(s, keys); });
    mod_save::SortSettings sort;
    sort.auto_ = 1;
    sort.rank = 0x800923F8u;
    sort.category = 0x80092458u;
    Attempt(save, [&](std::vector<uint8_t> &s) { return mod_save::set_sort(s, sort); });

    const std::vector<uint8_t> payload = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> stored = Attempt(save, [&](std::vector<uint8_t> &s) {
        return mod_save::replace_record(s, "fuzz.record", 1, payload, std::nullopt);
    });
    // Attempt returns no status, so a changed save stands for an accepted write; a refused one
    // comes back equal and leaves nothing to read back.
    if (stored != save) {
        Result<mod_save::ModData> again = mod_save::ModData::inspect(stored);
        vqfuzz::Require(again.ok(), "a save with a stored record reads");
        const mod_save::Record *r = again->find("fuzz.record");
        vqfuzz::Require(r && r->payload == payload && r->version == 1,
                        "a stored record reads back as stored");
        // Nothing in this target renews the CRC word after the tail is filled in, so
        // replace_record has to do it as part of storing.
        vqfuzz::Require(vq::ReadU32(stored.data() + vq::save::kCrcWord) ==
                            vq::save::SaveCrc16(stored.data()),
                        "a save with a stored record carries a valid CRC word");
    }

    // The slot is built from `save` itself, so none of the trial writes above show in it.
    if (Result<VqSaveSlot> slot = VqSaveSlot::from_bytes(save, "VEDEZO-049130000000A", 0)) {
        (void)slot->validate_mod_inventory();
        if (Result<stacks::Counts> counts = stacks::read(*slot)) {
            // Writing to a second slot keeps the first one's raw_bytes for the comparison. One
            // entry is set and the rest go back as read; only a refusal is checked.
            VqSaveSlot copy = *slot;
            stacks::Tables tables = counts->tables;
            tables[0][6] = 3;
            if (!stacks::write(copy, tables))
                vqfuzz::Require(copy.raw_bytes == slot->raw_bytes,
                                "a refused stack write leaves the save unchanged");
        }
    }
    return 0;
}
