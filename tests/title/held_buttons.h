// Buttons a test adds to the scripted pad read of the title tests (the
// wrapped Field_HandleStateTransition), asked once per read.
#pragma once

#include <cstdint>

namespace titletest
{
/// Held buttons to add at this read; null adds none.
extern uint32_t (*g_ExtraHeld)(void);
} // namespace titletest
