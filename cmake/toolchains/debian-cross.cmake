# Cross-building with Debian's cross compiler for the target that the toolchain file including
# this one names (MODPEEK_CROSS_TRIPLE, CMAKE_SYSTEM_PROCESSOR, MODPEEK_QEMU), and running the
# results under qemu-user, which finds the target's C library in Debian's cross folder.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${MODPEEK_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${MODPEEK_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
# The JSON and argument libraries are header-only and the same for every target: their CMake
# packages are the build machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR ${MODPEEK_QEMU} -L /usr/${MODPEEK_CROSS_TRIPLE})
