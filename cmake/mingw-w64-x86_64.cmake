# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# std::thread and std::mutex work). Used for Qt itself and for Vantel.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_vantel_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_vantel_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_vantel_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_vantel_mingw}-windres)
set(CMAKE_AR ${_vantel_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_vantel_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the MinGW root and from the folders in
# CMAKE_PREFIX_PATH (the cross-built Qt and SQLite); programs (moc, rcc,
# rsvg-convert) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_vantel_mingw} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
