// Quick-save checkpoints ("VQCP"): one file holding a card save image of the
// running game and its companion image, so a quick load restores the mods'
// data with the game. Older quick saves were bare 8192-byte card images.
// Game thread only, no locks.
#pragma once

#include <stddef.h>
#include <stdint.h>

/// Builds a card image of the current game in the card buffer; stages its
/// companion as a card save would. 0, or -1 when the game cannot be saved.
int vq_checkpoint_build_card(void);
/// Packs the card image and the staged companion: 0, or -1.
int vq_checkpoint_pack(uint8_t *out, size_t capacity, size_t *length, const uint8_t *card);
/// Writes the checkpoint file (replacing an older one by a rename): 0, or -1.
/// Refused when something that cannot be read is at path.
int vq_checkpoint_write(const char *path, const uint8_t *card);
/// Reads and admits a checkpoint; its card image goes to dst: 0, or -1.
int vq_checkpoint_read(const char *path, const char *card_name, uint8_t *dst);
int vq_checkpoint_unpack(const uint8_t *buffer, size_t length, const char *card_name, uint8_t *dst);
/// Reads a bare 8192-byte quick save: 0, or -1.
int vq_checkpoint_read_legacy(const char *path, uint8_t *dst);
/// 1 when path opens for reading, 2 when only legacy_path does, 0 when
/// neither file is there, 3 when the first file that is there cannot be read
/// (no permission, a folder or FIFO, ...): a slot that is not empty, never
/// to be written over.
int vq_checkpoint_slot_state(const char *path, const char *legacy_path);
/// As vq_checkpoint_slot_state; for state 3 *file is the path that cannot be
/// read and *why the reason in words.
int vq_checkpoint_slot_check(const char *path, const char *legacy_path, const char **file,
                             const char **why);
/// 1 when the card image passes the game's own load checks, else 0.
int vq_checkpoint_native_valid(const uint8_t *card);
/// Applies the card buffer to the running game: 0, or -1 with a toast.
int vq_checkpoint_commit_portable(void);
