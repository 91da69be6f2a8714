// VqSaveSlot's operations on the bag, Diraz's storage and the vault: stack
// quantities, moves, sorting and the checks run before a slot is written.
#include <algorithm>
#include <cstdio>
#include <set>

#include <vq/bytes_le.h>
#include <vq/checksum.h>
#include <vq/mod_save_format.h>

#include "editor/core/companion.h"
#include "editor/core/save_slot.h"
#include "editor/core/stacks.h"
#include "editor/core/tables.h"

namespace editor
{

namespace
{

constexpr size_t kListLengths[3] = {50, 100, 82};
// A list entry of 256 + n refers to equipment record n, so 383 is record 127, the last of 128.
constexpr int16_t kRefBase = 256;
constexpr int16_t kRefLast = 383;
constexpr int16_t kCategoryFirst = 512;
constexpr int16_t kCategoryLast = 520;
constexpr uint8_t kMaxCopies = 99;

bool IsBaseItem(int16_t v)
{
    return v >= 1 && v <= 255;
}
bool IsRecordRef(int16_t v)
{
    return v >= kRefBase && v <= kRefLast;
}
bool IsActive(const EquipmentRecord &r)
{
    return r.icon_id != 0 && r.item_id != 0;
}

std::string Hex(unsigned v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

// First position holding `value`, or the list's length.
size_t FirstPosition(const std::vector<int16_t> &list, int16_t value)
{
    return static_cast<size_t>(std::find(list.begin(), list.end(), value) - list.begin());
}

size_t Occurrences(const std::vector<int16_t> &list, int16_t value)
{
    return static_cast<size_t>(std::count(list.begin(), list.end(), value));
}

// Smaller ranks sort first. Ammo and crates share rank 8, which sort_key also gives to the pool
// values 512 to 520.
uint8_t CategoryRank(ItemCategory c)
{
    switch (c) {
    case ItemCategory::Handgun:
        return 0;
    case ItemCategory::MachineGun:
        return 1;
    case ItemCategory::Rifle:
        return 2;
    case ItemCategory::Shotgun:
        return 3;
    case ItemCategory::GrenadeLauncher:
        return 4;
    case ItemCategory::RocketLauncher:
        return 5;
    case ItemCategory::MeleeWeapon:
        return 6;
    case ItemCategory::Armor:
        return 7;
    case ItemCategory::Ammo:
    case ItemCategory::Crate:
        return 8;
    case ItemCategory::Consumable:
        return 9;
    case ItemCategory::StatUpgrade:
        return 10;
    case ItemCategory::Tool:
        return 11;
    case ItemCategory::VantorEnergy:
        return 12;
    case ItemCategory::TradingCard:
        return 13;
    case ItemCategory::KeyItem:
        return 14;
    case ItemCategory::Empty:
        return 15;
    }
    return 15;
}

// The records stamp of the custom-item ledger over an image of records.
uint32_t RecordsStamp(std::span<const uint8_t> image)
{
    // Each record gets its own FNV-1a hash over eight of its bytes in the fixed order below, which
    // is then folded into the running hash together with byte 0. Changing the order of bytes or
    // records changes the stamp. Byte 5 and bytes 10 to 31 do not affect it, and a trailing piece
    // shorter than 32 bytes is skipped.
    uint32_t h = vq::kFnv1aOffsetBasis;
    for (size_t at = 0; at + 32 <= image.size(); at += 32) {
        const uint8_t *rec = image.data() + at;
        uint32_t r = vq::kFnv1aOffsetBasis;
        for (size_t i : {2, 3, 4, 6, 1, 7, 8, 9})
            r = (r ^ rec[i]) * vq::kFnv1aPrime;
        h = (r ^ ((h ^ rec[0]) * vq::kFnv1aPrime)) * vq::kFnv1aPrime;
    }
    return h;
}

// Whether a bag entry may be equipped in a slot taking kinds lo..hi.
bool EquippableEntry(const VqSaveSlot &s, int16_t entry, uint8_t lo, uint8_t hi)
{
    // A reference is judged by the kind stored in its record, a plain item by the kind in the item
    // table. Entry 261 looks at record 5.
    if (IsRecordRef(entry)) {
        size_t n = static_cast<size_t>(entry - kRefBase);
        return n < s.equipment.size() && s.equipment[n].kind >= lo && s.equipment[n].kind <= hi;
    }
    if (IsBaseItem(entry)) {
        uint8_t kind = tables::item_metadata(static_cast<uint8_t>(entry)).kind;
        return kind >= lo && kind <= hi;
    }
    return false;
}

Status CheckEquipped(const VqSaveSlot &s, int8_t slot, uint8_t lo, uint8_t hi)
{
    // -1 means that nothing is equipped. Other negative values are refused before the cast to
    // size_t, which would turn them into huge indexes.
    if (slot == -1) return Ok{};
    if (slot < 0 || slot > 49)
        return Error("Invalid equipped inventory slot " + std::to_string(slot));
    if (static_cast<size_t>(slot) >= s.inventory_items.size() ||
        !EquippableEntry(s, s.inventory_items[static_cast<size_t>(slot)], lo, hi))
        return Error("Equipped slot " + std::to_string(slot) +
                     " does not contain compatible equipment");
    return Ok{};
}

std::optional<size_t> FreeRecord(const std::vector<EquipmentRecord> &records, size_t from = 0)
{
    for (size_t n = from; n < records.size(); ++n) {
        if (records[n].icon_id == 0 || records[n].item_id == 0) return n;
    }
    return std::nullopt;
}

} // namespace

// [SECTION] Lists and stacks

#define VQ_LIST(slot, kind)                                                                        \
    ((kind) == 0 ? (slot).inventory_items : (kind) == 1 ? (slot).storage : (slot).special_storage)

// The stack tables hold, for each list and item, the copies beyond one, and these belong to the
// item's first slot in that list. With 4 extras and the item in slots 3 and 7, slot 3 reports 5
// and slot 7 reports 1. Equipment references and pool values report 1 as well.
Result<uint8_t> VqSaveSlot::stack_quantity(uint8_t kind, size_t position) const
{
    // VQ_LIST maps every kind above 1 to the special storage, so kind has to be checked before the
    // macro is used.
    if (kind > 2 || position >= VQ_LIST(*this, kind).size()) return Error("Invalid inventory slot");
    const std::vector<int16_t> &list = VQ_LIST(*this, kind);
    int16_t item = list[position];
    if (item == 0) return uint8_t{0};
    if (!IsBaseItem(item) || FirstPosition(list, item) != position) return uint8_t{1};
    Result<stacks::Counts> counts = stacks::read(*this);
    if (!counts) return counts.error();
    if (!counts->present) return uint8_t{1};
    return static_cast<uint8_t>(1 + counts->tables[kind][static_cast<size_t>(item)]);
}

Status VqSaveSlot::set_stack_quantity(uint8_t kind, size_t position, uint8_t quantity)
{
    if (quantity < 1 || quantity > kMaxCopies) return Error("Quantity must be 1 through 99");
    if (kind > 2 || position >= VQ_LIST(*this, kind).size()) return Error("Invalid inventory slot");
    const std::vector<int16_t> &list = VQ_LIST(*this, kind);
    int16_t item = list[position];
    if (!IsBaseItem(item) || FirstPosition(list, item) != position)
        return Error("Choose the first slot containing this item");
    if (!stacks::stackable(item)) return Error("This item cannot stack");
    // Each further slot with this item is one copy, and `quantity` already includes the first
    // slot, hence the -1. With three slots, a quantity of 97 makes 99 and passes; 98 makes 100 and
    // is refused.
    if (Occurrences(list, item) + quantity - 1 > kMaxCopies)
        return Error("Total copies of this item would exceed 99");
    Result<stacks::Counts> counts = stacks::read(*this);
    if (!counts) return counts.error();
    if (!counts->present)
        return Error("This save has no stack data; enable Stacks and save in the game first");
    counts->tables[kind][static_cast<size_t>(item)] = static_cast<uint8_t>(quantity - 1);
    return stacks::write(*this, counts->tables);
}

// Under stacking, the item's first slot takes its extra copies along, while a later duplicate
// moves only itself. The refusals and the stack write come before the lists change, so an error
// leaves both lists as they were.
Status VqSaveSlot::move_inventory_slot(uint8_t from, size_t position, uint8_t to)
{
    if (from == to || from > 2 || to > 2) return Error("Invalid inventory move");
    std::vector<int16_t> &src = VQ_LIST(*this, from);
    std::vector<int16_t> &dst = VQ_LIST(*this, to);
    if (position >= src.size()) return Error("Invalid inventory slot");
    const int16_t item = src[position];
    if (item == 0) return Error("Empty slot");
    Result<stacks::Counts> counts = stacks::read(*this);
    if (!counts) return counts.error();
    const bool stacking = counts->present && stacks::stackable(item);

    size_t target = dst.size();
    bool merge = false;
    if (stacking) {
        target = FirstPosition(dst, item);
        merge = target < dst.size();
    }
    if (!merge) {
        target = FirstPosition(dst, 0);
        if (target == dst.size()) return Error("Destination is full");
    }
    if (stacking) {
        auto &srcExtra = counts->tables[from][static_cast<size_t>(item)];
        auto &dstExtra = counts->tables[to][static_cast<size_t>(item)];
        const bool fromFirst = FirstPosition(src, item) == position;
        // d extras travel with the slot, c slots and e extras are already at the destination, and
        // the 1 is the moved slot. Moving 5 copies onto a stack of 3 gives d = 4, c = 1, e = 2 and
        // a total of 8. A merge takes no new slot, so the moved slot becomes an extra too: 4 + 2 +
        // 1 = 7 extras beside the existing slot.
        const size_t d = fromFirst ? srcExtra : 0;
        const size_t c = Occurrences(dst, item);
        const size_t e = dstExtra;
        if (d + c + e + 1 > kMaxCopies) return Error("Destination stack would exceed 99 copies");
        if (fromFirst) srcExtra = 0;
        dstExtra = static_cast<uint8_t>(d + e + (merge ? 1 : 0));
    }
    if (counts->present) {
        if (Status s = stacks::write(*this, counts->tables); !s) return s;
    }
    dst[target] = item;
    src[position] = 0;
    // Equipped slots are positions in the bag. One left pointing at the emptied slot would fail
    // validate_inventory.
    if (from == 0) {
        if (equipped_weapon_slot == static_cast<int>(position)) equipped_weapon_slot = -1;
        if (equipped_armor_slot == static_cast<int>(position)) equipped_armor_slot = -1;
    }
    return Ok{};
}

Status VqSaveSlot::replace_inventory_slot(uint8_t kind, size_t position, int16_t value)
{
    if (kind > 2 || position >= VQ_LIST(*this, kind).size()) return Error("Invalid inventory slot");
    std::vector<int16_t> &list = VQ_LIST(*this, kind);
    const int16_t old = list[position];
    Result<stacks::Counts> counts = stacks::read(*this);
    if (!counts) return counts.error();
    if (counts->present) {
        // The extras go when the item's first slot takes another value; left behind without any
        // slot, they would be refused as an orphan count. Overwriting a later duplicate keeps
        // them.
        if (value != old && IsBaseItem(old) && FirstPosition(list, old) == position)
            counts->tables[kind][static_cast<size_t>(old)] = 0;
        if (Status s = stacks::write(*this, counts->tables); !s) return s;
    }
    list[position] = value;
    if (kind == 0 && value != old) {
        if (equipped_weapon_slot == static_cast<int>(position)) equipped_weapon_slot = -1;
        if (equipped_armor_slot == static_cast<int>(position)) equipped_armor_slot = -1;
    }
    return Ok{};
}

Result<size_t> VqSaveSlot::add_item_to_inventory(uint8_t item)
{
    const auto value = static_cast<int16_t>(item);
    if (stacks::stackable(item)) {
        Result<stacks::Counts> counts = stacks::read(*this);
        if (!counts) return counts.error();
        size_t first = FirstPosition(inventory_items, value);
        if (counts->present && first < inventory_items.size()) {
            uint8_t extra = counts->tables[0][item];
            if (extra >= stacks::kMaxExtraCopies) return Error("Stack is full (99 copies)");
            // There are extra + 1 copies now, so one more is a quantity of extra + 2: 4 extras
            // mean 5 copies, and 6 is requested. The call can still refuse when duplicate slots
            // bring the total above 99.
            if (Status s = set_stack_quantity(0, first, static_cast<uint8_t>(extra + 2)); !s)
                return s.error();
            return first;
        }
    }
    // The bag slot is found before a record is claimed, so a full bag leaves no record filled
    // without a reference to it.
    size_t empty = FirstPosition(inventory_items, 0);
    if (empty >= inventory_items.size())
        return Error("Ezu's inventory is full (all 50 slots occupied)");
    if (!category::is_equipment(tables::item_metadata(item).category)) {
        inventory_items[empty] = value;
        return empty;
    }
    std::optional<size_t> rec = FreeRecord(equipment);
    if (!rec) return Error("All 128 equipment records are occupied");
    equipment[*rec] = EquipmentRecord::from_item_template(static_cast<uint32_t>(*rec), item);
    inventory_items[empty] = static_cast<int16_t>(kRefBase + *rec);
    return empty;
}

// [SECTION] Sorting

InventorySortKey VqSaveSlot::sort_key(int16_t value) const
{
    if (IsBaseItem(value)) {
        ItemCategory c = tables::item_metadata(static_cast<uint8_t>(value)).category;
        return {CategoryRank(c), static_cast<uint16_t>(value), 0};
    }
    if (IsRecordRef(value)) {
        size_t n = static_cast<size_t>(value - kRefBase);
        if (n < equipment.size() && IsActive(equipment[n])) {
            const EquipmentRecord &r = equipment[n];
            ItemCategory c = tables::item_metadata(r.item_id).category;
            // An active record whose item is in no equipment category is ranked by its kind: with
            // armor for kind 9, otherwise with melee weapons.
            uint8_t rank = category::is_equipment(c) ? CategoryRank(c) : r.kind == 9 ? 7 : 6;
            int32_t total = 0;
            for (size_t i = 0; i < 3; ++i)
                total += r.base_stats[i] + r.bonus_stats[i];
            // The sum is negated so that the stronger of two records of the same item comes first:
            // totals of 120 and 90 become -120 and -90.
            return {rank, r.item_id, -total};
        }
    }
    if (value >= kCategoryFirst && value <= kCategoryLast)
        return {8, static_cast<uint16_t>(value), 0};
    // Inactive records and unrecognised values sort after every known rank.
    return {16, static_cast<uint16_t>(value), 0};
}

namespace
{

void SortList(const VqSaveSlot &slot, std::vector<int16_t> &list)
{
    // The leading v == 0 puts empty slots last, behind even rank 16, because false sorts before
    // true. Entries with equal keys keep their order.
    auto key = [&](int16_t v) {
        InventorySortKey k = slot.sort_key(v);
        return std::make_tuple(v == 0, k.rank, k.value, k.stat);
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](int16_t a, int16_t b) { return key(a) < key(b); });
}

} // namespace

void VqSaveSlot::sort_ezu_bag()
{
    // Sorting changes positions, so the equipped values are noted first and looked up again
    // afterwards; among duplicates the first slot is taken. The stack tables are keyed by list and
    // item, not by position, and need no update.
    auto noted = [&](int8_t slot) -> int16_t {
        return slot >= 0 && static_cast<size_t>(slot) < inventory_items.size()
                   ? inventory_items[static_cast<size_t>(slot)]
                   : int16_t{0};
    };
    const int16_t weapon = noted(equipped_weapon_slot);
    const int16_t armor = noted(equipped_armor_slot);
    SortList(*this, inventory_items);
    // 0 means that no item was noted. Looking it up would equip the first empty slot.
    if (weapon != 0)
        equipped_weapon_slot = static_cast<int8_t>(FirstPosition(inventory_items, weapon));
    if (armor != 0)
        equipped_armor_slot = static_cast<int8_t>(FirstPosition(inventory_items, armor));
}

void VqSaveSlot::sort_diraz_storage()
{
    SortList(*this, storage);
    SortList(*this, special_storage);
}

// [SECTION] Validation

Status VqSaveSlot::validate_mod_inventory() const
{
    Result<std::optional<companion::Link>> link = companion::link(raw_bytes);
    if (!link) return link.error();
    // Both mismatches are refused: a save with a link but no companion loaded, and a loaded
    // companion that the save has no link to.
    if (link->has_value() != companion.has_value())
        return Error("Save requires its matching companion file");
    if (companion) {
        if (auto sections = companion->sections(); !sections) return sections.error();
    }
    Result<stacks::Counts> counts = stacks::read(*this);
    if (!counts) return counts.error();
    if (!counts->present) return Ok{};
    for (uint8_t kind = 0; kind < 3; ++kind) {
        const std::vector<int16_t> &list = VQ_LIST(*this, kind);
        for (int item = 1; item < 256; ++item) {
            // Extras need a slot in the same list. A count for item 0x12 in list 1 is refused when
            // that list has no 0x12, even if the bag holds one.
            if (counts->tables[kind][static_cast<size_t>(item)] > 0 &&
                FirstPosition(list, static_cast<int16_t>(item)) == list.size())
                return Error("Orphan stack count for item 0x" +
                             Hex(static_cast<unsigned>(item), 2) + " in list " +
                             std::to_string(kind));
        }
    }
    return Ok{};
}

Status VqSaveSlot::validate_inventory() const
{
    if (Status s = validate_mod_inventory(); !s) return s;
    // The code below relies on these sizes: references reach record 127, and equipment[n] is
    // indexed without another check.
    if (inventory_slot_count > 50 || inventory_items.size() != kListLengths[0] ||
        storage.size() != kListLengths[1] || special_storage.size() != kListLengths[2] ||
        equipment.size() != 128)
        return Error("Invalid inventory dimensions");
    for (size_t n = 0; n < equipment.size(); ++n) {
        const EquipmentRecord &r = equipment[n];
        if (r.index != n)
            return Error("Equipment record " + std::to_string(n) + " has an invalid index");
        // A record with icon_id 0 counts as unused and skips these checks, but its index must
        // still match its position.
        if (r.icon_id != 0 &&
            (r.item_id == 0 || r.kind >= 24 || r.tail_count > 10 || r.tail_capacity > 10))
            return Error("Equipment record " + std::to_string(n) +
                         " has invalid type or modification slots");
    }
    // Shared by all three lists, so a record held by both the bag and the storage is refused. A
    // filled record that no list refers to passes.
    std::vector<bool> referenced(equipment.size(), false);
    for (uint8_t kind = 0; kind < 3; ++kind) {
        for (int16_t v : VQ_LIST(*this, kind)) {
            // These values need no record. Negative values, 384 to 511 and anything above 520
            // reach the error at the end of the loop.
            if ((v >= 0 && v <= 255) || (v >= kCategoryFirst && v <= kCategoryLast)) continue;
            if (IsRecordRef(v)) {
                size_t n = static_cast<size_t>(v - kRefBase);
                if (equipment[n].icon_id == 0 || referenced[n])
                    return Error("Equipment record " + std::to_string(n) +
                                 " is missing or referenced more than once");
                referenced[n] = true;
                continue;
            }
            return Error("Invalid inventory reference 0x" + Hex(static_cast<uint16_t>(v), 4));
        }
    }
    if (Status s = CheckEquipped(*this, equipped_weapon_slot, 1, 8); !s) return s;
    return CheckEquipped(*this, equipped_armor_slot, 9, 9);
}

// [SECTION] Companion ledger

Status VqSaveSlot::prepare_companion_inventory()
{
    // Checks the companion's ledger against the current records, then brings its stamp and the
    // equipment snapshot up to date. The companion is not changed until every check has passed.
    if (Status s = validate_mod_inventory(); !s) return s;
    if (!companion) return Ok{};
    Result<std::optional<CompanionSection>> section =
        companion->section(vq::modsave::kContentSectionName);
    if (!section) return section.error();
    if (!*section) return Ok{};
    const std::vector<uint8_t> &led = (*section)->data;
    // An empty section passes here too, since all_of holds for an empty range.
    if (std::all_of(led.begin(), led.end(), [](uint8_t b) { return b == 0; })) return Ok{};

    // The tables start at fixed offsets that leave room for the largest counts: 16 + 12 * 52 = 640
    // and 640 + 32 * 16 = 1152. Smaller counts do not move them.
    constexpr size_t kDict = 16, kDictSize = 52, kInst = 640, kInstSize = 16, kAtt = 1152,
                     kAttSize = 32;
    if (led.size() < 16) return Error("Invalid custom-content ledger");
    const size_t dictCount = led[12], instCount = led[13], attCount = led[14];
    // A ledger that passes has at least 1152 bytes, which covers the full dictionary and instance
    // tables, so the loops below stay inside it.
    if (!std::equal(led.begin(), led.begin() + 4, "VQC1") || dictCount > 12 || instCount > 32 ||
        attCount > 16 || led[15] != 0 || led.size() < kAtt + kAttSize * attCount ||
        led.size() < kInst + kInstSize * instCount)
        return Error("Invalid custom-content ledger");
    const uint32_t nextId = vq::ReadU32(led.data() + 4);

    // The current records in their 32-byte form, so that they can be compared byte for byte with
    // the snapshot.
    std::vector<uint8_t> image(4096, 0);
    for (size_t n = 0; n < std::min<size_t>(equipment.size(), 128); ++n)
        equipment[n].write(std::span<uint8_t, 32>(image.data() + 32 * n, 32));
    if (companion->equipment_snapshot.size() != 4096)
        return Error("Custom-item identity baseline is missing; reopen the original paired save");
    const std::vector<uint8_t> &snapshot = companion->equipment_snapshot;

    auto dictKind = [&](size_t d) { return led[kDict + kDictSize * d + 50]; };
    for (size_t d = 0; d < dictCount; ++d) {
        const uint8_t *e = led.data() + kDict + kDictSize * d;
        // The first 48 bytes must hold a non-empty text with its terminating zero. Byte 50 is the
        // entry's kind: instances must name an entry of kind 1, attachments one of kind 2.
        if (e[0] == 0 || std::find(e, e + 48, 0) == e + 48 || (e[50] != 1 && e[50] != 2))
            return Error("Invalid content dictionary");
    }
    std::set<uint32_t> ids;
    std::set<uint8_t> indices;
    for (size_t i = 0; i < instCount; ++i) {
        const uint8_t *e = led.data() + kInst + kInstSize * i;
        uint32_t id = vq::ReadU32(e);
        // Ids must be nonzero, unique and below the ledger's next id, and no two instances may
        // claim the same record. e[4] is compared with dictCount before dictKind uses it as an
        // index.
        if (id == 0 || id >= nextId || ids.count(id) || e[4] >= dictCount || dictKind(e[4]) != 1 ||
            e[5] >= 128 || indices.count(e[5]) || e[6] < 1 || e[6] > 4 || e[7] > 1)
            return Error("Invalid content instance");
        ids.insert(id);
        indices.insert(e[5]);
        // A record claimed by an instance must equal its snapshot: for e[5] = 5, bytes 160 to 191
        // are compared. Other records may differ.
        if (!std::equal(snapshot.begin() + 32 * e[5], snapshot.begin() + 32 * (e[5] + 1),
                        image.begin() + 32 * e[5]))
            return Error("Registered custom equipment #" + std::to_string(e[5]) +
                         " is protected; edit it in the game");
    }
    std::set<std::pair<uint32_t, uint8_t>> attached;
    for (size_t a = 0; a < attCount; ++a) {
        const uint8_t *e = led.data() + kAtt + kAttSize * a;
        uint32_t id = vq::ReadU32(e);
        // The insert stands last, so a pair is noted only after the other tests pass. It fails
        // when the same instance already has an attachment with this e[5].
        if (!ids.count(id) || e[4] >= dictCount || dictKind(e[4]) != 2 || e[5] > 9 || e[7] > 1 ||
            !attached.insert({id, e[5]}).second)
            return Error("Invalid content attachment");
    }
    // The stamp follows the edits only if it matched the records before them. One that already
    // disagreed is left alone, since recomputing it would hide the mismatch.
    if (vq::ReadU32(led.data() + 8) == RecordsStamp(snapshot)) {
        std::vector<uint8_t> updated = led;
        vq::WriteU32(updated.data() + 8, RecordsStamp(image));
        if (Status s = companion->replace(**section, updated); !s) return s;
    }
    // This comes last because the comparisons above need the old records. The next call measures
    // changes from this image.
    companion->equipment_snapshot = std::move(image);
    return Ok{};
}

// [SECTION] Texts and icon

std::string VqSaveSlot::describe_slot_value(int16_t value) const
{
    // Negative values also read as empty, so the text for unknown values is reached only by
    // positive ones, such as 384 to 511.
    if (value <= 0) return "--- Empty ---";
    if (IsBaseItem(value))
        return tables::item_metadata(static_cast<uint8_t>(value)).name + " (0x" +
               Hex(static_cast<unsigned>(value), 2) + ")";
    if (IsRecordRef(value) && static_cast<size_t>(value - kRefBase) < equipment.size()) {
        const size_t n = static_cast<size_t>(value - kRefBase);
        const EquipmentRecord &r = equipment[n];
        const std::string head = "[E#" + Hex(static_cast<unsigned>(n), 2) + "] ";
        if (!IsActive(r)) return head + "(Inactive Equipment Record)";
        std::string text =
            head + tables::item_metadata(r.item_id).name + ((r.flags & 0x10) ? " [Diraz]" : "");
        auto stat = [&](size_t i) { return std::to_string(r.base_stats[i] + r.bonus_stats[i]); };
        const std::string slots =
            std::to_string(r.tail_count) + "/" + std::to_string(r.tail_capacity);
        if (r.is_armor())
            return text + " (Def " + stat(0) + " / VQ " + stat(1) + " / Crit " + stat(2) +
                   ", Slots " + slots + ")";
        return text + " (Atk " + stat(0) + " / Rng " + stat(1) + " / Bul " + stat(2) + ", Ammo " +
               std::to_string(r.ammo) + ", Slots " + slots + ")";
    }
    if (value >= kCategoryFirst && value <= kCategoryLast) {
        const unsigned k = static_cast<unsigned>(value - kCategoryFirst);
        std::string inner;
        if (k == 0)
            inner = "9mm / Standard Bullets Pool (" + std::to_string(category_counts[0]) + ")";
        else if (k == 1)
            inner = "Rockets Pool (" + std::to_string(category_counts[1]) + ")";
        else if (k == 2)
            inner = "DNA / Saeki Bullets Pool (" + std::to_string(category_counts[2]) + ")";
        else
            inner = "Special Pool #" + std::to_string(k);
        return "[0x" + Hex(static_cast<unsigned>(value), 3) + "] " + inner;
    }
    return "Unknown (0x" + Hex(static_cast<uint16_t>(value), 4) + ")";
}

std::string VqSaveSlot::format_equipment_mods(const EquipmentRecord &record) const
{
    // Taking the larger of the two also shows codes stored beyond tail_count, and the cap of 10
    // bounds the index when a record holds a larger number.
    const size_t count = std::min<size_t>(std::max(record.tail_count, record.tail_capacity), 10);
    const bool armor = record.is_armor();
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = record.tail_data[i];
        // The low five bits are the code, so 0x83 gives code 3. The same code is looked up
        // separately for armor and weapons, and code 0 is an unused slot.
        const uint8_t code = byte & 0x1F;
        if (code == 0) continue;
        const ModMetadata &row = mod_metadata(code, armor);
        std::string name =
            row.const_name == "MOD_UNKNOWN"
                ? "Unknown effect " + std::to_string(code) + " (raw 0x" + Hex(byte, 2) + ")"
                : row.name;
        out += (out.empty() ? "" : ", ") + name;
    }
    return out.empty() ? "None" : out;
}

