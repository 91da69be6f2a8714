#include "support/resident_pack.h"

#include <cstring>

#include "game/runtime/resident.h"

namespace vqtest
{
namespace
{

void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void Append32(std::vector<uint8_t> &b, uint32_t v)
{
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}

// Text section: a directory of four table offsets, then the tables, each a
// u16 count and u16 offsets from the table's start.
std::vector<uint8_t> TextSection(const std::vector<std::string> &menu,
                                 const std::vector<std::string> &items)
{
    std::vector<uint8_t> text(20, 0);
    for (int t = 1; t <= 4; ++t) {
        const std::vector<std::string> one = {"\x01"};
        const std::vector<std::string> &texts = t == 1 && !menu.empty()    ? menu
                                                : t == 2 && !items.empty() ? items
                                                                           : one;
        Put32(text, size_t(4 * t), uint32_t(text.size()));
        const size_t start = text.size();
        const size_t count = texts.size();
        text.resize(start + 2 + 2 * count);
        text[start] = uint8_t(count);
        text[start + 1] = uint8_t(count >> 8);
        for (size_t i = 0; i < count; ++i) {
            const size_t at = text.size() - start;
            text[start + 2 + 2 * i] = uint8_t(at);
            text[start + 3 + 2 * i] = uint8_t(at >> 8);
            text.insert(text.end(), texts[i].begin(), texts[i].end());
            text.push_back(0xFF);
        }
    }
    return text;
}

} // namespace

bool LoadResidentPack(const ResidentPackSpec &spec)
{
    std::vector<uint8_t> b(48, 0);
    auto section = [&](int k, const std::vector<uint8_t> &bytes) {
        if (k <= 8) b.resize((b.size() + 3) & ~size_t(3));
        Put32(b, size_t(4 * k), uint32_t(b.size()));
        b.insert(b.end(), bytes.begin(), bytes.end());
    };
    section(1, TextSection(spec.menu_texts, spec.item_names));
    section(2, std::vector<uint8_t>(16, 0));
    section(3, spec.item_records);
    std::vector<uint8_t> growth;
    for (const std::vector<int32_t> &table : spec.growth)
        for (size_t i = 0; i < 128; ++i)
            Append32(growth, uint32_t(i < table.size() ? table[i] : 0x7FFFFFFF));
    section(4, growth);
    std::vector<uint8_t> rows = spec.level_rows;
    rows.resize(99 * 24);
    section(5, rows);
    std::vector<uint8_t> exp;
    for (int32_t v : spec.exp_table)
        Append32(exp, uint32_t(v));
    section(6, exp);
    section(7, std::vector<uint8_t>(8, 0));
    std::vector<uint8_t> spells;
    for (uint16_t v : spec.spell_unlock) {
        spells.push_back(uint8_t(v));
        spells.push_back(uint8_t(v >> 8));
    }
    section(8, spells);
    section(9, std::vector<uint8_t>(451, 0));
    section(10, {0});
    section(11, {0});
    if (b.size() > RESIDENT_PACK_BYTES) return false;
    std::memset(g_ResidentDataPack, 0, sizeof g_ResidentDataPack);
    std::memcpy(g_ResidentDataPack, b.data(), b.size());
    return Resident_Validate(b.size()) == 0;
}

} // namespace vqtest
