/*
 * Checks that a RecordList keeps its records in order and at fixed addresses while it grows over
 * several blocks and when it is moved, and that it can be filled again after clear.
 */
#include "folding/record_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using folding::Aplikace2;
using folding::RecordList;

// The index at the front of the text tells the records apart, so a lost, repeated or swapped one
// shows up.
Aplikace2 Record(std::size_t i) {
  Aplikace2 app;
  app.AllYears = std::to_string(i) + "|" + std::string(40, 'y');  // beyond any inline buffer
  return app;
}

TEST(RecordListTest, KeepsRecordsInOrderAndInPlaceAcrossBlocks) {
  // Enough records for three blocks, so that block boundaries are crossed.
  const std::size_t count = platform::kLargePageSize / sizeof(Aplikace2) * 2 + 3;
  RecordList list;
  list.push_back(Record(0));
  // Taken before the list grows, to be compared after further blocks were added and again after
  // the move.
  const Aplikace2* first = &list[0];
  for (std::size_t i = 1; i < count; ++i) list.push_back(Record(i));
  ASSERT_EQ(list.size(), count);
  EXPECT_EQ(&list[0], first) << "a record never moves while the list grows";

  std::size_t i = 0;
  for (const Aplikace2& app : list) EXPECT_EQ(app.AllYears, Record(i++).AllYears);
  // Shows that the iterators passed every record, as the loop above would also succeed if it
  // stopped early.
  EXPECT_EQ(i, count);

  RecordList moved = std::move(list);
  EXPECT_EQ(&moved[0], first) << "moving the list leaves the records where they are";
  EXPECT_EQ(moved[count - 1].AllYears, Record(count - 1).AllYears);
  EXPECT_TRUE(list.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty

  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.begin(), moved.end());
  moved.push_back(Record(7));
  EXPECT_EQ(moved[0].AllYears, Record(7).AllYears);
}

}  // namespace
