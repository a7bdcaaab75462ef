#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "commands/import_reader.h"

namespace odovant {

struct ImportRequest {
  int slot = 1;
  std::string file;  // "-": standard input
  ImportOptions options;
  bool dryRun = false;
  bool allowDuplicates = false;
  // Rows whose record is already in the log are counted and left out
  // (--new): the same import run again adds nothing.
  bool onlyNew = false;
  // The plausibility rules' findings are problems, not warnings (--strict).
  bool strict = false;
  std::optional<float> maxGap;  // --max-gap
};

// Adds the records of a file to the end of a vehicle's log, all or nothing.
// Every row is checked; any problem, or a row equal to a record already in
// the log (unless allowed, or left out with onlyNew), leaves the log as it
// was, with every problem on err. The plausibility rules warn on err (with
// strict, their findings are problems). The records go in after the last
// one, in runs of bounded size, under one journal: from a regular file as
// they are read (readers alongside see the old length until the end, and a
// refusal, a failure or a crash cuts the log back to it), otherwise once
// every row is checked, the record count taken again just before. What was
// done (or, for a dry run, would be done) is said on out. Returns the exit
// status: 0, or 1 when nothing was imported because of a problem. A
// failing file operation other than the append raises FileError.
int RunImport(const ImportRequest& request, std::ostream& out, std::ostream& err);

}  // namespace odovant
