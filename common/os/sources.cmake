# The system seam: one header per concern, and of each concern the POSIX or
# the Win32 side, chosen here; what the sides of one system share stays
# beside them (walk_posix.*, win32.*).
velunor_core_sources(
  console.h
  desktop.h
  error.h
  files.h
  folder.h
  identity.h
  memory.h
  paths.h
  process.h
  save.h
  POSIX_SOURCES
  console_posix.cpp
  desktop_posix.cpp
  error_posix.cpp
  files_posix.cpp
  folder_posix.cpp
  identity_posix.cpp
  memory_posix.cpp
  paths_posix.cpp
  process_posix.cpp
  save_posix.cpp
  walk_posix.cpp
  walk_posix.h
  WIN32_SOURCES
  console_win32.cpp
  desktop_win32.cpp
  error_win32.cpp
  files_win32.cpp
  folder_win32.cpp
  identity_win32.cpp
  memory_win32.cpp
  paths_win32.cpp
  process_win32.cpp
  save_win32.cpp
  win32.cpp
  win32.h
)
if(WIN32)
  target_link_libraries(velunor_core PRIVATE shell32 ole32 uuid)
endif()
