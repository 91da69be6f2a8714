// Steps that bring a new game with every mod on to one of the mods' screens,
// each judged by what the JSON lines show (the focused menu, the open mod
// screen, the dialogue boxes) and by the answers of the panel rows it runs,
// never by a frame count: a golden-frame test or a tour chains them.
#pragma once

#include "fixture_run.h"

#include <string>

namespace vqtest
{

/// vq_mods.ini of a run with every built-in mod on.
inline constexpr const char *kAllModsIni = "Manage mods/All mods=1\n";

/// Runs the mods-panel row `path` ("page/label" or "page/label=option");
/// true when the game answers ok.
bool RunModRow(FixtureRun &run, const std::string &path);
/// Closes every open menu with the cancel button; true once none is focused.
bool CloseMenus(FixtureRun &run);
/// From the field: the item menu's row that opens `mod`'s screen, searched
/// from the menu's last row upwards (the mods' rows follow the game's).
bool OpenModScreen(FixtureRun &run, const std::string &mod);

/// The key-item pocket ("keys" fixture: the received key is pocketed).
bool ReachKeyItems(FixtureRun &run);
/// The Mod Catalog on the equipped gun, with Junk to spend and the effects
/// of a dismantled test gun unlocked.
bool ReachModCatalog(FixtureRun &run);
/// The bestiary with every creature met.
bool ReachBestiary(FixtureRun &run);
/// The wardrobe after the evening dress was bought and worn.
bool ReachWardrobe(FixtureRun &run);
/// The first page of a phone call in the dialogue boxes.
bool ReachPhoneCall(FixtureRun &run);
/// The bag with the Junk counter in its header.
bool ReachJunkInBag(FixtureRun &run);
/// Diraz's choice list with the Workshop answer and the Junk counts ("diraz" fixture).
bool ReachDirazShop(FixtureRun &run);
/// The Workshop's list of services, opened from Diraz's choice list.
bool ReachWorkshop(FixtureRun &run);

/// The same screens shown from where a run stands, as the Reach steps do
/// once there: the free field (no menu, no dialogue box) for the item
/// menu's screens, the bag and the phone call; the wait for Diraz's choice
/// list (the page the fixture's facts name "diraz_page"); that list for
/// the Workshop.
bool ShowKeyItems(FixtureRun &run);
bool ShowModCatalog(FixtureRun &run);
bool ShowBestiary(FixtureRun &run);
bool ShowWardrobe(FixtureRun &run);
bool ShowPhoneCall(FixtureRun &run);
bool ShowJunkInBag(FixtureRun &run);
bool ShowDirazShop(FixtureRun &run);
bool ShowWorkshop(FixtureRun &run);

/// Diraz's choice list is up (the fixture's "diraz_page").
bool DirazShown(const FixtureRun &run, const nlohmann::json &line);
/// A phone call's box is up.
bool PhoneCallShown(const nlohmann::json &line);

} // namespace vqtest
