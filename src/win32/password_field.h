#pragma once

// The password field's own limit: at most 7 bytes of CP932, and only what
// CP932 can hold. The edit control's EM_LIMITTEXT counts UTF-16 units, so a
// full-width character, two bytes in CP932, would count as one there.

#include <windows.h>

#include <string_view>

// Whether a text may stand in the field.
bool FitsPasswordField(std::wstring_view text);

// Makes an edit control the password field: "*" for every character, typed
// characters refused when the text would no longer fit, and a paste cut to
// the characters that fit, in their order.
void MakePasswordField(HWND edit);
