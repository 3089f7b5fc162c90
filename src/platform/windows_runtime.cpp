// The program's memcpy and memmove on Windows, in place of the C runtime's.
//
// Everything linked into the program calls these two for every copy of a
// length the compiler cannot see: the C++ library's strings and vectors, the
// inflater's tables, the XML reader, our own text stores. msvcrt.dll's copy
// moves short ranges with a chain of one-, two- and four-byte string moves,
// which costs several times what the copy itself does; the cells, years and
// log lines this tool copies are mostly a few dozen bytes long. Defining the
// two here, in the executable, keeps the linker from taking the runtime's
// import (the runtime itself goes on using its own inside the DLL).
//
// Both give back `out`, as the standard functions do; memmove allows the
// ranges to overlap, and memcpy, which need not, goes the same safe way.
#include <cstddef>

#include "text/bytes.h"

extern "C" void* memcpy(void* out, const void* in, std::size_t n) {
  return text::MoveBytes(static_cast<char*>(out), static_cast<const char*>(in), n);
}

extern "C" void* memmove(void* out, const void* in, std::size_t n) {
  return text::MoveBytes(static_cast<char*>(out), static_cast<const char*>(in), n);
}
