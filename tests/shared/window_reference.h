#pragma once

// The window as it must look, typed out once more for the window tests of
// both hosts, so that a change to the window's design shows up as a failing
// test rather than passing unseen. The Qt and the Win32 tests read every
// control of the real window against these rows.

#include <array>
#include <cstdint>
#include <string_view>

namespace Reference {

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// A colour that is the parent's, not the control's own.
inline constexpr Rgb Parent{1, 2, 3};
inline constexpr Rgb Red{0xFF, 0x00, 0x00};
inline constexpr Rgb Blue{0x00, 0x00, 0xFF};
inline constexpr Rgb Maroon{0x80, 0x00, 0x00};
inline constexpr Rgb Black{0x00, 0x00, 0x00};
inline constexpr Rgb Yellow{0xFF, 0xFF, 0x00};
inline constexpr Rgb Lime{0x00, 0xFF, 0x00};

enum class Kind { Panel, Label, SpeedButton, GroupBox, Edit, ListBox };

struct Control {
  const char* name;
  Kind kind;
  const char* parent;
  int left;
  int top;
  int width;
  int height;
  const char* text;
  Rgb colour = Parent;
  Rgb background = Parent;
  bool bold = false;
  bool underlined = false;
};

inline constexpr int ClientWidth = 472;
inline constexpr int ClientHeight = 368;
inline constexpr const char* Caption = " ファイルの暗号化／復元　Ver 1.40";

using enum Kind;

// clang-format off
inline constexpr std::array<Control, 35> Controls{{
    {"PanelBar", Panel, "Form1", 0, 0, 472, 31, ""},
    {"Panel1", Panel, "PanelBar", 0, 0, 219, 31, ""},
    {"Panel2", Panel, "PanelBar", 220, 0, 90, 31, ""},
    {"Panel3", Panel, "PanelBar", 311, 0, 90, 31, ""},
    {"PanelExit", Panel, "PanelBar", 400, 0, 70, 31, ""},
    {"LabelMsg01", Label, "Panel1", 8, 10, 64, 12, "元ﾌｧｲﾙ選択"},
    {"SpButtonAllSelect", SpeedButton, "Panel1", 80, 3, 62, 25, "全選択"},
    {"SpButtonAllClear", SpeedButton, "Panel1", 148, 3, 62, 25, "選択解除"},
    {"SpButtonCipher", SpeedButton, "Panel2", 15, 3, 60, 25, "暗号化", Red},
    {"SpButtonRestor", SpeedButton, "Panel3", 15, 3, 60, 25, "復元", Blue},
    {"SpButtonExit", SpeedButton, "PanelExit", 10, 3, 49, 25, ""},
    {"LabelMsg02", Label, "Form1", 4, 40, 58, 12, "Password", Red, Parent, true},
    {"EditPassword", Edit, "Form1", 72, 36, 49, 20, ""},
    {"LabelMsg07", Label, "Form1", 4, 60, 179, 12, " < 半角（英・数・符号）で７桁入力 > ", Parent, Yellow},
    {"LabelMsg08", Label, "Form1", 4, 73, 176, 12, " < 大文字と小文字は区別される > ", Parent, Lime},
    {"LabelMsg03", Label, "Form1", 296, 35, 65, 12, "元ファイル名"},
    {"ListBox1", ListBox, "Form1", 296, 50, 169, 245, ""},
    {"LabelMsg04", Label, "Form1", 230, 322, 95, 12, "元ﾌｧｲﾙのフォルダ"},
    {"Edit1", Edit, "Form1", 230, 336, 235, 20, ""},
    {"GroupBox1", GroupBox, "Form1", 4, 92, 285, 108, " ファイルの準備 ", Maroon},
    {"LabelMsg21", Label, "GroupBox1", 8, 16, 261, 12, "事前に、変換したい元ファイルをフォルダに保存する", Black},
    {"LabelMsg22", Label, "GroupBox1", 8, 32, 82, 12, "暗号化する場合", Red},
    {"LabelMsg23", Label, "GroupBox1", 96, 32, 175, 12, "： ﾃｷｽﾄ・ﾌｧｲﾙを \\Txtﾌｫﾙﾀﾞに保存", Black},
    {"LabelMsg24", Label, "GroupBox1", 8, 48, 82, 12, "復　 元する場合", Blue},
    {"LabelMsg25", Label, "GroupBox1", 96, 48, 176, 12, "： 暗号化ﾌｧｲﾙを \\Cipﾌｫﾙﾀﾞに保存", Black},
    {"LabelMsg26", Label, "GroupBox1", 8, 68, 196, 12, "【参考】保存ﾌｧｲﾙ数は複数可（１～２０）", Maroon, Parent, false, true},
    {"LabelMsg27", Label, "GroupBox1", 8, 86, 202, 12, "《注意》保存ﾌｫﾙﾀﾞ以外は空にすること！", Maroon, Parent, false, true},
    {"GroupBox2", GroupBox, "Form1", 4, 208, 285, 89, " 操作の手順 ", Blue},
    {"LabelMsg09", Label, "GroupBox2", 8, 16, 141, 12, "①Passwordをキー入力する", Black},
    {"LabelMsg10", Label, "GroupBox2", 8, 34, 182, 12, "②元ﾌｧｲﾙを選択する（* 選択ﾌｧｲﾙ）", Black},
    {"LabelMsg11", Label, "GroupBox2", 12, 52, 260, 12, "個々のﾌｧｲﾙを選択／解除する時はﾏｳｽでｸﾘｯｸする"},
    {"LabelMsg12", Label, "GroupBox2", 8, 68, 176, 12, "③「暗号化」／｢復元｣をクリックする", Black},
    {"GroupBox3", GroupBox, "Form1", 4, 308, 210, 54, " 作成ﾌｧｲﾙ／残るﾌｧｲﾙ "},
    {"LabelMsg30", Label, "GroupBox3", 8, 16, 188, 12, "◎変換ﾌｧｲﾙの作成先は \\Destﾌｫﾙﾀﾞ"},
    {"LabelMsg32", Label, "GroupBox3", 8, 32, 174, 12, "◆元ﾌｧｲﾙは保存したﾌｫﾙﾀﾞﾞに残る"},
}};
// clang-format on

// The colour a control's text is drawn in: its own, or the nearest of its
// parents' that has one; `fallback` where none has.
constexpr Rgb TextColour(const Control& control, Rgb fallback) {
  const Control* at = &control;
  while (at != nullptr) {
    const Rgb own = at->colour;
    if (own.red != Parent.red || own.green != Parent.green || own.blue != Parent.blue) return own;
    const Control* next = nullptr;
    for (const Control& candidate : Controls)
      if (std::string_view(candidate.name) == at->parent) next = &candidate;
    at = next;
  }
  return fallback;
}

inline constexpr bool IsParent(Rgb colour) {
  return colour.red == Parent.red && colour.green == Parent.green && colour.blue == Parent.blue;
}

// The hints: the buttons that carry one, and whether it shows as a tooltip.
struct Hint {
  const char* button;
  const char* text;
  bool shown;
};
inline constexpr std::array<Hint, 5> Hints{{
    {"SpButtonAllSelect", "すべての元ファイルを選択する", true},
    {"SpButtonAllClear", "すべての選択をクリアする", true},
    {"SpButtonExit", "終了", true},
    {"SpButtonRestor", "暗号化ファイルを復元する", false},
    {"SpButtonCipher", "", false},
}};

// What a screen reader is told of each control a person acts on or reads:
// its name, and what kind of thing it is.
enum class Role { Label, PushButton, PasswordText, Text, List };
struct Spoken {
  const char* control;
  Role role;
  const char* name;
};
// Every label besides reads as its text.
inline constexpr std::array<Spoken, 8> SpokenControls{{
    {"EditPassword", Role::PasswordText, "Password"},
    {"Edit1", Role::Text, "元ﾌｧｲﾙのフォルダ"},
    {"ListBox1", Role::List, "元ファイル名"},
    {"SpButtonAllSelect", Role::PushButton, "全選択"},
    {"SpButtonAllClear", Role::PushButton, "選択解除"},
    {"SpButtonCipher", Role::PushButton, "暗号化"},
    {"SpButtonRestor", Role::PushButton, "復元"},
    {"SpButtonExit", Role::PushButton, "終了"},
}};

}  // namespace Reference
