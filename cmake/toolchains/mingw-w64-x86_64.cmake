# Cross-compiles for 64-bit Windows with Debian's mingw-w64 GCC (the posix
# thread model, which std::thread needs). TRAVIK_WINDOWS_PREFIX is where the
# libraries built for Windows from Debian's sources are installed (libpng,
# libjpeg, libcurl); scripts/build-windows.sh passes it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

# Pass the prefix on to the try_compile projects CMake makes while configuring.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TRAVIK_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
if(TRAVIK_WINDOWS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${TRAVIK_WINDOWS_PREFIX})
    set(ENV{PKG_CONFIG_LIBDIR} "${TRAVIK_WINDOWS_PREFIX}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# One self-contained executable each: the C and C++ run-time libraries and the
# thread library linked in, so nothing but Windows' own DLLs is needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Static libraries only (zlib for Windows also comes as a DLL import library).
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
