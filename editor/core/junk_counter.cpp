// Junk balance codec over the record tail.
#include "editor/core/junk_counter.h"

#include <algorithm>
#include <cstring>

#include <vq/bytes_le.h>
#include <vq/mod_save_format.h>
#include <vq/save_file.h>

#include "editor/core/mod_save.h"

namespace editor::junk_counter
{

namespace ms = vq::modsave;

namespace
{

constexpr size_t kLootOffset = ms::kLegacySections[ms::kLegacyLoot].offset;

// The field that closes the block check of each block version.
size_t ClosingField(uint32_t version)
{
    // Each block version up to 3 puts one more word into the XOR; version 4 keeps that of version
    // 3. `write` folds a balance change into the word returned here, so that the XOR keeps its
    // value.
    return version == 1 ? ms::kJunkWord12 : version == 2 ? ms::kJunkWord16 : ms::kJunkWord20;
}

// XOR of the balance and the data and check words of a block version.
uint32_t CheckXor(const uint8_t *b, uint32_t version)
{
    uint32_t x = vq::ReadU32(b + ms::kJunkBalance) ^ vq::ReadU32(b + ms::kJunkWord12);
    if (version >= 2) x ^= vq::ReadU32(b + ms::kJunkWord16);
    // Version 4 takes this branch as well; its pity pair has a check of its own in `ReadLegacy`.
    if (version >= 3) x ^= vq::ReadU32(b + ms::kJunkWord20);
    return x;
}

Result<uint32_t> ReadLegacy(std::span<const uint8_t> block)
{
    const char *magic = ms::kLegacySections[ms::kLegacyLoot].magic;
    // Size and magic come first, so the reads at fixed offsets below stay inside the block.
    if (block.size() != ms::kJunkBlockSize || std::memcmp(block.data(), magic, 4) != 0)
        return Error("Invalid legacy Junk block");
    const uint8_t *b = block.data();
    uint32_t balance = vq::ReadU32(b + ms::kJunkBalance);
    if (balance > kMaxBalance) return Error("Invalid Junk balance");
    uint32_t version = vq::ReadU32(b + ms::kJunkVersion);
    // The version is bounded before `CheckXor` runs, which would otherwise treat 0 like 1 and 5
    // like 3.
    if (version < 1 || version > 4)
        return Error("Unsupported VQLT version " + std::to_string(version) +
                     "; preserved unchanged");
    if (CheckXor(b, version) != ms::kJunkCheckA)
        return Error("Junk block checksum mismatch; preserved unchanged");
    if (version == 4 &&
        (vq::ReadU32(b + ms::kJunkPity) ^ vq::ReadU32(b + ms::kJunkPityCheck)) != ms::kJunkCheckB)
        return Error("Junk pity checksum mismatch; preserved unchanged");
    return balance;
}

// A new block of version 4: Normal difficulty, no pity, both checks closed.
std::vector<uint8_t> NewLegacyBlock(uint32_t balance)
{
    std::vector<uint8_t> b(ms::kJunkBlockSize, 0);
    std::copy_n(ms::kLegacySections[ms::kLegacyLoot].magic, 4, b.begin());
    vq::WriteU32(b.data() + ms::kJunkVersion, 4);
    vq::WriteU32(b.data() + ms::kJunkBalance, balance);
    vq::WriteU32(b.data() + ms::kJunkWord16, 0x00010000u);
    // With a balance of 500 (0x1F4) this word is kJunkCheckA ^ 0x1F4 ^ 0x10000 while kJunkWord12
    // stays 0. `CheckXor` then cancels the other two terms and is left with kJunkCheckA.
    vq::WriteU32(b.data() + ms::kJunkWord20, ms::kJunkCheckA ^ balance ^ 0x00010000u);
    // The pity word stays 0, so its check word alone has to equal kJunkCheckB.
    vq::WriteU32(b.data() + ms::kJunkPityCheck, ms::kJunkCheckB);
    return b;
}

} // namespace

// `editable` is not consulted here: a balance whose own record passed its checks is still reported
// from a container that `write` refuses to change.
Result<std::optional<uint32_t>> read(std::span<const uint8_t> save)
{
    Result<mod_save::ModData> data = mod_save::ModData::inspect(save);
    if (!data) return data.error();
    const mod_save::Record *rec = data->find(ms::kLootRecordName);
    if (!rec) return std::optional<uint32_t>();
    // Version 0 means the payload is a whole legacy block with its own checks; a version 1 record
    // starts directly with the balance.
    if (rec->version == 0) {
        Result<uint32_t> b = ReadLegacy(rec->payload);
        if (!b) return b.error();
        return std::optional<uint32_t>(*b);
    }
    if (rec->version != 1 || rec->payload.size() != ms::kLootRecordSize)
        return Error("Unsupported Junk record schema/size; preserved unchanged");
    uint32_t balance = vq::ReadU32(rec->payload.data());
    if (balance > kMaxBalance) return Error("Invalid Junk balance");
    return std::optional<uint32_t>(balance);
}

Status write(std::vector<uint8_t> &save, uint32_t balance)
{
    if (balance > kMaxBalance) return Error("Junk must be between 0 and 99,999");
    Result<mod_save::ModData> data = mod_save::ModData::inspect(save);
    if (!data) return data.error();
    if (!data->editable) return Error("Damaged or unsupported mod container: editing is disabled");
    // Reading first refuses a block or record that does not pass its checks. The writes below rely
    // on it: the payload has its full size, and a legacy block has a version from 1 to 4.
    Result<std::optional<uint32_t>> current = read(save);
    if (!current) return current.error();

    if (const mod_save::Record *rec = data->find(ms::kLootRecordName)) {
        std::vector<uint8_t> payload = rec->payload;
        if (rec->version > 0) {
            vq::WriteU32(payload.data(), balance);
        } else {
            uint8_t *b = payload.data();
            uint32_t old = vq::ReadU32(b + ms::kJunkBalance);
            size_t closing = ClosingField(vq::ReadU32(b + ms::kJunkVersion));
            vq::WriteU32(b + ms::kJunkBalance, balance);
            // Old and new balance are XORed into the closing word, so the block check stays closed
            // without being recomputed. Going from 100 (0x64) to 250 (0xFA) flips the bits 0x9E in
            // both words, which cancel out.
            vq::WriteU32(b + closing, vq::ReadU32(b + closing) ^ old ^ balance);
        }
        // In a container the record keeps its version, so a version-0 block stays one. Without a
        // container `replace_record` writes just the bytes of the compatibility block.
        if (data->has_container)
            return mod_save::replace_record(save, ms::kLootRecordName, rec->version, payload,
                                            std::nullopt);
        return mod_save::replace_record(save, ms::kLootRecordName, 0, payload,
                                        mod_save::CompatibilityWrite{kLootOffset, payload});
    }
    if (data->has_container) {
        std::vector<uint8_t> payload(ms::kLootRecordSize, 0);
        vq::WriteU32(payload.data(), balance);
        payload[ms::kLootDifficultyAt] = 1; // Normal
        return mod_save::replace_record(save, ms::kLootRecordName, 1, payload, std::nullopt);
    }
    const uint8_t *tail = save.data() + vq::save::kTail;
    // No record was recognised, so a nonzero byte here has an unknown meaning and refuses the
    // write.
    if (!std::all_of(tail, tail + ms::kJunkBlockSize, [](uint8_t b) { return b == 0; }))
        return Error("Unrecognized data occupies the Junk block; preserved unchanged");
    std::vector<uint8_t> block = NewLegacyBlock(balance);
    return mod_save::replace_record(save, ms::kLootRecordName, 0, block,
                                    mod_save::CompatibilityWrite{kLootOffset, block});
}

} // namespace editor::junk_counter
