/*
 * Feeds the line-oriented backend from string streams, a generated stream, and a pipe or file put
 * in place of standard input, then checks the keys, answers and final dump that come out. ReadKey
 * gives one key per character, an Enter per line and then an end that stays; Console builds whole
 * answers from those keys and writes the screen as plain text at Finish. Descriptor 0 belongs to
 * the whole process, so the tests that replace it keep a duplicate and put it back before they
 * end.
 */
#include "console/line_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>

#include "console/console.h"
#include "support/test_support.h"

namespace odovant {
namespace {

using Kind = Key::Kind;

// Flattens the keys into one string so a table row can be compared at once: '|' for Enter, ASCII
// as itself, higher codes as a number in angle brackets. The bytes C3 AB and a newline come out as
// "<137>|".
std::string TypedKeys(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  LineBackend backend(in, out);
  std::string keys;
  // The bound turns a backend that never reports the end into a failed test instead of a hang.
  for (int guard = 0; guard < 1000; ++guard) {
    const Key key = backend.ReadKey();
    if (key.kind == Kind::kEndOfInput) {
      EXPECT_EQ(backend.ReadKey().kind, Kind::kEndOfInput) << "the end stays the end";
      EXPECT_EQ(out.str(), "") << "reading writes nothing";
      return keys;
    }
    if (key.kind == Kind::kEnter) {
      keys += '|';
    } else if (key.kind == Kind::kChar) {
      if (key.code < 128) {
        keys.push_back(static_cast<char>(key.code));
      } else {
        keys.append("<").append(std::to_string(key.code)).append(">");
      }
    } else {
      keys += "<other>";
    }
  }
  ADD_FAILURE() << "the input never ended";
  return keys;
}

TEST(LineBackend, TypesEachLineThenEnter) {
  struct LinesCase {
    const char* name;
    std::string input;
    std::string keys;  // '|' for Enter
  };
  const LinesCase cases[] = {
      {"lf lines", "y\n12, 3 \n", "y|12, 3 |"},
      {"crlf lines", "n\r\nabc\r\n", "n|abc|"},
      {"empty lines", "\n\n", "||"},
      {"last line without an end", "a\nb", "a|b|"},
      {"nothing at all", "", ""},
      {"utf-8 to code page 437", "\xC3\xAB\xE2\x96\x88\n", "<137><219>|"},
      {"unmappable and invalid", "\xE2\x82\xAC\xC0\xAFx\tz\n", "???x?z|"},
  };
  for (const auto& c : cases) EXPECT_EQ(TypedKeys(c.input), c.keys) << c.name;
}

TEST(LineBackend, ShowsNothingUntilTheFinalScreen) {
  std::istringstream in("y\n");
  std::ostringstream out;
  LineBackend backend(in, out);
  Console con(backend, std::make_unique<CapturePrinterSink>());
  con.Locate(5, 25);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(con.LineInput("Are you using a color monitor? (Y/n)"), "y");
  con.Bell();
  con.Pause(5000);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2)) << "pauses wait";
  EXPECT_EQ(out.str(), "");

  // Colour and blinking are set so that the dump has something to leave out: only the text may
  // appear in it.
  con.SetColor(4 + kBlink, 1);
  con.Locate(1, 1);
  con.Put(0);
  con.Put(1);
  con.Write("  x  ");
  // This fills the very last cell and writes nothing after it, so the screen must not scroll; a
  // scroll would move every expected line up by one.
  con.Locate(25, 80);
  con.Put(3);
  con.Finish();

  std::istringstream dump(out.str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(dump, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], " \xE2\x98\xBA  x") << "code 0 blank, picture 1, trailing blanks dropped";
  EXPECT_EQ(lines[1], "");
  // Row 5 is index 4, and starting at column 25 leaves 24 blanks before the prompt. The typed y is
  // echoed straight after it.
  EXPECT_EQ(lines[4], std::string(24, ' ') + "Are you using a color monitor? (Y/n)y");
  EXPECT_EQ(lines[24], std::string(79, ' ') + "\xE2\x99\xA5");
  EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << "no escape sequences";
  EXPECT_EQ(out.str().back(), '\n');
}

