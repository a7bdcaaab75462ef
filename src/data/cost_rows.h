#pragma once

#include <string>
#include <string_view>

#include "base/format.h"
#include "data/records.h"

namespace odovant {

// One row of the cost analysis: the record's date, mileage and cost with
// the running figures. The screens keep the last one for the current cost
// per mile.
struct CostRow {
  std::string serviceDate;
  float mileage = 0;
  float newMiles = 0;
  float cost = 0;
  float cumulativeCost = 0;
  float costPerMile = 0;
  bool costPerMileDefined = false;  // false when the row's miles were zero
};

// The running figures of the cost analysis, fed one record at a time in
// record order. Every figure is single precision and none is rounded; only
// the display rounds, through the patterns.
class CostRowCalculator {
 public:
  explicit CostRowCalculator(float purchaseMileage) : purchaseMileage_(purchaseMileage) {}

  // Adds the record's cost to the cumulative cost and works out the record's
  // row: the miles since the previous record (since purchase for the first),
  // the cumulative cost and the cumulative cost per mile since purchase.
  CostRow Add(const MaintenanceRecord& record);
  // Adds the record to the running figures as Add does, without its row.
  void Pass(const MaintenanceRecord& record) {
    cumulativeCost_ += record.Cost();
    cumulativeMiles_ = record.Mileage() - purchaseMileage_;
  }

  float CumulativeCost() const { return cumulativeCost_; }
  float CumulativeMiles() const { return cumulativeMiles_; }

 private:
  float purchaseMileage_;
  float cumulativeMiles_ = 0;
  float cumulativeCost_ = 0;
};

// Cost divided by miles, or nothing (defined = false) when the miles are
// zero or the quotient does not fit a single-precision number.
struct CostPerMile {
  float value = 0;
  bool defined = false;
};
CostPerMile DivideCost(float cost, float miles);

// Patterns and texts of the table.
inline constexpr std::string_view kMileagePattern = "    ####,###";
inline constexpr std::string_view kMilesPattern = "###,###";
inline constexpr std::string_view kCostPattern = "$#####.##";
inline constexpr std::string_view kCostPerMilePattern = "$#.######";
// Shown in the cost-per-mile field when there is no figure (zero miles).
inline constexpr std::string_view kNoCostPerMile = "$     n/a";

// The same patterns parsed once, for the rows of a long table.
inline const FormatPattern kMileageFormat{kMileagePattern};
inline const FormatPattern kMilesFormat{kMilesPattern};
inline const FormatPattern kCostFormat{kCostPattern};
inline const FormatPattern kCostPerMileFormat{kCostPerMilePattern};
// A row's date: the stored text cut or blank-filled to its eight columns.
inline const FormatPattern kRowDateFormat{"\\      \\"};

// "$#.######" for a defined cost per mile, kNoCostPerMile otherwise.
std::string FormatCostPerMile(CostPerMile costPerMile);
FormattedText FormatCostPerMileInPlace(CostPerMile costPerMile);

// The 80-column title line shared by the screen and the paper.
std::string AnalysisTitle(std::string_view vehicleName, std::string_view today);

// A row with a mileage of 0 stops the analysis there: its date and mileage
// are shown, then why it stops, and no later row is worked out.
inline bool StopsTheAnalysis(const CostRow& row) {
  return row.mileage == 0.0f;
}

// The texts of a row's six fields, the same wherever the table is shown:
// the screen's and the paper's rows (analysis/cost_row_writer.h, which
// writes them in place) and the report's table.
inline FormattedText RowDateInPlace(const CostRow& row) {
  return FormatTextInPlace(kRowDateFormat, row.serviceDate);
}
inline FormattedText RowMileageInPlace(const CostRow& row) {
  return FormatNumberInPlace(kMileageFormat, row.mileage);
}
inline FormattedText RowNewMilesInPlace(const CostRow& row) {
  return FormatNumberInPlace(kMilesFormat, row.newMiles);
}
inline FormattedText RowCostInPlace(const CostRow& row) {
  return FormatNumberInPlace(kCostFormat, row.cost);
}
inline FormattedText RowCumulativeCostInPlace(const CostRow& row) {
  return FormatNumberInPlace(kCostFormat, row.cumulativeCost);
}
inline FormattedText RowCostPerMileInPlace(const CostRow& row) {
  return FormatCostPerMileInPlace({row.costPerMile, row.costPerMileDefined});
}

inline std::string RowDateText(const CostRow& row) {
  return std::string(RowDateInPlace(row).View());
}
inline std::string RowMileageText(const CostRow& row) {
  return std::string(RowMileageInPlace(row).View());
}
inline std::string RowNewMilesText(const CostRow& row) {
  return std::string(RowNewMilesInPlace(row).View());
}
inline std::string RowCostText(const CostRow& row) {
  return std::string(RowCostInPlace(row).View());
}
inline std::string RowCumulativeCostText(const CostRow& row) {
  return std::string(RowCumulativeCostInPlace(row).View());
}
inline std::string RowCostPerMileText(const CostRow& row) {
  return std::string(RowCostPerMileInPlace(row).View());
}

}  // namespace odovant
