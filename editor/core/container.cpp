// Memory-card containers: recognising the five forms, reading their saves
// and writing them back.
#include "editor/core/container.h"

#include <algorithm>
#include <cstring>
#include <set>

#include <vq/bytes_le.h>
#include <vq/save_file.h>

#include "editor/core/charset.h"
#include "editor/core/companion.h"
#include "editor/core/file_read.h"
#include "editor/core/safe_write.h"

namespace editor
{

namespace fs = std::filesystem;
namespace ci = card_image;
namespace sf = vq::save;

namespace
{

// Entries under this prefix are also read from a card image, but LetterSlot tests only the game's
// own prefix, so a save accepted through this one alone takes the slot of its card position.
constexpr const char *kOtherPrefix = "BISLPS-7346";

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The slot a save name names: its 20th character when the name is the game's.
std::optional<size_t> LetterSlot(std::string_view name)
{
    // The length is tested before the slot letter is indexed, so a short name gives no slot
    // instead of a read past its end.
    if (name.size() < sf::kFileNameLength || !StartsWith(name, sf::kFileNamePrefix))
        return std::nullopt;
    const char c = name[sf::kFileNameSlotLetter];
    // Fifteen letters map to the slots 0..14: 'C' gives 2, while 'P' or a lower-case 'c' gives
    // none.
    if (c < 'A' || c > 'O') return std::nullopt;
    return static_cast<size_t>(c - 'A');
}

// The inverse of LetterSlot: 0 gives 'A' and 14 gives 'O'. There is no range check, so callers
// must pass an index below 15.
char Letter(size_t index)
{
    return static_cast<char>('A' + index);
}

// The flag is '1' for a clear-data save and '0' otherwise, and stands just before the letter. One
// slot can therefore own two file names: slot 2 has those ending in "0C" and "1C".
std::string CanonicalName(char flag, size_t index)
{
    return std::string(sf::kFileNameStem) + flag + Letter(index);
}

// A file being written: the game's and the editor's temporaries end in
// ".tmp", whole or not, hidden (".VEDEZO-....tmp") or not (a test save's).
bool IsTemporary(std::string_view name)
{
    constexpr std::string_view kSuffix = ".tmp";
    // The size test keeps the subtraction from wrapping on names shorter than the suffix.
    return name.size() >= kSuffix.size() &&
           name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

// Accepts both flag forms, because a save whose clear-data state changed since it was read still
// has its file under the other form.
bool IsCanonicalFor(std::string_view name, size_t index)
{
    return name == CanonicalName('0', index) || name == CanonicalName('1', index);
}

bool Exists(const fs::path &p)
{
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling symbolic link still counts as
    // occupying the name.
    return fs::exists(fs::symlink_status(p, ec));
}

bool SameFile(const fs::path &a, const fs::path &b)
{
    std::error_code ec;
    // This compares file identity, so links and different spellings of one file match. It needs
    // existing files to succeed.
    if (fs::equivalent(a, b, ec)) return true;
    // Not both existing: compare the spelled paths.
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec;
}

// The default serves card images. Folders and raw slots have no card layout, and slot_writable
// returns for them before it asks for a size.
size_t ImageSizeFor(ContainerKind kind)
{
    switch (kind) {
    case ContainerKind::Mcs:
        return ci::kMcsSize;
    case ContainerKind::Gme:
        return ci::kGmeSize;
    default:
        return ci::kCardSize;
    }
}

// Card offsets in this code are counted from the end of this header. The single frame in front of
// an .mcs save is not included; write_aggregate places that one itself.
size_t HeaderFor(ContainerKind kind)
{
    return kind == ContainerKind::Gme ? ci::kGmeHeaderSize : 0;
}

// A directory frame as a formatted card has it for an unused block.
void WriteFreeFrame(uint8_t *frame)
{
    std::fill(frame, frame + ci::kFrameSize, 0);
    frame[0] = ci::kStateFree;
    vq::WriteU16(frame + 8, 0xFFFF);
    // The checksum covers the bytes before it, so it must be written after the state and the link.
    frame[ci::kFrameSize - 1] = ci::frame_xor(frame);
}

// A range of state bytes counts as free, not just the one WriteFreeFrame writes, and so does a
// frame of zeros as found on a card that was never formatted properly. A position that fails this
// test is written only if a save was loaded from it.
bool IsFreeFrame(const uint8_t *frame)
{
    const uint8_t state = frame[0];
    if (state >= 0xA0 && state <= 0xA3) return true;
    return std::all_of(frame, frame + ci::kFrameSize, [](uint8_t b) { return b == 0; });
}

// Where slot n's companion lives: its folder and the save's base name.
Result<std::pair<fs::path, std::string>> CompanionPlace(const MemoryCardContainer &c, size_t n)
{
    // Slot n must be occupied; it is dereferenced without a test.
    const VqSaveSlot &slot = *c.slots[n];
    // In a folder each save is its own file, while the other forms keep their saves in the one
    // file at c.path.
    fs::path savePath = c.kind == ContainerKind::LumoDir ? c.path / slot.filename : c.path;
    std::string saveName = slot.filename;
    if (c.kind == ContainerKind::RawSlot) {
        // A raw slot's companion is named after the file on disk, because slot.filename may be the
        // canonical name OpenSaves substituted.
        saveName = c.path.filename().string();
        if (!charset::utf8_code_points(saveName)) return Error("Invalid save name");
    }
    // The name found on disk wins over slot.filename: the latter came from a lossy UTF-8
    // conversion and may no longer spell the real file.
    if (c.kind == ContainerKind::LumoDir && c.source_files[n]) {
        savePath = c.path / *c.source_files[n];
        saveName = *c.source_files[n];
    }
    const bool image = c.kind != ContainerKind::LumoDir && c.kind != ContainerKind::RawSlot;
    return std::pair(companion::directory(savePath, image), saveName);
}

// Loads each occupied slot's companion and checks its mod inventory.
Status LoadCompanions(MemoryCardContainer &c)
{
    for (size_t n = 0; n < MemoryCardContainer::kSlots; ++n) {
        std::optional<VqSaveSlot> &slot = c.slots[n];
        if (!slot) continue;
        Result<std::pair<fs::path, std::string>> place = CompanionPlace(c, n);
        // The first failure ends the loop and makes open() fail as a whole, so a container is not
        // handed out with only some of its companions paired.
        if (!place) return place.error();
        Result<std::optional<Companion>> loaded =
            companion::load(slot->raw_bytes, place->first, place->second);
        if (!loaded) return loaded.error();
        // The companion is attached before the inventory check, so the slot is checked in its
        // paired state.
        slot->companion = std::move(*loaded);
        if (Status s = slot->validate_mod_inventory(); !s) return s;
    }
    return Ok{};
}

// The saves of a folder or a file recognised by its size, before their
// companions are loaded.
Result<MemoryCardContainer> OpenSaves(const fs::path &path)
{
    std::error_code ec;
    // Folders leave here because the size rules below apply only to files.
    if (fs::is_directory(path, ec)) return MemoryCardContainer::open_lumo_dir(path);
    if (Status s = refuse_special_file(path); !s) return s.error();
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return Error("Path does not exist: " + path.string());
    // The size decides the form; nothing is read from a file of any other size.
    const uintmax_t size = fs::is_regular_file(st) ? fs::file_size(path, ec) : 0;
    // Anything but a regular file was given size 0 above, and is refused here together with files
    // of an unknown size.
    if (!fs::is_regular_file(st) || ec ||
        (size != sf::kSize && size != ci::kMcsSize && size != ci::kCardSize &&
         size != ci::kGmeSize)) {
        return Error(
            "Unsupported save file size (" + std::to_string(size) + " bytes) for " + path.string() +
            ". Expected 8192 (Lumo slot), 8320 (.mcs), 131072 (.srm/.mcr/.mcd), or 134976 (.gme).");
    }
    Result<std::vector<uint8_t>> read = read_file_limited(path, size);
    if (!read) return read.error();
    // The form was chosen from the earlier size, so a file that shrank or grew in between must not
    // be parsed by it.
    if (read->size() != size)
        return Error("Failed to read file " + path.string() +
                     ": its size changed while it was read");
    std::vector<uint8_t> bytes = std::move(*read);

    // A placeholder that both branches below replace.
    Result<MemoryCardContainer> opened = Error("");
    if (size == sf::kSize || size == ci::kMcsSize) {
        MemoryCardContainer c;
        c.path = path;
        c.kind = size == sf::kSize ? ContainerKind::RawSlot : ContainerKind::Mcs;
        std::string name;
        std::vector<uint8_t> block;
        if (c.kind == ContainerKind::RawSlot) {
            name = path.filename().string();
            // A file name that is empty or not UTF-8 cannot serve as a save name, so the save is
            // treated as slot A's.
            if (name.empty() || !charset::utf8_code_points(name)) name = CanonicalName('0', 0);
            // Copied, not moved, since the whole file is also kept in image_bytes.
            block = bytes;
        } else {
            name = ci::extract_ascii_filename(bytes.data() + ci::kNameOffset, ci::kNameSize);
            // Dropping the leading directory frame leaves just the save block: 8320 - 128 = 8192
            // bytes.
            block.assign(bytes.begin() + ci::kFrameSize, bytes.end());
        }
        // A name without a valid slot letter puts the save in slot 0.
        const size_t index = LetterSlot(name).value_or(0);
        Result<VqSaveSlot> slot = VqSaveSlot::from_bytes(block, name, index);
        if (!slot) return slot.error();
        c.slots[index] = std::move(*slot);
        // A single-save file has one position, 0, whichever slot the letter selects. save()
        // restores the same value for .mcs.
        c.source_positions[index] = 0;
        // The file as read is kept so that save() can tell whether another program has changed it
        // since.
        c.image_bytes = std::move(bytes);
        opened = std::move(c);
    } else {
        opened = MemoryCardContainer::from_console_card_bytes(
            path, size == ci::kCardSize ? ContainerKind::CardImage : ContainerKind::Gme,
            std::move(bytes), size == ci::kCardSize ? 0 : ci::kGmeHeaderSize);
    }
    return opened;
}

} // namespace

std::string_view container_kind_label(ContainerKind kind)
{
    switch (kind) {
    case ContainerKind::LumoDir:
        return "Lumo Directory (bu00 / bu10)";
    case ContainerKind::RawSlot:
        return "Raw Lumo Save Slot (8 KB)";
    case ContainerKind::Mcs:
        return "Console Single Save (.mcs)";
    case ContainerKind::CardImage:
        return "Console Memory Card Image (.srm / .mcr / .mcd)";
    case ContainerKind::Gme:
        return "DexDrive Memory Card (.gme)";
    }
    // Reached when the value matches none of the cases.
    return "";
}

// [SECTION] Card image format

namespace card_image
{

// XORs the bytes of a frame except the last, which stores the result. A frame holding only 'M' and
// 'C' gives 0x4D ^ 0x43 = 0x0E.
uint8_t frame_xor(const uint8_t *frame)
{
    uint8_t x = 0;
    for (size_t i = 0; i < kFrameSize - 1; ++i)
        x ^= frame[i];
    return x;
}

void write_save_frame(uint8_t *frame, std::string_view name)
{
    // Clearing first removes the previous entry completely and leaves a short name padded with
    // zeros.
    std::fill(frame, frame + kFrameSize, 0);
    frame[0] = kStateFirstBlock;
    vq::WriteU32(frame + 4, static_cast<uint32_t>(kBlockSize));
    // 0xFFFF means no next block: a save here is exactly one block long.
    vq::WriteU16(frame + 8, 0xFFFF);
    // A name longer than the field is cut; one that fills it exactly has no terminating zero,
    // which extract_ascii_filename allows for.
    std::memcpy(frame + kNameOffset, name.data(), std::min(name.size(), kNameSize));
    frame[kFrameSize - 1] = frame_xor(frame);
}

std::vector<uint8_t> create_blank_console_card()
{
    std::vector<uint8_t> card(kCardSize, 0);
    auto frame = [&](size_t i) { return card.data() + kFrameSize * i; };
    // The first and the last frame of block 0 carry the 'MC' mark. from_console_card_bytes looks
    // for the first one when a card is opened.
    for (size_t i : {size_t{0}, size_t{63}}) {
        frame(i)[0] = 'M';
        frame(i)[1] = 'C';
    }
    // One directory frame for each of the fifteen save blocks; block 0 holds the directory itself
    // and has no entry.
    for (size_t i = 1; i <= 15; ++i) {
        frame(i)[0] = kStateFree;
        vq::WriteU16(frame(i) + 8, 0xFFFF);
    }
    // In the standard card layout these twenty frames list replaced bad sectors, and 0xFFFFFFFF
    // marks an unused entry.
    for (size_t i = 16; i <= 35; ++i) {
        vq::WriteU32(frame(i), 0xFFFFFFFFu);
        vq::WriteU16(frame(i) + 8, 0xFFFF);
    }
    // The checksums come last, once the contents are final. Frames 36..62 stay zero, and so does
    // their checksum.
    for (size_t i = 0; i < 64; ++i)
        frame(i)[kFrameSize - 1] = frame_xor(frame(i));
    return card;
}

// The name ends at the first zero or at the field's end. Invalid bytes are replaced and blanks
// trimmed on both sides, so a field of spaces gives an empty string, which the card reader treats
// as an unnamed save.
std::string extract_ascii_filename(const uint8_t *field, size_t length)
{
    const uint8_t *end = std::find(field, field + std::min(length, kNameSize), 0);
    std::string text = charset::utf8_lossy(
        std::string_view(reinterpret_cast<const char *>(field), static_cast<size_t>(end - field)));
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.back()))
        text.pop_back();
    size_t first = 0;
    while (first < text.size() && space(text[first]))
        ++first;
    return text.substr(first);
}

} // namespace card_image

