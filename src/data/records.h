#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "data/encoding.h"
#include "data/record_file.h"

namespace odovant {

// A field of a record: its byte offset and width.
struct TextField {
  std::size_t offset;
  std::size_t width;
};
struct NumberField {
  std::size_t offset;  // 4 bytes, MBF single
};

// A record as the bytes it is stored as. Fields are read from and written
// into the bytes, so fields nobody changed are written back exactly as read.
template <std::size_t N>
class FixedRecord {
 public:
  static constexpr std::size_t kLength = N;

  FixedRecord() { bytes_.fill(0); }
  explicit FixedRecord(const RecordBytes& bytes) : FixedRecord() {
    for (std::size_t i = 0; i < N && i < bytes.size(); ++i) bytes_[i] = bytes[i];
  }
  explicit FixedRecord(const std::uint8_t* bytes) {
    for (std::size_t i = 0; i < N; ++i) bytes_[i] = bytes[i];
  }

  RecordBytes Bytes() const { return RecordBytes(bytes_.begin(), bytes_.end()); }
  const std::array<std::uint8_t, N>& Raw() const { return bytes_; }

  // The stored text at full width, as code page 437 bytes.
  std::string Text(TextField field) const { return std::string(View(field)); }
  // The same, without a copy: valid while the record lives unchanged.
  std::string_view View(TextField field) const {
    return std::string_view(reinterpret_cast<const char*>(bytes_.data() + field.offset),
                            field.width);
  }
  // Stores a text as StoreText does (cut to the width, blank-filled on the
  // other side), straight into the bytes.
  void SetText(TextField field, std::string_view text, Justify justify) {
    const std::size_t kept = std::min(text.size(), field.width);
    std::uint8_t* to = bytes_.data() + field.offset;
    if (justify == Justify::kRight) {
      std::fill(to, to + field.width - kept, static_cast<std::uint8_t>(' '));
      to += field.width - kept;
    } else {
      std::fill(to + kept, to + field.width, static_cast<std::uint8_t>(' '));
    }
    if (kept > 0) std::memcpy(to, text.data(), kept);
  }
  float Number(NumberField field) const { return DecodeMbf(bytes_.data() + field.offset); }
  void SetNumber(NumberField field, float value) {
    const MbfBytes stored = EncodeMbf(value);
    for (std::size_t i = 0; i < 4; ++i) bytes_[field.offset + i] = stored[i];
  }
  int Integer(std::size_t offset) const { return DecodeInt16(bytes_.data() + offset); }
  void SetInteger(std::size_t offset, int value) {
    const auto stored = EncodeInt16(value);
    bytes_[offset] = stored[0];
    bytes_[offset + 1] = stored[1];
  }

  friend bool operator==(const FixedRecord&, const FixedRecord&) = default;

 private:
  std::array<std::uint8_t, N> bytes_;
};

// The screen colours: one 10-byte record of five 2-byte integers in
// "Odovant.INI". A highlight colour above 4 selects the monochrome pairs:
// every screen then draws the second pair of each SetPair call (ui/idioms.h)
// in place of the first, whatever the other four fields hold.
struct ColorSet {
  int backColor = 0;
  int hiliteColor = 0;
  int markerColor = 0;
  int alertColor = 0;
  int errorColor = 0;

  static constexpr std::size_t kLength = 10;
  static ColorSet Color() { return {1, 4, 23, 20, 16}; }
  static ColorSet Monochrome() { return {0, 7, 7, 0, 0}; }
  static ColorSet Decode(const RecordBytes& bytes);
  RecordBytes Encode() const;
  // A highlight colour above 4 marks the monochrome set.
  bool IsMonochrome() const { return hiliteColor > 4; }

