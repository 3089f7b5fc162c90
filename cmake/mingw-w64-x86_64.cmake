# Cross-compiles for 64-bit Windows with Debian's mingw-w64 GCC.
#
# The posix thread model of the compilers is used: the win32 one has no
# std::mutex or std::thread. Programs are linked with -static, so libgcc,
# libstdc++ and winpthread are inside the executable and it needs no DLL
# beyond the system's own. Libraries and packages are looked up only in the
# mingw-w64 sysroot and in YEARLOOM_WINDOWS_DEPS, where scripts/build-windows.sh
# installs expat, ISA-L, libdeflate and GoogleTest built for Windows; the
# host's own (Linux) libraries are never picked up. Programs built here run
# under wine through scripts/wine-run.sh, which CTest and gtest_discover_tests
# use as the cross-compiling emulator.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(YEARLOOM_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${YEARLOOM_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${YEARLOOM_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${YEARLOOM_MINGW_TRIPLET}-windres)
# The -posix suffix hides the target prefix from CMake's search for the
# binutils, which would otherwise settle on the host's.
find_program(CMAKE_AR ${YEARLOOM_MINGW_TRIPLET}-ar REQUIRED)
find_program(CMAKE_RANLIB ${YEARLOOM_MINGW_TRIPLET}-ranlib REQUIRED)
find_program(CMAKE_OBJDUMP ${YEARLOOM_MINGW_TRIPLET}-objdump REQUIRED)
find_program(CMAKE_STRIP ${YEARLOOM_MINGW_TRIPLET}-strip)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

get_filename_component(_yearloom_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(YEARLOOM_WINDOWS_DEPS "${_yearloom_root}/build-windows/deps/prefix" CACHE PATH
  "Prefix of the dependencies built for Windows (scripts/build-windows.sh)")

set(CMAKE_FIND_ROOT_PATH /usr/${YEARLOOM_MINGW_TRIPLET} "${YEARLOOM_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR "${_yearloom_root}/scripts/wine-run.sh")
