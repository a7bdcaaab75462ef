#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "commands/filter.h"
#include "commands/output.h"
#include "data/records.h"

namespace odovant {

enum class HistoryFormat {
  kDefault,  // table on a terminal, else tsv
  kTable,    // aligned columns; on a terminal cut to its width
  kTsv,
  kJsonl,
  kCsv,
};

struct HistoryRequest {
  int slot = 1;
  FilterOptions filter;
  bool newestFirst = false;
  HistoryFormat format = HistoryFormat::kDefault;
  bool total = false;    // close with the count and the sum of the costs
  bool noPager = false;  // write directly even on a terminal
  int currentYear = 0;   // for two-digit years
};

// How the table is laid out: its width in columns (0: every text whole, the
// columns as wide as their fields), and whether it is for a terminal.
struct TableLayout {
  int width = 0;
};

// Writes the records that pass the filter in a format, one at a time.
class HistoryWriter {
 public:
  HistoryWriter(HistoryFormat format, TableLayout layout, long long recordCount);
  // The head (the table's column heads, the tsv and csv header).
  void Head(std::string& out) const;
  void Row(long long number, const MaintenanceRecord& record, std::string& out);
  // The count and the sum of the costs of the rows written.
  void Total(std::string& out) const;

 private:
  HistoryFormat format_;
  std::array<int, 8> widths_{};  // the table's columns
  long long rows_ = 0;
  float costs_ = 0;
  std::string scratch_;
};

// `odovant history`: the records of one vehicle that pass the filters, to
// standard output, through the pager on a terminal. A vehicle without
// records writes the head alone. Filter values that do not read raise
// FilterError; a failing file operation FileError.
int RunHistory(const HistoryRequest& request, std::ostream& err);

}  // namespace odovant
