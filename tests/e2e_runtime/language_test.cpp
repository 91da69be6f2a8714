// A headless run of the dialogue fixture with translation packs in the mod
// data folder's lang/ and a selection naming one of them: the damaged, tiny
// and unreadable packs are skipped with their reasons, the chosen pack is in
// use (its picture piece patches the disc read whose bytes reach VRAM, the
// piece with a wrong CRC does not), the dialogue font page in VRAM holds the
// extra letters and the panel's Language page names the pack.
#include "title_pass.h"
#include "support/controlled_run.h"
#include "support/fixtures.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace
{

using nlohmann::json;

// The 16-bit VRAM unit at (x, y) of a 1024 x 512 dump.
unsigned Unit(const std::string &vram, int x, int y)
{
    const size_t at = (size_t(y) * 1024 + size_t(x)) * 2;
    return uint8_t(vram[at]) | unsigned(uint8_t(vram[at + 1])) << 8;
}

TEST(Language, PacksInTheUserFolderTranslateTheRun)
{
    const std::string d = vqtest::NewTempDir("language");
    const std::string disc = vqtest::BuildDisc(d + "/d", "--boot --format iso --fixture dialogue");
    ASSERT_FALSE(disc.empty());
    const std::string home = d + "/home", lang = home + "/lang";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(lang.c_str(), 0700), 0);
    // The fixture names 16 clear bytes of a picture the boot reads; the pack
    // inks them, and a second piece beside them carries a wrong CRC.
    const json picture = json::parse(vqtest::ReadFile(d + "/d.fixture.json"))["picture"];
    const std::string old_bytes = picture["bytes"], sector = std::to_string(int(picture["sector"]));
    const int offset = picture["offset"];
    std::ofstream(d + "/packs.json")
        << R"([{"code":"fr","name":"Fran\u00e7ais","texts":{"sys/000":"53ff"},"zip":true,)"
           R"("pictures":[{"sector":)"
        << sector << R"(,"offset":)" << offset << R"(,"old":")" << old_bytes
        << R"(","new":"11111111111111111111111111111111"},{"sector":)" << sector << R"(,"offset":)"
        << offset + 16
        << R"(,"old":"00","new":"22","crc":1}]},)"
           R"({"code":"x","name":"x","patch":[{"at":4,"u32":5}]},{"raw_hex":"010203"}])";
    ASSERT_EQ(vqtest::Run("python3 " VQ_SOURCE_DIR "/tools/vqlang_build.py " + d + "/packs.json " +
                          d + "/packs"),
              0);
    const char *const names[3] = {"fr.vqlang", "bad.vqlang", "tiny.vqlang"};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(rename((d + "/packs/" + std::to_string(i) + ".vqlang").c_str(),
                         (lang + "/" + names[i]).c_str()),
                  0);
    ASSERT_EQ(mkfifo((lang + "/fifo.vqlang").c_str(), 0600), 0);
    std::string selection("VLS1", 4);
    selection += std::string("fr") + std::string(14, '\0');
    selection += std::string("Fran\xc3\xa7"
                             "ais") +
                 std::string(23, '\0');
    ASSERT_EQ(selection.size(), 52u);
    std::ofstream(home + "/vq_lang_selection.dat", std::ios::binary) << selection;

    // Past the title to a control point near the frame limit: the panel's
    // rows are read there, then the run ends at its limit with the VRAM dump.
    const int limit = 1100;
    vqtest::ControlledRun run(
        vqtest::TitlePassedRunCommand(home, disc, limit - int(vqtest::kTitleShift)) +
            " --dump-vram " + d + "/v.bin",
        d + "/err.txt");
    ASSERT_TRUE(run.Started());
    json line;
    while (run.Next(&line) && line.value("event", "") != "control") {
    }
    ASSERT_EQ(line.value("event", ""), "control") << vqtest::ReadFile(d + "/err.txt");
    run.Advance(limit - 20 - line.value("vblanks", 0));
    while (run.Next(&line) && line.value("event", "") != "control") {
    }
    const json paused = line;
    run.Send("rows Language");
    ASSERT_TRUE(run.Next(&line));
    std::string language, in_use;
    for (const json &r : line.value("rows", json::array())) {
        if (r["label"] == "Language") language = r["text"];
        if (r["label"] == "In use") in_use = r["text"];
    }
    EXPECT_EQ(language, "Fran\xc3\xa7"
                        "ais (fr)")
        << line;
    EXPECT_EQ(in_use, "Fran\xc3\xa7"
                      "ais, 1 entries")
        << line;
    run.Advance(limit - paused.value("vblanks", 0));
    while (run.Next(&line)) {
    }
    ASSERT_EQ(run.Wait(), 0) << vqtest::ReadFile(d + "/err.txt");
    const std::string log = vqtest::ReadFile(home + "/vq_mods.log");
    const char *const lines[] = {
        "/fr.vqlang: Fran\xc3\xa7"
        "ais (fr), 1 entries, 2 picture pieces",
        "bad.vqlang: its text is damaged or in a newer format",
        "tiny.vqlang: its text is damaged or in a newer format",
        "fifo.vqlang: the file can't be read, is empty or is too big",
        "language: Fran\xc3\xa7"
        "ais (fr)\n",
        "added 111 Latin Extended, 0 Cyrillic and 0 of the pack's own letters to the dialogue font",
    };
    for (const char *text : lines)
        EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;

    // The pictures note names the read that held the piece.
    const char *const note = "its pictures are in use (1 pieces in the first read, sectors ";
    const size_t at = log.find(note);
    ASSERT_NE(at, std::string::npos) << log;
    unsigned first = 0, last = 0;
    ASSERT_EQ(sscanf(log.c_str() + at + strlen(note), "%u-%u)", &first, &last), 2) << log;
    EXPECT_LE(first, unsigned(picture["sector"]));
    EXPECT_GE(last, unsigned(picture["sector"]));

    // The e with an acute (code 83) in the font page: 4-bit pixels at
    // VRAM x 380, y 36, three halfwords by twelve rows.
    const std::string vram = vqtest::ReadFile(d + "/v.bin");
    ASSERT_EQ(vram.size(), 1024u * 512u * 2u);
    int ink = 0;
    for (int y = 36; y < 48; ++y)
        for (int x = 380; x < 383; ++x)
            for (int k = 0; k < 4; ++k)
                ink += ((Unit(vram, x, y) >> (4 * k)) & 0xF) == 1;
    EXPECT_GT(ink, 6) << "the e with an acute was drawn into its cell";

    // The patched picture bytes are in VRAM; the wrong-CRC piece left its own.
    const int px = picture["vram"][0], py = picture["vram"][1];
    for (int x = px; x < px + 8; ++x) {
        EXPECT_EQ(Unit(vram, x, py), 0x1111u) << "patched unit " << x;
        EXPECT_EQ(Unit(vram, x + 8, py), 0u) << "unpatched unit " << x + 8;
    }
}

} // namespace
