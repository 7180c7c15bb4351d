#pragma once

// Tells whether the Windows program runs on Windows itself or under Wine on
// Linux, whose files differ where links are concerned: Wine shows a symbolic
// link of Linux to a file as the plain file it leads to, by its handle and in
// its folder's listing alike, and acts on a file by the path of Linux that it
// was opened at. Windows only.

enum class Win32Host { Windows, Wine };

// The system the program runs on, asked once.
Win32Host RunningHost();
