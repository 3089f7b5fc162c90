#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif
#ifndef _WIN32
#include <sys/stat.h>

#include <cstdio>
#endif

#include "reference/files.h"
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
// back byte for byte.
TEST(ReadWholeFileTest, ReadsEveryByteOfFilesOfAnySize) {
  TempDir dir;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
                           (std::size_t{5} << 20) + 3}) {
    const std::string bytes = Pattern(size);
    const std::string path = dir.Write("file" + std::to_string(size), bytes);
    Result<std::string> read = reference::ReadWholeFile(path);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_TRUE(read.value() == bytes) << "size " << size << ", read " << read.value().size();
  }
}

#ifndef _WIN32
// A writer of `bytes` into the pipe at `path`, on a thread of its own (the
// pipe opens once a reader comes).
std::thread PipeWriter(const std::string& path, const std::string& bytes) {
  return std::thread([&path, &bytes] {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  });
}

// A file whose size is not known ahead (a pipe) is read in chunks to its end.
TEST(ReadWholeFileTest, ReadsAPipeToItsEnd) {
  TempDir dir;
  const std::string path = (dir.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const std::string bytes = Pattern(200000);
  std::thread writer = PipeWriter(path, bytes);
  Result<std::string> read = reference::ReadWholeFile(path);
  writer.join();
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_TRUE(read.value() == bytes) << "read " << read.value().size();
}
#endif

// A file read by position gives back what it holds wherever it is read, from
// two threads at once too; bytes past its end, also once it has shrunk since
// it was opened, are "short", never garbage.
TEST(InputFileTest, ReadsByPositionWhatTheFileHolds) {
  TempDir dir;
  for (std::size_t size : {std::size_t{1}, std::size_t{65537}, (std::size_t{5} << 20) + 3}) {
    const std::string bytes = Pattern(size);
    const std::string path = dir.Write("file" + std::to_string(size), bytes);
    Result<platform::InputFile> opened = platform::InputFile::Open(path);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    const platform::InputFile& file = opened.value();
    EXPECT_EQ(file.size(), size);
    auto read_back = [&](uint64_t offset, std::size_t n) {
      std::string out(n, '\0');
      EXPECT_EQ(file.ReadAt(offset, out.data(), n), platform::InputFile::kReadDone) << offset << "+" << n;
      EXPECT_TRUE(out == bytes.substr(static_cast<std::size_t>(offset), n)) << offset << "+" << n;
    };
    std::thread other([&] { read_back(size / 3, size - size / 3); });
    read_back(0, size);
    read_back(size - 1, 1);
    read_back(size / 2, 0);
    other.join();
    char byte = 0;
    EXPECT_EQ(file.ReadAt(size, &byte, 1), platform::InputFile::kReadShort);
    EXPECT_EQ(file.ReadAt(size - 1, &byte, 2), platform::InputFile::kReadShort);
    std::filesystem::resize_file(path, size / 2);
    EXPECT_EQ(file.ReadAt(size - 1, &byte, 1), platform::InputFile::kReadShort);
  }
}

// What cannot be read by position is read whole at opening, and an empty file
// is empty; a file that cannot be opened or read fails as it does when read
// whole.
TEST(InputFileTest, ReadsOtherFilesWholeAndFailsAsWholeReadingDoes) {
  TempDir dir;
  Result<platform::InputFile> empty = platform::InputFile::Open(dir.Write("empty", ""));
  ASSERT_TRUE(empty.ok()) << empty.error().message;
  EXPECT_EQ(empty.value().size(), 0u);
#ifndef _WIN32
  const std::string pipe = (dir.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string bytes = Pattern(200000);
  std::thread writer = PipeWriter(pipe, bytes);
  Result<platform::InputFile> piped = platform::InputFile::Open(pipe);
  writer.join();
  ASSERT_TRUE(piped.ok()) << piped.error().message;
  ASSERT_EQ(piped.value().size(), bytes.size());
  std::string tail(100, '\0');
  EXPECT_EQ(piped.value().ReadAt(bytes.size() - 100, tail.data(), 100), platform::InputFile::kReadDone);
  EXPECT_EQ(tail, bytes.substr(bytes.size() - 100));
#endif
  for (const std::string& path : {(dir.path() / "missing").string(), dir.path().string()}) {
    Result<platform::InputFile> opened = platform::InputFile::Open(path);
    Result<std::string> whole = reference::ReadWholeFile(path);
    ASSERT_FALSE(opened.ok()) << path;
    ASSERT_FALSE(whole.ok()) << path;
    EXPECT_EQ(opened.error().message, whole.error().message);
  }
}

}  // namespace

#ifdef __linux__
// The count follows the affinity mask, not the machine: a thread bound to one
// processor sees one.
TEST(UsableProcessorsTest, FollowsTheAffinityMask) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(platform::UsableProcessors(), static_cast<unsigned>(CPU_COUNT(&all)));
  unsigned bound = 0;
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    for (std::size_t cpu = 0; cpu < std::size_t{CPU_SETSIZE}; ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    if (sched_setaffinity(0, sizeof one, &one) == 0) bound = platform::UsableProcessors();
  }).join();
  EXPECT_EQ(bound, 1u);
}
#else
TEST(UsableProcessorsTest, CountsAtLeastOne) { EXPECT_GE(platform::UsableProcessors(), 1u); }
#endif

// The lock keeps every increment of threads that contend for it all the
// time, and the condition hands a turn back and forth without losing a
// notification (a lost one leaves both threads waiting, and the test hangs).
TEST(PlatformLockTest, ExcludesContendingThreadsAndHandsTurnsOverWithoutLosingOne) {
  platform::Mutex mutex;
  uint64_t count = 0;
  constexpr int kThreads = 4;
  constexpr int kIncrements = 200000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kIncrements; ++i) {
        std::lock_guard<platform::Mutex> lock(mutex);
        ++count;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(count, uint64_t{kThreads} * kIncrements);

  platform::Condition turned;
  int turn = 0;
  constexpr int kRounds = 20000;
  const auto player = [&](int me) {
    for (int round = 0; round < kRounds; ++round) {
      std::lock_guard<platform::Mutex> lock(mutex);
      turned.Wait(mutex, [&] { return turn % 2 == me; });
      ++turn;
      if (round % 2 == 0) {
        turned.NotifyOne();
      } else {
        turned.NotifyAll();
      }
    }
  };
  std::thread other(player, 1);
  player(0);
  other.join();
  EXPECT_EQ(turn, 2 * kRounds);
}
