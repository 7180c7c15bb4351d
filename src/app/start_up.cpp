#include "app/start_up.h"

#include <optional>
#include <string>
#include <vector>

#include "app/folder_scan.h"
#include "app/messages.h"
#include "platform/file_names.h"

void FormCreate(SharedState& state, WindowOperations& window, FileServices& files,
                const std::optional<std::string>& startFolder) {
  state.FirstMarked = 0;
  state.TxtFound = false;
  InitForm(state, window, files, startFolder);
}

void InitForm(SharedState& state, WindowOperations& window, FileServices& files,
              const std::optional<std::string>& startFolder) {
  IconOff(window);
  window.EnableControl(WindowControl::EditPassword);
  window.EnableControl(WindowControl::LabelMsg02);
  GetDirectory(state, startFolder);

  // The system's own folder is no place for the working folders: an
  // administrator's prompt starts in it, and Wine falls back to it when it
  // cannot map the folder it was started in. Nothing is made there, and
  // the program ends after saying why.
  if (!state.BaseDir.empty() && files.InSystemFolder(state.BaseDir)) {
    std::string text(Messages::SystemFolderBefore);
    text += state.BaseDir;
    text += Messages::SystemFolderAfter;
    window.ShowMessage(text);
    state.BaseDir.clear();
    state.TxtDir.clear();
    state.CipDir.clear();
    state.DestDir.clear();
    window.Close();
    return;
  }

  // Without a known current folder there is nowhere to work: the folders stay
  // empty, so that nothing is created or listed at the top of the file system.
  if (state.BaseDir.empty()) {
    state.TxtDir.clear();
    state.CipDir.clear();
    state.DestDir.clear();
  } else {
    state.TxtDir = JoinPath(state.BaseDir, "Txt");
    state.CipDir = JoinPath(state.BaseDir, "Cip");
    state.DestDir = JoinPath(state.BaseDir, "Dest");
  }
  // A working folder that cannot be made is said before anything else: the
  // scan's words would otherwise send the user to copy files into a folder
  // that is not there. The user goes on without it, or ends the program.
  const std::vector<std::string> unmade = CheckMakeSubDir(state, files);
  if (!unmade.empty()) {
    std::string text(Messages::FoldersNotMadeBefore);
    for (const std::string& folder : unmade) {
      text += folder;
      text += '\n';
    }
    text += Messages::FoldersNotMadeAfter;
    if (window.Confirm(text) != ConfirmAnswer::Yes) {
      window.Close();
      return;
    }
  }

  TxtCheck(state, window, files);
  if (!state.TxtFound) CipCheck(state, window, files);
}

void IconOff(WindowOperations& window) {
  window.EnableRunButton(RunButton::Cipher, false);
  window.EnableRunButton(RunButton::Restor, false);
}

void GetDirectory(SharedState& state, const std::optional<std::string>& startFolder) {
  state.BaseDir = startFolder.value_or(std::string());
}

std::vector<std::string> CheckMakeSubDir(const SharedState& state, FileServices& files) {
  std::vector<std::string> unmade;
  for (const std::string* folder : {&state.TxtDir, &state.CipDir, &state.DestDir}) {
    if (folder->empty() || files.IsFolder(*folder)) continue;
    // Another program may make it in between: what counts is whether it is
    // a folder now.
    if (!files.MakeFolder(*folder) && !files.IsFolder(*folder)) unmade.push_back(*folder);
  }
  return unmade;
}
