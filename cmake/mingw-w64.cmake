# Cross-builds the core for 64-bit Windows with mingw-w64 and runs its tests under Wine:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DFERRIX_WIDGETS=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(FERRIX_MINGW x86_64-w64-mingw32)

# The posix-threads variant: the win32-threads one has no std::mutex, which GoogleTest needs.
find_program(CMAKE_CXX_COMPILER NAMES ${FERRIX_MINGW}-g++-posix REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${FERRIX_MINGW}-gcc-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${FERRIX_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${FERRIX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static: otherwise the programs look for libstdc++-6.dll and friends, which Wine does not have.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine runs the test programs, quietly, without install dialogs for Mono or Gecko,
# in a prefix of its own inside the build folder (created on the first run).
find_program(FERRIX_WINE NAMES wine wine64 REQUIRED)
set(FERRIX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" WINEPREFIX=${FERRIX_WINEPREFIX}
    ${FERRIX_WINE})
