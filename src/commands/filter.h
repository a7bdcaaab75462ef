#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dates.h"
#include "data/records.h"

namespace odovant {

// The filters of `history`, `export` and `report`, as given on the command
// line (an empty text: not given).
struct FilterOptions {
  std::string since{};    // DATE: ISO ("2024-03-01") or as the screens store it ("3/1/24")
  std::string until{};    // DATE, the same
  std::string mileage{};  // "FROM-TO", either end may be left out ("50000-", "-60000")
  std::vector<std::string> match{};  // TEXT, each to be found in some text field
  bool regex = false;                // each TEXT is a regular expression (ECMAScript)
  std::string costOver{};            // AMOUNT: a cost above it

  bool Empty() const {
    return since.empty() && until.empty() && mileage.empty() && match.empty() && costOver.empty();
  }
};

// A filter value that does not read; the message names the option.
struct FilterError {
  std::string message;
};

// Which records pass the filters. Every filter given must pass: a service
// date inside the range (both ends included; a date that does not read is
// never inside a range), a mileage inside FROM-TO (both ends included),
// every --match found in one of the record's text fields without regard to
// case, and a cost above --cost-over. No filter passes every record.
class RecordFilter {
 public:
  // Raises FilterError for a value that does not read, or a regular
  // expression that does not compile. Two-digit years as ReadServiceDate.
  RecordFilter(const FilterOptions& options, int currentYear);
  RecordFilter(RecordFilter&&) noexcept;
  RecordFilter& operator=(RecordFilter&&) noexcept;
  ~RecordFilter();

  const FilterOptions& Options() const { return options_; }
  bool Empty() const { return options_.Empty(); }
  bool HasDateRange() const { return since_ || until_; }

  // Whether the record passes; counts the records a date range left out
  // because their dates do not read.
  bool Passes(const MaintenanceRecord& record);
  long long UndatedLeftOut() const { return undatedLeftOut_; }

  // The filters in words, for a report's coverage line: "since 2024-03-01,
  // mileage 50,000 to 60,000, matching "brake" and "pads", cost over
  // $100.00" (empty without filters).
  std::string Describe() const;
  // The filters as command-line options, each quoted for a shell where it
  // needs it: "--since 2024-03-01 --match 'brake pads'".
  std::string AsArguments() const;

 private:
  bool Matches(const MaintenanceRecord& record);

  FilterOptions options_;
  int currentYear_;
  std::optional<CalendarDate> since_;
  std::optional<CalendarDate> until_;
  std::optional<float> mileageFrom_;
  std::optional<float> mileageTo_;
  std::optional<float> costOver_;
  std::vector<std::string> folded_;  // the --match texts, case folded
  struct Patterns;                   // with --regex
  std::unique_ptr<Patterns> patterns_;
  std::vector<std::string> fieldTexts_;  // the record's text fields, reused
  std::string scratch_;
  long long undatedLeftOut_ = 0;
};

// A UTF-8 text in lower case: ASCII, and the Latin letters of code page 437
// (Ç, É, Ä, Å, Æ, Ñ, Ö, Ü and the other Latin-1 capitals).
void AppendCaseFolded(std::string_view utf8, std::string& out);

}  // namespace odovant
