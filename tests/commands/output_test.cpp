#include "commands/output.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "support/test_support.h"

namespace odovant {
namespace {

using testing::FileSizeLimit;
using testing::TempDir;

std::string Contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// The names in the current directory: a temporary file left behind shows.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Bytes that show a piece lost, doubled or out of place.
std::string Pattern(std::size_t size, std::size_t seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 131 + seed * 7) % 251);
  return text;
}

// Pieces of every size around the writer's own (1 MiB) and the buffer's
// (64 KiB), one byte to several MiB, handed on in turn.
TEST(OutputFile, LongOutputInPiecesOfAnySizeIsWrittenWholeAndInOrder) {
  TempDir dir;
  Put("out.html", "old");
  const std::size_t sizes[] = {1,           1000,   64 * 1024, 64 * 1024 - 1, 1024 * 1024, 1 << 20,
                               3 << 20 | 5, 300000, 7,         2 << 20};
  std::string expected;
  {
    OutputFile out("out.html");
    std::size_t seed = 0;
    for (std::size_t size : sizes) {
      const std::string piece = Pattern(size, ++seed);
      out.Write(piece);
      expected += piece;
    }
    // Nothing is in place before Commit.
    EXPECT_EQ(Contents("out.html"), "old");
    out.Commit();
  }
  const std::string written = Contents("out.html");
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);  // (not printed: megabytes)
  EXPECT_EQ(Names(), std::vector<std::string>{"out.html"});
}

// A write that fails (the file size limit reached) is raised to the
// command, sooner or at Commit, and the old file stays as it was with no
// temporary file left, whether the limit falls in the first MiB (written
// as it comes) or after five (written by the thread).
TEST(OutputFile, FailedWriteLeavesTheOldFileAndNoTemporary) {
  for (const std::uint64_t limit : {std::uint64_t{1000}, std::uint64_t{5} << 20}) {
    TempDir dir;
    Put("out.html", "old");
    bool raised = false;
    {
      FileSizeLimit small(limit);
      ASSERT_TRUE(small.Ok());
      try {
        OutputFile out("out.html");
        const std::string piece = Pattern(256 * 1024, 1);
        for (int i = 0; i < 40; ++i) out.Write(piece);
        out.Commit();
      } catch (const FileError&) {
        raised = true;
      }
    }
    EXPECT_TRUE(raised) << limit;
    EXPECT_EQ(Contents("out.html"), "old") << limit;
    EXPECT_EQ(Names(), std::vector<std::string>{"out.html"}) << limit;
  }
}

// A command that fails before Commit (its own error, pieces still being
// written) leaves the old file and no temporary.
TEST(OutputFile, OutputGivenUpMidWayLeavesTheOldFile) {
  TempDir dir;
  Put("out.html", "old");
  {
    OutputFile out("out.html");
    const std::string piece = Pattern(1 << 20, 2);
    for (int i = 0; i < 6; ++i) out.Write(piece);
  }
  EXPECT_EQ(Contents("out.html"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.html"});
}

}  // namespace
}  // namespace odovant
