#pragma once

#include "data/cost_rows.h"

namespace odovant {

// A row of the table, written to the screen or the printer (anything with
// Write, Tab and EndLine that follow the console's column rules).
//   columns 1-8 date, 9-20 mileage, 26 new miles, 39 cost, 52 cumulative
//   cost, 68 cost per mile; the row's line then ends.
// The first part (date and mileage) is written on its own because the
// screen checks for a zero mileage once it is shown.
template <typename Out>
void WriteRowStart(Out& out, const CostRow& row) {
  out.Write(RowDateInPlace(row));
  out.Write(RowMileageInPlace(row));
}

template <typename Out>
void WriteRowFigures(Out& out, const CostRow& row) {
  out.Tab(26);
  out.Write(RowNewMilesInPlace(row));
  out.Tab(39);
  out.Write(RowCostInPlace(row));
  out.Tab(52);
  out.Write(RowCumulativeCostInPlace(row));
  out.Tab(68);
  out.Write(RowCostPerMileInPlace(row));
  out.EndLine();
}

template <typename Out>
void WriteCostRow(Out& out, const CostRow& row) {
  WriteRowStart(out, row);
  WriteRowFigures(out, row);
}

}  // namespace odovant
