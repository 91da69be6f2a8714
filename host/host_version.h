// The program's version as reports and logs print it.
#pragma once

#define HOST_VERSION_TEXT "0.12.0"
