/*
 * Polls every 20 ms, from a watcher thread started in the constructor, for visible dialog-class
 * windows (#32770) of the constructing thread that it has not met before. Each one is read into a
 * SeenBox and appended to seen_ under mutex_. It is then answered by the entry of answers_ at the
 * same index, so boxes meet their answers in the order they are found. The destructor sets stop_
 * and joins, so it waits for the current poll to finish.
 */
#include "support/box_answerer.h"

#include <chrono>

#include "win32/shown_text.h"

namespace {

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Callback for both enumerations: appends each window to the vector passed as the LPARAM and
// returns TRUE, so enumeration runs to the end.
BOOL CALLBACK Collect(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> ChildrenOf(HWND window) {
  std::vector<HWND> children;
  EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&children));
  return children;
}

BoxIcon IconOf(HWND box) {
  for (HWND child : ChildrenOf(box)) {
    if (_wcsicmp(ClassOf(child).c_str(), L"Static") != 0 ||
        (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
      continue;
    const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    if (icon == nullptr) continue;
    // System icons from LoadIconW are shared handles, so the handle alone tells the question and
    // error icons apart.
    if (icon == LoadIconW(nullptr, IDI_QUESTION)) return BoxIcon::Question;
    if (icon == LoadIconW(nullptr, IDI_ERROR)) return BoxIcon::Error;
    return BoxIcon::Other;
  }
  return BoxIcon::None;
}

SeenBox Read(HWND box) {
  SeenBox seen;
  seen.caption = ControlText(box);
  seen.icon = IconOf(box);
  for (HWND child : ChildrenOf(box)) {
    const std::wstring kind = ClassOf(child);
    if (_wcsicmp(kind.c_str(), L"Button") == 0) {
      seen.buttons.push_back(ControlText(child));
    } else if (_wcsicmp(kind.c_str(), L"Static") == 0 && GetDlgCtrlID(child) == 0xFFFF) {
      seen.text = ControlText(child);
    }
  }
  return seen;
}

}  // namespace

BoxAnswerer::BoxAnswerer(std::vector<BoxAnswer> answers)
    : thread_(GetCurrentThreadId()), answers_(std::move(answers)), watcher_([this] { Watch(); }) {}

BoxAnswerer::~BoxAnswerer() {
  stop_ = true;
  watcher_.join();
}

std::vector<SeenBox> BoxAnswerer::Seen() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

void BoxAnswerer::Watch() {
  while (!stop_) {
    std::vector<HWND> windows;
    EnumThreadWindows(thread_, Collect, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
      if (ClassOf(window) != L"#32770" || !IsWindowVisible(window) || handled_.count(window) != 0)
        continue;
      handled_.insert(window);
      // The box is shown once it is complete, its buttons renamed included.
      const SeenBox seen = Read(window);
      std::size_t index = 0;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        index = seen_.size();
        seen_.push_back(seen);
      }
      Answer(window, index);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void BoxAnswerer::Answer(HWND box, std::size_t index) {
  // Answers are posted rather than sent. The box's own message loop on the test's thread then
  // handles them, and the watcher never waits on that thread.
  if (index >= answers_.size()) {
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  const BoxAnswer& answer = answers_[index];
  if (answer.key != 0) {
    PostMessageW(box, WM_CHAR, answer.key, 0);
    return;
  }
  for (HWND child : ChildrenOf(box)) {
    if (_wcsicmp(ClassOf(child).c_str(), L"Button") == 0 && ControlText(child) == answer.button) {
      PostMessageW(child, BM_CLICK, 0, 0);
      return;
    }
  }
  // No such button: the box is closed, and the test sees what it showed.
  PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
}
