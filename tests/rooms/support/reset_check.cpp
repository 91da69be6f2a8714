/*
 * Marks statics with a non-zero byte, has a room's table installed, then reads back which of them
 * were zeroed. Dirty and Clear work on raw spans of memory, and ExpectInstallsClearOwn runs them
 * once per case around the registry's resolve and install calls. The fixture keeps copies of two
 * global tables, so a test's changes to them do not outlast it, and leaves the statics themselves
 * to the derived class.
 */
#include "reset_check.h"

#include "game/rooms/room_registry.h"

#include <cstring>

namespace roomtest
{

void Dirty(const std::vector<Span> &spans)
{
    for (const Span &s : spans)
        std::memset(s.at, 0xA5, s.bytes);
}

bool Clear(const std::vector<Span> &spans)
{
    for (const Span &s : spans)
        for (size_t i = 0; i < s.bytes; ++i)
            if (static_cast<const uint8_t *>(s.at)[i] != 0) return false;
    return true;
}

void ExpectInstallsClearOwn(const std::vector<InstallCase> &cases, const std::vector<Span> &shared,
                            void (*reset)())
{
    for (const InstallCase &c : cases) {
        std::vector<Span> others = shared;
        for (const InstallCase &o : cases)
            for (const Span &s : o.own) {
                // Ownership goes by address, so a static listed under two cases counts as own for
                // both and is not expected to survive either install.
                bool mine = false;
                for (const Span &m : c.own)
                    mine |= m.at == s.at;
                if (!mine) others.push_back(s);
            }
        Dirty(c.own);
        Dirty(others);
        const void *table = SceneRoom_ResolveScriptDescriptor(c.room, c.slot, c.address);
        ASSERT_NE(table, nullptr) << c.name;
        SceneRoom_InstallAndResetScriptDescriptor(c.room, c.slot, table);
        EXPECT_TRUE(Clear(c.own)) << c.name;
        for (const Span &s : others)
            EXPECT_EQ(static_cast<const uint8_t *>(s.at)[0], 0xA5) << c.name << " left alone";
        // Dirtied pointers and tracks must not outlive the case.
        reset();
    }
}

void RoomTablesSaved::SetUp()
{
    std::memcpy(classes_, g_PmCmdHandlerArray, sizeof classes_);
    std::memcpy(programs_, g_FieldFxTaskPrograms, sizeof programs_);
}

void RoomTablesSaved::TearDown()
{
    std::memcpy(g_PmCmdHandlerArray, classes_, sizeof classes_);
    std::memcpy(g_FieldFxTaskPrograms, programs_, sizeof programs_);
    ResetStatics();
}

} // namespace roomtest
