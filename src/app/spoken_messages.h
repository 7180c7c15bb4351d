#pragma once

// The words only assistive technology reads, in UTF-8: what a screen
// reader's user needs beyond the window's visible texts, which stay as
// they are. They follow the window's own vocabulary and its half-width
// katakana. spoken_readings.h puts them together with the window's state.

#include <string_view>

namespace SpokenMessages {
// The keys of the file list, which its visible instructions leave to the
// mouse.
inline constexpr std::string_view ListKeys =
    "上下の矢印キー、Home、End で移動、Space で選択／解除、Ctrl+A で全選択、"
    "Ctrl+Shift+A で選択解除";
// Which run Enter starts, and for how many marked files: the run, "：", the
// count and FileUnit ("暗号化：2 ﾌｧｲﾙ").
inline constexpr std::string_view Encryption = "暗号化";
inline constexpr std::string_view Restoration = "復元";
inline constexpr std::string_view FileUnit = " ﾌｧｲﾙ";
inline constexpr std::string_view EnterBefore = "Enter で";
// Neither run can start: nothing is listed.
inline constexpr std::string_view NoFiles = "ﾌｧｲﾙがありません";
// The window's own description: Enter's run, then the list's keys after
// the list's caption.
inline constexpr std::string_view ListKeysBefore = "。元ファイル名：";
// Enter in the folder field, which only shows where the run reads.
inline constexpr std::string_view FolderEnterBefore = "この欄は表示のみです。Password か一覧で ";
// How much of the password is typed: the count, then this.
inline constexpr std::string_view PasswordTyped = " 桁入力済み";
// A key or a paste that the full field cut.
inline constexpr std::string_view PasswordFull = "Passwordは７桁までです。以降は無視します";
// The bad-date box: its name after the caption, and its description: the
// file, then the rest.
inline constexpr std::string_view ErrorName = " エラー";
inline constexpr std::string_view BadDateAfter =
    " の日付が整数ではありません。このﾌｧｲﾙと以降のﾌｧｲﾙは書き込んだ時の日時のままです";
// The box of a wrong password: the first file whose password differed goes
// after this.
inline constexpr std::string_view WrongPasswordBefore = "Passwordが違うﾌｧｲﾙ：";
}  // namespace SpokenMessages
