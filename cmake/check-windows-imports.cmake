# Fails unless the Windows executable EXECUTABLE is a 64-bit program that
# imports no DLL beyond the system's own: a compiler runtime (libstdc++,
# libgcc, winpthread) or a library's DLL would keep it from running on a
# machine that has only Windows. Nor may it import the C runtime's memcpy or
# memmove: the program's own replace them (src/platform/windows_runtime.cpp),
# and an import would mean the linker took the slow ones after all.
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DEXECUTABLE=yearloom.exe -P check-windows-imports.cmake
cmake_minimum_required(VERSION 3.20)

if(NOT OBJDUMP OR NOT EXECUTABLE)
  message(FATAL_ERROR "usage: cmake -DOBJDUMP=... -DEXECUTABLE=... -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

execute_process(COMMAND "${OBJDUMP}" -p "${EXECUTABLE}"
  OUTPUT_VARIABLE headers ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXECUTABLE} failed: ${errors}")
endif()
if(NOT headers MATCHES "file format pei-x86-64")
  message(FATAL_ERROR "${EXECUTABLE} is not a 64-bit Windows executable")
endif()

# DLLs that every 64-bit Windows has in its system folder; the C runtime is
# either msvcrt or the Universal CRT (ucrtbase and its api-ms-win-crt sets).
set(system_dlls
  advapi32 bcrypt crypt32 gdi32 kernel32 kernelbase msvcrt ntdll ole32 oleaut32
  shell32 shlwapi ucrtbase user32 userenv version ws2_32)

string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${headers}")
set(imported)
set(foreign)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  list(APPEND imported "${dll}")
  string(TOLOWER "${dll}" name)
  string(REGEX REPLACE "\\.dll$" "" name "${name}")
  if(NOT name IN_LIST system_dlls AND NOT name MATCHES "^api-ms-win-")
    list(APPEND foreign "${dll}")
  endif()
endforeach()

if(NOT imported)
  message(FATAL_ERROR "${EXECUTABLE} imports no DLL at all, not even KERNEL32.dll: objdump's output was not understood")
endif()
if(foreign)
  list(JOIN foreign ", " foreign)
  message(FATAL_ERROR "${EXECUTABLE} imports DLLs that Windows does not ship: ${foreign}")
endif()
string(REGEX MATCHALL "[ \t](memcpy|memmove)[\r\n]" runtime_copies "${headers}")
if(runtime_copies)
  message(FATAL_ERROR "${EXECUTABLE} imports the C runtime's memcpy or memmove instead of its own")
endif()
list(JOIN imported ", " imported)
message(STATUS "${EXECUTABLE} imports only system DLLs: ${imported}")
