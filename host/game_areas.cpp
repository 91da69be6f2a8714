// The runtime's table of the game areas, filled from the areas' own headers
// in the order of the one list, so a missing entry point fails the build.
#include "host/game_areas.h"

#include "game/effects/action_fx.h"
#include "game/effects/field_fx.h"
#include "game/effects/script_sprites.h"
#include "game/effects/stock_fx.h"
#include "game/gameplay/battle/battle.h"
#include "game/gameplay/battle/battle_hud.h"
#include "game/gameplay/battle/battle_target.h"
#include "game/gameplay/battle/combat_fields.h"
#include "game/gameplay/battle/combat_record.h"
#include "game/gameplay/game_time.h"
#include "game/gameplay/game_timers.h"
#include "game/gameplay/inventory/inventory.h"
#include "game/gameplay/inventory/item_list.h"
#include "game/gameplay/saves/memcard.h"
#include "game/gameplay/menus/menu_frame.h"
#include "game/gameplay/menus/menu_open.h"
#include "game/gameplay/menus/menu_review.h"
#include "game/gameplay/menus/menu_widget.h"
#include "game/gameplay/palette_fade.h"
#include "game/gameplay/saves/save.h"
#include "game/render/anim_clip.h"
#include "game/render/bone_transform.h"
#include "game/render/dialogue.h"
#include "game/render/draw2d.h"
#include "game/render/entity_draw.h"
#include "game/render/field_background.h"
#include "game/render/field_frame.h"
#include "game/render/render_object.h"
#include "game/render/view_state.h"
#include "game/render/widescreen.h"
#include "game/rooms/room_registry.h"
#include "game/runtime/game_areas.h"
#include "game/title/movie_player.h"

// Expands the one list file twice over in meaning: a call entry becomes the bare function name and
// a data entry the address of its object, so each entry yields one initializer. They are
// positional, so the list must keep the member order of GameAreas, and two neighbours of the same
// type would swap without a compile error.
int Host_BindGameAreas(void)
{
    // Static storage keeps the table alive after this function returns, so the address handed over
    // stays valid for as long as the program runs.
    static const GameAreas areas = {
#define GAME_AREA_CALL(result, name, parameters) name,
#define GAME_AREA_DATA(type, name) &name,
#include "game/runtime/game_areas.def"
#undef GAME_AREA_CALL
#undef GAME_AREA_DATA
    };
    // The binder's result goes back to the caller unchanged.
    return GameAreas_Bind(&areas);
}
