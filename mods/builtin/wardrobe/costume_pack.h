// Costume packs in the mod data folder's "packs": scanned once at start,
// their characters added as skin costumes, their files read for skins and
// previews, their status shown on the panel. Game thread only.
#pragma once

#include <stdint.h>

#include "mods/builtin/wardrobe/wardrobe.h"

#define VQ_PACK_MAX 16
#define VQ_PACK_CHARACTER_MAX 64
#define VQ_PACK_PATH_SIZE 1100

/// One accepted character of a pack; its costume points into the record.
typedef struct VqPackCharacter {
    char folder[48];
    char key[64];      /* pack id "/" folder */
    char skin_key[65]; /* "@" key */
    char name[48];
    char group[48];
    VqCostume costume;
} VqPackCharacter;

/// One pack found in the folder, loaded or refused.
typedef struct VqCostumePack {
    char id[32];   /* empty when pack.json gave none */
    char name[48]; /* the entry name, or pack.json "name" */
    char version[16];
    char path[VQ_PACK_PATH_SIZE];
    int is_zip;
    int characters;  /* accepted */
    int refused;     /* refused characters */
    char reason[96]; /* empty for a loaded pack */
    VqPackCharacter character[VQ_PACK_CHARACTER_MAX];
} VqCostumePack;

/// Rebuilds the pack list from the "packs" folder.
void vq_packs_scan(void);
/// Adds every accepted character of every loaded pack through vq_costume_add.
void vq_packs_register(void);
/// The same through add (the "costumes" service's slot).
void vq_packs_register_with(int (*add)(const VqCostume *c));
/// Reads file of the pack character whose skin key is key ("@pack/folder"):
/// non-zero with *data (malloc, freed by the caller) and *size, else 0.
int vq_pack_read(const char *key, const char *file, void **data, uint32_t *size, uint32_t limit);
/// 1 when the character with skin key key has file in its pack.
int vq_pack_has(const char *key, const char *file);
/// Reads the pack's file name (1 to limit bytes) into a new heap block: 1
/// with data and size, else 0 with NULL and 0. Folder packs read regular
/// files only; zip entries must inflate to exactly their stated size.
int vq_pack_file(const VqCostumePack *pack, const char *name, void **data, uint32_t *size,
                 uint32_t limit);
/// 1 when the pack holds the file name.
int vq_pack_exists(const VqCostumePack *pack, const char *name);
/// The page "Collection/Wardrobe/Packs".
void vq_packs_page_register(void);

/// Packs held, the i-th (NULL past the list), and packs skipped past 16.
int vq_pack_count(void);
const VqCostumePack *vq_pack_at(int i);
int vq_packs_skipped(void);
/// The packs folder path ("" before a scan formed one).
const char *vq_packs_folder(void);
/// Frees the pack list (tests; the run keeps it).
void vq_packs_forget(void);
