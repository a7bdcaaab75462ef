/*
 * Builds the calendar as one string, from a fixed header through each vehicle's events to the
 * closing line. Every line passes through FoldedLine, which also supplies its line end. Summaries
 * and descriptions go through EscapedText first, so that the folding counts the backslashes it
 * adds. The overload without a stamp takes the current time and calls the other.
 */
#include "commands/ics.h"

#include <ctime>

#include "base/format.h"

namespace odovant {
namespace {

std::string CompactDate(const CalendarDate& date) {
  std::string iso = IsoDate(date);
  std::erase(iso, '-');
  return iso;
}

// Strips leading spaces only; a text of nothing but spaces becomes empty, as npos makes erase take
// it all.
std::string Trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::string Miles(float value) {
  return MileageFigure(value);
}

// Takes summary and description unescaped; escaping them beforehand would double the backslashes.
// The slot and `what` must stay the same between runs, since the UID is built from them.
void Event(std::string& out, std::string_view stamp, const VehicleDue& v, std::string_view what,
           const CalendarDate& date, const std::string& summary, const std::string& description) {
  out += FoldedLine("BEGIN:VEVENT");
  out += FoldedLine("UID:odovant-due-vehicle" + std::to_string(v.slot) + "-" + std::string(what) +
                    "@odovant");
  out += FoldedLine("DTSTAMP:" + std::string(stamp));
  out += FoldedLine("DTSTART;VALUE=DATE:" + CompactDate(date));
  // DTEND is exclusive, so a one-day event ends on the following day. Going through the day number
  // carries over month and year ends: 31 December gives 1 January.
  out += FoldedLine("DTEND;VALUE=DATE:" + CompactDate(DateOfDay(DayNumber(date) + 1)));
  out += FoldedLine("SUMMARY:" + EscapedText(summary));
  out += FoldedLine("DESCRIPTION:" + EscapedText(description));
  out += FoldedLine("TRANSP:TRANSPARENT");
  out += FoldedLine("END:VEVENT");
}

}  // namespace

std::string FoldedLine(std::string_view line) {
  constexpr std::size_t kOctets = 75;
  std::string out;
  std::size_t used = 0;
  for (std::size_t i = 0; i < line.size();) {
    // The whole UTF-8 character goes on one line.
    std::size_t length = 1;
    while (i + length < line.size() &&
           (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80) {
      ++length;
    }
    if (used + length > kOctets) {
      out += "\r\n ";
      // The space that opens a continuation counts towards its 75 octets: 80 ASCII characters
      // split into 75 and 5, and a full continuation holds 74.
      used = 1;
    }
    out.append(line.substr(i, length));
    used += length;
    i += length;
  }
  out += "\r\n";
  return out;
}

std::string EscapedText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case ';':
        out += "\\;";
        break;
      case ',':
        out += "\\,";
        break;
      case '\n':
        out += "\\n";
        break;
      // Dropped, so that CRLF yields a single \n escape.
      case '\r':
        break;
      default:
        // Other control characters have no place in a TEXT value.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    }
  }
  return out;
}

std::string CalendarText(const std::vector<VehicleDue>& vehicles, std::string_view stamp) {
  std::string out;
  out += FoldedLine("BEGIN:VCALENDAR");
  out += FoldedLine("VERSION:2.0");
  out += FoldedLine("PRODID:-//Odovant//odovant due//EN");
  out += FoldedLine("CALSCALE:GREGORIAN");
  out += FoldedLine("METHOD:PUBLISH");
  out += FoldedLine("X-WR-CALNAME:Odovant services due");
  for (const VehicleDue& v : vehicles) {
    if (!v.error.empty()) continue;
    const std::string who = v.name.empty() ? "vehicle " + std::to_string(v.slot) : v.name;
    // Relies on months and lastServiceDate being set whenever nextDate is; likewise next.mileage
    // and milesPerDay with estimate below.
    if (v.nextDate) {
      Event(out, stamp, v, "months", *v.nextDate, "Service due: " + who,
            v.label + ": " + std::to_string(*v.months) + " months after the last service on " +
                IsoDate(*v.lastServiceDate) + ".");
    }
    if (v.estimate) {
      std::string description = v.label + ": the next service at " + Miles(*v.next.mileage) +
                                " miles is reached about this day, at " +
                                Trimmed(FormatNumber("#,###.#", *v.milesPerDay)) + " miles a day.";
      Event(out, stamp, v, "mileage", *v.estimate,
            "Service due at " + Miles(*v.next.mileage) + " miles: " + who, description);
    }
  }
  out += FoldedLine("END:VCALENDAR");
  return out;
}

std::string CalendarText(const std::vector<VehicleDue>& vehicles) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // UTC, because the format ends in a literal Z.
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return CalendarText(vehicles, stamp);
}

}  // namespace odovant
