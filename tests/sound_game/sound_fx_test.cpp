// Game-side sound effects: pan and volume of a point, the shared entry
// copies, playing by id, and the animation sound triggers.
#include "game/runtime/actors/actors.h"
#include "game/runtime/game_areas.h"
#include "game/runtime/game_state.h"
#include "game/runtime/loading/scene_load.h"
#include "game/sound/anim_sound.h"
#include "game/sound/orvo_queue.h"
#include "game/sound/sound_fx.h"
#include "host/game_areas.h"
#include "support/sound_pack.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// The limits are globals that outlive a test, so tests that change them call this again. The
// values are the ones a scene start is expected to restore.
void DefaultLimits()
{
    GameState &g = g_GameState;
    g.pan_near = 256;
    g.pan_far = 2048;
    g.pan_min_volume = 48;
    g.pan_max_volume = 127;
}

TEST(SoundPan, ScreenXGivesThePan)
{
    DefaultLimits();
    // The edges are not quite symmetric: 160 pixels to the left take 52 off the centre's 128, 160
    // to the right add 51. A pan that would be negative comes out as 255 and not as 0, the same as
    // one too far right.
    const struct Case {
        const char *name;
        int32_t sx;
        int pan;
    } cases[] = {{"centre", 160, 128},
                 {"left edge", 0, 76},
                 {"right edge", 320, 179},
                 {"far left: negative", -300, 255},
                 {"far right: 255 or more", 1000, 255}};
    for (const Case &c : cases) {
        int pan = -1, volume = -1;
        Orvo_PanVolume(c.sx, 512, &pan, &volume);
        EXPECT_EQ(pan, c.pan) << c.name;
    }
}

TEST(SoundPan, DepthGivesTheVolume)
{
    // The volume does not fall in a straight line. Half way between 256 and 2048 a line from 127
    // to 48 would give 87; the expected 67 fits the remaining half squared, 48 + 79 / 4 = 67.75
    // with the fraction dropped. Equal limits leave no range to scale over, and the answer is then
    // the minimum volume at each depth tried, even 0.
    const struct Case {
        const char *name;
        int16_t near, far;
        int32_t depth;
        int volume;
    } cases[] = {
        {"at near", 256, 2048, 256, 127},         {"closer than near", 256, 2048, 10, 127},
        {"half way", 256, 2048, 1152, 67},        {"at far", 256, 2048, 2048, 48},
        {"beyond far", 256, 2048, 9000, 48},      {"near = far, close", 500, 500, 0, 48},
        {"near = far, at it", 500, 500, 500, 48}, {"near = far, beyond", 500, 500, 4000, 48},
    };
    for (const Case &c : cases) {
        DefaultLimits();
        g_GameState.pan_near = c.near;
        g_GameState.pan_far = c.far;
        int pan = -1, volume = -1;
        Orvo_PanVolume(160, c.depth, &pan, &volume);
        EXPECT_EQ(volume, c.volume) << c.name;
    }
    DefaultLimits();
}

