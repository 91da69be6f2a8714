// The item menu's hidden row and tips, and the movement settings on the real
// host: the stick's rescaling, the d-pad's run mask, the speeds the game
// passes through and the repeated interaction press.
#include <string.h>

#include <utility>

#include "game/gameplay/battle/battle.h"
#include "game/gameplay/menus/item_menu.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/runtime/pad.h"
#include "mods/builtin/qol/qol.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "support/field_game.h"

namespace
{

// Fixture that saves the movement settings and the pad, run-button and move-lock globals, and puts
// them back afterwards. The tests are therefore free to write these globals directly without
// restoring them.
class Movement : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        saved_ = g_vq_move;
        memcpy(pad_, g_PadPackets, sizeof pad_);
        run_map_ = g_FieldRenderFlagTable[0];
        bits_ = g_FieldPadBits, pressed_ = g_FieldPadPressed, lock_ = g_FieldMoveLock;
    }
    void TearDown() override
    {
        g_vq_move = saved_;
        memcpy(g_PadPackets, pad_, sizeof pad_);
        g_FieldRenderFlagTable[0] = run_map_;
        g_FieldPadBits = bits_, g_FieldPadPressed = pressed_, g_FieldMoveLock = lock_;
        FieldGame::TearDown();
    }

  private:
    VqMoveSettings saved_{};
    uint8_t pad_[sizeof g_PadPackets] = {};
    uint32_t run_map_ = 0, bits_ = 0, pressed_ = 0, lock_ = 0;
};

TEST_F(Movement, TheStickIsRescaledToRunOrWalk)
{
    g_FieldRenderFlagTable[0] = 0x0080; // the run action's raw button
    struct Case {
        const char *name;
        uint8_t kind;
        int always_run;
        uint16_t held; // raw buttons held (active high)
        uint8_t lx, ly;
        uint8_t lx_after, ly_after;
    };
    // Offsets are taken from the centre, 128. For a run the larger one becomes 127: 208 is 80 off,
    // so it turns into 255. For a walk the rim is drawn in to 100, so 255 becomes 228 and 0
    // becomes 28. In the diagonal case 80 and 70 scale to 127 and 111, giving 255 and 239, while
    // 62 and 52 have a radius of about 81 and stay.
    const Case cases[] = {
        {"dead zone", 0x73, 1, 0, 90, 160, 90, 160},
        {"always run: a partly pushed stick runs at 127", 0x73, 1, 0, 208, 128, 255, 128},
        {"always run: pushed to the rim already runs", 0x73, 1, 0, 255, 128, 255, 128},
        {"run button held: the rim walks at 100", 0x73, 1, 0x0080, 255, 128, 228, 128},
        {"run button held: inside the rim stays", 0x73, 1, 0x0080, 208, 128, 208, 128},
        {"Cross held walks", 0x73, 1, 0x4000, 0, 128, 28, 128},
        // Off: radius 100 decides. 80 and 70 reach 106: run, scaled by 127 / 80.
        {"off: beyond radius 100 runs", 0x73, 0, 0, 208, 198, 255, 239},
        {"off: inside radius 100 stays", 0x73, 0, 0, 190, 180, 190, 180},
        {"a digital pad is never rescaled", 0x41, 1, 0, 208, 128, 208, 128},
    };
    for (const Case &c : cases) {
        g_vq_move.always_run = c.always_run;
        uint8_t *p = g_PadPackets[0];
        p[0] = 0, p[1] = c.kind;
        // The packet holds buttons active low, so the held mask is inverted and split into its low
        // and high byte.
        p[2] = uint8_t(~c.held), p[3] = uint8_t(~c.held >> 8);
        p[6] = c.lx, p[7] = c.ly;
        // The hook gets no payload: it reads and rewrites the global packet in place, which is why
        // the stick bytes are checked in g_PadPackets itself.
        vq_hook_dispatch(VQ_HOOK_PAD_READ, nullptr);
        EXPECT_EQ(p[6], c.lx_after) << c.name;
        EXPECT_EQ(p[7], c.ly_after) << c.name;
    }
}

