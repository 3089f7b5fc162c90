#include "container/read_ahead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/zip_writer.h"

namespace {

using testing_support::BuildZip;
using testing_support::MakeEntry;
using testing_support::ZipEntry;

// The archive as the reader takes it: a source of its bytes.
std::shared_ptr<const container::ByteSource> InMemory(const std::string& archive) {
  return std::make_shared<const container::MemorySource>(archive);
}

// Bytes that do not repeat with a short period, so a piece out of place or a
// kept byte lost shows.
std::string Data(std::size_t size) {
  std::string data(size, '\0');
  uint32_t state = 12345;
  for (char& c : data) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>('a' + (state >> 16) % 26);
  }
  return data;
}

container::MemberReader Open(const std::string& archive) {
  auto members = container::ReadDirectory(*InMemory(archive));
  EXPECT_TRUE(members.ok());
  auto reader = container::MemberReader::Open(InMemory(archive), members.value().front());
  EXPECT_TRUE(reader.ok()) << reader.error().message;
  return std::move(reader).value();
}

// Reads the member as the sheet scanner does: each time, a varying share of
// the piece is used up and the rest kept for the next call. Gives back every
// byte used, in order, or the error.
Result<std::string> ReadAll(container::ReadAhead& ahead, uint32_t seed) {
  std::string used;
  std::string_view keep;
  uint32_t state = seed;
  for (int calls = 0; calls < 1000000; ++calls) {
    // The kept bytes lie in the previous piece, which the call gives up.
    const std::string kept_copy(keep);
    Result<container::ReadAhead::Piece> next = ahead.Next(keep);
    if (!next) return next.error();
    const container::ReadAhead::Piece piece = next.value();
    // The kept bytes come first, unchanged.
    EXPECT_EQ(piece.bytes.substr(0, kept_copy.size()), kept_copy);
    if (piece.last) {
      used.append(piece.bytes);
      return used;
    }
    EXPECT_GT(piece.bytes.size(), keep.size());
    state = state * 1103515245u + 12345u;
    // Keep up to 40 bytes, sometimes all of the piece.
    std::size_t kept =
        (state >> 16) % 8 == 0 ? piece.bytes.size() : std::min<std::size_t>((state >> 8) % 41, piece.bytes.size());
    used.append(piece.bytes.substr(0, piece.bytes.size() - kept));
    keep = piece.bytes.substr(piece.bytes.size() - kept);
  }
  return Error{"no end"};
}

TEST(ReadAheadTest, DeliversEveryByteInOrderWithTheKeptBytesInFront) {
  const container::ReadAheadOptions shapes[] = {
      {},                                                                // the reading's own
      {.piece_size = 64, .pieces = 2, .keep_room = 16, .thread = true},  // tiny pieces, long keeps spill
      {.piece_size = 7, .pieces = 3, .keep_room = 100, .thread = true},
      {.piece_size = 64, .pieces = 2, .keep_room = 16, .thread = false},  // no helper thread
      {.piece_size = 1000, .pieces = 5, .keep_room = 0, .thread = true},  // every keep spills
  };
  const std::size_t sizes[] = {0, 1, 63, 64, 65, 999, 1000, 1001, 100000};
  for (const container::ReadAheadOptions& options : shapes) {
    for (std::size_t size : sizes) {
      for (uint16_t method : {uint16_t{0}, uint16_t{8}}) {
        const std::string data = Data(size);
        const std::string archive = BuildZip({MakeEntry("m.xml", data, method)});
        container::ReadAhead ahead(Open(archive), options);
        EXPECT_EQ(ahead.threaded(), options.thread);
        Result<std::string> read = ReadAll(ahead, static_cast<uint32_t>(size));
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_TRUE(read.value() == data) << "size " << size << " piece " << options.piece_size;
        // Past the end only the kept bytes come back.
        Result<container::ReadAhead::Piece> after = ahead.Next("xy");
        ASSERT_TRUE(after.ok());
        EXPECT_TRUE(after.value().last);
        EXPECT_EQ(after.value().bytes, "xy");
      }
    }
  }
}

TEST(ReadAheadTest, GivesTheMembersFaultsAtTheirPlaceAndThenAgain) {
  const std::string data = Data(50000);
  auto with = [&](auto change) { return testing_support::BuildOneMemberZip("m.xml", data, change); };
  struct Case {
    std::string archive;
    std::string message;
  };
  const Case cases[] = {
      {with([](ZipEntry& e) { e.crc = 1; }), "zip: checksum error"},
      {with([&](ZipEntry& e) { e.declared_size = data.size() - 1; }), "zip: size mismatch in member m.xml"},
      {with([&](ZipEntry& e) { e.declared_size = data.size() + 1; }), "zip: size mismatch in member m.xml"},
      {with([&](ZipEntry& e) {
         std::string deflated = testing_support::Deflate(data);
         e.raw_compressed = deflated.substr(0, deflated.size() / 2);
       }),
       "flate: corrupt input"},
  };
  for (const Case& c : cases) {
    for (bool thread : {true, false}) {
      container::ReadAhead ahead(Open(c.archive), {.piece_size = 4096, .pieces = 3, .keep_room = 64, .thread = thread});
      Result<std::string> read = ReadAll(ahead, 7);
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().message, c.message);
      Result<container::ReadAhead::Piece> again = ahead.Next({});
      ASSERT_FALSE(again.ok());
      EXPECT_EQ(again.error().message, c.message);
    }
  }
}

TEST(ReadAheadTest, StopsCleanlyWhereverTheReadingEnds) {
  // The helper is stopped with the ring full, half read or not yet started;
  // nothing hangs and nothing is read past what the ring holds.
  const std::string archive = BuildZip({MakeEntry("m.xml", Data(1 << 20))});
  for (int taken = 0; taken < 6; ++taken) {
    container::ReadAhead ahead(Open(archive), {.piece_size = 1024, .pieces = 2, .keep_room = 16, .thread = true});
    for (int i = 0; i < taken; ++i) ASSERT_TRUE(ahead.Next({}).ok());
  }
}

TEST(ReadAheadTest, ALongTokenIsGatheredInFewCalls) {
  // The caller keeps everything until the whole member is there, as for one
  // token longer than any piece: each call must at least double what it
  // gives, or scanning the token again and again would cost its square.
  const std::string data = Data(1 << 20);
  const std::string archive = BuildZip({MakeEntry("m.xml", data)});
  container::ReadAhead ahead(Open(archive), {.piece_size = 256, .pieces = 4, .keep_room = 512, .thread = true});
  std::string_view keep;
  int calls = 0;
  for (;;) {
    Result<container::ReadAhead::Piece> piece = ahead.Next(keep);
    ASSERT_TRUE(piece.ok());
    ++calls;
    keep = piece.value().bytes;
    if (piece.value().last) break;
  }
  EXPECT_TRUE(keep == data);
  EXPECT_LT(calls, 20);
}

}  // namespace
