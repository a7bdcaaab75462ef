#pragma once

#include <array>
#include <string_view>

#include "data/encoding.h"
#include "data/records.h"

namespace odovant {

// What a field holds, as far as anything outside the screens cares.
enum class FieldValue {
  kText,
  kMiles,    // a number of miles
  kDollars,  // an amount of money
};

// One field of a record under its names outside the program, and the side
// its writer pads a shorter text on. The commands strip that padding on the
// way out and put it back on the way in, so a record goes out and comes
// back as the same bytes.
struct FieldSpec {
  std::string_view name;      // as the field is named in the record layouts
  std::string_view jsonName;  // the same in lowerCamelCase
  FieldValue value;
  TextField text;      // text fields
  NumberField number;  // number fields
  Justify justify;     // how the writer stores a text

  constexpr bool IsText() const { return value == FieldValue::kText; }
};

namespace field_table {

constexpr FieldSpec Text(std::string_view name, std::string_view jsonName, TextField field,
                         Justify justify = Justify::kLeft) {
  return {name, jsonName, FieldValue::kText, field, NumberField{0}, justify};
}
constexpr FieldSpec Number(std::string_view name, std::string_view jsonName, FieldValue value,
                           NumberField field) {
  return {name, jsonName, value, TextField{0, 0}, field, Justify::kLeft};
}

}  // namespace field_table

// The ten fields of a maintenance record in record order, padded as the
// entry form pads them: the date and the document numbers on the left.
inline constexpr std::array<FieldSpec, 10> kLogFields = {{
    field_table::Number("Mileage", "mileage", FieldValue::kMiles, MaintenanceRecord::kMileage),
    field_table::Text("ServiceDate", "serviceDate", MaintenanceRecord::kServiceDate,
                      Justify::kRight),
    field_table::Text("Description", "description", MaintenanceRecord::kDescription),
    field_table::Text("DealerName", "dealerName", MaintenanceRecord::kDealerName),
    field_table::Text("Location", "location", MaintenanceRecord::kLocation),
    field_table::Number("Cost", "cost", FieldValue::kDollars, MaintenanceRecord::kCost),
    field_table::Text("Doc1Number", "doc1Number", MaintenanceRecord::kDoc1Number, Justify::kRight),
    field_table::Text("Doc1Type", "doc1Type", MaintenanceRecord::kDoc1Type),
    field_table::Text("Doc2Number", "doc2Number", MaintenanceRecord::kDoc2Number, Justify::kRight),
    field_table::Text("Doc2Type", "doc2Type", MaintenanceRecord::kDoc2Type),
}};

// The 24 items of the vehicle sheet in record order (also their order on
// the sheet screen), padded as the sheet editor pads them: the weight and
// the sale date on the left.
inline constexpr std::array<FieldSpec, 24> kSheetFields = {{
    field_table::Text("Make", "make", VehicleSheet::kMake),
    field_table::Text("Year", "year", VehicleSheet::kYear),
    field_table::Text("Model", "model", VehicleSheet::kModel),
    field_table::Text("BodyType", "bodyType", VehicleSheet::kBodyType),
    field_table::Text("Vin", "vin", VehicleSheet::kVin),
    field_table::Text("LicenseNumber", "licenseNumber", VehicleSheet::kLicenseNumber),
    field_table::Text("LicenseState", "licenseState", VehicleSheet::kLicenseState),
    field_table::Text("Weight", "weight", VehicleSheet::kWeight, Justify::kRight),
    field_table::Text("WarrantyTerms", "warrantyTerms", VehicleSheet::kWarrantyTerms),
    field_table::Number("ServiceInterval", "serviceInterval", FieldValue::kMiles,
                        VehicleSheet::kServiceInterval),
    field_table::Number("PurchaseMileage", "purchaseMileage", FieldValue::kMiles,
                        VehicleSheet::kPurchaseMileage),
    field_table::Text("Options", "options", VehicleSheet::kOptions),
    field_table::Text("Dealer", "dealer", VehicleSheet::kDealer),
    field_table::Text("DealerAddress", "dealerAddress", VehicleSheet::kDealerAddress),
    field_table::Text("Salesman", "salesman", VehicleSheet::kSalesman),
    field_table::Text("PurchaseDate", "purchaseDate", VehicleSheet::kPurchaseDate),
    field_table::Number("PurchaseCost", "purchaseCost", FieldValue::kDollars,
                        VehicleSheet::kPurchaseCost),
    field_table::Text("Lender", "lender", VehicleSheet::kLender),
    field_table::Text("LenderAddress", "lenderAddress", VehicleSheet::kLenderAddress),
    field_table::Text("Rate", "rate", VehicleSheet::kRate),
    field_table::Text("SaleDate", "saleDate", VehicleSheet::kSaleDate, Justify::kRight),
    field_table::Number("SalePrice", "salePrice", FieldValue::kDollars, VehicleSheet::kSalePrice),
    field_table::Text("Buyer", "buyer", VehicleSheet::kBuyer),
    field_table::Text("BuyerAddress", "buyerAddress", VehicleSheet::kBuyerAddress),
}};

namespace field_table {

// The fields follow one another without gap or overlap and fill the record.
template <std::size_t N>
constexpr bool FillsRecord(const std::array<FieldSpec, N>& fields, std::size_t length) {
  std::size_t next = 0;
  for (const FieldSpec& field : fields) {
    const std::size_t offset = field.IsText() ? field.text.offset : field.number.offset;
    if (offset != next) return false;
    next = offset + (field.IsText() ? field.text.width : 4);
  }
  return next == length;
}
static_assert(FillsRecord(kLogFields, MaintenanceRecord::kLength));
static_assert(FillsRecord(kSheetFields, VehicleSheet::kLength));

}  // namespace field_table

// The sheet item of that name; a name not in the table does not compile
// where it is used in a constant expression.
constexpr const FieldSpec& SheetField(std::string_view name) {
  for (const FieldSpec& field : kSheetFields) {
    if (field.name == name) return field;
  }
  throw "no such sheet item";
}

}  // namespace odovant