// [SECTION] Opening

Result<MemoryCardContainer> MemoryCardContainer::open(const fs::path &path)
{
    // The saves are opened first because CompanionPlace needs the path, the kind and the source
    // file names that this step fills in.
    Result<MemoryCardContainer> opened = OpenSaves(path);
    if (!opened) return opened;
    // Every form pairs its saves with their companions and checks them alike.
    if (Status s = LoadCompanions(*opened); !s) return s.error();
    return opened;
}

// Reads a folder's save files in name order. Files with a slot letter go to that slot, other files
// with the save magic to the first one still free. Problems with single files become warnings or
// are passed over; only failing to create or read the folder is an error.
Result<MemoryCardContainer> MemoryCardContainer::open_lumo_dir(const fs::path &folder)
{
    std::error_code ec;
    (void)fs::status(folder, ec);
    // A missing folder is created and then read as empty. open() comes here only for an existing
    // directory, so this serves direct callers.
    if (ec) {
        std::error_code made;
        fs::create_directories(folder, made);
        if (made)
            return Error(made.message())
                .context("Failed to create Lumo directory " + folder.string());
    }
    fs::directory_iterator it(folder, ec);
    if (ec) return Error(ec.message()).context("Failed to read Lumo directory " + folder.string());
    std::vector<fs::path> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        entries.push_back(it->path());
    }
    // Directory order is arbitrary, and sorting makes the outcome repeatable. It also decides who
    // wins a slot, since a later file replaces an earlier one: of the names ending in "0C" and
    // "1C", the clear-data file "1C" is shown.
    std::stable_sort(entries.begin(), entries.end(), [](const fs::path &a, const fs::path &b) {
        return a.filename().native() < b.filename().native();
    });

    MemoryCardContainer c;
    c.path = folder;
    c.kind = ContainerKind::LumoDir;
    for (const fs::path &entry : entries) {
        if (IsTemporary(entry.filename().native())) continue;
        // Both forms are needed: the raw name finds the file again, while the converted one is
        // used for the slot letter and for messages.
        const std::string raw = entry.filename().native();
        const std::string name = charset::utf8_lossy(raw);
        // What may be a save but cannot be read is said once and left alone:
        // a save's name taken by a FIFO or a device, or a file the system will
        // not read. A folder is plainly no save.
        const fs::file_status st = fs::status(entry, ec);
        if (!ec && LetterSlot(name) && fs::exists(st) && !fs::is_regular_file(st) &&
            !fs::is_directory(st))
            c.warnings.push_back("Not a regular file: " + entry.string() +
                                 "; it is not shown and is left as it is");
        if (ec || !fs::is_regular_file(st)) continue;
        const uintmax_t size = fs::file_size(entry, ec);
        // Larger files are accepted too, and only their first 8192 bytes count as the save.
        if (ec || size < sf::kSize) continue;
        // Only the save block is read, whatever the file's size.
        Result<std::vector<uint8_t>> bytes = read_file_prefix(entry, sf::kSize);
        if (!bytes) {
            c.warnings.push_back(bytes.error().full() + "; it is not shown and is left as it is");
            continue;
        }
        // A file without the save magic, or one that shrank before it was read, is passed over
        // without a warning.
        if (bytes->size() != sf::kSize || (*bytes)[0] != sf::kMagic0 || (*bytes)[1] != sf::kMagic1)
            continue;
        std::optional<size_t> index = LetterSlot(name);
        // The slot is only free so far: a file sorted later whose letter names the same slot
        // replaces this one and raises the warning below.
        if (!index) {
            for (size_t n = 0; n < kSlots && !index; ++n)
                if (!c.slots[n]) index = n;
        }
        if (!index) {
            c.warnings.push_back("No free slot for " + name +
                                 "; it is not shown and is left as it is");
            continue;
        }
        Result<VqSaveSlot> slot = VqSaveSlot::from_bytes(*bytes, name, *index);
        // No source file is recorded for a rejected save, which is why CheckFolderTarget later
        // refuses to overwrite it.
        if (!slot) continue;
        if (c.source_files[*index]) {
            c.warnings.push_back("Slot " + std::string(1, Letter(*index)) + ": both " +
                                 *c.source_files[*index] + " and " + raw + " are in " +
                                 folder.string() + "; showing " + raw +
                                 ", the other file is left untouched");
        }
        c.slots[*index] = std::move(*slot);
        // This records which file the slot may overwrite or retire when it is saved.
        c.source_files[*index] = raw;
    }
    return c;
}

