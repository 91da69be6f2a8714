// The program's version as reports and logs print it.
#pragma once

#define HOST_VERSION_TEXT "0.12.0"
/// The build id sent to the download and upload servers.
#define HOST_BUILD_ID "7f447b322365"
