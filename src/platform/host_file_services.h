#pragma once

// Picks the file services of the host the program is built for, so that main
// and the tests name one type on every host.

#ifdef _WIN32
#include "platform/win32_file_services.h"
using HostFileServices = Win32FileServices;
#else
#include "platform/linux_file_services.h"
using HostFileServices = LinuxFileServices;
#endif
