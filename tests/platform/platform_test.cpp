#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>

#include <cstdio>
#endif

#include "support/workbook_builder.h"

namespace {

using testing_support::TempDir;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 7;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Files of sizes around the reader's chunk and beyond a few huge pages come
// back byte for byte: the bytes the size announces are read straight into the
// result.
TEST(ReadWholeFileTest, ReadsEveryByteOfFilesOfAnySize) {
  TempDir dir;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                           std::size_t{65537}, (std::size_t{5} << 20) + 3}) {
    const std::string bytes = Pattern(size);
    const std::string path = dir.Write("file" + std::to_string(size), bytes);
    Result<std::string> read = platform::ReadWholeFile(path);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_TRUE(read.value() == bytes) << "size " << size << ", read " << read.value().size();
  }
}

#ifndef _WIN32
// A file whose size is not known ahead (a pipe) is read in chunks to its end.
TEST(ReadWholeFileTest, ReadsAPipeToItsEnd) {
  TempDir dir;
  const std::string path = (dir.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const std::string bytes = Pattern(200000);
  std::thread writer([&] {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  });
  Result<std::string> read = platform::ReadWholeFile(path);
  writer.join();
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_TRUE(read.value() == bytes) << "read " << read.value().size();
}
#endif

}  // namespace
