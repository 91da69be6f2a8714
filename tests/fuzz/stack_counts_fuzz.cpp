// The stack-count record (the stacks mod's companion section and the host's
// tail record): whatever the strict reading accepts the section check
// accepts too, and a record the section check accepts fills a table of at
// most 100 stacks of 1 to 98 extra copies each.
#include <string.h>

#include <cstdlib>

#include <vq/mod_save_format.h>

namespace ms = vq::modsave;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t rec[ms::kStackRecordSize] = {};
    memcpy(rec, data, size < sizeof rec ? size : sizeof rec);
    const int strict = ms::StackCountsReadable(rec, 1);
    const int lax = ms::StackCountsReadable(rec, 0);
    if (strict && !lax) std::abort();
    if (!lax) return 0;
    uint8_t table[3][256];
    memset(table, 0xEE, sizeof table); // whatever the table held before
    ms::StackCountsToTable(rec, table);
    int stacks = 0;
    for (int list = 0; list < 3; list++) {
        if (table[list][0] != 0) std::abort();
        for (int code = 1; code < 256; code++) {
            if (table[list][code] > ms::kStackExtraMax) std::abort();
            stacks += table[list][code] != 0;
        }
    }
    if (stacks > ms::kStackPairMax) std::abort();
    return 0;
}
