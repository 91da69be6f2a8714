// Costume packs on the real host: packs written by tools/costume_pack_build.py
// into the mod data folder's "packs", scanned, logged, registered and read.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "mods/builtin/wardrobe/costume_pack.h"
#include "mods/builtin/wardrobe/skin_file.h"
#include "mods/builtin/wardrobe/skin_swap.h"
#include "mods/builtin/wardrobe/wardrobe_core.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/previews/vq_skin.h"
#include "support/mods_fixture.h"

namespace
{

std::string mod_path(const char *name)
{
    char path[1200];
    EXPECT_EQ(vq_mod_path(path, sizeof path, name), 0);
    return path;
}

void run(const std::string &cmd)
{
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

class Packs : public ModsTest
{
  protected:
    void SetUp() override
    {
        ModsTest::SetUp();
        packs_ = mod_path("packs");
        stage_ = mod_path("pack_stage");
        run("rm -rf '" + packs_ + "' '" + stage_ + "' && mkdir -p '" + packs_ + "' '" + stage_ +
            "'");
    }
    void TearDown() override
    {
        // The host started with no packs: leave it so.
        run("rm -rf '" + packs_ + "' '" + stage_ + "'");
        vq_skins_forget();
        vq_packs_scan();
        ModsTest::TearDown();
    }
    // One pack: tools/costume_pack_build.py packs/<out> <args>.
    void build(const std::string &out, const std::string &args)
    {
        run("python3 " VQ_SOURCE_DIR "/tools/costume_pack_build.py '" + packs_ + "/" + out + "' " +
            args + " > /dev/null");
    }
    // Several packs into the staging folder at once: {out, args} each.
    void build_staged(const std::vector<std::pair<std::string, std::string>> &packs)
    {
        FILE *f = fopen((stage_ + "/batch").c_str(), "w");
        ASSERT_NE(f, nullptr);
        for (const auto &[out, args] : packs)
            fprintf(f, "'%s/%s' %s\n", stage_.c_str(), out.c_str(), args.c_str());
        fclose(f);
        run("python3 " VQ_SOURCE_DIR "/tools/costume_pack_build.py --batch '" + stage_ +
            "/batch' > /dev/null");
    }
    // Scans and returns the log lines it wrote.
    std::string scan()
    {
        const size_t before = log().size();
        vq_packs_scan();
        return log().substr(before);
    }
    static const VqCostumePack *pack(const char *id)
    {
        for (int i = 0; i < vq_pack_count(); i++)
            if (strcmp(vq_pack_at(i)->id, id) == 0) return vq_pack_at(i);
        return nullptr;
    }
    std::string packs_, stage_;
};

struct RefusalCase {
    const char *name;
    const char *file;
    const char *args;
    const char *line; // the pack's log line after "vq_wardrobe: "
};

TEST_F(Packs, EachRefusalNamesItsReason)
{
    static const RefusalCase kCases[] = {
        {"unsafe name", "u.zip", "--break unsafe", "pack u.zip (?): refused: unsafe name ../x"},
        {"5 MiB entry", "b.zip", "--break big", "pack b.zip (?): refused: big.bin is over 4 MiB"},
        {"ratio 201", "r.zip", "--break ratio",
         "pack r.zip (?): refused: ratio.bin compresses suspiciously well"},
        {"4097 entries", "m.zip", "--break many", "pack m.zip (?): refused: too many files (4097)"},
        {"65 MiB in all", "t.zip", "--break total",
         "pack t.zip (?): refused: over 64 MiB unpacked"},
        {"duplicate names", "d.zip", "--break duplicate",
         "pack d.zip (?): refused: pack.json appears twice"},
        {"link entry", "l.zip", "--break link",
         "pack l.zip (?): refused: link characters/hero/model.bin"},
        {"encrypted", "e.zip", "--break encrypted",
         "pack e.zip (?): refused: encrypted or unsupported LICENSE"},
        {"LZMA method", "z.zip", "--break lzma",
         "pack z.zip (?): refused: encrypted or unsupported LICENSE"},
        {"size stated too big", "s.zip", "--break lying",
         "pack s.zip (?): refused: no readable pack.json"},
        {"size stated too small", "w.zip", "--break lying-short",
         "pack w.zip (?): refused: no readable pack.json"},
        {"id vq1", "v.zip", "--id vq1",
         "pack v.zip (vq1): refused: bad id (a-z, 0-9, -; at most 31)"},
        {"id local", "o.zip", "--id local",
         "pack o.zip (local): refused: bad id (a-z, 0-9, -; at most 31)"},
        {"id Upper", "p.zip", "--id Upper",
         "pack p.zip (Upper): refused: bad id (a-z, 0-9, -; at most 31)"},
        {"no id", "n.zip", "--id ''", "pack n.zip (?): refused: bad id (a-z, 0-9, -; at most 31)"},
        {"format 2", "f.zip", "--format 2 --id ff",
         "pack f.zip (ff): refused: pack format isn't 1"},
        {"recipe", "recipe", "--folder --id rc --kind recipe --name Recipes",
         "pack Recipes (rc): refused: recipe: build it from your disc with vq_pack_build.py"},
        {"unknown kind", "k.zip", "--id kk --kind music", "pack k.zip (kk): refused: unknown kind"},
        {"no LICENSE", "nolicense", "--folder --id nl --no-license",
         "pack nolicense (nl): refused: no LICENSE"},
        {"min_wardrobe 2", "w2.zip", "--id newer --min-wardrobe 2",
         "pack w2.zip (newer): refused: needs a newer Wardrobe"},
        {"symlinked file", "linked", "--folder --id ln --break symlink",
         "pack linked (?): refused: link characters/hero/day3.bin"},
    };
    std::vector<std::pair<std::string, std::string>> all;
    for (const RefusalCase &c : kCases)
        all.emplace_back(c.file, c.args);
    build_staged(all);
    for (const RefusalCase &c : kCases) {
        SCOPED_TRACE(c.name);
        run("rm -rf '" + packs_ + "'/* && mv '" + stage_ + "/" + c.file + "' '" + packs_ + "/'");
        const std::string lines = scan();
        EXPECT_NE(lines.find(std::string("vq_wardrobe: ") + c.line + "\n"), std::string::npos)
            << lines;
        ASSERT_EQ(vq_pack_count(), 1);
        EXPECT_EQ(vq_pack_at(0)->characters, 0);
    }
}

TEST_F(Packs, AcceptedPackPricesItsTiersAndGroupsItsCharacters)
{
    build("good.zip", "--id good --name 'Good pack' --version 1.2 "
                      "--character a:extra:Ann --character b:outfit:Bo:Cast "
                      "--character c:supporting:Cy --character d:main:Di --character e:special:Ed "
                      "--character f:legend:Fa");
    const std::string lines = scan();
    EXPECT_NE(lines.find("vq_wardrobe: pack good: character f refused (character.json: name and "
                         "tier)\n"),
              std::string::npos);
    EXPECT_NE(lines.find("vq_wardrobe: pack Good pack (good): loaded\n"), std::string::npos);
    const VqCostumePack *p = pack("good");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->version, "1.2");
    ASSERT_EQ(p->characters, 5);
    EXPECT_EQ(p->refused, 1);

    static std::vector<const VqCostume *> added;
    added.clear();
    vq_packs_register_with([](const VqCostume *c) {
        added.push_back(c);
        return int(added.size()) - 1;
    });
    struct Want {
        const char *key, *label, *group, *skin;
        uint16_t price;
    };
    static const Want kWant[] = {{"good/a", "Ann", "Good pack", "@good/a", 25},
                                 {"good/b", "Bo", "Cast", "@good/b", 50},
                                 {"good/c", "Cy", "Good pack", "@good/c", 100},
                                 {"good/d", "Di", "Good pack", "@good/d", 250},
                                 {"good/e", "Ed", "Good pack", "@good/e", 400}};
    ASSERT_EQ(added.size(), 5u);
    for (size_t i = 0; i < 5; i++) {
        SCOPED_TRACE(kWant[i].key);
        EXPECT_STREQ(added[i]->key, kWant[i].key);
        EXPECT_STREQ(added[i]->label, kWant[i].label);
        EXPECT_STREQ(added[i]->group, kWant[i].group);
        EXPECT_STREQ(added[i]->skin_key, kWant[i].skin);
        EXPECT_EQ(added[i]->price, kWant[i].price);
        EXPECT_EQ(added[i]->bank, -1);
    }
    // A refused add counts against the pack.
    vq_packs_register_with([](const VqCostume *) { return -1; });
    EXPECT_EQ(p->refused, 6);
    EXPECT_EQ(row_text("VI Zevovudadiri/Collection/Wardrobe/Packs/Status"),
              "5 characters; 6 refused (see vq_mods.log)");

    // The skin reader hands the character's own files over, through the host too.
    void *data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(vq_read("@good/c", "model.bin", &data, &size));
    EXPECT_GT(size, 8u);
    free(data);
    EXPECT_EQ(vq_pack_read("@good/f", "model.bin", &data, &size, VQ_SKIN_FILE_MAX), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(vq_pack_read("good/c", "model.bin", &data, &size, VQ_SKIN_FILE_MAX), 0);
}

TEST_F(Packs, CharacterFoldersAreRefusedOneByOne)
{
    build("c.zip", "--id chars --character .hidden:main:H --character 'a$b:main:A' "
                   "--character ok:extra:Ok --character 'has.dot:extra:D'");
    build("gone", "--folder --id gone --character x:main:X --character y:main:Y");
    run("rm '" + packs_ + "/gone/characters/y/day5.bin'");
    const std::string lines = scan();
    for (const char *line : {"pack chars: character .hidden refused (folder name)",
                             "pack chars: character a$b refused (folder name)",
                             "pack gone: character y refused (day5.bin missing)",
                             "pack c.zip (chars): loaded", "pack gone (gone): loaded"})
        EXPECT_NE(lines.find(std::string("vq_wardrobe: ") + line + "\n"), std::string::npos)
            << line << "\n"
            << lines;
    EXPECT_EQ(pack("chars")->characters, 2);
    EXPECT_EQ(pack("chars")->refused, 2);
    EXPECT_EQ(pack("gone")->characters, 1);
}

TEST_F(Packs, OneIdTwiceRefusesBothAndASeventeenthPackIsNotRead)
{
    build("a.zip", "--id twin");
    build("b", "--folder --id twin");
    std::string lines = scan();
    EXPECT_NE(lines.find("pack a.zip (twin): refused: id twin installed twice: remove one copy\n"),
              std::string::npos);
    EXPECT_NE(lines.find("pack b (twin): refused: id twin installed twice: remove one copy\n"),
              std::string::npos);

    run("rm -rf '" + packs_ + "'/*");
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 17; i++) {
        char name[16], args[32];
        snprintf(name, sizeof name, "p%02d.zip", i);
        snprintf(args, sizeof args, "--id p%02d", i);
        many.emplace_back(name, args);
    }
    many.emplace_back(".hidden.zip", "--id hidden");
    build_staged(many);
    run("mv '" + stage_ + "'/*.zip '" + stage_ + "'/.hidden.zip '" + packs_ + "/'");
    lines = scan();
    EXPECT_EQ(vq_pack_count(), 16);
    EXPECT_EQ(vq_packs_skipped(), 1);
    EXPECT_NE(lines.find("pack p15.zip (p15): loaded\n"), std::string::npos);
    EXPECT_EQ(lines.find("(p16)"), std::string::npos);
    EXPECT_EQ(lines.find("hidden"), std::string::npos);
    EXPECT_EQ(row_text("VI Zevovudadiri/Collection/Wardrobe/Packs/Folder"),
              packs_ + "  (more than 16 packs: some not read)");
}

TEST_F(Packs, AFolderPackFullOfFilesIsRefusedBeforeALinkInsideIsFollowed)
{
    // The character folder is a link to another pack's character; thousands
    // of files sorting before "characters" must not hide it.
    build("src", "--folder --id src");
    build("big", "--folder --id big");
    run("cd '" + packs_ + "/big' && rm -rf characters/hero && ln -s '" + packs_ +
        "/src/characters/hero' characters/hero && for i in $(seq 1 4100); do : > a$i; done");
    const std::string lines = scan();
    EXPECT_NE(lines.find("vq_wardrobe: pack big (?): refused: too many files (over 4096)\n"),
              std::string::npos)
        << lines;
    ASSERT_NE(pack("src"), nullptr);
    EXPECT_EQ(pack("src")->characters, 1);
    void *data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(vq_pack_read("@big/hero", "model.bin", &data, &size, VQ_SKIN_FILE_MAX), 0);
    EXPECT_EQ(data, nullptr);
}

TEST_F(Packs, APackSkinChangedAfterTheScanIsCheckedWhenItLoads)
{
    // The pack was good at start; its model is then swapped for one of 10
    // parts while the game runs. Wearing it must not put that on the player.
    build("swap", "--folder --id swap");
    scan();
    ASSERT_NE(pack("swap"), nullptr);
    ASSERT_EQ(pack("swap")->characters, 1);
    const std::string hero = packs_ + "/swap/characters/hero";
    run("python3 -c \"import sys; sys.path.insert(0, '" VQ_SOURCE_DIR
        "/tools'); import skin_build as b; b.PARTS = 10; b.build('" +
        stage_ + "/ten', None)\" && cp '" + stage_ + "/ten/model.bin' '" + hero + "/model.bin'");
    VqSkin *s = vq_skin_find("@swap/hero");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(vq_skin_load(s), 0);
    EXPECT_EQ(vq_skin_available("@swap/hero"), 0);
}

// A character folder may hold dots: its costume is registered and listed,
// and its skin is read through the pack.
TEST_F(Packs, ACharacterFolderWithDotsIsRegisteredAndListed)
{
    build("dots.zip", "--id dots --character jane.doe:extra:Jane --character v1..2:main:V");
    scan();
    ASSERT_NE(pack("dots"), nullptr);
    ASSERT_EQ(pack("dots")->characters, 2);
    const int before = vq_costume_count();
    const size_t logged = log().size();
    vq_packs_register();
    EXPECT_EQ(pack("dots")->refused, 0);
    EXPECT_EQ(log().find("refused", logged), std::string::npos) << log().substr(logged);
    for (const char *key : {"dots/jane.doe", "dots/v1..2"}) {
        const VqCostume *c = vq_costume_find(key);
        ASSERT_NE(c, nullptr) << key;
        EXPECT_EQ(vq_skin_available(c->skin_key), 1) << key;
    }
    EXPECT_EQ(row_text("VI Zevovudadiri/Collection/Wardrobe/Packs/Status"),
              "2 characters loaded (dots)");
    vq_costume_truncate(before);
}

} // namespace