// Each test starts in the field with no deferred triggers and an empty message queue. The room
// pack pointer and size are saved when the fixture is constructed, before SetUp runs, and put back
// in TearDown.
class SoundFx : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(Host_BindGameAreas(), 0);
        Boot_SetWorkAreas();
        DefaultLimits();
        g_GameStateBlock = 0;
        g_GameState.flags = 0;
        g_DeferredOrvoCommandCount = 0;
        g_DeferredOrvoSoundSet = 0;
        Orvo_ResetMessageQueue();
    }
    void TearDown() override
    {
        // The tests' packs are locals that are gone by now, so the global pointer would dangle if
        // it were not put back.
        g_GameState.work_areas.room_pack = saved_pack_;
        g_RoomPackBytes = saved_bytes_;
        Orvo_ResetMessageQueue();
    }
    // Sound entries of list 11: {id, entry bytes}; an offset past the pack
    // when the bytes are empty.
    static sndtest::Pack
    SoundPack(std::initializer_list<std::pair<uint16_t, std::vector<uint8_t>>> e)
    {
        // A record takes 12 bytes: the size at 0, the offset at 4 and the id at 10.
        sndtest::Pack p;
        const size_t list = p.List(11, uint32_t(e.size()), 12);
        size_t i = 0;
        for (const auto &[id, bytes] : e) {
            const size_t r = list + 12 * i++;
            // An empty entry still gets a record, with size 16 and an offset of 0x10000, so a
            // lookup finds the id and has to reject the range.
            const size_t at = bytes.empty() ? 0x10000 : p.Add(bytes);
            p.Put32(r, bytes.empty() ? 16 : uint32_t(bytes.size()));
            p.Put32(r + 4, uint32_t(at));
            p.Put16(r + 10, id);
        }
        return p;
    }
    // Only the address is kept, so `p` must outlive its use and must not grow afterwards: growth
    // can move the bytes.
    void UseRoomPack(sndtest::Pack &p)
    {
        g_GameState.work_areas.room_pack = p.bytes.data();
        g_RoomPackBytes = uint32_t(p.bytes.size());
    }
    // Returns a copy, so a later reset of the queue does not change what a test is looking at.
    static std::vector<OrvoMessage> Queued()
    {
        return {g_OrvoMessageQueue, g_OrvoMessageQueue + g_OrvoMessageQueueCount};
    }
    uint8_t *saved_pack_ = g_GameState.work_areas.room_pack;
    uint32_t saved_bytes_ = g_RoomPackBytes;
};

TEST_F(SoundFx, EqualEntriesOfTwoPacksShareOneCopy)
{
    sndtest::Pack a = SoundPack({{3, sndtest::Effect(0x21)}, {4, sndtest::Effect(0x31)}});
    sndtest::Pack b = SoundPack({{9, sndtest::Effect(0x21)}});
    // Copies made by earlier tests may still be counted, so the check below uses the difference.
    const size_t before = Asset_SoundCopyCount();
    const uint8_t *first = Asset_FindSoundEntry(a.bytes.data(), a.bytes.size(), 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Asset_FindSoundEntry(a.bytes.data(), a.bytes.size(), 3), first) << "asked twice";
    EXPECT_EQ(Asset_FindSoundEntry(b.bytes.data(), b.bytes.size(), 9), first) << "other pack";
    EXPECT_NE(Asset_FindSoundEntry(a.bytes.data(), a.bytes.size(), 4), first);
    // Four lookups met two different contents, 0x21 and 0x31, and so added two copies. The id
    // plays no part: 3 in one pack and 9 in the other share a copy.
    EXPECT_EQ(Asset_SoundCopyCount(), before + 2);
    EXPECT_NE(first, a.bytes.data() + 16) << "a copy, not the pack's bytes";
}

TEST_F(SoundFx, MissingShortOrOutsideEntriesAreNotFound)
{
    // Entry 1 lies inside the pack and fails only for being 7 bytes long; entry 2 fails only for
    // its offset.
    sndtest::Pack p =
        SoundPack({{1, std::vector<uint8_t>(7, 0x4F)}, {2, {}}, {3, sndtest::Effect(1)}});
    const size_t before = Asset_SoundCopyCount();
    const struct Case {
        const char *name;
        int id;
    } cases[] = {{"7 bytes", 1}, {"outside the pack", 2}, {"no such id", 77}};
    for (const Case &c : cases)
        EXPECT_EQ(Asset_FindSoundEntry(p.bytes.data(), p.bytes.size(), c.id), nullptr) << c.name;
    EXPECT_EQ(Asset_SoundCopyCount(), before);
    UseRoomPack(p);
    EXPECT_EQ(Orvo_SendTableCommand(p.bytes.data(), 2, 0, 128, 127), -1);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(SoundFx, TableCommandQueuesTheCopyWithPanAndVolume)
{
    sndtest::Pack p = SoundPack({{2000, sndtest::Effect(0x44)}});
    UseRoomPack(p);
    const int handle = Orvo_SendTableCommand(p.bytes.data(), 2000, 1, 0, 100);
    // An accepted command returns a handle from 0x400 up, which can't be confused with the -1 of a
    // failed lookup.
    EXPECT_GE(handle, 0x400);
    const auto q = Queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].command_id & 0xFF, 0x24u);
    const uint8_t *copy = Asset_FindTable2CByU16Key(p.bytes.data(), 2000);
    // The message carries an address four bytes into the shared copy, not the data itself. The
    // check relies on a second lookup returning the same copy.
    EXPECT_EQ(q[0].p0, uint64_t(uintptr_t(copy + 4)));
    EXPECT_EQ(q[0].p1, 1u);
    EXPECT_EQ(q[0].p2, 0u);
    EXPECT_EQ(q[0].p3, 100u);
}

