#pragma once

// The program's three modal boxes over its window, each after the default
// beep: the information box (caption "暗号化/復元", "OK"), the confirmation
// (caption "確認", the question icon, "はい(&Y)" and "ｷｬﾝｾﾙ") and the error
// box (the error icon, "OK"). Texts are UTF-8.

#include <windows.h>

#include <string>

void ShowInformationBox(HWND owner, const std::string& text);
// True for "はい(&Y)"; "ｷｬﾝｾﾙ", Escape and the close box answer false.
bool ShowConfirmationBox(HWND owner, const std::string& text);
void ShowErrorBox(HWND owner, const std::string& text);
