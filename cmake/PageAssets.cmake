# The collection page's markup, style and script, built into modpeek-scan as C++ strings, with
# the SHA-256 of the style and of the script, by which the page's Content-Security-Policy names
# the only inline style and script it allows.

# Writes `header`, which declares the page's parts in namespace modpeek.
function(modpeek_page_assets folder header)
  set(body "// Made by cmake/PageAssets.cmake from ${folder}: not to be edited.\n#pragma once\n\n#include <string_view>\n\nnamespace modpeek {\n")
  foreach(part html css js)
    set(file "${folder}/page.${part}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file(READ "${file}" content)
    string(FIND "${content}" ")page\"" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "${file} holds the literal's end, )page\"")
    endif()
    string(APPEND body "inline constexpr std::string_view kPage_${part} = R\"page(${content})page\";\n")
    if(NOT part STREQUAL "html")
      string(SHA256 digest "${content}")
      # Its 32 bytes, a zero among them too.
      string(REGEX REPLACE "(..)" "\\\\x\\1" digest "${digest}")
      string(APPEND body "inline constexpr std::string_view kPage_${part}_sha256(\"${digest}\", 32);\n")
    endif()
  endforeach()
  string(APPEND body "}  // namespace modpeek\n")
  # Written where it changed alone, so that a configure does not build the scan again.
  file(WRITE "${header}.new" "${body}")
  configure_file("${header}.new" "${header}" COPYONLY)
  file(REMOVE "${header}.new")
endfunction()
