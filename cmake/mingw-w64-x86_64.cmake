# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain
# (packages g++-mingw-w64-x86-64-posix and binutils-mingw-w64-x86-64).
#
# The -posix compilers are used: their C++ library has std::thread and
# std::mutex. Libraries and packages are searched for only below the mingw
# root and below every folder given in CMAKE_PREFIX_PATH (a cross-built Qt,
# a cross-built GoogleTest); programs (moc, rcc, uic, ...) are the host's.
#
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         [-DCMAKE_PREFIX_PATH=/opt/qt-mingw;/opt/gtest-mingw]
#
# VELUNOR_STATIC_RUNTIME (default ON) links libgcc, libstdc++ and
# winpthread into every program, so that a copied folder of programs runs
# on a Windows without the mingw runtime DLLs. Turn it off when the programs
# link DLLs built against the shared runtime (Qt) and copy the runtime DLLs
# beside them instead.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(VELUNOR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELUNOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELUNOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELUNOR_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VELUNOR_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${VELUNOR_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "Archive indexer")

# The toolchain file is read again for every try_compile: only the first
# read sees the user's variables, so they are passed on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CMAKE_PREFIX_PATH VELUNOR_STATIC_RUNTIME)

set(CMAKE_FIND_ROOT_PATH /usr/${VELUNOR_MINGW_TRIPLE})
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${prefix})
endforeach()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT DEFINED VELUNOR_STATIC_RUNTIME OR VELUNOR_STATIC_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
endif()
