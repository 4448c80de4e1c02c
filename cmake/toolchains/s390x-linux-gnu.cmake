# s390x: Debian's s390x-linux-gnu-g++, run under qemu-s390x.
set(MODPEEK_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(MODPEEK_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
