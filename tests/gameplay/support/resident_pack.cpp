#include "support/resident_pack.h"

#include <cstring>

#include "game/runtime/loading/resident.h"
#include "resident_pack_bytes.h"

namespace vqtest
{
namespace
{

void Append32(std::vector<uint8_t> &b, uint32_t v)
{
    b.resize(b.size() + 4);
    PutU32(b, b.size() - 4, v);
}

} // namespace

// The record for an id starts at 32 * (id - 1), so id 3 begins at byte 64. The id is stored in one
// byte, so ids stay distinct up to 255.
std::vector<uint8_t> PlainItemRecords(int count)
{
    std::vector<uint8_t> records(32 * size_t(count), 0);
    for (int id = 1; id <= count; ++id) {
        uint8_t *r = records.data() + 32 * size_t(id - 1);
        r[0] = 1;
        r[4] = uint8_t(id);
        r[5] = 3;
        r[6] = 15;
    }
    return records;
}

bool LoadResidentPack(const ResidentPackContents &contents)
{
    ResidentPackBytes pack;
    auto section = [&](int k, const std::vector<uint8_t> &bytes) { pack.Section(k, bytes); };
    const std::vector<std::string> one = {"\x01"};
    section(1, ResidentTextSection({contents.menu_texts.empty() ? one : contents.menu_texts,
                                    contents.item_names.empty() ? one : contents.item_names, one,
                                    one}));
    section(2, std::vector<uint8_t>(16, 0));
    section(3, contents.item_records);
    std::vector<uint8_t> growth;
    // Entries past the end of a table become 0x7FFFFFFF, and values beyond the 128th are left out.
    for (const std::vector<int32_t> &table : contents.growth)
        for (size_t i = 0; i < 128; ++i)
            Append32(growth, uint32_t(i < table.size() ? table[i] : 0x7FFFFFFF));
    section(4, growth);
    std::vector<uint8_t> rows = contents.level_rows;
    // Brings the section to 2376 bytes: short input gains zero rows, longer input is cut.
    rows.resize(99 * 24);
    section(5, rows);
    std::vector<uint8_t> exp;
    for (int32_t v : contents.exp_table)
        Append32(exp, uint32_t(v));
    section(6, exp);
    section(7, contents.save_icon.empty() ? std::vector<uint8_t>(8, 0) : contents.save_icon);
    std::vector<uint8_t> spells;
    for (uint16_t v : contents.spell_unlock) {
        spells.push_back(uint8_t(v));
        spells.push_back(uint8_t(v >> 8));
    }
    section(8, spells);
    std::vector<uint8_t> codes = contents.location_codes;
    codes.resize(451);
    section(9, codes);
    section(10, contents.menu_metrics.empty() ? std::vector<uint8_t>{0} : contents.menu_metrics);
    std::vector<uint8_t> names;
    // The + 1 takes in the terminating zero, which separates one name from the next.
    for (const std::string &name : contents.locations)
        names.insert(names.end(), name.c_str(), name.c_str() + name.size() + 1);
    section(11, names.empty() ? std::vector<uint8_t>{0} : names);
    const std::vector<uint8_t> &b = pack.bytes();
    // Checked before the global buffer is touched, so a pack that is too big leaves the previous
    // one in place.
    if (b.size() > RESIDENT_PACK_BYTES) return false;
    std::memset(g_ResidentDataPack, 0, sizeof g_ResidentDataPack);
    std::memcpy(g_ResidentDataPack, b.data(), b.size());
    return Resident_Validate(b.size()) == 0;
}

} // namespace vqtest