TEST_F(SoundFx, RegisteredEntriesAreSilentWithoutAWeaponSoundEntry)
{
    const std::vector<uint8_t> shot = sndtest::Effect(5);
    g_GameState.registered_sounds[0] = shot.data();
    // With the bank at 0 the call returns 0, which is neither an error nor a handle, and queues
    // nothing. The same call with bank 3 plays.
    g_GameState.battle_sound_bank = 0;
    EXPECT_EQ(Orvo_SetPos3D(0, 0, 0, 0, 0), 0);
    EXPECT_TRUE(Queued().empty());
    g_GameState.battle_sound_bank = 3;
    EXPECT_GE(Orvo_SetPos3D(0, 0, 0, 0, 0), 0x400);
    EXPECT_EQ(Queued().size(), 1u);
    // The global points into the local `shot` and SetUp does not clear it, so it has to be cleared
    // before the vector goes away.
    g_GameState.registered_sounds[0] = nullptr;
    g_GameState.battle_sound_bank = 0;
}

// Positions are cut to whole frames, and a step fires the frame it leaves, not the one it reaches:
// 19.5 to 20.5 is 19 to 20 and fires 19. Frames passed over fire too, as 5 does between 4.9 and
// 6.2. Across the loop end at 23, a step to 0 fires 23 and leaves 0 for the next step, so no frame
// sounds twice.
TEST(SoundTriggers, AFrameFiresOnTheStepThatLeavesIt)
{
    const struct Case {
        const char *name;
        int frame;
        double prev, cur, rate;
        bool fires;
    } cases[] = {
        {"walk 19.5 to 20.5 fires 19", 19, 19.5, 20.5, 1.0, true},
        {"walk 19.5 to 20.5 not 20", 20, 19.5, 20.5, 1.0, false},
        {"23.5 to 0.5 fires 23", 23, 23.5, 0.5, 1.0, true},
        {"23.5 to 0.5 not 0", 0, 23.5, 0.5, 1.0, false},
        {"0.5 to 1.5 fires 0", 0, 0.5, 1.5, 1.0, true},
        {"backwards 6.2 to 4.9 fires 5", 5, 6.2, 4.9, -1.3, true},
        {"forwards 4.9 to 6.2 fires 5", 5, 4.9, 6.2, 1.3, true},
        {"backwards 0.5 to 23.5 fires 0", 0, 0.5, 23.5, -1.0, true},
        {"rate 0 never fires", 5, 5.0, 5.0, 0.0, false},
    };
    // The rate is passed in 16.16 fixed point, where 1.0 is 65536; its sign tells a backward step
    // from a loop.
    for (const Case &c : cases)
        EXPECT_EQ(Orvo_TriggerFires(c.frame, int(c.prev), int(c.cur), int32_t(c.rate * 65536), 23),
                  c.fires)
            << c.name;
}