TEST_F(Movement, TheDpadRunsUnlessTheRunButtonIsHeld)
{
    // The hook receives this struct through an untyped pointer, so the order and types of its
    // members are part of the contract. The mask is passed by address because the hook replaces
    // it.
    struct {
        uint32_t pressed, zero;
        uint32_t *mask;
    } payload;
    uint32_t mask = 0x2000;
    payload = {0x0010, 0, &mask};
    vq_hook_dispatch(VQ_HOOK_PAD_MAP, &payload);
    // The run mask 0x2000 is swapped for 0xF0, the four direction bits. The pressed 0x0010 is one
    // of them, so the game sees its run test succeed.
    EXPECT_EQ(mask, 0xF0u) << "a direction counts as running";
    mask = 0x2000;
    payload.pressed = 0x2010;
    vq_hook_dispatch(VQ_HOOK_PAD_MAP, &payload);
    // With 0x2000 among the pressed bits the mask becomes 0, which no button can match, so the
    // direction alone no longer makes the player run.
    EXPECT_EQ(mask, 0u) << "holding the run button walks";
    g_vq_move.always_run = 0;
    mask = 0x2000;
    vq_hook_dispatch(VQ_HOOK_PAD_MAP, &payload);
    // The pressed bits still include both the direction and the run button, but with always_run
    // off the mask is left to the game.
    EXPECT_EQ(mask, 0x2000u);
}

TEST_F(Movement, SpeedsReplaceOnlyTheUnchangedValue)
{
    g_vq_move.run_speed = 3;    // 1.75x
    g_vq_move.walk_speed = 7;   // 3x
    g_vq_move.combat_speed = 8; // out of range: Normal
    struct Case {
        const char *name;
        bool own_player;
        int32_t speed;
        uint32_t run, battle;
        int32_t after;
    };
    // Speeds are 16.16 fixed point, so 0x10000 is 1. The factor 1.75 gives 0x1C000 and 3 gives
    // 0x30000. A value that is off by even one, 0x10001, counts as set by the game and passes
    // through.
    const Case cases[] = {
        {"run", true, 0x10000, 1, 0, 0x1C000},
        {"walk", true, 0x10000, 0, 0, 0x30000},
        {"already changed by the game", true, 0x10001, 1, 0, 0x10001},
        {"another actor", false, 0x10000, 1, 0, 0x10000},
        {"battle flag outside a battle", true, 0x10000, 1, 1, 0x10000},
    };
    // An actor that is not the player: the hook must tell them apart by the pointer it is given.
    FieldActor other{};
    for (const Case &c : cases) {
        // A fresh copy for each case, because the hook writes its result through the pointer.
        int32_t speed = c.speed;
        struct {
            FieldActor *actor;
            int32_t *speed;
            uint32_t run, battle;
        } payload = {c.own_player ? g_PlayerEntity : &other, &speed, c.run, c.battle};
        vq_hook_dispatch(VQ_HOOK_PLAYER_MOVE, &payload);
        EXPECT_EQ(speed, c.after) << c.name;
    }
}

