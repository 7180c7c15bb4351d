#pragma once

// What assistive technology reads of the window beyond its visible texts,
// put together from the window's state: which run Enter starts and for how
// many marked files, how much of the password is typed, and the words that
// tell a listener which file a box speaks of. Both windows hand these to
// their toolkit's accessibility; nothing here shows on the screen.

#include <string>
#include <string_view>

// The run that Enter (or a click) can start: at most one run button is
// ever enabled.
enum class EnabledRun { Encryption, Restoration, None };

// "暗号化：2 ﾌｧｲﾙ", the words of the confirmation; "ﾌｧｲﾙがありません"
// when no run can start.
std::string RunReading(EnabledRun run, int marked);
// "Enter で暗号化：2 ﾌｧｲﾙ": what Enter does in the password field and the
// list.
std::string EnterReading(EnabledRun run, int marked);
// The list's description: its keys, then what Enter does.
std::string ListDescription(EnabledRun run, int marked);
// The window's description: what Enter does, then the list's keys.
std::string WindowDescription(EnabledRun run, int marked);
// What Enter in the folder field tells: why it does nothing, and where it
// would start the run.
std::string FolderEnterReading(EnabledRun run, int marked);

// The password field's description: how many of its 7 bytes are typed,
// then its rules.
std::string PasswordDescription(std::size_t typedBytes);

// The bad-date box's description: the file it speaks of, and that it and
// the files after it keep the time of their writing.
std::string BadDateDescription(std::string_view file);
// The wrong password's box: the first file whose password differed.
std::string WrongPasswordDescription(std::string_view file);
