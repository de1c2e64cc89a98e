# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix thread model), the C and
# C++ runtimes linked in statically so the programs need no DLL beside them, and runs what it
# builds (test discovery included) through wine.
#
# ZENTRIO_WINDOWS_PREFIX names the folder the libraries were cross-built into; it comes from
# the cache or from the environment variable of the same name.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT ZENTRIO_WINDOWS_PREFIX AND DEFINED ENV{ZENTRIO_WINDOWS_PREFIX})
  set(ZENTRIO_WINDOWS_PREFIX "$ENV{ZENTRIO_WINDOWS_PREFIX}")
endif()
# try_compile projects read this file again: hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZENTRIO_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${ZENTRIO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see the cross-built libraries only, never the machine's own.
if(ZENTRIO_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${ZENTRIO_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run")
