/*
 * Runs CSV text held in memory through ImportReader and compares the records, line numbers,
 * messages and counts that come out. Read drives a whole import and gathers its outcome in a
 * Result, while Entry builds the record a row should turn into. The first tests cover the
 * program's own CSV layout, later ones the exports of other apps, whose columns are found by name.
 * RecognizeFormat is tested apart from the reader, on the fields of a first line split by
 * CsvReader.
 */
#include "commands/import_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "commands/export.h"

namespace odovant {
namespace {

using R = MaintenanceRecord;

// The outcome of one import. Each record is paired with the line its row starts on, and messages
// hold one entry per line written.
struct Result {
  std::vector<std::pair<long long, MaintenanceRecord>> records;
  std::vector<std::string> messages;
  // Counts refusals, not messages: a text shortened under the cut option writes a message but is
  // no problem.
  long long problems = 0;
  long long notesOrTags = 0;
};

// Reads the text to its end under the file name in.csv, which therefore starts every expected
// message. Next hands over one record per call and returns false when there are no more; rows with
// problems are reported in the message stream instead of ending the loop.
Result Read(std::string_view text, ImportOptions options = {}) {
  // A year left at zero becomes 2026, so every case works from the same year whenever the tests
  // run.
  if (options.currentYear == 0) options.currentYear = 2026;
  StringSource source(text);
  std::ostringstream messages;
  ImportReader reader(source, "in.csv", options, messages);
  Result result;
  // The same record is passed in for every row and copied into the result, so a value left over
  // from the row before would show in the comparisons.
  MaintenanceRecord record;
  long long line = 0;
  while (reader.Next(record, line)) result.records.emplace_back(line, record);
  // The messages are split only after the import, in the order they were written. The counters
  // below are likewise taken once the last row has been read.
  std::istringstream lines(messages.str());
  for (std::string message; std::getline(lines, message);) result.messages.push_back(message);
  result.problems = reader.Problems();
  result.notesOrTags = reader.RowsWithNotesOrTags();
  return result;
}

// A record as the entry form stores it.
MaintenanceRecord Entry(float mileage, std::string_view date, std::string_view description,
                        std::string_view dealer = "", std::string_view location = "",
                        float cost = 0, std::string_view doc1 = "", std::string_view type1 = "",
                        std::string_view doc2 = "", std::string_view type2 = "") {
  MaintenanceRecord r;
  r.SetNumber(R::kMileage, mileage);
  r.SetText(R::kServiceDate, date, Justify::kRight);
  r.SetText(R::kDescription, description, Justify::kLeft);
  r.SetText(R::kDealerName, dealer, Justify::kLeft);
  r.SetText(R::kLocation, location, Justify::kLeft);
  r.SetNumber(R::kCost, cost);
  // Document numbers are right-justified like the date, while their types are left-justified like
  // the other texts. The side matters, because whole records are compared and padding is part of
  // what they store.
  r.SetText(R::kDoc1Number, doc1, Justify::kRight);
  r.SetText(R::kDoc1Type, type1, Justify::kLeft);
  r.SetText(R::kDoc2Number, doc2, Justify::kRight);
  r.SetText(R::kDoc2Type, type2, Justify::kLeft);
  return r;
}

const std::string kHeader = std::string(kCsvHeader) + "\n";

TEST(ImportCsv, RowsBecomeRecordsPaddedAsTheEntryFormPads) {
  // The text starts with a UTF-8 byte order mark and mixes CRLF with plain LF line ends, and none
  // of this may reach a field. The first column is not stored: the x in it raises no message.
  const Result result = Read("\xEF\xBB\xBF" + std::string(kCsvHeader) +
                             "\r\n"
                             "7,45678,1/5/91,Oil change,Smith Motors,Springfield,19.95,A123,"
                             "Receipt,77,Invoice\r\n"
                             "\r\n"
                             "x,46000.5,\"3/1/91  \",\"Tyres, \"\"all four\"\"\",,Caf\u00e9,"
                             "0.5,\"5     \",Card,,\n"
                             ",,,,,,,,,,\n");
  EXPECT_EQ(result.messages, std::vector<std::string>{});
  // The checks below index the records, so a wrong count has to end the test here.
  ASSERT_EQ(result.records.size(), 3u);
  EXPECT_EQ(result.records[0].first, 2);
  EXPECT_EQ(result.records[0].second,
            Entry(45678, "1/5/91", "Oil change", "Smith Motors", "Springfield", 19.95f, "A123",
                  "Receipt", "77", "Invoice"));
  EXPECT_EQ(result.records[1].first, 4);
  // The é arrives as two UTF-8 bytes and is stored as the single code page 437 byte 0x82. The date
  // is left blank here and set on the next line with its trailing blanks.
  MaintenanceRecord corrected = Entry(46000.5f, "", "Tyres, \"all four\"", "", "Caf\x82", 0.5f);
  // Blanks typed after a value are kept. "3/1/91  " has 8 characters and fills its field, as "5
  // " does with 6, so right-justifying has nothing left to move.
  corrected.SetText(R::kServiceDate, "3/1/91  ", Justify::kRight);
  corrected.SetText(R::kDoc1Number, "5     ", Justify::kRight);
  corrected.SetText(R::kDoc1Type, "Card", Justify::kLeft);
  EXPECT_EQ(result.records[1].second, corrected);
  // An empty row is an empty entry: blanks and zeros.
  EXPECT_EQ(result.records[2].second, Entry(0, "", ""));
}

// Compares the complete list of messages, so an extra one fails a case just as a missing one does.
// Accepted values sit among the bad ones: in the numbers case, " 7 " and -2.5e1 draw no message.
TEST(ImportCsv, EveryProblemWithItsLineAndColumn) {
  const struct {
    const char* name;
    std::string text;
    ImportOptions options;
    std::vector<std::string> messages;
  } cases[] = {
      {"empty file", "", {}, {"in.csv:1: the file is empty: no header line"}},
      {"a header alone", kHeader, {}, {}},
      {"another header",
       "Record,Mileage\n1,2\n",
       {},
       {"in.csv:1: the header line must be " + std::string(kCsvHeader) +
        " (found \"Record,Mileage\")"}},
      {"semicolons without --delimiter",
       "Record;Mileage;ServiceDate;Description;DealerName;Location;Cost;Doc1Number;Doc1Type;"
       "Doc2Number;Doc2Type\n",
       {},
       {"in.csv:1: the header line must be " + std::string(kCsvHeader) +
        " (found \"Record;Mileage;ServiceDate;Description;DealerName;Location;Cost;Doc1Number;"
        "Doc1Type;Doc2Number;Doc2Type\"); --delimiter ';' reads semicolons"}},
      {"numbers",
       kHeader + "1,12a,,,,,1e40,,,,\n2,\"1,5\",,,,,$5,,,,\n3, 7 ,,,,,-2.5e1,,,,\n",
       {},
       {"in.csv:2: Mileage: \"12a\" is not one number",
        "in.csv:2: Cost: \"1e40\" is too large to store",
        "in.csv:3: Mileage: \"1,5\" is not one number",
        "in.csv:3: Cost: \"$5\" is not one number"}},
      {"texts",
       kHeader + "1,0,123456789,," + std::string(26, 'd') + ",,0,,,,\n2,0,,a\tb,,,0,,,,\n" +
           "3,0,,\"two\nlines\",\u4e2d,,0,,,,\n",
       {},
       {"in.csv:2: ServiceDate: the text is 9 characters long, more than the 8 of the field "
        "(--cut cuts it)",
        "in.csv:2: DealerName: the text is 26 characters long, more than the 25 of the field "
        "(--cut cuts it)",
        "in.csv:3: Description: a tab (U+0009) has no place in a text",
        "in.csv:4: Description: a line break (U+000A) has no place in a text",
        "in.csv:4: DealerName: the character \u4e2d (U+4E2D) has no code page 437 form"}},
      {"fields and quotes",
       kHeader + "1,0\n2,0,,,,,0,,,,,extra\n\"3,0,,,,,0,,,,\n",
       {},
       {"in.csv:2: 2 fields, where the header has 11",
        "in.csv:3: 12 fields, where the header has 11",
        "in.csv:4: Record: a quoted field is not closed"}},
      {"bytes that are not UTF-8",
       kHeader + "1,0,,caf\xe9,,,0,,,,\n",
       {},
       {"in.csv:2: Description: bytes that are not UTF-8"}},
      {"a header that is not UTF-8",
       "Record\xff\n",
       {},
       {"in.csv:1: the header line has bytes that are not UTF-8"}},
      {"cut",
       kHeader + "1,0,,,Smith Motors and Sons Limited,,0,1234567,,,\n",
       ImportOptions{.cut = true},
       {"in.csv:2: DealerName: cut to 25 characters: \"Smith Motors and Sons Lim\"",
        "in.csv:2: Doc1Number: cut to 6 characters: \"123456\""}},
      {"semicolons and decimal commas",
       "Record;Mileage;ServiceDate;Description;DealerName;Location;Cost;Doc1Number;Doc1Type;"
       "Doc2Number;Doc2Type\n1;45678,5;1/5/91;Oil, filter;;;19,95;;;;\n2;1.5;;;;;0;;;;\n",
       ImportOptions{.delimiter = ';', .decimalComma = true},
       {"in.csv:3: Mileage: \"1.5\" is not one number"}},
  };
  for (const auto& c : cases) {
    const Result result = Read(c.text, c.options);
    EXPECT_EQ(result.messages, c.messages) << c.name;
    // In a case with the cut option every message reports a cut, so no problems are expected; in
    // the others each message is one problem. The cut case has 2 messages, and 2 - 2 leaves 0.
    const long long cuts = c.options.cut ? static_cast<long long>(c.messages.size()) : 0;
    EXPECT_EQ(result.problems, static_cast<long long>(c.messages.size()) - cuts) << c.name;
  }
  // The loop compares no records, so the cut row is read again to show that it is still imported,
  // with its texts shortened. The 29 characters of the dealer name lose their last four, and
  // 1234567 loses its 7.
  const Result cut = Read(kHeader + "1,0,,,Smith Motors and Sons Limited,,0,1234567,,,\n",
                          ImportOptions{.cut = true});
  ASSERT_EQ(cut.records.size(), 1u);
  EXPECT_EQ(cut.records[0].second.DealerName(), "Smith Motors and Sons Lim");
  EXPECT_EQ(cut.records[0].second.Doc1Number(), "123456");
  // With a semicolon as delimiter, commas need no quotes: 45678,5 and 19,95 are read as decimals,
  // and the comma in "Oil, filter" is plain text. The header has to use the same delimiter.
  const Result commas = Read(
      "Record;Mileage;ServiceDate;Description;DealerName;Location;Cost;Doc1Number;Doc1Type;"
      "Doc2Number;Doc2Type\n1;45678,5;1/5/91;Oil, filter;;;19,95;;;;\n",
      ImportOptions{.delimiter = ';', .decimalComma = true});
  ASSERT_EQ(commas.records.size(), 1u);
  EXPECT_EQ(commas.records[0].second, Entry(45678.5f, "1/5/91", "Oil, filter", "", "", 19.95f));
}

TEST(ImportLubeLogger, HeadersAliasesDatesAndAmounts) {
  // Header names match whatever their case and surrounding blanks, and Odo and Total Cost stand in
  // for Odometer and Cost. The Fuel column belongs to no field, and its x is passed over without a
  // message.
  const Result result = Read(
      " DATE ,Odo,description,Notes,Total Cost,Tags,Fuel,extrafield_dealer,EXTRAFIELD_Location,"
      "extrafield_Doc1Number,extrafield_Doc1Type,extrafield_Doc2Number,extrafield_Doc2Type\n"
      "1/3/2026,\"45,678\",Oil change,my note,\"$1,234.50\",,x,Smith,Springfield,A1,Bill,,\n"
      "2026-02-01,100,,,12,,,,,,,,\n"
      "12/31/99,0,,,0,tag,,,,,,,\n",
      ImportOptions{.format = ImportFormat::kLubeLogger});
  EXPECT_EQ(result.messages, std::vector<std::string>{});
  ASSERT_EQ(result.records.size(), 3u);
  // Dates are stored as two-digit month, day and year, so 1/3/2026 becomes 01/03/26. The amount
  // loses its dollar sign and grouping comma: "$1,234.50" is stored as 1234.5.
  EXPECT_EQ(result.records[0].second,
            Entry(45678, "01/03/26", "Oil change", "Smith", "Springfield", 1234.5f, "A1", "Bill"));
  EXPECT_EQ(result.records[1].second.ServiceDate(), "02/01/26");
  EXPECT_EQ(result.records[2].second.ServiceDate(), "12/31/99");
  // The first row has a note and the third a tag. Neither is stored in the record or reported in a
  // message, so this count is the only trace of them.
  EXPECT_EQ(result.notesOrTags, 2);

  // Both settings change what the same characters mean. Day first, 3.1.26 is 3 January and is
  // stored as 01/03/26; with a decimal comma the point groups thousands, so 1.234,50 is 1234.5.
  const Result dayFirst = Read("Date,Odometer,Cost\n3.1.26,1,\"1.234,50 EUR\"\n",
                               ImportOptions{.format = ImportFormat::kLubeLogger,
                                             .decimalComma = true,
                                             .dateOrder = DateOrder::kDayMonthYear});
  EXPECT_EQ(dayFirst.messages, std::vector<std::string>{});
  ASSERT_EQ(dayFirst.records.size(), 1u);
  // Columns the file doesn't have, such as the description, leave their fields blank.
  EXPECT_EQ(dayFirst.records[0].second, Entry(1, "01/03/26", "", "", "", 1234.5f));

  // The first three cases fail on the header line and the others in their rows. Every date in the
  // dates case is refused, including the empty one, since this format requires a date.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> messages;
  } cases[] = {
      {"no odometer",
       "Date,Cost\n",
       {"in.csv:1: no Odometer column (read under the names Odometer or Odo)"}},
      {"no cost",
       "Date,Odometer\n",
       {"in.csv:1: no Cost column (read under the names Cost, Total Cost, TotalCost or Total "
        "Price)"}},
      {"two columns for one field",
       "Odometer,Cost,Total Cost\n",
       {"in.csv:1: the columns Cost and Total Cost are one and the same field"}},
      {"dates",
       "Date,Odometer,Cost\n13/1/2026,1,1\n,1,1\n2026-02-30,1,1\n",
       {"in.csv:2: Date: \"13/1/2026\" is not a date (YYYY-MM-DD or month/day/year)",
        "in.csv:3: Date: no date",
        "in.csv:4: Date: \"2026-02-30\" is not a date (YYYY-MM-DD "
        "or month/day/year)"}},
      {"amounts",
       "Date,Odometer,Cost\n1/1/26,1e5,\"1,23.5\"\n",
       {"in.csv:2: Odometer: \"1e5\" is not one number",
        "in.csv:2: Cost: \"1,23.5\" is not one number"}},
  };
  for (const auto& c : cases) {
    const Result bad = Read(c.text, ImportOptions{.format = ImportFormat::kLubeLogger});
    EXPECT_EQ(bad.messages, c.messages) << c.name;
    // A row with a problem gives no record at all, not one with the bad field left blank.
    EXPECT_EQ(bad.records.size(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace odovant

namespace odovant {
namespace {

TEST(ImportFormats, AutoTellsEachFormatFromItsFirstLine) {
  const struct {
    std::string firstLine;
    // Empty where the line fits no known format.
    std::optional<ImportFormat> format;
  } cases[] = {
      {std::string(kCsvHeader), ImportFormat::kCsv},
      {"Date,Odometer,Description,Cost,Notes,Tags", ImportFormat::kLubeLogger},
      {"car_name,model,odometer,price,service_date,date_added,tags,service_type",
       ImportFormat::kFuelly},
      {"##Refuelling", ImportFormat::kDrivvo},
      {"##Serviço,,", ImportFormat::kDrivvo},
      {"\"## Vehicle\"", ImportFormat::kFuelio},
      {"Metadata", ImportFormat::kAcar},
      {"id,vehicle_id,vehicle_name,date,category,description,cost,odometer,odometer_unit",
       ImportFormat::kMay},
      {"when,what", std::nullopt},
  };
  for (const auto& c : cases) {
    // Kept in a variable of its own, so the text outlives the source and the reader that work on
    // it.
    const std::string text = c.firstLine + "\n";
    StringSource source(text);
    CsvReader reader(source, ',');
    CsvRow row;
    ASSERT_TRUE(reader.Next(row));
    // The views don't own their characters, so row must not be read into again before
    // RecognizeFormat has run.
    std::vector<std::string_view> fields;
    // RecognizeFormat gets the split fields, not the raw line: "##Serviço,," reaches it as a
    // section name followed by two empty fields.
    for (std::size_t i = 0; i < row.Size(); ++i) fields.push_back(row.Field(i));
    EXPECT_EQ(RecognizeFormat(fields), c.format) << c.firstLine;
  }
}

TEST(ImportFormats, TheAppsRowsAndTheirProblems) {
  const struct {
    const char* name;
    ImportFormat format;
    std::string text;
    // Stated apart from the messages, because one doesn't follow from the other. The long row case
    // gives one of each: two empty fields past the header are accepted, while an x there refuses
    // the row.
    std::size_t records;
    // A fuel fill-up is skipped before its numbers are judged: the row x,y,z gets a single message
    // saying so, and none about its values.
    std::vector<std::string> messages;
  } cases[] = {
      // Fields left off at the end are empty; past the header they must be.
      {"a short row",
       ImportFormat::kFuelly,
       "car_name,odometer,service_date,price,notes\nCivic,100,1/2/2024\n",
       1,
       {}},
      {"a long row",
       ImportFormat::kFuelly,
       "car_name,odometer,service_date\nCivic,100,1/2/2024,,\nCivic,200,1/3/2024,x\n",
       1,
       {"in.csv:3: 4 fields, where the header has 3"}},
      {"no odometer",
       ImportFormat::kMay,
       "vehicle_name,date,cost\n",
       0,
       {"in.csv:1: no odometer column (read under the names odometer)"}},
      {"no section",
       ImportFormat::kDrivvo,
       "Odometer,Date\n1,2024-01-01 00:00:00\n",
       0,
       {"in.csv:1: no section found: a Drivvo export names each of its sections on a line of "
        "its own starting with ##"}},
      {"a fuel row with a broken number is no problem",
       ImportFormat::kDrivvo,
       "##Refuelling\nOdometer (km),Date,Total cost\nx,y,z\n",
       0,
       {"in.csv:3: a fuel fill-up, not a service: skipped"}},
      {"a repeated name: the first is read",
       ImportFormat::kDrivvo,
       "##Expense\nOdometer,Date,Total cost,Total cost,Expense type\n"
       "10,2024-01-01 10:00:00,5,x,Parking\n",
       1,
       {}},
      {"a category Fuelio does not name",
       ImportFormat::kFuelio,
       "## Costs\nCostTitle,Date,Odo,CostTypeID,Cost\nWash,2024-01-01,10,99,5\n",
       1,
       {}},
      {"a date that does not read",
       ImportFormat::kAcar,
       "Event Records\nVehicle,Date,Odometer Reading,Total Cost\nGolf,31.12.2024,10,5\n",
       0,
       {"in.csv:3: Date: \"31.12.2024\" is not a date (YYYY-MM-DD or month/day/year)"}},
  };
  for (const auto& c : cases) {
    // The format is given outright, so these cases don't depend on recognizing the first line.
    const Result result = Read(c.text, ImportOptions{.format = c.format});
    EXPECT_EQ(result.messages, c.messages) << c.name;
    EXPECT_EQ(result.records.size(), c.records) << c.name;
  }
  // The unkept texts make no problem; the description is the type and the
  // title, and a category without a name leaves the title alone.
  const Result fuelio =
      Read("## Costs\nCostTitle,Date,Odo,CostTypeID,Cost\nWash,2024-01-01,10,99,5\n",
           ImportOptions{.format = ImportFormat::kFuelio});
  ASSERT_EQ(fuelio.records.size(), 1u);
  // The date 2024-01-01 is stored as 01/01/24. No section in the text names category 99, so "Wash"
  // stands without a type in front of it.
  EXPECT_EQ(fuelio.records[0].second, Entry(10, "01/01/24", "Wash", "", "", 5));
}

}  // namespace
}  // namespace odovant
