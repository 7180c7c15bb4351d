#pragma once

// The program's own texts, in UTF-8, exactly as the user sees them.

#include <string_view>

namespace Messages {
inline constexpr std::string_view AppTitle = "暗号化/復元";
inline constexpr std::string_view LimitBefore = "読込み限度";
inline constexpr std::string_view LimitAfter = "を超えました。以降は無視します！";
inline constexpr std::string_view NoFiles =
    "先にﾃｷｽﾄ･ﾌｧｲﾙをTxtﾌｫﾙﾀﾞに、または、暗号化ﾌｧｲﾙをCipﾌｫﾙﾀﾞにコピーして下さい！";
inline constexpr std::string_view PasswordEmpty = "Ｐａｓｓｗｏｒｄを入力して下さい！";
inline constexpr std::string_view PasswordShort = "Ｐａｓｓｗｏｒｄは７桁入力して下さい！";
inline constexpr std::string_view NoMark = "元ファイルを選択して下さい！";
inline constexpr std::string_view ConfirmRun = "これでよろしいか？";
// The boxes' own words: the confirmation's caption and its two buttons, the
// one that goes on first, and the one button of every other box.
inline constexpr std::string_view ConfirmCaption = "確認";
inline constexpr std::string_view ConfirmYes = "はい(&Y)";
inline constexpr std::string_view ConfirmCancel = "ｷｬﾝｾﾙ";
inline constexpr std::string_view OkButton = "OK";
inline constexpr std::string_view WrongPassword = "正しいPasswordを入力して下さい！";
inline constexpr std::string_view EncryptionDone = "暗号化処理が完了しました！";
inline constexpr std::string_view RestorationDone = "復元処理が完了しました！";
// Started in the system's own folder: nothing is created there. The folder
// goes between the two parts.
inline constexpr std::string_view SystemFolderBefore = "次のｼｽﾃﾑ･ﾌｫﾙﾀﾞで起動されました：\n";
inline constexpr std::string_view SystemFolderAfter =
    "\nこのﾌﾟﾛｸﾞﾗﾑはﾕｰｻﾞｰのﾌｫﾙﾀﾞの下でのみ動作します。終了します！";
// A working folder could not be made (a read-only place, a file where it
// goes): asked at start-up, before anything else. The folders go between
// the two parts, a line each; はい goes on without them, ｷｬﾝｾﾙ ends.
inline constexpr std::string_view FoldersNotMadeBefore = "次の作業ﾌｫﾙﾀﾞを作成できませんでした：\n";
inline constexpr std::string_view FoldersNotMadeAfter =
    "このﾌｫﾙﾀﾞのﾌｧｲﾙは読み書きできません。続行しますか？";
// The error box of a date line that is not an integer: the line's text goes
// in place of %s, and a "." follows.
inline constexpr std::string_view NotAnInteger = "'%s' は整数ではありません";
}  // namespace Messages

// Reports of files a run could not write. A heading, then one line per file:
// its name, "：", and the reason.
namespace Messages {
inline constexpr std::string_view EncryptionFailed = "次のﾌｧｲﾙは暗号化できませんでした！";
inline constexpr std::string_view RestorationFailed = "次のﾌｧｲﾙは復元できませんでした！";
inline constexpr std::string_view ReasonUnreadable = "読み込めません";
inline constexpr std::string_view ReasonCannotCarry = "暗号化できないﾊﾞｲﾄを含みます";
inline constexpr std::string_view ReasonCannotWrite = "書き込めません";
inline constexpr std::string_view ReasonBadExtension = "格納された拡張子が不正です";
inline constexpr std::string_view ReasonChanged = "読み込み中に変更されました";
inline constexpr std::string_view ReasonHeaderTooLong = "ﾍｯﾀﾞｰ行が長すぎます";
// The output name leads to a file this run has already written (a second
// name of one file): the later one is not written over it.
inline constexpr std::string_view ReasonSameFileWritten = "同じﾌｧｲﾙに既に書き込みました";
// The output name leads to a file the folder holds under another name.
inline constexpr std::string_view ReasonOtherName = "この名前は別名のﾌｧｲﾙを指しています";
inline constexpr std::string_view ReasonReadOnly = "読み取り専用のため書き込めません";
// The system put the file in place, but not under its name.
inline constexpr std::string_view ReasonNotAtName = "この名前で書き込めませんでした";
// Another program put a file of its own where the output was going while it
// was put in place; that file is left as it is.
inline constexpr std::string_view ReasonSwappedMeanwhile =
    "書き込み中に他のﾌﾟﾛｸﾞﾗﾑがﾌｧｲﾙを置き換えました";
// Two marked files that would be written under one name: nothing is written.
// A heading, then one line per clash: the files, "、"-separated, " → " and
// the name they share.
inline constexpr std::string_view OutputClash =
    "同じ名前のﾌｧｲﾙが作成されるため、処理を中止しました！";
// A file the run would write already stands where the run reads one of its
// files (through a linked folder, or a second name of the file): nothing is
// written. A heading, then one line per such file: the marked file, " → ",
// its output's name, "＝" and the file read that the output would replace.
inline constexpr std::string_view OutputIsInput =
    "読み込むﾌｧｲﾙが作成するﾌｧｲﾙで置き換えられるため、処理を中止しました！";
}  // namespace Messages
