/*
 * Works out running cost and mileage figures record by record and formats them for display. Add
 * depends on the totals left by earlier records, so records must come in order.
 */
#include "data/cost_rows.h"

#include <cmath>

namespace odovant {

CostPerMile DivideCost(float cost, float miles) {
  if (miles == 0.0f) return {};
  const float quotient = cost / miles;
  // Catches a quotient too large for a float, such as 1e38 / 0.001, and a NaN from the inputs.
  if (!std::isfinite(quotient)) return {};
  return {quotient, true};
}

// Bought at 1000 miles with 500 driven up to the previous record, a record at 1800 gives 300 new
// miles; cumulativeMiles_ then becomes 800.
CostRow CostRowCalculator::Add(const MaintenanceRecord& record) {
  CostRow row;
  row.serviceDate = record.ServiceDate();
  row.mileage = record.Mileage();
  row.cost = record.Cost();
  cumulativeCost_ += row.cost;
  // In this order: the miles since the previous record, then the miles
  // since purchase that the next row subtracts.
  row.newMiles = (row.mileage - cumulativeMiles_) - purchaseMileage_;
  cumulativeMiles_ = row.mileage - purchaseMileage_;
  row.cumulativeCost = cumulativeCost_;
  const CostPerMile perMile = DivideCost(cumulativeCost_, cumulativeMiles_);
  row.costPerMile = perMile.value;
  row.costPerMileDefined = perMile.defined;
  return row;
}

std::string FormatCostPerMile(CostPerMile costPerMile) {
  return std::string(FormatCostPerMileInPlace(costPerMile).View());
}

FormattedText FormatCostPerMileInPlace(CostPerMile costPerMile) {
  if (costPerMile.defined) return FormatNumberInPlace(kCostPerMileFormat, costPerMile.value);
  FormattedText none;
  none.Reserve(kNoCostPerMile.size());
  none.Append(kNoCostPerMile);
  return none;
}

// Name and date are both cut or blank-filled, so the title keeps one width whatever their lengths.
std::string AnalysisTitle(std::string_view vehicleName, std::string_view today) {
  std::string title = "   Maintenance Cost Analysis for ";
  title += StoreText(vehicleName, VehicleName::kLength, Justify::kLeft);
  title += "  ";
  title += StoreText(today, 10, Justify::kLeft);
  title += "  ";
  return title;
}

}  // namespace odovant
