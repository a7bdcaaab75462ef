#pragma once

#include <iosfwd>
#include <string>

namespace odovant {

struct VerifyRequest {
  std::string report;  // the report's HTML file
  int slot = 0;        // the vehicle to check against (1 to 5), or
  std::string csv;     // an export of it (odovant export --format csv)
  int currentYear = 2000;
};

// `odovant verify`: whether a service-history report shows the records it
// was made from. The records are the vehicle's, filtered as the report
// says it was, or an export. Checked: the SHA-256 and the record count in
// the report's foot against the csv export of those records, and every row
// of the report's history against the record of its number. Says which on
// out; returns 0 when all match, 1 when not (naming the first record that
// differs, on out), 2 when the file is not a report that can be checked (on
// err). A file that cannot be read raises FileError.
int RunVerify(const VerifyRequest& request, std::ostream& out, std::ostream& err);

}  // namespace odovant
