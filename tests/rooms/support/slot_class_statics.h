// Puts every slot-script room class's module statics back to their
// cleared state, as a fresh load of their rooms leaves them.
#pragma once

namespace roomtest
{
void ResetSlotClassStatics();
} // namespace roomtest