std::vector<uint8_t> VqSaveSlot::decode_icon_rgba() const
{
    std::vector<uint8_t> out(16 * 16 * 4, 0);
    // The 16 palette colours lie at 0x60 to 0x7F and the pixels at 0x80 to 0xFF, so 256 bytes are
    // enough. Shorter data gives a fully transparent icon.
    if (raw_bytes.size() < 256) return out;
    const uint8_t *b = raw_bytes.data();
    // Copying the top bits into the low ones stretches 5 bits over the full range: 31 becomes 255
    // instead of 248, and 16 becomes 132.
    auto expand = [](unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); };
    for (size_t p = 0; p < 256; ++p) {
        // Two pixels share a byte, the first in the low half: pixel 17 is the high half of byte
        // 0x88.
        const uint8_t byte = b[0x80 + p / 2];
        const unsigned index = (p % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
        const uint16_t colour = vq::ReadU16(b + 0x60 + 2 * index);
        uint8_t *px = out.data() + 4 * p;
        // Only index 0 can be transparent; a zero colour at another index becomes opaque black.
        if (index == 0 && colour == 0) continue; // fully transparent
        px[0] = expand(colour & 0x1F);
        px[1] = expand((colour >> 5) & 0x1F);
        px[2] = expand((colour >> 10) & 0x1F);
        px[3] = 255;
    }
    return out;
}

