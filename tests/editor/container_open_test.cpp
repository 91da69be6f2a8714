// Opening containers: every form pairs its saves with their companion files
// and checks their mod inventory alike; a card folder's temporary files are
// not saves; no reader of the editor opens anything but a regular file; and a
// file rewritten by another program since it was opened is not saved over.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/core/companion.h"
#include "editor/core/container.h"
#include "editor/core/definitions.h"
#include "editor/core/disc.h"
#include "editor/front/commands.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

using namespace editor;
using namespace editor_test;

namespace
{

const std::string kBase = "VEDEZO-049130000000A";

enum class Form { Folder, Raw, Mcs, Card, Gme };

struct FormCase {
    const char *name;
    Form form;
    ContainerKind kind;
};

// The path to open for a form, in `dir`.
fs::path OpenPath(const fs::path &dir, Form form)
{
    switch (form) {
    case Form::Folder:
        return dir / "bu00";
    case Form::Raw:
        return dir / kBase;
    case Form::Mcs:
        return dir / "one.mcs";
    case Form::Card:
        return dir / "card.mcr";
    case Form::Gme:
        return dir / "card.gme";
    }
    return {};
}

// Where the companions of the form's save live: ".vq-ext" beside a save
// file, the image's name with ".vq-ext" appended for a save inside an image.
fs::path CompanionFolder(const fs::path &dir, Form form)
{
    if (form == Form::Folder) return dir / "bu00" / ".vq-ext";
    if (form == Form::Raw) return dir / ".vq-ext";
    return fs::path(OpenPath(dir, form).string() + ".vq-ext");
}

// A directory frame of a one-block save named kBase, with its XOR byte.
std::vector<uint8_t> Frame()
{
    std::vector<uint8_t> f(128, 0);
    f[0] = 0x51;
    f[5] = 0x20; // 8192 bytes
    f[8] = f[9] = 0xFF;
    std::copy(kBase.begin(), kBase.end(), f.begin() + 10);
    for (size_t i = 0; i < 127; ++i)
        f[127] ^= f[i];
    return f;
}

// Writes `built` as the form's only save, at slot A (directory position 0),
// with nothing equipped (the builder leaves bag position 0 equipped).
void Place(const fs::path &dir, Form form, const std::vector<uint8_t> &built)
{
    std::vector<uint8_t> save = built;
    save[0x140] = save[0x142] = 0xFF;
    const fs::path path = OpenPath(dir, form);
    const std::vector<uint8_t> frame = Frame();
    std::vector<uint8_t> bytes;
    switch (form) {
    case Form::Folder:
        fs::create_directories(path);
        WriteFile(path / kBase, save);
        return;
    case Form::Raw:
        WriteFile(path, save);
        return;
    case Form::Mcs:
        bytes.resize(128 + 8192);
        std::copy(frame.begin(), frame.end(), bytes.begin());
        std::copy(save.begin(), save.end(), bytes.begin() + 128);
        break;
    case Form::Card:
    case Form::Gme: {
        std::vector<uint8_t> card(131072, 0);
        card[0] = 'M';
        card[1] = 'C';
        std::copy(frame.begin(), frame.end(), card.begin() + 128);
        std::copy(save.begin(), save.end(), card.begin() + 8192);
        bytes.assign(form == Form::Gme ? 3904 : 0, 0);
        bytes.insert(bytes.end(), card.begin(), card.end());
        break;
    }
    }
    WriteFile(path, bytes);
}

// A companion of generation 2 named kBase in `folder`, linked from the tail.
std::string Linked(const fs::path &folder)
{
    return R"({"container": true, "companion": {"folder": ")" + folder.string() +
           R"(", "base": ")" + kBase +
           R"(", "generation": 2, "sections": [{"name": "vq_economy/policy", "size": 64, "fill": 3}]}})";
}

