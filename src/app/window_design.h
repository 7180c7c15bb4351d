#pragma once

// The window's design as data, written once for both windows: the window's
// size, caption and font, and one row per control (given name, kind, parent,
// place and size at 96 dots per inch, text, colours, font style, hint). Each
// TForm1 builds its controls from these rows in a loop and scales them for
// its screen; nothing here knows a toolkit.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct DesignColour {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend constexpr bool operator==(DesignColour, DesignColour) = default;
};

namespace DesignColours {
inline constexpr DesignColour Red{0xFF, 0x00, 0x00};
inline constexpr DesignColour Blue{0x00, 0x00, 0xFF};
inline constexpr DesignColour Maroon{0x80, 0x00, 0x00};
inline constexpr DesignColour Black{0x00, 0x00, 0x00};
inline constexpr DesignColour Yellow{0xFF, 0xFF, 0x00};
inline constexpr DesignColour Lime{0x00, 0xFF, 0x00};
}  // namespace DesignColours

enum class ControlKind { Panel, Label, SpeedButton, GroupBox, Edit, ListBox };

struct ControlDesign {
  std::string_view name;
  ControlKind kind;
  // The given name of the parent; "Form1" is the window itself.
  std::string_view parent;
  int left;
  int top;
  int width;
  int height;
  std::string_view text;
  // The text colour; none takes the parent's.
  std::optional<DesignColour> colour = std::nullopt;
  // A background of the control's own; none shows the parent's.
  std::optional<DesignColour> background = std::nullopt;
  bool bold = false;
  bool underlined = false;
  std::string_view hint = {};
  bool hintShown = false;
  bool enabledAtStart = true;
};

namespace WindowDesign {

// The version is the project's (TXTCIP_WINDOW_VERSION, from CMake).
inline constexpr std::string_view Caption = " ファイルの暗号化／復元　Ver " TXTCIP_WINDOW_VERSION;
inline constexpr int ClientWidth = 472;
inline constexpr int ClientHeight = 368;
// The design's pixels are those of a screen of 96 dots per inch.
inline constexpr int DesignDpi = 96;
// The window font, then the faces that stand in for it where it is missing;
// IPAPGothic shares its metrics.
inline constexpr std::array<std::string_view, 3> FontFaces{"ＭＳ Ｐゴシック", "MS PGothic",
                                                           "IPAPGothic"};
inline constexpr int FontPixelHeight = 12;
// Every list row is as high as the font, so that all 20 fit without
// scrolling.
inline constexpr int RowHeight = 12;
// The exit button's picture: a normal and a disabled half, side by side.
inline constexpr int ExitPictureSize = 20;

using namespace DesignColours;
using enum ControlKind;

// The rows in the order the controls are made: a parent before its
// children, a field's caption just before the field (screen readers on
// Windows name a field by the label made before it), and the three fields
// in their keyboard order.
inline constexpr std::array Controls{
    // clang-format off
    ControlDesign{"PanelBar", Panel, "Form1", 0, 0, 472, 31, ""},
    ControlDesign{"Panel1", Panel, "PanelBar", 0, 0, 219, 31, ""},
    ControlDesign{"LabelMsg01", Label, "Panel1", 8, 10, 64, 12, "元ﾌｧｲﾙ選択"},
    ControlDesign{"SpButtonAllSelect", SpeedButton, "Panel1", 80, 3, 62, 25, "全選択", {}, {}, false, false, "すべての元ファイルを選択する", true},
    ControlDesign{"SpButtonAllClear", SpeedButton, "Panel1", 148, 3, 62, 25, "選択解除", {}, {}, false, false, "すべての選択をクリアする", true},
    ControlDesign{"Panel2", Panel, "PanelBar", 220, 0, 90, 31, ""},
    ControlDesign{"SpButtonCipher", SpeedButton, "Panel2", 15, 3, 60, 25, "暗号化", Red, {}, false, false, {}, false, false},
    ControlDesign{"Panel3", Panel, "PanelBar", 311, 0, 90, 31, ""},
    ControlDesign{"SpButtonRestor", SpeedButton, "Panel3", 15, 3, 60, 25, "復元", Blue, {}, false, false, "暗号化ファイルを復元する", false, false},
    ControlDesign{"PanelExit", Panel, "PanelBar", 400, 0, 70, 31, ""},
    ControlDesign{"SpButtonExit", SpeedButton, "PanelExit", 10, 3, 49, 25, "", {}, {}, false, false, "終了", true},
    ControlDesign{"LabelMsg02", Label, "Form1", 4, 40, 58, 12, "Password", Red, {}, true},
    ControlDesign{"EditPassword", Edit, "Form1", 72, 36, 49, 20, ""},
    ControlDesign{"LabelMsg07", Label, "Form1", 4, 60, 179, 12, " < 半角（英・数・符号）で７桁入力 > ", {}, Yellow},
    ControlDesign{"LabelMsg08", Label, "Form1", 4, 73, 176, 12, " < 大文字と小文字は区別される > ", {}, Lime},
    ControlDesign{"LabelMsg04", Label, "Form1", 230, 322, 95, 12, "元ﾌｧｲﾙのフォルダ"},
    ControlDesign{"Edit1", Edit, "Form1", 230, 336, 235, 20, ""},
    ControlDesign{"LabelMsg03", Label, "Form1", 296, 35, 65, 12, "元ファイル名"},
    ControlDesign{"ListBox1", ListBox, "Form1", 296, 50, 169, 245, ""},
    ControlDesign{"GroupBox1", GroupBox, "Form1", 4, 92, 285, 108, " ファイルの準備 ", Maroon},
    ControlDesign{"LabelMsg21", Label, "GroupBox1", 8, 16, 261, 12, "事前に、変換したい元ファイルをフォルダに保存する", Black},
    ControlDesign{"LabelMsg22", Label, "GroupBox1", 8, 32, 82, 12, "暗号化する場合", Red},
    ControlDesign{"LabelMsg23", Label, "GroupBox1", 96, 32, 175, 12, "： ﾃｷｽﾄ・ﾌｧｲﾙを \\Txtﾌｫﾙﾀﾞに保存", Black},
    ControlDesign{"LabelMsg24", Label, "GroupBox1", 8, 48, 82, 12, "復　 元する場合", Blue},
    ControlDesign{"LabelMsg25", Label, "GroupBox1", 96, 48, 176, 12, "： 暗号化ﾌｧｲﾙを \\Cipﾌｫﾙﾀﾞに保存", Black},
    ControlDesign{"LabelMsg27", Label, "GroupBox1", 8, 86, 202, 12, "《注意》保存ﾌｫﾙﾀﾞ以外は空にすること！", Maroon, {}, false, true},
    ControlDesign{"LabelMsg26", Label, "GroupBox1", 8, 68, 196, 12, "【参考】保存ﾌｧｲﾙ数は複数可（１～２０）", Maroon, {}, false, true},
    ControlDesign{"GroupBox2", GroupBox, "Form1", 4, 208, 285, 89, " 操作の手順 ", Blue},
    ControlDesign{"LabelMsg09", Label, "GroupBox2", 8, 16, 141, 12, "①Passwordをキー入力する", Black},
    ControlDesign{"LabelMsg10", Label, "GroupBox2", 8, 34, 182, 12, "②元ﾌｧｲﾙを選択する（* 選択ﾌｧｲﾙ）", Black},
    ControlDesign{"LabelMsg12", Label, "GroupBox2", 8, 68, 176, 12, "③「暗号化」／｢復元｣をクリックする", Black},
    // Takes its group's colour.
    ControlDesign{"LabelMsg11", Label, "GroupBox2", 12, 52, 260, 12, "個々のﾌｧｲﾙを選択／解除する時はﾏｳｽでｸﾘｯｸする"},
    ControlDesign{"GroupBox3", GroupBox, "Form1", 4, 308, 210, 54, " 作成ﾌｧｲﾙ／残るﾌｧｲﾙ "},
    ControlDesign{"LabelMsg32", Label, "GroupBox3", 8, 32, 174, 12, "◆元ﾌｧｲﾙは保存したﾌｫﾙﾀﾞﾞに残る"},
    ControlDesign{"LabelMsg30", Label, "GroupBox3", 8, 16, 188, 12, "◎変換ﾌｧｲﾙの作成先は \\Destﾌｫﾙﾀﾞ"},
    // clang-format on
};

// The row of the control of that given name; null for any other name.
constexpr const ControlDesign* Find(std::string_view name) {
  for (const ControlDesign& control : Controls)
    if (control.name == name) return &control;
  return nullptr;
}

}  // namespace WindowDesign

