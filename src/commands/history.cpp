/*
 * Prints a vehicle's maintenance records as a table, CSV, TSV or JSON lines, to standard output or
 * through a pager. RunHistory settles the filter, the format, the table width and the pager, then
 * streams the log and hands each record that passes the filter to HistoryWriter. The writer
 * appends text to the output's buffer: Head once, Row for each record, Total at the end if asked
 * for. Row also keeps the count and cost sum that Total prints, so Total has to come after the
 * last Row.
 */
#include "commands/history.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <ostream>

#include "base/format.h"
#include "commands/chart.h"
#include "commands/export.h"
#include "commands/field_text.h"
#include "commands/numbers.h"
#include "commands/pager.h"
#include "commands/vehicle.h"
#include "data/record_stream.h"

namespace odovant {
namespace {

using R = MaintenanceRecord;

// The table's columns, in order: the figures first, at their patterns'
// widths, then the texts, at their fields' widths when whole.
enum Column { kNumber, kDate, kMileage, kCost, kDescription, kDealer, kLocation, kDocuments };
constexpr int kGap = 2;
constexpr std::array<std::string_view, 8> kHeads = {
    "Record", "Date", "Mileage", "Cost", "Description", "Dealer", "Location", "Documents"};
// Two documents, "#NUMBER TYPE; #NUMBER TYPE", at their fields' widths.
constexpr int kDocumentsWidth = 2 * (1 + 6 + 1 + 8) + 2;
// Indexed by column less kDescription, so the order must stay that of the enum. The last is 2 * 16
// + 2 = 34.
constexpr std::array<int, 4> kTextWidths = {static_cast<int>(R::kDescription.width),
                                            static_cast<int>(R::kDealerName.width),
                                            static_cast<int>(R::kLocation.width), kDocumentsWidth};
// The least a text column is cut to on a narrow terminal.
constexpr int kLeastTextWidth = 4;

// The columns a UTF-8 text takes (one a character: every glyph of code
// page 437 is one column wide).
int Columns(std::string_view utf8) {
  int columns = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9, of which only
  // C3 counts.
  for (const char c : utf8) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

// The text in `width` columns: padded with blanks (unless it is the last
// column), or cut with an ellipsis in its last column.
void AppendCell(std::string_view utf8, int width, bool last, std::string& out) {
  const int columns = Columns(utf8);
  if (columns <= width) {
    out += utf8;
    if (!last) out.append(width - columns, ' ');
    return;
  }
  // Keeps at most width - 1 characters: "Brakes" in 4 columns becomes "Bra" and the ellipsis.
  // `end` moves past a lead byte together with its continuation bytes, so the cut never splits a
  // character.
  int kept = 0;
  std::size_t end = 0;
  while (end < utf8.size()) {
    std::size_t next = end + 1;
    while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) ++next;
    if (kept + 1 > width - 1) break;
    ++kept;
    end = next;
  }
  out += utf8.substr(0, end);
  out += "\u2026";
}

// Never cuts: a figure wider than its column is written whole and pushes the rest of its line to
// the right, as a shortened number would read as a different one.
void AppendRight(std::string_view text, int width, std::string& out) {
  const int columns = Columns(text);
  if (columns < width) out.append(width - columns, ' ');
  out += text;
}

std::string Trimmed(std::string text) {
  // For a text of blanks alone the search gives npos, and erasing that many characters leaves it
  // empty.
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

void AppendInteger(long long value, std::string& out) {
  // A long long takes at most 20 characters with its sign, so to_chars cannot run out of room. It
  // writes no closing zero; the returned pointer marks the end.
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// "#A123 Receipt; #77 Invoice", each part where the record has it.
void AppendDocuments(const MaintenanceRecord& record, std::string& out) {
  bool any = false;
  const auto document = [&](TextField number, TextField type) {
    const std::string n = FieldText(record.View(number), Justify::kRight);
    std::string t = FieldText(record.View(type), Justify::kLeft);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    // A document with neither number nor type is passed over before `any` is set, so a second
    // document standing alone gets no "; " in front.
    if (n.find_first_not_of(' ') == std::string::npos && t.empty()) return;
    if (any) out += "; ";
    any = true;
    if (n.find_first_not_of(' ') != std::string::npos) out += "#" + n;
    if (n.find_first_not_of(' ') != std::string::npos && !t.empty()) out += ' ';
    out += t;
  };
  document(R::kDoc1Number, R::kDoc1Type);
  document(R::kDoc2Number, R::kDoc2Type);
}

}  // namespace

HistoryWriter::HistoryWriter(HistoryFormat format, TableLayout layout, long long recordCount)
    : format_(format) {
  if (format_ != HistoryFormat::kTable) return;
  int digits = 1;
  // One digit for each division by ten: 1234567 gives 7, wider than the head "Record" (6), while 0
  // to 999999 keep the head's width.
  for (long long n = recordCount; n >= 10; n /= 10) ++digits;
  widths_[kNumber] = std::max<int>(digits, kHeads[kNumber].size());
  widths_[kDate] = static_cast<int>(R::kServiceDate.width);
  widths_[kMileage] = 8;  // the history screen's ####,###
  widths_[kCost] = 9;     // $9,999.99
  // Eight columns have seven gaps between them.
  int fixed = kGap * 7;
  for (int c = kNumber; c <= kCost; ++c) fixed += widths_[c];
  int whole = 0;
  for (const int width : kTextWidths) whole += width;
  const int room = layout.width - fixed;
  // Each text column gets its share of the room, rounded down: with room for half of `whole`, the
  // documents get 34 / 2 = 17. Room below zero counts as none, and the least width then holds, so
  // on a very narrow terminal the lines are wider than the screen.
  for (int t = 0; t < 4; ++t) {
    widths_[kDescription + t] =
        layout.width == 0 || room >= whole
            ? kTextWidths[t]
            : std::max(kLeastTextWidth, kTextWidths[t] * std::max(room, 0) / whole);
  }
  if (layout.width != 0 && room < whole) {
    // What the shares leave over goes to the description.
    int used = 0;
    for (int t = 0; t < 4; ++t) used += widths_[kDescription + t];
    // Rounding down four shares loses at most 3 columns. Where the least width raised some
    // columns, `used` may exceed the room, and nothing is added.
    if (room > used) widths_[kDescription] += room - used;
  }
}

void HistoryWriter::Head(std::string& out) const {
  switch (format_) {
    case HistoryFormat::kCsv:
      out += kCsvHeader;
      out += '\n';
      return;
    case HistoryFormat::kTsv:
      // Relies on no column name in kCsvHeader holding a comma itself.
      for (const char c : kCsvHeader) out += c == ',' ? '\t' : c;
      out += '\n';
      return;
    case HistoryFormat::kJsonl:
    case HistoryFormat::kDefault:
      return;
    case HistoryFormat::kTable:
      break;
  }
  for (int c = kNumber; c <= kDocuments; ++c) {
    if (c > kNumber) out.append(kGap, ' ');
    // Aligned as Row aligns the values below: figures to the right, the date and the texts to the
    // left.
    if (c == kNumber || c == kMileage || c == kCost) {
      AppendRight(kHeads[c], widths_[c], out);
    } else {
      AppendCell(kHeads[c], widths_[c], c == kDocuments, out);
    }
  }
  out += '\n';
}

void HistoryWriter::Row(long long number, const MaintenanceRecord& record, std::string& out) {
  // Counted before the format is looked at, so the totals hold for all of them.
  ++rows_;
  costs_ += record.Cost();
  switch (format_) {
    case HistoryFormat::kCsv:
      AppendCsvRow(number, record, out);
      return;
    case HistoryFormat::kJsonl:
      AppendJsonRecord(number, record, out);
      out += '\n';
      return;
    case HistoryFormat::kTsv:
      AppendInteger(number, out);
      for (const FieldSpec& field : kLogFields) {
        out += '\t';
        if (field.IsText()) {
          AppendFieldText(record.View(field.text), field.justify, out);
        } else {
          AppendPlainNumber(record.Number(field.number), out);
        }
      }
      out += '\n';
      return;
    case HistoryFormat::kDefault:
    case HistoryFormat::kTable:
      break;
  }
  const auto gap = [&] { out.append(kGap, ' '); };
  AppendRight(std::to_string(number), widths_[kNumber], out);
  gap();
  // FieldText drops the date's leading blanks, so dates start at the column's left edge.
  AppendCell(FieldText(record.View(R::kServiceDate), Justify::kRight), widths_[kDate], false, out);
  gap();
  AppendRight(Trimmed(FormatNumber("####,###", record.Mileage())), widths_[kMileage], out);
  gap();
  AppendRight(AmountText(record.Cost()), widths_[kCost], out);
  const TextField texts[] = {R::kDescription, R::kDealerName, R::kLocation};
  for (int t = 0; t < 3; ++t) {
    gap();
    // AppendFieldText adds to what is there, so the reused buffer must be emptied for each cell.
    scratch_.clear();
    AppendFieldText(record.View(texts[t]), Justify::kLeft, scratch_);
    AppendCell(scratch_, widths_[kDescription + t], false, out);
  }
  gap();
  scratch_.clear();
  AppendDocuments(record, scratch_);
  AppendCell(scratch_, widths_[kDocuments], true, out);
  // No blanks at the end of a line.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
}

void HistoryWriter::Total(std::string& out) const {
  switch (format_) {
    case HistoryFormat::kCsv:
    case HistoryFormat::kTsv: {
      const char separator = format_ == HistoryFormat::kCsv ? ',' : '\t';
      // A row of its own under the header's columns: "Total", the count in
      // the description, the sum in the cost.
      out += "Total";
      // The separators come to 3 + 3 + 4 = 10, for eleven columns: "Total,,,2 records,,,SUM,,,,".
      // A change to the columns of kCsvHeader must be followed here.
      out.append(3, separator);
      AppendInteger(rows_, out);
      out += rows_ == 1 ? " record" : " records";
      out.append(3, separator);
      AppendPlainNumber(costs_, out);
      out.append(4, separator);
      out += '\n';
      return;
    }
    case HistoryFormat::kJsonl:
      out += "{\"total\": {\"records\": ";
      AppendInteger(rows_, out);
      out += ", \"cost\": ";
      AppendPlainNumber(costs_, out);
      out += "}}\n";
      return;
    case HistoryFormat::kDefault:
    case HistoryFormat::kTable:
      break;
  }
  out += std::to_string(rows_);
  out += rows_ == 1 ? " record, total cost " : " records, total cost ";
  out += AmountText(costs_);
  out += '\n';
}

int RunHistory(const HistoryRequest& request, std::ostream& err) {
  // Built first, so that a filter value that does not read raises FilterError before the vehicle
  // is opened.
  RecordFilter filter(request.filter, request.currentYear);
  const Vehicle vehicle = OpenVehicle(request.slot, VehicleUse::kAlongside);
  const long long count = vehicle.Count();
  const bool terminal = IsTerminal(1);
  HistoryFormat format = request.format;
  if (format == HistoryFormat::kDefault) {
    // Settled before the writer is made: its constructor sets column widths for kTable alone, and
    // Row needs them.
    format = terminal ? HistoryFormat::kTable : HistoryFormat::kTsv;
  }
  TableLayout layout;
  if (format == HistoryFormat::kTable && terminal) {
    layout.width = TerminalColumns(1);
    if (layout.width <= 0) {
      const char* columns = std::getenv("COLUMNS");
      // Text that is not a number gives 0, which like an unset or negative COLUMNS ends at 80
      // below.
      layout.width = columns ? std::atoi(columns) : 0;
    }
    if (layout.width <= 0) layout.width = 80;
  }
  std::optional<Pager> pager;
  // Applies to every format, not just the table; an empty command means no pager.
  if (terminal && !request.noPager) {
    const std::string command = ChosenPager();
    if (!command.empty()) pager.emplace(command);
  }
  // Declared after the pager whose descriptor it writes to, and so destroyed before it.
  DescriptorOutput out(pager ? pager->Fd() : 1, pager ? "the pager" : "standard output");
  HistoryWriter writer(format, layout, count);
  try {
    writer.Head(out.Buffer());
    if (vehicle.HasLog()) {
      RecordStream records(vehicle.Log(), count,
                           request.newestFirst ? RecordStream::Order::kNewestFirst
                                               : RecordStream::Order::kOldestFirst,
                           RecordStream::kLongRunLength);
      long long read = 0;
      while (records.Next()) {
        if (filter.Passes(records.Record())) {
          writer.Row(records.Number(), records.Record(), out.Buffer());
          out.Written();
        }
        // On a terminal the rows found go out with each run read, so the
        // first of them show before the whole log is read.
        if (terminal && ++read % RecordStream::kLongRunLength == 0 && !out.Buffer().empty()) {
          out.Flush();
        }
      }
    }
    // Outside the log check: a vehicle without a log still gets its head and a total of 0 records.
    if (request.total) writer.Total(out.Buffer());
    out.Flush();
  } catch (const BrokenPipe&) {
    // The user quit the pager: nothing more to show.
    if (!pager) throw;
  }
  if (pager) pager->Finish();
  // After an early quit from the pager the count covers only the records read until then.
  TellUndatedLeftOut("history", filter, err);
  return 0;
}

}  // namespace odovant
