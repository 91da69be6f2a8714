/*
 * Gives the save tests a scratch folder, a running host and card files in that folder, together
 * with readers that check the results without calling the host's own parser. A test creates a
 * SaveDir first, since the other helpers build their paths from it, then maps the cards and starts
 * the host before it saves or loads. The card mapping and the init body are kept in static
 * variables because the callbacks that use them are plain functions. The checksum, hash and tail
 * readers work on bare bytes and need no running host.
 */
#include "modsave_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <vq/bytes_le.h>

#include "game/gameplay/saves/save.h"

#include "temp_dir.h"

#include "game/gameplay/saves/save.h"
#include "lumo/lumo_file.h"
#include "mods/host/lifecycle/vq_mod.h"

SaveDir::SaveDir()
{
    const std::string made = vqtest::NewTempDir("modsave");
    EXPECT_FALSE(made.empty());
    // The fallback keeps dir from becoming just "/" when no folder could be made; the expectation
    // above has already failed the test by then.
    dir = (made.empty() ? std::string("/tmp") : made) + "/";
    // The variable and the working folder belong to the whole process, so a second SaveDir
    // redirects code that still uses the first.
    setenv("VQ_CONFIG_HOME", dir.c_str(), 1);
    EXPECT_EQ(chdir(dir.c_str()), 0);
}

// A file that cannot be opened gives an empty result, just as an empty file does; use file_exists
// where the difference matters.
Bytes read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const Bytes &bytes)
{
    std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), (long)bytes.size());
}

