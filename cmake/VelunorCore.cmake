# The core's files are listed by the folders that hold them, each in its
# own sources.cmake, which the top-level CMakeLists.txt includes (a folder's
# CMakeLists.txt builds its windows, and a build without Qt skips it).
#   velunor_core_sources(<file>... [POSIX_SOURCES <file>...] [WIN32_SOURCES <file>...])
# Names are relative to the folder of the sources.cmake that calls it;
# POSIX_SOURCES and WIN32_SOURCES are built only on that system.
function(velunor_core_sources)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "" "POSIX_SOURCES;WIN32_SOURCES")
  set(files ${ARG_UNPARSED_ARGUMENTS})
  if(WIN32)
    list(APPEND files ${ARG_WIN32_SOURCES})
  else()
    list(APPEND files ${ARG_POSIX_SOURCES})
  endif()
  list(TRANSFORM files PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
  target_sources(velunor_core PRIVATE ${files})
endfunction()
