#pragma once

// Answers the message boxes that the window thread opens, from a thread of
// its own: it waits for each expected box, notes its caption, text, icon and
// button texts, and presses the button asked for. A box that never comes,
// or that looks otherwise, is a problem the test reports.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "win32/wide_text.h"

struct ExpectedBox {
  std::string caption;
  std::vector<std::string> buttons;  // in order, as the box shows them
  std::string press;                 // the button to press
  bool icon = false;                 // whether the box shows an icon
};

struct SeenBox {
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;
  bool icon = false;
};

class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::vector<ExpectedBox> expected)
      : expected_(std::move(expected)),
        windowThread_(GetCurrentThreadId()),
        thread_([this] { Answer(); }) {}
  ~BoxAnswerer() {
    stop_ = true;
    thread_.join();
  }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // Waits until every expected box has been answered, or a few seconds.
  bool AllAnswered() {
    for (int tries = 0; tries < 1000 && answered_ < expected_.size(); ++tries) Sleep(10);
    return answered_ == expected_.size();
  }
  // What the boxes looked like, once AllAnswered has returned.
  const std::vector<SeenBox>& Seen() const { return seen_; }

 private:
  static std::string Text(HWND window) {
    wchar_t buffer[1024];
    const int length = GetWindowTextW(window, buffer, 1024);
    return Utf8FromWide(std::wstring_view(buffer, static_cast<std::size_t>(length)));
  }

  // The box the window thread has open, if any.
  HWND OpenBox() const {
    HWND found = nullptr;
    EnumThreadWindows(
        windowThread_,
        [](HWND window, LPARAM result) {
          wchar_t name[16];
          GetClassNameW(window, name, 16);
          if (std::wstring_view(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
          *reinterpret_cast<HWND*>(result) = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }

  void Answer() {
    while (!stop_ && answered_ < expected_.size()) {
      HWND box = OpenBox();
      if (box == nullptr) {
        Sleep(10);
        continue;
      }
      // The buttons are renamed as the box opens; a moment lets that land.
      Sleep(50);
      SeenBox seen;
      seen.caption = Text(box);
      struct Parts {
        SeenBox* seen;
        std::vector<std::pair<std::string, int>> buttons;
      } parts{&seen, {}};
      EnumChildWindows(
          box,
          [](HWND child, LPARAM data) {
            auto* found = reinterpret_cast<Parts*>(data);
            wchar_t name[16];
            GetClassNameW(child, name, 16);
            const std::wstring_view kind(name);
            if (kind == L"Button" && IsWindowVisible(child)) {
              found->buttons.emplace_back(Text(child), GetDlgCtrlID(child));
            } else if (kind == L"Static") {
              if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                // A box without an icon may keep its icon control, hidden.
                if (IsWindowVisible(child) && SendMessageW(child, STM_GETICON, 0, 0) != 0)
                  found->seen->icon = true;
              } else if (found->seen->text.empty()) {
                found->seen->text = Text(child);
              }
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&parts));
      int press = -1;
      for (const auto& [text, id] : parts.buttons) {
        seen.buttons.push_back(text);
        if (text == expected_[answered_].press) press = id;
      }
      seen_.push_back(seen);
      // A box without the button asked for is closed as its close box would.
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(press >= 0 ? press : IDCANCEL, BN_CLICKED), 0);
      // The next box cannot be this one.
      for (int tries = 0; tries < 500 && IsWindow(box); ++tries) Sleep(10);
      ++answered_;
    }
  }

  std::vector<ExpectedBox> expected_;
  std::vector<SeenBox> seen_;
  DWORD windowThread_;
  std::atomic<std::size_t> answered_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
