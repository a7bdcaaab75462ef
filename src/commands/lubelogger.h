#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/dates.h"
#include "data/records.h"

namespace odovant {

// The header Odovant writes for LubeLogger's service record import.
inline constexpr std::string_view kLubeLoggerHeader =
    "Date,Odometer,Description,Cost,Notes,Tags,extrafield_Dealer,extrafield_Location,"
    "extrafield_Doc1Number,extrafield_Doc1Type,extrafield_Doc2Number,extrafield_Doc2Type";

// Whether a record never had anything written to it (all zero bytes).
bool NeverWritten(const MaintenanceRecord& record);

// Why a record cannot go to LubeLogger (which rejects a whole file over one
// date it cannot read and dates an empty one today): never written, or a
// date that does not read. Nothing when it can.
std::optional<std::string> WhyUndated(const MaintenanceRecord& record, int currentYear);

// One row for LubeLogger: the date as YYYY-MM-DD, the mileage in whole
// miles, the cost with two decimals, a readable summary of the dealer, the
// location and the documents as the notes, the tag "odovant", and the same
// details in extra fields. The record must have a date that reads.
void AppendLubeLoggerRow(const MaintenanceRecord& record, const CalendarDate& date,
                         std::string& out);

// The notes: "Dealer: Smith Motors; Location: Springfield; #A123 Receipt;
// #77 Invoice", each part only where the record has it.
std::string LubeLoggerNotes(const MaintenanceRecord& record);

}  // namespace odovant