Result<MemoryCardContainer> MemoryCardContainer::from_console_card_bytes(const fs::path &path,
                                                                         ContainerKind kind,
                                                                         std::vector<uint8_t> bytes,
                                                                         size_t header_length)
{
    // The length is tested first, so the two mark bytes and the frames and blocks read below lie
    // inside the buffer.
    if (bytes.size() < header_length + ci::kCardSize || bytes[header_length] != 'M' ||
        bytes[header_length + 1] != 'C') {
        char hex[16];
        // For a .gme file the offset is 134976 - 131072 = 3904, shown as 0xF40.
        std::snprintf(hex, sizeof hex, "%zX", header_length);
        return Error("Invalid Console Memory Card header in " + path.string() +
                     ": expected 'MC' at offset 0x" + hex);
    }
    MemoryCardContainer c;
    c.path = path;
    c.kind = kind;
    const uint8_t *card = bytes.data() + header_length;
    for (size_t i = 0; i < kSlots; ++i) {
        // Frame 0 and block 0 are not save positions, so position i uses frame i + 1 and block i +
        // 1.
        const uint8_t *frame = card + ci::kFrameSize * (i + 1);
        const uint8_t *block = card + ci::kBlockSize * (i + 1);
        // Free entries and the later blocks of longer saves are skipped; ForeignChainPositions
        // protects what such saves link to.
        if (frame[0] != ci::kStateFirstBlock) continue;
        std::string name = ci::extract_ascii_filename(frame + ci::kNameOffset, ci::kNameSize);
        if (block[0] != sf::kMagic0 || block[1] != sf::kMagic1) continue;
        // An empty name passes, because the block already has the save magic; it gets a canonical
        // name below.
        if (!name.empty() && !StartsWith(name, sf::kFileNamePrefix) &&
            !StartsWith(name, kOtherPrefix))
            continue;
        // The letter in the name outranks the place on the card. A save at position 3 named with
        // 'B' goes to slot 1, unless slot 1 is taken, and then it falls back to slot 3.
        size_t target = LetterSlot(name).value_or(i);
        if (c.slots[target]) target = i;
        if (name.empty()) name = CanonicalName('0', target);
        Result<VqSaveSlot> slot = VqSaveSlot::from_bytes(
            std::vector<uint8_t>(block, block + ci::kBlockSize), name, target);
        if (!slot) continue;
        c.slots[target] = std::move(*slot);
        // Indexed by slot, holding the card position. For that save at position 3 in slot 1,
        // source_positions[1] is 3, and write_aggregate uses this to free the old entry.
        c.source_positions[target] = i;
    }
    // Moved only after the loop, since card points into this buffer.
    c.image_bytes = std::move(bytes);
    return c;
}

