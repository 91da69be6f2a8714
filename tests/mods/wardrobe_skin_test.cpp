// Skin files on the real host: skins written by tools/skin_build.py into the
// mod data folder's vq_skins, loaded with each break, and the row helpers on
// rows built here from the row layout.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mods/builtin/wardrobe/skin_file.h"
#include "mods/builtin/wardrobe/skin_swap.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "support/mods_fixture.h"

namespace
{

using Bytes = std::vector<uint8_t>;

std::string mod_path(const char *name)
{
    // EXPECT rather than ASSERT, because an ASSERT in a function that returns a value does not
    // compile. After a failure here the caller still gets whatever the buffer holds.
    char path[1200];
    EXPECT_EQ(vq_mod_path(path, sizeof path, name), 0);
    return path;
}

std::string play_log()
{
    std::ifstream f(mod_path("vq_play.log"));
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes v low byte first over four bytes that must already exist, since b is not grown. put32(b,
// 4, 3) leaves 3, 0, 0, 0 at bytes 4 to 7.
void put32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A row of mode 2, f + 1 parts, p frames: every channel constant (marker 1).
Bytes const_row(uint8_t f, uint8_t p, uint8_t value)
{
    // The second byte is f, one less than the number of parts, so 29 parts are written as 28. The
    // channels that follow take 4 bytes each, and value is the one byte that tells two rows of
    // equal shape apart.
    Bytes r = {2, f, p, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 3 + 3 * f + 3; i++)
        r.insert(r.end(), {1, 0, value, 0});
    return r;
}

// FNV-1a over the whole row, the xor before the multiply and the product wrapping at 32 bits.
// Entries in rooms.bin are keyed by this hash, so another order would give keys that match no row.
uint32_t fnv(const Bytes &b)
{
    uint32_t h = 2166136261u;
    for (uint8_t c : b)
        h = (h ^ c) * 16777619u;
    return h;
}

class Skins : public ModsTest
{
  protected:
    void SetUp() override
    {
        ModsTest::SetUp();
        skins_ = mod_path("vq_skins");
        // A fatal failure here keeps the test body from running, so no test starts on skins left
        // by an earlier run.
        ASSERT_EQ(system(("rm -rf '" + skins_ + "'").c_str()), 0);
    }
    void TearDown() override
    {
        vq_skins_forget();
        EXPECT_EQ(system(("rm -rf '" + skins_ + "'").c_str()), 0);
        ModsTest::TearDown();
    }
    std::string skins_;
};

// A NULL brk becomes Python's None and a NULL line means that no log line is checked. gun_part and
// rooms are compared only when loaded is 1, so the zeros in the refused cases are fillers.
struct LoadCase {
    const char *name; // the skin folder
    const char *brk;  // --break, or NULL
    int loaded;
    const char *line; // the play-log line after "skin <name>: "
    int gun_part;
    uint32_t rooms;
};

TEST_F(Skins, EachBreakFailsOrIsIgnoredWithItsLine)
{
    // A bad rooms.bin or gun part still gives a skin that loads, with no rooms or with gun part
    // -1. Damage to the model, the day rows or the textures refuses the whole skin.
    static const LoadCase kCases[] = {
        {"good", nullptr, 1, nullptr, 5, 1},
        {"noday5", "day5", 0, "day5.bin missing or unreadable, skin not worn", 0, 0},
        {"noparts", "parts0", 0, "model.bin collision bounds missing or unreadable, skin not worn",
         0, 0},
        {"roomcount", "rooms-count", 1,
         "rooms.bin missing or unreadable (room animations stay Ezu's)", 5, 0},
        {"gun64", "gun64", 1, nullptr, -1, 1},
        {"metashort", "meta-short", 1, nullptr, -1, 1},
        {"row200", "row200", 1, nullptr, 5, 1},
        {"rowpast", "row-past", 0, "model.bin rows missing or unreadable, skin not worn", 0, 0},
        {"listpast", "list-past", 0, "day2.bin rows missing or unreadable, skin not worn", 0, 0},
        {"texpast", "texture-past", 0, "texture.bin images missing or unreadable, skin not worn", 0,
         0},
        {"texvram", "texture-vram", 0, "texture.bin images missing or unreadable, skin not worn", 0,
         0},
    };
    // One interpreter builds them all through the builder's own function.
    std::string script = "import sys; sys.path.insert(0, '" VQ_SOURCE_DIR "/tools'); "
                         "import skin_build as b";
    // Each name and break ends up in a single-quoted Python string inside a double-quoted shell
    // argument, so neither may contain a quote. The first case adds b.build('<vq_skins>/good',
    // None).
    for (const LoadCase &c : kCases)
        script += "; b.build('" + skins_ + "/" + c.name + "', " +
                  (c.brk ? std::string("'") + c.brk + "'" : "None") + ")";
    const std::string cmd = "python3 -c \"" + script + "\"";
    ASSERT_EQ(system(cmd.c_str()), 0);
    for (const LoadCase &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vq_skin_available(c.name), 1); // model.bin is there
        VqSkin *s = vq_skin_find(c.name);
        ASSERT_NE(s, nullptr);
        // The log keeps growing over the cases. Remembering its length lets the searches below see
        // just the lines this load wrote.
        const size_t before = play_log().size();
        EXPECT_EQ(vq_skin_load(s), c.loaded);
        const std::string lines = play_log().substr(before);
        if (c.line != nullptr) {
            EXPECT_NE(lines.find(std::string("skin ") + c.name + ": " + c.line + "\n"),
                      std::string::npos)
                << lines;
        }
        EXPECT_EQ(s->tried, 1);
        EXPECT_EQ(vq_skin_available(c.name), c.loaded); // a failed load is final
        // The checks below read the loaded data, which a refused skin does not have.
        if (!c.loaded) continue;
        EXPECT_NE(lines.find(std::string("skin ") + c.name + " loaded: model "), std::string::npos)
            << lines;
        EXPECT_EQ(s->gun_part, c.gun_part);
        EXPECT_EQ(s->room_count, c.rooms);
        // The bounds' height word is 63 in the loaded copy.
        const uint8_t *block = vq_skin_model_block(s);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[2], 29);
    }
}

TEST_F(Skins, KeysFollowTheNameRuleAndDaysOutsideTheStoryUseDayOne)
{
    const std::string long_key(72, 'a');
    for (const char *key : {"", "../x", "a/../b", "a$b", ".a", "@", "@good/../x", "@good/.hidden",
                            "/abs", long_key.c_str()}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(vq_skin_find(key), nullptr);
        EXPECT_EQ(vq_skin_available(key), 0);
    }
    // 71 characters are accepted where 72 were refused above, which fixes the limit from both
    // sides. Likewise a dot inside a folder name passes while a leading one does not.
    EXPECT_NE(vq_skin_find(std::string(71, 'a').c_str()), nullptr);
    EXPECT_NE(vq_skin_find("@good/hero"), nullptr);
    EXPECT_NE(vq_skin_find("@good/jane.doe"), nullptr);
    EXPECT_EQ(vq_skin_available("nothing_here"), 0);

    VqSkin s{};
    // The sizes serve as labels: day[4] gets size 5, so the size that comes back tells which file
    // was chosen. Days 0, 9 and -1 must all give size 1, the label of day[0].
    for (int d = 0; d < 8; d++)
        s.day[d].size = uint32_t(d + 1);
    const struct {
        int day;
        uint32_t file;
    } kDays[] = {{0, 1}, {1, 1}, {5, 5}, {8, 8}, {9, 1}, {-1, 1}};
    for (const auto &c : kDays)
        EXPECT_EQ(vq_skin_day(&s, c.day)->size, c.file) << "day " << c.day;
}

TEST_F(Skins, RowLengthWalksTheBlocks)
{
    Bytes narrow = {1, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    narrow.resize(12 + 3 * 12 + 3 * 8, 0); // three wide blocks of 12, three narrow of 8
    Bytes marked = narrow;
    // Shrinks the copy from 72 to 64 bytes: the 12-byte header, one block of 4, two of 12 and
    // three of 8. The bytes cut from the end are zeros like the rest, so setting the marker
    // afterwards completes the shorter row.
    marked.resize(12 + 4 + 12 + 12 + 8 + 8 + 8);
    marked[12] = 1; // the first wide block is 4 bytes
    const Bytes whole = const_row(28, 1, 0);
    // Limits larger than the row, such as 80 for the 64-byte one, show that the length is measured
    // from the blocks and not taken from the limit. A result of 0 means the bytes are not a whole
    // row.
    struct Case {
        const char *name;
        const Bytes *row;
        uint32_t limit, length;
    } kCases[] = {
        {"29 parts, all constant", &whole, 65536, 372},
        {"cut one byte short", &whole, 371, 0},
        {"limit below 16", &whole, 15, 0},
        {"narrow blocks", &narrow, 72, 72},
        {"a marked wide block", &marked, 80, 64},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(vq_row_length(c.row->data(), c.limit), c.length) << c.name;
}

TEST_F(Skins, RoomCopiesReplaceOnlyLongRowsTheFileHolds)
{
    // Constant rows measure 12 + 4 * (3F + 6) bytes: 372 for F = 28, 288 for F = 21.
    const Bytes game = const_row(28, 1, 0);
    // This row has a matching entry in its case below, so its 288 bytes are the one reason it is
    // not replaced.
    const Bytes under = const_row(21, 1, 0);
    const Bytes replacement = const_row(28, 1, 7);

    // rooms.bin: entries sorted by key, each pointing at the replacement.
    struct Entry {
        uint32_t key, offset, length;
    };
    // Takes the entries by value because it sorts them. An offset of 0 stands for the first byte
    // after the table, where the caller appends the replacement: 3 entries give 8 + 36 = 44.
    const auto rooms = [&](std::vector<Entry> entries) {
        std::sort(entries.begin(), entries.end(),
                  [](const Entry &a, const Entry &b) { return a.key < b.key; });
        Bytes r(8 + 12 * entries.size(), 0);
        memcpy(r.data(), "VQRR", 4);
        put32(r, 4, uint32_t(entries.size()));
        for (size_t i = 0; i < entries.size(); i++) {
            put32(r, 8 + 12 * i, entries[i].key);
            put32(r, 12 + 12 * i, entries[i].offset ? entries[i].offset : uint32_t(r.size()));
            put32(r, 16 + 12 * i, entries[i].length);
        }
        return r;
    };
    struct Case {
        const char *name;
        std::vector<Entry> entries;
        const Bytes *row;
        bool replaced;
    } kCases[] = {
        {"a long row with its key",
         {{fnv(game), 0, 372}, {1, 0, 372}, {0xFFFFFFF0u, 0, 372}},
         &game,
         true},
        {"a row under 300 bytes", {{fnv(under), 0, 372}}, &under, false},
        {"no entry with the key", {{fnv(game) ^ 1, 0, 372}}, &game, false},
        {"the replacement runs past the file", {{fnv(game), 0, 4000}}, &game, false},
        {"the replacement is not a row", {{fnv(game), 0, 100}}, &game, false},
    };
    for (Case &c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes file = rooms(c.entries);
        const size_t at = file.size();
        // Appending may move the vector's storage, so the pointers into file are taken only after
        // this.
        file.insert(file.end(), replacement.begin(), replacement.end());
        VqSkin s{};
        s.rooms = {file.data(), uint32_t(file.size())};
        s.room_count = uint32_t(c.entries.size());
        const uint8_t *copy = vq_room_copy(&s, c.row->data());
        EXPECT_EQ(copy, c.replaced ? file.data() + at : nullptr);
        // Ownership depends on the address alone, so the replacement counts as the skin's even in
        // the cases where no row was swapped for it.
        EXPECT_EQ(vq_ours(&s, file.data() + at), 1);
        s.room_count = 0; // rooms not in use: neither replaced nor ours
        EXPECT_EQ(vq_room_copy(&s, c.row->data()), nullptr);
        EXPECT_EQ(vq_ours(&s, file.data() + at), 0);
    }
}

} // namespace
