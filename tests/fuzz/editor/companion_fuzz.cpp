// Companion files ("VQEX") as the editor reads and edits them: a file that
// parses keeps parsing after a section is rewritten, binding it links the
// save to exactly it, and its JSON form reads back the same.
#include <nlohmann/json.hpp>

#include "editor/core/companion.h"
#include "editor/core/mod_save.h"
#include "editor_fuzz.h"

using namespace editor;

namespace
{

const std::string kBase = "VEDEZO-049130000000A";

// A save whose tail links `bytes` as generation `generation`.
std::vector<uint8_t> LinkedSave(const std::vector<uint8_t> &bytes, uint32_t generation,
                                uint8_t sections)
{
    // Little record that ties a save to one companion: format at byte 0, generation at 4, file
    // length at 8, CRC-32 of the whole file at 12, section count at 16. The bytes after that stay
    // zero.
    std::vector<uint8_t> link(vq::modsave::kLinkSize, 0);
    vq::WriteU32(link.data(), vq::modsave::kLinkFormat);
    vq::WriteU32(link.data() + 4, generation);
    vq::WriteU32(link.data() + 8, static_cast<uint32_t>(bytes.size()));
    vq::WriteU32(link.data() + 12, vq::Crc32(bytes.data(), bytes.size()));
    link[16] = sections;
    std::vector<uint8_t> save = vqfuzz::SaveWithEmptyContainer();
    vqfuzz::Require(mod_save::replace_record(save, "vq_host.extlink", 1, link, std::nullopt).ok(),
                    "a link fits an empty container");
    return save;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One byte over the limit is still let through, so the parser's own size check gets exercised
    // too.
    if (size > vq::modsave::kExMaxSize + 1) return 0;
    Companion c;
    c.bytes.assign(data, data + size);
    c.equipment_snapshot.assign(4096, 0);

    // Runs before any parsing, so the round trip has to hold for arbitrary bytes, malformed or
    // empty files included.
    const nlohmann::ordered_json json = companion_to_json(c);
    Result<Companion> fromJson = companion_from_json(json);
    vqfuzz::Require(fromJson.ok() && *fromJson == c, "a companion's JSON reads back the same");

    Result<std::vector<Companion::Section>> sections = c.sections();
    if (!sections) return 0;
    // Reading at offset 8 needs at least 12 bytes; it must stay below the sections() check, since
    // the input may be shorter.
    const uint32_t generation = vq::ReadU32(c.bytes.data() + 8);
    const uint8_t count = static_cast<uint8_t>(sections->size());
    const std::vector<uint8_t> linked = LinkedSave(c.bytes, generation, count);
    (void)c.validate_link(linked, kBase);

    for (const Companion::Section &s : *sections) {
        Result<std::optional<Companion::Section>> found = c.section(s.name);
        vqfuzz::Require(found.ok() && found->has_value() && (*found)->data.size() == s.length,
                        "a listed section is found with its data");
        std::vector<uint8_t> data = (*found)->data;
        // Reversing keeps the length and usually changes the content: 1, 2, 3 becomes 3, 2, 1.
        std::reverse(data.begin(), data.end());
        // Each rewrite starts from a fresh copy, so edits don't pile up and the list being walked
        // still describes c.
        Companion edited = c;
        if (!edited.replace(s, data)) continue;
        Result<std::vector<Companion::Section>> after = edited.sections();
        vqfuzz::Require(after.ok() && after->size() == sections->size(),
                        "a rewritten section keeps the file readable");
    }

    // At the highest generation, adding 1 would wrap to 0.
    if (generation != 0xFFFFFFFFu) {
        Companion bound = c;
        // This save already carries a link for the current generation, so bind meets an existing
        // record, not an empty container.
        std::vector<uint8_t> save = linked;
        if (bound.bind(save, kBase, generation + 1)) {
            vqfuzz::Require(bound.validate_link(save, kBase).ok(),
                            "a bound companion is the one its save links");
            vqfuzz::Require(bound.sections().ok(), "a bound companion stays readable");
        }
    }
    return 0;
}
