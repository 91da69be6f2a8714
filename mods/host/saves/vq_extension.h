// Companion files: up to 16 named sections of mod data kept beside a card
// save in the hidden folder ".vq-ext" of its card folder ("VQEX" files), the
// save's link record naming the companion generation, and the save and load
// road through the game's card code. Game thread only, no locks.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#define VQ_EXT_SECTION_MAX 16

/// A section a mod or the host owns (static; the host never copies it).
typedef struct VqExtensionSection {
    const char *name; /* "<owner>/...", 1..47 of a-z 0-9 _-/. */
    uint16_t version; /* non-zero */
    uint16_t flags;   /* this build writes 1 and reads only 1 */
    uint16_t size;    /* 1..2048 */
    void *data;
    int (*upgrade)(void *data, const uint8_t *stored, uint32_t size, uint32_t version);
    int (*check)(void *data);
    int (*validate)(void *data, const uint8_t *card); /* against the card being loaded */
} VqExtensionSection;

/// Registers the link record and the host stack-count record (host start).
void vq_extension_install(void);
/// 0, or -1 with one log line.
int vq_extension_register(const VqExtensionSection *section);
/// 0 (the section takes part from now on), 3 owner not running, 7 not
/// registered, 9 would not fit, 13 not possible now, or the registry's code.
int vq_extension_enable(const VqExtensionSection *section);
/// 1 when the section can be used now, else 0.
int vq_extension_available(const VqExtensionSection *section);
/// 0 when a section owned by the mod is held, else 1 (1 for NULL).
int vq_extension_owner_available(const char *mod_id);

/* Host steps of the new-game, save-write, save-read and frame hooks. */
void vq_extension_new_game(void);
/// Writes a new companion generation beside the save: 0 (also when there is
/// nothing to write), or -1.
int vq_extension_stage(void);
/// Deletes a staged companion that will not be committed.
void vq_extension_cancel(int code);
void vq_extension_apply_load(void);
/// Gives back stacked copies kept in the committed companion.
void vq_extension_refill_stacks(uint16_t *const lists[3], const int capacities[3]);

/* Calls of the game's card code. */
/// Records the card file the next save goes to: 0, or -1 for a path too long
/// or with invalid file names.
int vq_mod_save_path(const char *card_path);
/// Admits a loaded card before it is applied: 0, or -1 refusing the load.
int vq_mod_load_admit(const char *card_path, const uint8_t *card);
/// Admission with the companion image in memory (companion NULL or length 0:
/// none), as a checkpoint carries it.
int vq_extension_admit(const char *card_path, const uint8_t *card, const uint8_t *companion,
                       uint32_t length);
/// Syncs the temporary card file and renames it over the card: 1, or 0.
int vq_mod_save_publish(const char *temp_path, const char *card_path);
/// The card file is in place: commits the staged companion, announces it.
void vq_mod_save_committed(const char *card_path);
/// The save was abandoned: the staged companion is deleted.
void vq_mod_save_cancelled(void);

/// Links from to to (never replacing an existing to) and unlinks from: 1, or 0.
int vq_file_publish_new(const char *from, const char *to);

/* Images for the room snapshot and checkpoints. */
/// Encodes the current sections with one section's data substituted (data
/// NULL: that section must be absent) as generation 1 of "vq-crash": 0 or -1.
/// link20 receives the link record data (zero for an empty image).
int vq_extension_snapshot(uint8_t *buffer, size_t capacity, uint32_t *length, uint8_t *link20,
                          const char *section_name, const void *section_data,
                          uint32_t section_size);
/// The staged companion image and its length, or NULL when none is staged.
const uint8_t *vq_extension_staged_image(uint32_t *length);
/// Clears the admission state (admitted flag, pending length).
void vq_extension_clear_admission(void);
