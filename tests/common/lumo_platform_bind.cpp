// Binds Lumo's platform into the core before any test runs, as a program's
// main does first.
#include "platform/lumo_platform.h"

namespace
{
const bool s_bound = (Lumo_PlatformBind(), true);
} // namespace