bool file_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string fixtures(const SaveDir &d)
{
    std::string out = d.path("fixtures");
    // The folder itself marks the work as done: file_exists is also true for folders, so later
    // calls skip the builder.
    if (!file_exists(out)) {
        mkdir(out.c_str(), 0755);
        std::string cmd = std::string(VQ_BINARY_DIR) + "/tools/modsave_fixtures " + out;
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    return out + "/";
}

// Handles one bit at a time, lowest first, with the reflected polynomial, and inverts at both
// ends. "123456789" gives 0xCBF43926.
uint32_t ref_crc32(const uint8_t *p, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// FNV-1a: XOR first, then multiply, modulo 2^32. The cast keeps characters above 0x7F from being
// sign-extended into the upper bits.
uint32_t ref_fnv(const char *s)
{
    uint32_t h = 2166136261u;
    for (; *s; s++)
        h = (h ^ (uint8_t)*s) * 16777619u;
    return h;
}

// The descriptor takes a plain function pointer, which cannot carry captured state, so the test's
// body waits here for test_init to call it.
static std::function<void()> s_body;
static int test_init(const char *)
{
    if (s_body) s_body();
    return 0;
}
static const VqModDescriptor s_test_mod = {"test", "Test", "1", nullptr, test_init, nullptr};

// The body, mod list, save table, runtime state and ini file must all be in place before
// vq_host_init, which reads the settings and runs the mod's init.
void start_with_test_mod(const SaveDir &d, std::function<void()> body)
{
    s_body = std::move(body);
    static const VqModDescriptor *const mods[] = {&s_test_mod, nullptr};
    vq_host_set_mods(mods);
    // The save code reaches the game through the table the game binds at start.
    Save_BindModHost();
    // The game's state as a loadable save holds it: nothing equipped (a zero
    // state would equip bag slot 0, which is empty).
    g_SaveRuntimeState[64] = g_SaveRuntimeState[66] = 0xFF;
    // The master toggle starts off; the test mod must run.
    std::ofstream(d.path("vq_mods.ini")) << "Manage mods/All mods=1\n";
    std::string prefs = d.path("vantor-qel.toml");
    VqHostConfig config = {0, prefs.c_str()};
    ASSERT_EQ(vq_host_init(&config), 0);
    ASSERT_EQ(vq_mod_is_running("test"), 1);
}

static std::string s_cards, s_cards2;
// Turns "bu00:NAME" into the cards folder plus NAME; other devices get -1. For "bu00:*" the name
// becomes empty, which leaves the folder.
static int map_card(char *out, const char *console_path, int size)
{
    // Card 2 has a folder of its own; a listing ("buX0:*") maps to the folder.
    const std::string &folder = strncmp(console_path, "bu10:", 5) == 0 ? s_cards2 : s_cards;
    if (strncmp(console_path, "bu00:", 5) != 0 && strncmp(console_path, "bu10:", 5) != 0) return -1;
    const char *name = console_path[5] == '*' ? "" : console_path + 5;
    snprintf(out, (size_t)size, "%s%s", folder.c_str(), name);
    return 0;
}

void map_cards(const SaveDir &d)
{
    s_cards = d.path("cards/");
    s_cards2 = d.path("cards2/");
    mkdir(s_cards.c_str(), 0755);
    mkdir(s_cards2.c_str(), 0755);
    Lumo_AdjustPathCB(map_card);
}

// The card is written to a temporary file and then published under its name, so a failure in the
// first two steps ends before the publish call.
int save_game(const char *card_name)
{
    if (Save_BuildCardFile(card_name) != 0) return -1;
    char temp[4096];
    if (MemCard_WriteTemp(card_name, temp) != 0) return -1;
    return MemCard_PublishTemp(temp, card_name, 1);
}

int load_game(const char *card_name)
{
    char path[4096];
    Lumo_AdjustPath(path, card_name, sizeof path);
    FILE *f = fopen(path, "rb");
    if (f == nullptr) return -1;
    const size_t n = fread(g_MemCardFileBuffer, 1, SAVE_CARD_BYTES, f);
    fclose(f);
    // A short file is refused before the loader sees a buffer that is half old and half new.
    if (n != SAVE_CARD_BYTES) return -1;
    snprintf(g_MemCardFilePath, sizeof g_MemCardFilePath, "%s", card_name);
    Save_LoadCardFileIntoRuntime();
    return g_MemCardLoadSucceeded ? 0 : -1;
}

Bytes tail_record(const uint8_t *tail, uint32_t id)
{
    if (memcmp(tail, "VQMC", 4) != 0) return {};
    uint8_t c[744];
    memcpy(c, tail, 512);
    memcpy(c + 512, tail + 648, 232);
    // Walks the records from offset 20 in steps of 12 + length. The first match is returned, so of
    // two records with one id the later is ignored, and no checksums are tested.
    size_t used = c[6] | (c[7] << 8);
    for (size_t off = 20; off + 12 <= used;) {
        size_t n = c[off + 6] | (c[off + 7] << 8);
        if (vq::ReadU32(c + off) == id) return Bytes(c + off + 12, c + off + 12 + n);
        off += 12 + n;
    }
    return {};
}

long disk_state(const std::string &card_path)
{
    Bytes card = read_file(card_path);
    if (card.size() != 8192) return -1;
    Bytes link = tail_record(card.data() + 7312, ref_fnv("vq_host.extlink"));
    if (link.empty()) return 0;
    uint32_t gen = vq::ReadU32(&link[4]), len = vq::ReadU32(&link[8]), crc = vq::ReadU32(&link[12]);
    size_t slash = card_path.rfind('/');
    char name[64];
    snprintf(name, sizeof name, ".%08x.vqx", gen);
    // For "cards/NAME" and generation 1 this gives "cards/.vq-ext/NAME.00000001.vqx". Without a
    // slash, rfind yields npos, slash + 1 wraps to 0 and the folder part is empty.
    std::string comp =
        card_path.substr(0, slash + 1) + ".vq-ext/" + card_path.substr(slash + 1) + name;
    Bytes c = read_file(comp);
    if (c.size() != len || ref_crc32(c.data(), c.size()) != crc) return -1;
    return gen;
}

std::string mods_log(const SaveDir &d)
{
    std::ifstream f(d.path("vq_mods.log"));
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
