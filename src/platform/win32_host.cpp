#include "platform/win32_host.h"

#include <windows.h>

Win32Host RunningHost() {
  // Wine's ntdll exports a call that tells Wine's version, and Windows' has
  // nothing of that name; ntdll is loaded in every process.
  static const Win32Host host = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr
               ? Win32Host::Wine
               : Win32Host::Windows;
  }();
  return host;
}
