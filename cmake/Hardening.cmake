# Compiler and linker flags: warnings, the sanitizers, the hardening that a program pointed at
# files of unknown origin should have, and builds that do not depend on where they were made.
# Every flag here is GCC's and Clang's spelling, so other compilers get none of them.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  message(STATUS "Modpeek: ${CMAKE_CXX_COMPILER_ID} gets no warning or hardening flags")
  return()
endif()

include(CheckCXXCompilerFlag)

add_compile_options(-Wall -Wextra -Wpedantic -Wconversion -Wno-sign-conversion)

if(MODPEEK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Position-independent code throughout, so the executables keep address-space randomisation.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "MODPEEK_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    add_compile_options(${flag})
  endif()
endforeach()
# Fortified string and memory calls need the optimiser; the sanitizers check the same calls
# themselves and do not mix with it.
if(NOT MODPEEK_SANITIZE)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE$<SEMICOLON>-D_FORTIFY_SOURCE=2>)
endif()
if(NOT APPLE)
  # Full RELRO and immediate binding: no writable relocation is left once the program runs.
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

# No build folder in the binaries: two builds of the same source give the same bytes.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
