#pragma once

// What the window tests do to a window: find a control by its identifier
// anywhere beneath the window, click it or one of its rows, type into it,
// and start the window over a folder of the test's own.

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/host_file_services.h"
#include "support/temp_folder.h"

// The control of identifier `id` among every window beneath `window`, or
// null.
HWND FindControl(HWND window, int id);

// A press and release of the left button at `at` (client coordinates).
void Click(HWND control, POINT at);
// A click in the middle of a control.
void Click(HWND control);
// A click in the middle of a list box's row.
void ClickRow(HWND list, int row);
// One WM_CHAR a UTF-16 unit, as typing sends them.
void Type(HWND control, std::wstring_view text);

// A working folder beneath a fresh temporary folder, with the host's file
// services reporting it as the current folder, so that no test depends on
// where the test program was started.
class StartFolder {
 public:
  // Path() joined with `relative`, whose "/" become the separator.
  std::string operator/(std::string_view relative) const { return base_ / relative; }
  FileServices& Services() { return services_; }

 private:
  class StartedIn : public HostFileServices {
   public:
    explicit StartedIn(std::string folder) : folder_(std::move(folder)) {}
    std::optional<std::string> CurrentFolder() override { return folder_; }

   private:
    std::string folder_;
  };

  TempFolder base_;
  StartedIn services_{base_.Path()};
};