// Serves a long line made on the fly, so the test itself holds none of it:
// `repeat` copies of `unit`, then `tail`.
class GeneratedInput : public std::streambuf {
 public:
  GeneratedInput(std::string unit, std::size_t repeat, std::string tail)
      : unit_(std::move(unit)), left_(repeat), tail_(std::move(tail)) {}

 protected:
  // Called by the stream whenever the current chunk is used up: first batches of units, then the
  // tail, then the end. The unit must not be empty, because the first byte of the chunk is
  // returned as the next character.
  int_type underflow() override {
    if (left_ > 0) {
      chunk_.clear();
      // Only whole units are added, so a chunk may run slightly over 64 KB but never splits a
      // character: 21,846 three-byte units make 65,538 bytes.
      for (; left_ > 0 && chunk_.size() < 64 * 1024; --left_) chunk_ += unit_;
    } else if (!tail_.empty()) {
      chunk_.swap(tail_);
      // After the swap tail_ holds the previous chunk; without clearing it that chunk would be
      // served again and the end would never come.
      tail_.clear();
    } else {
      return traits_type::eof();
    }
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
    // to_int_type keeps a byte of 0x80 or more from turning negative and being mistaken for the
    // end.
    return traits_type::to_int_type(chunk_[0]);
  }

 private:
  std::string unit_;
  std::size_t left_;
  std::string tail_;
  // Backs the stream's read area, so it may change only inside underflow, once all its bytes have
  // been taken.
  std::string chunk_;
};

TEST(LineBackend, ALineOfAnyLengthGivesTheFirst255CharactersOfTheAnswer) {
  struct LongCase {
    const char* name;
    std::string unit;
    std::size_t repeat;
    std::string end;
    std::string answer;  // code page 437
  };
  const std::string block = "\xE2\x96\x88";  // 3 bytes, code page 437 219
  // The limit counts characters, not bytes: 300 blocks are 900 bytes and still give 255
  // characters. With 341 blocks, 1023 bytes come first, so the CR is byte 1024 and the LF follows
  // it.
  const LongCase cases[] = {
      {"20 MB of two-byte letters", "\xC3\xA9", 10'000'000, "\r\n", std::string(255, '\x82')},
      {"300 three-byte blocks", block, 300, "\n", std::string(255, '\xDB')},
      {"254 blocks then CR LF", block, 254, "\r\n", std::string(254, '\xDB')},
      {"a CR past what is kept", block, 341, "\r\n", std::string(255, '\xDB')},
      {"a last line without an end", "x", 5'000'000, "", std::string(255, 'x')},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Only an ended line gets a successor; after the unended one the second LineInput has nothing
    // to read and must throw.
    GeneratedInput source(c.unit, c.repeat, c.end + (c.end.empty() ? "" : "next\n"));
    std::istream in(&source);
    std::ostringstream out;
    LineBackend backend(in, out);
    Console con(backend, std::make_unique<CapturePrinterSink>());
    EXPECT_EQ(con.LineInput(""), c.answer);
    if (c.end.empty()) {
      EXPECT_THROW(con.LineInput(""), EndOfInput);
    } else {
      EXPECT_EQ(con.LineInput(""), "next") << "the next line starts after the long one's end";
    }
  }
}

// Standard input replaced by a pipe for the life of the object.
class PipedStandardInput {
 public:
  PipedStandardInput() {
    saved_ = ::dup(STDIN_FILENO);
    // Each step runs only if the one before it worked, and descriptors that were never opened stay
    // at -1, which the destructor skips.
    ok_ = saved_ >= 0 && ::pipe(ends_) == 0 && ::dup2(ends_[0], STDIN_FILENO) == STDIN_FILENO;
  }
  ~PipedStandardInput() {
    CloseWriter();
    if (ends_[0] >= 0) ::close(ends_[0]);
    if (saved_ >= 0) {
      ::dup2(saved_, STDIN_FILENO);
      ::close(saved_);
    }
  }
  PipedStandardInput(const PipedStandardInput&) = delete;
  PipedStandardInput& operator=(const PipedStandardInput&) = delete;

