#pragma once

// A place for a whole run in a test: Txt, Cip and Dest in a fresh temporary
// folder, rows listed and marked for either run, and a fake window with the
// password typed that answers every question with Yes; and cipher files made
// by hand, byte by byte, as the writer lays them out.

#include <array>
#include <string>
#include <string_view>

#include "app/shared_state.h"
#include "platform/file_names.h"
#include "run/cipher_copy.h"
#include "support/fake_window.h"
#include "support/temp_folder.h"

// Every byte scrambled, as a header line holds it.
inline std::string Scrambled(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(Scramble(static_cast<unsigned char>(c)));
  return out;
}

// A cipher file from its header line's plain text, its date line and its
// plain body, whose CR and LF stay as they are.
inline std::string CipherBytes(std::string_view line1, std::string_view line2,
                               std::string_view body) {
  std::string bytes = Scrambled(line1);
  bytes += "\r\n";
  bytes += line2;
  bytes += "\r\n";
  for (char c : body)
    bytes +=
        (c == '\r' || c == '\n') ? c : static_cast<char>(Scramble(static_cast<unsigned char>(c)));
  return bytes;
}

struct RunPlace {
  TempFolder temp;
  SharedState state;
  FakeWindow window;

  explicit RunPlace(const std::string& password) {
    UseWorkingFoldersIn(state, temp);
    window.password = password;
  }

  std::string Txt(std::string_view name) const { return JoinPath(state.TxtDir, name); }
  std::string Cip(std::string_view name) const { return JoinPath(state.CipDir, name); }
  std::string Dest(std::string_view name) const { return JoinPath(state.DestDir, name); }

  // Lists a file already in place as the next marked row.
  void List(std::array<std::string, FileLimit>& table, const std::string& path) {
    const auto row = static_cast<std::size_t>(state.FileCount++);
    table[row] = path;
    window.rows[row] = "*" + FileNamePart(path);
  }
  void AddSource(const std::string& name, std::string_view bytes) {
    WriteBytes(Txt(name), bytes);
    List(state.TxtArray, Txt(name));
  }
  void AddCipher(const std::string& name, std::string_view bytes) {
    WriteBytes(Cip(name), bytes);
    List(state.CipArray, Cip(name));
  }
};
