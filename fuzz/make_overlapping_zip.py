#!/usr/bin/env python3
"""Writes an overlapping-member ZIP: one Deflate member of SIZE zero bytes,
named by COUNT central-directory entries that all point at the same local
header. Reproduces the memory findings of fuzz_workbook:

    python3 fuzz/make_overlapping_zip.py 1048576 1200 out.zip    # kept members
    python3 fuzz/make_overlapping_zip.py 10000000 250 out.zip    # large members
"""
import struct, sys, zlib
size = int(sys.argv[1]); count = int(sys.argv[2]); out = sys.argv[3]
data = bytes(size)
c = zlib.compressobj(9, zlib.DEFLATED, -15); comp = c.compress(data) + c.flush()
crc = zlib.crc32(data)
local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, 8, 0, 0, crc, len(comp), size, 1, 0) + b"a" + comp
d = b""
for i in range(count):
    name = b"x%d" % i
    d += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 20, 20, 0, 8, 0, 0, crc, len(comp), size, len(name), 0, 0, 0, 0, 0, 0) + name
end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, count, count, len(d), len(local), 0)
open(out, "wb").write(local + d + end)
print(len(comp), len(local + d + end))
