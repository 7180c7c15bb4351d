#pragma once

// Text for a person's terminal or log: the names in it are outside input
// (a file's name may hold any byte but "/" and NUL), and a control byte
// passed on raw could move the cursor, clear the screen, set the
// terminal's title or forge a line. Every control byte (C0, DEL, and the C1
// controls U+0080 to U+009F) and every byte that is not valid in the
// terminal's encoding is shown as a backslash and three octal digits, as
// "\033" for ESC; everything else is kept as it is. JSON lines keep the
// exact names and do not go through here.

#include <string>
#include <string_view>

// `utf8` tells whether the terminal shows UTF-8; where it does not, every
// byte outside ASCII is shown escaped.
std::string ForPerson(std::string_view text, bool utf8);
