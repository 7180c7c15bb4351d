#include "win32/screen_scale.h"

namespace {

// A function of user32 by name, or null where this Windows lacks it.
template <typename Function>
Function User32(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  // The cast through a generic function pointer keeps GCC's warning about
  // casts between function types quiet: FARPROC is one by definition.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

}  // namespace

void DeclareDpiAwareness() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  if (const auto setContext = User32<SetContext>("SetProcessDpiAwarenessContext")) {
    if (setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
    // Windows 10 before 1703 knows only the first version; a manifest that
    // declared awareness already makes both calls fail, which is as good.
    if (setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) return;
  }
  // Windows 8.1 has its per-monitor call in shcore.dll.
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    using SetAwareness = HRESULT(WINAPI*)(int);
    const auto setAwareness = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void (*)()>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    constexpr int PerMonitorAware = 2;
    const bool declared = setAwareness != nullptr && SUCCEEDED(setAwareness(PerMonitorAware));
    FreeLibrary(shcore);
    if (declared) return;
  }
  using SetAware = BOOL(WINAPI*)();
  if (const auto setAware = User32<SetAware>("SetProcessDPIAware")) setAware();
}

UINT DpiOf(HWND window) {
  using GetForWindow = UINT(WINAPI*)(HWND);
  static const auto getForWindow = User32<GetForWindow>("GetDpiForWindow");
  if (getForWindow != nullptr && window != nullptr) {
    if (const UINT dpi = getForWindow(window); dpi != 0) return dpi;
  }
  // Before Windows 10 every monitor has the system's scale.
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

SIZE OuterSize(int clientWidth, int clientHeight, DWORD style, UINT dpi) {
  RECT outer{0, 0, clientWidth, clientHeight};
  using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = User32<AdjustForDpi>("AdjustWindowRectExForDpi");
  if (adjustForDpi == nullptr || !adjustForDpi(&outer, style, FALSE, 0, dpi))
    AdjustWindowRectEx(&outer, style, FALSE, 0);
  return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}
