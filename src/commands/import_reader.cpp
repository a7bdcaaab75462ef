#include "commands/import_reader.h"

#include <cctype>
#include <cstdio>
#include <ostream>

#include "base/cp437.h"
#include "commands/export.h"
#include "commands/field_text.h"
#include "commands/numbers.h"
#include "data/fields.h"

namespace odovant {
namespace {

using R = MaintenanceRecord;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A value in a message, in quotes; a long one cut short.
std::string Quoted(std::string_view text, std::size_t shown = 40) {
  std::string out = "\"";
  if (text.size() <= shown) {
    out += text;
  } else {
    // Cut at a character boundary.
    std::size_t end = shown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    out += text.substr(0, end);
    out += "...";
  }
  return out + "\"";
}

std::string CodePoint(char32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

// How a character with no code page 437 form is named in a message.
std::string NoGlyph(std::string_view field, const Cp437Failure& failure) {
  const char32_t cp = failure.codePoint;
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
    const char* what = cp == '\n' || cp == '\r' ? "a line break" : cp == '\t' ? "a tab" : nullptr;
    return std::string(what ? what : "a control character") + " (" + CodePoint(cp) +
           ") has no place in a text";
  }
  std::size_t length = 1;
  while (failure.offset + length < field.size() &&
         (static_cast<unsigned char>(field[failure.offset + length]) & 0xC0) == 0x80) {
    ++length;
  }
  return "the character " + std::string(field.substr(failure.offset, length)) + " (" +
         CodePoint(cp) + ") has no code page 437 form";
}

}  // namespace

ImportReader::ImportReader(ByteSource& source, std::string fileName, const ImportOptions& options,
                           std::ostream& problems)
    : reader_(source, options.delimiter),
      fileName_(std::move(fileName)),
      options_(options),
      out_(problems) {}

void ImportReader::Report(long long line, std::string_view column, std::string_view what) {
  out_ << fileName_ << ':' << line << ": ";
  if (!column.empty()) out_ << column << ": ";
  out_ << what << '\n';
}

void ImportReader::Problem(long long line, std::string_view column, std::string_view what) {
  ++problems_;
  Report(line, column, what);
}

bool ImportReader::ReadHeader() {
  if (!reader_.Next(row_)) {
    Problem(1, "", "the file is empty: no header line");
    return false;
  }
  if (!row_.Problem().empty()) {
    Problem(row_.Line(), "", "the header line: " + row_.Problem());
    return false;
  }
  for (std::size_t i = 0; i < row_.Size(); ++i) {
    if (FindMalformedUtf8(row_.Field(i))) {
      Problem(row_.Line(), "", "the header line has bytes that are not UTF-8");
      return false;
    }
  }
  return options_.format == ImportFormat::kCsv ? ReadCsvHeader(row_) : ReadLubeLoggerHeader(row_);
}

bool ImportReader::ReadCsvHeader(const CsvRow& row) {
  std::string found;
  for (std::size_t i = 0; i < row.Size(); ++i) {
    if (i > 0) found += ',';
    found += row.Field(i);
  }
  if (found != kCsvHeader || row.FieldCount() != row.Size()) {
    Problem(row.Line(), "",
            "the header line must be " + std::string(kCsvHeader) + " (found " + Quoted(found, 120) +
                ")" +
                (options_.delimiter == ',' && found.find(';') != std::string::npos
                     ? "; --delimiter ';' reads semicolons"
                     : ""));
    return false;
  }
  columns_.push_back({"Record", kRecordNumber});
  for (std::size_t i = 0; i < kLogFields.size(); ++i) {
    columns_.push_back({std::string(kLogFields[i].name), static_cast<int>(i)});
  }
  return true;
}

bool ImportReader::ReadLubeLoggerHeader(const CsvRow& row) {
  // Where each of the LubeLogger names (and their aliases) goes, without
  // regard to case.
  const auto field = [](std::string_view name) {
    for (std::size_t i = 0; i < kLogFields.size(); ++i) {
      if (kLogFields[i].name == name) return static_cast<int>(i);
    }
    return static_cast<int>(kIgnored);
  };
  const struct {
    std::string_view name;
    int target;
  } kAliases[] = {
      {"date", field("ServiceDate")},
      {"odometer", field("Mileage")},
      {"odo", field("Mileage")},
      {"description", field("Description")},
      {"cost", field("Cost")},
      {"total cost", field("Cost")},
      {"totalcost", field("Cost")},
      {"total price", field("Cost")},
      {"notes", kNotesOrTags},
      {"note", kNotesOrTags},
      {"tags", kNotesOrTags},
      {"extrafield_dealer", field("DealerName")},
      {"extrafield_location", field("Location")},
      {"extrafield_doc1number", field("Doc1Number")},
      {"extrafield_doc1type", field("Doc1Type")},
      {"extrafield_doc2number", field("Doc2Number")},
      {"extrafield_doc2type", field("Doc2Type")},
  };
  bool good = row.FieldCount() == row.Size();
  if (!good) Problem(row.Line(), "", "the header line has too many columns");
  for (std::size_t i = 0; i < row.Size(); ++i) {
    const std::string_view name = Trim(row.Field(i));
    const std::string lower = Lower(name);
    int target = kIgnored;
    for (const auto& alias : kAliases) {
      if (alias.name == lower) target = alias.target;
    }
    if (target >= 0) {
      for (const Column& column : columns_) {
        if (column.target == target) {
          Problem(row.Line(), "",
                  "the columns " + column.name + " and " + std::string(name) +
                      " are one and the same field");
          good = false;
        }
      }
    }
    columns_.push_back({std::string(name), target});
  }
  const auto has = [&](int target) {
    for (const Column& column : columns_) {
      if (column.target == target) return true;
    }
    return false;
  };
  if (!has(field("Mileage"))) {
    Problem(row.Line(), "", "no Odometer column (read under the names Odometer or Odo)");
    good = false;
  }
  if (!has(field("Cost"))) {
    Problem(row.Line(), "",
            "no Cost column (read under the names Cost, Total Cost, TotalCost or Total Price)");
    good = false;
  }
  return good;
}

bool ImportReader::Next(MaintenanceRecord& record, long long& line) {
  if (!started_) {
    started_ = true;
    stopped_ = !ReadHeader();
  }
  while (!stopped_ && reader_.Next(row_)) {
    line = row_.Line();
    if (Convert(row_, record)) return true;
  }
  return false;
}

bool ImportReader::Convert(const CsvRow& row, MaintenanceRecord& record) {
  const long long line = row.Line();
  if (!row.Problem().empty()) {
    // A broken quote is told under its column where the header has one.
    const std::size_t at = row.ProblemField();
    Problem(line, at < columns_.size() ? columns_[at].name : "", row.Problem());
    return false;
  }
  if (row.FieldCount() != columns_.size()) {
    Problem(line, "",
            std::to_string(row.FieldCount()) + (row.FieldCount() == 1 ? " field" : " fields") +
                ", where the header has " + std::to_string(columns_.size()));
    return false;
  }

  record = MaintenanceRecord();
  const bool lube = options_.format == ImportFormat::kLubeLogger;
  // Every field the row leaves out is stored as the entry form stores an
  // empty answer: blanks and zeros.
  for (const FieldSpec& field : kLogFields) {
    if (field.IsText()) record.SetText(field.text, "", field.justify);
  }
  bool good = true;
  bool notesOrTags = false;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const Column& column = columns_[i];
    const std::string_view value = row.Field(i);
    const FieldSpec* field =
        column.target >= 0 ? &kLogFields[static_cast<std::size_t>(column.target)] : nullptr;
    // A text's conversion finds bytes that are not UTF-8 by itself.
    const bool converted =
        field && field->IsText() && !(lube && field->text.offset == R::kServiceDate.offset);
    if (!converted && FindMalformedUtf8(value)) {
      Problem(line, column.name, "bytes that are not UTF-8");
      good = false;
      continue;
    }
    if (column.target == kNotesOrTags) notesOrTags = notesOrTags || !Trim(value).empty();
    if (!field) continue;

    if (!field->IsText()) {
      const NumberReading reading = lube ? ReadAmount(value, options_.decimalComma)
                                         : ReadPlainNumber(value, options_.decimalComma);
      if (reading.problem == NumberProblem::kNotANumber) {
        Problem(line, column.name, Quoted(value) + " is not one number");
        good = false;
      } else if (reading.problem == NumberProblem::kTooLarge) {
        Problem(line, column.name, Quoted(value) + " is too large to store");
        good = false;
      } else {
        record.SetNumber(field->number, reading.value);
      }
      continue;
    }

    if (lube && field->text.offset == R::kServiceDate.offset) {
      // LubeLogger's dates are read and stored as the screens write dates.
      if (Trim(value).empty()) {
        Problem(line, column.name, "no date");
        good = false;
      } else if (const auto date =
                     ReadForeignDate(value, options_.dateOrder, options_.currentYear)) {
        record.SetText(field->text, StoredDate(*date), field->justify);
      } else {
        static constexpr const char* kOrders[] = {"month/day/year", "day/month/year",
                                                  "year/month/day"};
        Problem(line, column.name,
                Quoted(value) + " is not a date (YYYY-MM-DD or " +
                    kOrders[static_cast<int>(options_.dateOrder)] + ")");
        good = false;
      }
      continue;
    }

    IncomingText& incoming = text_;
    ReadFieldText(value, field->text.width, field->justify, incoming);
    if (incoming.failure && incoming.failure->kind == Cp437Failure::Kind::kMalformed) {
      Problem(line, column.name, "bytes that are not UTF-8");
      good = false;
      continue;
    }
    if (incoming.failure) {
      Problem(line, column.name, NoGlyph(value, *incoming.failure));
      good = false;
      continue;
    }
    if (incoming.tooLong) {
      if (!options_.cut) {
        Problem(line, column.name,
                "the text is " + std::to_string(incoming.cp437.size()) +
                    " characters long, more than the " + std::to_string(field->text.width) +
                    " of the field (--cut cuts it)");
        good = false;
        continue;
      }
      incoming.cp437.resize(field->text.width);
      Report(line, column.name,
             "cut to " + std::to_string(field->text.width) +
                 " characters: " + Quoted(Cp437ToUtf8(incoming.cp437), 50));
    }
    record.SetText(field->text, incoming.cp437, field->justify);
  }
  if (good && notesOrTags) ++notesOrTags_;
  return good;
}

}  // namespace odovant
