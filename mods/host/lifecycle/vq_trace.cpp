// The call trace: which mod code runs, for the crash report.
#include "mods/host/lifecycle/vq_host_internal.h"

static VqCallTraceEntry s_trace[VQ_TRACE_KEPT];
// Keeps counting past the kept entries so the report can say how many it lost.
static int s_trace_depth;

void vq_mod_call_begin(const char *mod, const char *what, const char *detail)
{
    if (s_trace_depth < VQ_TRACE_KEPT) {
        s_trace[s_trace_depth].mod = mod;
        s_trace[s_trace_depth].what = what;
        s_trace[s_trace_depth].detail = detail;
    }
    s_trace_depth++;
}

int vq_mod_call_end(int result)
{
    if (s_trace_depth > 0) s_trace_depth--;
    return result;
}

int vq_trace_depth(void)
{
    return s_trace_depth;
}

const VqCallTraceEntry *vq_trace_entry(int i)
{
    if (i < 0 || i >= s_trace_depth || i >= VQ_TRACE_KEPT) return nullptr;
    return &s_trace[i];
}
