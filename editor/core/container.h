// Memory-card containers: a card folder, a single 8192-byte save, a
// single-save .mcs file, or a whole card image (.srm/.mcr/.mcd, or .gme with
// its 3904-byte header). Every form shows 15 slots lettered A to O and is
// written back in the form it was opened from; bytes the editor does not
// model (image headers, other games' saves) are carried through unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/error.h"
#include "editor/core/save_slot.h"

namespace editor
{

enum class ContainerKind : uint8_t { LumoDir = 0, RawSlot = 1, Mcs = 2, CardImage = 3, Gme = 4 };

/// The label shown for a kind ("Lumo Directory (bu00 / bu10)"...).
std::string_view container_kind_label(ContainerKind kind);

namespace card_image
{
inline constexpr size_t kFrameSize = 128;
inline constexpr size_t kBlockSize = 8192;
inline constexpr size_t kCardSize = 131072;
inline constexpr size_t kMcsSize = kFrameSize + kBlockSize;
inline constexpr size_t kGmeHeaderSize = 3904;
inline constexpr size_t kGmeSize = kGmeHeaderSize + kCardSize;
inline constexpr uint8_t kStateFirstBlock = 0x51;
inline constexpr uint8_t kStateFree = 0xA0;
inline constexpr size_t kNameOffset = 10;
inline constexpr size_t kNameSize = 20;

/// XOR of a frame's bytes 0..126 (the value byte 127 must hold).
uint8_t frame_xor(const uint8_t *frame);
/// Rebuilds a directory frame for a one-block save of this name.
void write_save_frame(uint8_t *frame, std::string_view name);
/// A formatted, empty 131072-byte card image.
std::vector<uint8_t> create_blank_console_card();
/// A name read from a fixed field: up to its first zero, lossy UTF-8, trimmed.
std::string extract_ascii_filename(const uint8_t *field, size_t length);
} // namespace card_image

struct MemoryCardContainer {
    static constexpr size_t kSlots = 15;

    std::filesystem::path path;
    std::vector<uint8_t> image_bytes;
    std::array<std::optional<VqSaveSlot>, kSlots> slots;
    ContainerKind kind = ContainerKind::LumoDir;
    // Where each slot's save was read from: its file name in a card folder,
    // or its directory position in a card image. Writing back only replaces
    // or retires what the slot itself came from.
    std::array<std::optional<std::string>, kSlots> source_files;
    std::array<std::optional<size_t>, kSlots> source_positions;
    /// Things the user should know about what was opened (two files for one
    /// slot letter, saves that found no free slot).
    std::vector<std::string> warnings;

    /// Opens a folder or a file recognised by its size.
    static Result<MemoryCardContainer> open(const std::filesystem::path &path);
    /// Opens (creating when missing) a card folder.
    static Result<MemoryCardContainer> open_lumo_dir(const std::filesystem::path &folder);
    /// The game's saves of a card image (`header_length` 0 or 3904).
    static Result<MemoryCardContainer> from_console_card_bytes(const std::filesystem::path &path,
                                                               ContainerKind kind,
                                                               std::vector<uint8_t> bytes,
                                                               size_t header_length);

    /// The checks every occupied slot must pass before anything is written.
    Status validate_slots() const;
    /// Writes the container back in its own form; on success it becomes the
    /// saved copy, on failure it is unchanged.
    Status save();
    /// Writes the image form (.mcs, card image, .gme) to `target`.
    Status write_aggregate(const std::filesystem::path &target);
    /// Writes every occupied slot as a save file into `folder`.
    Result<std::vector<std::filesystem::path>>
    export_to_lumo_dir(const std::filesystem::path &folder) const;
    /// Writes every occupied slot into a fresh card image at `target`.
    Status export_to_console_card_image(const std::filesystem::path &target) const;
    /// Whether saving may put a save into slot n: a card image never gives
    /// up a position holding another game's save or a block of a longer
    /// save, and a single-save file takes no second slot.
    Status slot_writable(size_t n) const;
    /// Copies slot a into slot b (nothing is written to disk); refuses a
    /// slot that saving could not write.
    Status clone_slot(size_t a, size_t b);
    /// Indices of the occupied slots, ascending.
    std::vector<size_t> active_slot_indices() const;
    /// Whether writing `target` would overwrite this container's own file,
    /// one of the save files it was read from or a companion file of its
    /// saves, also when `target` is a link (symbolic or hard) to one of them.
    bool holds_file(const std::filesystem::path &target) const;
};

/// Writes one slot as an 8192-byte save file (publishing its companion).
Status write_slot(VqSaveSlot &slot, const std::filesystem::path &path, bool replace);

} // namespace editor
