#pragma once

// Keeps a password field's characters out of what accessibility clients
// hear. Qt masks the field's text and value when a screen reader asks for
// them, but the events that tell of a change carry the characters typed or
// erased as they are, to every client on the accessibility bus: a screen
// reader speaks them. Once installed, every text event of a line edit that
// does not show its text carries as many mask characters instead.

// Installs the filter over whatever handler was there; once is enough for
// the process, and a second call changes nothing.
void MaskPasswordAccessibilityEvents();
