# Cross-builds the Linux arm64 programs with Debian's aarch64 toolchain
# (packages g++-aarch64-linux-gnu, and qemu-user to run the tests):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-linux-arm64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(BLOCKCFG_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(BLOCKCFG_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BLOCKCFG_QEMU} -L /usr/aarch64-linux-gnu)
endif()