// [SECTION] Checks and small operations

Status MemoryCardContainer::validate_slots() const
{
    for (size_t n = 0; n < kSlots; ++n) {
        if (!slots[n]) continue;
        const std::string context = "Save slot " + std::to_string(n + 1);
        if (Status s = slots[n]->validate_inventory(); !s) return s.error().context(context);
        // Preparing the companion inventory may alter the slot, so it runs on a copy and the const
        // container stays as it was.
        VqSaveSlot copy = *slots[n];
        if (Status s = copy.prepare_companion_inventory(); !s) return s.error().context(context);
    }
    return Ok{};
}

std::vector<size_t> MemoryCardContainer::active_slot_indices() const
{
    std::vector<size_t> out;
    for (size_t n = 0; n < kSlots; ++n)
        if (slots[n]) out.push_back(n);
    return out;
}

Status MemoryCardContainer::clone_slot(size_t a, size_t b)
{
    if (a >= kSlots || b >= kSlots) return Error("Slot index out of range (0..14)");
    if (!slots[a]) return Error("Source slot " + std::to_string(a + 1) + " is empty");
    // An occupied target is replaced, but not one whose card position holds a foreign save, nor a
    // second slot in a single-save file.
    if (Status s = slot_writable(b); !s) return s;
    // The copy is complete before slot b is assigned, so cloning a slot onto itself is harmless.
    VqSaveSlot copy = *slots[a];
    copy.slot_index = b;
    copy.to_bytes();
    // The source file and position recorded for slot b are kept: they still describe what b was
    // read from, so saving may overwrite it.
    slots[b] = std::move(copy);
    return Ok{};
}

