# Cross-compiles for Windows x86_64 with Debian's mingw-w64 compilers. The
# posix thread model is the one whose C++ library has std::thread, which Qt
# needs.
#
# TANDRY_WINDOWS_PREFIX names the folder that holds the Windows builds of Qt,
# QtKeychain and QCoro (scripts/windows/toolchain.sh makes it and prints it).
# The Qt host tools (moc, rcc, uic) come from the Linux Qt of the same version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TANDRY_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TANDRY_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TANDRY_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TANDRY_MINGW_TRIPLE}-windres)

# try_compile projects read this file again; they need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TANDRY_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${TANDRY_MINGW_TRIPLE})
if(TANDRY_WINDOWS_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${TANDRY_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT QT_HOST_PATH)
    set(QT_HOST_PATH /usr)
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
