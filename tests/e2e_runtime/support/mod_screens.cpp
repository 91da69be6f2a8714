#include "mod_screens.h"

#include <nlohmann/json.hpp>

namespace vqtest
{

namespace
{

using nlohmann::json;

constexpr uint32_t kConfirm = 0x4000, kCancel = 0x2000, kTriangle = 0x1000; // console pad
constexpr uint32_t kUp = 0x10, kDown = 0x40;
constexpr int kItemMenu = 0, kBag = 1; // menu descriptors
constexpr int kPhonePage = 32513;      // the page mark of the phone's own box
const std::string kEconomyDebug = "VI Zevovudadiri/Debug/Loot tuning/";

int Selection(const json &l)
{
    return l["menu"].is_null() ? -1 : l["menu"]["selection"].get<int>();
}

std::string ScreenMod(const json &l)
{
    return l["mod_screen"].is_object() ? l["mod_screen"].value("mod", "") : "";
}

bool BoxShown(const json &l, int page)
{
    for (const json &b : l.value("dialogue", json::array()))
        if (b.value("state", 0) == 2 && b.value("page", 0) == page) return true;
    return false;
}

// The fixture's room is up and no menu has the focus: rows may run.
bool ToField(FixtureRun &run)
{
    const json scene = run.Facts()["scene"];
    return run.Until([&](const json &l) { return l["scene"] == scene && l["menu"].is_null(); });
}

bool GiveJunk(FixtureRun &run)
{
    return RunModRow(run, kEconomyDebug + "Give 1000 Junk");
}

} // namespace

bool RunModRow(FixtureRun &run, const std::string &path)
{
    return run.Send("row " + path).value("ok", false);
}

bool CloseMenus(FixtureRun &run)
{
    return run.PressUntil(
        kCancel, [](const json &l) { return l["menu"].is_null() && l["mod_screen"].is_null(); },
        20);
}

bool OpenModScreen(FixtureRun &run, const std::string &mod)
{
    const auto on_menu = [](const json &l) { return Selection(l) == kItemMenu; };
    if (!run.PressUntil(kTriangle, on_menu, 10)) return false;
    // Up from the first row wraps to the last; each try goes one row higher.
    for (int row = 0; row < 8; ++row) {
        if (!run.Press(kUp) || !run.Press(kConfirm)) return false;
        run.Until([](const json &l) { return Selection(l) != kItemMenu; }, 10);
        if (ScreenMod(run.Line()) == mod) return true;
        // Another row's screen: back to the item menu.
        if (!run.PressUntil(kCancel, on_menu, 5)) return false;
    }
    return false;
}

bool DirazShown(const FixtureRun &run, const json &line)
{
    return BoxShown(line, run.Facts()["diraz_page"].get<int>());
}

bool PhoneCallShown(const json &line)
{
    return BoxShown(line, kPhonePage);
}

bool ShowKeyItems(FixtureRun &run)
{
    // The pocket takes a key on the next frame in the free field.
    const std::string page = "rows VI Zevovudadiri/Inventory/Key items";
    const auto pocketed = [&](const json &) {
        for (const json &r : run.Send(page).value("rows", json::array()))
            if (r.value("label", "") == "Pocketed keys") return r.value("text", "") == "1";
        return false;
    };
    return run.Until(pocketed, 50) && OpenModScreen(run, "vq_qol");
}

bool ShowModCatalog(FixtureRun &run)
{
    // The test gun broken down unlocks its four effects; the board then shows
    // them with their prices beside the locked ones.
    const std::string dismantle = "VI Zevovudadiri/Economy/Dismantle/Dismantle";
    return GiveJunk(run) && RunModRow(run, "VI Zevovudadiri/Debug/Mod Catalog/Give test gun") &&
           RunModRow(run, dismantle) && RunModRow(run, dismantle) &&
           OpenModScreen(run, "vq_catalog");
}

bool ShowBestiary(FixtureRun &run)
{
    return RunModRow(run, "VI Zevovudadiri/Debug/Collection/Unlock all Bestiary") &&
           OpenModScreen(run, "vq_collection");
}

bool ShowWardrobe(FixtureRun &run)
{
    return GiveJunk(run) && RunModRow(run, "VI Zevovudadiri/Collection/Wardrobe/Buy / wear") &&
           OpenModScreen(run, "vq_wardrobe");
}

bool ShowPhoneCall(FixtureRun &run)
{
    return RunModRow(run, "Phone Calls/Writing calls/Play it now") && run.Until(PhoneCallShown, 50);
}

bool ShowJunkInBag(FixtureRun &run)
{
    return GiveJunk(run) &&
           run.PressUntil(
               kTriangle, [](const json &l) { return Selection(l) == kItemMenu; }, 10) &&
           run.PressUntil(
               kConfirm, [](const json &l) { return Selection(l) == kBag; }, 3);
}

bool ShowDirazShop(FixtureRun &run)
{
    return GiveJunk(run) && run.Until([&](const json &l) { return DirazShown(run, l); });
}

bool ShowWorkshop(FixtureRun &run)
{
    // "Workshop" sits just before the game's last answer, two rows down.
    return run.Press(kDown) && run.Press(kDown) && run.Press(kConfirm) &&
           run.Until([](const json &l) { return ScreenMod(l) == "vq_shops"; }, 20);
}

bool ReachKeyItems(FixtureRun &run)
{
    // The received key's panel closes on confirm.
    return run.Until([](const json &l) { return !l["menu"].is_null(); }) &&
           run.PressUntil(kConfirm, [](const json &l) { return l["menu"].is_null(); }) &&
           ShowKeyItems(run);
}

bool ReachModCatalog(FixtureRun &run)
{
    return ToField(run) && ShowModCatalog(run);
}

bool ReachBestiary(FixtureRun &run)
{
    return ToField(run) && ShowBestiary(run);
}

bool ReachWardrobe(FixtureRun &run)
{
    return ToField(run) && ShowWardrobe(run);
}

bool ReachPhoneCall(FixtureRun &run)
{
    return ToField(run) && ShowPhoneCall(run);
}

bool ReachJunkInBag(FixtureRun &run)
{
    return ToField(run) && ShowJunkInBag(run);
}

bool ReachDirazShop(FixtureRun &run)
{
    return run.Until([&](const json &l) { return l["scene"] == run.Facts()["scene"]; }) &&
           ShowDirazShop(run);
}

bool ReachWorkshop(FixtureRun &run)
{
    return ReachDirazShop(run) && ShowWorkshop(run);
}

} // namespace vqtest
