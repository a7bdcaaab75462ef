/*
 * Checks the vehicle sheet as it is shown, edited, printed and recovered after a failure. Most
 * tests put settings and files into a temporary directory, run the whole program on a script built
 * by ToSheet, and compare the screen snapshots, the 304-byte record and the printed lines.
 * FilledSheet supplies the stored record and FilledBodyRows the matching screen text, so a change
 * to one needs the same change in the other. Two tests drive a single step through StepHarness
 * instead, where no title or menu comes first. Snapshot positions are counted from a landmark,
 * such as the help line or a failure notice.
 */
#include "sheet/sheet.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/printer.h"
#include "data/records.h"
#include "support/test_support.h"
#include "support/vehicle_files.h"

namespace odovant {
namespace {

using testing::FileSizeLimit;
using testing::ProgramRun;
using testing::ReadFileBytes;
using testing::ReadLines;
using testing::RunProgram;
using testing::StepHarness;
using testing::TempDir;
using testing::TextAt;
using testing::WriteFileBytes;
using testing::WriteNamesAt;
using V = VehicleSheet;

// Both headers are 33 characters long, so the name after them starts at column 34 either way. With
// 33 for the name, two blanks, ten for the date and two more blanks, the row comes to 80.
constexpr const char* kTitle = "  Identification/Statistics for  ";
constexpr const char* kCorrected = "   Corrected Statistics File for ";
constexpr const char* kPrompt = "[P]rint, [E]nter/correct data or [R]eturn to menu:";
constexpr const char* kHelp = "Enter data in each space, or press [ENTER] to skip field.";
constexpr const char* kPrinterReady = "         ENTER when printer is ready...            ";
constexpr const char* kDate = "03-15-1991";

// Zero bytes and blanks are kept apart on purpose: a blank sheet's items are expected as zero
// bytes in the screen text but as blanks in the printed lines.
std::string Zeros(std::size_t n) {
  return std::string(n, '\0');
}
std::string Spaces(std::size_t n) {
  return std::string(n, ' ');
}
// Also cuts text longer than width, so an expected value that is too long is shortened without
// notice.
std::string Pad(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Columns count from 1, as on the screen; Line subtracts 1 to get the string position, so a column
// of 0 is not allowed.
struct At {
  int col;
  std::string text;
};

// A printed line: the texts at their columns, blanks between, ending with
// the last text.
std::string Line(const std::vector<At>& parts) {
  // The width is the furthest end of the parts, whatever their order. Parts at column 1 with "ab"
  // and column 5 with "c" give a width of 5 and the line "ab  c"; where parts overlap, the later
  // one wins.
  std::size_t width = 0;
  for (const At& part : parts) width = std::max(width, part.col - 1 + part.text.size());
  std::string line(width, ' ');
  for (const At& part : parts) line.replace(part.col - 1, part.text.size(), part.text);
  return line;
}
// A screen row: the same, blank to column 80.
std::string Row(const std::vector<At>& parts) {
  return Pad(Line(parts), 80);
}

// Script up to the sheet of a vehicle: the title's ENTER, menu 6, chooser.
std::vector<std::string> ToSheet(const std::string& slot, std::vector<std::string> answers) {
  // Without further answers the input ends at the sheet's action prompt, which makes the sheet the
  // last snapshot.
  std::vector<std::string> lines = {"", "6", slot};
  lines.insert(lines.end(), answers.begin(), answers.end());
  return lines;
}
// ENTER at n items in a row.
std::vector<std::string> Enters(int n) {
  // The parentheses select the constructor that takes a count and a value, giving n empty answers.
  return std::vector<std::string>(n, "");
}
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The items are set in the order in which the editor asks for them, 24 in all. Weight is
// right-justified, so "3750" is stored as two blanks and four digits. The sale price 4500.5 is
// exact as a float and comes back without rounding.
VehicleSheet FilledSheet() {
  VehicleSheet sheet;
  const auto left = Justify::kLeft;
  sheet.SetText(V::kMake, "Chevrolet", left);
  sheet.SetText(V::kYear, "87", left);
  sheet.SetText(V::kModel, "Caprice Classic", left);
  sheet.SetText(V::kBodyType, "4dr", left);
  sheet.SetText(V::kVin, "1G1BN51H7HX123456", left);
  sheet.SetText(V::kLicenseNumber, "ABC123", left);
  sheet.SetText(V::kLicenseState, "NJ", left);
  sheet.SetText(V::kWeight, "3750", Justify::kRight);
  sheet.SetText(V::kWarrantyTerms, "3yr/36k", left);
  sheet.SetNumber(V::kServiceInterval, 7500);
  sheet.SetNumber(V::kPurchaseMileage, 12345);
  sheet.SetText(V::kOptions, "A/C, AM/FM stereo, power windows", left);
  sheet.SetText(V::kDealer, "Main St Chevrolet", left);
  sheet.SetText(V::kDealerAddress, "12 Main Street", left);
  sheet.SetText(V::kSalesman, "Bob Smith", left);
  sheet.SetText(V::kPurchaseDate, "06/01/87", left);
  sheet.SetNumber(V::kPurchaseCost, 15995);
  sheet.SetText(V::kLender, "First Bank", left);
  sheet.SetText(V::kLenderAddress, "1 Bank Plaza", left);
  sheet.SetText(V::kRate, "9.5", left);
  sheet.SetText(V::kSaleDate, "03/01/91", Justify::kRight);
  sheet.SetNumber(V::kSalePrice, 4500.5f);
  sheet.SetText(V::kBuyer, "J. Doe", left);
  sheet.SetText(V::kBuyerAddress, "4 Elm Road", left);
  return sheet;
}

// The screen rows 3 to 21 of the filled sheet.
std::map<int, std::string> FilledBodyRows() {
  // Items stand at their full stored width, so the make has three blanks after "Chevrolet". Rows
  // without an entry are expected to be empty. The print test cuts its lines from these same rows.
  return {
      {3, Row({{1, "Make:Chevrolet   "},
               {22, "Year:87"},
               {34, "Model:Caprice Classic "},
               {61, "Type:4dr "}})},
      {5, Row({{1, "V.I.N:1G1BN51H7HX123456 "}, {37, "License #:ABC123 "}, {58, "State:NJ"}})},
      {7, Row({{1, "Weight:  3750"},
               {17, "Warranty terms:3yr/36k   "},
               {50, "Maintenance interval  7,500 mi."}})},
      {9, Row({{1, "Mileage at purchase:  12,345 mi."}})},
      {11, Row({{1, "Options:" + Pad("A/C, AM/FM stereo, power windows", 50)}})},
      {13, Row({{1, "Dealer:" + Pad("Main St Chevrolet", 20)},
                {42, "Address:" + Pad("12 Main Street", 20)}})},
      {15, Row({{1, "Salesman:" + Pad("Bob Smith", 20)},
                {33, "Date purchased:06/01/87"},
                {63, "Cost: $ 15,995.00"}})},
      {17, Row({{1, "Financed by:" + Pad("First Bank", 20)},
                {35, "Address:" + Pad("1 Bank Plaza", 20)},
                {68, "Rate:9.5  %"}})},
      {19, std::string(80, '\xC4')},
      {20, Row({{1, "Sold on:03/01/91"}, {20, "Sold for:  $  4,500.50"}})},
      {21, Row({{1, "Sold to:" + Pad("J. Doe", 20)}, {35, "Address:" + Pad("4 Elm Road", 20)}})},
  };
}

// Rows 2 to 25 of a sheet screen at its action prompt: the double line, the
// body rows given, empty rows between, and the prompt on row 23.
void ExpectSheetScreen(const Screen& screen, const std::map<int, std::string>& body) {
  // Row 1 is left to the callers, because the header differs between a plain visit and one just
  // after a save.
  EXPECT_EQ(screen.RowText(2), std::string(80, '\xCD'));
  for (int row = 3; row <= 25; ++row) {
    std::string want = Spaces(80);
    if (const auto it = body.find(row); it != body.end()) want = it->second;
    // The prompt replaces whatever the map may hold for row 23, so the body map need not mention
    // it.
    if (row == 23) want = Row({{14, kPrompt}});
    EXPECT_EQ(screen.RowText(row), want) << "row " << row;
  }
}

// Returns the first match, testing for a prefix since rfind from position 0 can match only there.
// The pointer leads into the run's snapshots, so the run must stay alive while it is used; callers
// check for null first.
const Screen* SnapshotWithRow1(const ProgramRun& run, const std::string& start) {
  for (const Screen& screen : run.Snapshots()) {
    if (screen.RowText(1).rfind(start, 0) == 0) return &screen;
  }
  return nullptr;
}

// The index of the first snapshot that shows text anywhere, or -1.
int SnapshotIndex(const ProgramRun& run, const std::string& text, int from = 0) {
  // The search goes row by row, so a text that runs over the end of a row is not found.
  const auto& shots = run.Snapshots();
  for (int i = from; i < static_cast<int>(shots.size()); ++i) {
    for (int row = 1; row <= kScreenRows; ++row) {
      if (shots[i].RowText(row).find(text) != std::string::npos) return i;
    }
  }
  return -1;
}

// The index of the first failure notice (its ENTER prompt on row 25) from
// snapshot `from` on, or -1.
int NoticeIndex(const ProgramRun& run, int from = 0) {
  const auto& shots = run.Snapshots();
  for (int i = from; i < static_cast<int>(shots.size()); ++i) {
    if (shots[i].RowText(25).rfind("Press ENTER to continue...", 0) == 0) return i;
  }
  return -1;
}

// Both end columns are included.
void ExpectColors(const Screen& screen, int row, int firstCol, int lastCol, int fg, int bg) {
  for (int col = firstCol; col <= lastCol; ++col) {
    const Cell& cell = screen.At(row, col);
    EXPECT_EQ(cell.fg, fg) << "row " << row << " col " << col;
    EXPECT_EQ(cell.bg, bg) << "row " << row << " col " << col;
  }
}

// The stored file and the sheet's own name for it differ in case, so the test covers the lookup as
// well as the layout. A lookup that missed the file would show a blank sheet and leave a second
// file behind.
TEST(SheetDisplay, FilledSheetShowsEveryLabelAndItemAtItsColumn) {
  TempDir dir;
  testing::WriteColorSettings();
  WriteNamesAt({{1, "Red coupe"}, {3, "Blue wagon"}});
  // Stored under a capitalised name: the sheet's "Veh3stat.001" reaches it.
  WriteFileBytes("VEH3STAT.001", FilledSheet().Bytes());
  const ProgramRun run = RunProgram(ToSheet("3", {}));
  const Screen* sheet = SnapshotWithRow1(run, kTitle);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->RowText(1), std::string(kTitle) + Pad("Blue wagon", 33) + "  " + kDate + "  ");
  ExpectColors(*sheet, 1, 1, 80, 4, 7);
  ExpectSheetScreen(*sheet, FilledBodyRows());
  for (int row = 2; row <= 21; ++row) ExpectColors(*sheet, row, 1, 80, 7, 1);
  ExpectColors(*sheet, 23, 14, 63, 0, 4);
  EXPECT_EQ(sheet->CursorRow(), 23);
  // The prompt takes 50 columns from column 14, so the answer is typed at column 64.
  EXPECT_EQ(sheet->CursorCol(), 64);
  // No second spelling of the file was created.
  int sheetFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    // Names are lowered before the comparison so that files differing only in case are counted
    // together; the expected count of one then rules out a second spelling.
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    if (name == "veh3stat.001") ++sheetFiles;
  }
  EXPECT_EQ(sheetFiles, 1);
}

// Opening a sheet that was never saved creates its file but writes nothing to it. The length stays
// 0 until a save, and the screen shows zero bytes for texts and formatted zeros for numbers.
TEST(SheetDisplay, BlankSheetShowsLabelsZeroFiguresAndCreatesAnEmptyFile) {
  TempDir dir;
  testing::WriteMonochromeSettings();
  const ProgramRun run = RunProgram(ToSheet("1", {}));
  const Screen* sheet = SnapshotWithRow1(run, kTitle);
  ASSERT_NE(sheet, nullptr);
  // A name never set is 33 zero bytes, shown blank at full width.
  EXPECT_EQ(sheet->RowText(1), std::string(kTitle) + Zeros(33) + "  " + kDate + "  ");
  ExpectColors(*sheet, 1, 1, 80, 0, 7);
  ExpectSheetScreen(*sheet,
                    {
                        {3, Row({{1, "Make:" + Zeros(12)},
                                 {22, "Year:" + Zeros(2)},
                                 {34, "Model:" + Zeros(16)},
                                 {61, "Type:" + Zeros(4)}})},
                        {5, Row({{1, "V.I.N:" + Zeros(18)},
                                 {37, "License #:" + Zeros(7)},
                                 {58, "State:" + Zeros(2)}})},
                        {7, Row({{1, "Weight:" + Zeros(6)},
                                 {17, "Warranty terms:" + Zeros(10)},
                                 {50, "Maintenance interval      0 mi."}})},
                        {9, Row({{1, "Mileage at purchase:       0 mi."}})},
                        {11, Row({{1, "Options:" + Zeros(50)}})},
                        {13, Row({{1, "Dealer:" + Zeros(20)}, {42, "Address:" + Zeros(20)}})},
                        {15, Row({{1, "Salesman:" + Zeros(20)},
                                  {33, "Date purchased:" + Zeros(8)},
                                  {63, "Cost: $      0.00"}})},
                        {17, Row({{1, "Financed by:" + Zeros(20)},
                                  {35, "Address:" + Zeros(20)},
                                  {68, "Rate:" + Zeros(5) + "%"}})},
                        {19, std::string(80, '\xC4')},
                        {20, Row({{1, "Sold on:" + Zeros(8)}, {20, "Sold for:  $      0.00"}})},
                        {21, Row({{1, "Sold to:" + Zeros(20)}, {35, "Address:" + Zeros(20)}})},
                    });
  ExpectColors(*sheet, 23, 14, 63, 7, 0);
  ASSERT_TRUE(std::filesystem::exists("Veh1stat.001"));
  EXPECT_EQ(std::filesystem::file_size("Veh1stat.001"), 0u);
}

struct Scheme {
  const char* name;
  bool monochrome;
  int back;
  int hilite;
};
const Scheme kSchemes[] = {{"colour", false, 1, 4}, {"monochrome", true, 0, 7}};

// Pressing ENTER at all 24 items still saves. The script then leaves for the menu and opens the
// same sheet again, which shows that the corrected header lasts for one drawing only.
TEST(SheetSave, AllEnterWritesTheBlankRecordAndShowsTheCorrectedHeaderOnce) {
  for (const Scheme& scheme : kSchemes) {
    SCOPED_TRACE(scheme.name);
    TempDir dir;
    if (scheme.monochrome) {
      testing::WriteMonochromeSettings();
    } else {
      testing::WriteColorSettings();
    }
    WriteNamesAt({{2, "Pickup"}});
    const ProgramRun run = RunProgram(ToSheet("2", Join({{"e"}, Enters(24), {"r", "6", "2"}})));

    // The file goes from empty to one whole record of 304 zero bytes, since no item was given a
    // value.
    EXPECT_EQ(ReadFileBytes("Veh2stat.001"), RecordBytes(304, 0));

    // The help line on row 23, alone, in the prompt's colours.
    const int first = SnapshotIndex(run, kHelp);
    // This index is the base for the positions below: item n is asked in shot first + n - 1, and
    // shot first + 24 is the action prompt after the save. The size check guards those accesses.
    ASSERT_GE(first, 0);
    const auto& shots = run.Snapshots();
    ASSERT_GE(shots.size(), static_cast<std::size_t>(first + 25));
    const Screen& item1 = shots[first];
    EXPECT_EQ(item1.RowText(23), Row({{11, kHelp}}));
    ExpectColors(item1, 23, 11, 67, scheme.monochrome ? 7 : 0, scheme.monochrome ? 0 : 4);
    // Item 1's value stands in the field's colours, typed from column 6.
    ExpectColors(item1, 3, 6, 17, 7, scheme.monochrome ? 0 : 4);
    EXPECT_EQ(item1.CursorRow(), 3);
    EXPECT_EQ(item1.CursorCol(), 6);
    // The sale price is shown from column 31; its "? " covers the "$".
    const Screen& item22 = shots[first + 21];
    // The question mark lands on column 30 and the blank after it on column 31, where the "$"
    // stood, which leaves the cursor on column 32.
    EXPECT_EQ(TextAt(item22, 20, 20, 22), "Sold for: ?       0.00");
    EXPECT_EQ(item22.CursorCol(), 32);
    // The interval reads one column right of its value.
    const Screen& item10 = shots[first + 9];
    // The value field starts at column 70 but the question mark stands at 71, so one blank comes
    // before it.
    EXPECT_EQ(TextAt(item10, 7, 70, 11), " ?    0 mi.");
    // A bell after every item: before items 2 to 24 and before the prompt.
    const auto& bells = run.backend->BellsBeforeInput();
    // The count at an index covers the bells since the input before it, so each entry is 1 and not
    // a running total.
    for (int k = 1; k <= 24; ++k) EXPECT_EQ(bells[first + k], 1) << "after item " << k;

    // Exactly one drawing carries the corrected header: the one after the save.
    int corrected = 0;
    for (const Screen& screen : shots) {
      if (screen.RowText(1).rfind(kCorrected, 0) == 0) ++corrected;
    }
    EXPECT_EQ(corrected, 1);
    const Screen& saved = shots[first + 24];
    EXPECT_EQ(saved.RowText(1), std::string(kCorrected) + Pad("Pickup", 33) + "  " + kDate + "  ");
    // The corrected header has two colour areas: its 33 characters stand on black, while the name
    // and the date keep the light grey background.
    ExpectColors(saved, 1, 1, 33, scheme.monochrome ? 7 : 4, 0);
    ExpectColors(saved, 1, 34, 80, scheme.monochrome ? 0 : 4, 7);
    EXPECT_EQ(TextAt(saved, 23, 14, 50), kPrompt);
    // The next visit shows the usual header.
    EXPECT_EQ(shots.back().RowText(1).substr(0, 33), kTitle);
    ExpectColors(shots.back(), 1, 1, 80, scheme.monochrome ? 0 : 4, 7);
  }
}

// One run passes through the different rules for answers. The list has 25 lines for 24 items
// because the refused sale price is asked again. Leaving out the second price would shift the
// lines after it by one item.
TEST(SheetSave, AnswersAreCutJustifiedSkippedAndStoredInPlace) {
  TempDir dir;
  testing::WriteColorSettings();
  const VehicleSheet original = FilledSheet();
  WriteFileBytes("Veh1Stat.001", original.Bytes());
  const std::string longOptions(60, 'o');
  const std::vector<std::string> items = {
      "",           // 1 Make: kept
      "3000",       // 2 Year: cut to "30"
      "X",          // 3 Model: replaced whole
      "",           // 4
      "",           // 5
      "  Q",        // 6 LicenseNumber: the whole line, blanks included
      "",           // 7
      "3000",       // 8 Weight: right-justified
      "a, b",       // 9 WarrantyTerms: commas kept
      "0",          // 10 ServiceInterval: 0 keeps it
      "-250",       // 11 PurchaseMileage: a negative number is stored
      longOptions,  // 12 Options: cut to 50
      "",           // 13
      "",           // 14
      "",           // 15
      "",           // 16
      "",           // 17 PurchaseCost: ENTER keeps it
      "",           // 18
      "",           // 19
      "12.255",     // 20 Rate: cut to 5
      "3/1/91",     // 21 SaleDate: right-justified
      "1,000",      // 22 SalePrice: refused (a comma), asked again...
      "1234.5",     //    ...and given
      "",           // 23
      "Q. Public",  // 24 BuyerAddress
  };
  const ProgramRun run = RunProgram(ToSheet("1", Join({{"E"}, items})));

  // The expected record starts from the original and changes only the items that were answered, so
  // a byte altered anywhere else fails the final comparison.
  VehicleSheet want = original;
  want.SetText(V::kYear, "30", Justify::kLeft);
  want.SetText(V::kModel, "X", Justify::kLeft);
  want.SetText(V::kLicenseNumber, "  Q", Justify::kLeft);
  want.SetText(V::kWeight, "3000", Justify::kRight);
  want.SetText(V::kWarrantyTerms, "a, b", Justify::kLeft);
  want.SetNumber(V::kPurchaseMileage, -250);
  want.SetText(V::kOptions, std::string(50, 'o'), Justify::kLeft);
  want.SetText(V::kRate, "12.25", Justify::kLeft);
  want.SetText(V::kSaleDate, "3/1/91", Justify::kRight);
  want.SetNumber(V::kSalePrice, 1234.5f);
  want.SetText(V::kBuyerAddress, "Q. Public", Justify::kLeft);
  const RecordBytes written = ReadFileBytes("Veh1Stat.001");
  ASSERT_EQ(written.size(), 304u);
  const VehicleSheet got(written);
  // Text is read back at full field width, which makes the justification visible: "X" is followed
  // by 15 blanks, while "3000" has two in front.
  EXPECT_EQ(got.Text(V::kYear), "30");
  EXPECT_EQ(got.Text(V::kModel), "X" + Spaces(15));
  EXPECT_EQ(got.Text(V::kLicenseNumber), "  Q    ");
  EXPECT_EQ(got.Text(V::kWeight), "  3000");
  EXPECT_EQ(got.Text(V::kWarrantyTerms), "a, b      ");
  EXPECT_EQ(got.Text(V::kSaleDate), "  3/1/91");
  // The answer "0" does not store zero here; like a plain ENTER it leaves 7500 in place.
  EXPECT_EQ(got.Number(V::kServiceInterval), 7500.0f);
  EXPECT_EQ(got.Number(V::kPurchaseMileage), -250.0f);
  EXPECT_EQ(got.Number(V::kPurchaseCost), 15995.0f);
  EXPECT_EQ(got.Number(V::kSalePrice), 1234.5f);
  // Everything else is the original record, byte for byte.
  EXPECT_EQ(written, want.Bytes());

  // The cut text stays on the screen as typed until the sheet is drawn again.
  const int options = SnapshotIndex(run, kHelp) + 12;
  // Item 12 is asked in shot first + 11, so its typed answer first appears in shot first + 12, at
  // the prompt for item 13. All 60 characters are still there, although 50 are stored.
  EXPECT_EQ(TextAt(run.Snapshots()[options], 11, 9, 60), longOptions);
  // The redrawn sheet shows what was stored.
  const Screen* saved = SnapshotWithRow1(run, kCorrected);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(TextAt(*saved, 7, 1, 13), "Weight:  3000");
  EXPECT_EQ(TextAt(*saved, 9, 1, 32), "Mileage at purchase:    -250 mi.");
  // The label and 50 characters end at column 58. The two blanks after them show that the redraw
  // removed the typed characters beyond the field.
  EXPECT_EQ(TextAt(*saved, 11, 1, 60), "Options:" + std::string(50, 'o') + "  ");
  EXPECT_EQ(TextAt(*saved, 20, 20, 22), "Sold for:  $  1,234.50");
}

TEST(SheetSave, ItemsLeftAloneAreWrittenBackByteForByte) {
  TempDir dir;
  testing::WriteColorSettings();
  // Bytes no editor would write: zero bytes, control and high codes, odd
  // number encodings.
  RecordBytes odd(304);
  // Since 37 is odd, the first 256 positions give each byte value once: position 0 holds 11, and
  // position 7 holds 270 - 256 = 14. The record thus includes values that are neither text nor
  // ordinary numbers, and the editor must not normalise them.
  for (std::size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<std::uint8_t>(i * 37 + 11);
  WriteFileBytes("Veh5stat.001", odd);
  // The answer "x" is neither print nor return, so it opens the editor like "e".
  RunProgram(ToSheet("5", Join({{"x"}, Enters(24)})));
  EXPECT_EQ(ReadFileBytes("Veh5stat.001"), odd);
}

TEST(SheetEditor, BarsOnlyForItemOneOnColourAndForEveryItemOnMonochrome) {
  // The index counts from 0 while the messages count items from 1. The width is that of the bar
  // and need not equal the field: the rate holds five characters, but its bar has four cells.
  struct Bar {
    std::size_t index;
    int row;
    int col;
    int width;
  };
  const Bar kBars[] = {{0, 3, 6, 12},   {1, 3, 27, 2},   {9, 7, 70, 7},
                       {16, 15, 69, 7}, {19, 17, 73, 4}, {21, 20, 31, 7}};
  for (const Scheme& scheme : kSchemes) {
    SCOPED_TRACE(scheme.name);
    for (const Bar& bar : kBars) {
      // A new harness for each bar starts from a blank screen, so cells drawn for an earlier item
      // cannot satisfy or upset the check.
      StepHarness harness;
      harness.session.colors = scheme.monochrome ? ColorSet::Monochrome() : ColorSet::Color();
      // The caller sets the field colours before the bar is drawn; the background is checked
      // below.
      harness.con.SetColor(7, scheme.monochrome ? 0 : 4);
      const bool drawn = scheme.monochrome || bar.index == 0;
      EXPECT_EQ(DrawEditBar(harness.session, bar.index), drawn) << "item " << bar.index + 1;
      for (int col = 1; col <= 80; ++col) {
        // The end column is excluded: the bar for the make starts at 6 with width 12 and covers
        // columns 6 to 17.
        const bool inBar = drawn && col >= bar.col && col < bar.col + bar.width;
        const Cell& cell = harness.con.At(bar.row, col);
        EXPECT_EQ(cell.glyph, inBar ? 219 : ' ') << "item " << bar.index + 1 << " col " << col;
        if (inBar) {
          EXPECT_EQ(cell.bg, scheme.monochrome ? 0 : 4);
        }
      }
    }
  }
}

// A single "p" or "r" in either case is recognised, and other non-empty answers lead to the
// editor, "print" and " p" included. An empty answer rings the bell and asks again. Two empty
// answers still give one bell before the last prompt, since bells are counted between inputs.
TEST(SheetPrompt, AnswersLeadToPrintEditOrMenu) {
  struct Case {
    std::vector<std::string> lines;
    Step next;
    int bellsBeforeLast;
  };
  const Case cases[] = {
      {{"P"}, Step::kSheetPrint, 0},         {{"p"}, Step::kSheetPrint, 0},
      {{"R"}, Step::kReturnPoint, 0},        {{"r"}, Step::kReturnPoint, 0},
      {{"E"}, Step::kSheetEdit, 0},          {{"e"}, Step::kSheetEdit, 0},
      {{"x"}, Step::kSheetEdit, 0},          {{"print"}, Step::kSheetEdit, 0},
      {{" p"}, Step::kSheetEdit, 0},         {{"", "r"}, Step::kReturnPoint, 1},
      {{"", "", "p"}, Step::kSheetPrint, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    StepHarness harness(c.lines);
    harness.session.colors = ColorSet::Color();
    EXPECT_EQ(RunSheetPrompt(harness.session), c.next);
    const auto& shots = harness.backend.Snapshots();
    // The step returns as soon as it has a usable answer, so there is no extra snapshot at the end
    // as in a run of the whole program.
    ASSERT_EQ(shots.size(), c.lines.size()) << "asked once per answer";
    for (const Screen& shot : shots) {
      EXPECT_EQ(TextAt(shot, 23, 14, 50), kPrompt);
      ExpectColors(shot, 23, 14, 63, 0, 4);
      EXPECT_EQ(shot.CursorRow(), 23);
      EXPECT_EQ(shot.CursorCol(), 64);
    }
    EXPECT_EQ(harness.backend.BellsBeforeInput().back(), c.bellsBeforeLast);
  }
}

TEST(SheetPrint, PrintedSheetMatchesLineByLineAndSkipsTheCorrectedHeader) {
  TempDir dir;
  testing::WriteColorSettings();
  WriteNamesAt({{3, "Blue wagon"}});
  WriteFileBytes("Veh3Stat.001", FilledSheet().Bytes());
  // Save first, so that the sheet before the printout is the corrected one.
  const ProgramRun run = RunProgram(ToSheet("3", Join({{"e"}, Enters(24), {"p", "anything"}})));

  const auto body = FilledBodyRows();
  // Used for the rows that end in a figure or a percent sign, where the printed line has no
  // trailing blanks. Rows ending in a text item are cut by length instead: row 3 ends at column
  // 69, where the four-character type beginning after "Type:" at column 61 stops.
  const auto trimmed = [&](int row) {
    std::string line = body.at(row);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  };
  const std::vector<std::string> want = {
      std::string(kTitle) + Pad("Blue wagon", 33) + "  " + kDate,
      std::string(80, '='),
      // Items end their lines at full width, trailing blanks included.
      body.at(3).substr(0, 69),
      "",
      body.at(5).substr(0, 65),
      "",
      Line({{1, "Weight:  3750"},
            {17, "Warranty terms:3yr/36k   "},
            {48, "Maintenance Interval:  7,500 mi."}}),
      "",
      "Mileage at Purchase:  12,345 mi.",
      "",
      body.at(11).substr(0, 58),
      "",
      body.at(13).substr(0, 69),
      "",
      trimmed(15),
      "",
      trimmed(17),
      "",
      std::string(80, '_'),
      trimmed(20),
      body.at(21).substr(0, 62),
      "",
      Line({{60, "ODOVANT 2.1 hardcopy"}}),
  };
  EXPECT_EQ(ReadLines(kPrinterFileName), want);

  const int ready = SnapshotIndex(run, kPrinterReady);
  ASSERT_GE(ready, 0);
  const Screen& readyShot = run.Snapshots()[ready];
  // This text is 51 characters, one more than the action prompt, so it also covers the "p" typed
  // at column 64.
  EXPECT_EQ(TextAt(readyShot, 23, 14, 51), kPrinterReady);
  ExpectColors(readyShot, 23, 14, 64, 0, 4);
  EXPECT_EQ(readyShot.RowText(1).substr(0, 33), kCorrected);
  // Afterwards the sheet is drawn again under the usual header.
  const Screen& after = run.Snapshots().back();
  // The corrected header is gone although nothing was edited in between: the redraw after printing
  // counts as a new drawing.
  EXPECT_EQ(after.RowText(1).substr(0, 33), kTitle);
  ExpectSheetScreen(after, body);
}

TEST(SheetPrint, BlankSheetPrintsLabelsAndZeroFigures) {
  TempDir dir;
  testing::WriteColorSettings();
  RunProgram(ToSheet("4", {"P", ""}));
  const std::vector<std::string> lines = ReadLines(kPrinterFileName);
  // The count must be right before single lines are indexed. It includes the empty lines between
  // the rows.
  ASSERT_EQ(lines.size(), 23u);
  // The 35 blanks are the 33 of the unset name and the two before the date; the printed header has
  // no blanks after the date.
  EXPECT_EQ(lines[0], std::string(kTitle) + Spaces(35) + kDate);
  EXPECT_EQ(lines[2], Line({{1, "Make:" + Spaces(12)},
                            {22, "Year:  "},
                            {34, "Model:" + Spaces(16)},
                            {61, "Type:    "}}));
  EXPECT_EQ(lines[6], Line({{1, "Weight:" + Spaces(6)},
                            {17, "Warranty terms:" + Spaces(10)},
                            {48, "Maintenance Interval:      0 mi."}}));
  EXPECT_EQ(lines[8], "Mileage at Purchase:       0 mi.");
  EXPECT_EQ(lines[14], Line({{1, "Salesman:" + Spaces(20)},
                             {33, "Date purchased:" + Spaces(8)},
                             {63, "Cost: $      0.00"}}));
  EXPECT_EQ(
      lines[16],
      Line({{1, "Financed by:" + Spaces(20)}, {35, "Address:" + Spaces(20)}, {68, "Rate:     %"}}));
  EXPECT_EQ(lines[19], Line({{1, "Sold on:" + Spaces(8)}, {20, "Sold for:  $      0.00"}}));
  EXPECT_EQ(lines[22], Line({{60, "ODOVANT 2.1 hardcopy"}}));
}

// Starts once from an empty file and once from a full record, since a failed save must put neither
// at risk. After the notice, the sheet shows the stored make and not the typed "NEWMAKE".
TEST(SheetFailures, FailedSaveLeavesTheFileAsItWasAndShowsWhatIsStored) {
  struct Case {
    const char* name;
    RecordBytes stored;
    std::string storedMake;
  };
  const Case cases[] = {{"empty file", {}, Zeros(12)},
                        {"saved sheet", FilledSheet().Bytes(), "Chevrolet   "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    testing::WriteColorSettings();
    // The file is written before the limit is set, because the full record of 304 bytes would
    // itself exceed 100.
    WriteFileBytes("Veh1stat.001", c.stored);
    ProgramRun run;
    {
      // The record cannot be written whole under this limit.
      FileSizeLimit limit(100);
      if (!limit.Ok()) GTEST_SKIP() << "the file size limit cannot be set here";
      // "NEWMAKE" and 23 ENTERs answer the 24 items, and the last empty line dismisses the notice,
      // leaving the input to end at the sheet's prompt.
      run = RunProgram(ToSheet("1", Join({{"e", "NEWMAKE"}, Enters(23), {""}})));
    }
    EXPECT_EQ(ReadFileBytes("Veh1stat.001"), c.stored);
    const int noticeIndex = NoticeIndex(run);
    ASSERT_GE(noticeIndex, 0);
    const Screen* notice = &run.Snapshots()[noticeIndex];
    EXPECT_NE(notice->RowText(24).find("Veh1stat.001"), std::string::npos) << notice->RowText(24);
    EXPECT_NE(notice->RowText(23).find("not saved"), std::string::npos) << notice->RowText(23);
    // The sheet again, from the file, under the usual header.
    const Screen& after = run.Snapshots().back();
    EXPECT_EQ(after.RowText(1).substr(0, 33), kTitle);
    EXPECT_EQ(TextAt(after, 3, 6, 12), c.storedMake);
    EXPECT_EQ(TextAt(after, 23, 14, 50), kPrompt);
  }
}

TEST(SheetFailures, FailingPrinterIsReportedAndTheSheetComesBack) {
  TempDir dir;
  testing::WriteColorSettings();
  WriteFileBytes("Veh2stat.001", FilledSheet().Bytes());
  // A directory in the printer file's place: the printer cannot be opened.
  std::filesystem::create_directory(kPrinterFileName);
  // The four answers are print, printer ready, the notice's ENTER and return to the menu.
  const ProgramRun run = RunProgram(ToSheet("2", {"p", "", "", "r"}));
  const int notice = NoticeIndex(run);
  ASSERT_GE(notice, 0);
  EXPECT_NE(run.Snapshots()[notice].RowText(24).find(kPrinterFileName), std::string::npos);
  const auto& shots = run.Snapshots();
  // Exactly two screens follow the notice, the sheet and then the menu. Checking the total makes
  // the two indexed accesses valid and shows that no further prompt came up.
  ASSERT_EQ(shots.size(), static_cast<std::size_t>(notice + 3));
  const Screen& sheet = shots[notice + 1];
  EXPECT_EQ(sheet.RowText(1).substr(0, 33), kTitle);
  ExpectSheetScreen(sheet, FilledBodyRows());
  // Back at the menu nothing of the failed printout is left to fail again.
  const Screen& menu = shots[notice + 2];
  EXPECT_EQ(TextAt(menu, 5, 10, 34), "         FUNCTION CHOICE          ");
  EXPECT_EQ(NoticeIndex(run, notice + 1), -1);
}

// A directory under the sheet's name makes the open fail. Unlike a failed printout there is no
// sheet to come back to, so the ENTER at the notice leads straight to the menu and only one more
// snapshot follows.
TEST(SheetFailures, SheetFileThatCannotBeOpenedLeadsBackToTheMenu) {
  TempDir dir;
  testing::WriteColorSettings();
  std::filesystem::create_directory("Veh1stat.001");
  const ProgramRun run = RunProgram(ToSheet("1", {""}));
  const int notice = NoticeIndex(run);
  ASSERT_GE(notice, 0);
  EXPECT_NE(run.Snapshots()[notice].RowText(24).find("Veh1stat.001"), std::string::npos);
  ASSERT_EQ(run.Snapshots().size(), static_cast<std::size_t>(notice + 2));
  EXPECT_EQ(TextAt(run.Snapshots().back(), 5, 10, 34), "         FUNCTION CHOICE          ");
}

}  // namespace
}  // namespace odovant