bool MemoryCardContainer::holds_file(const fs::path &target) const
{
    // Covers the container itself: the folder, the card image or the single save file.
    if (SameFile(target, path)) return true;
    // Files are compared by what they are, not by how they are named: a link
    // (symbolic or hard) to one of this card's saves or companion files is
    // that file, wherever the link itself lies.
    std::error_code ec;
    auto same = [&](const fs::path &file) { return fs::equivalent(target, file, ec); };
    for (size_t n = 0; n < kSlots; ++n) {
        if (kind == ContainerKind::LumoDir && source_files[n] && same(path / *source_files[n]))
            return true;
        // A companion file belongs to the card only through the generation its save's link names,
        // so other generations in the same folder do not match.
        if (!slots[n] || !slots[n]->companion) continue;
        Result<std::pair<fs::path, std::string>> place = CompanionPlace(*this, n);
        Result<std::optional<companion::Link>> link = companion::link(slots[n]->raw_bytes);
        if (place && link && *link &&
            same(place->first / companion::file_name(place->second, (**link).generation)))
            return true;
    }
    // A save read from the folder that is gone by now keeps its name.
    if (kind != ContainerKind::LumoDir ||
        !fs::equivalent(target.parent_path().empty() ? fs::path(".") : target.parent_path(), path,
                        ec))
        return false;
    // Only a target directly inside the card's own folder gets this far.
    const std::string name = target.filename().native();
    return std::any_of(source_files.begin(), source_files.end(),
                       [&](const std::optional<std::string> &f) { return f && *f == name; });
}

// [SECTION] Writing

Status write_slot(VqSaveSlot &slot, const fs::path &path, bool replace)
{
    // Both checks run before the first write, so a slot that fails them leaves the disk untouched.
    if (Status s = slot.validate_inventory(); !s) return s;
    if (Status s = slot.prepare_companion_inventory(); !s) return s;
    slot.to_bytes();
    // The companion goes out before the save. It gets a new generation, so if writing the save
    // then fails, the old save on disk still names its old companion.
    if (slot.companion) {
        const std::string name = path.filename().string();
        if (!charset::utf8_code_points(name)) return Error("Invalid save name");
        // A bare file name has an empty parent path, which stands for the current folder.
        const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
        if (Status s =
                companion::publish(*slot.companion, slot.raw_bytes, parent / ".vq-ext", name);
            !s)
            return s;
    }
    // Fetched again because publish wrote the new link into the save; bytes taken earlier would
    // name the previous generation.
    std::vector<uint8_t> bytes = slot.to_bytes();
    return companion::atomic_write(path, bytes, replace);
}

