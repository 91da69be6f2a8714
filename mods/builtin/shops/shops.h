// The shops mod's shared parts: the Junk bridges, the game-text helpers, the
// Requisition goods, Mod Permits, Diraz's menu rewrite, the junk refund and
// the Workshop screen. Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum {
    VQ_SHOP_EFFECT = 0xF000, /* goods code of effect row k: 0xF000 + k */
    VQ_ITEM_PERMIT = 55,
    VQ_TEXT_BYTES = 768,
};

/* ---- shops_mod.cpp: Junk bridges (the service is looked up on every call) ---- */
int vq_shopw_enabled(void);
uint32_t vq_shopw_junk(void);
int vq_shopw_spend_junk(uint32_t price);
void vq_shopw_give_junk(uint32_t amount);
uint32_t vq_shopw_price(uint32_t value);
int vq_shopw_diraz_waiting(void);
int vq_shopw_handin_blocked(void);

/* ---- shops_text.cpp: game text ---- */
/// The game letter of an ASCII character (15, the blank, when the font has none).
uint8_t vq_letter(char c);
/// Appends the readable form of game text (at most `max_bytes` bytes, 0xFF
/// ends it) to out: letters as ASCII, 0xF7 as " / ", anything else "{%02X}".
void vq_ascii_of(const uint8_t *text, size_t max_bytes, char *out, size_t size);

/// A game text under construction: bytes past 766 are dropped but still
/// measured, and the terminator always fits.
typedef struct VqTextBuilder {
    uint8_t bytes[VQ_TEXT_BYTES];
    int written; /* bytes offered, stored or not */
    int column, widest, lines;
} VqTextBuilder;
void vq_t_begin(VqTextBuilder *b);
void vq_t_byte(VqTextBuilder *b, uint8_t byte);
void vq_t_ascii(VqTextBuilder *b, const char *text);
void vq_t_num(VqTextBuilder *b, uint32_t n);
/// Ends the text with 0xFF; 1 when nothing was cut, 0 when it overflowed.
int vq_t_end(VqTextBuilder *b);
/// 1 when the ASCII word occurs in the first length bytes of game text.
int vq_contains(const uint8_t *text, size_t length, const char *word);

/* ---- shops_goods.cpp: Requisition ---- */
int vq_requisition_register(const char *mod_id);
int vq_shop_count(void);
uint32_t vq_shop_item(int n);
const char *vq_shop_name(uint32_t code);
uint32_t vq_shop_price(uint32_t code);
const char *vq_shop_blocked(uint32_t code);
int vq_shop_buy(uint32_t code, char *buffer, size_t size);
int vq_shop_spare_club(char *buffer, size_t size);
int vq_shop_details(uint32_t code, char *buffer, size_t size);
int vq_shop_rescue_needed(void);
int vq_has_tool_kit(void);
int vq_bag_find(int value);
void vq_shop_at_counter(int value);
int vq_get_tools_bought(void);
int vq_set_tools_bought(int value);
/// The record's bytes (little-endian u32, Tools bought in the low 16 bits).
uint8_t *vq_shop_record(void);
/// Takes the Tools bought from a whole legacy "VQSH" block: 0, or 1
/// refused with data untouched.
int vq_shop_upgrade(void *data, const uint8_t *old, uint32_t length, uint32_t version);

/* ---- shops_requisition_page.cpp ---- */
int vq_requisition_menu_register(const char *mod_id);

/* ---- shops_permits.cpp: Mod Permit slots ---- */
uint8_t *vq_permit_record(int bag_index);
int vq_permit_gear(int out[50]);
uint32_t vq_permit_count(void);
int vq_permit_slot_max(const uint8_t *record);
const char *vq_permit_blocked(int bag_index);
int vq_permit_add_slot(int bag_index, char *buffer, size_t size);

/* ---- shops_refund.cpp ---- */
int vq_diraz_refund_register(const char *mod_id);
uint32_t vq_bad_roll_count(void);
extern int g_vq_refund_on;

/* ---- shops_diraz.cpp: Diraz's menu rewrite ---- */
int vq_diraz_menu_register(const char *mod_id);

/* ---- shops_wexler.cpp ---- */
enum { VQ_WEXLER_SCRIPT_BYTES = 536 };
/// Wexler's field script from its byte 340 on, as the room data holds it
/// (compiled in from wexler_talk.bin).
extern const uint8_t g_vq_wexler_script[VQ_WEXLER_SCRIPT_BYTES];
int vq_field_diraz_register(const char *mod_id);
/// Per frame: offers the phone condition once, opens the storage screen
/// that an answer of the supplies menu asked for.
void vq_field_diraz_tick(void);
const uint8_t *vq_field_diraz_text(void);
int vq_wexler_supplies(void);

/* ---- shops_workshop.cpp ---- */
int vq_workshop_screen_register(const char *mod_id);
int vq_workshop_screen_open(void);
int vq_workshop_screen_busy(void);