  friend bool operator==(const ColorSet&, const ColorSet&) = default;
};

// One vehicle name: record n of "CARNAMES.001", 33 characters.
struct VehicleName {
  static constexpr std::size_t kLength = 33;
  static std::string Decode(const RecordBytes& bytes);
  static RecordBytes Encode(std::string_view name);
};

// One service or repair: a 144-byte record of a vehicle's log.
class MaintenanceRecord : public FixedRecord<144> {
 public:
  static constexpr NumberField kMileage{0};
  static constexpr TextField kServiceDate{4, 8};
  static constexpr TextField kDescription{12, 50};
  static constexpr TextField kDealerName{62, 25};
  static constexpr TextField kLocation{87, 25};
  static constexpr NumberField kCost{112};
  static constexpr TextField kDoc1Number{116, 6};
  static constexpr TextField kDoc1Type{122, 8};
  static constexpr TextField kDoc2Number{130, 6};
  static constexpr TextField kDoc2Type{136, 8};

  using FixedRecord::FixedRecord;

  float Mileage() const { return Number(kMileage); }
  std::string ServiceDate() const { return Text(kServiceDate); }
  std::string Description() const { return Text(kDescription); }
  std::string DealerName() const { return Text(kDealerName); }
  std::string Location() const { return Text(kLocation); }
  float Cost() const { return Number(kCost); }
  std::string Doc1Number() const { return Text(kDoc1Number); }
  std::string Doc1Type() const { return Text(kDoc1Type); }
  std::string Doc2Number() const { return Text(kDoc2Number); }
  std::string Doc2Type() const { return Text(kDoc2Type); }
};

// The vehicle's identification, purchase and sale sheet: record 1 of its
// sheet file, 304 bytes, 24 items.
class VehicleSheet : public FixedRecord<304> {
 public:
  static constexpr TextField kMake{0, 12};
  static constexpr TextField kYear{12, 2};
  static constexpr TextField kModel{14, 16};
  static constexpr TextField kBodyType{30, 4};
  static constexpr TextField kVin{34, 18};
  static constexpr TextField kLicenseNumber{52, 7};
  static constexpr TextField kLicenseState{59, 2};
  static constexpr TextField kWeight{61, 6};
  static constexpr TextField kWarrantyTerms{67, 10};
  static constexpr NumberField kServiceInterval{77};
  static constexpr NumberField kPurchaseMileage{81};
  static constexpr TextField kOptions{85, 50};
  static constexpr TextField kDealer{135, 20};
  static constexpr TextField kDealerAddress{155, 20};
  static constexpr TextField kSalesman{175, 20};
  static constexpr TextField kPurchaseDate{195, 8};
  static constexpr NumberField kPurchaseCost{203};
  static constexpr TextField kLender{207, 20};
  static constexpr TextField kLenderAddress{227, 20};
  static constexpr TextField kRate{247, 5};
  static constexpr TextField kSaleDate{252, 8};
  static constexpr NumberField kSalePrice{260};
  static constexpr TextField kBuyer{264, 20};
  static constexpr TextField kBuyerAddress{284, 20};

  using FixedRecord::FixedRecord;

  float ServiceInterval() const { return Number(kServiceInterval); }
  float PurchaseMileage() const { return Number(kPurchaseMileage); }
};

// The two numbers the maintenance log takes from a vehicle's sheet.
struct SheetShortView {
  float serviceInterval = 0;
  float purchaseMileage = 0;
  static SheetShortView Decode(const RecordBytes& bytes);
};

// Fixed file names.
inline constexpr const char* kSettingsFileName = "Odovant.INI";
inline constexpr const char* kNamesFileName = "CARNAMES.001";
inline constexpr const char* kPrinterFileName = "Odovant.PRN";
// "Car1File.001" to "Car5File.001".
std::string LogFileName(int slot);
// "Veh1Stat.001" to "Veh5Stat.001" (the spelling of the vehicle chooser and
// of deletion; the sheet screens use "Veh1stat.001", the same file).
std::string SheetFileName(int slot);

}  // namespace odovant
