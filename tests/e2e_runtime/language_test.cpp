// A headless run of the dialogue fixture with translation packs in the mod
// data folder's lang/ and a selection naming one of them: the damaged, tiny
// and unreadable packs are skipped with their reasons, the chosen pack is in
// use, and the dialogue font page in VRAM holds the extra letters.
#include "title_pass.h"
#include "support/fixtures.h"

#include <stdint.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace
{

TEST(Language, PacksInTheUserFolderTranslateTheRun)
{
    const std::string d = vqtest::NewTempDir("language");
    const std::string disc = vqtest::BuildDisc(d + "/d", "--boot --format iso --fixture dialogue");
    ASSERT_FALSE(disc.empty());
    const std::string home = d + "/home", lang = home + "/lang";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(lang.c_str(), 0700), 0);
    std::ofstream(d + "/packs.json")
        << R"([{"code":"fr","name":"Fran\u00e7ais","texts":{"sys/000":"53ff"},"zip":true,)"
           R"("pictures":[{"sector":0,"offset":4,"old":"00","new":"01"},)"
           R"({"sector":1,"offset":4,"old":"00","new":"01","crc":1}]},)"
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

    std::string out, err;
    const int status =
        vqtest::Run("env -u LUMO_HEADLESS VQ_CONFIG_HOME='" + home +
                        "' LUMO_AUDIO_CLOCK=video SDL_AUDIODRIVER=dummy timeout 200 '" VQ_BINARY_DIR
                        "/VantorQel' --headless --disc '" +
                        disc + "' " + vqtest::PassTitleArgs() + "--frame-limit 1100 --dump-vram " +
                        d + "/v.bin </dev/null",
                    &out, &err);
    ASSERT_EQ(status, 0) << err;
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
    for (const char *line : lines)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    // The e with an acute (code 83) in the font page: 4-bit pixels at
    // VRAM x 380, y 36, three halfwords by twelve rows.
    const std::string vram = vqtest::ReadFile(d + "/v.bin");
    ASSERT_EQ(vram.size(), 1024u * 512u * 2u);
    int ink = 0;
    for (int y = 36; y < 48; ++y)
        for (int x = 380; x < 383; ++x) {
            const size_t at = (size_t(y) * 1024 + size_t(x)) * 2;
            const unsigned v = uint8_t(vram[at]) | unsigned(uint8_t(vram[at + 1])) << 8;
            for (int k = 0; k < 4; ++k)
                ink += ((v >> (4 * k)) & 0xF) == 1;
        }
    EXPECT_GT(ink, 6) << "the e with an acute was drawn into its cell";
}

} // namespace
