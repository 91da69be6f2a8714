// The table through which the runtime calls the game areas above it.
#include "game/runtime/game_areas.h"
#include "host/game_areas.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Binds the program's own table into g_GameAreas and checks that no entry is null, then that
// GameAreas_Bind takes a table whole or not at all: a refused one leaves every byte of the bound
// table as it was, an accepted one is used from the next call.
int s_fades;
void CountFade(int)
{
    ++s_fades;
}

TEST(GameAreas, ProgramBindsEveryEntry)
{
    ASSERT_EQ(Host_BindGameAreas(), 0);
    void *entries[sizeof(GameAreas) / sizeof(void *)];
    static_assert(sizeof entries == sizeof(GameAreas), "pointer-sized entries only");
    // Copying the table into a flat pointer array checks an entry added later without naming it
    // here.
    std::memcpy(entries, &g_GameAreas, sizeof entries);
    for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i)
        EXPECT_NE(entries[i], nullptr) << "entry " << i;
}

TEST(GameAreas, RefusedTableKeepsTheBoundOne)
{
    ASSERT_EQ(Host_BindGameAreas(), 0);
    const GameAreas bound = g_GameAreas;

    GameAreas replaced = bound;
    replaced.Render_SetFadeColour = CountFade;
    // A single null among good entries is enough for a refusal.
    replaced.g_MenuWidgetCurrentNode = nullptr;
    EXPECT_EQ(GameAreas_Bind(&replaced), -1) << "a missing global";
    EXPECT_EQ(GameAreas_Bind(nullptr), -1);
    EXPECT_EQ(std::memcmp(&g_GameAreas, &bound, sizeof bound), 0);

    replaced.g_MenuWidgetCurrentNode = bound.g_MenuWidgetCurrentNode;
    ASSERT_EQ(GameAreas_Bind(&replaced), 0);
    g_GameAreas.Render_SetFadeColour(15);
    EXPECT_EQ(s_fades, 1) << "calls go where the table points";
}

} // namespace
