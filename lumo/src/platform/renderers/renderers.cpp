// The list of renderer backends the platform chooses from at start.
#include "platform/renderers/renderers.h"
#include "platform/renderers/gpu/gpu_backend.h"
#include "platform/renderers/software/software_backend.h"

#include <cstring>

namespace
{
const RendererBackend *const s_backends[] = {&software_backend, &gpu_backend};
} // namespace

const RendererBackend *Renderer_Find(const char *name)
{
    for (const RendererBackend *backend : s_backends)
        if (std::strcmp(backend->name, name) == 0) return backend;
    return nullptr;
}
