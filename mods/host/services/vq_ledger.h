// The content ledger: the host's record of every equipment record that mods
// granted or adopted, kept in the companion section "vq_host/content". These
// are the byte-level rules (layout, fingerprints, well-formedness), free of
// any game state, so that outside data can be checked on its own.
#pragma once

#include <stdint.h>

enum {
    VQ_LEDGER_BYTES = 2048,
    VQ_LEDGER_NEXT_SERIAL = 4, // u32
    VQ_LEDGER_STAMP = 8,       // u32 identity stamp of the 128 records
    VQ_LEDGER_DICT_COUNT = 12,
    VQ_LEDGER_ITEM_COUNT = 13,
    VQ_LEDGER_EFFECT_COUNT = 14,
    VQ_LEDGER_DICT = 16,
    VQ_LEDGER_ITEMS = 640,
    VQ_LEDGER_EFFECTS = 1152,
    VQ_LEDGER_TAIL = 1664, // 384 zero bytes

    VQ_LEDGER_DICT_MAX = 12,
    VQ_LEDGER_DICT_BYTES = 52, // key[48], u16 ordinal, u8 kind, u8 zero
    VQ_LEDGER_KEY_BYTES = 48,
    VQ_LEDGER_ITEM_MAX = 32,
    VQ_LEDGER_ITEM_BYTES = 16,
    VQ_LEDGER_EFFECT_MAX = 16,
    VQ_LEDGER_EFFECT_BYTES = 32,

    // Item entry fields.
    VQ_ITEM_SERIAL = 0,  // u32
    VQ_ITEM_DICT = 4,    // dictionary index of a kind-1 entry
    VQ_ITEM_RECORD = 5,  // equipment record 0..127
    VQ_ITEM_STATE = 6,   // 1 held, 2 definition gone, 3 changed, 4 emptied
    VQ_ITEM_ADOPTED = 7, // 1 adopted, 0 granted
    VQ_ITEM_PRINT = 8,   // u32 fingerprint of the record

    // Effect entry fields.
    VQ_EFFECT_SERIAL = 0, // u32 serial of the item carrying it
    VQ_EFFECT_DICT = 4,   // dictionary index of a kind-2 entry
    VQ_EFFECT_POSITION = 5,
    VQ_EFFECT_VALUE = 6, // slot byte written: id | group << 5
    VQ_EFFECT_REMOVABLE = 7,

    VQ_DICT_ORDINAL = 48, // u16
    VQ_DICT_KIND = 50,    // 1 item definition, 2 effect definition
};

enum { VQ_ITEM_HELD = 1, VQ_ITEM_GONE = 2, VQ_ITEM_CHANGED = 3, VQ_ITEM_EMPTIED = 4 };

uint32_t vq_ledger_u32(const uint8_t *p);
void vq_ledger_put_u32(uint8_t *p, uint32_t v);

/// FNV-1a over an equipment record's identity bytes 2, 3, 4, 6, 1, 7, 8, 9.
uint32_t vq_record_fingerprint(const uint8_t *record);
/// The identity stamp over 128 consecutive 32-byte equipment records.
uint32_t vq_records_stamp(const uint8_t *records);
/// 1 when the 2048 bytes are a well-formed ledger (all zero included).
int vq_ledger_well_formed(const uint8_t *ledger);
/// 1 for the empty (all-zero) ledger's mark: its first byte is 0.
int vq_ledger_empty(const uint8_t *ledger);

uint8_t *vq_ledger_dict(uint8_t *ledger, int i);
uint8_t *vq_ledger_item(uint8_t *ledger, int i);
uint8_t *vq_ledger_effect(uint8_t *ledger, int i);
/// The item entry with the serial, or -1.
int vq_ledger_find_serial(const uint8_t *ledger, uint32_t serial);
/// The item entry naming equipment record n, or -1.
int vq_ledger_find_record(const uint8_t *ledger, int n);
/// The dictionary entry of kind with ordinal and key, or -1.
int vq_ledger_find_key(const uint8_t *ledger, int kind, uint32_t ordinal, const char *key);
/// Appends a dictionary entry (the caller checked there is room); its index.
int vq_ledger_add_key(uint8_t *ledger, int kind, uint32_t ordinal, const char *key);
/// Gives an empty ledger its magic and next serial 1.
void vq_ledger_start(uint8_t *ledger);
/// Removes entry i of a table of count entries of size bytes at base (later
/// entries move down, the last is cleared).
void vq_ledger_remove_entry(uint8_t *base, int i, int count, int size);