namespace
{

// A folder save must neither overwrite a file the slot was not read from (a
// damaged save, or one hidden by the other clear-flag file) nor be hidden
// itself by the other clear-flag file of its letter.
Status CheckFolderTarget(const fs::path &folder, size_t n, const VqSaveSlot &slot,
                         const std::optional<std::string> &source)
{
    const std::string name = CanonicalName(slot.is_clear_data ? '1' : '0', n);
    const std::string other = CanonicalName(slot.is_clear_data ? '0' : '1', n);
    // An empty source differs from any name, so a slot that was cloned or moved in cannot
    // overwrite an existing file either.
    if (Exists(folder / name) && source != name) {
        return Error("Cannot write " + (folder / name).string() +
                     ": that file holds a save the editor did not load into slot " +
                     std::string(1, Letter(n)) +
                     " (damaged, or hidden by the other clear-data file); move it away first");
    }
    // Only a save without clear data can be hidden, as the "1" file wins over the "0" file. If the
    // other file is this slot's own source it is accepted here, and save() retires it after
    // writing.
    if (!slot.is_clear_data && Exists(folder / other) && source != other) {
        return Error("Cannot write " + (folder / name).string() + ": the game would show " +
                     (folder / other).string() + " in slot " + std::string(1, Letter(n)) +
                     " instead; move that file away first");
    }
    return Ok{};
}

// Card positions that a chain of a save not loaded here runs through.
std::set<size_t> ForeignChainPositions(const uint8_t *card,
                                       const std::array<std::optional<size_t>, 15> &loaded)
{
    std::set<size_t> used;
    for (size_t i = 0; i < 15; ++i) {
        const uint8_t *frame = card + ci::kFrameSize * (i + 1);
        // Only entries in use can own a chain; a leftover link in a free frame is ignored.
        if (frame[0] < 0x51 || frame[0] > 0x53) continue;
        if (std::find(loaded.begin(), loaded.end(), std::optional<size_t>(i)) != loaded.end())
            continue;
        const uint16_t next = vq::ReadU16(frame + 8);
        // A link holds the next position counted from 0, so 4 protects the block of slot E. The
        // end mark 0xFFFF fails this test. This also catches a linked block whose own frame claims
        // to be free.
        if (next < 15) used.insert(next);
    }
    return used;
}

// A card image or save file that another program wrote after it was opened
// (the emulator saving, a copy put over it) holds saves this container never
// read: writing the old bytes back would drop them. A file that is gone has
// nothing to lose.
Status CheckUnchangedOnDisk(const MemoryCardContainer &c)
{
    std::error_code ec;
    if (!fs::exists(c.path, ec) && !ec) return Ok{};
    // One byte more than expected is requested, so a file that only grew compares as different
    // without being read whole.
    Result<std::vector<uint8_t>> now = read_file_prefix(c.path, c.image_bytes.size() + 1);
    if (!now) return now.error().context("Cannot check " + c.path.string() + " before saving");
    if (*now != c.image_bytes) {
        return Error(c.path.string() +
                     " was changed by another program since it was opened; nothing was "
                     "written. Open it again to see its saves, or export these slots elsewhere");
    }
    return Ok{};
}

} // namespace

Status MemoryCardContainer::slot_writable(size_t n) const
{
    if (n >= kSlots) return Error("Slot index out of range (0..14)");
    const std::string letter(1, Letter(n));
    if (kind == ContainerKind::RawSlot || kind == ContainerKind::Mcs) {
        // Slot n itself may be occupied, and an empty container accepts any slot; only a save
        // elsewhere blocks it.
        for (size_t i = 0; i < kSlots; ++i)
            if (slots[i] && i != n)
                return Error(path.string() + " holds a single save (slot " +
                             std::string(1, Letter(i)) + ") and cannot take a second one in slot " +
                             letter);
        return Ok{};
    }
    // A folder is checked against its files by CheckFolderTarget when it is saved. Without a
    // full-size image there is no directory to consult here, and write_aggregate refuses such a
    // container.
    if (kind == ContainerKind::LumoDir || image_bytes.size() != ImageSizeFor(kind)) return Ok{};
    const uint8_t *card = image_bytes.data() + HeaderFor(kind);
    const uint8_t *frame = card + ci::kFrameSize * (n + 1);
    // The position counts as ours if any slot's save was read from it, not only slot n's.
    const bool ours = std::find(source_positions.begin(), source_positions.end(),
                                std::optional<size_t>(n)) != source_positions.end();
    if ((!ours && !IsFreeFrame(frame)) || ForeignChainPositions(card, source_positions).count(n)) {
        return Error("Slot " + letter + ": card position " + std::to_string(n + 1) +
                     " holds data of a save the editor does not show (another game's save or a "
                     "block of one)");
    }
    return Ok{};
}

