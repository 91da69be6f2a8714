// HD backdrop geometry files as a pack might hand them over: read into the
// underlay and wide tables as the scene preparation does, with every atlas
// image loading. Whatever is accepted must hold its own rules: tiles inside
// their boxes, front depths in 1..4095, at most 64 front records.
#include "tests/render/support/gpu_hd_fake.h"
#include "game/render/hd_background.h"
#include "lumo/libgpu.h"
#include "platform/lumo_platform.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace
{

void Check(const HdBackdropRecord &r)
{
    if (r.left < -2048 || r.right > 4096 || r.right <= r.left || !r.atlas) std::abort();
    for (uint32_t i = 0; i < r.tile_count; ++i) {
        if (r.positions[i][0] < r.left || r.positions[i][0] >= r.right) std::abort();
        if (r.depths && (r.depths[i] < 1 || r.depths[i] > 4095)) std::abort();
        if (r.edges && r.edges[i] > 2) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = [] {
        setenv("LUMO_HEADLESS", "1", 0);
        Lumo_PlatformBind();
        return ResetGraph(5) == 0;
    }();
    (void)started;
    g_GpuHdFake.load_answer = 1;
    for (HdTable table : {HD_UNDER, HD_WIDE}) {
        if (Render_LoadHdBackdropBytes(table, data, size)) {
            for (int camera = 0; camera < 256; ++camera)
                if (const HdBackdropRecord *r = Render_HdBackdrop(table, camera)) {
                    if (int(r->camera) != camera) std::abort();
                    Check(*r);
                }
            if (Render_HdFrontCount() > 64) std::abort();
        }
        Render_ResetHdWidescreen();
    }
    return 0;
}
