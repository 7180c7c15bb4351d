#pragma once

// What the window tells accessibility clients beyond what Qt tells by
// itself.
//
// A password field's characters are kept out of what they hear. Qt masks
// the field's text and value when a screen reader asks for them, but the
// events that tell of a change carry the characters typed or erased as
// they are, to every client on the accessibility bus: a screen reader
// speaks them. Once installed, every text event of a line edit that does
// not show its text carries as many mask characters instead.
//
// The window itself is a frame, as a top-level window is to a screen
// reader (whose "read the title" looks for one), not a bare panel.

// Installs both over whatever was there; once is enough for the process,
// and a second call changes nothing.
void InstallWindowAccessibility();

class QListWidget;
class QString;
class QWidget;

// Tells a reader `text` as a notification of the window `window`, for what
// no control shows by itself changing (every mark at once).
void TellReader(QWidget* window, const QString& text);

// Tells a reader that the file row `row` is now marked or no longer, as a
// change of its selection in a list of many choices: a reader speaks it on
// the row that has the focus.
void TellRowMarkChanged(QListWidget* list, int row, bool marked);
// Tells a reader which row is current once the list has the focus, after
// the list itself: a reader speaks the row it lands on.
void TellCurrentRow(QListWidget* list);