TEST_F(Movement, BattleSpeedsActOnlyInTheirPhaseOfTheFight)
{
    const int32_t mode = g_BattleModeState;
    g_vq_move.combat_speed = 4; // 2x
    g_vq_move.entry_speed = 1;  // 1.5x
    FieldActor *ezu = g_PlayerEntity;
    in_battle(true);
    struct {
        FieldActor *actor;
        int32_t *speed;
        uint32_t run, battle;
    } move;
    // The same call is made in both modes: mode 0 doubles 0x10000 to 0x20000, and mode 1 leaves it
    // alone.
    for (const auto &[phase, after] : {std::pair{0, 0x20000}, std::pair{1, 0x10000}}) {
        g_BattleModeState = phase;
        int32_t speed = 0x10000;
        move = {ezu, &speed, 0, 1};
        vq_hook_dispatch(VQ_HOOK_PLAYER_MOVE, &move);
        EXPECT_EQ(speed, after) << "combat speed in battle mode " << phase;
    }

    // The opening walk: the walking player heading for her spot (moving
    // straight ahead along -z is heading 0).
    struct Case {
        const char *name;
        int32_t mode;
        uint8_t action;
        int16_t heading;
        int32_t moving; // velocity along -z
        bool factor;    // the animation's step factor, else the walk's length
        int32_t value, after;
    };
    // Factor 1.5 turns 0x10000 into 0x18000 and 1000 into 1500; -3 gives -4.5, cut to -4, and the
    // largest int stays at its limit instead of wrapping. A full turn is 4096 units, so 4050 is 46
    // the other way and still within the limit, while 47 is not. A step factor is scaled only from
    // exactly 0x10000; a length has no such condition.
    const Case cases[] = {
        {"step factor", 7, 5, 0, 100, true, 0x10000, 0x18000},
        {"step factor standing still", 7, 5, 0, 0, true, 0x10000, 0x10000},
        {"step factor changed by the game", 7, 5, 0, 100, true, 0x12000, 0x12000},
        {"walk length", 7, 5, 0, 100, false, 1000, 1500},
        {"negative length rounds toward zero", 7, 5, 0, 100, false, -3, -4},
        {"saturates", 7, 5, 0, 100, false, 0x7FFFFFFF, 0x7FFFFFFF},
        {"46 units off the heading", 7, 5, 46, 100, false, 1000, 1500},
        {"47 units off", 7, 5, 47, 100, false, 1000, 1000},
        {"46 units the other way", 7, 5, 4050, 100, false, 1000, 1500},
        {"not walking", 7, 4, 0, 100, false, 1000, 1000},
        {"after the opening walk", 0, 5, 0, 100, false, 1000, 1000},
    };
    // The hook gets the actor and two pointers, of which just one is set in each call here: a walk
    // length or a step factor. The null one tells it which kind of value it has.
    struct {
        FieldActor *actor;
        int32_t *value, *factor;
    } step;
    for (const Case &c : cases) {
        g_BattleModeState = c.mode;
        ezu->action = c.action;
        ezu->rotation.vy = c.heading;
        ezu->velocity.vx = 0;
        // With vx at 0 the sign of vz alone gives the direction, so a positive `moving` goes along
        // -z. Zero means standing still, where the step factor must stay unchanged.
        ezu->velocity.vz = -c.moving;
        int32_t v = c.value;
        step = {ezu, c.factor ? nullptr : &v, c.factor ? &v : nullptr};
        vq_hook_dispatch(VQ_HOOK_ACTOR_STEP, &step);
        EXPECT_EQ(v, c.after) << c.name;
    }
    g_vq_move.entry_speed = 0;
    // The last case left the actor walking straight at its spot, and the mode is put back to the
    // opening walk. All other conditions for the factor hold, so only the setting 0 keeps 1000
    // unchanged.
    g_BattleModeState = 7;
    int32_t v = 1000;
    step = {ezu, &v, nullptr};
    vq_hook_dispatch(VQ_HOOK_ACTOR_STEP, &step);
    EXPECT_EQ(v, 1000) << "Normal";
    g_BattleModeState = mode;
    in_battle(false);
}

TEST_F(Movement, HoldingTheActionButtonRepeatsEveryEightFrames)
{
    g_vq_move.repeat_interact = 1;
    struct Case {
        const char *name;
        uint32_t lock;
        int presses; // in 17 frames
    };
    for (const Case &c : {Case{"free field", 0, 2}, Case{"move lock", 1, 0}}) {
        g_FieldMoveLock = c.lock;
        int presses = 0;
        // Frame 0 is the real press and is not counted. Repeats are due at frames 8 and 16, so 17
        // frames give two of them.
        for (int f = 0; f < 17; f++) {
            g_FieldPadBits = 0x100;
            // Cleared again on each later frame, so a bit found after the dispatch was put there
            // by the hook and is not left over from the frame before.
            g_FieldPadPressed = f == 0 ? 0x100 : 0; // the real press first
            vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
            presses += f > 0 && (g_FieldPadPressed & 0x100) != 0;
        }
        EXPECT_EQ(presses, c.presses) << c.name;
    }
}

/* ---- the item menu ---- */

class ItemMenu : public FieldGame
{
  protected:
    void SetUp() override
    {
        FieldGame::SetUp();
        flags_ = g_MenuItemContextFlag;
        // The node is built by hand and not taken from the game's pool. Its draw function is the
        // one that marks it as the item list.
        list_.kind = MENU_WIDGET_LIST;
        list_.draw = Menu_DrawItemList;
        list_.list.columns = 1;
    }
    void TearDown() override
    {
        // The frame is sent with the menu state cleared, the same way out as the "menu closed"
        // case, so a row still hidden is given back now. The flags are restored only afterwards;
        // the other way round, the hook could change them again.
        g_GameStateBlock = 0;
        vq_hook_dispatch(VQ_HOOK_FRAME, nullptr);
        g_MenuItemContextFlag = flags_;
        FieldGame::TearDown();
    }
    MenuWidgetNode list_{};

