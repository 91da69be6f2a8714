// Card images as a user might hand them over: the first byte picks the form
// (0 a raw 128 KiB image .mcr/.mcd, 1 a .gme, 2 a single-save .mcs), the rest
// is the file, cut or padded to the form's size. The image is opened like
// any file, and when its saves pass their checks it is saved back and opened
// again: what the editor does not model must come through unchanged. Most
// inputs are only parsed from their bytes; a share take the files' path.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "editor/core/container.h"
#include "editor_fuzz.h"

using namespace editor;

namespace
{

struct Form {
    const char *name;
    size_t size;
    size_t header; // bytes before the card (the .gme header)
};
constexpr Form kForms[] = {
    {"card.mcr", card_image::kCardSize, 0},
    {"card.gme", card_image::kGmeSize, card_image::kGmeHeaderSize},
    {"one.mcs", card_image::kMcsSize, 0},
};

std::vector<uint8_t> ReadAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Bytes of the image outside every directory frame and block of the slots
// written (and the old entries of saves that moved to their slot): the .gme
// header, frame 0, the frames after 15 and unused positions.
bool KeptOutsideSlots(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after,
                      const Form &form, const MemoryCardContainer &c)
{
    if (form.size == card_image::kMcsSize) return true;
    std::vector<bool> written(before.size(), false);
    auto mark = [&](size_t at, size_t length) {
        std::fill_n(written.begin() + static_cast<ptrdiff_t>(at), length, true);
    };
    for (size_t n = 0; n < MemoryCardContainer::kSlots; ++n) {
        if (!c.slots[n]) continue;
        mark(form.header + card_image::kFrameSize * (n + 1), card_image::kFrameSize);
        mark(form.header + card_image::kBlockSize * (n + 1), card_image::kBlockSize);
        if (const std::optional<size_t> &from = c.source_positions[n])
            mark(form.header + card_image::kFrameSize * (*from + 1), card_image::kFrameSize);
    }
    for (size_t i = 0; i < before.size(); ++i)
        if (!written[i] && before[i] != after[i]) return false;
    return true;
}

// The image read from its bytes, as opening the file does, without the file.
void Parse(const Form &form, std::vector<uint8_t> image)
{
    if (form.size == card_image::kMcsSize) {
        const std::string name = card_image::extract_ascii_filename(
            image.data() + card_image::kNameOffset, card_image::kNameSize);
        const std::vector<uint8_t> block(image.begin() + card_image::kFrameSize, image.end());
        if (Result<VqSaveSlot> slot = VqSaveSlot::from_bytes(block, name, 0))
            (void)slot->to_bytes();
        return;
    }
    const ContainerKind kind = form.header ? ContainerKind::Gme : ContainerKind::CardImage;
    Result<MemoryCardContainer> c = MemoryCardContainer::from_console_card_bytes(
        form.name, kind, std::move(image), form.header);
    if (!c) return;
    for (size_t n : c->active_slot_indices())
        vqfuzz::Require(c->slots[n]->slot_index == n, "a slot knows its own position");
    (void)c->validate_slots();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > card_image::kGmeSize + 1) return 0;
    const Form &form = kForms[data[0] % 3];
    std::vector<uint8_t> image = vqfuzz::Fixed(data + 1, size - 1, form.size);
    // Writing the image, saving it and reading it back through files costs as
    // much as hundreds of parses: a share of the inputs take that path.
    if (!vqfuzz::Sampled(data, size, 256)) {
        Parse(form, std::move(image));
        return 0;
    }
    const std::filesystem::path path = vqfuzz::ScratchFile(form.name, image);

    Result<MemoryCardContainer> opened = MemoryCardContainer::open(path);
    if (!opened) return 0;
    MemoryCardContainer c = std::move(*opened);
    for (size_t n : c.active_slot_indices())
        vqfuzz::Require(c.slots[n]->slot_index == n, "a slot knows its own position");
    if (!c.validate_slots()) return 0;

    const MemoryCardContainer before = c;
    Status saved = c.save();
    const std::vector<uint8_t> after = ReadAll(path);
    if (!saved) {
        vqfuzz::Require(after == image, "a refused save leaves the file as it was");
        return 0;
    }
    vqfuzz::Require(after.size() == image.size(), "a saved image keeps its size");
    vqfuzz::Require(KeptOutsideSlots(image, after, form, before),
                    "bytes outside the written slots come through unchanged");

    Result<MemoryCardContainer> again = MemoryCardContainer::open(path);
    vqfuzz::Require(again.ok(), "a saved image opens again");
    for (size_t n = 0; n < MemoryCardContainer::kSlots; ++n) {
        vqfuzz::Require(again->slots[n].has_value() == c.slots[n].has_value(),
                        "a saved image shows the same slots");
        if (c.slots[n])
            vqfuzz::Require(again->slots[n]->raw_bytes == c.slots[n]->raw_bytes,
                            "a saved image holds the saves as written");
    }
    return 0;
}
