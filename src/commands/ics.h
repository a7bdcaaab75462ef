#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/due.h"

namespace odovant {

// The due dates as an iCalendar file (RFC 5545): one all-day event for each
// vehicle's next date by months and one for the date its next mileage is
// estimated to be reached. Each event's UID is made from the vehicle and
// what it is for, so a calendar subscribed to the file updates its events
// instead of adding new ones. stamp is DTSTAMP's UTC time
// ("20261226T000000Z").
std::string CalendarText(const std::vector<VehicleDue>& vehicles, std::string_view stamp);
// The same, stamped now.
std::string CalendarText(const std::vector<VehicleDue>& vehicles);

// A content line folded at 75 octets (never inside a UTF-8 character),
// each line ended by CRLF.
std::string FoldedLine(std::string_view line);
// A TEXT value with its backslashes, semicolons, commas and line ends
// escaped.
std::string EscapedText(std::string_view text);

}  // namespace odovant
