#include "platform/path.h"

#include <gtest/gtest.h>

namespace {

TEST(CleanPathTest, CleansLexically) {
  struct Case {
    const char* path;
    char separator;
    const char* cleaned;
  };
  const Case cases[] = {
      {"", '/', "."},
      {"a//b/./c/", '/', "a/b/c"},
      {"a/b/../../..", '/', ".."},
      {"/../a", '/', "/a"},
      {"./in.xlsx", '/', "in.xlsx"},
      {"dir/../in.xlsx", '/', "in.xlsx"},
      {"C:/data\\x/../in.xlsx", '\\', "C:\\data\\in.xlsx"},
      // Windows volumes stay out of the lexical steps: ".." never climbs
      // above them and an absolute path never becomes relative.
      {"Z:\\tmp\\..\\..\\tmp\\x\\in.xlsx", '\\', "Z:\\tmp\\x\\in.xlsx"},
      {"Z:..\\in.xlsx", '\\', "Z:..\\in.xlsx"},
      {"c:", '\\', "c:."},
      {"\\\\server\\share\\..\\f", '\\', "\\\\server\\share\\f"},
      {"//server/share/./d//f", '\\', "\\\\server\\share\\d\\f"},
      {"\\\\server\\share", '\\', "\\\\server\\share\\"},
      {"\\\\?\\Z:\\a\\..\\..\\in.xlsx", '\\', "\\\\?\\Z:\\in.xlsx"},
      {"\\\\.\\pipe\\x", '\\', "\\\\.\\pipe\\x"},
      {"\\\\?\\UNC\\server\\share\\..\\f", '\\', "\\\\?\\UNC\\server\\share\\f"},
      // Under POSIX rules the same texts have no volume.
      {"//server/share/../f", '/', "/server/f"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::CleanPath(c.path, c.separator), c.cleaned) << c.path;
}

}  // namespace
