// The commands that write files, against writes that fail and inputs that
// cannot be read (injected, as root reads any file): each command fails with
// a message naming the file, and every file keeps its bytes.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "editor/core/file_read.h"
#include "editor/core/safe_write.h"
#include "editor/front/commands.h"
#include "support/editor_fixtures.h"
#include "temp_dir.h"

namespace
{

using namespace editor;
using namespace editor_test;
using companion::WriteStep;

// Every regular file under `root` with its bytes.
std::map<fs::path, std::vector<uint8_t>> Files(const fs::path &root)
{
    std::map<fs::path, std::vector<uint8_t>> out;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[e.path()] = ReadFile(e.path());
    return out;
}

// The injected failures of one case, lifted when it ends, passed or not.
class Faults
{
  public:
    Faults(std::optional<WriteStep> write, std::optional<fs::path> unreadable)
    {
        companion::write_faults::fail_at(write);
        read_faults::deny(std::move(unreadable));
    }
    ~Faults()
    {
        companion::write_faults::fail_at(std::nullopt);
        read_faults::deny(std::nullopt);
    }
    Faults(const Faults &) = delete;
    Faults &operator=(const Faults &) = delete;
};

TEST(TransferFiles, FailedWritesAndUnreadableInputsChangeNothing)
{
    namespace tr = cli::transfer;
    vqtest::TempDir tmp("editor");
    const fs::path dir = tmp.path();
    const fs::path bu00 = dir / "bu00", bu10 = dir / "bu10", card = dir / "card.srm",
                   json = dir / "slot.json", oldCard = dir / "old.srm",
                   saveA = bu00 / "VEDEZO-049130000000A";
    RunTool("save_fixture.py", "folder '" + bu00.string() + "' --slots AD --seed 3");
    RunTool("save_fixture.py", "card '" + card.string() + "' --slots B,C");
    // Earlier outputs that a failed run must leave whole.
    ASSERT_TRUE(tr::cmd_export_json(card, json, 2).ok());
    ASSERT_TRUE(tr::cmd_export_card(bu00, oldCard).ok());
    ASSERT_TRUE(tr::cmd_import_lumo(card, bu10).ok());
    cli::edit::EditArgs edit;
    edit.path = bu00;
    edit.slot = 4;
    edit.edit.level = 9;

    struct Case {
        const char *name;
        std::optional<WriteStep> write;
        std::optional<fs::path> unreadable;
        std::function<Status()> run;
        fs::path named;
    } cases[] = {
        {"export-json over an older export",
         WriteStep::Write,
         {},
         [&] { return tr::cmd_export_json(bu00, json, 1); },
         json},
        {"export-card over an older card",
         WriteStep::Sync,
         {},
         [&] { return tr::cmd_export_card(bu00, oldCard); },
         oldCard},
        {"import-lumo over saves",
         WriteStep::ReadBack,
         {},
         [&] { return tr::cmd_import_lumo(card, bu10); },
         bu10 / "VEDEZO-049130000000B"},
        {"import-json into a card image",
         WriteStep::Place,
         {},
         [&] { return tr::cmd_import_json(json, card, 5); },
         card},
        // Saving a folder writes its saves in slot order.
        {"edit of a folder save",
         WriteStep::Create,
         {},
         [&] { return cli::edit::cmd_edit(edit); },
         saveA},
        {"import-json of an unreadable file",
         {},
         json,
         [&] { return tr::cmd_import_json(json, bu00, 2); },
         json},
        {"export-json of an unreadable card",
         {},
         card,
         [&] { return tr::cmd_export_json(card, dir / "new.json", {}); },
         card},
        {"export-card of an unreadable card",
         {},
         card,
         [&] { return tr::cmd_export_card(card, dir / "new.srm"); },
         card},
        // The save is not shown, and its slot is never written over.
        {"import-json into the slot of an unreadable save",
         {},
         saveA,
         [&] { return tr::cmd_import_json(json, bu00, 1); },
         saveA},
    };
    for (const Case &c : cases) {
        const auto before = Files(dir);
        Status s = Ok{};
        {
            Faults faults(c.write, c.unreadable);
            s = c.run();
        }
        ASSERT_FALSE(s.ok()) << c.name;
        EXPECT_NE(s.error().full().find(c.named.string()), std::string::npos)
            << c.name << ": " << s.error().full();
        EXPECT_EQ(Files(dir), before) << c.name;
    }

    // A folder save that cannot be read is reported when the folder opens.
    Faults faults({}, saveA);
    Result<MemoryCardContainer> opened = MemoryCardContainer::open(bu00);
    ASSERT_TRUE(opened.ok());
    EXPECT_FALSE(opened->slots[0]);
    EXPECT_EQ(opened->warnings, std::vector<std::string>{"Failed to read file " + saveA.string() +
                                                         ": Permission denied; it is not shown "
                                                         "and is left as it is"});
}

} // namespace
