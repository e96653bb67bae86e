# The core's files in common/: texts, line lists, file load and save, and
# SHA-256 from each system's own library.
velunor_core_sources(
  apptext.cpp
  apptext.h
  bytesearch.cpp
  bytesearch.h
  cp1250.cpp
  cp1250.h
  devicename.cpp
  devicename.h
  fileclash.cpp
  fileclash.h
  fileerror.cpp
  fileerror.h
  filereader.cpp
  filereader.h
  linelist.cpp
  linelist.h
  linestream.cpp
  linestream.h
  polishcount.cpp
  polishcount.h
  safefile.cpp
  safefile.h
  sha256.h
  standardstream.cpp
  standardstream.h
  strtoint.cpp
  strtoint.h
  temporaryname.h
  textbuffer.cpp
  textbuffer.h
  usererror.h
  utf8.h
  versiontext.cpp
  versiontext.h
  POSIX_SOURCES
  sha256_nettle.cpp
  wineprefix.cpp
  wineprefix.h
  WIN32_SOURCES
  sha256_bcrypt.cpp
)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/versiontext.cpp PROPERTIES
  COMPILE_DEFINITIONS VELUNOR_VERSION="${PROJECT_VERSION}")
# SHA-256 for the conversion's record (the manifest): the system's CNG on
# Windows, nettle elsewhere.
if(WIN32)
  target_link_libraries(velunor_core PRIVATE bcrypt)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
  target_link_libraries(velunor_core PRIVATE PkgConfig::NETTLE)
endif()
