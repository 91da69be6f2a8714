// A recording drive and sound chip for the loader tests: reads fill the
// buffer with the sector number, and every read and upload is logged.
#pragma once

#include <string>

namespace sndtest
{
/// The reads and uploads since the last Take, as "read 110+33 up1 67584 ...".
std::string Take();
/// Makes the next upload fail (-1) once.
void FailNextUpload();
} // namespace sndtest