TEST_F(SoundFx, PlayerFootstepsAndScriptTriggersPlayFromTheRoomPack)
{
    sndtest::Pack p = SoundPack({{1001, sndtest::Effect(0x61)}, {77, sndtest::Effect(0x62)}});
    UseRoomPack(p);
    FieldActor actor{};
    actor.type = 0;
    actor.action = 22;
    actor.last_frame = 23;
    // Frames are 16.16 fixed point: 19.5 is stored as 1277952, whose whole part is 19. This step
    // therefore leaves frame 19.
    actor.previous_frame = int32_t(19.5 * 65536);
    actor.frame = int32_t(20.5 * 65536);
    actor.frame_step = 65536;
    // The last pair holds one id per sound set: 0 for set 0 and 77 for set 1. The trigger waits
    // for action 22 to leave frame 20, so the cases below, which leave frame 19, don't fire it.
    const AnimSoundTrigger added = {0, 0, 22, 20, {0, 77}};
    Orvo_AddAnimSoundTrigger(&added);
    const struct Case {
        const char *name;
        uint32_t block, flags;
        uint8_t set;
        size_t played;
    } cases[] = {
        {"field, set 0: the footstep", 0, 0, 0, 1},
        {"in battle: no footstep", STATE_BATTLE, 0, 0, 0},
        {"battle starting: no footstep", 0, GAME_FLAG_BATTLE_START, 0, 0},
    };
    // The actor is the same in each case, so only the battle state or the battle start flag can
    // silence the footstep.
    for (const Case &c : cases) {
        Orvo_ResetMessageQueue();
        g_GameStateBlock = c.block;
        g_GameState.flags = c.flags;
        g_DeferredOrvoSoundSet = c.set;
        EXPECT_EQ(Orvo_LoadVoiceBank(&actor), 0) << c.name;
        EXPECT_EQ(Queued().size(), c.played) << c.name;
    }
    // The added trigger at frame 20 fires on the step from 20.5 to 21.5, in set 1.
    Orvo_ResetMessageQueue();
    g_GameStateBlock = 0;
    g_GameState.flags = 0;
    g_DeferredOrvoSoundSet = 1;
    actor.previous_frame = int32_t(20.5 * 65536);
    actor.frame = int32_t(21.5 * 65536);
    EXPECT_EQ(Orvo_LoadVoiceBank(&actor), 0);
    const auto q = Queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].p0, uint64_t(uintptr_t(Asset_FindTable2CByU16Key(p.bytes.data(), 77) + 4)));
    EXPECT_EQ(Orvo_LoadVoiceBank(nullptr), -1);
    // Tests outside the fixture don't run its SetUp, so the set and the added trigger are dropped
    // here.
    g_DeferredOrvoSoundSet = 0;
    g_DeferredOrvoCommandCount = 0;
}

} // namespace

namespace
{

TEST_F(SoundFx, ASceneStartForgetsTheTriggersAndRestoresTheLimits)
{
    const AnimSoundTrigger t = {4, 1, 10, 3, {5, 6}};
    // The results are ignored, since the aim is only to crowd the list. The add after the scene
    // start must return 0, which shows that the entries no longer take up room.
    for (int i = 0; i < 16; ++i)
        Orvo_AddAnimSoundTrigger(&t);
    g_DeferredOrvoSoundSet = 1;
    // Equal limits would hold every sound at the minimum volume, so a new scene must not inherit
    // them.
    g_GameState.pan_near = g_GameState.pan_far = 700;
    g_GameState.pan_min_volume = 3;
    Orvo_LoadVoiceBankAlt();
    EXPECT_EQ(g_DeferredOrvoCommandCount, 0);
    EXPECT_EQ(g_DeferredOrvoSoundSet, 0);
    EXPECT_EQ(Orvo_AddAnimSoundTrigger(&t), 0) << "room for the new scene's triggers";
    EXPECT_EQ(g_GameState.pan_near, 256);
    EXPECT_EQ(g_GameState.pan_far, 2048);
    EXPECT_EQ(g_GameState.pan_min_volume, 48);
    EXPECT_EQ(g_GameState.pan_max_volume, 127);
    g_DeferredOrvoCommandCount = 0;
}

} // namespace