Status MemoryCardContainer::write_aggregate(const fs::path &target)
{
    // The frame and block offsets below are computed without further checks and rely on this size.
    if (image_bytes.size() != ImageSizeFor(kind)) return Error("Invalid card container size");
    const size_t header = HeaderFor(kind);
    // The work happens on copies of the image and the slots, and the members are replaced only
    // once the file has been written.
    std::vector<uint8_t> image = image_bytes;

    if (kind != ContainerKind::Mcs) {
        // Only free positions and positions of saves loaded here are written:
        // another game's save or a block of a longer save is never replaced.
        const uint8_t *card = image.data() + header;
        const std::set<size_t> chained = ForeignChainPositions(card, source_positions);
        for (size_t n = 0; n < kSlots; ++n) {
            if (!slots[n]) continue;
            const uint8_t *frame = card + ci::kFrameSize * (n + 1);
            const bool ours = std::find(source_positions.begin(), source_positions.end(),
                                        std::optional<size_t>(n)) != source_positions.end();
            // The whole card is checked before the loop below, because publishing a companion
            // already writes to disk.
            if ((!ours && !IsFreeFrame(frame)) || chained.count(n)) {
                return Error("Slot " + std::string(1, Letter(n)) + ": card position " +
                             std::to_string(n + 1) +
                             " holds data of a save the editor does not show (another game's save "
                             "or a block of "
                             "one); nothing was written");
            }
        }
    }

    std::array<std::optional<VqSaveSlot>, kSlots> written = slots;
    for (size_t n = 0; n < kSlots; ++n) {
        if (!written[n]) continue;
        VqSaveSlot &slot = *written[n];
        slot.slot_index = n;
        slot.to_bytes();
        if (Status s = slot.prepare_companion_inventory(); !s) return s;
        if (slot.companion) {
            // Companions are placed by the target and not by the container's own path, so an
            // exported card gets its own set beside it.
            if (Status s = companion::publish(*slot.companion, slot.raw_bytes,
                                              companion::directory(target, true), slot.filename);
                !s)
                return s;
        }
        // Taken after publish so that the block on the card carries the new link.
        const std::vector<uint8_t> bytes = slot.to_bytes();
        // An .mcs file has its one frame at offset 0 and the block right behind it. On a card,
        // slot C (n = 2) uses frame 3 and block 3 after the header.
        uint8_t *frame = kind == ContainerKind::Mcs
                             ? image.data()
                             : image.data() + header + ci::kFrameSize * (n + 1);
        uint8_t *block = kind == ContainerKind::Mcs
                             ? image.data() + ci::kFrameSize
                             : image.data() + header + ci::kBlockSize * (n + 1);
        ci::write_save_frame(frame, slot.filename);
        std::copy(bytes.begin(), bytes.end(), block);
    }
    if (kind != ContainerKind::Mcs) {
        // A save read from another position than its slot's now lives at its
        // slot's: its old entry is freed, or the card would list it twice.
        for (size_t n = 0; n < kSlots; ++n) {
            const std::optional<size_t> &from = source_positions[n];
            // The old entry stays if the save did not move or if another slot's save has just been
            // written there. Example: slot 1 read from position 3 is now at position 1, so frame 4
            // is freed unless slot 3 is occupied.
            if (!written[n] || !from || *from == n || *from >= kSlots || written[*from]) continue;
            WriteFreeFrame(image.data() + header + ci::kFrameSize * (*from + 1));
        }
    }
    if (Status s = companion::atomic_write(target, image, true); !s) return s;
    // Reached only after a successful write, so on error the container still matches what was
    // read.
    slots = std::move(written);
    image_bytes = std::move(image);
    return Ok{};
}