  bool Ok() const { return ok_; }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(::write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // While this end is open an empty pipe means "nothing yet"; once it is closed it means the end
  // of the input. The -1 lets the destructor call this again after a test already has.
  void CloseWriter() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int saved_ = -1;
  int ends_[2] = {-1, -1};
  bool ok_ = false;
};

TEST(LineBackend, AnAnswerIsTypedAheadOnlyOnceAByteOfItHasArrived) {
  // Standard input: a pipe whose writer types as the test goes. Asking
  // never waits, and never takes the end of the input for an answer.
  PipedStandardInput input;
  ASSERT_TRUE(input.Ok());
  // Created after the pipe is in place and destroyed before it is taken away, so descriptor 0 is
  // the pipe for the backend's whole life.
  LineBackend backend;
  EXPECT_FALSE(backend.AnswerTypedAhead()) << "nothing typed yet";
  input.Type("ab\n\n");
  EXPECT_TRUE(backend.AnswerTypedAhead());
  EXPECT_EQ(backend.ReadKey().code, 'a');
  EXPECT_TRUE(backend.AnswerTypedAhead()) << "the rest of the line";
  EXPECT_EQ(backend.ReadKey().code, 'b');
  EXPECT_EQ(backend.ReadKey().kind, Kind::kEnter);
  EXPECT_TRUE(backend.AnswerTypedAhead()) << "the empty line";
  EXPECT_EQ(backend.ReadKey().kind, Kind::kEnter);
  EXPECT_FALSE(backend.AnswerTypedAhead()) << "all read, the writer still there";
  input.Type("c");
  input.CloseWriter();
  EXPECT_TRUE(backend.AnswerTypedAhead()) << "a last line without its end";
  EXPECT_EQ(backend.ReadKey().code, 'c');
  EXPECT_EQ(backend.ReadKey().kind, Kind::kEnter);
  EXPECT_FALSE(backend.AnswerTypedAhead()) << "the end of the input is no answer";
  EXPECT_EQ(backend.ReadKey().kind, Kind::kEndOfInput);
  EXPECT_FALSE(backend.AnswerTypedAhead());

  // A stream given to it: the same while bytes are left.
  std::istringstream in("y\n");
  std::ostringstream out;
  LineBackend given(in, out);
  EXPECT_TRUE(given.AnswerTypedAhead());
  EXPECT_EQ(given.ReadKey().code, 'y');
  EXPECT_EQ(given.ReadKey().kind, Kind::kEnter);
  EXPECT_FALSE(given.AnswerTypedAhead());
}

TEST(LineBackend, AFileGivesBackWhatWasReadAheadOfTheLastLineTaken) {
  // Whatever reads the same standard input after the program starts after
  // the last answer taken, as with the C library's own reading.
  testing::TempDir dir;
  testing::WriteFileBytes("answers", {'y', '\n', 'n', 'e', 'x', 't', '\n'});
  const int file = ::open("answers", O_RDONLY);
  ASSERT_GE(file, 0);
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_EQ(::dup2(file, STDIN_FILENO), STDIN_FILENO);
  {
    LineBackend backend;
    EXPECT_EQ(backend.ReadKey().code, 'y');
    EXPECT_EQ(backend.ReadKey().kind, Kind::kEnter);
    EXPECT_TRUE(backend.AnswerTypedAhead());
  }
  // Looked at only after the backend is gone. The y and its newline are bytes 0 and 1, so the next
  // reader must start at 2, however many of the 7 bytes were read ahead.
  EXPECT_EQ(::lseek(STDIN_FILENO, 0, SEEK_CUR), 2);
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::close(file);
}

}  // namespace
}  // namespace odovant
