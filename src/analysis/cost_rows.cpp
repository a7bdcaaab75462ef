/*
 * Turns log records into rows of running cost per mile, reading them from the file in runs.
 * Records must be added in log order, since each row builds on the totals the previous one left. A
 * quotient that cannot be shown stays marked undefined until formatting puts a fixed text in its
 * place.
 */
#include "analysis/cost_rows.h"

#include <algorithm>
#include <cmath>

namespace odovant {

// Zero miles, or a quotient too large for a float, give the undefined result.
CostPerMile DivideCost(float cost, float miles) {
  if (miles == 0.0f) return {};
  const float quotient = cost / miles;
  if (!std::isfinite(quotient)) return {};
  return {quotient, true};
}

CostRow CostRowCalculator::Add(const MaintenanceRecord& record) {
  CostRow row;
  row.serviceDate = record.ServiceDate();
  row.mileage = record.Mileage();
  row.cost = record.Cost();
  cumulativeCost_ += row.cost;
  // In this order: the miles since the previous record, then the miles
  // since purchase that the next row subtracts.
  row.newMiles = (row.mileage - cumulativeMiles_) - purchaseMileage_;
  // Bought at 1000, a record at 1500 leaves 500 here; the next at 1800 gets (1800 - 500) - 1000 =
  // 300 new miles.
  cumulativeMiles_ = row.mileage - purchaseMileage_;
  row.cumulativeCost = cumulativeCost_;
  const CostPerMile perMile = DivideCost(cumulativeCost_, cumulativeMiles_);
  row.costPerMile = perMile.value;
  row.costPerMileDefined = perMile.defined;
  return row;
}

LogRecordRun::LogRecordRun(const RecordFile& file, long long count, long long runLength)
    : file_(file), count_(count), runLength_(std::max(1LL, runLength)) {}

bool LogRecordRun::Next(MaintenanceRecord& record, long long& number) {
  if (next_ > count_) return false;
  if (next_ >= bufferFirst_ + buffered_) {
    // The last run is cut to what remains: 25 records in runs of 10 end with 5.
    const long long length = std::min(runLength_, count_ - next_ + 1);
    // Reuses the one buffer: the run read replaces the previous one.
    buffer_ = file_.ReadRun(next_, length);
    bufferFirst_ = next_;
    buffered_ = length;
    mostBuffered_ = std::max(mostBuffered_, buffer_.size());
  }
  const auto offset = static_cast<std::size_t>(next_ - bufferFirst_) * MaintenanceRecord::kLength;
  record = MaintenanceRecord(buffer_.data() + offset);
  number = next_++;
  return true;
}

std::string FormatCostPerMile(CostPerMile costPerMile) {
  if (!costPerMile.defined) return std::string(kNoCostPerMile);
  return FormatNumber(kCostPerMilePattern, costPerMile.value);
}

// Callers write no line end after the title, so its widths must fill exactly 80 columns.
std::string AnalysisTitle(std::string_view vehicleName, std::string_view today) {
  std::string title = "   Maintenance Cost Analysis for ";
  title += StoreText(vehicleName, VehicleName::kLength, Justify::kLeft);
  title += "  ";
  title += StoreText(today, 10, Justify::kLeft);
  title += "  ";
  return title;
}

}  // namespace odovant