// [SECTION] Cheats

void VqSaveSlot::apply_cheat_give_ultimate_loadout()
{
    inventory_slot_count = 46;
    stats_levels[6] = std::max<uint16_t>(stats_levels[6], 980);
    for (size_t i = 0; i < 3; ++i)
        category_counts[i] = 999;
    // This runs before the new gear is added, so it refills the weapons already present and leaves
    // the 950 set below alone. The clamp gives at least 1 even when the stats add up to zero.
    for (EquipmentRecord &r : equipment) {
        if (IsActive(r) && !r.is_armor())
            r.ammo = static_cast<uint16_t>(std::clamp(r.base_stats[2] + r.bonus_stats[2], 1, 999));
    }

    struct Gear {
        uint8_t item;
        bool armor;
        std::array<uint8_t, 10> codes;
    };
    static constexpr Gear kGear[2] = {
        {120, false, {3, 20, 15, 14, 18, 12, 9, 10, 11, 13}}, // the P90
        {199, true, {10, 11, 6, 7, 14, 1, 2, 3, 5, 4}},       // the Cm Suit 2
    };
    size_t searchFrom = 0;
    for (const Gear &g : kGear) {
        std::optional<size_t> n = FreeRecord(equipment, searchFrom);
        if (!n) break;
        // Searching on from the next record keeps the second piece off the one just taken.
        searchFrom = *n + 1;
        EquipmentRecord r = EquipmentRecord::from_item_template(static_cast<uint32_t>(*n), g.item);
        r.bonus_stats = {900, 900, 900};
        if (!g.armor) r.ammo = 950;
        r.tail_capacity = 10;
        r.tail_count = 10;
        r.flags |= 0x10;
        // The group bits depend on both the code and the armor flag, so code 10, which is in both
        // lists, is looked up once for each.
        for (size_t i = 0; i < g.codes.size(); ++i)
            r.tail_data[i] =
                static_cast<uint8_t>(g.codes[i] | mod_metadata(g.codes[i], g.armor).group_bits);
        equipment[*n] = r;
        size_t empty = FirstPosition(inventory_items, 0);
        // The equipped slot changes only together with the bag entry, so it points at the
        // reference just placed.
        if (empty < inventory_items.size()) {
            inventory_items[empty] = static_cast<int16_t>(kRefBase + *n);
            (g.armor ? equipped_armor_slot : equipped_weapon_slot) = static_cast<int8_t>(empty);
        }
    }
    // Each item takes an empty slot of its own, even when the bag already holds that item. Once
    // the bag is full, the rest are left out without an error.
    for (int16_t item : {54, 53, 10, 18, 17}) {
        size_t empty = FirstPosition(inventory_items, 0);
        if (empty < inventory_items.size()) inventory_items[empty] = item;
    }
}

#undef VQ_LIST

} // namespace editor
