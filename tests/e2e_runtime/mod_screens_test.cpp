// Golden frames of the mods' screens with every mod on: the key-item pocket,
// the Mod Catalog, the bestiary, the wardrobe, a phone call in the dialogue
// boxes, Diraz's choice list with the Workshop answer, the Workshop and the
// Junk counter in the bag. Each is reached by the steps of
// support/mod_screens.h and compared as screens_test.cpp does.
#include "support/mod_screens.h"
#include "support/screen_golden.h"

#include <gtest/gtest.h>

namespace
{

using vqtest::kAllModsIni;
using vqtest::kRenderers;
using vqtest::Screen;

const Screen kModScreens[] = {
    {"mods_key_items", "keys", vqtest::ReachKeyItems, kAllModsIni},
    {"mods_catalog", "inventory", vqtest::ReachModCatalog, kAllModsIni},
    {"mods_bestiary", "inventory", vqtest::ReachBestiary, kAllModsIni},
    {"mods_wardrobe", "inventory", vqtest::ReachWardrobe, kAllModsIni},
    {"mods_phone_call", "inventory", vqtest::ReachPhoneCall, kAllModsIni},
    {"mods_junk_bag", "inventory", vqtest::ReachJunkInBag, kAllModsIni},
    {"mods_diraz_shop", "diraz", vqtest::ReachDirazShop, kAllModsIni},
    {"mods_workshop", "diraz", vqtest::ReachWorkshop, kAllModsIni},
};

class ModScreenGolden : public testing::TestWithParam<Screen>
{
};

TEST_P(ModScreenGolden, SoftwareFrameMatchesItsGolden)
{
    vqtest::CaptureAndCompare(GetParam(), kRenderers[0]);
}

TEST_P(ModScreenGolden, GpuFrameAtTwiceTheResolutionMatchesItsGolden)
{
    vqtest::CaptureAndCompare(GetParam(), kRenderers[1]);
}

INSTANTIATE_TEST_SUITE_P(ModScreens, ModScreenGolden, testing::ValuesIn(kModScreens),
                         [](const testing::TestParamInfo<Screen> &i) { return i.param.name; });

} // namespace
