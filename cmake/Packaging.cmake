# Installing, and the Debian package: the programs, their manual pages gzipped, the licence as
# a Debian copyright file, a changelog, and the reasons where the package differs from policy.
include(GNUInstallDirs)

install(TARGETS modpeek modpeek-scan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The scan's worker is no command of its own: the scan finds it in its package's folder.
install(TARGETS modpeek-worker RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/modpeek)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/modpeek)
find_program(GZIP gzip)
# gzip -n leaves out the name and time, so the compressed files are the same at every build.
function(modpeek_install_gzipped source destination)
  get_filename_component(name ${source} NAME)
  if(NOT GZIP)
    install(FILES ${source} DESTINATION ${destination})
    return()
  endif()
  set(gzipped ${CMAKE_CURRENT_BINARY_DIR}/gzipped/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/gzipped
    COMMAND ${GZIP} -9nc ${source} > ${gzipped}
    DEPENDS ${source} VERBATIM)
  add_custom_target(gzip-${name} ALL DEPENDS ${gzipped})
  install(FILES ${gzipped} DESTINATION ${destination})
endfunction()

modpeek_install_gzipped(${PROJECT_SOURCE_DIR}/doc/modpeek.1 ${CMAKE_INSTALL_MANDIR}/man1)
modpeek_install_gzipped(${PROJECT_SOURCE_DIR}/doc/modpeek-scan.1 ${CMAKE_INSTALL_MANDIR}/man1)
modpeek_install_gzipped(${PROJECT_SOURCE_DIR}/packaging/changelog ${doc_dir})

# Shell completions, where each shell looks for them: bash-completion loads a command's file by
# the command's name, fish reads its vendors' folder under every data folder, and zsh has
# site-functions under /usr/local and Debian's vendor-completions under /usr.
set(completions ${PROJECT_SOURCE_DIR}/completions)
foreach(program modpeek modpeek-scan)
  install(FILES ${completions}/${program}.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME ${program})
  install(FILES ${completions}/${program}.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
endforeach()
install(CODE "set(modpeek_zsh_completions \"${completions}/_modpeek;${completions}/_modpeek-scan\")
              set(modpeek_data_dir \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(modpeek_zsh_dir "${modpeek_data_dir}/zsh/vendor-completions")
  else()
    set(modpeek_zsh_dir "${modpeek_data_dir}/zsh/site-functions")
  endif()
  file(INSTALL ${modpeek_zsh_completions} DESTINATION "${CMAKE_INSTALL_PREFIX}/${modpeek_zsh_dir}")
]])
install(FILES packaging/copyright DESTINATION ${doc_dir})
# The overrides are for lintian, which reads them from a package under /usr: a prefix of a
# user's own, or /usr/local, gets none.
if(modpeek_static_link)
  install(CODE "set(modpeek_lintian_overrides \"${PROJECT_SOURCE_DIR}/packaging/lintian-overrides\")")
  install(CODE [[
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
      file(INSTALL "${modpeek_lintian_overrides}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${modpeek_data_dir}/lintian/overrides"
           RENAME modpeek)
    endif()
  ]])
endif()

set(CPACK_PACKAGE_NAME modpeek)
set(CPACK_PACKAGE_VENDOR "The Modpeek Team")
set(CPACK_PACKAGE_CONTACT "The Modpeek Team <modpeek@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the headers of tracker-music and sound files")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://example.org/modpeek")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package is for the machine the programs were built for, not the one that built them: the
# compiler, with its flags (-m32, say), names that machine's multiarch tuple, and dpkg its
# Debian architecture. Without those tools CPack asks dpkg for the build machine's own.
separate_arguments(modpeek_compile_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${modpeek_compile_flags} -print-multiarch
                OUTPUT_VARIABLE modpeek_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
find_program(DPKG_ARCHITECTURE dpkg-architecture)
if(modpeek_multiarch AND DPKG_ARCHITECTURE)
  execute_process(COMMAND ${DPKG_ARCHITECTURE} -t${modpeek_multiarch} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE modpeek_package_architecture OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(modpeek_package_architecture)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${modpeek_package_architecture})
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Modpeek reads the first 128 bytes of a tracker-music or sound file, tells
from their signature bytes which of twenty-two kinds of file it is and
shows one text screen about it: Impulse Tracker modules, samples and
instruments get full header reports, Fast Tracker files and seventeen
other formats (Scream Tracker III, 669, MIDI, WAV, VOC and more) are named.
.
modpeek-scan catalogues whole collections the same way, as JSON Lines, on
all cores, with every value of each kind's header, and names MOD, AIFF,
FLAC, Ogg and MPEG audio files too.]])
include(CPack)
