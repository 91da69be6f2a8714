// The panel page "Collection/Wardrobe/Packs": each pack found at start and
// whether it loaded.
#include <stdio.h>

#include "mods/builtin/wardrobe/costume_pack_internal.h"
#include "mods/host/panel/vq_menu.h"

int g_vq_pack_choice;

// Gives at least 1, so that an empty list still has one option, the "None installed" text of
// pack_option.
static int pack_options(void)
{
    return vq_pack_count() > 0 ? vq_pack_count() : 1;
}

// The text sits in one static buffer and holds until the next call. An index past the list shows
// the first pack: with 3 packs and i = 5 the numbers read (1/3).
static const char *pack_option(int i)
{
    static char text[96];
    const VqCostumePack *p = vq_pack_at(i);
    if (p == nullptr) p = vq_pack_at(0);
    if (p == nullptr) return "None installed";
    snprintf(text, sizeof text, "%s %s  (%u/%d)", p->name, p->version,
             unsigned(p == vq_pack_at(i) ? i + 1 : 1), vq_pack_count());
    return text;
}

static int status_text(char *buf, size_t size)
{
    // A NULL pack here means the choice points past the list, as it does when no pack was found. A
    // refused pack is tested next, since its reason matters more than its character counts.
    const VqCostumePack *p = vq_pack_at(g_vq_pack_choice);
    if (p == nullptr)
        snprintf(buf, size, "Drop pack .zip files or folders in the folder below, then restart");
    else if (p->reason[0] != '\0')
        snprintf(buf, size, "Refused: %s", p->reason);
    else if (p->refused > 0)
        snprintf(buf, size, "%d characters; %d refused (see vq_mods.log)", p->characters,
                 p->refused);
    else
        snprintf(buf, size, "%d characters loaded (%s)", p->characters, p->id);
    return 0;
}

static int folder_text(char *buf, size_t size)
{
    // The folder path is empty until a scan has formed one, so the plain name "packs" stands in
    // for it.
    const char *folder = vq_packs_folder();
    snprintf(buf, size, "%s%s", folder[0] ? folder : "packs",
             vq_packs_skipped() > 0 ? "  (more than 16 packs: some not read)" : "");
    return 0;
}

void vq_packs_page_register(void)
{
    static const char *const kPage = "Collection/Wardrobe/Packs";
    vq_menu_page(kPage, "Costume packs found at start-up.", 30);
    vq_menu_register_dynamic_choice(kPage, "Pack", "Packs found at start-up.", &g_vq_pack_choice,
                                    VQ_PACK_MAX, pack_options, pack_option);
    vq_menu_register_info(kPage, "Status", "Loaded, or why it was refused.", status_text);
    vq_menu_register_info(kPage, "Folder",
                          "Where packs go. Changes apply the next time the game starts.",
                          folder_text);
}
