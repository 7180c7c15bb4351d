#pragma once

// The numbers of the program's resources, shared by txtcip.rc and the code
// that loads them.

#define IDI_TXTCIP 1
#define IDB_EXIT_BUTTON 2
