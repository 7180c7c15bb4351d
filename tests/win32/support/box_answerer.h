#pragma once

// Answers the modal boxes that windows of the test's thread open, from a
// thread of its own, and records what each box showed: its caption, text,
// buttons and icon. The test's thread sits in the box's own message loop
// meanwhile, so the box is read and answered as a user would meet it.

#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

enum class BoxIcon { None, Question, Error, Other };

struct SeenBox {
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;  // left to right
  BoxIcon icon = BoxIcon::None;
};

// A box is answered by clicking the button of that text, or, when `key` is
// set, by typing the key, as a user answers a box by a button's mnemonic.
struct BoxAnswer {
  std::string button;
  wchar_t key = 0;
};

class BoxAnswerer {
 public:
  // Answers the boxes in order; a box beyond `answers` is closed by Escape,
  // and shows in Seen() all the same.
  explicit BoxAnswerer(std::vector<BoxAnswer> answers = {});
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  std::vector<SeenBox> Seen();

 private:
  void Watch();
  void Answer(HWND box, std::size_t index);

  const DWORD thread_;
  const std::vector<BoxAnswer> answers_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<SeenBox> seen_;
  std::set<HWND> handled_;
  std::thread watcher_;
};
