#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/printer.h"
#include "console/screen.h"
#include "data/fields.h"
#include "data/records.h"

namespace odovant {

// One of the 24 items of the vehicle sheet: where it is stored, where the
// sheet screen shows it, how the editor asks for it and how the printout
// writes it. Display, editor and printout all work from this one table.
struct SheetItem {
  FieldSpec field;  // where it is stored, and the editor's store of a text
  int row;          // screen row (and the matching printed line)
  int labelCol;     // the column the output first moves to
  std::string_view label;
  int valueCol;                 // where the value stands, right after the label
  std::string_view suffix;      // written after the value on the screen
  int suffixCol;                // column of the suffix; 0 directly after the value
  int barWidth;                 // editor's field bar
  int inputCol;                 // editor's input column
  std::string_view paperLabel;  // printout's own label; empty: as on screen
  int paperLabelCol;
};

inline constexpr int kSheetItemCount = 24;
// The rows of the sheet body on the screen, and the row of the single line
// that separates the purchase from the sale items.
inline constexpr int kSheetFirstRow = 3;
inline constexpr int kSheetLastRow = 21;
inline constexpr int kSheetRuleRow = 19;

extern const std::array<SheetItem, kSheetItemCount> kSheetItems;

// The item's value as the sheet screen shows it after its label: the stored
// text at full width, or the number through "###,###" (miles) or
// "$###,###.##" (dollars).
std::string DisplayValue(const SheetItem& item, const VehicleSheet& sheet);
// The value as the editor shows it in its field: the stored text with its
// suffix ("%" after the rate), or the number through "###,### mi." (miles)
// or "$###,###.##" (dollars).
std::string EditValue(const SheetItem& item, const VehicleSheet& sheet);

// Rows 3 to 21 of the sheet screen, from the cursor on row 3, column 1, in
// the current colours. Every row is ended by an end of line.
void WriteSheetBody(Screen& screen, const VehicleSheet& sheet);
// The 19 body lines of the printed sheet: the screen rows, with the printout's
// own interval and purchase mileage lines and a line of "_" for the rule.
void PrintSheetBody(Printer& printer, const VehicleSheet& sheet);

}  // namespace odovant
