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

# The module player's libraries for the target, Debian's packages that `install-deps ci` unpacks
# into a folder of their own. The programs and tests built here find them by the path written
# into them, which, unlike a newer run path, serves the libraries' own libraries too.
set(modpeek_target_libraries /usr/local/lib/modpeek-cross/${MODPEEK_CROSS_TRIPLE})
list(APPEND CMAKE_FIND_ROOT_PATH ${modpeek_target_libraries})
set(CMAKE_LIBRARY_ARCHITECTURE ${MODPEEK_CROSS_TRIPLE})
set(modpeek_target_library_folders
  ${modpeek_target_libraries}/usr/lib/${MODPEEK_CROSS_TRIPLE} ${modpeek_target_libraries}/lib/${MODPEEK_CROSS_TRIPLE})
set(CMAKE_BUILD_RPATH ${modpeek_target_library_folders})
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,--disable-new-dtags)