namespace WindowDesign {

// The caption of a field or of the list: the label made just before it, as
// screen readers on Windows find it; empty for a control without one.
constexpr std::string_view CaptionOf(std::string_view field) {
  const ControlDesign* previous = nullptr;
  for (const ControlDesign& control : Controls) {
    if (control.name == field)
      return previous != nullptr && previous->kind == ControlKind::Label ? previous->text
                                                                         : std::string_view();
    previous = &control;
  }
  return {};
}

// The name a screen reader gives a speed button: its caption, or for the
// exit button, which shows a picture instead, its hint.
constexpr std::string_view SpokenName(const ControlDesign& button) {
  return button.text.empty() ? button.hint : button.text;
}

// The text of a label of the design, without the brackets and spaces that
// frame it on screen (" < ... > ").
inline std::string LabelWords(std::string_view name) {
  const ControlDesign* label = Find(name);
  std::string_view text = label != nullptr ? label->text : std::string_view();
  while (!text.empty() && (text.front() == ' ' || text.front() == '<')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '>')) text.remove_suffix(1);
  return std::string(text);
}

// What a screen reader tells of the password field after its name, when
// asked: its rules, which the two labels beneath it show. Empty for the
// others; the list's description tells its state as well as its keys
// (spoken_readings.h).
inline std::string SpokenDescription(std::string_view field) {
  if (field == "EditPassword") return LabelWords("LabelMsg07") + "、" + LabelWords("LabelMsg08");
  return {};
}

}  // namespace WindowDesign

namespace WindowDesign {

// The colour a control's text is drawn in where the toolkit does not pass
// colours down by itself: its own, else the nearest parent's; none means
// the system's text colour.
constexpr std::optional<DesignColour> TextColourOf(const ControlDesign& control) {
  for (const ControlDesign* at = &control; at != nullptr; at = Find(at->parent))
    if (at->colour) return at->colour;
  return std::nullopt;
}

}  // namespace WindowDesign
