/*
 * Checks a report's history and foot against a vehicle's records or a csv file, and tells the
 * first difference found. RunVerify reads the foot for the checksum, the record count and the
 * filters, then obtains the records as csv text. It walks the csv lines and the report's rows side
 * by side, turning each record into the cells the report should show. The count and the SHA-256 of
 * the whole csv text are compared last. The result is 0 for a match, 1 for a difference or
 * unsuitable records, and 2 for a report without a usable foot.
 */
#include "commands/verify.h"

#include <array>
#include <optional>
#include <ostream>
#include <vector>

#include "base/format.h"
#include "commands/chart.h"
#include "commands/export.h"
#include "commands/filter.h"
#include "commands/input.h"
#include "commands/numbers.h"
#include "commands/sha256.h"
#include "commands/vehicle.h"

namespace odovant {
namespace {

std::string ReadWhole(const std::string& path) {
  InputFile file(path);
  std::string text;
  char buffer[64 * 1024];
  while (const std::size_t got = file.Read(buffer, sizeof buffer)) text.append(buffer, got);
  return text;
}

// The text of HTML content or of a quoted attribute, as the report writes
// them (the five references of AppendEscaped).
std::string Unescaped(std::string_view html) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kReferences = {
      {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}};
  std::string out;
  for (std::size_t i = 0; i < html.size(); ++i) {
    // One pass, with replaced text never looked at again: "&amp;lt;" becomes "&lt;" and not "<".
    // An ampersand that starts none of the five references is kept as it is.
    if (html[i] == '&') {
      bool replaced = false;
      for (const auto& [reference, c] : kReferences) {
        if (html.substr(i, reference.size()) == reference) {
          out += c;
          i += reference.size() - 1;
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    out += html[i];
  }
  return out;
}

// The attributes of the report's foot, by name.
std::optional<std::vector<std::pair<std::string, std::string>>> FootAttributes(
    std::string_view html) {
  constexpr std::string_view kFoot = "<footer id=\"verification\"";
  // Searches from the end, so the last such tag in the page is the one that counts.
  const std::size_t at = html.rfind(kFoot);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = html.substr(at + kFoot.size());
  std::vector<std::pair<std::string, std::string>> attributes;
  while (true) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos || rest[start] == '>') break;
    rest.remove_prefix(start);
    // A value runs to the next raw quote; quotes inside it are written as &quot; and are turned
    // back only after the cut. An attribute without an opening or closing quote makes the whole
    // foot unusable.
    const std::size_t equals = rest.find("=\"");
    if (equals == std::string_view::npos) return std::nullopt;
    const std::size_t close = rest.find('"', equals + 2);
    if (close == std::string_view::npos) return std::nullopt;
    attributes.emplace_back(std::string(rest.substr(0, equals)),
                            Unescaped(rest.substr(equals + 2, close - equals - 2)));
    rest.remove_prefix(close + 1);
  }
  return attributes;
}

// One row of the report's history: its cells' texts.
using Cells = std::vector<std::string>;

std::vector<Cells> HistoryRows(std::string_view html) {
  std::vector<Cells> rows;
  const std::size_t section = html.find("<section id=\"history\">");
  if (section == std::string_view::npos) return rows;
  const std::size_t end = html.find("</section>", section);
  // Without a closing tag, end is npos and the length exceeds what is left, so substr stops at the
  // end of the page.
  std::string_view body = html.substr(section, end - section);
  constexpr std::string_view kOpen = "<tr><td>";
  constexpr std::string_view kClose = "</td></tr>";
  constexpr std::string_view kBetween = "</td><td>";
  // Only rows that open with a td cell are found, which passes over a heading row built from other
  // cells.
  for (std::size_t at = body.find(kOpen); at != std::string_view::npos; at = body.find(kOpen, at)) {
    at += kOpen.size();
    const std::size_t close = body.find(kClose, at);
    if (close == std::string_view::npos) break;
    std::string_view row = body.substr(at, close - at);
    Cells cells;
    while (true) {
      const std::size_t between = row.find(kBetween);
      // For the last cell between is npos, and substr then takes the rest of the row.
      cells.push_back(Unescaped(row.substr(0, between)));
      if (between == std::string_view::npos) break;
      row.remove_prefix(between + kBetween.size());
    }
    rows.push_back(std::move(cells));
    at = close;
  }
  return rows;
}

// The fields of one line of Odovant's csv export (RFC 4180 quotes).
std::vector<std::string> CsvFields(std::string_view line) {
  // Starts with one field, so a line with n unquoted commas gives n + 1 fields, and an empty line
  // gives one empty field.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // A doubled quote inside quotes stands for one quote and must be tested before the closing
      // quote. The field "5"" pipe" with its outer quotes reads as 5" pipe.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

float Number(const std::string& text) {
  return ReadPlainNumber(text, false).value;
}

// The cells the report shows for a record of the export, as its history
// writes them; nothing for a row that is not a record's.
std::optional<Cells> ExpectedCells(const std::vector<std::string>& f) {
  // A record has 11 fields: number, mileage, date, three texts, cost, and two pairs of document
  // number and type. The cells follow the order of kColumns, which puts the date before the
  // mileage.
  if (f.size() != 11) return std::nullopt;
  Cells cells;
  cells.push_back(MilesText(Number(f[0])));
  cells.push_back(Trim(f[2]));
  std::string miles = FormatNumber("####,###", Number(f[1]));
  // The picture pads short numbers with blanks on the left, which the report's cell does not have.
  miles.erase(0, miles.find_first_not_of(' '));
  cells.push_back(miles);
  cells.push_back(Trim(f[3]));
  cells.push_back(Trim(f[4]));
  cells.push_back(Trim(f[5]));
  cells.push_back(AmountText(Number(f[6])));
  std::string documents;
  for (int d = 0; d < 2; ++d) {
    // The pairs are fields 7 and 8, then 9 and 10. "123" with "Invoice" gives "#123 Invoice",
    // either part may stand alone, and a second document goes on a new line.
    const std::string number = Trim(f[7 + 2 * d]);
    const std::string type = Trim(f[8 + 2 * d]);
    if (number.empty() && type.empty()) continue;
    if (!documents.empty()) documents += '\n';
    if (!number.empty()) documents += "#" + number;
    if (!number.empty() && !type.empty()) documents += ' ';
    documents += type;
  }
  cells.push_back(documents);
  return cells;
}

// A record the report leaves out of its history: never written, so every
// field empty and both figures 0.
bool LooksNeverWritten(const std::vector<std::string>& f) {
  // Compares the raw export text, untrimmed: a field holding even one blank counts as written.
  if (f.size() != 11 || f[1] != "0" || f[6] != "0") return false;
  for (const int text : {2, 3, 4, 5, 7, 8, 9, 10}) {
    if (!f[text].empty()) return false;
  }
  return true;
}

// A record number as the report shows it ("1,234").
long long RowNumber(const std::string& shown) {
  long long number = 0;
  for (const char c : shown) {
    // Skips the grouping comma, so that rows can be ordered by value; as text, "1,234" would sort
    // before "999".
    if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
  }
  return number;
}

// Names the cells in messages, and its size is the number of cells a history row must have.
constexpr std::array<std::string_view, 8> kColumns = {
    "No.", "Date", "Mileage", "Description", "Dealer", "Location", "Cost", "Documents"};

std::string Shown(const std::string& text) {
  std::string out = "\"";
  // A line break between two documents becomes a blank, which keeps the message on one line.
  for (const char c : text) out += c == '\n' ? ' ' : c;
  return out + "\"";
}

}  // namespace

int RunVerify(const VerifyRequest& request, std::ostream& out, std::ostream& err) {
  const std::string html = ReadWhole(request.report);
  const auto foot = FootAttributes(html);
  std::string sha;
  std::optional<long long> records;
  std::optional<int> vehicle;
  FilterOptions filter;
  if (foot) {
    // The filters come from the report itself, so the records are chosen the way its foot says
    // they were. Attributes with other names are ignored.
    for (const auto& [name, value] : *foot) {
      if (name == "data-sha256") sha = value;
      if (name == "data-records") records = std::atoll(value.c_str());
      if (name == "data-vehicle") vehicle = std::atoi(value.c_str());
      if (name == "data-since") filter.since = value;
      if (name == "data-until") filter.until = value;
      if (name == "data-mileage") filter.mileage = value;
      if (name.starts_with("data-match-")) filter.match.push_back(value);
      if (name == "data-regex") filter.regex = true;
      if (name == "data-cost-over") filter.costOver = value;
    }
  }
  // Also reached when there is no foot or it could not be parsed, since sha is then still empty.
  if (sha.size() != 64 || !records) {
    err << "odovant verify: " << request.report
        << " is not a report Odovant can check: it has no foot with a record count and a "
           "SHA-256 (a report of an older Odovant, or not a report)\n";
    return 2;
  }

  // The records to check against, as the csv export writes them.
  std::string csv;
  std::string against;
  if (request.slot != 0) {
    RecordFilter records(filter, request.currentYear);
    // Opened alongside, so a check neither waits for nor disturbs another run that has the vehicle
    // open.
    const Vehicle opened = OpenVehicle(request.slot, VehicleUse::kAlongside);
    StringOutput text;
    // A null filter writes the records unfiltered.
    WriteCsv(opened, text, records.Empty() ? nullptr : &records);
    csv = text.Text();
    const std::string filters = records.Describe();
    against = "the records of vehicle " + std::to_string(request.slot);
    if (!filters.empty()) against += " " + filters;
    if (vehicle && *vehicle != request.slot) {
      out << request.report << " is a report of vehicle " << *vehicle << ", not of vehicle "
          << request.slot << "\n";
      return 1;
    }
  } else {
    // A csv file is taken as it stands: the filters in the foot are not applied to it, so it has
    // to hold the same selection as the report.
    csv = ReadWhole(request.csv);
    against = request.csv;
  }

  // Row by row: the report's history against the export's records.
  const std::vector<Cells> shown = HistoryRows(html);
  // Index of the next report row not yet matched. It advances only on a match, while exported
  // counts every record line, including those the history leaves out.
  std::size_t row = 0;
  long long exported = 0;
  std::string_view lines = csv;
  bool header = true;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    const std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    if (header) {
      header = false;
      if (line != kCsvHeader) {
        out << against << " is not an export of Odovant's csv (its first line is not the "
            << "header " << kCsvHeader << ")\n";
        return 1;
      }
      continue;
    }
    // An empty line at the very end is not a record; one further up is counted and then refused
    // for its field count.
    if (line.empty() && lines.empty()) break;
    ++exported;
    const std::vector<std::string> fields = CsvFields(line);
    const std::optional<Cells> expected = ExpectedCells(fields);
    if (!expected) {
      out << against << ": line " << exported + 1 << " is not a record of Odovant's csv\n";
      return 1;
    }
    const std::string& number = (*expected)[0];
    if (row < shown.size() && !shown[row].empty() && shown[row][0] == number) {
      const Cells& cells = shown[row];
      for (std::size_t c = 0; c < kColumns.size(); ++c) {
        const std::string have = c < cells.size() ? cells[c] : std::string();
        // A row with more or fewer than eight cells fails at the first column, even when the texts
        // compared there are equal.
        if (have == (*expected)[c] && cells.size() == kColumns.size()) continue;
        out << request.report << " does not match " << against << ": record " << number
            << " differs: the report shows " << kColumns[c] << " " << Shown(have)
            << ", the records " << Shown((*expected)[c]) << "\n";
        return 1;
      }
      ++row;
      continue;
    }
    // Tested only after the match above has failed, so an empty record that does have a row in the
    // report is still compared cell by cell.
    if (LooksNeverWritten(fields)) continue;  // left out of the history, and said so
    // Both sides run in rising record order, so the smaller number is the one missing from the
    // other side. Row 5 against record 7 means that the records lack 5; row 9 against record 7
    // means that the report lacks 7.
    if (row < shown.size() && !shown[row].empty() && RowNumber(shown[row][0]) < RowNumber(number)) {
      out << request.report << " does not match " << against << ": record " << shown[row][0]
          << " is in the report but not in the records\n";
      return 1;
    }
    out << request.report << " does not match " << against << ": record " << number
        << " is not in the report\n";
    return 1;
  }
  // The records have run out, so a row still waiting has no record to match.
  if (row < shown.size()) {
    out << request.report << " does not match " << against << ": record "
        << (shown[row].empty() ? std::string("?") : shown[row][0])
        << " is in the report but not in the records\n";
    return 1;
  }
  // Done after the rows so that a visible difference is named by record and column first. The
  // checksum also covers what the cells do not show, such as blanks that Trim removes and
  // never-written records.
  const std::string actual = Sha256Hex(csv);
  if (exported != *records || actual != sha) {
    out << request.report << " does not match " << against << ": the report's foot says "
        << *records << " records with SHA-256 " << sha << ", the records are " << exported
        << " with SHA-256 " << actual << "\n";
    return 1;
  }
  out << request.report << " matches " << against << ": " << exported
      << (exported == 1 ? " record" : " records") << ", SHA-256 " << actual << "\n";
  return 0;
}

}  // namespace odovant
