#include "console/line_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "console/console.h"

namespace odovant {
namespace {

using Kind = Key::Kind;

std::string TypedKeys(const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  LineBackend backend(in, out);
  std::string keys;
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

  con.SetColor(4 + kBlink, 1);
  con.Locate(1, 1);
  con.Put(0);
  con.Put(1);
  con.Write("  x  ");
  con.Locate(25, 80);
  con.Put(3);
  con.Finish();

  std::istringstream dump(out.str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(dump, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], " \xE2\x98\xBA  x") << "code 0 blank, picture 1, trailing blanks dropped";
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[4], std::string(24, ' ') + "Are you using a color monitor? (Y/n)y");
  EXPECT_EQ(lines[24], std::string(79, ' ') + "\xE2\x99\xA5");
  EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << "no escape sequences";
  EXPECT_EQ(out.str().back(), '\n');
}

}  // namespace
}  // namespace odovant
