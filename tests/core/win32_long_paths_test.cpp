// The "\\?\" form of the paths the Win32 file services hand the system: the
// same place as the usual form names, taken at any length.

#ifdef _WIN32

#include "platform/win32_long_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"

namespace {

TEST(Win32LongPaths, NameWhatTheUsualPathNames) {
  const std::wstring longName(200, L'n');
  const struct {
    std::wstring path;
    std::wstring form;
  } cases[] = {
      {L"C:\\work\\Txt\\memo.txt", L"\\\\?\\C:\\work\\Txt\\memo.txt"},
      // The system's usual reading: "/" is a separator, "." and ".." are
      // resolved, and so are repeated separators.
      {L"C:/work/./Txt/../Cip//memo.CIP", L"\\\\?\\C:\\work\\Cip\\memo.CIP"},
      {L"C:\\..\\work", L"\\\\?\\C:\\work"},
      // Trailing dots and spaces of a name are dropped, as they always were.
      {L"C:\\work\\memo.txt. .", L"\\\\?\\C:\\work\\memo.txt"},
      {L"\\\\server\\share\\Txt\\memo.txt", L"\\\\?\\UNC\\server\\share\\Txt\\memo.txt"},
      {L"//server/share/Txt", L"\\\\?\\UNC\\server\\share\\Txt"},
      // Taken as they stand.
      {L"\\\\?\\C:\\work\\a/../b.", L"\\\\?\\C:\\work\\a/../b."},
      {L"\\\\.\\pipe\\name", L"\\\\.\\pipe\\name"},
      {L"C:\\" + longName + L"\\" + longName + L"\\" + longName,
       L"\\\\?\\C:\\" + longName + L"\\" + longName + L"\\" + longName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.path).value_or("?"));
    EXPECT_EQ(LongPathForm(c.path), c.form);
  }
}

}  // namespace

#endif
