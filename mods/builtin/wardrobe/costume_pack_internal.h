// What the costume pack files share: the open zip of a pack and the list.
#pragma once

#include <stdio.h>

#include "mods/builtin/wardrobe/costume_pack.h"

struct mz_zip_archive;

/// A zip pack opened for reading.
typedef struct VqPackZip {
    FILE *file;
    mz_zip_archive *zip;
} VqPackZip;

/// Opens the zip at path: 1, or 0 with nothing held.
int vq_pack_zip_open(const char *path, VqPackZip *z);
void vq_pack_zip_close(VqPackZip *z);

/// The pack choice of the panel page.
extern int g_vq_pack_choice;