// Runs `reader` in a child process, whose answer comes back through a pipe:
// a reader that blocks (on a FIFO, say) is ended after 10 s and answers
// "blocked" instead of hanging the test. The child also keeps whatever the
// reader installs (a definition pack) out of this process.
std::string Bounded(const std::function<std::string()> &reader)
{
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(10);
        const std::string answer = reader();
        (void)!::write(fds[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        answer.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? "blocked" : answer;
}

// "ok", or the whole error chain.
template <typename T> std::string Answer(const Result<T> &r)
{
    return r ? "ok" : r.error().full();
}

} // namespace

TEST(ContainerCompanions, EveryFormLoadsAndChecksTheMods)
{
    const FormCase forms[] = {
        {"card folder", Form::Folder, ContainerKind::LumoDir},
        {"raw save", Form::Raw, ContainerKind::RawSlot},
        {".mcs", Form::Mcs, ContainerKind::Mcs},
        {"card image", Form::Card, ContainerKind::CardImage},
        {".gme", Form::Gme, ContainerKind::Gme},
    };
    vqtest::TempDir built("editor");
    const fs::path builtExt = fs::path(built.path()) / ".vq-ext";
    const std::vector<uint8_t> linked = BuildModSave(built.path(), Linked(builtExt));
    const std::string generationName = kBase + ".00000002.vqx";
    // Bag stack count of 4 extra copies of item 6, which the bag does not hold.
    std::vector<uint8_t> orphan(204, 0);
    orphan[0] = 1;
    orphan[4] = 6;
    orphan[5] = 4;
    const std::vector<uint8_t> orphaned = BuildModSave(
        built.path(), R"({"container": true, "records": [{"name": "vq_stacks.counts", "hex": ")" +
                          HexText(orphan) + R"("}]})");
    struct Case {
        const char *name;
        const std::vector<uint8_t> &save;
        bool companion;      // the linked generation is in place
        std::string refusal; // the open's error; "{}" stands for the generation's path
    } cases[] = {
        {"paired", linked, true, ""},
        {"linked generation missing", linked, false, "Required companion missing: {}"},
        {"orphan stack count", orphaned, false, "Orphan stack count for item 0x06 in list 0"},
    };

    for (const FormCase &f : forms) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(f.name) + ", " + c.name);
            vqtest::TempDir tmp("editor");
            const fs::path dir = tmp.path();
            const fs::path ext = CompanionFolder(dir, f.form);
            Place(dir, f.form, c.save);
            if (c.companion) {
                fs::create_directories(ext);
                fs::copy_file(builtExt / generationName, ext / generationName);
            }
            Result<MemoryCardContainer> opened = MemoryCardContainer::open(OpenPath(dir, f.form));
            if (!c.refusal.empty()) {
                ASSERT_FALSE(opened.ok());
                std::string refusal = c.refusal;
                if (size_t at = refusal.find("{}"); at != std::string::npos)
                    refusal.replace(at, 2, (ext / generationName).string());
                EXPECT_EQ(opened.error().message(), refusal);
                continue;
            }
            ASSERT_TRUE(opened.ok()) << opened.error().full();
            EXPECT_EQ(opened->kind, f.kind);
            ASSERT_TRUE(opened->slots[0].has_value());
            const VqSaveSlot &slot = *opened->slots[0];
            ASSERT_TRUE(slot.companion.has_value());
            EXPECT_EQ(slot.companion->bytes, ReadFile(ext / generationName));
            EXPECT_NE(slot.serialize().find("\"companion\""), std::string::npos);
            // Saved, the companion moves on to the next generation.
            Status saved = opened->save();
            ASSERT_TRUE(saved.ok()) << saved.error().full();
            EXPECT_TRUE(fs::exists(ext / (kBase + ".00000003.vqx")));
        }
    }
}

// A save file or card image that another program rewrote while it was open
// is left as that program wrote it: saving refuses and writes nothing. One
// that is gone is written anew, and the container's own saves never count as
// a change made by someone else.
TEST(ContainerSave, AFileRewrittenSinceOpeningIsNotOverwritten)
{
    const FormCase forms[] = {
        {"raw save", Form::Raw, ContainerKind::RawSlot},
        {".mcs", Form::Mcs, ContainerKind::Mcs},
        {"card image", Form::Card, ContainerKind::CardImage},
        {".gme", Form::Gme, ContainerKind::Gme},
    };
    enum class Meanwhile { Nothing, Rewritten, Deleted };
    for (const FormCase &f : forms) {
        for (Meanwhile meanwhile : {Meanwhile::Nothing, Meanwhile::Rewritten, Meanwhile::Deleted}) {
            SCOPED_TRACE(std::string(f.name) + ", case " + std::to_string(int(meanwhile)));
            vqtest::TempDir tmp("editor");
            const fs::path path = OpenPath(tmp.path(), f.form);
            Place(tmp.path(), f.form, BlankSave());
            Result<MemoryCardContainer> opened = MemoryCardContainer::open(path);
            ASSERT_TRUE(opened.ok()) << opened.error().full();
            ASSERT_EQ(opened->kind, f.kind);
            opened->slots[0]->level = 10;
            Status first = opened->save();
            ASSERT_TRUE(first.ok()) << first.error().full();

            std::vector<uint8_t> other = ReadFile(path);
            other[other.size() - 1] ^= 0x5A;
            if (meanwhile == Meanwhile::Rewritten) WriteFile(path, other);
            if (meanwhile == Meanwhile::Deleted) fs::remove(path);
            opened->slots[0]->level = 20;
            Status second = opened->save();
            if (meanwhile == Meanwhile::Rewritten) {
                ASSERT_FALSE(second.ok());
                EXPECT_EQ(second.error().message(),
                          path.string() +
                              " was changed by another program since it was opened; nothing was "
                              "written. Open it again to see its saves, or export these slots "
                              "elsewhere");
                EXPECT_EQ(ReadFile(path), other);
                EXPECT_EQ(opened->slots[0]->level, 20); // the edit stays for another try
                continue;
            }
            ASSERT_TRUE(second.ok()) << second.error().full();
            Result<MemoryCardContainer> again = MemoryCardContainer::open(path);
            ASSERT_TRUE(again.ok()) << again.error().full();
            EXPECT_EQ(again->slots[0]->level, 20);
        }
    }
}

