# Cross-builds tovik for 64-bit Arm Linux with Debian's cross compiler; the tests run under
# qemu-aarch64 (user-mode emulation), which finds the target's loader and libraries in its root.
# The tool alone needs no emulator: a build with tests fails without one (CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(tovik_target_root /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${tovik_target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The target's own binutils read the tool's headers and strip the packaged tool.
set(CMAKE_READELF aarch64-linux-gnu-readelf)
set(CMAKE_OBJCOPY aarch64-linux-gnu-objcopy)
set(CMAKE_STRIP aarch64-linux-gnu-strip)

# CTest runs the test programs, and lists their cases, under the emulator; the tests that start
# the tool themselves start it through it too (cmake/googletest.cmake).
find_program(TOVIK_QEMU_AARCH64 qemu-aarch64)
if(TOVIK_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TOVIK_QEMU_AARCH64};-L;${tovik_target_root}")
else()
  set(TOVIK_MISSING_EMULATOR "qemu-aarch64 (Debian's package qemu-user)")
endif()
