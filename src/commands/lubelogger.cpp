/*
 * Turns a maintenance record into a CSV row for LubeLogger, and explains when its date does not
 * allow one. The row takes a date already parsed, so WhyUndated, which tries the same date field,
 * belongs before it. Texts leave in two forms: Out drops the padding of the field's layout for the
 * separate cells, while Words trims both ends for the summary in the notes.
 */
#include "commands/lubelogger.h"

#include "commands/csv.h"
#include "commands/field_text.h"
#include "commands/numbers.h"
#include "data/fields.h"

namespace odovant {
namespace {

using R = MaintenanceRecord;

// A text of the record as it goes out (the padding on its writer's side
// dropped).
std::string Out(const R& record, TextField field) {
  // The field's justification is found in the log's layout by its offset; a text that is not there
  // counts as left-justified.
  for (const FieldSpec& logField : kLogFields) {
    if (logField.IsText() && logField.text.offset == field.offset) {
      return FieldText(record.View(field), logField.justify);
    }
  }
  return FieldText(record.View(field), Justify::kLeft);
}

// The same with blanks on both sides dropped, for the readable notes.
std::string Words(const R& record, TextField field) {
  std::string text = Out(record, field);
  // On a text of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so everything is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::string Document(const R& record, TextField number, TextField type) {
  const std::string n = Words(record, number);
  const std::string t = Words(record, type);
  // With only a number the result is "#A123", with only a type "Receipt", and with neither it is
  // empty, which the notes leave out.
  if (n.empty()) return t;
  return t.empty() ? "#" + n : "#" + n + " " + t;
}

}  // namespace

bool NeverWritten(const MaintenanceRecord& record) {
  for (const std::uint8_t byte : record.Raw()) {
    if (byte != 0) return false;
  }
  return true;
}

std::optional<std::string> WhyUndated(const MaintenanceRecord& record, int currentYear) {
  // Tested before the date, so that an all-zero record gets this reason and not one about its
  // date.
  if (NeverWritten(record)) return "was never written";
  if (ReadServiceDate(record.View(R::kServiceDate), currentYear)) return std::nullopt;
  std::string date = FieldText(record.View(R::kServiceDate), Justify::kRight);
  date.erase(date.find_last_not_of(' ') + 1);
  if (date.empty()) return "has no date";
  return "has the date \"" + date + "\", which does not read as month/day/year";
}

std::string LubeLoggerNotes(const MaintenanceRecord& record) {
  std::string notes;
  const auto add = [&](const std::string& part) {
    if (part.empty()) return;
    if (!notes.empty()) notes += "; ";
    notes += part;
  };
  const std::string dealer = Words(record, R::kDealerName);
  const std::string location = Words(record, R::kLocation);
  // Tested before the label is added, since "Dealer: " alone would not be empty and would get past
  // add.
  if (!dealer.empty()) add("Dealer: " + dealer);
  if (!location.empty()) add("Location: " + location);
  add(Document(record, R::kDoc1Number, R::kDoc1Type));
  add(Document(record, R::kDoc2Number, R::kDoc2Type));
  return notes;
}

// The cells must keep the order of kLubeLoggerHeader: six fixed columns, then the six extra fields
// in the order of the loop's list.
void AppendLubeLoggerRow(const MaintenanceRecord& record, const CalendarDate& date,
                         std::string& out) {
  out += IsoDate(date);
  out += ',';
  out += WholeNumber(record.Mileage());
  out += ',';
  AppendCsvField(Out(record, R::kDescription), out);
  out += ',';
  out += TwoDecimals(record.Cost());
  out += ',';
  AppendCsvField(LubeLoggerNotes(record), out);
  out += ",odovant";
  for (const TextField field :
       {R::kDealerName, R::kLocation, R::kDoc1Number, R::kDoc1Type, R::kDoc2Number, R::kDoc2Type}) {
    out += ',';
    AppendCsvField(Out(record, field), out);
  }
  out += '\n';
}

}  // namespace odovant
