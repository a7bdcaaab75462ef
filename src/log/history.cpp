#include "log/history.h"

#include <optional>

#include "base/format.h"
#include "data/next_service.h"
#include "data/record_stream.h"
#include "ui/idioms.h"

namespace odovant {
namespace {

constexpr std::uint8_t kUnderscore = 95;
// The rule under each record, the same on the screen and on paper.
constexpr std::string_view kRule = "__________________________________________________";
static_assert(kRule.size() == 50 && kRule[0] == static_cast<char>(kUnderscore));
// The patterns of a record's figures and documents, parsed once.
const FormatPattern kMilesPattern("miles:####,###");
const FormatPattern kDatePattern("date: \\      \\");
const FormatPattern kScreenCostPattern("$#,###.##");
const FormatPattern kPrintedCostPattern("$####.##");
const FormatPattern kDocumentPattern("_#\\     \\");
constexpr int kScreenPage = 5;    // records between "ENTER for more..."
constexpr int kRecordRows = 4;    // screen rows of a record
constexpr int kWindowTop = 3;     // the records scroll below the title
// A full page and its prompt leave two rows of the window to the page
// before: its last rule and its prompt.
static_assert(kScreenRows - kWindowTop + 1 == kScreenPage * kRecordRows + 1 + 2);
constexpr int kPrinterPage = 13;  // records between "Ready printer for next page..."

bool IsYes(const std::string& answer) {
  return answer == "Y" || answer == "y" || answer == "yes";
}

// The viewer's walk through the log, newest first. Its first page is read
// alone, so that it shows after reading only the records it holds; the rest
// come in long runs, so that going through every page of a long log takes
// few reads.
class ViewerRecords {
 public:
  ViewerRecords(const RecordFile& file, long long count)
      : file_(file), count_(count), firstPage_(file, count, kNewestFirst, kScreenPage) {}
  ViewerRecords(const ViewerRecords&) = delete;
  ViewerRecords& operator=(const ViewerRecords&) = delete;

  bool Next() {
    if (taken_ < kScreenPage) {
      if (!firstPage_.Next()) return false;
      ++taken_;
      current_ = &firstPage_;
      return true;
    }
    if (!rest_)
      rest_.emplace(file_, count_ - kScreenPage, kNewestFirst, RecordStream::kLongRunLength);
    current_ = &*rest_;
    return rest_->Next();
  }
  const MaintenanceRecord& Record() const { return current_->Record(); }
  long long Number() const { return current_->Number(); }

 private:
  static constexpr RecordStream::Order kNewestFirst = RecordStream::Order::kNewestFirst;
  const RecordFile& file_;
  long long count_;
  RecordStream firstPage_;
  std::optional<RecordStream> rest_;
  const RecordStream* current_ = nullptr;
  long long taken_ = 0;
};

// The first two lines of a record, the same on the screen and on paper:
// mileage and description, then date, dealer and location.
template <typename Output>
void WriteMileageAndDateLines(Output& out, const MaintenanceRecord& record) {
  using R = MaintenanceRecord;
  out.Write(FormatNumberInPlace(kMilesPattern, record.Mileage()));
  out.Tab(26);
  out.WriteLine(record.View(R::kDescription));
  out.Write(FormatTextInPlace(kDatePattern, record.View(R::kServiceDate)));
  out.Tab(26);
  out.Write(record.View(R::kDealerName));
  out.Tab(55);
  out.WriteLine(record.View(R::kLocation));
}

// The last row of a record.
void ShowRule(Console& con) {
  ComposedRow row(con);
  row.Tab(15);
  row.WriteLine(kRule);
}

// The third screen line of a record after its number: cost and documents.
void WriteCostAndDocumentsLine(ComposedRow& row, const MaintenanceRecord& record) {
  using R = MaintenanceRecord;
  row.Tab(26);
  row.Write(FormatNumberInPlace(kScreenCostPattern, record.Cost()));
  row.Tab(38);
  row.Write(FormatTextInPlace(kDocumentPattern, record.View(R::kDoc1Number)));
  row.Tab(47);
  row.Write(record.View(R::kDoc1Type));
  row.Tab(59);
  row.Write(FormatTextInPlace(kDocumentPattern, record.View(R::kDoc2Number)));
  row.Tab(70);
  row.WriteLine(record.View(R::kDoc2Type));
}

// The four screen lines of one record, each part of a row in one colour
// laid out before it goes to the screen.
void ShowRecord(Session& s, const MaintenanceRecord& record, long long number) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  {
    ComposedRow row(con);
    WriteMileageAndDateLines(row, record);
  }