TEST(CardFolder, TemporaryFilesAreNeverSaves)
{
    vqtest::TempDir tmp("editor");
    const fs::path folder = fs::path(tmp.path()) / "bu00";
    fs::create_directories(folder);
    auto save = [&](const std::string &name, uint8_t level) {
        std::vector<uint8_t> block = BlankSave();
        block[0x12A] = level;
        WriteFile(folder / name, block);
    };
    save(kBase, 3);
    // Whole copies left behind by writes that never finished their rename.
    save(kBase + ".tmp", 9);                           // a test save's
    save("." + kBase + ".vq-save-0-123456789.tmp", 8); // the game's card write
    save(".vq-editor-77-0.tmp", 7);                    // the editor's own
    Result<MemoryCardContainer> c = MemoryCardContainer::open(folder);
    ASSERT_TRUE(c.ok()) << c.error().full();
    EXPECT_EQ(c->active_slot_indices(), std::vector<size_t>{0});
    EXPECT_EQ(c->slots[0]->level, 3);
    EXPECT_EQ(c->source_files[0], kBase);
    EXPECT_TRUE(c->warnings.empty()) << c->warnings.front();
}

TEST(FileReaders, OnlyRegularFilesAreOpened)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    const fs::path ext = dir / ".vq-ext";
    const std::vector<uint8_t> linked = BuildModSave(dir, Linked(ext));
    const fs::path generation = ext / (kBase + ".00000002.vqx");
    struct Reader {
        const char *name;
        std::function<std::string(const fs::path &)> read;
        std::function<std::string(const fs::path &)> expected;
    } readers[] = {
        {"container", [](const fs::path &p) { return Answer(MemoryCardContainer::open(p)); },
         [](const fs::path &p) { return "Not a regular file: " + p.string(); }},
        {"import-json",
         [&](const fs::path &p) {
             return Answer(cli::transfer::cmd_import_json(p, dir / "bu00", std::nullopt));
         },
         [](const fs::path &p) { return "Not a regular file: " + p.string(); }},
        {"definition pack", [](const fs::path &p) { return Answer(definitions::load(p)); },
         [](const fs::path &p) { return "Not a regular file: " + p.string(); }},
        {"companion",
         [&](const fs::path &p) {
             fs::remove(generation);
             if (fs::is_symlink(p))
                 fs::create_symlink(fs::read_symlink(p), generation);
             else
                 ::mkfifo(generation.c_str(), 0600);
             return Answer(companion::load(linked, ext, kBase));
         },
         [&](const fs::path &) { return "Not a regular file: " + generation.string(); }},
        {"disc image", [](const fs::path &p) { return Answer(disc::GameData::from_disc_image(p)); },
         [](const fs::path &p) { return "cannot open " + p.string() + ": not a regular file"; }},
        {"image named by a CUE sheet",
         [&](const fs::path &p) {
             const std::string cue = "FILE \"" + p.string() + "\" BINARY\n";
             WriteFile(dir / "disc.cue", std::vector<uint8_t>(cue.begin(), cue.end()));
             return Answer(disc::GameData::from_disc_image(dir / "disc.cue"));
         },
         [](const fs::path &p) { return "cannot open " + p.string() + ": not a regular file"; }},
        {"old save to import",
         [&](const fs::path &p) { return Answer(companion::copy_native(p, dir / "copy")); },
         [](const fs::path &) { return std::string("Expected an 8 KiB native save"); }},
    };
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path device = dir / "zero";
    fs::create_symlink("/dev/zero", device);
    for (const Reader &r : readers) {
        for (const fs::path &p : {fifo, device}) {
            EXPECT_EQ(Bounded([&] { return r.read(p); }), r.expected(p))
                << r.name << " of " << p.filename();
        }
    }
}

TEST(FileReaders, PathsTooLongAreSaidToBe)
{
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    std::string deep = dir.string();
    while (deep.size() < 5000)
        deep += "/folder";
    const fs::path path = deep;
    struct Reader {
        const char *name;
        std::function<std::string()> read;
    } readers[] = {
        {"container", [&] { return Answer(MemoryCardContainer::open(path)); }},
        {"import-json",
         [&] { return Answer(cli::transfer::cmd_import_json(path, dir / "bu00", std::nullopt)); }},
        {"definition pack", [&] { return Answer(definitions::load(path)); }},
    };
    for (const Reader &r : readers)
        EXPECT_EQ(Bounded(r.read), "Path is too long: " + path.string()) << r.name;
}
