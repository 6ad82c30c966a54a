# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread
# model, which has std::thread and std::mutex). Programs are linked statically:
# they import Windows' own DLLs only. Test programs run under wine.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_PREFIX_PATH=<libraries> ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_target x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_target}-g++-posix)
set(CMAKE_RC_COMPILER ${_target}-windres)
set(CMAKE_AR /usr/bin/${_target}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${_target}-ranlib CACHE FILEPATH "")

# Headers, libraries and packages come from the MinGW root and the prefixes
# given; programs from the build machine. A prefix in CMAKE_PREFIX_PATH is
# also a root: in ONLY mode it would otherwise be looked for under the MinGW root.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${_target} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .dll.a .lib)

# pkg-config answers with the static libraries' dependencies too.
set(PKG_CONFIG_ARGN --static CACHE STRING "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
endif()
