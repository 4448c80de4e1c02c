# How the executables link their C and C++ runtimes. A run of Modpeek costs little more than
# starting a process, and a program with its runtime linked in starts without the dynamic
# loader's work: the release build links it in where the toolchain can, as a position-
# independent (static-pie) executable, so it keeps address-space randomisation.
include(CheckCXXSourceCompiles)

# Whether the toolchain links a static-pie C++ program with threads (glibc on Linux does).
set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
set(CMAKE_REQUIRED_FLAGS -fPIE)
check_cxx_source_compiles([[
  #include <thread>
  #if !defined(__linux__) || !defined(__GLIBC__)
  #error the runtimes are linked in only on Linux with glibc
  #endif
  int main() { std::thread t([] {}); t.join(); }
]] MODPEEK_CAN_LINK_STATIC_PIE)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_FLAGS)

# The default follows the build type at every configure, unless the option was set by hand.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT MODPEEK_SANITIZE AND MODPEEK_CAN_LINK_STATIC_PIE)
  set(static_default ON)
else()
  set(static_default OFF)
endif()
if(DEFINED CACHE{MODPEEK_STATIC_RUNTIME} AND NOT DEFINED CACHE{MODPEEK_STATIC_RUNTIME_DEFAULT})
  set(MODPEEK_STATIC_RUNTIME_BY_HAND ON CACHE INTERNAL "")
elseif(DEFINED CACHE{MODPEEK_STATIC_RUNTIME_DEFAULT}
       AND NOT MODPEEK_STATIC_RUNTIME STREQUAL MODPEEK_STATIC_RUNTIME_DEFAULT)
  set(MODPEEK_STATIC_RUNTIME_BY_HAND ON CACHE INTERNAL "")
endif()
if(NOT MODPEEK_STATIC_RUNTIME_BY_HAND)
  set(MODPEEK_STATIC_RUNTIME ${static_default} CACHE BOOL
      "Link the C and C++ runtimes into the executables (static-pie)" FORCE)
endif()
set(MODPEEK_STATIC_RUNTIME_DEFAULT ${MODPEEK_STATIC_RUNTIME} CACHE INTERNAL "")

if(MODPEEK_STATIC_RUNTIME AND NOT MODPEEK_CAN_LINK_STATIC_PIE)
  message(STATUS "Modpeek: this toolchain cannot link a static-pie program; building dynamic")
  set(modpeek_static_link OFF)
else()
  set(modpeek_static_link ${MODPEEK_STATIC_RUNTIME})
endif()

# Links one executable as a position-independent dynamic program.
function(modpeek_link_dynamic target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
    target_link_options(${target} PRIVATE -pie)
  endif()
endfunction()

# Links one executable as chosen: static-pie, or a position-independent dynamic program.
function(modpeek_link_runtime target)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  if(modpeek_static_link)
    target_link_options(${target} PRIVATE -static-pie)
  else()
    modpeek_link_dynamic(${target})
  endif()
endfunction()
