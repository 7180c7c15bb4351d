#pragma once

// The shape both TForm1s share: the window's event handlers and helpers in
// the order its design declares them, each a thin call into the core with
// the shared state, the window and the file services, and what the keys of
// the file list and Enter do. A window derives from it, builds its controls,
// maps its toolkit's keys and events onto these calls and draws; it keeps
// its control fields, whose types are its toolkit's, itself.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/list_keys.h"
#include "app/shared_state.h"
#include "app/spoken_readings.h"
#include "app/window_operations.h"
#include "platform/file_services.h"

class Form1Shape : public WindowOperations {
 public:
  // Both references must outlive the window. `startFolder` is the folder
  // the program was started in, as its main asked the system.
  Form1Shape(SharedState& state, FileServices& files, std::optional<std::string> startFolder)
      : state_(state), files_(files), startFolder_(std::move(startFolder)) {}

  // The window's creation: each window places itself on its screen first.
  virtual void FormCreate() = 0;
  void InitForm();
  void GetDirectory();
  std::vector<std::string> CheckMakeSubDir();
  void InitTxtArray();
  void InitCipArray();
  void TxtCheck();
  void CipCheck();
  void IconOff();
  void SpButtonExitClick();
  virtual void SpButtonAllSelectClick();
  virtual void SpButtonAllClearClick();
  void ListBox1Click();
  void SpButtonCipherClick();
  void InitDFArray();
  void SpButtonRestorClick();

  // Enter in the password field or the list: a click on the run button that
  // is enabled, if one is; with neither, a listener hears that no file is
  // listed.
  void StartEnabledRun();
  // Enter in the folder field, which starts nothing: a listener hears why,
  // and what Enter starts in the other fields.
  void PressFolderEnter();
  // A key pressed in the file list; false when the key is not the list's,
  // for the toolkit's own list to handle.
  bool PressListKey(ListKey key, KeyModifiers modifiers);
  // The list has taken the focus other than by a press: it starts at its
  // first file unless a row is current already.
  void ShowStartRow();
  // A listener has heard the list entered and the row it landed on: the
  // first time in a run of the program, the list's keys follow, which the
  // list's description tells but a reader no longer reads once a row has
  // the focus.
  void TellListKeysOnce();

  // The run Enter starts, and how many file rows are marked: what the
  // window's descriptions tell a listener (spoken_readings.h).
  EnabledRun RunForEnter();
  int MarkedRows();

 protected:
  // Whether the run button is enabled, as the window shows it.
  virtual bool IsRunButtonEnabled(RunButton button) = 0;
  // Makes `row` the list's current row, highlighted and framed, without a
  // click notification.
  virtual void MakeRowCurrent(int row) = 0;
  // Tells a listener `text`, which no control shows, as it happens: why a
  // key did nothing, say.
  virtual void Announce(const std::string& text) = 0;

  SharedState& state_;
  FileServices& files_;
  const std::optional<std::string> startFolder_;

 private:
  bool listKeysTold_ = false;
};
