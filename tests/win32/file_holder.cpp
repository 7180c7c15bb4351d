// A test's stand-in for another program that keeps a file open, as a virus
// scanner or a copy of txtcip older than its installer's checks would:
//
//   win32_file_holder FILE
//
// opens FILE for reading and shares it for reading only, so that nobody can
// write, rename or delete it meanwhile; writes "held" to its standard output
// once it holds it, and keeps it until its standard input ends. It exits 1
// when the file cannot be opened. scripts/test-windows and the tests of the
// running programs start it.

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t* argv[]);

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 2) return 2;
  const HANDLE held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[64];
  DWORD got = 0;
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  CloseHandle(held);
  return 0;
}
