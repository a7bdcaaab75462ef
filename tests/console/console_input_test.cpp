/*
 * Covers typed answers from text to value and from keys to screen. The first tests call the
 * parsers directly: each returns an optional that is empty for a refused text, while blank text is
 * an accepted zero or empty item. The later tests run a console over a scripted backend, fed with
 * whole lines or single keys, and then read back the answer, the cursor, the row text and the
 * backend's count of bells. A refused answer rings and is asked again, so those scripts need a
 * further line.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

#include "console/scripted_backend.h"

namespace odovant {
namespace {

// The accepted range ends between 1.7e38 and 1.8e38, well below the largest float of about 3.4e38,
// so a text can be refused although a float could hold it. D marks an exponent as E does, and an
// exponent letter needs digits after it.
TEST(ParseNumber, AcceptsOneNumberAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  const Case cases[] = {
      {"", true, 0.0f},          {"  ", true, 0.0f},
      {"45500", true, 45500.0f}, {" 45500 ", true, 45500.0f},
      {"-12.5", true, -12.5f},   {"+3", true, 3.0f},
      {".5", true, 0.5f},        {"1.", true, 1.0f},
      {"1e3", true, 1000.0f},    {"2.5E-2", true, 0.025f},
      {"19.95", true, 19.95f},   {"45,500", false, 0},
      {"12a", false, 0},         {"abc", false, 0},
      {"1 2", false, 0},         {"-", false, 0},
      {".", false, 0},           {"1e", false, 0},
      {"\"5\"", false, 0},       {"1.7e38", true, 1.7e38f},
      {"1.8e38", false, 0},      {"1e39", false, 0},
      {"-1.8e38", false, 0},     {"1e400", false, 0},
      {"1.5D2", true, 150.0f},   {"1e99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    const auto got = ParseNumber(c.text);
    // This must be an ASSERT: it leaves the test on a mismatch, before an empty optional could be
    // dereferenced below.
    ASSERT_EQ(got.has_value(), c.ok) << "\"" << c.text << "\"";
    if (c.ok) {
      EXPECT_EQ(*got, c.value) << "\"" << c.text << "\"";
    }
  }
}

// Bits of the single a typed number becomes.
std::uint32_t SingleBits(std::string_view text) {
  // Bits are compared because a float comparison treats -0 and 0 as equal, and the sign of
  // "-1e-50" must survive. A refused text fails the test and yields 0.
  const auto value = ParseNumber(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::bit_cast<std::uint32_t>(*value) : 0;
}

TEST(ParseNumber, RoundsOnceToTheNearestSingleTiesToEven) {
  struct Case {
    const char* text;
    std::uint32_t bits;
  };
  // From 2^24 on, neighbouring singles are 2 apart, so 0x4B800001 is 16777218. The least single is
  // about 1.401e-45, and 0.7e-45 lies just under half of it, so it becomes zero.
  const Case cases[] = {
      // Just above the tie between 2^24 and 2^24 + 2: a double first would
      // land on the tie and round to even, down.
      {"16777217.000000001", 0x4B800001},
      {"16777217", 0x4B800000},  // a tie: to the even 16777216
      {"16777219", 0x4B800002},  // a tie: to the even 16777220
      {"1677721.7000000001e1", 0x4B800001},
      {"0.1", 0x3DCCCCCD},
      {"1.4e-45", 0x00000001},  // the least single
      {"1e-50", 0x00000000},    // below it: zero
      {"-1e-50", 0x80000000},
      {"0.7e-45", 0x00000000},
      {"1e-99999999999999999999", 0x00000000},
      {"0e99999999999999", 0x00000000},
      {"0.00000000000000000000000000000000000000000000000000001e53", 0x3F800000},
  };
  for (const Case& c : cases) EXPECT_EQ(SingleBits(c.text), c.bits) << c.text;
}

// The range applies to the rounded value: "-32768.4" becomes -32768 and passes, while "32767.5"
// becomes 32768 and is refused. The exponent counts first, so "3276.75e1" is that same 32767.5.
TEST(ParseInteger, RangeAndRoundingHalvesAwayFromZero) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  const Case cases[] = {
      {"", true, 0},
      {"3", true, 3},
      {"-2", true, -2},
      {"32767", true, 32767},
      {"-32768", true, -32768},
      {"32768", false, 0},
      {"-32769", false, 0},
      {"2.5", true, 3},
      {"-2.5", true, -3},
      {"2.4", true, 2},
      {"32767.5", false, 0},
      {"1,000", false, 0},
      {"x", false, 0},
      {"25e-1", true, 3},
      {"0.5", true, 1},
      {"0.05", true, 0},
      {"-32768.4", true, -32768},
      {"3276.75e1", false, 0},
      {"00032767", true, 32767},
      {"1e-99999999999", true, 0},
      // Rounded on the typed digits, not after a trip through a double.
      {"32767.4999999999999999999", true, 32767},
  };
  for (const Case& c : cases) {
    const auto got = ParseInteger(c.text);
    ASSERT_EQ(got.has_value(), c.ok) << "\"" << c.text << "\"";
    if (c.ok) {
      EXPECT_EQ(*got, c.value) << "\"" << c.text << "\"";
    }
  }
}

// Blanks are trimmed outside quotes and kept inside. A comma needs quotes, and text after the
// closing quote is refused, but a missing closing quote is accepted. A quote that does not come
// first is an ordinary character.
TEST(ParseItem, QuotesAndCommas) {
  struct Case {
    const char* text;
    bool ok;
    const char* value;
  };
  const Case cases[] = {
      {"", true, ""},
      {"  1/5/91  ", true, "1/5/91"},
      {"a,b", false, ""},
      {"\"a,b\"", true, "a,b"},
      {"  \" padded \"  ", true, " padded "},
      {"\"a\" b", false, ""},
      {"\"open", true, "open"},
      {"5'10\"", true, "5'10\""},
  };
  for (const Case& c : cases) {
    const auto got = ParseItem(c.text);
    ASSERT_EQ(got.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*got, c.value) << c.text;
    }
  }
}

// Keep the backend declared before the console: members are built in declaration order, and the
// console is constructed on the backend, which the tests inspect afterwards.
struct Rig {
  explicit Rig(std::vector<std::string> lines)
      : backend(std::move(lines)), con(backend, std::make_unique<CapturePrinterSink>()) {}
  ScriptedBackend backend;
  Console con;
};

TEST(LineInput, EchoesAfterPromptAndEndsTheLine) {
  Rig rig({"a, \"b\" c"});
  rig.con.Locate(5, 25);
  const std::string answer = rig.con.LineInput("Name", {.questionMark = true});
  EXPECT_EQ(answer, "a, \"b\" c") << "a whole line keeps commas, quotes and blanks";
  // Column 25 is index 24; the prompt with its question mark takes 6 cells and the answer 8, hence
  // 14.
  EXPECT_EQ(rig.con.RowText(5).substr(24, 14), "Name? a, \"b\" c");
  EXPECT_EQ(rig.con.CursorRow(), 6);
  EXPECT_EQ(rig.con.CursorCol(), 1);
  ASSERT_EQ(rig.backend.Snapshots().size(), 1u);
  EXPECT_EQ(rig.backend.Snapshots()[0].RowText(5).substr(24, 6), "Name? ");
}

TEST(LineInput, StayOnLineLeavesTheCursorAfterTheText) {
  Rig rig({"abc"});
  rig.con.Locate(4, 10);
  rig.con.LineInput("", {.stayOnLine = true});
  EXPECT_EQ(rig.con.CursorRow(), 4);
  EXPECT_EQ(rig.con.CursorCol(), 13);
}

TEST(LineInput, EndOfScriptThrowsEndOfInput) {
  Rig rig({});
  EXPECT_THROW(rig.con.LineInput("x"), EndOfInput);
}

TEST(ParsedInput, RefusedAnswerRingsRestoresAndAsksAgainInPlace) {
  Rig rig({"45,500", "45500"});
  rig.con.SetColor(7, 1);
  rig.con.Locate(3, 40);
  rig.con.Write(std::string(6, '\xDB'));  // a field bar under the answer
  rig.con.Locate(3, 2);
  const float value = rig.con.InputNumber("Enter the mileage at time of service: ");
  EXPECT_EQ(value, 45500.0f);
  EXPECT_EQ(rig.backend.Bells(), 1);
  EXPECT_GT(rig.backend.SleptMilliseconds(), 0);
  const auto& shots = rig.backend.Snapshots();
  ASSERT_EQ(shots.size(), 2u);
  // The second ask starts from the same screen as the first: the bar is back.
  EXPECT_EQ(shots[1].RowText(3), shots[0].RowText(3));
  // The prompt fills columns 2 to 39, so the six characters of "45,500" cover the bar exactly,
  // columns 40 to 45. Without the restore, this last cell would still show a 0.
  EXPECT_EQ(shots[1].At(3, 45).glyph, 0xDB);
  EXPECT_EQ(rig.con.CursorRow(), 4);
}

TEST(ParsedInput, TextItemDropsQuotes) {
  Rig rig({"\"1,5,91\""});
  EXPECT_EQ(rig.con.InputItem("Date: "), "1,5,91");
  Rig refused({"1,5", "1/5/91"});
  EXPECT_EQ(refused.con.InputItem("Date: "), "1/5/91");
  EXPECT_EQ(refused.backend.Bells(), 1);
}

TEST(ParsedInput, IntegerStayOnLine) {
  Rig rig({"12"});
  rig.con.Locate(18, 3);
  EXPECT_EQ(rig.con.InputInteger("Change item number: ", {.stayOnLine = true}), 12);
  EXPECT_EQ(rig.con.CursorRow(), 18);
  // The prompt's 20 characters and the two digits, starting at column 3, leave the cursor at 25.
  EXPECT_EQ(rig.con.CursorCol(), 25);
}

// Keys beyond the whole-line script: backspace puts back covered cells.
class KeyBackend : public ScriptedBackend {
 public:
  explicit KeyBackend(std::vector<Key> keys) : keys_(std::move(keys)) {}
  Key ReadKey() override {
    // Once the keys run out, every further read reports end of input.
    if (next_ >= keys_.size()) return {Key::Kind::kEndOfInput, 0};
    return keys_[next_++];
  }

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
};

// The cast keeps codes above 127 positive where char is signed.
Key Char(char c) {
  return {Key::Kind::kChar, static_cast<std::uint8_t>(c)};
}

TEST(LineEditing, BackspaceAndClearPutTheBarBack) {
  // The b covers the second bar cell, backspace uncovers it and c covers it again, leaving three
  // of five cells as bar.
  KeyBackend backend({Char('a'),
                      Char('b'),
                      {Key::Kind::kBackspace, 0},
                      Char('c'),
                      {Key::Kind::kRefused, 0},
                      {Key::Kind::kEnter, 0}});
  Console con(backend, std::make_unique<CapturePrinterSink>());
  con.Locate(2, 1);
  con.Write(std::string(5, '\xDB'));
  con.Locate(2, 1);
  EXPECT_EQ(con.LineInput("", {.stayOnLine = true}), "ac");
  EXPECT_EQ(con.RowText(2).substr(0, 5), "ac\xDB\xDB\xDB");
  EXPECT_EQ(backend.Bells(), 1) << "a key without a code page 437 form rings";

  KeyBackend clearing(
      {Char('x'), Char('y'), {Key::Kind::kClearLine, 0}, Char('z'), {Key::Kind::kEnter, 0}});
  Console con2(clearing, std::make_unique<CapturePrinterSink>());
  con2.Locate(2, 1);
  con2.Write(std::string(5, '\xDB'));
  con2.Locate(2, 1);
  EXPECT_EQ(con2.LineInput("", {.stayOnLine = true}), "z");
  EXPECT_EQ(con2.RowText(2).substr(0, 5), "z\xDB\xDB\xDB\xDB");
}

TEST(LineEditing, AnswersStopAt255Characters) {
  std::vector<Key> keys(300, Char('k'));
  keys.push_back({Key::Kind::kEnter, 0});
  KeyBackend backend(keys);
  Console con(backend, std::make_unique<CapturePrinterSink>());
  con.Locate(1, 1);
  EXPECT_EQ(con.LineInput("").size(), 255u);
  // The 45 keys past the limit each ring and are dropped, and Enter still ends the answer.
  EXPECT_EQ(backend.Bells(), 45);
}

}  // namespace
}  // namespace odovant
