/*
 * Converts small settings, name and sheet records between stored bytes and plain values through
 * FixedRecord, and builds the file names of a vehicle slot.
 */
#include "data/records.h"

namespace odovant {

ColorSet ColorSet::Decode(const RecordBytes& bytes) {
  // FixedRecord starts zero-filled, so colours beyond the end of a short record read as 0.
  const FixedRecord<kLength> record(bytes);
  return {record.Integer(0), record.Integer(2), record.Integer(4), record.Integer(6),
          record.Integer(8)};
}

RecordBytes ColorSet::Encode() const {
  FixedRecord<kLength> record;
  record.SetInteger(0, backColor);
  record.SetInteger(2, hiliteColor);
  record.SetInteger(4, markerColor);
  record.SetInteger(6, alertColor);
  record.SetInteger(8, errorColor);
  return record.Bytes();
}

std::string VehicleName::Decode(const RecordBytes& bytes) {
  // The name keeps its full 33 bytes, trailing blanks included.
  return FixedRecord<kLength>(bytes).Text({0, kLength});
}

RecordBytes VehicleName::Encode(std::string_view name) {
  FixedRecord<kLength> record;
  // Longer names are cut to 33 bytes.
  record.SetText({0, kLength}, name, Justify::kLeft);
  return record.Bytes();
}

SheetShortView SheetShortView::Decode(const RecordBytes& bytes) {
  const VehicleSheet sheet(bytes);
  return {sheet.ServiceInterval(), sheet.PurchaseMileage()};
}

std::string LogFileName(int slot) {
  return "Car" + std::to_string(slot) + "File.001";
}

std::string SheetFileName(int slot) {
  return "Veh" + std::to_string(slot) + "Stat.001";
}

}  // namespace odovant
