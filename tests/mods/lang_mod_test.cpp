// The language mod on the real host: pack list and selection, the dialogue
// font extension on a synthetic page, the glyph cache and names across
// alphabets. Each test leaves the mod with no packs, as the host started it.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/render/text_encoding.h"
#include "mods/builtin/lang/lang_mod.h"
#include "support/mods_fixture.h"
#include "temp_dir.h"

// Without extern "C" this name has C++ linkage, so the definition needs the same linkage and
// parameters or the test program does not link.
void lang_shutdown(void);

namespace langtest
{
// These four are defined in lang_pack_test.cpp, so both files belong in one test program and the
// signatures must stay the same in both. Build and BuildAll each start a Python script, so
// BuildAll is the cheaper one for several packs.
std::vector<uint8_t> Build(const std::string &json);
std::vector<std::vector<uint8_t>> BuildAll(const std::vector<std::string> &jsons);
int Parse(VqLangPack *pack, const std::vector<uint8_t> &bytes);
std::string Head(int version);
} // namespace langtest

using namespace langtest;

namespace
{

// The mod's state is the global g_vq_lang, which outlives a test, so the fixture clears it after
// each one.
class LangMod : public ModsTest
{
  protected:
    void TearDown() override
    {
        lang_shutdown(); // the mod's own stop empties the list
        // A test that chooses a language saves the choice in this file; it goes too, so that it
        // cannot reach a later test. Where nothing was saved, the unlink fails without effect.
        unlink(dir_path("vq_lang_selection.dat").c_str());
        ModsTest::TearDown();
    }
    static void Write(const std::string &path, const std::vector<uint8_t> &bytes)
    {
        // The stream is a temporary: it is flushed and closed when this statement ends, so the mod
        // can read the file right away.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// English holds option 0 even with an empty list, which is why the language choices in the other
// tests count packs from 1.
TEST_F(LangMod, WithoutPacksTheRowsShowEnglish)
{
    char text[128];
    vq_lang_active_text(text, sizeof text);
    EXPECT_STREQ(text, "no packs found");
    EXPECT_STREQ(g_vq_lang.options[0], "English");
    EXPECT_EQ(vq_lang_active(), nullptr);
}

TEST_F(LangMod, PackListOrderAndSameLanguage)
{
    vqtest::TempDir program("lang-program"), user("lang-user");
    // b[0] and b[1] are both French but hold 1 and 2 texts, so entry_count tells which copy is
    // listed. b[3] has format version 5 written over offset 4, which the parser refuses.
    const auto b = BuildAll({
        "{" + Head(1) + R"(,"texts":{"sys/000":"30ff"}})",
        "{" + Head(1) + R"(,"texts":{"sys/000":"30ff","sys/001":"31ff"}})",
        R"({"code":"de","name":"Deutsch"})",
        R"({"code":"x","name":"x","patch":[{"at":4,"u32":5}]})",
    });
    Write(program.file("a.vqlang"), b[0]);
    Write(program.file("b.vqlang"), b[2]);
    Write(program.file("c.VQLANG"), b[2]);
    Write(program.file("d.vqlang"), b[3]);
    Write(user.file("fr.vqlang"), b[1]);
    // The order matters: the program's folder is read first, so the user's French pack meets a
    // listed pack of the same code and takes over its place.
    vq_lang_load_dir((program.path() + "/").c_str());
    vq_lang_load_dir((user.path() + "/").c_str());
    VqLangMod &m = g_vq_lang;
    ASSERT_EQ(m.count, 2) << "c.VQLANG is not listed, d.vqlang is damaged";
    // The literal is split because a hex escape takes every hex digit that follows it: unsplit,
    // the a of "ais" would become part of \xa7.
    EXPECT_STREQ(m.labels[0], "Fran\xc3\xa7"
                              "ais (fr)");
    EXPECT_EQ(m.packs[0].entry_count, 2u) << "the user's copy replaced the program's, in place";
    EXPECT_STREQ(m.labels[1], "Deutsch (de)");
    EXPECT_NE(log().find("d.vqlang: its text is damaged or in a newer format"), std::string::npos);

    // Choosing the language in use keeps it; another one waits for a restart.
    ASSERT_EQ(vq_lang_language_set(0), 1);
    EXPECT_NE(log().rfind("toast: The language stays as it is."), std::string::npos);
    // A choice is one above the index in packs, so 2 is packs[1], Deutsch.
    ASSERT_EQ(vq_lang_language_set(2), 1);
    EXPECT_NE(log().rfind("toast: Restart the game to change the language."), std::string::npos);
    char text[128];
    vq_lang_active_text(text, sizeof text);
    EXPECT_STREQ(text, "English now, Deutsch after a restart");
    // Two packs allow the choices 0 to 2. The refused 3 leaves the saved choice alone: the file
    // read below still names de.
    EXPECT_EQ(vq_lang_language_set(3), 0);
    VqLangSelection s;
    ASSERT_EQ(vq_lang_selection_load(dir_path("vq_lang_selection.dat").c_str(), &s), 0);
    EXPECT_STREQ(s.code, "de");
}

TEST_F(LangMod, AddATranslationCopiesWithTheLowerCaseExtension)
{
    vqtest::TempDir picked("lang-picked");
    Write(picked.file("X.VQLANG"), Build("{" + Head(1) + R"(,"texts":{"sys/000":"30ff"}})"));
    // Three bytes that do not form a zip are taken as a raw text file, and that is far too short
    // for the 64-byte header.
    Write(picked.file("bad"), {1, 2, 3});
    const std::string script = picked.file("answers.txt");
    // The dialog's answers in turn: the pack, a damaged file, a cancel.
    std::ofstream(script) << picked.file("X.VQLANG") << "\n" << picked.file("bad") << "\n\n";
    // While these variables are set, the file dialog takes one line of the script as its answer
    // per call and appends its title to the log.
    setenv("SDL3L_FILE_DIALOG_SCRIPT", script.c_str(), 1);
    setenv("SDL3L_FILE_DIALOG_LOG", picked.file("titles.txt").c_str(), 1);
    vq_lang_pick_translation();
    const std::string copy = dir_path("lang/X.vqlang");
    struct stat st;
    EXPECT_EQ(stat(copy.c_str(), &st), 0) << "the next start lists the copy";
    EXPECT_NE(log().rfind("toast: Added Fran\xc3\xa7"
                          "ais (fr). Restart the game to use it."),
              std::string::npos);
    // The added pack joins the list at once and becomes the choice for the next start: next is 1,
    // which stands for packs[0].
    EXPECT_EQ(g_vq_lang.count, 1);
    EXPECT_EQ(g_vq_lang.next, 1);
    vq_lang_pick_translation();
    EXPECT_NE(log().rfind("toast: Not added: its text is damaged or in a newer format."),
              std::string::npos);
    // The log still holds the toasts of the first two calls, so the search after the third one
    // starts at the log's present length.
    const size_t before = log().size();
    vq_lang_pick_translation();
    EXPECT_EQ(log().find("toast:", before), std::string::npos) << "a cancel shows nothing";
    std::ostringstream titles;
    titles << std::ifstream(picked.file("titles.txt")).rdbuf();
    EXPECT_EQ(titles.str(), "Add a translation\nAdd a translation\nAdd a translation\n");
    // The environment belongs to the whole process; left set, these would go on answering dialogs
    // in later tests.
    unsetenv("SDL3L_FILE_DIALOG_SCRIPT");
    unsetenv("SDL3L_FILE_DIALOG_LOG");
    // rmdir removes an empty folder only, so the copy has to go first.
    unlink(copy.c_str());
    rmdir(dir_path("lang").c_str());
}

// A synthetic dialogue font page: letters drawn as rows of '#' into cells.
struct Page {
    // The page has 4 bits per pixel and 128 bytes per row, so 256 pixels across. A cell is 12 by
    // 12 pixels and 21 cells fill 252 of them; the last 4 pixels of a row belong to no cell.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(VQ_FONT_PAGE_BYTES, 0);
    // first_row and shift place the drawing inside the cell. Characters other than '#' leave their
    // pixel as it was.
    void Draw(int cell, const std::vector<const char *> &rows, int first_row, int shift)
    {
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; rows[r][c]; ++c)
                if (rows[r][c] == '#') Set(cell, int(r) + first_row, c + shift, 1);
    }
    void Set(int cell, int r, int c, int v)
    {
        // For cell 83, row 2, column 5: 83 / 21 is 3, so the page row is 3 * 12 + 2 = 38; 83 % 21
        // is 20, so the pixel is 20 * 12 + 5 = 245 and the byte is 38 * 128 + 122.
        uint8_t &b = bytes[size_t((cell / 21) * 12 + r) * 128 + size_t(((cell % 21) * 12 + c) / 2)];
        // An even column is the low half of the byte and an odd one the high half; the other half
        // is a neighbouring pixel and must be kept. Cells are 12 wide, so c and the full pixel
        // position are odd together.
        b = (c & 1) ? uint8_t((b & 0xF) | v << 4) : uint8_t((b & 0xF0) | v);
    }
    int Get(int cell, int r, int c) const
    {
        const uint8_t b =
            bytes[size_t((cell / 21) * 12 + r) * 128 + size_t(((cell % 21) * 12 + c) / 2)];
        return (c & 1) ? b >> 4 : b & 0xF;
    }
    // The ink of a cell as 12 rows of '#' and '.'.
    std::vector<std::string> Ink(int cell) const
    {
        // Value 1 counts as ink here. A shadow has value 2 and shows as '.', so the grids below
        // need not draw it.
        std::vector<std::string> rows(12, std::string(12, '.'));
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 12; ++c)
                if (Get(cell, r, c) == 1) rows[size_t(r)][size_t(c)] = '#';
        return rows;
    }
};

std::vector<std::string> Grid(const std::vector<const char *> &rows)
{
    // Short or absent rows are filled up with '.' to 12 by 12, so that the result can be compared
    // with Ink directly.
    std::vector<std::string> g(12, std::string(12, '.'));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; rows[r][c]; ++c)
            g[r][c] = rows[r][c];
    return g;
}

