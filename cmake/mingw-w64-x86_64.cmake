# Cross-building Pelvox for 64-bit Windows with Debian's MinGW-w64 (posix
# threads, for std::thread). scripts/windows uses it:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DwxWidgets_CONFIG_EXECUTABLE=<wx for MinGW>/bin/wx-config ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(pelvox_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${pelvox_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${pelvox_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${pelvox_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${pelvox_mingw})
# wx's own libraries are found where its wx-config lives.
if(wxWidgets_CONFIG_EXECUTABLE)
  get_filename_component(pelvox_wx_prefix ${wxWidgets_CONFIG_EXECUTABLE} DIRECTORY)
  get_filename_component(pelvox_wx_prefix ${pelvox_wx_prefix} DIRECTORY)
  list(APPEND CMAKE_FIND_ROOT_PATH ${pelvox_wx_prefix})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Test programs run under Wine (ctest, gtest_discover_tests).
find_program(PELVOX_WINE wine)
if(PELVOX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PELVOX_WINE})
endif()
