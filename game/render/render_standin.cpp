// STAND-IN for the field background's report: no field background is ever
// loaded and the HD sprite atlases never switch on, so only the HD folder
// is told.
#include "game/render/background_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void Render_GetBackgroundInfo(BackgroundInfo *info)
{
    if (!info) return;
    std::memset(info, 0, sizeof *info);
    const char *folder = std::getenv("VQ_HD_BACKGROUNDS");
    if (folder) std::snprintf(info->hd_folder, sizeof info->hd_folder, "%s", folder);
}
