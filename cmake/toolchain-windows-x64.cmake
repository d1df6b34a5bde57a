# Cross-builds the Windows x64 programs with Debian's mingw-w64 (packages
# g++-mingw-w64-x86-64-posix, and wine to run the tests):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-windows-x64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests and the programs they start run under Wine.
# Debian's wine64 loader itself, without the wrapper that warns of a missing
# 32-bit Wine on every start.
find_program(BLOCKCFG_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(BLOCKCFG_WINE NAMES wine64 wine)
if(BLOCKCFG_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BLOCKCFG_WINE})
endif()
