// The Mod Catalog's record as an older save holds it (the legacy "VQCT" block,
// stored as version 0, or any older record): upgraded into the catalog's
// state as a load does, checked, then read by the Rebuild page and the
// service "rebuild". A refused record leaves the state untouched; an accepted
// one ends within the record's limits. The mod host runs with the economy
// mods, bound to the game as the program binds it.
//
// Input: a selector byte, the stored version byte, then the stored bytes.
// Selector bit 0 writes the block's magic, version and size, bit 1 its check
// word, so inputs reach the state.
#include "fuzz_bound_host.h"
#include "mods/builtin/catalog/catalog.h"
#include "mods/builtin/vq_builtin.h"
#include "mods/host/lifecycle/vq_host_internal.h"
#include "mods/builtin/vq_services.h"
#include "mods/host/services/vq_service.h"

#include <vq/mod_save_format.h>

#include <cstdlib>
#include <cstring>

namespace
{

namespace ms = vq::modsave;

void Check(bool ok)
{
    if (!ok) std::abort();
}

bool Start()
{
    static const VqModDescriptor *const mods[] = {&vq_mod_vq_economy, &vq_mod_vq_catalog, nullptr};
    if (!FuzzStartBoundHost("catalog-upgrade", mods)) return false;
    // Each run logs its load: the scratch folder keeps no file of millions of lines.
    vq_log_close_mods_log();
    return true;
}

void Repair(uint8_t selector, uint8_t *old, size_t length)
{
    const size_t size = ms::kCatalogRecordSize;
    if ((selector & 1) && length >= ms::kLegacyBlockHeader) {
        memcpy(old, ms::kLegacySections[ms::kLegacyCatalog].magic, 4);
        ms::WriteU32(old + 4, ms::kLegacyBlockVersion);
        ms::WriteU32(old + 8, uint32_t(size));
    }
    if ((selector & 2) && length >= ms::kLegacyBlockHeader + size)
        ms::WriteU32(old + 12,
                     ms::LegacyHash(ms::kCatalogCheck, old + ms::kLegacyBlockHeader, size));
}

/// The Rebuild page's rows and the service's answers over the live state.
void ReadBack(void)
{
    const VqCatalogState *s = vq_catalog_state();
    const int rows = vq_rebuild_list_count();
    Check(rows >= 1 && rows <= VQ_CAT_REBUILD_MAX);
    for (int i = 0; i < rows; i++)
        Check(strlen(vq_rebuild_list_name(i)) < 32);
    const auto *api = static_cast<const VqRebuildApi *>(vq_service_get("rebuild", 1));
    Check(api != nullptr && api->count() == s->rebuild_count);
    for (int i = -1; i <= s->rebuild_count; i++) {
        const bool entry = i >= 0 && i < s->rebuild_count;
        Check((api->price_index(i) != 0) == entry);
        Check(entry || (api->item(i) == 0 && api->bought_slots(i) == 0));
        uint8_t record[VQ_REC_SIZE];
        api->preview(i, record);
    }
    for (uint32_t code = 0; code < 40; code++)
        Check(vq_catalog_is_unlocked(VQ_CAT_ARMOR, code) ==
              (code >= 1 && code <= 31 && ((s->unlocked[1] >> code) & 1)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = Start();
    if (!started) std::abort();
    if (size < 2 || size - 2 > ms::kRecordMaxSize) return 0; // a record is never longer
    const uint8_t selector = data[0], version = data[1];
    static uint8_t old[ms::kRecordMaxSize];
    const size_t length = size - 2;
    memcpy(old, data + 2, length);
    Repair(selector, old, length);

    VqCatalogState probe;
    memset(&probe, 0xA5, sizeof probe);
    VqCatalogState untouched = probe;
    if (vq_save_upgrade(&probe, old, uint32_t(length), version) != 0) {
        Check(memcmp(&probe, &untouched, sizeof probe) == 0);
        return 0;
    }
    VqCatalogState *s = vq_catalog_state();
    *s = probe;
    Check(vq_save_check(s) == 0);
    Check(s->rebuild_count <= VQ_CAT_REBUILD_MAX);
    Check(s->zero[0] == 0 && s->zero[1] == 0 && s->zero[2] == 0);
    ReadBack();
    *s = VqCatalogState{};
    return 0;
}
