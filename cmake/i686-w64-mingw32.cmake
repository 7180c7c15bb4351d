# The 32-bit Windows build. This machine's Wine runs no 32-bit programs, so
# it is built, never run: configure it with TXTCIP_TESTS off.
set(mingw_triple i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
