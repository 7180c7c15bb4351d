#pragma once

// The control identifier of each of the window's 35 controls, in their
// declaration order, so that the window's own code and its tests find a
// control by its given name: GetDlgItem(parent, ControlId::ListBox1). They
// start above IDOK and IDCANCEL, which the dialog keys send.

namespace ControlId {
inline constexpr int PanelBar = 100;
inline constexpr int Panel1 = 101;
inline constexpr int Panel2 = 102;
inline constexpr int Panel3 = 103;
inline constexpr int PanelExit = 104;
inline constexpr int SpButtonExit = 105;
inline constexpr int SpButtonAllSelect = 106;
inline constexpr int SpButtonAllClear = 107;
inline constexpr int SpButtonCipher = 108;
inline constexpr int SpButtonRestor = 109;
inline constexpr int GroupBox1 = 110;
inline constexpr int GroupBox2 = 111;
inline constexpr int GroupBox3 = 112;
inline constexpr int ListBox1 = 113;
inline constexpr int EditPassword = 114;
inline constexpr int Edit1 = 115;
inline constexpr int LabelMsg01 = 116;
inline constexpr int LabelMsg02 = 117;
inline constexpr int LabelMsg03 = 118;
inline constexpr int LabelMsg04 = 119;
inline constexpr int LabelMsg07 = 120;
inline constexpr int LabelMsg08 = 121;
inline constexpr int LabelMsg09 = 122;
inline constexpr int LabelMsg10 = 123;
inline constexpr int LabelMsg12 = 124;
inline constexpr int LabelMsg21 = 125;
inline constexpr int LabelMsg22 = 126;
inline constexpr int LabelMsg23 = 127;
inline constexpr int LabelMsg24 = 128;
inline constexpr int LabelMsg25 = 129;
inline constexpr int LabelMsg27 = 130;
inline constexpr int LabelMsg26 = 131;
inline constexpr int LabelMsg32 = 132;
inline constexpr int LabelMsg30 = 133;
inline constexpr int LabelMsg11 = 134;
}  // namespace ControlId
