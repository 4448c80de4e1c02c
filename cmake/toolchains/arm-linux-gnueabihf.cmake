# armhf: Debian's arm-linux-gnueabihf-g++, run under qemu-arm.
set(MODPEEK_CROSS_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(MODPEEK_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