TEST_F(LangMod, BuiltInLettersAgainstHandDrawnGrids)
{
    Page page;
    page.Draw(20, {"#####", "#....", "#....", "####.", "#....", "#....", "#....", "#####"}, 1,
              1);                                                                // E
    page.Draw(52, {".###.", "#...#", "#####", "#....", "#...#", ".###."}, 3, 1); // e
    page.Draw(50, {".###", "#...", "#...", "#...", "#...", ".###"}, 3, 1);       // c
    // The ink spans rows 1 to 8 and columns 1 to 5. Turned by half inside that box, row r goes to
    // 9 - r and column c to 6 - c: the dot at row 8, column 3 lands at row 1, column 3.
    page.Draw(44, {".###.", "#...#", "....#", "...#.", "..#..", "..#..", ".....", "..#.."}, 1,
              1);                                                  // ?
    page.Draw(59, {"#", "#", "#", "#", "#", "#", "#", "#"}, 1, 3); // l
    page.Set(100, 4, 4, 2); // the cell of n with a tilde holds a pixel: it stays
    const int written = vq_lang_font_fill(page.bytes.data(), 128, 256);
    // A page with all its cells clear gets 111 letters, as FontExtensionWidthsComeBackAtShutdown
    // shows; the pixel set in cell 100 keeps one of them out.
    EXPECT_EQ(written, 110);
    const struct {
        const char *name;
        int cell;
        std::vector<std::string> ink;
    } cases[] = {
        {"E acute: E one row shorter, the acute in rows 0 and 1", 123 + 6,
         Grid({"....#", "...#", ".#####", ".#", ".#", ".####", ".#", ".#", ".#####"})},
        {"e acute: the acute moved down to rows 1 and 2", 83,
         Grid({"", "....#", "...#", "..###", ".#...#", ".#####", ".#", ".#...#", "..###"})},
        {"c cedilla: the cedilla at rows 9 and 10", 103,
         Grid({"", "", "", "..###", ".#", ".#", ".#", ".#", "..###", "..#", ".#"})},
        {"inverted question mark: turned inside its ink's box", 177,
         Grid({"", "...#", "", "...#", "...#", "..#", ".#", ".#...#", "..###"})},
        {"l with stroke: the bar on the stem", 121,
         Grid({"", "...#", "...#", "...#", "...#.#", "...##", ".###", "...#", "...#"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(page.Ink(c.cell), c.ink) << c.name;
    // The acute's ink at row 1, column 4 throws its shadow one row down and one column right, to
    // row 2, column 5.
    EXPECT_EQ(page.Get(83, 2, 5), 2) << "a shadow below and right of the mark's ink";
    EXPECT_EQ(page.Ink(100), Grid({})) << "only clear cells are filled";
    EXPECT_EQ(page.Get(100, 4, 4), 2);

    // A pack letter at code 100 replaces the built-in letter.
    VqLangPack pack;
    // 144 hex digits are 72 bytes, or 144 pixels of value 1: the whole 12 by 12 cell is ink.
    ASSERT_EQ(Parse(&pack, Build("{" + Head(3) +
                                 R"(,"letters":[{"cp":241,"code":100,"advance":6,"pixels":")" +
                                 std::string(72 * 2, '1') + "\"}]}")),
              0);
    // Unlike vq_lang_font_fill, this writes over a cell that already holds pixels, so a pack can
    // redraw a letter.
    EXPECT_EQ(vq_lang_letters_fill(pack.data + pack.letter_offset, 1, page.bytes.data(), 128, 256),
              1);
    EXPECT_EQ(page.Get(100, 0, 0), 1);
    EXPECT_EQ(page.Get(100, 11, 11), 1);
    vq_lang_pack_free(&pack);
}

// The dialogue font page as the game uploads it, in a TIM image.
std::vector<uint8_t> FontTim()
{
    // An 8-byte header, a colour table block of 12 + 32 bytes (16 colours of 2 bytes), then a
    // pixel block of 12 bytes and the page.
    std::vector<uint8_t> tim(8 + 12 + 32 + 12 + VQ_FONT_PAGE_BYTES, 0);
    auto put16 = [&](size_t at, unsigned v) {
        tim[at] = uint8_t(v);
        tim[at + 1] = uint8_t(v >> 8);
    };
    // The TIM mark, then at offset 4 the flags: 4 bits per pixel with a colour table.
    tim[0] = 16;
    tim[4] = 8;
    tim[8] = 44; // the colour table block's length
    // Each block states its x, y, width and height after its length. The colour table is 16 wide
    // and 1 high.
    put16(12, 320), put16(14, 252), put16(16, 16), put16(18, 1);
    const size_t pixels = 8 + 44;
    tim[pixels] = uint8_t((12 + VQ_FONT_PAGE_BYTES) & 0xFF);
    tim[pixels + 1] = uint8_t((12 + VQ_FONT_PAGE_BYTES) >> 8);
    // The width counts 16-bit units: 64 of them are 128 bytes, or 256 pixels of 4 bits.
    put16(pixels + 4, 320), put16(pixels + 6, 0), put16(pixels + 8, 64), put16(pixels + 10, 256);
    return tim;
}

TEST_F(LangMod, FontExtensionWidthsComeBackAtShutdown)
{
    VqLangMod &m = g_vq_lang;
    VqLangPack pack;
    ASSERT_EQ(Parse(&pack, Build("{" + Head(1) + R"(,"texts":{"sys/000":"53ff"}})")), 0);
    vq_lang_add_pack(&pack, "test.vqlang");
    // active counts from 1. The list was empty, so the pack just added is number 1.
    m.active = 1;
    std::vector<uint8_t> tim = FontTim();
    EXPECT_EQ(vq_lang_on_tim_upload(tim.data(), nullptr), 0);
    EXPECT_NE(log().rfind("added 111 Latin Extended, 0 Cyrillic and 0 of the pack's own letters "
                          "to the dialogue font"),
              std::string::npos);
    // The extension raises the count and points the widths at another table than the game's own
    // g_TextboxGlyphSpacing. Both are globals of the game, so the shutdown has to put them back.
    EXPECT_EQ(g_TextboxGlyphCount, 241);
    EXPECT_NE(g_TextboxGlyphWidths, g_TextboxGlyphSpacing);
    vq_lang_font_shutdown();
    EXPECT_EQ(g_TextboxGlyphCount, VQ_TEXT_DEFAULT_CELLS);
    EXPECT_EQ(g_TextboxGlyphWidths, g_TextboxGlyphSpacing);
}

// Records the cache's calls.
struct Calls {
    int syncs = 0;
    std::vector<uint32_t> uploads;
    // While set, Upload answers -1 and records nothing, as a failed upload would.
    int fail = 0;
};
void Sync(void *user)
{
    static_cast<Calls *>(user)->syncs++;
}
int Upload(uint32_t cell, const uint8_t *, void *user)
{
    Calls *calls = static_cast<Calls *>(user);
    if (calls->fail) return -1;
    calls->uploads.push_back(cell);
    return 0;
}

// A frame's text may still use the cells it has resolved, so the cache gives none of them away
// before vq_cjk_frame starts the next frame.
TEST_F(LangMod, GlyphCacheFrames)
{
    std::string glyphs = "[";
    for (int i = 0; i < 200; ++i)
        glyphs += (i ? "," : "") + std::string("{\"cp\":") + std::to_string(0x4E00 + i) + "}";
    VqLangPack pack;
    ASSERT_EQ(Parse(&pack, Build("{" + Head(2) + ",\"glyphs\":" + glyphs + "]}")), 0);
    Page page;
    page.Set(260, 5, 5, 1); // a cell with a pixel never serves the cache
    VqLangGlyphCache cache;
    vq_cjk_reset(&cache, &pack, page.bytes.data());
    EXPECT_EQ(cache.eligible, 190u);
    Calls calls;
    uint32_t cell = 0;
    ASSERT_EQ(vq_cjk_resolve(&cache, 7, &cell, Sync, Upload, &calls), 1);
    ASSERT_EQ(vq_cjk_resolve(&cache, 7, &cell, Sync, Upload, &calls), 1);
    EXPECT_EQ(calls.uploads.size(), 1u) << "one upload per glyph per frame";
    // Glyphs 8 to 196 are 189 more; with glyph 7 they take all 190 eligible cells.
    for (uint32_t key = 8; key < 8 + 189; ++key)
        ASSERT_EQ(vq_cjk_resolve(&cache, key, &cell, Sync, Upload, &calls), 1) << key;
    EXPECT_EQ(calls.syncs, 1) << "one wait per frame";
    // Glyph 1 is the 191st in this frame and each cell is in use, so it is refused and full is
    // set.
    EXPECT_EQ(vq_cjk_resolve(&cache, 1, &cell, Sync, Upload, &calls), 0);
    EXPECT_EQ(cache.full, 1u);
    EXPECT_EQ(vq_cjk_resolve(&cache, 200, &cell, Sync, Upload, &calls), 0) << "past the glyphs";
    vq_cjk_frame(&cache);
    ASSERT_EQ(vq_cjk_resolve(&cache, 1, &cell, Sync, Upload, &calls), 1);
    EXPECT_EQ(cell, 250u) << "the entry at the victim cursor";
    // The first replacement in the new frame waits once more, as the old cell may have been drawn
    // from.
    EXPECT_EQ(calls.syncs, 2);
    calls.fail = 1;
    vq_cjk_frame(&cache);
    EXPECT_EQ(vq_cjk_resolve(&cache, 2, &cell, Sync, Upload, &calls), 0);
    calls.fail = 0;
    ASSERT_EQ(vq_cjk_resolve(&cache, 100, &cell, Sync, Upload, &calls), 1) << "left as it was";

    // A version 1 pack has no glyphs: no cell is eligible, and even glyph 0 is refused.
    VqLangPack empty;
    ASSERT_EQ(Parse(&empty, Build("{" + Head(1) + "}")), 0);
    vq_cjk_reset(&cache, &empty, page.bytes.data());
    EXPECT_EQ(cache.eligible, 0u);
    EXPECT_EQ(vq_cjk_resolve(&cache, 0, &cell, Sync, Upload, &calls), 0);
    vq_lang_pack_free(&empty);
    vq_lang_pack_free(&pack);
}

TEST_F(LangMod, NamesAcrossAlphabets)
{
    const auto b = BuildAll({
        R"({"version":4,"code":"ru","name":"A","name_letters":[1041,1042,1043,1044,1045,1046,1047,1048]})",
        R"({"version":4,"code":"el","name":"B","name_letters":[913,914]})",
    });
    VqLangPack packs[2];
    ASSERT_EQ(Parse(&packs[0], b[0]), 0);
    ASSERT_EQ(Parse(&packs[1], b[1]), 0);
    const uint32_t eight[8] = {1041, 1042, 1043, 1044, 1045, 1046, 1047, 1048};
    uint8_t bytes[20];
    // The fill makes it certain that the 0xFF checked below was written by the encoder.
    memset(bytes, 0xAA, sizeof bytes);
    // Each letter takes two bytes, 0xFB and its slot plus one, so a limit of 12 bytes holds six of
    // the eight letters.
    vq_lang_name_encode(&packs[0], eight, 8, bytes, 12);
    EXPECT_EQ(bytes[0], 0xFB);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[12], 0xFF) << "six letters, then the end at the 13th byte";
    uint32_t back[8];
    EXPECT_EQ(vq_lang_name_decode(&packs[0], bytes, 13, back), 6);
    // B has two name letters, so the bytes FB 03 to FB 06 name slots past its count.
    EXPECT_EQ(vq_lang_name_decode(&packs[1], bytes, 13, back), -1) << "B lacks those letters";

    // Saved with A, read while B is active: found in A's letters.
    int letters = 0;
    // The active pack is given counted from 1, so 2 is B, while the answer is an index into packs:
    // 0 is A.
    EXPECT_EQ(vq_lang_name_find_pack(packs, 2, 2, bytes, 13, back, &letters), 0);
    EXPECT_EQ(letters, 6);
    // B spells them with question marks; the save goes back to A's letters.
    EXPECT_EQ(vq_lang_name_save_pack(packs, 2, &packs[1], back, letters, 12), 0);
    const uint32_t latin[2] = {'E', 'z'};
    // Here -1 is no failure: it says that no other pack is needed for this name.
    EXPECT_EQ(vq_lang_name_save_pack(packs, 2, &packs[1], latin, 2, 12), -1)
        << "the active letters serve";
    vq_lang_name_encode(&packs[1], back, 2, bytes, 12);
    // 44 is the question mark's code, one byte per letter, so the name no longer counts as paged.
    EXPECT_EQ(bytes[0], 44);
    EXPECT_EQ(vq_lang_name_paged(bytes, 13), 0);
    vq_lang_pack_free(&packs[0]);
    vq_lang_pack_free(&packs[1]);
}

} // namespace
