// Puts every shared room task program's module statics back to their
// cleared state, as a fresh load of their rooms leaves them.
#pragma once

namespace roomtest
{
void ResetTaskProgramStatics();
} // namespace roomtest
