// The Workshop screen's state, shared by its screen logic and its painting.
// Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/previews/vq_stage.h"
#include "mods/builtin/vq_services.h"

enum {
    WS_SERVICES = 0,
    WS_REQUISITION = 1,
    WS_REBUILD = 2,
    WS_WARDROBE = 3,
    WS_PERMITS = 4,
    WS_MODES = 5,
};

typedef struct VqWorkshop {
    int open, mode;
    VqScreen screen;
    MenuWidgetNode *info, *frame;
    int services[4], service_count;
    int cursor[WS_MODES];
    int gear[50], gear_count;
    int pending_row;
    char status[64];
    VqStage stage;
    int previewed, preview_shown, paused;
    uint32_t frames, drawn_at;
} VqWorkshop;

extern VqWorkshop g_vq_workshop;

/// A goods row: code, an effect's name (NULL: the game's item text), price,
/// owned ("Already unlocked") and the refusal (NULL when buyable).
typedef struct VqWsGoods {
    uint32_t code;
    const char *name;
    uint32_t price;
    uint32_t owned;
    const char *refusal;
} VqWsGoods;

typedef struct VqWsRebuild {
    uint32_t item, price, bought_slots;
    const char *refusal;
} VqWsRebuild;

const VqWardrobeApi *vq_ws_wardrobe(void);
int vq_ws_services(int list[4]);
const char *vq_ws_service_name(int id);
const char *vq_ws_service_help(int id);
int vq_ws_goods(int row, VqWsGoods *record);
int vq_ws_rebuild_count(void);
int vq_ws_rebuild(int row, VqWsRebuild *record, uint8_t preview[32]);
const char *vq_ws_item_name(uint32_t id);
/// The list's cursor cell, 0 without a list.
int vq_ws_cursor(void);

/* ---- shops_workshop_rows.cpp ---- */
void vq_print(const char *text);
void vq_row(MenuWidgetNode *list, int index);
void vq_info_row(MenuWidgetNode *list, int index);
void vq_frame_row(MenuWidgetNode *list, int index);
int vq_help(void *payload, void *user);
