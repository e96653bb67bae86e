# Windows resources of a program: the application icon and the version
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
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the file as UTF-8, so the Polish description survives.
  set_source_files_properties(${rc} PROPERTIES COMPILE_OPTIONS "-c65001"
                              OBJECT_DEPENDS ${VELUNOR_RC_ICON})
endfunction()