// Validates and writes a copy and takes it over at the end, so an error leaves this container's
// own state as it was. Files already written in a folder remain, however.
Status MemoryCardContainer::save()
{
    MemoryCardContainer copy = *this;
    if (Status s = copy.validate_slots(); !s) return s;
    const std::vector<size_t> active = copy.active_slot_indices();
    if ((kind == ContainerKind::RawSlot || kind == ContainerKind::Mcs) && active.size() > 1) {
        // The slot the save was read from, or kSlots if none has a source; the message below then
        // falls back to the first occupied slot.
        const size_t own = std::find_if(source_positions.begin(), source_positions.end(),
                                        [](const auto &p) { return p.has_value(); }) -
                           source_positions.begin();
        // Names the slot that does not belong. With slot 0 as the original and slots 0 and 3
        // occupied it is 3; with slot 3 as the original it is 0.
        const size_t extra = active.front() == own ? active.back() : active.front();
        return Error(path.string() + " holds a single save (slot " +
                     std::string(1, Letter(own < kSlots ? own : active.front())) +
                     ") and cannot take a second one in slot " + std::string(1, Letter(extra)) +
                     "; use that slot, a card folder or a card image");
    }

    // A folder has no single image to compare with, so its files are checked one by one below.
    if (kind != ContainerKind::LumoDir) {
        if (Status s = CheckUnchangedOnDisk(copy); !s) return s;
    }

    switch (kind) {
    case ContainerKind::LumoDir: {
        // A separate pass checks the targets of the occupied slots first, so a conflict in a later
        // slot stops the save before an earlier one is written.
        for (size_t n : active) {
            VqSaveSlot &slot = *copy.slots[n];
            slot.slot_index = n;
            slot.to_bytes();
            if (Status s = CheckFolderTarget(path, n, slot, copy.source_files[n]); !s) return s;
        }
        for (size_t n : active) {
            VqSaveSlot &slot = *copy.slots[n];
            const fs::path written = path / slot.filename;
            if (Status s = write_slot(slot, written, true); !s) return s;
            // Retire only the file this slot was read from, and only when it
            // carries one of the slot's own names.
            const std::optional<std::string> &source = copy.source_files[n];
            // Retiring comes after the new file is written, so an interruption leaves two files
            // and never none. Example: a save read from the "0C" file that now has clear data is
            // written as "1C", then "0C" is removed. A source with an unrelated name is kept.
            if (source && *source != slot.filename && IsCanonicalFor(*source, n) &&
                Exists(path / *source)) {
                std::error_code ec;
                if (!fs::remove(path / *source, ec) || ec) {
                    return Error(ec ? ec.message() : "not removed")
                        .context("Saved " + written.string() + ", but could not retire " +
                                 (path / *source).string());
                }
            }
            // The next save must recognise the file just written as this slot's own.
            copy.source_files[n] = slot.filename;
        }
        // An emptied slot forgets its source only if that file is gone. While the file exists the
        // slot keeps its claim, so a save put there later may replace it.
        for (size_t n = 0; n < kSlots; ++n)
            if (!copy.slots[n] && copy.source_files[n] && !Exists(path / *copy.source_files[n]))
                copy.source_files[n].reset();
        break;
    }
    case ContainerKind::RawSlot: {
        if (active.empty()) return Error("No active save");
        if (Status s = write_slot(*copy.slots[active.front()], path, true); !s) return s;
        // Must equal the file now on disk, or the next save would take our own write for another
        // program's change.
        copy.image_bytes = copy.slots[active.front()]->raw_bytes;
        break;
    }
    default:
        if (Status s = copy.write_aggregate(path); !s) return s;
        // After writing, each save sits at its own slot's position, or at 0 in an .mcs file, so
        // the old positions no longer apply.
        for (size_t n = 0; n < kSlots; ++n)
            copy.source_positions[n] =
                copy.slots[n] ? std::optional<size_t>(kind == ContainerKind::Mcs ? 0 : n)
                              : std::nullopt;
        break;
    }
    *this = std::move(copy);
    return Ok{};
}

// [SECTION] Exports

Result<std::vector<fs::path>> MemoryCardContainer::export_to_lumo_dir(const fs::path &folder) const
{
    if (Status s = validate_slots(); !s) return s.error();
    MemoryCardContainer copy = *this;
    const bool sameFolder = kind == ContainerKind::LumoDir && SameFile(folder, path);
    // Every target is checked before the first file is written.
    for (size_t n : copy.active_slot_indices()) {
        VqSaveSlot &slot = *copy.slots[n];
        slot.slot_index = n;
        slot.to_bytes();
        // Writing a save back onto the very file it came from is the one
        // overwrite of the source an export into its own folder makes.
        const fs::path target = folder / slot.filename;
        // holds_file would match the slot's own source as well, so that single case is let through
        // first.
        if (!(sameFolder && copy.source_files[n] == slot.filename) && holds_file(target))
            return Error("Refusing to export onto " + target.string() + ": it is a file of " +
                         path.string() + ", the card being exported");
        // Stricter than CheckFolderTarget: the other flag's file blocks the export whether or not
        // this save has clear data, unless it is the slot's own source.
        const std::string other = CanonicalName(slot.is_clear_data ? '0' : '1', n);
        const bool otherIsSource = sameFolder && copy.source_files[n] == other;
        if (Exists(folder / other) && !otherIsSource) {
            return Error("Cannot write " + (folder / slot.filename).string() + ": " +
                         (folder / other).string() + " holds slot " + std::string(1, Letter(n)) +
                         " already and one of the two would be hidden; move it away first");
        }
    }
    // The slots were given their index and file name in the checking loop. If a write fails here,
    // files exported before it stay in the folder.
    std::vector<fs::path> out;
    for (size_t n : copy.active_slot_indices()) {
        VqSaveSlot &slot = *copy.slots[n];
        const fs::path target = folder / slot.filename;
        if (Status s = write_slot(slot, target, true); !s) return s.error();
        out.push_back(target);
    }
    return out;
}

Status MemoryCardContainer::export_to_console_card_image(const fs::path &target) const
{
    // Tested first, since writing the image would replace the file at the target.
    if (holds_file(target))
        return Error("Refusing to export onto " + target.string() + ": it is a file of " +
                     path.string() + ", the card being exported");
    if (Status s = validate_slots(); !s) return s;
    MemoryCardContainer copy = *this;
    copy.kind = ContainerKind::CardImage;
    // On a blank card each position is free, so the check for foreign saves in write_aggregate
    // finds nothing to protect.
    copy.image_bytes = ci::create_blank_console_card();
    // The old positions describe the original card. Left in place, they would make write_aggregate
    // treat entries of the blank card as old ones to free.
    copy.source_positions = {};
    return copy.write_aggregate(target);
}

} // namespace editor
