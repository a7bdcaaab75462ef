#include "commands/filter.h"

// GCC 12 warns of its own <regex> (maybe-uninitialized inside std::function)
// wherever a pattern is compiled.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "commands/chart.h"
#include "commands/field_text.h"
#include "commands/numbers.h"
#include "data/fields.h"

namespace odovant {

// A --regex pattern, with the literal every match of it holds (in ASCII
// lower case, empty when none was found): a field without that literal is
// not searched. A pattern that is nothing but its literal is not searched
// at all.
struct RecordFilter::Patterns {
  struct Pattern {
    std::regex compiled;
    std::string literal;
    bool literalOnly = false;
  };
  std::vector<Pattern> patterns;
  std::cmatch match;  // reused: a search without one makes its own each time
};

namespace {

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The longest run of plain ASCII characters every match of an ECMAScript
// pattern contains, in lower case (as `icase` compares them); `whole` says
// the pattern is that run and nothing else. Conservative: an alternation
// outside a group, or anything not understood, gives no run; groups,
// classes, anchors, `.` and escapes that are not punctuation end a run; a
// character that may be left out (`?`, `*`, `{0,`) is not part of one.
std::string RequiredLiteral(std::string_view pattern, bool& whole) {
  whole = false;
  const std::size_t n = pattern.size();
  std::string best;
  std::string run;
  bool plain = true;  // nothing but literal characters so far
  std::size_t i = 0;
  constexpr std::size_t npos = std::string_view::npos;
  const auto endRun = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  const auto isPunct = [](char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
  };
  // A class from its '[' at j; the index after its ']', or n when it does
  // not read plainly.
  const auto skipClass = [&](std::size_t j) {
    ++j;
    if (j < n && pattern[j] == '^') ++j;
    if (j < n && pattern[j] == ']') return npos;  // "[]" and "[^]" are read differently
    while (j < n && pattern[j] != ']') j += pattern[j] == '\\' ? 2 : 1;
    return j < n ? j + 1 : npos;
  };
  // The quantifier at i, if any, skipped: -1 none, else its least count;
  // -2 for one that does not read.
  const auto quantifier = [&]() -> int {
    if (i >= n) return -1;
    int minimum = -1;
    const char c = pattern[i];
    if (c == '*' || c == '?' || c == '+') {
      minimum = c == '+' ? 1 : 0;
      ++i;
    } else if (c == '{') {
      std::size_t j = i + 1;
      int count = 0;
      const std::size_t first = j;
      while (j < n && pattern[j] >= '0' && pattern[j] <= '9') {
        if (count < 1000) count = count * 10 + (pattern[j] - '0');
        ++j;
      }
      if (j == first) return -2;
      if (j < n && pattern[j] == ',') {
        ++j;
        while (j < n && pattern[j] >= '0' && pattern[j] <= '9') ++j;
      }
      if (j >= n || pattern[j] != '}') return -2;
      minimum = count;
      i = j + 1;
    } else {
      return -1;
    }
    if (i < n && pattern[i] == '?') ++i;  // lazy
    plain = false;
    return minimum;
  };
  // Whatever was just passed is not a literal: it ends the run, and so does
  // its quantifier.
  const auto other = [&] {
    plain = false;
    endRun();
    return quantifier() != -2;
  };
  // A literal character: in the run unless it may be left out; a repeat
  // ends the run after it.
  const auto literal = [&](char c) {
    const int minimum = quantifier();
    if (minimum == -2) return false;
    if (minimum == 0) {
      endRun();
    } else {
      run += AsciiLower(c);
      if (minimum > 0) endRun();
    }
    return true;
  };
  while (i < n) {
    const char c = pattern[i];
    bool fine = true;
    if (c == '|' || c == ')' || c == ']' || c == '}' || c == '{' || c == '*' || c == '+' ||
        c == '?') {
      return {};
    } else if (c == '\\') {
      if (i + 1 >= n) return {};
      const char escaped = pattern[i + 1];
      i += 2;
      if (isPunct(escaped)) {
        fine = literal(escaped);
      } else if (escaped == 'd' || escaped == 'D' || escaped == 'w' || escaped == 'W' ||
                 escaped == 's' || escaped == 'S' || escaped == 'b' || escaped == 'B') {
        fine = other();
      } else {
        return {};  // \x41, \u0041, \cJ, \1, \n ...: not worth reading
      }
    } else if (c == '[') {
      i = skipClass(i);
      if (i == npos) return {};
      fine = other();
    } else if (c == '(') {
      int depth = 0;
      std::size_t j = i;
      while (j < n) {
        if (pattern[j] == '\\') {
          j += 2;
          continue;
        }
        if (pattern[j] == '[') {
          j = skipClass(j);
          if (j == npos) return {};
          continue;
        }
        if (pattern[j] == '(') ++depth;
        if (pattern[j] == ')' && --depth == 0) break;
        ++j;
      }
      if (j >= n) return {};
      i = j + 1;
      fine = other();
    } else if (c == '.' || c == '^' || c == '$' || c < ' ' || c > '~') {
      ++i;
      fine = other();
    } else {
      ++i;
      fine = literal(c);
    }
    if (!fine) return {};
  }
  endRun();
  whole = plain && !best.empty();
  return best;
}

bool Before(const CalendarDate& a, const CalendarDate& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

CalendarDate ReadDateOption(std::string_view option, const std::string& text, int currentYear) {
  const auto date = ReadForeignDate(text, DateOrder::kMonthDayYear, currentYear);
  if (!date) {
    throw FilterError{"--" + std::string(option) + " must be a date such as 2024-03-01 or " +
                      "3/1/24, not '" + text + "'"};
  }
  return *date;
}

float ReadFigure(std::string_view option, std::string_view text, std::string_view whole) {
  const NumberReading reading = ReadAmount(text, false);
  if (reading.problem || text.find_first_not_of(' ') == std::string_view::npos) {
    throw FilterError{"--" + std::string(option) + " must be " +
                      (option == "mileage" ? "FROM-TO in miles, such as 50000-60000 (either "
                                             "end may be left out), not '"
                                           : "an amount such as 100 or 99.95, not '") +
                      std::string(whole) + "'"};
  }
  return reading.value;
}

// Quoted for a POSIX shell where it holds anything but the usual characters.
std::string ShellWord(std::string_view word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789-_./,:+=@%") == std::string_view::npos;
  if (plain) return std::string(word);
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

void AppendCaseFolded(std::string_view utf8, std::string& out) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < utf8.size()) {
      // U+00C0 to U+00DE (less U+00D7, the multiplication sign): the
      // Latin-1 capitals, 0x20 below their small letters.
      const auto next = static_cast<unsigned char>(utf8[i + 1]);
      out += utf8[i];
      out += static_cast<char>(next >= 0x80 && next <= 0x9E && next != 0x97 ? next + 0x20 : next);
      ++i;
    } else {
      out += utf8[i];
    }
  }
}

RecordFilter::RecordFilter(RecordFilter&&) noexcept = default;
RecordFilter& RecordFilter::operator=(RecordFilter&&) noexcept = default;
RecordFilter::~RecordFilter() = default;

RecordFilter::RecordFilter(const FilterOptions& options, int currentYear)
    : options_(options), currentYear_(currentYear), patterns_(std::make_unique<Patterns>()) {
  if (!options.since.empty()) since_ = ReadDateOption("since", options.since, currentYear);
  if (!options.until.empty()) until_ = ReadDateOption("until", options.until, currentYear);
  if (since_ && until_ && Before(*until_, *since_)) {
    throw FilterError{"--until " + options.until + " comes before --since " + options.since};
  }
  if (!options.mileage.empty()) {
    const std::string_view range = options.mileage;
    const std::size_t dash = range.find('-');
    if (dash == std::string_view::npos || range == "-") {
      ReadFigure("mileage", "", range);  // raises
    }
    const std::string_view from = range.substr(0, dash);
    const std::string_view to = range.substr(dash + 1);
    if (!from.empty()) mileageFrom_ = ReadFigure("mileage", from, range);
    if (!to.empty()) mileageTo_ = ReadFigure("mileage", to, range);
    if (mileageFrom_ && mileageTo_ && *mileageTo_ < *mileageFrom_) {
      throw FilterError{"--mileage " + options.mileage + ": FROM is above TO"};
    }
  }
  if (!options.costOver.empty()) {
    costOver_ = ReadFigure("cost-over", options.costOver, options.costOver);
  }
  for (const std::string& text : options.match) {
    if (options.regex) {
      try {
        Patterns::Pattern& pattern = patterns_->patterns.emplace_back();
        pattern.compiled =
            std::regex(text, std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
        pattern.literal = RequiredLiteral(text, pattern.literalOnly);
      } catch (const std::regex_error& error) {
        throw FilterError{"--match '" + text + "' is not a regular expression: " + error.what()};
      }
    } else {
      folded_.emplace_back();
      AppendCaseFolded(text, folded_.back());
    }
  }
}

bool RecordFilter::Matches(const MaintenanceRecord& record) {
  fieldTexts_.resize(kLogFields.size());
  std::size_t texts = 0;
  for (const FieldSpec& field : kLogFields) {
    if (!field.IsText()) continue;
    std::string& text = fieldTexts_[texts++];
    text.clear();
    if (options_.regex) {
      AppendFieldText(record.View(field.text), field.justify, text);
    } else {
      scratch_.clear();
      AppendFieldText(record.View(field.text), field.justify, scratch_);
      AppendCaseFolded(scratch_, text);
    }
  }
  const auto found = [&](const auto& test) {
    for (std::size_t i = 0; i < texts; ++i) {
      if (test(fieldTexts_[i])) return true;
    }
    return false;
  };
  for (const std::string& wanted : folded_) {
    if (!found([&](const std::string& text) { return text.find(wanted) != std::string::npos; }))
      return false;
  }
  for (const Patterns::Pattern& pattern : patterns_->patterns) {
    const bool any = found([&](const std::string& text) {
      if (!pattern.literal.empty()) {
        scratch_.clear();
        for (const char c : text) scratch_ += AsciiLower(c);
        if (scratch_.find(pattern.literal) == std::string::npos) return false;
        if (pattern.literalOnly) return true;
      }
      return std::regex_search(text.data(), text.data() + text.size(), patterns_->match,
                               pattern.compiled);
    });
    if (!any) return false;
  }
  return true;
}

bool RecordFilter::Passes(const MaintenanceRecord& record) {
  if (mileageFrom_ || mileageTo_) {
    const float mileage = record.Mileage();
    if (mileageFrom_ && !(mileage >= *mileageFrom_)) return false;
    if (mileageTo_ && !(mileage <= *mileageTo_)) return false;
  }
  if (costOver_ && !(record.Cost() > *costOver_)) return false;
  if (since_ || until_) {
    const auto date = ReadServiceDate(record.View(MaintenanceRecord::kServiceDate), currentYear_);
    if (!date) {
      ++undatedLeftOut_;
      return false;
    }
    if (since_ && Before(*date, *since_)) return false;
    if (until_ && Before(*until_, *date)) return false;
  }
  if (!options_.match.empty() && !Matches(record)) return false;
  return true;
}

std::string RecordFilter::Describe() const {
  std::vector<std::string> parts;
  if (since_) parts.push_back("since " + IsoDate(*since_));
  if (until_) parts.push_back("until " + IsoDate(*until_));
  if (mileageFrom_ && mileageTo_) {
    parts.push_back("mileage " + MilesText(*mileageFrom_) + " to " + MilesText(*mileageTo_));
  } else if (mileageFrom_) {
    parts.push_back("mileage " + MilesText(*mileageFrom_) + " and above");
  } else if (mileageTo_) {
    parts.push_back("mileage up to " + MilesText(*mileageTo_));
  }
  if (!options_.match.empty()) {
    std::string words = options_.regex ? "matching the patterns " : "matching ";
    if (options_.match.size() == 1 && options_.regex) words = "matching the pattern ";
    for (std::size_t i = 0; i < options_.match.size(); ++i) {
      if (i > 0) words += i + 1 == options_.match.size() ? " and " : ", ";
      words += "\"" + options_.match[i] + "\"";
    }
    parts.push_back(words);
  }
  if (costOver_) parts.push_back("cost over " + AmountText(*costOver_));
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += ", ";
    out += parts[i];
  }
  return out;
}

std::string RecordFilter::AsArguments() const {
  std::string out;
  const auto add = [&](std::string_view option, std::string_view value) {
    if (!out.empty()) out += ' ';
    out += "--";
    out += option;
    if (value.data() != nullptr) {
      out += ' ';
      out += ShellWord(value);
    }
  };
  if (!options_.since.empty()) add("since", options_.since);
  if (!options_.until.empty()) add("until", options_.until);
  if (!options_.mileage.empty()) add("mileage", options_.mileage);
  for (const std::string& text : options_.match) add("match", text);
  if (options_.regex && !options_.match.empty()) add("regex", {});
  if (!options_.costOver.empty()) add("cost-over", options_.costOver);
  return out;
}

}  // namespace odovant
