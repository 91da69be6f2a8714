// Companion state shared by vq_extension.cpp and vq_save_road.cpp. Not for mods.
#pragma once

#include <vq/mod_save_format.h>

#include "mods/host/saves/vq_extension.h"

#define VQ_EXT_IMAGE 8192
#define VQ_EXT_PATH 4096
#define VQ_EXT_FOLDER_MAX 4160
#define VQ_EXT_FILE_MAX 4224

typedef struct VqSectionSlot {
    const VqExtensionSection *section;
    char name[48];
    char owner[48]; /* empty for the host */
    int loaded;     /* takes part in this game's companion */
    int held;       /* the loaded companion holds it but it is unusable */
    int status;     /* admission: 0 absent, 1 usable, -1 refused */
} VqSectionSlot;

/// One planned section; data points at live data or into an image.
typedef struct VqSectionPlanEntry {
    const char *name;
    uint16_t version;
    uint16_t flags;
    uint32_t size;
    const uint8_t *data;
} VqSectionPlanEntry;

typedef struct VqSectionPlan {
    VqSectionPlanEntry entries[VQ_EXT_SECTION_MAX];
    int count;
} VqSectionPlan;

typedef struct VqCompanion {
    int ready, staging, admitted;
    uint32_t pending_length, disk_length, build_length;
    uint32_t committed_generation, staged_generation;
    uint8_t link[20];
    uint8_t build[VQ_EXT_IMAGE];   /* the companion just staged */
    uint8_t disk[VQ_EXT_IMAGE];    /* the committed companion of this game */
    uint8_t pending[VQ_EXT_IMAGE]; /* read during the admission */
    uint8_t candidates[VQ_EXT_SECTION_MAX][2048];
    char path[VQ_EXT_PATH];           /* card file of the next save */
    char committed_path[VQ_EXT_PATH]; /* card file of the committed companion */
    char pending_path[VQ_EXT_PATH];   /* card file being admitted */
    char staged_path[VQ_EXT_FILE_MAX];
    char previous_file[VQ_EXT_FILE_MAX]; /* generation to delete at the next commit */
} VqCompanion;

extern VqCompanion g_vq_ext;
extern VqSectionSlot g_vq_sections[VQ_EXT_SECTION_MAX];
extern int g_vq_section_count;
extern const struct VqSaveRecord *g_vq_link_record;

/// Plans the next companion (forced section index or -1): 0, or -1.
int vq_section_plan(int forced, VqSectionPlan *plan);
/// Encodes a plan into an 8192-byte buffer; returns the file length.
uint32_t vq_section_encode(const VqSectionPlan *plan, uint8_t *out, uint32_t generation,
                           const char *base_name, uint32_t previous);
/// Finds a section entry of a well-formed image by name, else NULL.
const uint8_t *vq_image_entry(const uint8_t *image, const char *name);
/// The card base name of a path (after its last separator), else NULL when
/// it is not 1..63 of A-Z a-z 0-9 and '-'.
const char *vq_card_base_name(const char *card_path);
/// The companion file of a card path and generation: 0, or -1 (names
/// invalid or too long). folder may be NULL.
int vq_companion_file(const char *card_path, uint32_t generation, char *folder, char *file);
/// Sets the link record's data: {257, generation, length, crc, count}.
void vq_extension_set_link(uint32_t generation, uint32_t length, uint32_t crc, uint32_t count);
/// Reads a whole file of at most capacity bytes into dst: its length, or -1
/// when it is missing, unreadable or longer.
long vq_read_whole(const char *path, uint8_t *dst, size_t capacity);
