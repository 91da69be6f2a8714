// "vq_test": a mod for end-to-end runs only (never installed). Its init
// registers one content definition and one item-menu row; at scene start it
// logs the room, the byte sizes of room 431's disc parts and the status of
// granting its content; every frame it shows a red 16 x 16 picture and a
// preview stage of room 431's model in slot 1. It adds the creature
// "test/blob" to the bestiary for the enemies of room 431 (actor type 1).
#include <string.h>

#include "mods/builtin/collection/collection.h"
#include "mods/host/previews/vq_disc_model.h"
#include "mods/host/gameapi/vq_game_api.h"
#include "mods/host/lifecycle/vq_hook.h"
#include "mods/host/services/vq_inventory_api.h"
#include "mods/host/lifecycle/vq_mod.h"
#include "mods/host/registry/vq_records.h"
#include "mods/host/registry/vq_registry.h"
#include "mods/host/services/vq_service.h"
#include "mods/host/previews/vq_stage.h"

static const char kId[] = "vq_test";
static const char kContent[] = "vq_test/blade";

static uint8_t s_red[16 * 16 * 4];
static const VqCreature kBlob = {"test/blob", "Blob", "Test",  0,       0, 30, 1,
                                 1,           2,      nullptr, nullptr, 2, 3};
static VqStage s_stage;

static int OnSceneStart(void *, void *)
{
    vq_mod_log(kId, "room %d", vq_room_number());
    VqDiscParts parts{};
    vq_disc_room(431, &parts);
    vq_mod_log(kId, "disc room 431 parts %u %u %u", parts.size_a, parts.size_b, parts.size_c);
    vq_disc_room_free(&parts);
    const VqInventoryActions *actions =
        static_cast<const VqInventoryActions *>(vq_service_get("inventory_actions", 1));
    uint32_t serial = 0;
    vq_mod_log(kId, "grant %d", actions ? actions->grant(kContent, &serial) : -1);
    return 0;
}

static int OnFrame(void *, void *)
{
    const VqPicture red = {16, 16, s_red};
    vq_present_show(0, 8, 8, &red, 0, 0);
    const VqModelRequest room = {VQ_MODEL_ROOM, 1, 431, nullptr, nullptr, nullptr};
    vq_stage_show(&s_stage, &room, 0);
    vq_stage_draw(&s_stage);
    return 0;
}

static const VqMainMenuEntry kRow = {"Test", 0, nullptr, nullptr, nullptr};

static int TestInit(const char *)
{
    for (size_t i = 0; i < sizeof s_red; i += 4) {
        s_red[i] = 0xFF;
        s_red[i + 3] = 0xFF;
    }
    vq_stage_init(&s_stage, 1, 0x102030);
    vq_stage_place(&s_stage, 200, 16, 96, 96);

    // The starting weapon's base item (68, kind 1) without mod slots.
    VqContentDef d = {};
    d.version = 1;
    d.size = sizeof d;
    strncpy(d.key, kContent, sizeof d.key - 1);
    strncpy(d.name, "Test blade", sizeof d.name - 1);
    d.ordinal = 1;
    d.kind = 1;
    d.item_code = 68;
    if (vq_reg_declare_batch("base", 1, nullptr, 0) != 0 || vq_content_register("base", &d) != 1)
        return 1;
    const VqBestiaryApi *bestiary =
        static_cast<const VqBestiaryApi *>(vq_service_get("bestiary", 1));
    const int blob = bestiary ? bestiary->add(&kBlob) : -1;
    if (blob < 0 || bestiary->map(431, 1, blob) != 1) return 1;
    vq_main_menu_add(&kRow, 10);
    vq_hook_add(VQ_HOOK_SCENE_START, OnSceneStart, nullptr, 0, kId);
    vq_hook_add(VQ_HOOK_FRAME, OnFrame, nullptr, 0, kId);
    return 0;
}

extern const VqModDescriptor vq_mod_vq_test = {kId, "Test", "1", nullptr, TestInit, nullptr};