  private:
    uint32_t flags_ = 0;
};

TEST_F(ItemMenu, TheHiddenRowComesBackOnlyWhileTheFlagsAreUnchanged)
{
    struct Case {
        const char *name;
        bool game_changes;
        int hook; // the way out
        uint32_t after;
    };
    const Case cases[] = {
        {"scene start", false, VQ_HOOK_SCENE_START, 0x1FF},
        {"new game", false, VQ_HOOK_NEW_GAME, 0x1FF},
        {"menu closed", false, VQ_HOOK_FRAME, 0x1FF},
        {"the game rewrote the flags", true, VQ_HOOK_SCENE_START, 0x00F},
    };
    // The rows with bit 0x40 already clear (mods' own rows included).
    g_MenuItemContextFlag = 0x1BF;
    g_GameStateBlock = STATE_FIELD_MENU;
    Draw_SetPrimCallback(&list_, 8);
    const int rows = list_.list.total_rows;
    for (const Case &c : cases) {
        g_MenuItemContextFlag = 0x1FF;
        g_GameStateBlock = STATE_FIELD_MENU;
        Draw_SetPrimCallback(&list_, 8);
        EXPECT_EQ(g_MenuItemContextFlag, 0x1BFu) << c.name;
        EXPECT_EQ(list_.list.total_rows, rows - 1) << c.name << ": one row less";
        // Plays the game writing its own flags while the row is hidden. They are no longer the
        // value left by the hiding, so 0x00F must survive and must not be replaced by the
        // remembered 0x1FF.
        if (c.game_changes) g_MenuItemContextFlag = 0x00F;
        // A frame by itself is no way out, since frames also pass while the menu is open. The row
        // comes back only once the menu state is gone.
        if (c.hook == VQ_HOOK_FRAME) g_GameStateBlock = 0;
        int choice = 1;
        vq_hook_dispatch(c.hook, c.hook == VQ_HOOK_NEW_GAME ? &choice : nullptr);
        EXPECT_EQ(g_MenuItemContextFlag, c.after) << c.name;
        if (c.hook == VQ_HOOK_NEW_GAME) new_game();
    }
    // In battle the row stays.
    g_MenuItemContextFlag = 0x1FF;
    in_battle(true);
    Draw_SetPrimCallback(&list_, 8);
    EXPECT_EQ(g_MenuItemContextFlag, 0x1FFu);
    in_battle(false);
}

TEST_F(ItemMenu, TheItemsRowExplainsSquareWhileTipsAreOn)
{
    void *focus = g_MenuWidgetCurrentNode;
    g_MenuWidgetCurrentNode = &list_;
    // Row 0 of the focused list is the Items row, the one whose help line is replaced.
    list_.list.cursor_column = 0, list_.list.cursor_row = 0;
    struct Case {
        const char *name;
        int tips, on;
        const char *line; // NULL: the game's line stays
    };
    const Case cases[] = {
        {"Auto on", 1, 1, "Items   Square: Sort   Auto sort on"},
        {"Auto off", 1, 0, "Items   Square in the bag: Sort"},
        {"tips off", 0, 1, nullptr},
    };
    for (const Case &c : cases) {
        g_vq_inventory_tips = c.tips;
        vq_sort_record()->on = uint32_t(c.on);
        static const uint8_t game_line[] = {16, 0xFF};
        const uint8_t *line = game_line;
        vq_hook_dispatch(VQ_HOOK_HELP_TEXT, &line);
        if (c.line == nullptr) {
            // Compares pointers, not text: with tips off the hook must not touch the line at all.
            EXPECT_EQ(line, game_line) << c.name;
            continue;
        }
        uint8_t want[64];
        vq_tr_ascii(want, sizeof want, c.line);
        // The extra byte takes in the end mark, so a line that merely starts with the expected
        // text does not pass.
        EXPECT_EQ(memcmp(line, want, strlen(c.line) + 1), 0) << c.name;
    }
    // The fixture does not save the tips switch, the sort record or the focus, so they are put
    // back here. The focus matters most, because list_ goes away with the fixture.
    g_vq_inventory_tips = 1;
    vq_sort_record()->on = 0;
    g_MenuWidgetCurrentNode = focus;
}

} // namespace