  con.SetColor(kBlack, c.hiliteColor);
  {
    ComposedRow row(con);
    row.Write("record #");
    row.Write(PlainNumberInPlace(number));
  }
  con.SetColor(kLightGrey, c.backColor);
  {
    ComposedRow row(con);
    WriteCostAndDocumentsLine(row, record);
  }
  ShowRule(con);
}

// A page that the next full page will cover, its answer already typed:
// every row a record ends in is written in the same colours, and the window
// of 23 rows keeps only the last of the page's rows, its last record's rule,
// above its prompt. So the rows before go by as blank lines.
void PassOverPage(Console& con) {
  con.EndLines(kScreenPage * kRecordRows - 1);
  ShowRule(con);
}

// The four printed lines of one record.
void PrintRecord(Printer& p, const MaintenanceRecord& record, long long number) {
  using R = MaintenanceRecord;
  WriteMileageAndDateLines(p, record);

  p.Write("record #");
  p.Write(PlainNumberInPlace(number));
  p.Tab(26);
  p.Write(FormatNumberInPlace(kPrintedCostPattern, record.Cost()));
  p.Tab(38);
  p.Write("#");
  p.Write(record.View(R::kDoc1Number));
  p.Tab(46);
  p.Write(record.View(R::kDoc1Type));
  p.Tab(59);
  p.Write("#");
  p.Write(record.View(R::kDoc2Number));
  p.Tab(67);
  p.WriteLine(record.View(R::kDoc2Type));

  p.Tab(15);
  p.WriteLine(kRule);
}

}  // namespace

Step RunHistory(Session& s) {
  Console& con = s.con;
  const ColorSet& c = s.colors;
  const std::string name = s.ReadVehicleName(s.Slot());

  SetPair(s, c.hiliteColor, kLightGrey, kLightGrey, kBlack);
  con.Locate(1, 1);
  con.Write("  Maintenance/repair history for ");
  con.Write(name);
  con.Write("  ");
  con.Write(con.Today());
  con.Write("  ");
  con.SetColor(kLightGrey, c.backColor);
  Repeat(con, kDoubleHorizontal, kScreenCols);
  con.EndLine();
  con.SetWindow(kWindowTop, kScreenRows);

  s.recovery = Recovery::kNoData;
  // Fails for an empty log (there is no record 0): NoDataRecovery then.
  s.logFile.Read(s.recordCount);

  int page = 1;
  ViewerRecords records(s.logFile, s.recordCount);
  long long taken = 0;
  while (records.Next()) {
    ++taken;
    if (page == 1 && s.recordCount - taken + 1 >= 2 * kScreenPage && con.AnswerTypedAhead()) {
      // The page's records are still read, as a shown page's are.
      for (int more = 1; more < kScreenPage; ++more, ++taken) records.Next();
      PassOverPage(con);
      page = kScreenPage;
    } else {
      ShowRecord(s, records.Record(), records.Number());
    }
    ++page;
    if (page == kScreenPage + 1) {
      SetPair(s, c.hiliteColor, kLightGrey, kBlack, kLightGrey);
      con.LineInput("ENTER for more...");
      page = 1;
      con.SetColor(kLightGrey, c.backColor);
    }
  }

  if (s.menuChoice == 5) {
    // A review for the correction: the list only.
    s.menuChoice = 55;
    return Step::kCorrection;
  }

  con.EndLine();
  const float latestMileage = MaintenanceRecord(s.logFile.Read(s.recordCount)).Mileage();
  const SheetShortView sheet = SheetShortView::Decode(s.sheetFile.Read(1));
  s.purchaseMileage = sheet.purchaseMileage;
  const std::optional<float> nextDue = NextServiceDue(latestMileage, sheet.serviceInterval);
  if (!nextDue) {
    con.Write("Next scheduled maintenace due at: ");
    con.WriteLine(" (no data from VehStats file)");
  } else {
    con.SetColor(kLightGrey, c.backColor);
    con.Write("Next scheduled maintenance due at: ");
    SetPair(s, c.alertColor, kBlack, kLightGrey, kBlack);
    con.Write(FormatNumber("###,###", *nextDue));
    con.SetColor(kLightGrey, c.backColor, c.backColor);
    con.WriteLine(" miles.");
    con.EndLine();
  }

  con.Locate(kScreenRows, 1);
  if (IsYes(con.LineInput("Print hard copy (y/N)? "))) return Step::kHistoryHardCopy;
  return Step::kCostQuestion;
}

Step RunCostQuestion(Session& s) {
  Console& con = s.con;
  con.SetColor(kLightGrey, s.colors.backColor);
  con.Locate(kScreenRows, 1);
  if (IsYes(con.LineInput("  Cost analysis (y/N)? "))) return Step::kCostAnalysis;
  s.CloseAll();
  return Step::kReturnPoint;
}

Step PrintHistory(Session& s) {
  Console& con = s.con;
  Printer& p = con.Print();
  con.LineInput("ENTER when printer is ready...");
  con.WriteLine("Printing Maintenance records...");

  p.WriteLine(std::string(kScreenCols, '='));
  p.Write("Maintenance/repair history for ");
  p.Write(s.vehicleName);
  p.Tab(70);
  p.WriteLine(con.Today());
  p.WriteLine(std::string(kScreenCols, '='));

  int page = 0;
  RecordStream records(s.logFile, s.recordCount, RecordStream::Order::kOldestFirst,
                       RecordStream::kLongRunLength);
  while (records.Next()) {
    PrintRecord(p, records.Record(), records.Number());
    ++page;
    if (page == kPrinterPage) {
      con.LineInput("Ready printer for next page...");
      page = 0;
    }
  }

  p.EndLine();
  p.Tab(60);
  p.WriteLine("ODOVANT 2.1 hardcopy");
  // The hard copy goes as one job (to a printer command; the printer file
  // gets its lines at the next prompt's flush, as always).
  p.EndJob();
  return Step::kCostQuestion;
}

}  // namespace odovant
