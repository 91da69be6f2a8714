// Importing the saves of an old card folder into one of the game's card
// folders, never replacing a save that is already there.
#include <algorithm>
#include <array>
#include <cctype>

#include <vq/save_file.h>

#include "editor/core/card_location.h"
#include "editor/core/charset.h"
#include "editor/core/companion.h"

namespace editor::card_location
{

namespace
{

// Entries are lower case and without the dot, the form HasCardExtension() reduces a name to before
// its lookup, so "Old.MCR" is compared as "mcr".
constexpr std::array<const char *, 8> kCardExtensions = {"mc",  "srm", "mcr", "mcd",
                                                         "gme", "mcs", "psv", "vmp"};

bool HasCardExtension(const fs::path &path)
{
    std::string ext = path.extension().string();
    if (ext.size() < 2) return false;
    ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return std::find(kCardExtensions.begin(), kCardExtensions.end(), ext) != kCardExtensions.end();
}

} // namespace

Result<ImportPlan> plan_import(const fs::path &source, const fs::path &target)
{
    std::error_code ec;
    fs::directory_iterator it(source, ec);
    if (ec) return Error(ec.message()).context("cannot read " + source.string());
    std::vector<fs::path> files;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code fe;
        if (fs::is_regular_file(it->path(), fe) && !fe) files.push_back(it->path());
    }
    // Directory iteration has no fixed order; sorting makes the plan list the same files in the
    // same order each time.
    std::sort(files.begin(), files.end());

    ImportPlan plan;
    for (const fs::path &file : files) {
        const std::string name = charset::utf8_lossy(file.filename().native());
        // The order of these tests matters: a real save is planned first, then a file that only
        // has the save prefix gets a reason, then a card image. Other files appear in no list.
        if (is_save_file(file)) {
            const fs::path to = target / file.filename();
            std::error_code te;
            // symlink_status() does not follow the link, so a dangling link at the target also
            // counts as present.
            if (fs::exists(fs::symlink_status(to, te)))
                plan.present.push_back(name);
            else
                plan.copies.emplace_back(file, to);
        } else if (name.size() >= 12 && name.compare(0, 12, vq::save::kFileNamePrefix) == 0) {
            plan.skipped.emplace_back(name, "not an 8192-byte Lumo save");
        } else if (HasCardExtension(file)) {
            plan.skipped.emplace_back(
                name, "a whole memory card image: open it, then export to the card");
        }
    }
    return plan;
}

Result<size_t> run_import(const ImportPlan &plan)
{
    size_t copied = 0;
    for (const auto &[from, to] : plan.copies) {
        std::error_code ec;
        // Checked again because the target may have gained this save after the plan was made; such
        // a save is passed over and not counted.
        if (fs::exists(fs::symlink_status(to, ec))) continue;
        const fs::path folder = to.parent_path();
        fs::create_directories(folder, ec);
        if (ec) return Error(ec.message()).context("cannot create " + folder.string());
        // The first failure ends the run. Saves copied before it stay on disk, and since
        // run_import() passes over them, the same plan can be run again.
        if (Status s = companion::copy_native(from, to); !s) return s.error();
        ++copied;
    }
    return copied;
}

} // namespace editor::card_location
