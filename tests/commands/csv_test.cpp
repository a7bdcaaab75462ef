/*
 * Checks that CSV text is split into the right rows, fields, line numbers and problem messages,
 * and that fields written by AppendCsvField read back unchanged. The reader pulls bytes from a
 * source and fills one row object again and again, so the helpers copy each row before asking for
 * the next. Most inputs are read once whole and again in small pieces, and the results must be
 * equal, since where a buffer ends must not change what is read.
 */
#include "commands/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace odovant {
namespace {

struct Row {
  long long line;
  std::vector<std::string> fields;
  std::string problem;
  friend bool operator==(const Row&, const Row&) = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  out << "line " << row.line << " [";
  for (const auto& field : row.fields) out << '"' << field << "\" ";
  return out << "] " << row.problem;
}

// Hands out the text a few bytes at a time, so rows and fields cross the
// reader's buffer ends.
class TrickleSource final : public ByteSource {
 public:
  TrickleSource(std::string_view text, std::size_t step) : text_(text), step_(step) {}
  std::size_t Read(char* into, std::size_t size) override {
    // Hands out at most one step, and returns 0 once the text is used up, which tells the reader
    // that the input has ended. A step of 0 would look like an empty input. The text is only
    // viewed, so it must outlive the source.
    const std::size_t n = std::min({size, step_, text_.size()});
    text_.copy(into, n);
    text_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view text_;
  std::size_t step_;
};

std::vector<Row> ReadAll(ByteSource& source, char delimiter = ',') {
  CsvReader reader(source, delimiter);
  CsvRow row;
  std::vector<Row> rows;
  while (reader.Next(row)) {
    // The fields become strings of their own because the next call to Next fills the same row
    // again.
    Row copy{row.Line(), {}, row.Problem()};
    for (std::size_t i = 0; i < row.Size(); ++i) copy.fields.emplace_back(row.Field(i));
    rows.push_back(copy);
  }
  return rows;
}

std::vector<Row> ReadAll(std::string_view text, char delimiter = ',') {
  StringSource source(text);
  const auto rows = ReadAll(source, delimiter);
  // Steps this small split CRLF pairs, doubled quotes and the byte order mark between two reads. A
  // step of 1 splits them all.
  for (const std::size_t step : {1, 2, 3, 7}) {
    TrickleSource trickle(text, step);
    EXPECT_EQ(ReadAll(trickle, delimiter), rows) << "read " << step << " bytes at a time";
  }
  return rows;
}

TEST(CsvReader, RowsFieldsAndLines) {
  const struct {
    const char* name;
    std::string text;
    char delimiter;
    std::vector<Row> rows;
  } cases[] = {
      {"plain", "a,b,c\n1,2,3\n", ',', {{1, {"a", "b", "c"}, ""}, {2, {"1", "2", "3"}, ""}}},
      {"no final line end", "a,b\n1,2", ',', {{1, {"a", "b"}, ""}, {2, {"1", "2"}, ""}}},
      {"CRLF", "a,b\r\n1,2\r\n", ',', {{1, {"a", "b"}, ""}, {2, {"1", "2"}, ""}}},
      {"CR alone", "a,b\r1,2\r", ',', {{1, {"a", "b"}, ""}, {2, {"1", "2"}, ""}}},
      {"empty fields", ",,\n", ',', {{1, {"", "", ""}, ""}}},
      {"quoted", "\"a,b\",\"say \"\"hi\"\"\",\"\"\n", ',', {{1, {"a,b", "say \"hi\"", ""}, ""}}},
      {"line ends inside quotes",
       "\"one\ntwo\",x\n\"three\r\nfour\"\nlast\n",
       ',',
       {{1, {"one\ntwo", "x"}, ""}, {3, {"three\r\nfour"}, ""}, {5, {"last"}, ""}}},
      {"byte order mark", "\xEF\xBB\xBFRecord,Mileage\n", ',', {{1, {"Record", "Mileage"}, ""}}},
      {"blank lines skipped, counted",
       "\n\na\n\r\n  \t \nb\n",
       ',',
       {{3, {"a"}, ""}, {6, {"b"}, ""}}},
      {"a quoted blank is a row", "\" \"\n", ',', {{1, {" "}, ""}}},
      {"blanks kept in fields", " a , b \n", ',', {{1, {" a ", " b "}, ""}}},
      {"semicolons", "a;b,c;\"d;e\"\n", ';', {{1, {"a", "b,c", "d;e"}, ""}}},
      {"tabs", "a\tb\n", '\t', {{1, {"a", "b"}, ""}}},
      {"unclosed quote",
       "a\n\"open,\nmore\n",
       ',',
       {{1, {"a"}, ""}, {2, {"open,\nmore\n"}, "a quoted field is not closed"}}},
      {"text after the closing quote",
       "\"ab\"c,d\nnext\n",
       ',',
       {{1, {"abc", "d"}, "text after the closing quote of a field"}, {2, {"next"}, ""}}},
      {"quote inside a field",
       "ab\"c\",d\nnext\n",
       ',',
       {{1, {"ab\"c\"", "d"}, "a quote inside a field that does not start with one"},
        {2, {"next"}, ""}}},
      {"long fields across the scan's words",
       "\"" + std::string(70, 'a') + ", " + std::string(70, 'b') + "\"\"" + std::string(60, 'c') +
           "\"," + std::string(130, 'd') + "\n" + std::string(64, 'e') + ",\n",
       ',',
       {{1,
         {std::string(70, 'a') + ", " + std::string(70, 'b') + "\"" + std::string(60, 'c'),
          std::string(130, 'd')},
         ""},
        {2, {std::string(64, 'e'), ""}, ""}}},
      {"nothing", "", ',', {}},
      {"only a mark and blank lines", "\xEF\xBB\xBF\n\n", ',', {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAll(c.text, c.delimiter), c.rows) << c.name;
  }
}

TEST(CsvReader, BoundsWhatOneRowHolds) {
  // Far too many fields: the count is kept, the fields are not.
  std::string many(5000, ',');
  many += "\nnext\n";
  StringSource source(many);
  CsvReader reader(source, ',');
  CsvRow row;
  ASSERT_TRUE(reader.Next(row));
  // 5000 commas separate 5001 fields. FieldCount tells how many the row had, Size how many can be
  // read back.
  EXPECT_EQ(row.FieldCount(), 5001u);
  EXPECT_EQ(row.Size(), CsvReader::kMaxFields);
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row.Line(), 2);
  EXPECT_EQ(row.Field(0), "next");

  // A row longer than the limit is cut and said to be too long.
  std::string longRow = "\"" + std::string(CsvReader::kMaxRowBytes + 10, 'x') + "\",y\nz\n";
  StringSource longSource(longRow);
  CsvReader longReader(longSource, ',');
  ASSERT_TRUE(longReader.Next(row));
  EXPECT_EQ(row.Problem(), "the row is longer than 1 MiB");
  // The problem belongs to the row as a whole, so no field index is given for it.
  EXPECT_EQ(row.ProblemField(), CsvRow::kWholeRow);
  EXPECT_LE(row.Field(0).size() + row.Field(1).size(), CsvReader::kMaxRowBytes);
  ASSERT_TRUE(longReader.Next(row));
  EXPECT_EQ(row.Field(0), "z");
  // This row object carried the problem of the cut row a moment ago, so an empty text shows that
  // Next clears it.
  EXPECT_EQ(row.Problem(), "");
}

TEST(CsvReader, FieldsStayWholeAcrossManyBuffers) {
  // Rows read at once and rows read field by field (a doubled quote, a line
  // end inside quotes, CRLF) mixed over several of the reader's buffers,
  // each row's fields held in the buffer while the next bytes come in.
  std::string text;
  std::vector<Row> expected;
  long long line = 1;
  for (int n = 0; n < 3000; ++n) {
    Row row{line, {std::to_string(n), "Oil, filter " + std::to_string(n), "plain"}, ""};
    // The extra fields depend on n, so row shapes vary along the text. Row 0 gets all three, the
    // last of them empty because n % 500 is 0.
    if (n % 7 == 0) row.fields.push_back("say \"" + std::to_string(n) + "\"");
    if (n % 11 == 0) row.fields.push_back("two\nlines");
    if (n % 13 == 0) row.fields.push_back(std::string(static_cast<std::size_t>(n % 500), 'x'));
    std::string written;
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      if (i > 0) written += ',';
      AppendCsvField(row.fields[i], written);
    }
    text += written + (n % 5 == 0 ? "\r\n" : "\n");
    line += n % 11 == 0 ? 2 : 1;
    expected.push_back(row);
  }
  // Guards the test itself: with a shorter text, fields might no longer meet a buffer end and the
  // checks would pass without proving anything.
  ASSERT_GT(text.size(), 2u * 64 * 1024);
  StringSource whole(text);
  EXPECT_EQ(ReadAll(whole), expected);
  for (const std::size_t step : {1000, 4096, 65535}) {
    TrickleSource trickle(text, step);
    EXPECT_EQ(ReadAll(trickle), expected) << "read " << step << " bytes at a time";
  }
}

TEST(CsvReader, SaysWhereARowIsPrintableAsciiAlone) {
  // Each case is the second row of its input, after a first row long enough
  // to put the byte looked at past a 64-byte word of the buffer's marks. A
  // row said printable has no byte below a blank, none from 0x7F up; one not
  // said so is read as any other.
  const std::string first = std::string(70, 'a') + "\n";
  // The first row takes 71 bytes, so the second starts in the second 64-byte word; the 60 added
  // x's push the 0x01 to byte 149, in the third. The bytes 0x1F and 0x7F lie just outside the
  // printable range, the blank and the tilde at its ends. A CRLF that ends the row does not count
  // against it, but a line end inside quotes does.
  const struct {
    std::string row;
    bool printable;
  } cases[] = {
      {"1,509.5,\"Oil, filter\",Dealer\n", true},
      {"1,509.5,\"Oil, filter\",Dealer\r\n", true},
      {"~ !,\"\",x\n", true},
      {"1,509.5,Caf\xC3\xA9,Dealer\n", false},
      {"1,509.5,Oil\tfilter,Dealer\n", false},
      {"1,509.5,Oil\x7F,Dealer\n", false},
      {"1,509.5,Oil\xFF,Dealer\n", false},
      {"1,509.5,Oil\x1F,Dealer\n", false},
      {"1,509.5,Oil,Dealer" + std::string(60, 'x') + "\x01" + "\n", false},
      {"1,\"two\nlines\",x\n", false},
  };
  for (const auto& c : cases) {
    const std::string text = first + c.row + "2,3\n";
    StringSource source(text);
    CsvReader reader(source, ',');
    CsvRow row;
    ASSERT_TRUE(reader.Next(row));
    EXPECT_TRUE(row.Printable());
    ASSERT_TRUE(reader.Next(row)) << c.row;
    EXPECT_EQ(row.Printable(), c.printable) << c.row;
  }
}

TEST(AppendCsvField, QuotesOnlyWhereNeededAndReadsBack) {
  // Commas, quotes, line ends and blanks at either end call for quotes; a blank in the middle or a
  // character beyond ASCII does not.
  const struct {
    std::string_view text;
    std::string_view written;
  } cases[] = {
      {"Oil change", "Oil change"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {" lead", "\" lead\""},
      {"trail ", "\"trail \""},
      {"in side", "in side"},
      {"caf\u00E9 \u2022", "caf\u00E9 \u2022"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendCsvField(c.text, out);
    EXPECT_EQ(out, c.written);
    // The second field is needed for the empty text, which is written as nothing: alone on its
    // line it would be a blank line, and the reader skips those.
    std::string line = out + ",end\n";
    const auto rows = ReadAll(line);
    ASSERT_EQ(rows.size(), 1u) << out;
    EXPECT_EQ(rows[0].fields, (std::vector<std::string>{std::string(c.text), "end"})) << out;
  }
}

}  // namespace
}  // namespace odovant
