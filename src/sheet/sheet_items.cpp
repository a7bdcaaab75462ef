#include "sheet/sheet_items.h"

#include "base/cp437.h"
#include "base/format.h"

namespace odovant {
namespace {

// A text item: read and typed where it is shown, barred over its width
// unless a width is given.
constexpr SheetItem TextItem(std::string_view name, int row, int labelCol, std::string_view label,
                             int valueCol, std::string_view suffix = {}, int barWidth = 0) {
  const FieldSpec& field = SheetField(name);
  return SheetItem{
      field,    row,    labelCol, label,
      valueCol, suffix, 0,        barWidth > 0 ? barWidth : static_cast<int>(field.text.width),
      valueCol, {},     0};
}

// A number item: its bar covers the 7 places of the number; its input
// column is given apart, as it may differ from the value's column.
constexpr SheetItem NumberItem(std::string_view name, int row, int labelCol, std::string_view label,
                               int valueCol, int inputCol, std::string_view suffix = {},
                               int suffixCol = 0, std::string_view paperLabel = {},
                               int paperLabelCol = 0) {
  return SheetItem{SheetField(name), row, labelCol, label,      valueCol,     suffix,
                   suffixCol,        7,   inputCol, paperLabel, paperLabelCol};
}

}  // namespace

constexpr std::array<SheetItem, kSheetItemCount> kSheetItems = {{
    TextItem("Make", 3, 1, "Make:", 6),
    TextItem("Year", 3, 22, "Year:", 27),
    TextItem("Model", 3, 34, "Model:", 40),
    TextItem("BodyType", 3, 61, "Type:", 66),
    TextItem("Vin", 5, 1, "V.I.N:", 7),
    TextItem("LicenseNumber", 5, 37, "License #:", 47),
    TextItem("LicenseState", 5, 58, "State:", 64),
    TextItem("Weight", 7, 1, "Weight:", 8),
    TextItem("WarrantyTerms", 7, 17, "Warranty terms:", 32),
    NumberItem("ServiceInterval", 7, 50, "Maintenance interval", 70, 71, "mi.", 78,
               "Maintenance Interval:", 48),
    NumberItem("PurchaseMileage", 9, 1, "Mileage at purchase: ", 22, 22, "mi.", 30,
               "Mileage at Purchase: ", 1),
    TextItem("Options", 11, 1, "Options:", 9),
    TextItem("Dealer", 13, 1, "Dealer:", 8),
    TextItem("DealerAddress", 13, 42, "Address:", 50),
    TextItem("Salesman", 15, 1, "Salesman:", 10),
    TextItem("PurchaseDate", 15, 33, "Date purchased:", 48),
    NumberItem("PurchaseCost", 15, 63, "Cost: ", 69, 70),
    TextItem("Lender", 17, 1, "Financed by:", 13),
    TextItem("LenderAddress", 17, 35, "Address:", 43),
    // The rate's bar is one block narrower than the item.
    TextItem("Rate", 17, 68, "Rate:", 73, "%", 4),
    TextItem("SaleDate", 20, 1, "Sold on:", 9),
    NumberItem("SalePrice", 20, 20, "Sold for:  ", 31, 30),
    TextItem("Buyer", 21, 1, "Sold to:", 9),
    TextItem("BuyerAddress", 21, 35, "Address:", 43),
}};

namespace {

// The editor and the display find every value where the label ends, and the
// body is written row by row in table order.
constexpr bool TableIsConsistent() {
  int previousRow = 0;
  for (std::size_t i = 0; i < kSheetItems.size(); ++i) {
    const SheetItem& item = kSheetItems[i];
    // Each item is the sheet record's item of the same place.
    if (item.field.name != kSheetFields[i].name) return false;
    if (item.valueCol != item.labelCol + static_cast<int>(item.label.size())) return false;
    if (item.row < previousRow || item.row < kSheetFirstRow || item.row > kSheetLastRow ||
        item.row == kSheetRuleRow) {
      return false;
    }
    previousRow = item.row;
  }
  return true;
}
static_assert(TableIsConsistent());

constexpr std::string_view kDisplayMiles = "###,###";
constexpr std::string_view kEditMiles = "###,### mi.";
constexpr std::string_view kDollarsPattern = "$###,###.##";

std::string_view DisplayPattern(FieldValue value) {
  return value == FieldValue::kMiles ? kDisplayMiles : kDollarsPattern;
}

std::string_view EditPattern(FieldValue value) {
  return value == FieldValue::kMiles ? kEditMiles : kDollarsPattern;
}

enum class Medium { kScreen, kPaper };

// Screen and printer share the write, tab and end-of-line rules, so one
// routine lays the body out on both.
template <typename Output>
void LayOutBody(Output& out, const VehicleSheet& sheet, Medium medium) {
  std::size_t next = 0;
  for (int row = kSheetFirstRow; row <= kSheetLastRow; ++row) {
    if (row == kSheetRuleRow) {
      // The line exactly fills the row, so the end of line moves one row.
      const char rule = medium == Medium::kScreen ? static_cast<char>(kSingleHorizontal) : '_';
      out.Write(std::string(kScreenCols, rule));
      out.EndLine();
      continue;
    }
    for (; next < kSheetItems.size() && kSheetItems[next].row == row; ++next) {
      const SheetItem& item = kSheetItems[next];
      if (medium == Medium::kPaper && !item.paperLabel.empty()) {
        // The printout writes these mileages with their unit in the pattern.
        out.Tab(item.paperLabelCol);
        out.Write(item.paperLabel);
        out.Write(FormatNumber(EditPattern(item.field.value), sheet.Number(item.field.number)));
        continue;
      }
      out.Tab(item.labelCol);
      out.Write(item.label);
      out.Write(DisplayValue(item, sheet));
      if (!item.suffix.empty()) {
        if (item.suffixCol > 0) out.Tab(item.suffixCol);
        out.Write(item.suffix);
      }
    }
    out.EndLine();
  }
}

}  // namespace

std::string DisplayValue(const SheetItem& item, const VehicleSheet& sheet) {
  if (item.field.IsText()) return sheet.Text(item.field.text);
  return FormatNumber(DisplayPattern(item.field.value), sheet.Number(item.field.number));
}

std::string EditValue(const SheetItem& item, const VehicleSheet& sheet) {
  if (item.field.IsText()) return sheet.Text(item.field.text) + std::string(item.suffix);
  return FormatNumber(EditPattern(item.field.value), sheet.Number(item.field.number));
}

void WriteSheetBody(Screen& screen, const VehicleSheet& sheet) {
  LayOutBody(screen, sheet, Medium::kScreen);
}

void PrintSheetBody(Printer& printer, const VehicleSheet& sheet) {
  LayOutBody(printer, sheet, Medium::kPaper);
}

}  // namespace odovant
