# Windows resources of a program: the application icon, the application
# manifest (packaging/windows/velunor.manifest.in) and the version
# information Explorer shows (packaging/windows/version.rc.in).
#   velunor_windows_resources(TARGET DESCRIPTION)
function(velunor_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(VELUNOR_RC_NAME ${target})
  set(VELUNOR_RC_FILE ${target}.exe)
  set(VELUNOR_RC_DESCRIPTION "${description}")
  set(VELUNOR_RC_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/velunor.ico)
  set(VELUNOR_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  # The year of the copyright is the one the package's licence file gives.
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright copyright_line
       REGEX "^Copyright: [0-9]+" LIMIT_COUNT 1)
  string(REGEX REPLACE "^Copyright: ([0-9]+).*" "\\1" VELUNOR_RC_YEAR "${copyright_line}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/velunor.manifest.in
                 ${VELUNOR_RC_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the file as UTF-8, so the Polish description survives.
  set_source_files_properties(${rc} PROPERTIES COMPILE_OPTIONS "-c65001"
                              OBJECT_DEPENDS "${VELUNOR_RC_ICON};${VELUNOR_RC_MANIFEST}")
endfunction()
