// Costume packs through a whole run: the packs folder holds one good pack and
// five broken ones made by tools/costume_pack_build.py; the wardrobe logs
// each at start and the Packs page shows each one's status.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/controlled_run.h"
#include "support/fixtures.h"
#include "support/mods_run.h"
#include "temp_dir.h"

namespace
{

using nlohmann::json;
using namespace modsrun;

// The packs are built before the game starts, since the wardrobe judges them at start. The run
// stays short of a new game: after the first control line and ten vblanks the page's rows can
// already be read. The rows cover only the pack shown first; the log, read after the game has
// quit, covers all six.
TEST(ModsPacks, EachPackIsLoggedAndShownWithItsStatus)
{
    const Folders f = Prepare("mods-packs");
    ASSERT_FALSE(f.disc.empty());
    const std::string packs = f.d + "/home/packs";
    // One pack per line in the batch file: a quoted output path, then that pack's options. Only
    // the first line asks for a sound pack; the others each bring one cause of refusal, by
    // --break, --kind recipe or --no-license. The paths with --folder become folders instead of
    // zips.
    vqtest::WriteFile(f.d + "/packs.txt",
                      "'" + packs +
                          "/good.zip' --id good --name 'Good pack' "
                          "--character hero:main:Hero\n'" +
                          packs + "/slip.zip' --id slip --break lying\n'" + packs +
                          "/bomb.zip' --id bomb --break ratio\n'" + packs +
                          "/link.zip' --id link --break link\n'" + packs +
                          "/recipe' --folder --id recipe --kind recipe\n'" + packs +
                          "/nolicense' --folder --id nolicense --no-license\n");
    std::string out, err;
    ASSERT_EQ(vqtest::Run("mkdir -p '" + packs +
                              "' && python3 '" VQ_SOURCE_DIR
                              "/tools/costume_pack_build.py' --batch '" +
                              f.d + "/packs.txt'",
                          &out, &err),
              0)
        << err;

    GameRun run(f, "");
    ASSERT_TRUE(run.Started());
    run.Next(); // the first control line
    json line = run.Advance(10);
    ASSERT_TRUE(line.is_object()) << run.Err();
    const std::string page = "VI Zevovudadiri/Collection/Wardrobe/Packs";
    // Packs sort by name: bomb.zip comes first of the six.
    EXPECT_EQ(run.RowText(page, "Pack"), "bomb.zip   (1/6)");
    // Status speaks of the pack the Pack row shows, here bomb.zip, so its text has to match that
    // pack's line in the log.
    EXPECT_EQ(run.RowText(page, "Status"), "Refused: ratio.bin compresses suspiciously well");
    EXPECT_EQ(run.RowText(page, "Folder"), packs);
    EXPECT_EQ(run.Quit(), 0) << run.Err();

    const std::string log = vqtest::ReadFile(f.d + "/home/vq_mods.log");
    // A zip refused in this list is logged by file name with "?" for its id, while the two refused
    // folders show their own id. Each text ends in a newline, so extra words after the reason
    // would fail the match.
    for (const char *want :
         {"vq_wardrobe: pack bomb.zip (?): refused: ratio.bin compresses suspiciously well\n",
          "vq_wardrobe: pack Good pack (good): loaded\n",
          "vq_wardrobe: pack link.zip (?): refused: link characters/hero/model.bin\n",
          "vq_wardrobe: pack nolicense (nolicense): refused: no LICENSE\n",
          "vq_wardrobe: pack recipe (recipe): refused: recipe: build it from your disc with "
          "vq_pack_build.py\n",
          "vq_wardrobe: pack slip.zip (?): refused: no readable pack.json\n"})
        EXPECT_NE(log.find(want), std::string::npos) << want << log;
}

} // namespace
